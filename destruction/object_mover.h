#pragma once
// The shared base of the movable world objects of type 2 (general movers and destroyable
// buildings): their chunk, instance and shape keys, gameplay record, team and faction control,
// flags, the common property reading and writing, the common stream in and out (the chunk and its
// content stamp, the damage delay after each stream-in), tags, hits, detonation and explosion
// damage, script points, distance fades, the script event queues, the building-type lists, the
// multiplayer reference points and removal.
// Property values that name other data are kept as ids and names and resolved on use.

#include <cstdint>

#include "base/timestamp.h"
#include "destruction/chunk_registry.h"
#include "world/impact_override.h"
#include "world/object.h"
#include "world/world_hooks.h"

struct explosion_info;
struct gameplay_properties;
struct level_object_state;
struct script_point_state;

// mover_flags.
constexpr uint32_t MOVER_DEBRIS = 0x4;
constexpr uint32_t MOVER_COLLECT_ANCHORS = 0x8;
constexpr uint32_t MOVER_CASTS_SHADOWS = 0x10;
constexpr uint32_t MOVER_DYNAMIC_OBJECT = 0x20;
constexpr uint32_t MOVER_PIECE_UPDATE = 0x40;
constexpr uint32_t MOVER_MODEL_FROM_DONOR = 0x80;
constexpr uint32_t MOVER_FADING_IN = 0x100;
constexpr uint32_t MOVER_FADING_OUT = 0x200;
constexpr uint32_t MOVER_FADED_OUT = 0x400;
constexpr uint32_t MOVER_REMOVAL_PENDING = 0x800;
constexpr uint32_t MOVER_REMOVED_BY_FADE = 0x1000;
constexpr uint32_t MOVER_CASTS_DROP_SHADOWS = 0x4000;
constexpr uint32_t MOVER_CONTROL_READ = 0x10000;
// The minimap shows the building's damage even when it is not important or not VIZ owned (a
// mission script asks for it); a building so marked keeps its properties with its zone's state.
constexpr uint32_t MOVER_DAMAGE_ON_MINIMAP = 0x20000;
constexpr uint32_t MOVER_TRANSFORM_SET = 0x40000;
constexpr uint32_t MOVER_FADER_RUNNING = 0x80000;
// A mover whose box is large (the fracture pass and the general mover read it; on a building the
// same bit also marks its local box as rebuilt).
constexpr uint32_t MOVER_LARGE = 0x2;
constexpr uint32_t MOVER_SHOW_ON_MAP = 0x200000;
constexpr uint32_t MOVER_DAMAGE_EVENT_QUEUED = 0x400000;
constexpr uint32_t MOVER_DESTRUCTION_EVENT_QUEUED = 0x800000;
constexpr uint32_t MOVER_ANCHORS_COLLECTED = 0x1000000;
constexpr uint32_t MOVER_CONTROL_DISABLED = 0x2000000;
constexpr uint32_t MOVER_WORLD_ANCHORS = 0x4000000;
constexpr uint32_t MOVER_DYNAMIC_LINKS = 0x8000000;
constexpr uint32_t MOVER_RECREATE_REQUEST = 0x10000000;

// Gameplay record flags (the chunk flag values) the mover reads.
constexpr uint32_t GAMEPLAY_INVULNERABLE = 0x100;
constexpr uint32_t GAMEPLAY_KIOSK = 0x4000;
constexpr uint32_t GAMEPLAY_CHILD_GIVES_CONTROL = 0x100000;

constexpr int MOVER_DETONATE_REMOVAL_MS = 1000;
constexpr int WEAPON_KIND_EXPLOSIVE = 11;
constexpr uint32_t EXPLOSION_DETONATES = 0x20;
constexpr uint32_t EXPLOSION_NO_DESTRUCTION = 0x8000;
constexpr float MOVER_EXPLOSION_STRENGTH = 0.3f;
constexpr float MOVER_EXPLOSION_RANGE = 15.0f;
constexpr float MOVER_FAST_FACTOR = 10.0f;

constexpr int32_t MOVER_DAMAGE_DELAY_MS = 500;
constexpr int32_t MOVER_FADE_MS = 350;
constexpr int32_t MOVER_REMOVAL_FADE_MS = 250;
constexpr uint16_t MOVER_ALPHA_FULL = 255;
constexpr int HIT_KIND_EXPLOSION = 2;
constexpr int HIT_KIND_BULLET = 3;
constexpr int HIT_KIND_MELEE = 5;
constexpr size_t MOVER_CHUNK_NAME_SIZE = 64;

class object_mover;
bool object_mover_fade_update(object_mover* mover, float d2, float threshold);

class object_mover : public object {
 public:
  uint32_t building_type = 0;
  uint16_t alpha = 255;
  uint16_t reference_point = 0xffff;
  chunk_id chunk = CHUNK_ID_NONE;
  uint32_t shape_key = 0;
  uint32_t object_key = 0xffffffffu;
  uint32_t content_stamp = 0xffffffffu;
  const gameplay_properties* mover_props = nullptr;
  int32_t team = -1;
  float control = 0.0f;
  object_handle destroyer = OBJECT_HANDLE_NONE;
  uint32_t mover_flags = 0;
  timestamp damage_delay;
  timestamp removal_timer;
  int64_t fade_time = -1;                       // real-time ms when the current fade began, -1 none
  char chunk_name[MOVER_CHUNK_NAME_SIZE] = {};  // without extension
  level_object_state* level_state = nullptr;    // from the "props" record; null when none
  int32_t nav_obstacle = -1;
  object_handle donor = OBJECT_HANDLE_NONE;

  // Tags of the mover's chunk (names without case); the tag's world placement combines its local
  // placement (get_tag_local_transform) with the base transform (the mover's own by default).
  int find_tag(const char* name) override;
  void get_tag_transform(int tag, vector3* out_position, matrix33* out_orientation, const vector3* base_position,
                         const matrix33* base_orientation) override;
  // The destroyed fraction, 0 to 1 (the damage event's value).
  virtual float get_damage_percent() { return 0.0f; }
  // Releases the instance data's attachment of a script point that ended.
  virtual void release_attachment(int /*index*/) {}
  // Whether the script point's piece is no longer carried by the mover (it then starts its
  // prefix phase).
  virtual bool piece_gone(int /*piece*/) { return false; }
  // Slot 34: drops the collected and saved anchors (the content stamp no longer matches).
  virtual void release_anchors();
  // Slot 33: collects the anchors again; false when it cannot yet (the mover is listed again).
  virtual bool collect_anchors() { return true; }
  // Slot 35: the per-frame distance fade; whether the mover is kept. The default never fades by
  // distance (0 against 1) and so only runs a pending removal.
  virtual bool distance_fade() { return object_mover_fade_update(this, 0.0f, 1.0f); }
};

// What the mover base calls in subsystems built elsewhere; each entry has a do-nothing default.
struct object_mover_hooks {
  // The general mover's detonation fader; its "explode again" when a spent explosion was lost;
  // whether an impulse makes it fast enough to go.
  void (*fader_start)(object_mover* mover);
  void (*explosion_lost)(object_mover* mover);
  bool (*is_fast)(object_mover* mover, const vector3& impulse, float factor);
  // Whether it is night (custom effects of "Night Only" script points).
  bool (*is_night)();
};
object_mover_hooks& object_mover_hooks_get();
void object_mover_hooks_reset();

// The control value stored for a control mode (0 to 3, above 3 keeps the value).
float object_mover_control_value(int mode, float value);
// The mover's control mode: 0 with control disabled, no team or no gameplay record, else the
// record's importance.
int object_mover_control_mode(const object_mover* mover);

// Shared property read (after the object's own) and write. Read: false, with a reason, when the
// object's own properties fail or the chunk is neither a known container nor loaded.
bool object_mover_serialize(object_mover* mover, prop_block* block, bool read);
// In: finds the chunk (by id, else by name; the id is kept), checks the content stamp and starts
// the damage delay; false without a chunk. Out: forgets the chunk id.
bool object_mover_stream_in_out(object_mover* mover, bool in);
// The chunk the mover streamed in with, or null.
chunk_record* object_mover_chunk(const object_mover* mover);
// Distance fading (d2: squared distance from the camera, threshold likewise): false once the
// mover is gone by fading. A pending removal fades out over 250 ms after its timer and then
// removes the mover; beyond the threshold it fades out over 350 ms; nearer, a fade in runs.
bool object_mover_fade_update(object_mover* mover, float d2, float threshold);
// One fade step each (real-time clock); whether alpha is above 0.
bool object_mover_fade_in(object_mover* mover);
bool object_mover_fade_out(object_mover* mover, int32_t duration_ms);

// The world's mover hooks: a mover whose container failed takes the named substitute chunk;
// what the restore passes read of a mover (false for an object that is not one).
void object_mover_take_chunk(object* obj, const char* chunk_file_name);
bool object_mover_read_facts(object* obj, mover_facts* out);
// A melee hit: ignored (true) until the damage delay has run out, then the class's take_hit.
bool object_mover_hit_by_melee(object_mover* mover, object_handle attacker, float damage, const vector3& point,
                               const vector3& direction, int piece);
// A projectile hit: an explosive projectile (weapon kind 11) detonates a general mover first; then
// the class's take_hit with kind 3, the activity system, and a point impulse on a movable body.
bool object_mover_hit_by_projectile(object_mover* mover, object_handle attacker, float damage, const vector3& point,
                                    const vector3& direction, int piece, int weapon_kind, const vector3& impulse);
// The index of the chunk tag of that name (any case), -1 when none or without a chunk.
int object_mover_find_tag(const object_mover* mover, const char* name);
// Detonation: removal after 1000 ms, the fader, a damage and a destruction event; nothing for an
// invulnerable gameplay record, a removal already pending, or a live mover with a death explosion.
void object_mover_detonate(object_mover* mover);
// Explosion damage (the explosion centred at `position`); see the mover base's rules.
void object_mover_apply_explosion(object_mover* mover, object_handle attacker, const explosion_info* explosion,
                                  const vector3& position, const vector3& direction);
// Removal after `delay_ms` (flag 0x800 and the removal timer); the fade then removes the mover.
void object_mover_schedule_removal(object_mover* mover, int32_t delay_ms);
// The shared part of removal: the game mode's hook, the level-object state, the building-type
// lists, pending events raised at once.
void object_mover_remove(object_mover* mover);
// The control rule's district checks (after the control value is set).
void object_mover_district_checks(object_mover* mover);
// Destroyed-mover bookkeeping: the credited set and the district's control.
void object_mover_destroyed_bookkeeping(object_mover* mover);

// ---- script event queues (128 nodes each) ----
// Once until processed; not for debris pieces. False when queued already or no node is free.
bool object_mover_queue_damage_event(object_mover* mover);
bool object_mover_queue_destruction_event(object_mover* mover);
// Raises event 0 (with the damage fraction) for each pending damage node and event 2 for each
// destruction node; the nodes go back to their free lists.
void object_mover_events_pass();
int object_mover_events_pending();

// ---- building-type lists (128 slots, one list per building-type bit 0..6) ----
constexpr int BUILDING_TYPE_SLOTS = 128;
constexpr int BUILDING_TYPE_BITS = 7;
bool building_type_list_add(int bit, object_handle handle);
void building_type_list_remove(int bit, object_handle handle);
// The mover of the list of bit 1 nearest to the position; null when the list is empty.
object_mover* building_type_nearest(const vector3& position);
int building_type_list_count(int bit);
void building_type_lists_clear();

// The per-frame mover pass: every mover of the level runs its distance fade, then the anchor
// check list takes its entry (all of them while a level loads).
void object_mover_frame_pass(bool level_loading);

// ---- anchor check list: movers whose anchors are collected again, one a frame ----
constexpr int ANCHOR_CHECK_CAPACITY = 256;
// False when the list is full.
bool anchor_check_add(object_handle mover);
// One entry a frame (all of them while a level loads): it leaves the list and collects its
// anchors; a mover whose collection fails is appended again.
void anchor_check_pass(bool level_loading);
int anchor_check_count();
void anchor_check_clear();

// ---- multiplayer reference points ----
constexpr int REFERENCE_POINTS_TAKEN = 512;
constexpr int REFERENCE_POINTS_USED = 256;
constexpr uint16_t REFERENCE_POINT_NONE = 0xffff;
// In a match only: the level's movers' positions (type-list order, at most 512) scored by their
// summed squared distances; above 256 the best-scored 256 are kept. Every mover stores its nearest.
void reference_points_build();
uint16_t reference_point_nearest(const vector3& position);
int reference_point_count();
const vector3* reference_point_at(int index);
void reference_points_clear();

// ---- script points (the level-object state's four records) ----
// The six words of a script point state.
enum script_point_word { SP_TAG, SP_PIECE, SP_EFFECT, SP_HITPOINTS, SP_TIMER, SP_STATE };
constexpr int32_t SCRIPT_POINT_RUNNING = 0;
constexpr int32_t SCRIPT_POINT_PREFIX = 2;
constexpr int32_t SCRIPT_POINT_SPENT = 3;
// The per-frame walk of the script point pool runs script_point_update (set at start-up).
void script_point_updates_install();
// Makes the record of script point `index` (its definition's hit points, at `tag` on `piece`);
// false without a level-object state or definition, or when the pool is full.
bool script_point_attach(object_mover* mover, int index, int tag, int piece);
bool script_point_damage(object_mover* mover, float damage, int kind, int piece, object_handle attacker, bool local);
bool script_point_explosion_damage(object_mover* mover, const explosion_info* explosion, const vector3& centre,
                                   object_handle attacker);
void script_point_start_prefix(object_mover* mover, int index);
void script_point_end(object_mover* mover, int index);
int script_point_by_piece(const object_mover* mover, int piece);
// The damage script point `index` has taken: 1 minus its hit points over its definition's, 0
// intact and 1 once none are left; -1 when the mover has no such record.
float script_point_damage_fraction(const object_mover* mover, int index);
// The impact effect override of a hit on the mover (the level's impact effects call it through
// their hooks): the bullet overrides of the script point on the hit piece (the first, as the
// damage rule finds it), else the level-object record's own; no table for an object that is not a
// mover or has no level-object record.
impact_override object_mover_impact_override(object* obj, int shape_key, uint8_t impact_group);
// The effect the mover's level-object record gives a material effect request of the kind: for
// kind 7 (melee) its melee override at `index`, for kinds 9, 11 and 12 (impact, slide, scrape) its
// collision impact effect; -1 for other kinds, other objects or a mover without a record.
int32_t object_mover_own_effect(object* obj, int kind, int index);
// The mover's own impact threshold ("Min_impact_energy" of its level-object record), -1 when it
// has none.
float object_mover_impact_threshold(object* obj);
void script_point_update(object_mover* mover, int index);
void script_points_release(object_mover* mover);
void mover_stop_owned_effect(object_mover* mover, const explosion_info* explosion);
