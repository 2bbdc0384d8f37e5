#pragma once
// The game's side of the particle engine: the 14 named effect parameters (game variables the
// effect templates' expressions read) and how their values are written, the twelve emitter curve
// evaluators, and the services the engine asks of the game: pushing a physics body and reading
// its transform, spawning debris for a mesh particle, destroying an object and loading the
// collision packfile of a mesh particle. `effect_engine_hooks_init` installs them at start-up.

#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"

class vfx_particle_system_emitter;
class zvk_mover;

constexpr int EFFECT_PARAM_COUNT = 14;
// The indices the effects themselves write.
constexpr int EFFECT_PARAM_RANDOM = 2;
constexpr int EFFECT_PARAM_WIND_SPEED = 3;
constexpr int EFFECT_PARAM_WIND_LOS = 4;
constexpr int EFFECT_PARAM_PARTICLE_LOAD = 11;
// Weather wind is in miles per hour; the effects read metres per second.
constexpr float EFFECT_WIND_MPH_TO_METRES = 0.44704f;

// A named parameter, linked on a ring by `effect_params_init`.
struct effect_param_node {
  effect_param_node* next = nullptr;
  effect_param_node* previous = nullptr;
  const char* name = nullptr;
  uint32_t checksum = 0;
  int index = -1;
};

// Fills the index table: every node's checksum is `name_crc` of its name and its index entry
// points to it. Run at the end of `effect_engine_hooks_init`.
void effect_params_init();
// The node of an index after `effect_params_init` (null for another index or before it).
const effect_param_node* effect_param_by_index(int index);
// The game-variable slot of a parameter, -1 when none.
int effect_param_slot(int index);
// Writes a parameter's game variable (nothing for an index without a slot).
void effect_param_write(int index, float value);
// "wind_speed" from the weather's wind in miles per hour.
float effect_wind_speed(float miles_per_hour);

// Start-up: the particle system, the engine's callback slots, the live-effect counters zeroed,
// then the parameters. False when the particle system cannot start.
bool effect_engine_hooks_init();

// ---- emitter curve evaluators (the curve at x, times its scale) ----
float emitter_emission_rate(const vfx_particle_system_emitter* emitter, float x);
float emitter_speed(const vfx_particle_system_emitter* emitter, float x);
float emitter_angular_speed_start(const vfx_particle_system_emitter* emitter, float x);
float emitter_angular_speed_end(const vfx_particle_system_emitter* emitter, float x);
float emitter_size_start_x(const vfx_particle_system_emitter* emitter, float x);
float emitter_size_start_y(const vfx_particle_system_emitter* emitter, float x);
float emitter_size_a_x(const vfx_particle_system_emitter* emitter, float x);
float emitter_size_a_y(const vfx_particle_system_emitter* emitter, float x);
float emitter_size_b_x(const vfx_particle_system_emitter* emitter, float x);
float emitter_size_b_y(const vfx_particle_system_emitter* emitter, float x);
float emitter_size_end_x(const vfx_particle_system_emitter* emitter, float x);
float emitter_size_end_y(const vfx_particle_system_emitter* emitter, float x);

// ---- the engine's callbacks ----
// The body of the request's object gets the linear, then the angular impulse, and the request
// its transform; an object without a body gives the identity and a zero position; handle -1 does
// nothing.
struct particle_body_request {
  object_handle handle = OBJECT_HANDLE_NONE;
  vector3 linear_impulse;
  vector3 angular_impulse;
  matrix33 orientation;
  vector3 position;
};
void particle_body_transform(particle_body_request* request);

// Debris for a mesh particle: the piece of a building made into a general mover at the request's
// place; false with a reason (the handle left none) when it cannot be made.
struct particle_debris_request {
  zvk_mover* building = nullptr;
  uint32_t piece = 0;
  vector3 position;
  matrix33 orientation;
  float scale = 1.0f;
};
bool particle_spawn_debris(object_handle* out, const particle_debris_request& request);
void particle_destroy_object(object_handle handle);
// The collision packfile of that name from the loaded packfiles: the registry index of its first
// shape, -1 when there is none.
int32_t particle_packfile_load(const char* name);
void particle_packfile_release(int32_t slot);
