#pragma once
// The hold action: the local player picks up a loose physics object in camera mode 1, carries it
// in front of the camera while the physics keeps it solid, drops it, or throws it with the attack
// button. The object is never attached or made kinematic: a physics-kit action pulls it every
// simulation step towards a pose in front of the player. At most one is held at a time.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "platform/physics/kit_action.h"
#include "world/object_handle.h"

class object;
class player;

constexpr float HOLD_REACH = 4.0f;
constexpr float HOLD_FORWARD = 1.5f;
constexpr float HOLD_DROP_BELOW = 0.5f;
constexpr int HOLD_CAMERA_MODE = 1;
constexpr int HOLD_CAMERA_MODE_FREE = 8;
constexpr uint32_t HOLD_RAY_FILTER = 25;
constexpr uint32_t HOLD_RAY_QUERY_FLAGS = 2;
constexpr uint8_t HOLD_REFUSED_TYPE = 19;
constexpr uint8_t HOLD_REFUSED_SUBTYPE = 8;
constexpr int32_t HOLD_FIRE_LOCKOUT_MS = 500;
constexpr float HOLD_THROW_SPEED_MAX = 20.0f;
constexpr float HOLD_THROW_BASE = 10.0f;
constexpr float HOLD_THROW_SCALE = 140.0f;
constexpr float HOLD_THROW_MASS_POWER = 0.7f;
constexpr float HOLD_DAMPING = 20.0f;
constexpr float HOLD_PULL = 70.0f;
constexpr float HOLD_TARGET_SPREAD = 1.5f;
constexpr float HOLD_LEAD_SECONDS = 0.07f;
constexpr float HOLD_GRAVITY = 9.8f;
constexpr int32_t HOLD_ALERT_MS = 5000;

// The per-step pull of the held body towards the hold pose.
class player_hold_action : public kit_action {
 public:
  explicit player_hold_action(kit_object_id body) : kit_action(body) {}
  void apply(kit_world* world, float step_length) override;
  kit_action* clone(kit_object_id body) const override;
  // The body left the world: the action is dropped and the player lets go.
  void body_removed(kit_world* world) override;
};

// The controls the hold reads. The game installs them; by default nothing is pressed.
struct player_hold_hooks {
  bool (*hold_pressed)();
  bool (*attack_pressed)();
  // The attack's analog value (1.0 for a button).
  float (*attack_value)();
  // The alternate grab input of camera mode 1 (the control scheme's query 6, which no control
  // action is bound to: never active by default).
  bool (*alternate_grab)();
};
player_hold_hooks& player_hold_hooks_get();
void player_hold_hooks_reset();

// Where the object is held: in camera modes 1 and 8 in front of and below the camera, otherwise
// 1.5 m ahead of the player and 1 m up.
vector3 hold_target_point();
// Looks for an object in reach and grabs it when the hold button is pressed.
void player_try_grab();
// Once a frame for the local player.
void player_update_hold_action();
// The held object takes the smoothed transform at the physics step's interpolation fraction.
void player_hold_update_transform();
// Lets go (a throw when `throw_it`): damping and filter back, the 500 ms fire lock-out, the action
// removed.
void player_hold_drop(player* p, bool throw_it);
// The live action, or null.
const player_hold_action* player_hold_action_get();
