#pragma once
// MINIMAL: turret aiming and operators are not built: what a turret's operator reads and writes
// (mount info, the shuffle state, the yaw offset) and its rounds are kept here, one record per
// turret object, until the turret's aiming takes them over. The yaw bounds start from the
// turret's own limits. The operator's primary weapon faces the turret's forward axis turned by the
// yaw offset.

#include <cstdint>

#include "characters/human_services.h"
#include "weapons/turret.h"
#include "world/object_handle.h"

class human;

constexpr int TURRET_STAND_IN_CAPACITY = 66;  // the "turret" row's
constexpr int32_t TURRET_STAND_IN_ROUNDS = 200;

struct turret_stand_in {
  object_handle handle = OBJECT_HANDLE_NONE;
  human_turret_pose pose;
  int32_t rounds = TURRET_STAND_IN_ROUNDS;
};

// The turret's record, made on the first ask; null for a handle that names no turret or when all
// records are in use.
turret_stand_in* turret_stand_in_get(object_handle turret);
// The pose record of the turret the human operates, its placement refreshed from the object; null
// when the human operates none.
human_turret_pose* turret_stand_in_pose_of(const human* h);
void turret_stand_in_set_yaw_bounds(object_handle turret, float low, float high);
// Uses one round; false when none is left.
bool turret_stand_in_fire(object_handle turret);
int turret_stand_in_count();
void turret_stand_in_clear();
