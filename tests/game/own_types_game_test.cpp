// The characters and vehicles keep their own types in memory: the zone's flyer keeps its type loaded
// (pending, with a container reference) while it lives, and once it is gone the idle eviction
// drops the type; a spawn command keeps the type it spawns, so a tank nobody else holds can be
// spawned (the request answers "not yet" while the type's assets come in) and keeps its type.
#include <cstdio>
#include <cstring>

#include "ai/population/spawn_types.h"
#include "base/console.h"
#include "base/message.h"
#include "tests/game/demo_game.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 100, START_FRAME = 10;

enum note : int {
  FRAME = 0,
  FLYER_SEEN,        // the zone's flyer existed at the start frame
  FLYER_KEPT,        // its type was kept loaded then, with a container reference
  FLYER_TYPE_GONE,   // the frame its type was dropped after the flyer went (0: never)
  TANK_FIRST,        // the first answer of the tank's spawn command
  TANK_MADE,         // the frame a tank was made (0: never)
  TANK_KEPT,         // the tank's type kept loaded at the end, while the tank lives
  TANK_FRAMES_KEPT,  // frames from the tank's making on that its type stayed kept
};

bool kept(const vehicle_info* type) {
  const spawn_type_record* r = spawn_type_record_vehicle(type);
  return r && spawn_type_record_present(r) && (r->state & SPAWN_TYPE_HOLDS_REFERENCE);
}

vehicle* first_of(const vehicle_info* type) {
  vehicle* found = nullptr;
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
  for (int i = 0; i < list.count && !found; ++i) {
    vehicle* v = vehicle_from_object(w.objects[list.items[i]]);
    if (v && v->info == type && !v->is_being_destroyed()) found = v;
  }
  return found;
}

// The tank's spawn command until it answers that it made one.
int spawn_tank() {
  console_execute("spawn_vehicle demo_tank 40 11 -140");
  int answer = -1;
  std::sscanf(thread_scratch_text(), "spawn_vehicle: %d", &answer);
  return answer;
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const uint32_t frame = static_cast<uint32_t>(++n[FRAME]);
  if (frame < START_FRAME) return;
  const vehicle_info* flyer_type = vehicle_info_find("demo_flyer");
  const vehicle_info* tank_type = vehicle_info_find("demo_tank");
  if (frame == START_FRAME) {
    vehicle* flyer = first_of(flyer_type);
    n[FLYER_SEEN] = flyer != nullptr;
    n[FLYER_KEPT] = kept(flyer_type);
    if (flyer) object_destroy(flyer, &world_main(), false);
  } else if (n[FLYER_TYPE_GONE] == 0 && !spawn_type_record_present(spawn_type_record_vehicle(flyer_type))) {
    n[FLYER_TYPE_GONE] = static_cast<int32_t>(frame);
  }
  if (n[TANK_MADE] == 0) {
    const int answer = spawn_tank();
    if (frame == START_FRAME) n[TANK_FIRST] = answer;
    if (answer == 0) n[TANK_MADE] = static_cast<int32_t>(frame);
    return;
  }
  n[TANK_FRAMES_KEPT] += kept(tank_type) && first_of(tank_type);

  n[TANK_KEPT] = kept(tank_type) && first_of(tank_type);
}

// Once the tank is made: sedans spawned in a grid until the automobile pool refuses one; the
// refusal's answer and its reason.
enum pool_note : int { POOL_FRAME = 0, POOL_MADE, POOL_ANSWER, POOL_NAMED };

void fill_pool(float) {
  int32_t* n = g_demo.notes;
  if (++n[POOL_FRAME] != 40) return;
  for (int i = 0; i < 64; ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "spawn_vehicle demo_sedan %d 11 %d 256", 20 + (i % 8) * 7, -170 + (i / 8) * 7);
    console_execute(line);
    int answer = -1;
    std::sscanf(thread_scratch_text(), "spawn_vehicle: %d", &answer);
    if (answer == 0) {
      ++n[POOL_MADE];
      continue;
    }
    n[POOL_ANSWER] = answer;
    n[POOL_NAMED] = std::strstr(thread_scratch_text(), "\"automobile\" objects is full") != nullptr;
    if (answer == 2) break;
  }
}

class own_types_demo : public demo_game {};

// A full automobile pool is named in the command's answer (it said "2" alone and the traffic
// spawned nothing without a word).
TEST_F(own_types_demo, a_full_automobile_pool_is_named_when_a_spawn_is_refused) {
  frame_time_us_ = 33333;
  const demo_result r = run(nullptr, 45, fill_pool);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_GT(r.notes[POOL_MADE], 0);
  EXPECT_EQ(r.notes[POOL_ANSWER], 2) << r.notes[POOL_MADE] << " made";
  EXPECT_EQ(r.notes[POOL_NAMED], 1);
}

TEST_F(own_types_demo, placed_and_spawned_vehicles_keep_their_types_and_a_gone_ones_type_is_dropped) {
  frame_time_us_ = 33333;
  // The population's lists are what the idle eviction spares (with the population off every type
  // in memory is spared).
  ambient_population_ = true;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[FLYER_SEEN], 1) << "the zone's flyer";
  EXPECT_EQ(r.notes[FLYER_KEPT], 1) << "a placed vehicle keeps its type loaded";
  EXPECT_GT(r.notes[FLYER_TYPE_GONE], 0) << "its type is dropped once no vehicle of it is left";
  EXPECT_LE(r.notes[FLYER_TYPE_GONE], static_cast<int32_t>(START_FRAME + 45)) << "within 1.5 s";
  EXPECT_NE(r.notes[TANK_FIRST], 2) << "the command's type is kept, so the request is not refused";
  ASSERT_GT(r.notes[TANK_MADE], 0) << "a tank was made";
  EXPECT_EQ(r.notes[TANK_KEPT], 1);
  EXPECT_EQ(r.notes[TANK_FRAMES_KEPT], r.notes[FRAME] - r.notes[TANK_MADE]) << "on every frame";
}

}  // namespace
