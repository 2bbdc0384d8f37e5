// The fixed pools of the world state, the population and the vehicle and squad behaviours over a
// played stretch of the demo: the rocket shot brings the tower down and raises the alert while
// the pedestrians and the traffic come and go, and once the world is left every pool holds what
// it held when the world had loaded.
#include <algorithm>
#include <cstring>
#include <string>

#include "game/world_census.h"
#include "tests/game/demo_game.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 450;

// Notes: the pools whose counts differ between the world's load and its exit (bit per pool), the
// pools that held more than at the load at some frame of the run, and whether the load's census
// was taken.
constexpr int NOTE_DIFFERENT = 0, NOTE_USED = 1, NOTE_LOAD_TAKEN = 2;
// And the world's physical list against the objects' bodies: frames where an object with a body
// was missing from it or one without a body was in it, and the most objects that held a body.
constexpr int NOTE_BODY_UNLISTED = 3, NOTE_LISTED_WITHOUT_BODY = 4, NOTE_BODIES_MOST = 5;

bool g_load_taken = false;

void before() { g_load_taken = world_census_watch(); }

void check_physical_list() {
  const world& w = world_main();
  int bodies = 0;
  bool unlisted = false, bodiless = false;
  for (int i = 0; i < w.object_count; ++i) {
    const object* o = w.objects[i];
    const bool listed = o->physical_index < w.physical.count && w.physical.items[o->physical_index] == i;
    bodies += o->body != BODY_NONE;
    unlisted |= o->body != BODY_NONE && !listed;
    bodiless |= o->body == BODY_NONE && listed;
  }
  g_demo.notes[NOTE_BODY_UNLISTED] += unlisted || w.physical.count != bodies;
  g_demo.notes[NOTE_LISTED_WITHOUT_BODY] += bodiless;
  g_demo.notes[NOTE_BODIES_MOST] = std::max(g_demo.notes[NOTE_BODIES_MOST], bodies);
}

void observe(float) {
  check_physical_list();
  const world_census& at_load = world_census_at_world_load();
  const world_census now = world_census_take();
  for (int i = 0; i < WORLD_CENSUS_POOLS; ++i)
    if (now.counts[i] > at_load.counts[i]) g_demo.notes[NOTE_USED] |= 1 << i;
}

void after() {
  const world_census end = world_census_take();
  const world_census& at_load = world_census_at_world_load();
  for (int i = 0; i < WORLD_CENSUS_POOLS; ++i)
    if (end.counts[i] != at_load.counts[i]) g_demo.notes[NOTE_DIFFERENT] |= 1 << i;
  g_demo.notes[NOTE_LOAD_TAKEN] = g_load_taken;
}

std::string pools_named(int32_t mask) {
  std::string names;
  for (int i = 0; i < WORLD_CENSUS_POOLS; ++i)
    if (mask >> i & 1) names += std::string(names.empty() ? "" : ", ") + world_census_pool_name(i);
  return names.empty() ? "none" : names;
}

class world_census_game : public demo_game {};

TEST_F(world_census_game, every_pool_is_back_at_its_world_load_count_once_the_world_is_left) {
  static_assert(WORLD_CENSUS_POOLS <= 31, "a pool's bit fits a note");
  ambient_population_ = true;
  frame_time_us_ = 33333;
  input_ = "demo_shot_input.txt";
  before_run_ = before;
  after_run_ = after;
  const demo_result r = run("demo_shot.txt", FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_LOAD_TAKEN], 1);
  // The stretch used the pools it checks: orders and trackers of the alert, the population's
  // types, the route nodes of the traffic and the follow groups of the squads.
  EXPECT_NE(r.notes[NOTE_USED], 0);
  // The tower's pieces, the cars and the items took bodies and gave them back on the way.
  EXPECT_GT(r.notes[NOTE_BODIES_MOST], 0);
  EXPECT_EQ(r.notes[NOTE_BODY_UNLISTED], 0) << "frames where the physical list missed a body";
  EXPECT_EQ(r.notes[NOTE_LISTED_WITHOUT_BODY], 0) << "frames where it held an object without one";
  EXPECT_EQ(r.notes[NOTE_DIFFERENT], 0) << "pools not given back: " << pools_named(r.notes[NOTE_DIFFERENT])
                                        << "; used in the run: " << pools_named(r.notes[NOTE_USED]);
}

// The census names each pool once and tells two censuses apart by name.
TEST(world_census, names_every_pool_and_lists_the_differences) {
  for (int i = 0; i < WORLD_CENSUS_POOLS; ++i) {
    ASSERT_NE(world_census_pool_name(i), nullptr) << i;
    for (int k = 0; k < i; ++k) EXPECT_STRNE(world_census_pool_name(i), world_census_pool_name(k));
  }
  EXPECT_EQ(world_census_pool_name(WORLD_CENSUS_POOLS), nullptr);
  world_census a, b;
  b.counts[0] = 2;
  b.counts[WORLD_CENSUS_POOLS - 1] = 1;
  char text[256];
  EXPECT_EQ(world_census_differences(a, a, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(world_census_differences(a, b, text, sizeof text), 2);
  EXPECT_EQ(std::string(text),
            std::string("orders 0 -> 2, ") + world_census_pool_name(WORLD_CENSUS_POOLS - 1) + " 0 -> 1");
}

}  // namespace
