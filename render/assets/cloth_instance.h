#pragma once
// The cloth instance record and its work arrays, shared by the frame preparation (cloth.cpp), the
// step on the worker threads (cloth_step.cpp) and the bone posing (cloth_pose.cpp).

#include <cstdint>
#include <memory>

#include "base/matrix.h"
#include "base/quaternion.h"
#include "render/assets/cloth.h"
#include "render/assets/cloth_sim_file.h"

// Particle flag bits.
constexpr uint32_t CLOTH_PARTICLE_PINNED = 0x1;
constexpr uint32_t CLOTH_PARTICLE_COLLIDING = 0x2;

// `position` is the stored position, `previous` the one of the frame before.
struct cloth_particle_state {
  vector3 position;
  float depth = 0.0f;
  vector3 previous;
  uint32_t flags = 0;
};

struct cloth_constraint_state {
  vector3 direction{0.0f, 1.0f, 0.0f};
  float stretch = 1.0f;  // length over rest length
};

// A capsule placed in the world: its centre, its orientation (the local axis turns with it) and its
// one-sided reference point.
struct cloth_capsule_placement {
  vector3 centre;
  vector3 reference;
  quaternion orientation;
};

struct cloth_instance {
  std::shared_ptr<const cloth_sim_file> sim;
  int table_index = -1;
  const vector3* owner_root_position = nullptr;
  const matrix33* owner_root_orientation = nullptr;
  anim_player* player = nullptr;

  vector3 root_position;
  matrix33 root_orientation;
  vector3 previous_root;
  matrix33 previous_orientation;
  vector3 root_velocity;  // root motion over the frame
  uint32_t flags = 0;

  // Wind.
  vector3 wind_direction{0.0f, 0.0f, 1.0f};
  float wind_speed = 0.0f;
  float wind_target = 0.0f;
  int32_t gust_timer_ms = 0;
  float gust_factor = 1.0f;
  float direction_angle = 0.0f;

  float frame_seconds = 0.0f;
  int32_t flap_timer_ms = 0;
  float owner_damping = 0.6f;
  bool capsules_placed = false;  // the capsules have a previous placement
  bool in_frame_list = false;

  // Work memory (one block of the cloth page pool, 16-byte aligned arrays).
  void* work = nullptr;
  cloth_particle_state* particles = nullptr;
  vector3* working = nullptr;         // per particle
  vector3* pinned_targets = nullptr;  // per pinned particle
  cloth_constraint_state* constraints = nullptr;
  cloth_capsule_placement* capsule_previous = nullptr;
  cloth_capsule_placement* capsule_current = nullptr;
};

// One frame of simulation of a prepared instance (a worker thread's job; touches only the instance).
void cloth_step(cloth_instance* instance);
// The job body around cloth_step.
void cloth_step_job(void* instance);
// Turns the stepped particles into bone rotations of the owner's animation player (main thread).
void cloth_pose_bones(cloth_instance* instance);

// Closest points of segments p0-p1 and q0-q1: the fractions s (along p) and t (along q), both in
// 0..1; returns the squared distance between the two points.
float cloth_segment_segment(const vector3& p0, const vector3& p1, const vector3& q0, const vector3& q1, float* s,
                            float* t);
