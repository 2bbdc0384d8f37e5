#pragma once
// What the humans operating a turret read of it: the turret as the characters' hand-off sees it,
// the operator's pose record (kept by the turret and refreshed from the rig's weapon), and the
// player's search for a turret to mount.

#include "world/object_handle.h"

class human;
class object;
struct human_turret_pose;
struct human_turret_view;

// The player's turret: within 1.0 m of its mounting point, within 0.3 m of the player's height,
// ahead of the player (cos 45 degrees) with its gun facing the player's way (cos 60 degrees).
constexpr float TURRET_MOUNT_REACH = 1.0f;
constexpr float TURRET_MOUNT_HEIGHT = 0.3f;
constexpr float TURRET_MOUNT_FACING = 0.70710677f;
constexpr float TURRET_MOUNT_GUN_FACING = 0.5f;
constexpr float TURRET_MOUNT_SEARCH_RADIUS = 3.0f;
// Another human standing this close to the mounting point keeps the player off the turret.
constexpr float TURRET_MOUNT_SPOT_TAKEN = 0.5f;
// Seconds per frame of the operator's mounting move.
constexpr float TURRET_ENTRY_FRAME_SECONDS = 1.0f / 30.0f;

// False for an object that is no turret.
bool turret_view_for_humans(object* turret, human_turret_view* out);
// The pose record of the turret the human operates, refreshed; null when it operates none.
human_turret_pose* turret_operator_pose(const human* h);
// The nearest turret the player may mount now, -1 for none.
object_handle turret_find_for_player(human* p);
// The local player's stick or mouse turns the turret it operates (a turret object).
void turret_operator_input(object* turret, float yaw, float pitch);
// The characters' hand-off: the turret takes the human as its operator or forgets it; a player
// taking a turret over finds its weapons quiet (their running effects stop); the two
// operator-state bits are cleared.
void turret_set_operator(object* turret, human* h);
void turret_clear_operator(object* turret);
void turret_reset_weapons(object* turret);
void turret_clear_operator_state(object* turret);
