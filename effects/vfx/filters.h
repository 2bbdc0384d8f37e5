#pragma once
// Filter instances: one per enabled filter of an effect template in each effect instance, carrying
// the filter's world transform and its current parameters. Updated once a frame by the effect
// instance and applied at every sub-step to the simulated particles of the emitter instances they
// are attached to (parametric particles are never filtered). Pool of 500; an empty pool refuses.

#include <cstdint>

#include "base/matrix.h"

class vfx_particle_system_filter;
struct vfx_particle;
struct vfx_emitter_instance;
struct vfx_mesh_slot;

constexpr int32_t VFX_FILTER_INSTANCE_POOL = 500;
constexpr uint32_t VFX_FILTER_INSTANCE_TAG = 0xea5c0501;

struct vfx_filter_instance {
  vfx_filter_instance* next = nullptr;  // in its effect instance's ring
  vfx_filter_instance* previous = nullptr;
  uint32_t debug_tag = VFX_FILTER_INSTANCE_TAG;
  vfx_particle_system_filter* filter = nullptr;
  const vfx_mesh_slot* mesh = nullptr;  // the mesh it follows, or null for the effect
  vector3 parent_position;
  matrix33 parent_orientation;
  vector3 position;  // world
  matrix33 orientation;
  float parameter1 = 0.0f;  // strength, or the turbulence's speed factor
  float parameter2 = 0.0f;  // spread, or the magnet's radius
  vector3 rotation;         // the vortex's rotation value
  vector3 scale{1.0f, 1.0f, 1.0f};
  float effect_time = 0.0f;
};

// A filter instance of `filter` (null when the pool is empty or the filter is null).
vfx_filter_instance* vfx_filter_instance_new(vfx_particle_system_filter* filter);
void vfx_filter_instance_release(vfx_filter_instance* instance);
int32_t vfx_filter_instances_available();

// The frame's update: the world transform from the filter's curves and the parent transform, then
// the class's parameters at the effect time.
void vfx_filter_update(vfx_filter_instance* instance, float step);
// One sub-step of the filter on the emitter instance's simulated particles.
void vfx_filter_apply(vfx_emitter_instance* emitter, vfx_filter_instance* instance, float step);

// The moves a filter makes on a particle.
enum class vfx_filter_move : uint8_t { gravity, wind, magnet, turbulence, vortex };

// One filter's sub-step made ready for an emitter's particles: what stays the same for all of them
// (strength times step, the wind's direction and cone frame, the magnet's radius squared, the
// vortex's turn) is worked out once, and `vfx_filter_passes_apply` moves one simulated particle.
struct vfx_filter_pass {
  vfx_filter_move move = vfx_filter_move::gravity;
  const vfx_filter_instance* instance = nullptr;
  matrix33 frame;       // the wind's cone about `direction`
  vector3 direction;    // the wind's direction, or the vortex's turn
  vector3 centre;       // the magnet's position
  float amount = 0.0f;  // the strength (times the step for gravity and the magnet)
  float spread = 0.0f;  // the cone's spread, or the magnet's radius squared
  float step = 0.0f;
  bool draws = false;  // each particle draws from the engine's generator
};
// Readies the filter for a sub-step of the emitter's particles; false when it moves none (the
// orientor sets the emitter's local transform here and moves no particle; a gravity or a wind of
// no strength that draws nothing leaves every particle as it was).
bool vfx_filter_prepare(vfx_emitter_instance* emitter, vfx_filter_instance* instance, float step, vfx_filter_pass* out);
// Moves one simulated particle by `count` prepared passes in their order.
void vfx_filter_passes_apply(const vfx_filter_pass* passes, int32_t count, vfx_particle* particle);
