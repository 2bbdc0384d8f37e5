#pragma once
// The demo car as Bullet's own raycast vehicle, for the benchmarks that anchor the game's cars on
// the demo territory: its chassis box, mass, centre of mass, wheel places and radius, spring,
// damping, tyre friction and roll (content/vehicles/demo_car.txt and its rows, about the chassis
// origin), and the demo zone's ground as the game's terrain registered it.
#include <btBulletDynamicsCommon.h>

#include <vector>

#include "bench/bench_bullet_vehicles.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_local.h"
#include "world/level/terrain.h"

namespace demo_car_bullet {

constexpr float HALF_X = 0.9f, HALF_Y = 0.325f, HALF_Z = 2.1f;
constexpr float BOX_Y = 0.625f;  // the hull's centre
constexpr float CENTRE_OF_MASS_Y = 0.425f;
constexpr float MASS = 1400.0f;
constexpr float RADIUS = 0.35f;
constexpr float WHEEL_X = 0.78f, WHEEL_Y = 0.55f, WHEEL_Z = 1.35f;  // the hardpoints
constexpr float COMPRESSION = 0.2f;
constexpr float STRENGTH = 40.0f, DAMPING = 3.0f;  // per unit of chassis mass
constexpr float FRICTION = 2.4f;
constexpr float ROLL = 0.3f;  // the kit's roll torque factor
constexpr float MAX_ANGLE = 0.61f, FULL_ANGLE_SPEED = 22.35f;

inline bullet_vehicle_spec spec() {
  bullet_vehicle_spec s;
  s.half_x = HALF_X;
  s.half_y = HALF_Y;
  s.half_z = HALF_Z;
  s.box_y = BOX_Y - CENTRE_OF_MASS_Y;
  s.mass = MASS;
  s.radius = RADIUS;
  for (int w = 0; w < 4; ++w)
    s.hardpoints[w] = btVector3(w % 2 ? -WHEEL_X : WHEEL_X, WHEEL_Y - CENTRE_OF_MASS_Y, w < 2 ? WHEEL_Z : -WHEEL_Z);
  s.stiffness = STRENGTH;
  s.damping = DAMPING;
  // Bullet's rest length is the spring's free length; the game's car rests at its compression.
  s.free_length = COMPRESSION + s.gravity / (4.0f * STRENGTH);
  s.friction = FRICTION;
  s.roll = ROLL;
  return s;
}

// The demo zone's ground: its height-field shape as the game's terrain registered it (the game's
// kit world keeps the shape); false before the zone is loaded.
inline bool ground(std::vector<btCollisionShape*>* shapes, btVector3* origin) {
  const zvk_terrain* terrain = terrain_find("demo_08_08.cterrain_pc");
  if (!terrain) terrain = terrain_find("demo_08_08");
  if (!terrain || !terrain->record) return false;
  const kit_shape* shape = shape_registry_get(terrain->record->ground_shape);
  if (!shape || !shape->bullet) return false;
  shapes->push_back(shape->bullet);
  *origin = btVector3(terrain->record->origin.x, terrain->record->origin.y, terrain->record->origin.z);
  return true;
}

}  // namespace demo_car_bullet
