#pragma once
// The "object_debris" level object (type 5, dynamic): a loose piece thrown off by destruction or a
// breaking vehicle. It has a rigid body, is pushed by explosions, makes impact sounds and goes after
// its lifetime (fading in its last second) or, when it is short-lived, once it is unseen after its
// five-second grace. It is made only in memory from a creation record and never saved.

#include <cstdint>

#include "base/timestamp.h"
#include "world/body_handle.h"
#include "world/object.h"

class prop_block;
struct kit_shape;
class rl_compound_mesh_instance;
struct rl_destroyable_piece_instance;
struct rl_mesh;
struct stream2_container;
struct world_zone;

constexpr uint8_t DEBRIS_TYPE = 5;
constexpr uint16_t DEBRIS_CAPACITY = 500;
constexpr int32_t DEBRIS_GRACE_MS = 5000;
constexpr int32_t DEBRIS_SHORT_TIMER_MS = 500;
constexpr int32_t DEBRIS_STRONG_PUSH_LIFETIME_MS = 1000;
constexpr float DEBRIS_STRONG_PUSH_PER_KG = 2200.0f;
constexpr int32_t DEBRIS_IMPACT_REARM_MS = 100;

// The mesh a piece comes from, for debris that makes its own render instance.
struct debris_piece_data {
  const rl_mesh* mesh = nullptr;
  const void* material_map = nullptr;
};

// The creation record ("c_info"): it holds pointers, so it never leaves the process; a property
// block carries only a reference to a record kept here (see debris_props_build).
struct debris_create_info {
  vector3 position;
  matrix33 orientation;
  float mass = 0.0f;
  float friction = 0.0f;
  float restitution = 0.0f;
  float linear_damping = 0.01f;
  float angular_damping = 0.05f;
  uint8_t material_id = 0;
  uint8_t effect_material_id = 0;
  stream2_container* container = nullptr;
  // What draws the piece: an instance handed over by the creator (the debris owns it from here
  // and releases it), or, without one, an instance made at stream-in from the piece data (the
  // mesh's LOD record `piece_index`).
  rl_compound_mesh_instance* render_instance = nullptr;
  const debris_piece_data* piece_data = nullptr;
  int32_t piece_index = 0;
  int32_t lod_count = 0;
  const float* lod_distances = nullptr;  // four
  uint32_t filter_info = 0;              // 0: the physics layer's default
  int32_t shape_index = -1;              // into the world's shape table when no shape is given
  kit_shape* shape = nullptr;            // counted
  int32_t foley_id = -1;
  int32_t impact_sound_delay_ms = 0;
  object_handle owner = OBJECT_HANDLE_NONE;
  int32_t owner_part = -1;
  uint8_t kept = 0;
  uint8_t short_timer = 0;
  uint32_t reserved0 = 0;
  int32_t reserved1 = -1;
  bool explicit_mass = false;
  matrix33 inertia;
  vector3 center_of_mass;
};

class object_debris : public object {
 public:
  const char* get_class_name() override { return "object_debris"; }
  void release() override;
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override { return SAVE_KIND_NONE; }
  bool stream_in_out(bool in) override;
  void detach_all() override;
  bool take_hit(object_handle attacker, float damage, const vector3* point, const vector3* direction,
                object_handle source, int kind, int extra) override;
  float get_mass() override { return info.mass; }
  void get_local_bbox(vector3* min, vector3* max) override;

  static constexpr uint8_t DELAYED = 0x01;
  static constexpr uint8_t HOLDS_CONTAINER = 0x02;
  uint8_t debris_flags = 0;
  timestamp grace;
  uint8_t kept = 0;
  timestamp short_timer;
  uint32_t reserved0 = 0;
  int32_t delayed_lifetime_ms = 0;
  timestamp lifetime;
  bool no_fade = false;
  timestamp impact_sound;
  timestamp effect_timer;
  object_handle effect = OBJECT_HANDLE_NONE;
  debris_create_info info;
  rl_destroyable_piece_instance* piece_instance = nullptr;  // made from the piece data
  bool visible = false;  // in the camera's view while drawn (refreshed by the per-frame pass)
  // What the renderer shows of it: hidden once its lifetime is out, its fade value (1 opaque).
  bool hidden = false;
  bool fading = false;
  float fade = 1.0f;
  int impact_sounds = 0;
};

object_debris* debris_from_object(object* o);

// Adds "op" and a reference to the record to the block; the record is copied and kept in memory
// for the next creation that reads the block. False when the block refuses.
bool debris_props_build(prop_block* block, const debris_create_info& info);
// Whether the block's "c_info" names a record this game made and nobody has read yet.
bool debris_record_waiting(const prop_block* block);
// A debris object from a block made by debris_props_build; null with a reason otherwise.
// The zone is the owner's when none is given.
object_debris* debris_create(const debris_create_info& info, world_zone* zone = nullptr);

// With a delay above 0 the lifetime starts once the delay passes; otherwise now.
void debris_set_lifetime(object_debris* d, int32_t delay_ms, int32_t lifetime_ms, bool no_fade);
// An explosion's push: a linear impulse at a point and an angular impulse; a strong push whose
// 25 x |impulse| passes 2200 x mass cuts the lifetime to one second, with a fade.
void debris_push(object_debris* d, const vector3& impulse, const vector3& point, const vector3& angular, bool strong);
// The impact foley at the point, its volume from the speed over 2.5..30, at most every 100 ms.
void debris_impact_sound(object_debris* d, const vector3& point, float speed);
// The per-object update: the instance's fade and the far-and-behind removal of short-lived pieces.
// The instance follows the object every frame through debris_sync_instance.
void debris_update(object_debris* d);
// The render instance takes the object's transform and shown opacity (0 once hidden).
void debris_sync_instance(object_debris* d);
// The per-frame pass over every debris object.
void debris_update_pass();
// Destroys every debris object (world unload).
void debris_destroy_all();
// Destroys the debris pieces that came off `owner` (a vehicle going away takes its pieces along);
// the count destroyed.
int debris_destroy_owned(object_handle owner);
// The pieces that came off `owner` fade out over `duration_ms` from now (their owner is being
// removed); the count.
int debris_fade_owned(object_handle owner, int32_t duration_ms);
int debris_count();

bool debris_class_install();

// The body record a debris piece asks the physics layer for.
struct debris_body_record {
  uint32_t filter_info = 0;
  vector3 position;
  matrix33 orientation;
  kit_shape* shape = nullptr;
  int32_t shape_index = -1;
  float mass = 0.0f;
  float friction = 0.0f;
  float restitution = 0.0f;
  float linear_damping = 0.0f;
  float angular_damping = 0.0f;
  uint8_t material_id = 0;
  uint8_t effect_material_id = 0;
  int32_t quality = 3;
  int32_t solver_deactivation = 3;
  int8_t removal_level = 4;
  object* owner = nullptr;
  bool explicit_mass = false;
  matrix33 inertia;
  vector3 center_of_mass;
};

// What debris asks of the layers above. Defaults: no body, no sound, no view.
struct debris_hooks {
  body_handle (*create_body)(const debris_body_record& record);
  void (*remove_body)(body_handle body);
  void (*point_impulse)(body_handle body, const vector3& impulse, const vector3& point);
  void (*angular_impulse)(body_handle body, const vector3& impulse);
  // Fixed and keyframed bodies take no hits.
  bool (*body_moves)(body_handle body);
  void (*shape_reference)(kit_shape* shape, bool add);
  // The camera's forward direction; false without a view.
  bool (*camera_forward)(vector3* out);
};
debris_hooks& debris_hooks_get();
void debris_hooks_reset();
