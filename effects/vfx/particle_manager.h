#pragma once
// The particle system manager: the three particle pools every effect draws from (simulated
// particles, parametric particles and tail points), the camera record the simulation reads and
// the world wind. The pools are fixed arrays threaded onto free stacks at start-up; nothing is
// allocated afterwards and an empty pool refuses. Everything runs on the main thread.

#include <cstdint>

#include "base/matrix.h"
#include "render/scene/particle_system.h"

struct vfx_emitter_instance;
struct vfx_filter_instance;

// Pool capacities; the render world's counts choose how many records are in use.
constexpr int32_t VFX_SIMULATED_CAPACITY = 900;
constexpr int32_t VFX_SIMULATED_DEFAULT = 512;  // until the render world sets its count
constexpr int32_t VFX_PARAMETRIC_CAPACITY = 3584;
constexpr int32_t VFX_TAIL_CAPACITY = 1024;

// One point of a particle's tail: the particle as it was when the point was laid.
struct vfx_tail_point {
  vfx_tail_point* next = nullptr;
  vfx_tail_point* previous = nullptr;
  float rotation = 0.0f;
  vector3 position;
  float colour[4] = {};
  float size = 0.0f;
  float height = 0.0f;
};

// What every particle holds (the 16 words a parametric particle hands the renderer).
struct vfx_particle {
  vector3 position;
  float rotation = 0.0f;
  vector3 velocity;
  float birth = 0.0f;    // on the emitter instance's local clock
  float random[4] = {};  // r1, r2, r3 and r0, drawn at birth
  float lifetime = 0.0f;
  int32_t serial = 0;
  vfx_particle* next = nullptr;
  vfx_particle* previous = nullptr;
};

// Colour and scalar keys in the order start, end, middle A, middle B.
enum vfx_key : int32_t { VFX_KEY_START = 0, VFX_KEY_END = 1, VFX_KEY_MID_A = 2, VFX_KEY_MID_B = 3 };

// What every sub-step reads and writes comes first, so that a step touches as few cache lines of
// the record as it can; the keys of the rarer options and what only birth and drawing read follow.
struct vfx_simulated_particle : vfx_particle {
  float colour[4] = {};
  float weight = 0.0f;
  float drag = 0.0f;
  float life_fraction = 0.0f;
  float size = 0.0f;
  float height = 0.0f;
  float angular_birth = 0.0f;
  float angular_death = 0.0f;
  float colour_keys[4][4] = {};
  float size_keys[4] = {};
  float height_keys[4] = {};
  vector3 acceleration_birth;
  vector3 acceleration_death;
  float extra_a = 1.0f;
  float extra_b = 0.0f;
  float extra_a_keys[4] = {};
  float extra_b_keys[4] = {};
  vector3 birth_position;
  vfx_tail_point* tail_head = nullptr;  // oldest point first
  vfx_tail_point* tail_last = nullptr;
  int32_t tail_count = 0;
  vfx_emitter_instance* children = nullptr;  // child emitter instances this particle started
};

// The camera as the simulation sees it, written every frame by the effect pass before any effect
// is advanced: the position culls emission, the forward row picks the spin side of new particles.
struct vfx_camera_record {
  matrix33 orientation;
  vector3 position;
};
vfx_camera_record& vfx_camera();

// The counts the render world hands the manager (simulated = `systems`, parametric = `particles`,
// tail points = `emitters`), clamped to the capacities; pools that hold no particle take them at
// once, others at the next `vfx_manager_init` after a clear.
void vfx_manager_set_limits(const particle_system_limits& limits);
particle_system_limits vfx_manager_limits();

// Threads the pools' records onto their free stacks (once; true when already done).
bool vfx_manager_init();
// Forgets the pools (every particle record is free again); the next init threads them anew.
void vfx_manager_clear();
bool vfx_manager_initialised();
// The game's effect start-up: the manager's pools and the world wind (once).
bool vfx_system_init();

vfx_simulated_particle* vfx_simulated_take();
void vfx_simulated_give(vfx_simulated_particle* particle);
vfx_particle* vfx_parametric_take();
void vfx_parametric_give(vfx_particle* particle);
vfx_tail_point* vfx_tail_take();
void vfx_tail_give(vfx_tail_point* point);
// Free records and records in use of each pool.
int32_t vfx_simulated_free();
int32_t vfx_simulated_size();
int32_t vfx_parametric_free();
int32_t vfx_parametric_size();
// The used fraction of the parametric pool, 0 to 1.
float vfx_parametric_load();
// Simulated and parametric particles live now, and the most live at once since the program started.
int32_t vfx_particles_live();
int32_t vfx_particles_live_peak();
int32_t vfx_tail_free();
int32_t vfx_tail_size();

// The one wind outside every effect (null before `vfx_system_init`): the effect pass steers it
// with its world orientation (forward row) and strength (parameter 1), and it pushes every
// simulated particle that has weight.
vfx_filter_instance* vfx_world_wind();
