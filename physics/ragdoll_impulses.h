#pragma once
// What gameplay does to a ragdoll once it exists: impulses (velocity changes capped at length 8,
// point and nearest-body pushes, hits that spread over nearby bodies, blasts that spin it), shots
// along a ray with their per-body factors, per-body hit weights that blend hit limbs back to the
// animation, bone queries, and the handler of contacts after each step. Every operation does
// nothing for an index outside the table or a free slot.

#include <cstdint>

#include "base/vector.h"
#include "physics/body.h"
#include "world/object_handle.h"

class object;

constexpr float RAGDOLL_MAX_VELOCITY_CHANGE = 8.0f;

// The shot factor of each receiving body.
extern const float RAGDOLL_SHOT_FACTOR[12];

// The change limited to length 8.
vector3 ragdoll_limit_velocity_change(const vector3& v);

void ragdoll_apply_impulse(int index, const vector3& velocity_change);
void ragdoll_apply_point_impulse(int index, const vector3& velocity_change, const vector3& point);
void ragdoll_apply_nearest_impulse(int index, const vector3& impulse, const vector3& point);
void ragdoll_apply_hit_impulse(int index, const vector3& velocity_change, const vector3& point);
void ragdoll_apply_pending_hit(int index);
void ragdoll_apply_blast(int index, const vector3& axis, uint32_t body_mask);
void ragdoll_apply_random_spin(int index, float strength);
// The impulse given to the receiving body, or a zero vector when the ray hits nothing of the
// ragdoll. `hit_body` (may be null) receives the body the ray hit (-1 none).
vector3 ragdoll_apply_shot(int index, const vector3& from, const vector3& to, float strength, int* hit_body);
void ragdoll_set_velocity(int index, const vector3& velocity);
void ragdoll_shift_velocity(int index, const vector3& velocity);
void ragdoll_move_to(int index, const vector3& point);
void ragdoll_activate(int index);
void ragdoll_set_acceleration(int index, bool on);
vector3 ragdoll_get_bone_position(int index, int body);
vector3 ragdoll_get_root_velocity(int index);
// The per-frame weight update; true while any body is still marked.
bool ragdoll_update_hit_weights(int index, float frame_seconds);

// One contact of a ragdoll body after the step (up to four points).
struct ragdoll_contact_point {
  vector3 position;
  vector3 normal;  // toward the ragdoll body
  float separating_speed = 0.0f;
};
struct ragdoll_contact {
  body_handle body = BODY_NONE;  // the ragdoll's body
  object* other = nullptr;
  bool other_raises_event = false;  // a mover that asks for script event 55
  int point_count = 0;
  ragdoll_contact_point points[4];
};
constexpr int32_t RAGDOLL_VEHICLE_CONTACT_LIMIT = 250;
constexpr int32_t RAGDOLL_CONTACT_MARK_LIMIT = 200;
// The after-step handler of a ragdolled human's contact.
void ragdoll_contact_after_step(const ragdoll_contact& contact);
