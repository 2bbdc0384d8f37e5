#pragma once
// A destroyable building placed in the world: a mover whose collision is a destroyable shape made
// from a loaded chunk's pre-fractured destroyable. It streams in with its shape (the saved pieces
// attached), render model and physics body, and streams out keeping its breakage in its state
// block, which its property block carries into zone states and saved games.

#include <cstdint>

#include "destruction/building_state.h"
#include "destruction/object_mover.h"

struct zvk_destroyable_shape;
struct world_class_row;

// A breakable-glass pane's link in its building's ring of panes (the effects' glass makes the
// panes, effects/glass.h): the ring links and the building.
struct glass_record {
  glass_record* next = nullptr;
  glass_record* previous = nullptr;
  object_handle mover = OBJECT_HANDLE_NONE;
};

// zvk_flags.
constexpr uint32_t ZVK_STRESS_QUEUED = 0x2;
constexpr uint32_t ZVK_DEAD = 0x10;
constexpr uint32_t ZVK_UNTOUCHED = 0x80;
constexpr uint32_t ZVK_TRANSFORM_SET = 0x200;
// mover_flags read here.
constexpr uint32_t MOVER_LOCAL_BOX_REBUILT = 0x2;
constexpr uint32_t MOVER_REGROW_ON_STREAM = 0x1;
constexpr float ZVK_GAME_DESTROYED_DEFAULT = 0.3f;
constexpr float ZVK_FIND_PIECE_RADIUS = 1.0f;
// A piece anchored to the world.
constexpr uint32_t PIECE_ANCHORED = 0x1;

class zvk_mover : public object_mover {
 public:
  zvk_mover();
  ~zvk_mover() override;

  void get_local_bbox(vector3* min, vector3* max) override;
  const char* get_class_name() override { return "zvk_mover"; }
  bool is_dead() override { return (zvk_flags & ZVK_DEAD) != 0; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  // Slot 6 (is_in_own_zone): an untouched fixed building keeps its level record (1), a changed one
  // saves its properties (2), one outside its handle's zone or a wrecked dynamic part is dropped (0).
  int get_save_kind() override;
  bool stream_in_out(bool in) override;
  void detach_all() override;
  int find_piece(const vector3& point, int hint) override;
  bool is_valid_piece(int index) override;
  float get_mass() override;
  // Slots 21 and 22: the hit piece's material and its effect material (`hint` is the piece).
  uint8_t get_hit_material(uint32_t shape_key, int hint, body_handle hit_body) override;
  uint8_t get_hit_material_2(uint32_t shape_key, int hint, body_handle hit_body) override;
  // Slots 37, 38 and 40: render work requests and the render model while the shape is held.
  void request_model_rebuild();
  void request_piece_update();
  void* get_render_model() const { return shape_kind == 1 ? render_model : nullptr; }
  bool take_hit(object_handle attacker, float damage, const vector3* point, const vector3* direction,
                object_handle source, int kind, int extra) override;
  void release() override;
  void set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) override;
  // The moved-objects pass: the render model follows the building's transform.
  void update_render() override;
  bool get_tag_local_transform(int tag, vector3* offset, matrix33* out_orientation) override;
  float get_damage_percent() override { return damage_percent; }
  void release_attachment(int index) override;
  bool piece_gone(int piece) override;
  // Slot 34: the saved anchors and links are dropped (content of another chunk).
  void release_anchors() override;
  bool collect_anchors() override;

  // The class registry's pool binding.
  void bind_class(const world_class_row* row, void (*release_fn)(object*)) {
    (void)row;
    release_fn_ = release_fn;
  }

  int32_t mtype = 0;
  float damage_percent = 0.0f;
  float current_mass = -1.0f;
  building_state_block* state_block = nullptr;
  float game_destroyed_pct = ZVK_GAME_DESTROYED_DEFAULT;
  uint32_t zvk_flags = 0;
  // The navigation's marks of a building that hosts navpoints and movers; kept apart from
  // zvk_flags, whose bits the destruction code uses.
  uint32_t ai_host_flags = 0;
  uint32_t salvage_num_pieces = 0;
  uint32_t destruct_uid = 0xffffffffu;
  int32_t objective_index = -1;
  int32_t stream_out_play_time = 0;
  int32_t active_index = -1;
  zvk_destroyable_shape* shape = nullptr;
  void* render_model = nullptr;
  uint8_t shape_kind = 0;
  int32_t restricted_area = -1;
  // Breakable-glass records made when its pieces break (a ring through their own links).
  glass_record* glass_ring = nullptr;

 private:
  bool give_up(const char* format);
  bool create_body();
  void release_shape();
  void (*release_fn_)(object*) = nullptr;
};

// What the building calls in subsystems built elsewhere; each entry has a default (nothing,
// success, or deferred removal for delete_object).
struct zvk_mover_hooks {
  // Damage, destruction state (take_hit at slot 32); the default ignores the hit.
  bool (*take_hit)(zvk_mover* mover, object_handle attacker, float damage, const vector3* point, int kind, int piece);
  // The render model: built at stream-in (full when no state was saved), released at stream-out.
  bool (*render_model_build)(zvk_mover* mover, bool full);
  void (*render_model_release)(zvk_mover* mover);
  // Gives one saved decal (36-byte record) to the render model.
  void (*decal_apply)(zvk_mover* mover, const uint8_t* record);
  // Restores the saved dynamic links (20-byte records) once the anchors are collected.
  void (*dynamic_links_restore)(zvk_mover* mover, const uint8_t* records, int count);
  // Writes the links the building saves into its state slot 1 (with its shape state).
  void (*dynamic_links_write)(zvk_mover* mover);
  // A mover whose stream-in failed is deleted.
  void (*delete_object)(object* obj);
  // Stress rings: queue the building again at stream-in (it was in a ring when it streamed out);
  // leave every ring at removal. Whether it was taken out of a ring at stream-out.
  void (*stress_queue)(zvk_mover* mover);
  void (*stress_leave)(zvk_mover* mover);
  bool (*stress_taken_out)(zvk_mover* mover);
  bool (*stress_in_ring)(zvk_mover* mover);
  // Dynamic links naming the building are freed at removal.
  void (*dynamic_links_free)(zvk_mover* mover);
  // Releases one of the instance data's four attachment slots (a script point ended).
  void (*attachment_release)(zvk_mover* mover, int index);
  // Stream-in of a building with instance data of its own: its parent-tag attachments are taken.
  void (*parent_tags_attach)(zvk_mover* mover);
  // A breakable-glass record is released (stream-out).
  void (*glass_release)(glass_record* record);
  // A broken shatter piece becomes a pane of breakable glass: its record (added to the building's
  // ring by the caller), or null. `position` and `impulse` are in the world.
  glass_record* (*glass_create)(zvk_mover* mover, int piece, const vector3& position, const vector3& impulse);
  // Queues the building for render work (a model rebuild or a piece update is flagged).
  void (*render_work_queue)(zvk_mover* mover);
  // The building's update from the moved-objects pass: its blast, crumble and shake records play
  // on the render model, which then takes the building's transform. Default: nothing.
  void (*render_model_update)(zvk_mover* mover);
  // Slot 33: collects the building's anchors; false when it cannot yet. Default: true.
  bool (*collect_anchors)(zvk_mover* mover);
  // The local player's play time in ms (-1 without a local player) and whether the player is dead.
  int32_t (*player_play_time)();
  bool (*player_dead)();
};
zvk_mover_hooks& zvk_mover_hooks_get();
void zvk_mover_hooks_reset();

// Encodes the shape's present pieces into slot 2, its world-anchored pieces into slot 0 and the
// dynamic links it saves into slot 1, each replacing what the slot held (nothing is kept when there
// is nothing to save).
void shape_state_write(zvk_mover* mover, const zvk_destroyable_shape* shape);
// Attaches the saved pieces (every piece without a saved state) to a new shape, restores the
// anchors, and clears slot 2. False, with a reason, for a damaged or foreign saved state.
bool shape_state_read(zvk_mover* mover, zvk_destroyable_shape* shape, uint32_t content_stamp);
// Gives the saved decals to the render model.
void decal_list_apply(zvk_mover* mover);

// The zvk_flags bits that chunk flags give (invulnerable, plume on death, mining, ...).
uint32_t zvk_flags_from_chunk_flags(uint32_t chunk_flags);
// Changes the body's motion (0 fixed, above 0 dynamic) when it differs from mtype or when forced.
void zvk_mover_set_motion(zvk_mover* mover, int32_t motion, bool force);
// The body takes the shape's current mass, centre of mass and inertia (after pieces are lost).
void zvk_mover_update_mass(zvk_mover* mover);
// The damaged fraction of a building mover: 1 minus its remaining share of its initial strength,
// clamped to [0, 1] (0 intact); 0 for null or any other object.
float zvk_mover_damaged_fraction(object* obj);
// 0, 1 or 2: whether the building is in the zone of its handle and may stream with it.
int zvk_mover_in_own_zone(zvk_mover* mover);
// True when the piece's record has the shatter mark.
bool piece_shatters(const zvk_mover* mover, int piece);
// The lost fraction of the group "<name>_parent"; false without it or while it has not changed.
bool parent_group_lost_fraction(const zvk_mover* mover, const char* name, float* fraction);
bool tag_parent_group_lost_fraction(const zvk_mover* mover, int tag, float* fraction);
// The lost fraction of a group named in full ("<tag>_parent", as the machines name it); 0 for a
// name without that ending, a group the building lacks or one that has not changed.
float full_name_group_lost_fraction(zvk_mover* mover, const char* group);
void glass_ring_add(zvk_mover* mover, glass_record* record);
// Takes the record out of the building's ring (nothing when it is in none).
void glass_ring_remove(zvk_mover* mover, glass_record* record);
int glass_ring_count(const zvk_mover* mover);
