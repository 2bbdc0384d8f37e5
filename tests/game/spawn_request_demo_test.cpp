// Spawn requests in the headless demo: "spawn_npc" of the demo guard beside the house answers 0 and
// the character stands on a navigation cell clear of the house; "spawn_vehicle" of the demo car on
// the east road with the road placement answers 0 and the car stands on that road. A request that
// answers 1 (types or zone still streaming) is asked again on the next frame.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/navigation/nav_point_queries.h"
#include "ai/population/vehicle_spawn.h"
#include "base/console.h"
#include "base/message.h"
#include "characters/npc.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/path_road.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 40, FIRST_ASK = 10;
constexpr int NOTE_NPC_ANSWER = 0, NOTE_NPC_ON_CELL = 1, NOTE_NPC_OUT_OF_HOUSE = 2, NOTE_CAR_ANSWER = 3,
              NOTE_CAR_ON_ROAD = 4, NOTE_CAR_RIGHT_HALF = 5, NOTE_FRAME = 6, NOTE_NPC_NEAR = 7, NOTE_BLOCKED = 8,
              NOTE_EXACT = 9, NOTE_EXACT_AT = 10, NOTE_SWEPT = 11, NOTE_FIRST_GONE = 12, NOTE_AIR_CM = 13,
              NOTE_DIRECT = 14, NOTE_DIRECT_AT = 15;
constexpr object_handle EAST_ROAD = 0x88000040;
// Beside the house (10 x 8 m round (60, -50)), on its south side; a point of the east road; a
// point 60 m north of the cross road (z = -110) and 85 m west of the east road (x = 125).
const vector3 BESIDE_HOUSE{60.0f, 10.0f, -60.0f};
const vector3 ON_EAST_ROAD{126.0f, 10.0f, -75.0f};
const vector3 FAR_FROM_ROADS{40.0f, 10.0f, -50.0f};

int answer_of(const char* line) {
  console_execute(line);
  int answer = -1;
  const char* text = std::strchr(thread_scratch_text(), ':');
  if (!text || std::sscanf(text + 1, "%d", &answer) != 1) return -1;
  return answer;
}

npc* nearest_guard(const vector3& at) {
  struct search {
    vector3 at;
    npc* best = nullptr;
    float best_d = 100.0f;
  } s{at};
  npcs_for_each(
      [](npc* n, void* user) {
        auto* out = static_cast<search*>(user);
        const float d = vector3_distance_squared(n->position, out->at);
        if (d < out->best_d) out->best = n, out->best_d = d;
      },
      &s);
  return s.best;
}

vehicle* newest_car() {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
  vehicle* found = nullptr;
  for (int i = 0; i < list.count; ++i) {
    vehicle* v = vehicle_from_object(w.objects[list.items[i]]);
    if (v && v->info && std::strcmp(v->info->name, "demo_car") == 0 &&
        vector3_distance_squared(v->position, ON_EAST_ROAD) < 40.0f * 40.0f)
      found = v;
  }
  return found;
}

// A car near the point just asked for (within 5 cm in x and z), or null.
const object* car_at(float x, float z, object_handle other) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
  for (int i = 0; i < list.count; ++i) {
    const object* o = w.objects[list.items[i]];
    if (o && o->handle != other && std::fabs(o->position.x - x) < 0.05f && std::fabs(o->position.z - z) < 0.05f)
      return o;
  }
  return nullptr;
}

// Point requests onto the parked car: refused without flags, made exactly with bit 8, and with bit 4
// the cars in the way are swept.
void crowd_the_car(const vehicle* parked) {
  const object_handle first = parked->handle;
  const vector3 at = parked->position;
  char line[96];
  std::snprintf(line, sizeof line, "spawn_vehicle demo_car %g %g %g", at.x, at.y, at.z);
  g_demo.notes[NOTE_BLOCKED] = answer_of(line);
  std::snprintf(line, sizeof line, "spawn_vehicle demo_car %g %g %g 0x%x", at.x + 1.0f, at.y, at.z,
                VEHICLE_SPAWN_EXACT);
  g_demo.notes[NOTE_EXACT] = answer_of(line);
  g_demo.notes[NOTE_EXACT_AT] = car_at(at.x + 1.0f, at.z, first) != nullptr;
  std::snprintf(line, sizeof line, "spawn_vehicle demo_car %g %g %g 0x%x", at.x, at.y, at.z,
                VEHICLE_SPAWN_SWEEP_VEHICLES);
  g_demo.notes[NOTE_SWEPT] = answer_of(line);
  const object* gone = object_from_handle(first);
  g_demo.notes[NOTE_FIRST_GONE] = !gone || gone->is_being_destroyed();
}

// An air request 10 m above the ground is raised to 35 m.
void air_request(const vector3& ground) {
  char line[96];
  std::snprintf(line, sizeof line, "spawn_vehicle demo_car %g %g %g 0x%x", ground.x, ground.y + 10.0f, ground.z,
                VEHICLE_SPAWN_AIR);
  if (answer_of(line) == 0)
    if (const object* o = car_at(ground.x, ground.z, OBJECT_HANDLE_NONE))
      g_demo.notes[NOTE_AIR_CM] = static_cast<int32_t>((o->position.y - ground.y) * 100.0f);
}

// A road request farther than 50 m from every road is placed directly at its point.
void far_road_request() {
  char line[96];
  std::snprintf(line, sizeof line, "spawn_vehicle demo_car %g %g %g 0x%x", FAR_FROM_ROADS.x, FAR_FROM_ROADS.y,
                FAR_FROM_ROADS.z, VEHICLE_SPAWN_ROAD);
  g_demo.notes[NOTE_DIRECT] = answer_of(line);
  g_demo.notes[NOTE_DIRECT_AT] = car_at(FAR_FROM_ROADS.x, FAR_FROM_ROADS.z, OBJECT_HANDLE_NONE) != nullptr;
}

void observe(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  if (frame < FIRST_ASK) return;
  if (g_demo.notes[NOTE_NPC_ANSWER] == 0 || g_demo.notes[NOTE_NPC_ANSWER] == 1) {
    char line[96];
    std::snprintf(line, sizeof line, "spawn_npc zvk_demo_guard %g %g %g", BESIDE_HOUSE.x, BESIDE_HOUSE.y,
                  BESIDE_HOUSE.z);
    const int answer = answer_of(line);
    g_demo.notes[NOTE_NPC_ANSWER] = answer == 0 ? 100 : answer;
    if (answer == 0) {
      const npc* n = nearest_guard(BESIDE_HOUSE);
      g_demo.notes[NOTE_NPC_NEAR] = n != nullptr;
      if (n) {
        vector3 inside;
        nav_handle h = NAV_HANDLE_NONE;
        g_demo.notes[NOTE_NPC_ON_CELL] =
            nav_find_nearest_cell(n->position, NAV_MESH_FOOT, &h, false, NAV_AVOID_BLOCKED, &inside) != nullptr;
        const bool in_house =
            n->position.x > 55.0f && n->position.x < 65.0f && n->position.z > -54.0f && n->position.z < -46.0f;
        g_demo.notes[NOTE_NPC_OUT_OF_HOUSE] = !in_house;
      }
    }
  }
  if (g_demo.notes[NOTE_CAR_ANSWER] == 0 || g_demo.notes[NOTE_CAR_ANSWER] == 1) {
    char line[96];
    std::snprintf(line, sizeof line, "spawn_vehicle demo_car %g %g %g 0x%x", ON_EAST_ROAD.x, ON_EAST_ROAD.y,
                  ON_EAST_ROAD.z, VEHICLE_SPAWN_ROAD | VEHICLE_SPAWN_ROAD_OR_DIRECT);
    const int answer = answer_of(line);
    g_demo.notes[NOTE_CAR_ANSWER] = answer == 0 ? 100 : answer;
    const vehicle* v = answer == 0 ? newest_car() : nullptr;
    const object_path_road* road = path_road_from_handle(EAST_ROAD);
    if (v && road) {
      vector3 nearest;
      const float p = path_road_find_nearest_param(road, v->position, &nearest, true);
      const float half = path_road_get_value_at(road, p);
      const float dx = v->position.x - nearest.x, dz = v->position.z - nearest.z;
      g_demo.notes[NOTE_CAR_ON_ROAD] = dx * dx + dz * dz <= half * half + 0.01f;
      // Right of the car's own forward direction.
      g_demo.notes[NOTE_CAR_RIGHT_HALF] = dx * v->orientation.right.x + dz * v->orientation.right.z > 0.0f;
      crowd_the_car(v);
      vector3 ground = BESIDE_HOUSE;
      terrain_height_at(ground.x, ground.z, false, &ground.y, nullptr);
      air_request(ground + vector3{0.0f, 0.0f, -30.0f});
      far_road_request();
    }
  }
}

class spawn_request_demo : public demo_game {};

TEST_F(spawn_request_demo, a_guard_beside_the_house_and_a_car_on_the_road) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_NPC_ANSWER], 100) << "spawn_npc answered 0";
  EXPECT_EQ(r.notes[NOTE_NPC_NEAR], 1);
  EXPECT_EQ(r.notes[NOTE_NPC_ON_CELL], 1);
  EXPECT_EQ(r.notes[NOTE_NPC_OUT_OF_HOUSE], 1);
  EXPECT_EQ(r.notes[NOTE_CAR_ANSWER], 100) << "spawn_vehicle answered 0";
  EXPECT_EQ(r.notes[NOTE_CAR_ON_ROAD], 1);
  EXPECT_EQ(r.notes[NOTE_CAR_RIGHT_HALF], 1);
  EXPECT_EQ(r.notes[NOTE_BLOCKED], 2) << "a parked car refuses a plain point request";
  EXPECT_EQ(r.notes[NOTE_EXACT], 0);
  EXPECT_EQ(r.notes[NOTE_EXACT_AT], 1) << "bit 8 makes the car exactly at the point beside the parked one";
  EXPECT_EQ(r.notes[NOTE_SWEPT], 0);
  EXPECT_EQ(r.notes[NOTE_FIRST_GONE], 1) << "bit 4 swept the parked car away";
  EXPECT_NEAR(r.notes[NOTE_AIR_CM], 3500, 50) << "bit 7 keeps 35 m above the terrain";
  EXPECT_EQ(r.notes[NOTE_DIRECT], 0);
  EXPECT_EQ(r.notes[NOTE_DIRECT_AT], 1) << "no road within 50 m: the car stands at its point";
}

}  // namespace
