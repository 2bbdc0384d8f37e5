#pragma once
// The turret link of a human and the hand-off between humans and turrets: whether a turret can be
// used, mounting and dismounting (with the hand-over between a player and a non-player operator),
// the operator's placement at a free-standing turret before and after the physics step, and
// clearing the operator's turret pose layers. Turrets are the level objects of type 6; what the
// characters read of them and ask them to do goes through the hook table below, which the game
// fills from the turret class.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;

constexpr int HUMAN_TURRET_OBJECT_TYPE = 6;
constexpr int TURRETS_NEAR_MAX = 8;
// The operator stands this far from its turret, against the gun's horizontal direction.
constexpr float HUMAN_TURRET_OPERATOR_DISTANCE = 0.75f;
constexpr float HUMAN_TURRET_ANIM_BLEND = 0.3f;
constexpr float HUMAN_TURRET_HEADING_BLEND = 0.25f;
constexpr int32_t HUMAN_TURRET_POSE_CLEAR_MS = 200;
constexpr int HUMAN_TURRET_ANIM_GROUP = 11;  // "Turret Machinegun"
constexpr uint32_t HUMAN_TURRET_EQUIP_FLAGS = 0x4040;
constexpr uint32_t HUMAN_TURRET_UNEQUIP_FLAGS = 0x4020;
constexpr int32_t HUMAN_TURRET_ALERT_MS = 0;
// The action state that keeps a human off its weapon switches while it is animated by a scene.
constexpr int HUMAN_TURRET_SCRIPTED_STATE = 9;

// Row flags of a turret as the characters read them.
constexpr uint8_t HUMAN_TURRET_ROW_ZOOM_PERSISTS = 0x10;
constexpr uint8_t HUMAN_TURRET_ROW_ALIGN_CAMERA = 0x20;
constexpr uint8_t HUMAN_TURRET_ROW_UNUSABLE = 0x80;

// What the characters read of one turret.
struct human_turret_view {
  object_handle operator_handle = OBJECT_HANDLE_NONE;
  object_handle vehicle = OBJECT_HANDLE_NONE;  // the carrying vehicle of a vehicle gun
  bool on_vehicle = false;                     // mounted on a vehicle
  bool usable = false;                         // streamed in, alive, a primary weapon with rounds
  bool has_rounds = false;                     // the primary weapon's loaded plus reserve rounds
  bool has_weapon = false;                     // a primary weapon is mounted
  uint8_t row_flags = 0;
  int32_t anim_group = -1;  // the primary weapon row's animation group
  vector3 muzzle_position;  // the primary weapon's muzzle
  vector3 muzzle_forward{0.0f, 0.0f, 1.0f};
};

// The turret class's side of the hand-off; the game installs the turret's own operations.
struct human_turret_hooks {
  // False for an object that is no turret (the default: there are no turrets).
  bool (*view)(object* turret, human_turret_view* out);
  // The turret records the human as its operator, or forgets it.
  void (*set_operator)(object* turret, human* h);
  void (*clear_operator)(object* turret);
  // A player taking the turret over resets both its weapons.
  void (*reset_weapons)(object* turret);
  // Clears the turret's two operator-state bits.
  void (*clear_operator_state)(object* turret);
  // The local player's camera enters the turret mode (aligned with the turret when asked) or
  // leaves it, taking the gun's heading when the turret stands free.
  void (*camera_enter)(object* turret, bool align);
  void (*camera_leave)(object* turret, bool free_standing);
  // The turret keeps non-player characters off for `ms` (0: free at once) after its gunner died.
  void (*rearm_reuse_timer)(object* turret, int32_t ms);
};
human_turret_hooks& human_turret_hooks_get();
void human_turret_hooks_reset();

// The turret the human intends to use when nobody else operates it and it is usable; null
// otherwise.
object* human_get_turret_to_use(const human* h);
// The linked turret when its operator is this human, else null.
object* human_get_operated_turret(const human* h);
bool turret_can_be_used_by(object* turret, const human* h);
// The operator handle's human, or null.
human* turret_get_operator(object* turret);
// The operator, else the first living human linked to the turret.
human* turret_find_operator(object* turret);
bool human_mount_turret(human* h, object* turret, bool animate, bool keep_weapon);
void human_dismount_turret(human* h);
// Per turret, before and after the physics step.
void turret_operator_pre_update(object* turret);
void turret_operator_post_update(object* turret, float frame_time);
// The weighted layers of the turret pose (the shuffles and the five aim layers) are cleared.
void human_clear_turret_aim_states(human* h);
// The turrets whose bounding boxes meet the sphere, at most 8, in the world's list order; the
// count. (The turret pool of 66 never reaches the count at which a spatial query would pay.)
int turrets_near_point(const vector3& centre, float radius, object_handle out[TURRETS_NEAR_MAX]);
