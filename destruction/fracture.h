#pragma once
// The fracture pass: after the handlers of a destruction pass, every building whose pieces were
// queued is searched for groups of pieces that no longer hang on what holds it up (fragments).
// Each fragment becomes a new building mover, a single-piece debris object, or disappears; the
// pieces, momentum and effects move over, and the building that broke is updated or removed.

#include <cstdint>
#include <vector>

#include "base/vector.h"
#include "world/object_handle.h"

class object;
class prop_block;
class zvk_mover;
struct zvk_destroyable_shape;

// Fragment flags.
constexpr uint16_t FRAGMENT_REMOVE = 0x4;
constexpr uint16_t FRAGMENT_LIGHT = 0x8;
constexpr uint16_t FRAGMENT_LARGE = 0x10;
constexpr uint16_t FRAGMENT_BROKEN_LINKS = 0x80;
constexpr uint16_t FRAGMENT_EXPLODED = 0x200;
constexpr uint16_t FRAGMENT_PUSHED = 0x400;
// Fracture flags (one word per building and pass).
constexpr uint32_t FRACTURE_HEAVY = 0x1;
constexpr uint32_t FRACTURE_VERY_HEAVY = 0x2;
constexpr uint32_t FRACTURE_FAR = 0x20;
constexpr uint32_t FRACTURE_OFF_SCREEN = 0x40;
constexpr uint32_t FRACTURE_BIG_BLAST = 0x800;
constexpr float FRACTURE_FAR_DISTANCE = 75.0f;
constexpr int FRACTURE_NETWORK_LIST = 20;
constexpr uint32_t ZVK_LOWERING_LEVEL = 0x4000;
constexpr uint16_t SUPPORT_LEVEL_NONE = 0xFFFF;

struct fracture_fragment {
  ::object* object = nullptr;
  float mass = 0.0f;
  vector3 impulse;
  vector3 impulse_position;
  vector3 shape_position_sum;
  vector3 box_min{3.4e38f, 3.4e38f, 3.4e38f};
  vector3 box_max{-3.4e38f, -3.4e38f, -3.4e38f};
  int32_t motion_type = 4;
  uint32_t first = 0;  // its pieces in the entry's piece list
  int32_t piece_count = 0;
  uint16_t flags = 0;
  uint8_t heavy = 0;  // FRACTURE_HEAVY / FRACTURE_VERY_HEAVY by mass
};

// One building in the pass.
struct fracture_entry {
  zvk_mover* building = nullptr;
  object_handle handle = OBJECT_HANDLE_NONE;
  uint32_t destruct_uid = 0xffffffffu;
  uint32_t flags = 0;  // fracture flags
  std::vector<fracture_fragment> fragments;
  std::vector<uint16_t> pieces;  // the fragments' pieces, each fragment a run
  bool removed = false;          // the building itself was removed
};

// The frame's lists for the network (20 entries each).
struct fracture_frame_lists {
  object_handle new_movers[FRACTURE_NETWORK_LIST];
  int new_mover_count = 0;
  object_handle new_general_movers[FRACTURE_NETWORK_LIST];
  int new_general_mover_count = 0;
  object_handle removed[FRACTURE_NETWORK_LIST];
  int removed_count = 0;
  struct removal {
    object_handle building;
    uint16_t count;
  } removals[FRACTURE_NETWORK_LIST];
  int removal_count = 0;
};
const fracture_frame_lists& fracture_frame();

struct fracture_hooks {
  // The buildings queued for the pass (each once); returns the count written.
  int (*take_movers)(zvk_mover** out, int capacity);
  // The building's anchor collection before the search (its slot 33).
  void (*collect_anchors)(zvk_mover* building);
  // A dynamic link at the piece: false without a live link; else both sides' levels and the
  // other side's building (may be null).
  bool (*link_levels)(zvk_mover* building, uint32_t piece, uint16_t* mine, uint16_t* other, zvk_mover** other_building);
  void (*link_set_level)(zvk_mover* building, uint32_t piece, bool other_side, uint16_t level);
  uint16_t (*building_level)(zvk_mover* building);
  void (*building_set_level)(zvk_mover* building, uint16_t level);
  // The building's damage state after it broke.
  void (*building_damage_update)(zvk_mover* building);
  // New objects: a building mover over a new shape and a general mover carrying one piece; null
  // when refused (the pieces are then removed).
  zvk_mover* (*create_building)(zvk_mover* building, zvk_destroyable_shape* shape, int motion_type);
  // The piece object made from its creation properties (the building's transform, chunk and
  // piece, with names as ids: general_mover_debris_properties); the pass then gives it the piece,
  // its network listing and its removal delay.
  object* (*create_piece_object)(zvk_mover* building, prop_block* props);
  void (*destroy_object)(object* obj);
  // Whether a world box is inside the camera frustum (render stand-in: nothing is visible).
  bool (*box_visible)(const vector3& min, const vector3& max);
  // A piece leaves a fixed building that is not yet partly destroyed (crumble dust).
  void (*crumble_piece)(zvk_mover* building, uint32_t piece);
  // Weapons stand-in: salvage drops and a spawned salvage item thrown with `impulse`.
  bool (*salvage_drops_enabled)();
  void (*salvage_spawn)(object* at, const vector3& impulse);
  // Effects stand-in: a looping trail effect at an object (handle, 0 none), its parameters, its end.
  uint32_t (*trail_start)(int32_t effect, object* at);
  void (*trail_parameter)(uint32_t effect, int index, float value);
  void (*trail_stop)(uint32_t effect);
  object* (*resolve)(object_handle handle);
};
fracture_hooks& fracture_hooks_get();
void fracture_hooks_reset();

// Support levels of dynamic links: 2 this side holds the other up (its level is lower), 1 equal,
// 0 this side rests on the other, -1 no live link.
int dynamic_link_support(uint32_t piece, zvk_mover* building);
void dynamic_link_set_level(zvk_mover* building, uint32_t piece, uint16_t level, bool forced);
void building_lower_support_level(zvk_mover* building, uint16_t level);

int fracture_motion_type(int piece_count, uint32_t flags);
struct fracture_budget_result {
  int allowed = 0;
  int removals = 0;
};
fracture_budget_result fracture_budget(int n, uint32_t flags);

// The island search over the entry's building; false when nothing separated.
bool fracture_split(fracture_entry* entry);
bool fracture_classify(fracture_entry* entry);
void fracture_create_objects(fracture_entry* entry);
void fracture_finish(fracture_entry* entry);
// One destroyed volume for each fragment broken off a fixed building (its box in the building's
// frame), handed to the navigation's repair queue; nothing in a multiplayer match.
void fracture_record_volumes(const fracture_entry& entry);
uint8_t fracture_dominant_material(const fracture_entry& entry, const fracture_fragment& fragment);
// A general mover for one piece (the piece's own creation rules); null when refused.
object* fracture_piece_object(zvk_mover* building, uint32_t piece, int motion_type, bool delayed_removal);
// The toppling velocity of a large fragment (building frame) for extents e.
vector3 fracture_topple_push(const vector3& extents, const vector3& from_centre);

// Debris trails: 10 records; one queued for a new piece object (false when none is free).
constexpr int DEBRIS_TRAIL_RECORDS = 10;
constexpr uint8_t DEBRIS_TRAIL_LONG = 0x2;
bool debris_trail_queue(object* obj, int32_t effect, bool long_trail);
// Starts, feeds and ends the trails (a gameplay pass); the number of records in use.
void debris_trail_frame();
int debris_trail_count();

// The whole pass over the queued buildings (the queue's fracture_pass hook).
int fracture_pass_run();
// Level start: the frame lists and the active-mover queue emptied.
void fracture_reset();
