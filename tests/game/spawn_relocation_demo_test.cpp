// Seats and relocation in the headless demo: a human request with a car fills every seat of it and
// a second one, finding no free seat, goes on to place its member on foot; a flyer made on top of
// another moves to the first ring point; a car made on top of a parked road car moves along the
// road; a car made on top of another away from the roads moves to the nearest clear vehicle cell;
// a car made over a loose piece of debris sweeps it away when it streams in.
#include <cmath>

#include "ai/population/human_spawn.h"
#include "ai/population/vehicle_spawn.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/debris.h"
#include "world/level_objects/path_road.h"
#include "world/world.h"
#include "world/world_zone.h"

namespace {

constexpr uint32_t FRAMES = 24, ASK = 10, CHECK = 14;
constexpr int NOTE_SEATS = 0, NOTE_SEATED = 1, NOTE_SEATS_ANSWER = 2, NOTE_FULL_ANSWER = 3, NOTE_FULL_ON_FOOT = 4,
              NOTE_FLYER_RING = 5, NOTE_ROAD_MOVED = 6, NOTE_ROAD_ON_ROAD = 7, NOTE_NAV_MOVED = 8, NOTE_NAV_REACH = 9,
              NOTE_DEBRIS_GONE = 10, NOTE_FRAME = 11, NOTE_MADE = 12;
constexpr object_handle EAST_ROAD = 0x88000040;
// A point of the east road (x = 125, from z = -180 to -40); a point 60 m and more from any road.
const vector3 ON_EAST_ROAD{126.0f, 10.0f, -150.0f};
const vector3 OFF_ROAD{30.0f, 10.0f, -40.0f};
const vector3 DEBRIS_AT{20.0f, 10.0f, -20.0f};

object_handle g_debris = OBJECT_HANDLE_NONE;

vehicle* make(const char* type, vector3 at, uint32_t flags) {
  vehicle_spawn_request r;
  vehicle_spawn_request_init(&r);
  r.vehicle_type = vehicle_info_find(type);
  r.position = at;
  r.flags = flags;
  if (vehicle_spawn_request_run(&r) != 0) return nullptr;
  ++g_demo.notes[NOTE_MADE];
  return vehicle_from_handle(r.vehicle);
}

vector3 ground(vector3 at) {
  terrain_height_at(at.x, at.z, false, &at.y, nullptr);
  return at;
}

// Every seat of the road car taken by one request; a second finds none and places on foot.
void fill_seats(vehicle* car) {
  const character_info* guard = character_info_find("zvk_demo_guard");
  const int seats = vehicle_get_seat_count(car);
  g_demo.notes[NOTE_SEATS] = seats;
  human_spawn_request r;
  human_spawn_request_init(&r, HUMAN_SPAWN_MANAGER_NODES);
  r.position = car->position;
  r.vehicle = car->handle;
  for (int i = 0; i < seats && i < HUMAN_SPAWN_MEMBERS_MAX; ++i) human_spawn_request_add(&r, guard);
  g_demo.notes[NOTE_SEATS_ANSWER] = human_spawn_request_run(&r);
  for (int i = 0; i < r.member_count; ++i) {
    const human* h = human_from_handle(r.members[i].object);
    g_demo.notes[NOTE_SEATED] += h && h->vehicle_handle == car->handle;
  }
  human_spawn_request full;
  human_spawn_request_init(&full, HUMAN_SPAWN_MANAGER_NODES);
  full.position = car->position;
  full.vehicle = car->handle;
  human_spawn_request_add(&full, guard);
  g_demo.notes[NOTE_FULL_ANSWER] = human_spawn_request_run(&full);
  const human* h = human_from_handle(full.members[0].object);
  g_demo.notes[NOTE_FULL_ON_FOOT] = h && h->vehicle_handle == OBJECT_HANDLE_NONE;
}

// A second flyer exactly on the first goes to the first ring point: 10 m and its own reach along +z.
void ring(const vector3& at) {
  vehicle* first = make("demo_flyer", at, VEHICLE_SPAWN_EXACT);
  vehicle* second = make("demo_flyer", at, VEHICLE_SPAWN_EXACT);
  if (!first || !second) return;
  const vector3 before = second->position;
  flyer_relocate(second);
  const vector3 d = second->position - before;
  g_demo.notes[NOTE_FLYER_RING] = std::fabs(d.x) < 0.01f && std::fabs(d.y) < 0.01f && d.z >= 10.0f && d.z < 40.0f;
}

// A car exactly on the parked road car moves along the road to a free sample.
void along_road(vehicle* parked) {
  vehicle* crowded = make("demo_car", parked->position, VEHICLE_SPAWN_EXACT);
  if (!crowded) return;
  const vector3 before = crowded->position;
  g_demo.notes[NOTE_ROAD_MOVED] = vehicle_relocate_on_road(crowded);
  const object_path_road* road = path_road_from_handle(EAST_ROAD);
  if (!road) return;
  vector3 nearest;
  const float p = path_road_find_nearest_param(road, crowded->position, &nearest, true);
  const float dx = crowded->position.x - nearest.x, dz = crowded->position.z - nearest.z;
  const float half = path_road_get_value_at(road, p);
  g_demo.notes[NOTE_ROAD_ON_ROAD] =
      dx * dx + dz * dz <= half * half + 0.01f && vector3_distance_squared(before, crowded->position) > 16.0f;
}

// A car exactly on another away from the roads moves to the nearest clear vehicle cell within 40 m.
void over_cells(const vector3& at) {
  vehicle* first = make("demo_car", at, VEHICLE_SPAWN_EXACT);
  vehicle* second = make("demo_car", at, VEHICLE_SPAWN_EXACT);
  if (!first || !second) return;
  const vector3 before = second->position;
  vehicle_relocate_on_nav(second);
  const float moved = vector3_distance_squared_xz(before, second->position);
  g_demo.notes[NOTE_NAV_MOVED] = moved > 1.0f;
  g_demo.notes[NOTE_NAV_REACH] = moved < VEHICLE_RELOCATE_NAV_REACH_SQ;
}

// A loose piece of debris where a car is made: the car sweeps it at stream-in.
void over_debris(const vector3& at) {
  debris_create_info info;
  info.position = at + vector3{0.0f, 0.5f, 0.0f};
  info.mass = 1.0f;
  info.kept = 1;
  const object_debris* d = debris_create(info, zone_from_position(&world_main(), at));
  if (!d) return;
  g_debris = d->handle;
  make("demo_car", at, VEHICLE_SPAWN_EXACT);
}

void observe(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  if (frame == ASK) {
    if (vehicle* car = make("demo_car", ON_EAST_ROAD, VEHICLE_SPAWN_ROAD | VEHICLE_SPAWN_ROAD_OR_DIRECT)) {
      fill_seats(car);
      along_road(car);
    }
    ring(ground(OFF_ROAD) + vector3{40.0f, 40.0f, 0.0f});
    over_cells(ground(OFF_ROAD));
    over_debris(ground(DEBRIS_AT));
  }
  if (frame == CHECK) {
    const object* d = object_from_handle(g_debris);
    g_demo.notes[NOTE_DEBRIS_GONE] = g_debris != OBJECT_HANDLE_NONE && (!d || d->is_being_destroyed());
  }
}

class spawn_relocation_demo : public demo_game {};

TEST_F(spawn_relocation_demo, seats_rings_roads_cells_and_the_sweep) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_MADE], 7) << "every vehicle request answered 0";
  EXPECT_GT(r.notes[NOTE_SEATS], 0);
  EXPECT_EQ(r.notes[NOTE_SEATS_ANSWER], 0);
  EXPECT_EQ(r.notes[NOTE_SEATED], r.notes[NOTE_SEATS]) << "every seat taken";
  EXPECT_EQ(r.notes[NOTE_FULL_ANSWER], 0);
  EXPECT_EQ(r.notes[NOTE_FULL_ON_FOOT], 1) << "no free seat: the cascade placed the member on foot";
  EXPECT_EQ(r.notes[NOTE_FLYER_RING], 1);
  EXPECT_EQ(r.notes[NOTE_ROAD_MOVED], 1);
  EXPECT_EQ(r.notes[NOTE_ROAD_ON_ROAD], 1) << "moved more than 4 m along the road, still on it";
  EXPECT_EQ(r.notes[NOTE_NAV_MOVED], 1);
  EXPECT_EQ(r.notes[NOTE_NAV_REACH], 1) << "within 40 m";
  EXPECT_EQ(r.notes[NOTE_DEBRIS_GONE], 1);
}

}  // namespace
