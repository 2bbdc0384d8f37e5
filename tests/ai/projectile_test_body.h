#pragma once
// A small box body for a projectile made in a test binary that installs no body-making hooks, so
// that it moves and is found as the game's would be.

#include "physics/rigid_body.h"
#include "weapons/projectile.h"

// True when the projectile had no body and now has the box of `size` (a top speed of `max_speed`,
// or the kit's default for 0); false for none or one that already had its own.
inline bool projectile_give_test_body(projectile* p, const vector3& size, float max_speed = 0.0f) {
  if (!p || p->body != BODY_NONE) return false;
  physkit_body_create_info info;
  physkit_body_init_defaults(&info);
  info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  info.box_size = size;
  info.position = p->position;
  if (max_speed > 0.0f) info.max_linear_velocity = max_speed;
  info.owner = p;
  p->body = physkit_rigid_body_create(info);
  return true;
}
