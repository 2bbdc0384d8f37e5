#pragma once
// A walker's feet: after every physics step each leg decides from the playing animation whether
// its foot is planted, fades its inverse-kinematics weight in or out, casts a ray under the foot,
// tilts the foot to the slope and turns thigh and calf with two-bone IK so that the foot reaches
// the ground. Everything works in the rig's model space (walker space) and reaches the pose as
// bone overrides, applied when the post-physics step rebuilds the pose.

#include "base/matrix.h"
#include "base/vector.h"

class walker;
struct walker_leg;

constexpr float WALKER_FOOT_TILT_LIMIT = 0.62831855f;
constexpr float WALKER_MARKER_LEAD = 0.3f;
constexpr int WALKER_IK_ATTEMPTS = 5;
constexpr float WALKER_STRAIGHT_COSINE = 0.96f;
// Override slots: the foot tilt in slot leg_index, the thigh in 9 + 2 i, the calf in 10 + 2 i.
constexpr int WALKER_THIGH_SLOT = 9;
constexpr int WALKER_CALF_SLOT = 10;

// The marker times of a walk cycle (seconds, negative when the animation lacks the marker).
struct walker_foot_markers {
  float left_down = -1.0f, right_down = -1.0f, left_up = -1.0f, right_up = -1.0f;
  float length = 0.0f;  // the animation's length in seconds
};

// Whether the leg's foot is planted at time t (seconds into the cycle) by the markers: both downs
// negative plant it; otherwise the downs are taken 0.3 s earlier (wrapped by the length) and the
// foot is planted inside its interval (the release rule uses the other foot's release as start).
bool walker_foot_in_plant_window(const walker_foot_markers& m, float t, int leg_index, bool release_rule);
// The plant test of the walker's animation for the leg (the thrust and fall rules included).
bool walker_foot_planted(walker* w, int leg_index);

// The foot update: planted or not, the weight, the ground placement; true when the leg gets IK.
bool walker_foot_update(walker* w, walker_leg* leg, float dt);
// The foot target in walker space (kept in `placed_position`) from a ray under the foot; the foot
// tilt and its override.
vector3 walker_foot_ground(walker* w, walker_leg* leg, float dt);
// The roll and pitch a ground normal (walker space) asks of a foot, each within the tilt limit.
void walker_foot_tilt_angles(const vector3& normal, float* pitch, float* roll);

// The two-bone solve with the straight-leg retries: up to five solves, each nearly straight one
// pulling the target 10 %, 20 %, ... further toward the animated foot F. Answers the solves made.
int walker_leg_solve(const vector3& hip, const vector3& knee, const vector3& foot, const vector3& target,
                     vector3* out_knee, vector3* out_foot);
// The turn taking direction a onto b (both unit) applied to an orientation's rows; unchanged when
// they are parallel.
matrix33 walker_turn_onto(const matrix33& orientation, const vector3& a, const vector3& b);
// The leg's IK toward the target (walker space): the thigh and calf overrides.
void walker_leg_ik(walker* w, walker_leg* leg, const vector3& target);

// The body height: `height_offset` toward -0.5 x (left drop + right drop), 2 m/s at most.
void walker_body_height_step(walker* w, float dt);
