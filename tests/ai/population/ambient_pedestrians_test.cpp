// The ambient pedestrian spawner on a line of pedestrian navpoints running ahead of a standing
// player who looks along it: the pass's pacing by the number of characters, the retirement near
// the target together with a spawn, the two candidates it needs, the first batch's spacing and
// the spawn direction from the camera's turn and motion.
#include "ai/population/ambient_pedestrians.h"

#include <vector>

#include "ai/civilian/vehicle_use.h"
#include "ai/goals/goal_rules.h"
#include "ai/population/ambient_manager.h"
#include "ai/population/ambient_spawn_info.h"
#include "ai/population/ambient_viewer.h"
#include "ai/population/navpoint_regions.h"
#include "ai/population/spawn_helpers.h"
#include "characters/human_ai_marks.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/population/pedestrian_navpoint.h"
#include "world/level_objects/navpoint.h"

namespace {

int g_npcs = 0;
bool g_raid = false;
int g_passes = 0;
std::vector<vector3> g_spawned;
ambient_spawn_info g_district;
ambient_camera_view g_camera;

class ambient_pedestrians_test : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    g_npcs = g_passes = 0;
    g_raid = false;
    g_spawned.clear();
    g_district = ambient_spawn_info{};
    g_district.flags = AMBIENT_PEDS_ENABLED;
    g_district.ped_density = g_district.night_ped_density = 1;  // Low: a target of 10 at alert 0
    ambient_population_services_get().district = []() -> const ambient_spawn_info* { return &g_district; };
    ambient_peds_services& s = ambient_peds_services_get();
    s.npc_count = [] {
      ++g_passes;
      return g_npcs;
    };
    s.raid_current = [] { return g_raid; };
    s.alert_level = [] { return 0; };
    s.camera = [](ambient_camera_view* out) { *out = g_camera; };
    s.spawn_at = [](navpoint* at) {
      g_spawned.push_back(at->position);
      return 0;
    };
    navpoint_regions_clear();
    ambient_population_reset();
    // The camera stands at the player, looking along +z, and moved forward since its last update.
    g_camera = ambient_camera_view{};
    g_camera.position = origin_;
    g_camera.previous_position = origin_ - vector3{0, 0, 1};
    player_ = local_player();
    ASSERT_NE(player_, nullptr);
    ambient_viewer_take(0, origin_, matrix33{}, origin_, {0, 0, 0});
  }
  void TearDown() override {
    ambient_peds_services_reset();
    ambient_population_services_reset();
    ambient_population_reset();
    navpoint_regions_clear();
    awareness_test::TearDown();
  }
  navpoint* navpoint_at(vector3 offset) { return pedestrian_navpoint_make(w_, zone_, origin_ + offset); }
  // Linked navpoints along +z from the player every 10 m up to `last` metres, with their regions
  // and walking distances.
  navpoint* walkway(float last) {
    navpoint* previous = nullptr;
    for (float z = 0.0f; z <= last; z += 10.0f) {
      navpoint* n = navpoint_at({0, 0, z});
      if (previous) navpoint_link(previous, n, false);
      previous = n;
    }
    navpoint_regions_zone_loaded(zone_);
    walk_distances_update_at(origin_);
    return previous;
  }
  npc* ambient_walker(vector3 offset) {
    npc* n = thinker(offset);
    if (!n) return nullptr;
    n->npc_flags[0] |= NPC_F0_AMBIENT_PEDESTRIAN;
    n->flags_d |= OBJECT_D_DESPAWNABLE;
    return n;
  }
  player* player_ = nullptr;
};

TEST_F(ambient_pedestrians_test,
       the_pass_runs_every_250_to_500_ms_below_75_characters_500_to_1000_above_and_spawns_below_90) {
  walkway(150.0f);
  const struct {
    int npcs;
    int min_ms, max_ms;
    bool raid;  // a raid activity is current
    bool spawns;
  } cases[] = {{0, 250, 500, false, true},   {74, 250, 500, false, true},   {75, 500, 1000, false, true},
               {89, 500, 1000, false, true}, {90, 500, 1000, false, false}, {10, 250, 500, true, false}};
  for (const auto& c : cases) {
    g_npcs = c.npcs;
    g_raid = c.raid;
    g_passes = 0;
    g_spawned.clear();
    ambient_peds_reset();
    std::vector<int> runs;
    for (int t = 0; t <= 6000; t += 10) {
      const int before = g_passes;
      ambient_peds_update();
      if (g_passes != before) runs.push_back(t);
      awareness_testing::advance_ms(10);
    }
    ASSERT_GE(runs.size(), 6u) << c.npcs;
    for (size_t i = 1; i < runs.size(); ++i) {
      EXPECT_GE(runs[i] - runs[i - 1], c.min_ms) << c.npcs;
      EXPECT_LE(runs[i] - runs[i - 1], c.max_ms + 10) << c.npcs;
    }
    EXPECT_EQ(!g_spawned.empty(), c.spawns) << c.npcs << " characters";
  }
}

TEST_F(ambient_pedestrians_test, near_the_target_one_is_sent_away_and_one_placed_in_the_same_pass) {
  walkway(150.0f);
  std::vector<npc*> walkers;
  for (int i = 0; i < 8; ++i) walkers.push_back(ambient_walker({static_cast<float>(i) * 3.0f - 10.0f, 0, -30}));
  ambient_peds_update();
  const ambient_peds_pass_report& r = ambient_peds_last_pass();
  EXPECT_TRUE(r.retired);
  int sent = 0;
  for (npc* n : walkers) sent += ai_npc_flag_get(n, AI_NF_DESPAWN_REQUESTED);
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(r.candidates, AMBIENT_PEDS_KEPT);
  ASSERT_EQ(g_spawned.size(), 1u);
  // In the view cone's band, ahead along the walkway, among the four nearest by walking distance.
  const float z = g_spawned[0].z - origin_.z;
  EXPECT_GT(z, 60.0f);
  EXPECT_LE(z, 100.0f);
}

TEST_F(ambient_pedestrians_test, a_civilian_fighting_beside_the_player_is_never_the_one_sent_away) {
  walkway(150.0f);
  std::vector<npc*> walkers;
  for (int i = 0; i < 8; ++i) walkers.push_back(ambient_walker({static_cast<float>(i) * 3.0f - 10.0f, 0, -30}));
  // All of an age: the first one listed would go, but only the last has not joined.
  const size_t free = walkers.size() - 1;
  for (size_t i = 0; i < free; ++i) walkers[i]->ai_marks.flags |= HUMAN_AI_JOINED_PLAYER;
  ambient_peds_update();
  EXPECT_TRUE(ambient_peds_last_pass().retired);
  EXPECT_TRUE(ai_npc_flag_get(walkers[free], AI_NF_DESPAWN_REQUESTED));
  for (size_t i = 0; i < free; ++i) EXPECT_FALSE(ai_npc_flag_get(walkers[i], AI_NF_DESPAWN_REQUESTED)) << i;
}

TEST_F(ambient_pedestrians_test, a_single_candidate_navpoint_is_never_used) {
  navpoint* end = walkway(70.0f);  // only the navpoint 70 m ahead lies in the band
  ambient_peds_update();
  EXPECT_EQ(ambient_peds_last_pass().candidates, 1);
  EXPECT_TRUE(g_spawned.empty());
  // One more navpoint in the band and the pass places someone.
  ASSERT_TRUE(navpoint_link(end, navpoint_at({0, 0, 80}), false));
  navpoint_regions_zone_loaded(zone_);
  walk_distances_clear();
  walk_distances_update_at(origin_);
  awareness_testing::advance_ms(1000);
  ambient_peds_update();
  EXPECT_EQ(g_spawned.size(), 1u);
}

TEST_F(ambient_pedestrians_test, the_first_batch_never_places_two_pedestrians_within_20_m) {
  for (int x = -60; x <= 60; x += 5)
    for (int z = -60; z <= 60; z += 5) navpoint_at({static_cast<float>(x), 0, static_cast<float>(z)});
  g_district.ped_density = g_district.night_ped_density = 3;  // High: 30, eight in a batch
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    ambient_random().seed_with(seed);
    g_spawned.clear();
    ambient_peds_initial_spawn();
    EXPECT_EQ(g_spawned.size(), 8u);
    for (size_t i = 0; i < g_spawned.size(); ++i)
      for (size_t k = i + 1; k < g_spawned.size(); ++k)
        EXPECT_GT(vector3_distance(g_spawned[i], g_spawned[k]), AMBIENT_PEDS_FIRST_SPACING) << seed;
  }
}

TEST_F(ambient_pedestrians_test, the_spawn_direction_follows_the_turn_then_the_motion_of_the_camera) {
  const float a = 0.2f;  // about 11 degrees
  matrix33 turned_right;
  matrix33_from_forward(turned_right, {std::sin(a), 0, std::cos(a)});
  matrix33 turned_left;
  matrix33_from_forward(turned_left, {-std::sin(a), 0, std::cos(a)});
  const vector3 right = matrix33{}.right;
  const vector3 forward = matrix33{}.forward;
  const struct {
    const char* name;
    matrix33 now;
    vector3 moved;
    vector3 expected;
  } cases[] = {
      {"turning right", turned_right, {0, 0, 0}, vector3{turned_right.right.x, 0, turned_right.right.z}},
      {"turning left", turned_left, {0, 0, 0}, vector3{-turned_left.right.x, 0, -turned_left.right.z}},
      {"moved forward", matrix33{}, forward, forward},
      {"moved back", matrix33{}, forward * -1.0f, forward * -1.0f},
      {"moved right", matrix33{}, right, right},
      {"moved left", matrix33{}, right * -1.0f, right * -1.0f},
      {"still: the drawn axis", matrix33{}, {0, 0, 0}, right * -1.0f},
  };
  for (const auto& c : cases) {
    ambient_camera_view v;
    v.orientation = c.now;
    v.previous_position = {0, 0, 0};
    v.position = c.moved;
    const vector3 d = ambient_spawn_direction(v, [](int count) { return count - 1; });
    EXPECT_NEAR(vector3_distance(d, c.expected), 0.0f, 1e-4f) << c.name;
  }
}

}  // namespace
