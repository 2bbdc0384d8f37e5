#pragma once
// The handlers of the destruction queue's request kinds and the piece damage model they share.
// Handlers only weaken and break links, mark and queue pieces and record impulses; the fracture
// pass that follows turns queued pieces into new movers and debris. What other modules own
// (damage state, dynamic links, effects records, explosion definitions, camera, network) is
// reached through the hook table below, every entry with a do-nothing default.

#include <cstdint>

#include "base/vector.h"
#include "destruction/destruction_queue.h"
#include "world/object_handle.h"

class object;
class zvk_mover;
struct zvk_destroyable_shape;

// Piece state flags set by the handlers and the fracture pass (besides the shape's own).
constexpr uint32_t PIECE_STATE_VISITED = 0x8;
constexpr uint32_t PIECE_STATE_HELD = 0x20;
constexpr uint32_t PIECE_STATE_FREE = 0x40;
constexpr uint32_t PIECE_STATE_EXPLODED = 0x100;
constexpr uint32_t PIECE_STATE_LINKS_SHATTERED = 0x1000;
constexpr uint32_t PIECE_STATE_CUT_DEBRIS = 0x8000;
constexpr uint32_t PIECE_STATE_CUT_BARE = 0x200000;
constexpr uint32_t PIECE_STATE_SPECIAL = 0x80000000u;
// The mover's big-blast and invulnerable marks.
constexpr uint32_t ZVK_PART_SOUNDED = 0x4;
constexpr uint32_t ZVK_INVULNERABLE = 0x8;
constexpr uint32_t ZVK_BIG_BLAST = 0x40;
constexpr uint32_t ZVK_NO_STIMULI = 0x20000;  // also: salvage drops whatever the weapons say
constexpr uint32_t ZVK_SALVAGE_ALWAYS = 0x20000;

constexpr int PIECE_IMPULSE_CAPACITY = 500;
constexpr float LARGE_PIECE_EXTENT = 3.0f;
constexpr float LARGE_PIECE_VOLUME = 10.0f;
constexpr float BIG_BLAST_RADIUS = 5.5f;
constexpr int SLICE_MIN_PIECES = 11;
constexpr int LINK_DEFER_TOTAL = 450;

// What an explosion definition gives the handlers.
constexpr uint32_t EXPLOSION_SHATTERS_LINKS = 0x2;
constexpr uint32_t EXPLOSION_WIDE_CUT = 0x8000;
struct explosion_params {
  float inner_radius = 0.0f;
  float outer_radius = 0.0f;
  uint32_t damage = 0;
  float impulse = 0.0f;
  uint32_t flags = 0;
  bool has_debris_effect = false;
};

// What the handlers leave for the building's effects: a blast (explosion or cut), a shake
// (repair) or a crumble seed (collision).
struct building_blast {
  vector3 position;
  float radius = 0.0f;
  float inner_radius = 0.0f;
  int info = 255;
  bool has_debris = false;
};

struct destruction_handler_hooks {
  object* (*resolve)(object_handle handle);
  // The damage state (a building that a non-player's damage leaves alone).
  bool (*building_is_protected)(zvk_mover* building, object_handle cause);
  void (*building_toggle_invulnerable)(zvk_mover* building);
  // Dynamic links: the piece's link loses `damage` (true when it broke); the link breaks.
  bool (*dynamic_link_damage)(zvk_mover* building, uint32_t piece, uint32_t damage);
  void (*dynamic_link_break)(zvk_mover* building, uint32_t piece, bool forced);
  // Effects records of the building's render model.
  void (*blast_record)(zvk_mover* building, const building_blast& blast);
  void (*shake_record)(zvk_mover* building, const vector3& position, float radius);
  void (*crumble_seed)(zvk_mover* building, uint32_t piece);
  // A material effect (kind, size class) at a world position; true when it plays.
  bool (*material_effect_play)(uint8_t material, int kind, int size_class, const vector3& position);
  // Explosion definitions by id (false: none) and the explosion's reach test for a world box (the
  // row's cone from `apex` along the direction, null when the request has none).
  bool (*explosion)(int info, explosion_params* out);
  bool (*explosion_reaches_box)(int info, const vector3* direction, const vector3& min, const vector3& max,
                                const vector3& apex);
  void (*camera_rumble_from_damage)(float damage, float distance_squared);
  // Networked host: handled requests over the last 360 passes.
  int (*handled_moving_total)();
  // The effect material's reference mass for pushes (material_impulse_factor).
  float (*impulse_reference_mass)(uint8_t material_id);
  // Objects within a world box (repair's restored region); returns the count written.
  int (*objects_in_box)(const vector3& min, const vector3& max, object** out, int capacity);
  void (*destroy_object)(object* obj);
  // The destruction frame counter (slices and dust effects count frames).
  uint32_t (*frame)();
};
destruction_handler_hooks& destruction_handler_hooks_get();
void destruction_handler_hooks_reset();

// Registers every kind's handler with the queue; with `hooks` given, also sets its fracture pass
// (the caller installs the hooks afterwards).
void destruction_handlers_install(destruction_queue_hooks* hooks);

// The live building a handle names (a zvk_mover not being destroyed), or null.
zvk_mover* destruction_building(object_handle handle);
bool piece_is_large(const zvk_destroyable_shape* shape, uint32_t piece);

// The pass's impulse pool. piece_add_impulse: the piece's record (taken on first use; dropped when
// the pool is full) gains the impulse and takes the position.
struct piece_impulse {
  vector3 position;
  vector3 impulse;
};
void piece_impulse_reset();
int piece_impulse_count();
bool piece_add_impulse(zvk_destroyable_shape* shape, uint32_t piece, const vector3& impulse, const vector3& position);
// The piece's record, or null.
const piece_impulse* piece_impulse_find(const zvk_destroyable_shape* shape, uint32_t piece);
void piece_impulse_forget(const zvk_destroyable_shape* shape, uint32_t piece);

float material_impulse_factor(uint8_t material_id, float mass);

// The damage model; the piece state or null (not owned by the building's shape).
using piece_impulse_callback = void (*)(uint32_t damage, zvk_destroyable_shape* shape, uint32_t piece,
                                        const vector3& position, const void* data);
struct destroyable_piece_state;
destroyable_piece_state* piece_apply_damage(zvk_mover* building, uint32_t piece, uint32_t damage,
                                            const vector3& position, int kind, bool isolate, bool shatter_links,
                                            bool force, piece_impulse_callback callback, const void* data);
// The link weighting of step 3: the loss taken from a link of strength `strength` with the given
// factor inputs (shared with tests).
int32_t piece_link_loss(int32_t strength, uint32_t damage, float distance_squared, float diagonal_squared, float area,
                        bool shatter_links, bool isolated_or_forced);
destroyable_piece_state* piece_collision_damage(zvk_mover* building, int piece, const vector3& position,
                                                const vector3& direction, uint32_t damage, int kind, bool force);
void building_shatter_sphere(zvk_destroyable_shape* shape, zvk_mover* building, float strength, const vector3& position,
                             const vector3& extra);
bool building_slice(zvk_mover* building, const vector3& point, bool immediate);
// The slab cut of kind 13 (axis 0..2, coordinate in the shape's frame, two angles).
bool building_slice_cut(zvk_mover* building, int axis, const vector3& point, float angle_1, float angle_2);

void destruction_handle_explosion(destruction_request& r);
void destruction_handle_direct_hit(destruction_request& r);
void destruction_handle_sub_pieces(destruction_request& r);
void destruction_handle_simple(destruction_request& r);
void destruction_handle_complex(destruction_request& r);
void destruction_handle_shatter(destruction_request& r);
void destruction_handle_cut(destruction_request& r);
void destruction_handle_repair(destruction_request& r);
void destruction_handle_network_destroy(destruction_request& r);
void destruction_handle_vehicle_box(destruction_request& r);
void destruction_handle_destruction_mode(destruction_request& r);
void destruction_handle_link_broken(destruction_request& r);
void destruction_handle_slice(destruction_request& r);

// The destruction frame counter the fracture pass advances once a pass.
void destruction_frame_advance();

// Level start and end (the queue's reset calls it after its own): the impulse pool, the frame
// stamps, the fracture lists and trails, the destruction load and the stimuli.
void destruction_handlers_level_reset();
