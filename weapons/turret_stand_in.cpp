/*
 * Keeps one record per turret handle in a fixed array that holds its pose, yaw bounds and rounds.
 * The calls for pose, bounds and firing go through turret_stand_in_get, which finds the record or
 * makes it. Slots are handed out in order and come back only all at once, when clear sets the
 * count to 0.
 */
#include "weapons/turret_stand_in.h"

#include "base/matrix.h"
#include "characters/human.h"
#include "world/world.h"

namespace {

turret_stand_in g_turrets[TURRET_STAND_IN_CAPACITY];
int g_count = 0;

turret_stand_in* find(object_handle handle) {
  for (int i = 0; i < g_count; ++i)
    if (g_turrets[i].handle == handle) return &g_turrets[i];
  return nullptr;
}

}  // namespace

turret_stand_in* turret_stand_in_get(object_handle turret) {
  const class turret* real = turret_from_handle(turret);
  if (!real) return nullptr;
  // Known turrets are looked up before the capacity test, so a full table still serves them and
  // refuses only new ones.
  if (turret_stand_in* t = find(turret)) return t;
  if (g_count >= TURRET_STAND_IN_CAPACITY) return nullptr;
  turret_stand_in* t = &g_turrets[g_count++];
  *t = turret_stand_in{};
  t->handle = turret;
  t->pose.low_bound = real->yaw_min;
  t->pose.high_bound = real->yaw_max;
  return t;
}

human_turret_pose* turret_stand_in_pose_of(const human* h) {
  if (!h) return nullptr;
  turret_stand_in* t = turret_stand_in_get(h->status.turret);
  const object* obj = object_from_handle(h->status.turret);
  if (!t || !obj) return nullptr;
  human_turret_pose& p = t->pose;
  p.position = obj->position;
  p.orientation = obj->orientation;
  // Starts from the object's frame on each call, so the yaw offset does not build up.
  p.weapon_orientation = obj->orientation;
  matrix33_rotate_about_up(p.weapon_orientation, p.yaw_offset);
  return &p;
}

void turret_stand_in_set_yaw_bounds(object_handle turret, float low, float high) {
  if (turret_stand_in* t = turret_stand_in_get(turret)) {
    t->pose.low_bound = low;
    t->pose.high_bound = high;
  }
}

bool turret_stand_in_fire(object_handle turret) {
  turret_stand_in* t = turret_stand_in_get(turret);
  if (!t || t->rounds <= 0) return false;
  --t->rounds;
  return true;
}

int turret_stand_in_count() { return g_count; }
void turret_stand_in_clear() { g_count = 0; }
