#pragma once
// The behaviour frame benchmarks' characters in the running demo level: characters of a demo type
// placed on the ground, demo cars on a road with a civilian at each wheel as ambient traffic,
// civilians strolling as ambient pedestrians, the player put on a scripted walk, and the names of
// the AI's and the navigation's frame passes that these benchmarks time.

#include <cmath>
#include <cstring>

#include "ai/civilian/ambient_console.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/queries.h"
#include "tests/game/demo_guard.h"
#include "vehicles/vehicle.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

constexpr float BENCH_DEGREES = 3.14159265f / 180.0f;

// Every pass of the AI and the navigation: the planner, sensing, navigation and the behaviours
// (which run in the non-player characters' think).
inline const char* const BENCH_AI_PASSES[] = {"ai frame update", "navigation frame update", "navigation repair",
                                              "ai sight pairs", "npcs' think"};

inline bool bench_is_ai_pass(const char* name) {
  for (const char* pass : BENCH_AI_PASSES)
    if (std::strcmp(pass, name) == 0) return true;
  return false;
}

// The point half a metre above the terrain under it (as it is where there is no terrain).
inline vector3 bench_on_ground(vector3 at) {
  float height = 0.0f;
  if (terrain_height_at(at.x, at.z, false, &height, nullptr)) at.y = height + 0.5f;
  return at;
}

// One character of the type at the point facing the heading (radians); null when the pool is full.
inline npc* bench_place_npc(const char* type, const vector3& at, float heading) {
  npc* n = npc_from_handle(demo_npc_place(type, at));
  if (n) human_place(n, n->position, matrix33_make_euler(0.0f, 0.0f, heading));
  return n;
}

// A demo car standing at the point (on the ground); null when it could not be made.
inline vehicle* bench_place_demo_car(const vector3& at) {
  prop_block block;
  const vector3 ground = bench_on_ground(at);
  float xyz[3] = {ground.x, ground.y + 0.5f, ground.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string("demo_car", &block, pk_vehicle_type);
  object* o = object_create(&world_main(), object_type_id("automobile"), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  return vehicle_from_handle(o ? o->handle : OBJECT_HANDLE_NONE);
}

// The western demo road's row of demo cars: `count` of them 10 m apart eastward from x 30 on
// z -110 (null where one could not be made).
inline void bench_place_road_cars(vehicle** cars, int count) {
  constexpr float ROAD_Z = -110.0f, FIRST_X = 30.0f, STEP_X = 10.0f;
  for (int i = 0; i < count; ++i)
    cars[i] = bench_place_demo_car({FIRST_X + STEP_X * static_cast<float>(i), 10.0f, ROAD_Z});
}

// A civilian at the wheel of each car, driving as ambient traffic; the number seated.
inline int bench_seat_ambient_drivers(vehicle* const* cars, int count) {
  int seated = 0;
  for (int i = 0; i < count; ++i) {
    npc* driver =
        cars[i] ? bench_place_npc("zvk_demo_civilian", cars[i]->position + vector3{0.0f, 0.0f, 4.0f}, 0.0f) : nullptr;
    if (driver && npc_seat_ambient(driver, cars[i], 0)) ++seated;
  }
  return seated;
}

// Up to `count` civilians on a ring round the centre, each strolling as an ambient pedestrian;
// the number made (fewer when the character pool is full).
inline int bench_stroll_civilians(const vector3& centre, float ring, int count) {
  int made = 0;
  for (int i = 0; i < count; ++i) {
    const float angle = 360.0f * BENCH_DEGREES * static_cast<float>(i) / static_cast<float>(count);
    const vector3 at =
        bench_on_ground({centre.x + ring * std::cos(angle), centre.y, centre.z + ring * std::sin(angle)});
    npc* n = bench_place_npc("zvk_demo_civilian", at, angle);
    if (!n) break;
    if (npc_make_ambient(n)) ++made;
  }
  return made;
}

// The local player put at the point on the terrain facing the heading (radians), his health made
// full again so that he lasts the fire.
inline void bench_player_walk_to(const vector3& at, float heading) {
  player* p = local_player_get();
  if (!p) return;
  float height = 0.0f;
  human_place(p, terrain_height_at(at.x, at.z, false, &height, nullptr) ? vector3{at.x, height, at.z} : at,
              matrix33_make_euler(0.0f, 0.0f, heading));
  p->hit_points = static_cast<float>(p->max_hit_points);
}
