#pragma once
// The per-frame update of one emitter instance: emission (rate, accumulator, distance culling and
// the per-emitter budget), the spawning of particles with their random start values, and for
// simulated emitters the sub-stepped integration, ageing, key interpolation, tails and expiry.
// Parametric emitters only spawn and expire particles; the particle shaders move them.

#include <cstdint>

struct vfx_emitter_instance;

// Render types the simulation treats apart.
constexpr int32_t VFX_RENDER_RIBBON = 2;
constexpr int32_t VFX_RENDER_SPAWNER = 5;
constexpr int32_t VFX_RENDER_DROP = 7;
constexpr int32_t VFX_DROP_TAIL_LENGTH = 8;
// The most sub-steps of one frame (a frame of the longest lifetime at 30 a second fits).
constexpr int32_t VFX_SUB_STEPS_MAX = 256;

// One frame: the live particle count after it.
int32_t emitter_instance_update(vfx_emitter_instance* instance, float dt, float effect_time);
// Emission over a step ending at `end_time` on the local clock.
void emitter_instance_emit(vfx_emitter_instance* instance, float end_time, float step);
// Spawns `count` particles born over the accumulated interval ending at `end_time`; the number
// made (fewer when a particle pool runs dry).
int32_t emitter_instance_spawn(vfx_emitter_instance* instance, int32_t count, float end_time);
// Removes the parametric particles whose life is over.
void emitter_instance_expire(vfx_emitter_instance* instance);
void emitter_instance_update_transform(vfx_emitter_instance* instance);
// Particles a second (computed once a frame).
float emitter_instance_emission_rate(vfx_emitter_instance* instance);
// Every particle expires on the next update; the clocks, accumulator and budget start again.
void emitter_instance_reset(vfx_emitter_instance* instance);
// Gives every particle and tail point back to the manager's pools at once.
void emitter_instance_free_particles(vfx_emitter_instance* instance);
