#pragma once
// A movable world object of type 2, subtype 0: a level prop that is one general object of a chunk,
// or a debris piece that broke off a destroyable building and now moves on its own carrying that
// one piece. It streams in with a render model and a dynamic or fixed body, takes damage through
// its level-object state, and a per-frame state machine breaks it (death effect, second shape),
// plays its release effect, explodes it and dislodges it into a dynamic body.
// The piece's shape is kept as the building family's shape key ("sh_ptr") and resolved on use.

#include <cstdint>

#include "base/timestamp.h"
#include "destruction/object_mover.h"

struct explosion_info;
struct kit_shape;
struct physkit_body_create_info;
struct level_object_info;
struct level_object_state;
struct zvk_destroyable_shape;
class prop_block;
class zvk_mover;
struct world_class_row;
struct world_zone;

constexpr int GENERAL_MOVER_POOL_SIZE = 3072;

// gm_flags.
constexpr uint32_t GM_ACTIVE = 0x1;
constexpr uint32_t GM_EXPLODE = 0x2;
constexpr uint32_t GM_BREAK = 0x4;
constexpr uint32_t GM_DISLODGE = 0x8;
constexpr uint32_t GM_PREFIX_RUNNING = 0x10;
constexpr uint32_t GM_STREAMED_OUT = 0x20;
constexpr uint32_t GM_FENCE = 0x80;
constexpr uint32_t GM_BROKEN = 0x100;
constexpr uint32_t GM_SECOND_SHAPE_PENDING = 0x200;
constexpr uint32_t GM_DESTROY = 0x400;
constexpr uint32_t GM_EXPLODED = 0x800;
constexpr uint32_t GM_OWN_PIECE_MODEL = 0x1000;
// Run-time bits that never reach the properties.
constexpr uint32_t GM_RUNTIME_FLAGS = GM_EXPLODE | GM_BREAK | GM_DISLODGE | GM_PREFIX_RUNNING | GM_DESTROY;

// mover_flags used here beyond the base's.
constexpr uint32_t MOVER_DISLODGED = 0x8;
constexpr uint32_t MOVER_PIECE_MODEL_WANTED = 0x80;
constexpr uint32_t MOVER_ALWAYS_SAVED = 0x20000;  // a debris piece that is always written to its zone state

// Level-object flag set once the mover was dislodged.
constexpr uint8_t LEVEL_OBJECT_STATE_DISLODGED = 0x40;

constexpr int32_t GENERAL_MOVER_DEBRIS_HITPOINTS = 5000;
constexpr int32_t GENERAL_MOVER_DEBRIS_DISLODGE_HITPOINTS = 50;
constexpr float GENERAL_MOVER_DEBRIS_MIN_MASS = 1.0f;
constexpr uint16_t GENERAL_MOVER_NO_SHAPE = 0xFFFF;
// Collision types of a chunk object (by the object's flag A 0x20, "not in zone state").
constexpr int32_t GENERAL_MOVER_CTYPE_DEFAULT = 0;
constexpr int32_t GENERAL_MOVER_CTYPE_DYNAMIC = 1;
// Body property: exclusion bits of transparent and shattering debris.
constexpr uint32_t PHYSICS_PROPERTY_EXCLUSION = 8;
constexpr uint32_t GENERAL_MOVER_EXCLUDE_TRANSPARENT = 0x8;
constexpr uint32_t GENERAL_MOVER_EXCLUDE_SHATTER = 0x10;
// Squared distances beyond which resting debris fades out (35 m odd pieces, 50 m even ones).
constexpr float GENERAL_MOVER_FADE_ODD = 1225.0f;
constexpr float GENERAL_MOVER_FADE_EVEN = 2500.0f;
constexpr float GENERAL_MOVER_FADE_NEVER = 1e8f;
// The share of run-time debris pieces a zone state keeps (large pieces: mover flag 0x2).
constexpr float GENERAL_MOVER_SAVED_SHARE = 0.05f;
constexpr float GENERAL_MOVER_SAVED_SHARE_LARGE = 0.25f;

class general_mover : public object_mover {
 public:
  general_mover() = default;
  ~general_mover() override;

  void get_local_bbox(vector3* min, vector3* max) override;
  const char* get_class_name() override { return "general_mover"; }
  bool is_dead() override { return (gm_flags & GM_BROKEN) != 0; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  // Nothing for a mover outside its own zone; a share of the run-time debris; else its properties.
  int get_save_kind() override;
  bool stream_in_out(bool in) override;
  void on_destroy() override;
  void set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) override;
  void update_render() override;
  float get_mass() override;
  uint8_t get_hit_material(uint32_t shape_key, int hint, body_handle hit_body) override;
  bool take_hit(object_handle attacker, float damage, const vector3* point, const vector3* direction,
                object_handle source, int kind, int extra) override;
  void release() override;

  void bind_class(const world_class_row* row, void (*release_fn)(object*)) {
    (void)row;
    release_fn_ = release_fn;
  }

  bool is_debris() const { return (mover_flags & MOVER_DEBRIS) != 0; }
  // The building shape the debris piece belongs to (resolved from piece_shape_key), or null.
  zvk_destroyable_shape* piece_shape() const { return shape_; }

  uint32_t gm_flags = 0;
  int32_t ctype = GENERAL_MOVER_CTYPE_DEFAULT;  // chunk object: collision type; debris: motion type
  int32_t piece = -1;                           // debris: the piece index in its building
  int32_t general_object = -1;                  // index of its chunk general object
  uint32_t destruct_uid = 0xffffffffu;
  uint32_t piece_shape_key = 0xffffffffu;  // "sh_ptr": the building family's shape key
  void* render_model = nullptr;
  bool streamed = false;
  general_mover* anchor_next = nullptr;  // the anchor ring (null: not in it)
  general_mover* anchor_previous = nullptr;
  object_handle original_object = OBJECT_HANDLE_NONE;
  timestamp last_hit;
  const level_object_info* info = nullptr;  // "props"
  level_object_state* state = nullptr;
  int32_t initial_hitpoints = 0;
  int32_t initial_dislodge_hitpoints = 0;
  timestamp state_timer;  // prefix or release timer of the level-object state
  object_handle release_effect = OBJECT_HANDLE_NONE;
  int32_t pass_index = -1;  // its slot among the streamed-in movers, -1 none

 private:
  bool give_up(const char* format, ...);
  bool stream_in_chunk_object();
  bool stream_in_debris();
  bool create_body(kit_shape* shape, float mass, const vector3& center, const matrix33& inertia, uint8_t material_a,
                   uint8_t material_b, bool debris);
  bool resolve_piece_shape();
  void release_piece_shape();
  void release_body();
  bool take_hit_debris(object_handle attacker, float damage, int kind, int piece_hit);
  void (*release_fn_)(object*) = nullptr;
  zvk_destroyable_shape* shape_ = nullptr;  // own reference on a shape of the building's key
};

// What the general mover calls in subsystems built elsewhere; every entry has a default.
struct general_mover_hooks {
  // The render model (mesh instance of a chunk object, piece instance of debris); default: none,
  // success.
  bool (*render_model_build)(general_mover* mover);
  void (*render_model_release)(general_mover* mover);
  // Per update: visibility (hidden at alpha 0 or while a fader runs), transform, alpha and, with
  // gm_flags 0x200, the general object's second variant.
  void (*render_model_update)(general_mover* mover);
  // The body's collision filter and quality from the motion-type tables of the destruction
  // manager (ctype of a chunk object, mtype of a debris piece); default: the kit's defaults.
  void (*body_setup)(general_mover* mover, physkit_body_create_info* info);
  // An effect at a transform (attached to `owner` unless -1); its object handle or -1. Stopping.
  object_handle (*effect_play)(int32_t row, const vector3& position, const matrix33& orientation, object_handle owner,
                               bool looping);
  void (*effect_stop)(object_handle effect);
  // The death explosion request; false when no request was free.
  bool (*explosion_request)(general_mover* mover, const explosion_info* info, const vector3& position,
                            const matrix33& orientation);
  // The material effect of a breaking piece (size class of the material for its largest extent).
  void (*material_effect)(general_mover* mover, const vector3& position, uint8_t material, int size_class);
  // The fader at detonation; true when one was made (the mover then hides its own model).
  bool (*fader_start)(general_mover* mover);
  // The anchor query: 0 nothing found, 1 an anchor (the body stays fixed), 2 a dynamic link made.
  int (*anchor_query)(general_mover* mover);
  // Releases the mover's dynamic links.
  void (*dynamic_links_release)(general_mover* mover);
  // After a stream-in: the destruction manager's notice, the navigation obstacle and script event 30.
  void (*streamed_in)(general_mover* mover);
  // Destroys the object (stream-in failure, gm_flags 0x400, breaking without second shape).
  void (*destroy_object)(object* obj);
};
general_mover_hooks& general_mover_hooks_get();
void general_mover_hooks_reset();

// What the mover asks of the vehicle layer: the handle credited for a kill by `by` (a human's own,
// a vehicle's driver's, else -1) and whether a vehicle crushes debris it touches (its flag byte).
struct general_mover_vehicle_queries {
  object_handle (*credited)(object* by);
  bool (*crushing)(object* vehicle);
};
void general_mover_vehicle_queries_install(const general_mover_vehicle_queries* queries);
object_handle general_mover_credited_destroyer(object* by);
bool general_mover_crushing_vehicle(object* vehicle);

// The streamed-in general movers of the level (what the state pass and the debris cleanup walk),
// in no particular order; a stream-out moves the last one into the freed slot.
int general_mover_count();
general_mover* general_mover_at(int index);

// Fills the destroyable shape's general-mover hooks (piece owners answer general movers).
void general_mover_install();

// Per frame, before the physics step: the state machine of every streamed-in general mover of the level.
void general_mover_state_pass();
void general_mover_state_step(general_mover* mover);
// Starts and stops the prefix effects.
bool general_mover_tag_effects_start(general_mover* mover);
void general_mover_tag_effects_stop(general_mover* mover);
// Dynamic and active for debris and movers collecting anchors, fixed for the rest (a body already
// keyframed or fixed is left alone); nothing while being destroyed.
void general_mover_set_motion(general_mover* mover, bool dynamic);
// Collects anchors (its slot 33): true once collected; false without a body.
bool general_mover_collect_anchors(general_mover* mover);
// Clears the anchor flags, releases the dynamic links, content stamp -1 (its slot 34).
void general_mover_release_anchors(general_mover* mover);
// Joins the anchor ring once (its slot 37); the pass builds the piece models and empties it.
void general_mover_anchor_ring_add(general_mover* mover);
// Per frame, after the physics step: the anchor ring.
void general_mover_anchor_pass();
// The distance fade (its slot 35): the squared distance from the camera; false once faded away.
bool general_mover_distance_fade(general_mover* mover, float distance_squared);
// Milliseconds since the last hit, -1 when never hit (its slot 36).
int32_t general_mover_time_since_hit(const general_mover* mover);
// The damage fraction 0..1 (its slot 39).
float general_mover_damage_fraction(const general_mover* mover);
// Destroys the mover, except on a networked copy that is not the host, which only hides it
// (its slot 41).
void general_mover_destroy_or_hide(general_mover* mover);
// The detonation fader.
bool general_mover_fader_start(general_mover* mover);
// A spent explosion of the mover was lost (run or not queued) without a script point to end: a
// general mover breaks again (its destruction step runs once more); other movers are left alone.
void general_mover_explosion_lost(object_mover* mover);

// Debris from one building piece: a general mover created with the building's transform, chunk,
// object key and the piece's creation properties, owning the piece from then on. The piece must
// already be detached from the building's shape. Null, with a reason, on failure (the piece then
// stays without owner for the caller to remove).
struct general_mover_debris_desc {
  zvk_mover* building = nullptr;
  uint32_t piece = 0;
  int32_t motion_type = 0;
  uint32_t destruct_uid = 0xffffffffu;
  uint32_t gm_flags = 0;
};
general_mover* general_mover_create_debris(const general_mover_debris_desc& desc);
// The general mover of a building's piece from its creation properties (in the building's zone),
// not yet owning the piece; null when refused.
general_mover* general_mover_create_piece(zvk_mover* building, prop_block* block);
// The creation properties of such a debris piece (what general_mover_create_debris reads back).
bool general_mover_debris_properties(const general_mover_debris_desc& desc, prop_block* block);
// A chunk object from a template object (its "uid" and flag 0x20), at the transform given.
general_mover* general_mover_create_from_template(object_mover* templ, const vector3& position,
                                                  const matrix33& orientation, world_zone* zone);
