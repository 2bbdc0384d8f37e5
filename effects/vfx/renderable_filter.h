#pragma once
// Renderable filters: the part of an effect that pushes a physical game object which one of the
// effect's meshes follows. Each frame the filter's strength and spread curves give a linear and an
// angular impulse, radial from the filter's position (mode 0) or along its forward row (mode 1);
// the game's object service applies them to the object's body and answers the body's transform,
// which the mesh then takes. The object is made once, on the effect's first render preparation,
// through the game's spawn service. 100 instances in a pool (tag 0x349be7f6); main thread only.
//
// Also the engine's object services the game installs (`effect_engine_hooks_init`).

#include <cstdint>

#include "base/matrix.h"
#include "effects/vfx/vfx_curves.h"
#include "render/scene/particle_system.h"
#include "world/object_handle.h"

struct vfx_effect_template;
struct vfx_filter_record;
struct vfx_mesh_slot;

constexpr int32_t VFX_RENDERABLE_FILTER_POOL = 100;
constexpr uint32_t VFX_RENDERABLE_FILTER_TAG = 0x349be7f6;
constexpr float VFX_RENDERABLE_FILTER_GAIN = 10.0f;  // impulses per second of step

// What the object service is asked: the object, the two impulses; it answers the transform.
struct vfx_object_request {
  object_handle handle = OBJECT_HANDLE_NONE;
  vector3 linear_impulse;
  vector3 angular_impulse;
  matrix33 orientation;
  vector3 position;
};
// What the spawn service is asked: an object for a mesh at a place.
struct vfx_spawn_request {
  int32_t mesh_record = -1;
  vector3 position;
  matrix33 orientation;
  vector3 velocity;
  float scale = 1.0f;
};

struct vfx_object_hooks {
  // The body service; the default moves nothing and answers the identity and a zero position.
  void (*body_transform)(vfx_object_request* request);
  // The spawn service; the default makes no object.
  object_handle (*spawn_object)(const vfx_spawn_request& request);
  // The destroy service; the default does nothing.
  void (*destroy_object)(object_handle handle);
};
vfx_object_hooks& vfx_object_hooks_get();
// Installs `hooks`; null entries take their defaults.
void vfx_object_hooks_install(const vfx_object_hooks& hooks);
void vfx_object_hooks_reset();

struct vfx_renderable_filter_instance {
  vfx_renderable_filter_instance* next = nullptr;  // in its effect instance's ring
  vfx_renderable_filter_instance* previous = nullptr;
  uint32_t debug_tag = VFX_RENDERABLE_FILTER_TAG;
  int32_t record = -1;  // the template's filter record
  vector3 parent_position;
  matrix33 parent_orientation;
  float effect_duration = 0.0f;
  vfx_curve position_curve;     // sampled
  vfx_curve orientation_curve;  // sampled quaternion
  matrix33 cached_orientation;
  bool orientation_dirty = true;
  vfx_curve linear_strength, spread, angular_strength, angular_variance;
  vfx_mesh_slot* mesh = nullptr;           // the mesh it moves
  const vfx_mesh_slot* follows = nullptr;  // the mesh it follows (null: the effect)
  object_handle object = OBJECT_HANDLE_NONE;
  vector3 position_offset;
  vector3 velocity_offset;
  int32_t mode = 0;  // 0 radial, 1 directional
  float effect_time = 0.0f;
  bool first_frame = true;
  bool spawn_tried = false;            // the object is asked for once
  particle_filter_entry render_entry;  // in the effect's render group
  // This frame's results (tests and debugging).
  vector3 position;  // the filter's world position
  matrix33 orientation;
  vector3 linear_impulse;
  vector3 angular_impulse;
};

// An instance for the template's filter record, its four curves read from the first eight words
// of the record's properties (checked against the file); null when the pool is empty or the
// properties do not fit the file.
vfx_renderable_filter_instance* vfx_renderable_filter_new(const vfx_effect_template* effect_template, int32_t record);
// Destroys its object through the destroy service and gives it back.
void vfx_renderable_filter_release(vfx_renderable_filter_instance* instance);
int32_t vfx_renderable_filters_available();
// The frame's impulses and the object's new transform into the mesh.
void vfx_renderable_filter_update(vfx_renderable_filter_instance* instance, float step);
