// The ambient population manager: the per-frame order of its steps and their timers, what stops
// them (a match, the party mode, the mission switch for ambient vehicles, a mission's lock of the
// spawn types), and the type bookkeeping: slots, the district's group changing, retiring types whose
// characters are sent away, and the rotation that waits for them to go.
#include "ai/population/ambient_manager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ai/civilian/vehicle_use.h"
#include "ai/goals/goal_rules.h"
#include "ai/population/ambient_spawn_info.h"
#include "ai/population/navpoint_regions.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_helpers.h"
#include "ai/records/ambient_vehicle_task.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/population/pedestrian_navpoint.h"
#include "world/level_objects/navpoint.h"

namespace {

std::vector<std::string> g_steps;
bool g_active = true;
bool g_locked = false;
bool g_mission = false;
ambient_spawn_info g_district;

void step(const char* name) { g_steps.push_back(name); }

// Character types by slot: `kinds[slot]` types in each slot.
struct slot_types {
  character_info types[12];
  char names[12][16];
  int count = 0;
  const character_info* add(int slot) {
    character_info& t = types[count];
    snprintf(names[count], sizeof names[count], "kind %d", count);
    t.name = names[count];
    t.origin_district = slot;
    return &types[count++];
  }
};

spawn_group_human group_of(std::initializer_list<const character_info*> members) {
  spawn_group_human g;
  g.name = "test group";
  g.members = fixed_array<const character_info*>{g.storage, SPAWN_GROUP_MEMBERS_MAX};
  for (const character_info* m : members) g.members.items[g.members.count++] = m;
  return g;
}

class ambient_manager_test : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    g_steps.clear();
    g_active = true;
    g_locked = g_mission = false;
    g_district = ambient_spawn_info{};
    ambient_population_services& s = ambient_population_services_get();
    s.active = [] { return g_active; };
    s.mission_running = [] { return g_mission; };
    s.district = []() -> const ambient_spawn_info* { return &g_district; };
    s.types_locked = [] { return g_locked; };
    s.preload_humans = [] { step("preload humans"); };
    s.preload_vehicles = [] { step("preload vehicles"); };
    s.viewer_update = [] { step("viewer"); };
    s.despawn_pass = [] { step("despawn pass"); };
    s.walk_distances_update = [] { step("walk distances"); };
    s.culling_update = [] { step("culling"); };
    s.peds_update = [] { step("pedestrians"); };
    s.vehicles_update = [] { step("vehicles"); };
    s.peds_initial_spawn = [] { step("first batch"); };
    navpoint_regions_clear();
    ambient_population_set_enabled(true);
    ambient_population_reset();
  }
  void TearDown() override {
    ambient_population_services_reset();
    ambient_population_reset();
    navpoint_regions_clear();
    awareness_test::TearDown();
  }
  // An ambient character of the type that the population may send away.
  npc* walker(const character_info* type, vector3 offset = {}) {
    npc* n = thinker(offset);
    if (!n) return nullptr;
    n->info = type;
    n->npc_flags[0] |= NPC_F0_AMBIENT_PEDESTRIAN;
    n->flags_d |= OBJECT_D_DESPAWNABLE;
    return n;
  }
  static bool sent_away(const npc* n) { return ai_npc_flag_get(n, AI_NF_DESPAWN_REQUESTED); }
  // A pedestrian network of two navpoints beside the player, so that the rotation may run.
  void network_here() {
    navpoint* a = pedestrian_navpoint_make(w_, zone_, origin_ + vector3{0, 0, 5});
    navpoint* b = pedestrian_navpoint_make(w_, zone_, origin_ + vector3{10, 0, 5});
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(navpoint_link(a, b, false));
    navpoint_regions_zone_loaded(zone_);
    ASSERT_GT(navpoint_regions_count(), 0);
  }
  void frame(int ms = 33) {
    ambient_population_update();
    awareness_testing::advance_ms(ms);
  }
  slot_types kinds_;
};

TEST_F(ambient_manager_test, a_frame_runs_its_steps_in_order_and_the_spawners_take_turns) {
  frame();
  const std::vector<std::string> first = {"viewer",           "despawn pass", "walk distances", "preload humans",
                                          "preload vehicles", "culling",      "pedestrians"};
  EXPECT_EQ(g_steps, first);
  g_steps.clear();
  frame();
  const std::vector<std::string> second = {"viewer", "preload humans", "preload vehicles", "culling", "vehicles"};
  EXPECT_EQ(g_steps, second) << "the timed steps wait for their timers";
  // Within 500 ms the despawn pass and the walking distances come round again, each once or twice.
  g_steps.clear();
  for (int i = 0; i < 15; ++i) frame();
  const auto count = [](const char* name) { return std::count(g_steps.begin(), g_steps.end(), name); };
  EXPECT_GE(count("despawn pass"), 1);
  EXPECT_LE(count("despawn pass"), 2);
  EXPECT_GE(count("walk distances"), 1);
  EXPECT_EQ(count("pedestrians"), count("vehicles") + 1);
}

TEST_F(ambient_manager_test, what_stops_the_preloads_and_the_whole_update) {
  const struct {
    const char* name;
    bool active, locked, vehicles_disabled, enabled;
    bool preloads, spawners;
  } cases[] = {
      {"single player", true, false, false, true, true, true},
      {"a match or the party mode", false, false, false, true, false, false},
      {"the types locked for a mission", true, true, false, true, false, true},
      {"ambient vehicles disabled", true, false, true, true, false, true},
      {"switched off", true, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    ambient_population_reset();
    g_active = c.active;
    g_locked = c.locked;
    ambient_vehicles_set_disabled(c.vehicles_disabled);
    ambient_population_set_enabled(c.enabled);
    g_steps.clear();
    frame();
    const auto has = [](const char* name) { return std::find(g_steps.begin(), g_steps.end(), name) != g_steps.end(); };
    EXPECT_EQ(has("preload humans"), c.preloads) << c.name;
    EXPECT_EQ(has("preload vehicles"), c.preloads) << c.name;
    EXPECT_EQ(has("pedestrians"), c.spawners) << c.name;
    EXPECT_EQ(has("viewer"), c.active) << c.name << ": the viewer is kept while the game runs the population";
  }
  // The switch lasts until the next world load.
  ambient_population_set_enabled(true);
  g_active = true;
  g_locked = false;
  ambient_vehicles_set_disabled(true);
  ambient_population_reset();
  EXPECT_FALSE(ambient_vehicles_disabled());
}

TEST_F(ambient_manager_test, the_start_of_play_sets_the_types_up_and_places_the_first_batch_in_single_player_only) {
  const character_info* a = kinds_.add(1);
  spawn_group_human g = group_of({a});
  g_district.npc_spawn_group = &g;
  g_active = false;
  ambient_population_start();
  EXPECT_TRUE(g_steps.empty());
  EXPECT_EQ(ambient_current_types().count, 0);
  g_active = true;
  ambient_population_start();
  const std::vector<std::string> steps = {"preload humans", "preload vehicles", "first batch"};
  EXPECT_EQ(g_steps, steps);
  EXPECT_TRUE(ambient_type_is_current(a));
}

TEST_F(ambient_manager_test, the_current_list_takes_two_common_types_then_the_district_slots_in_turn) {
  // One common type gives none; two or more give the first two; the slots 1.. follow pass by pass.
  const character_info* c1 = kinds_.add(0);
  const character_info* c2 = kinds_.add(0);
  const character_info* c3 = kinds_.add(0);
  const character_info* s1a = kinds_.add(1);
  const character_info* s1b = kinds_.add(1);
  const character_info* s2 = kinds_.add(2);
  const character_info* special = kinds_.add(-1);
  spawn_group_human lone = group_of({c1, s2, special});
  g_district.npc_spawn_group = &lone;
  ambient_kinds_update();
  EXPECT_EQ(ambient_current_types().count, 1);
  EXPECT_TRUE(ambient_type_is_current(s2));
  EXPECT_FALSE(ambient_type_is_current(c1)) << "a single common type is not used";
  EXPECT_FALSE(ambient_type_is_current(special)) << "a type without a slot takes no part";
  spawn_group_human busy = group_of({c1, c2, c3, s1a, s1b, s2});
  g_district.npc_spawn_group = &busy;
  ambient_kinds_update();
  const fixed_array<const character_info*>& now = ambient_current_types();
  ASSERT_EQ(now.count, 5);
  EXPECT_EQ(ambient_group_slot(now.items[0]), 0);
  EXPECT_EQ(ambient_group_slot(now.items[1]), 0);
  EXPECT_EQ(ambient_group_slot(now.items[2]), 1) << "pass 0: slot 1, then slot 2";
  EXPECT_EQ(now.items[3], s2);
  EXPECT_EQ(ambient_group_slot(now.items[4]), 1) << "pass 1: slot 1's second type";
  EXPECT_EQ(ambient_current_human_group(), &busy);
}

TEST_F(ambient_manager_test, a_district_without_the_slot_2_types_drops_them_and_sends_their_characters_away) {
  local_player({0, 0, -40});
  const character_info* s1 = kinds_.add(1);
  const character_info* s2 = kinds_.add(2);
  spawn_group_human both = group_of({s1, s2});
  spawn_group_human only_slot_1 = group_of({s1});
  g_district.npc_spawn_group = &both;
  ambient_kinds_update();
  ASSERT_TRUE(ambient_type_is_current(s2));
  npc* stays = walker(s1, {5, 0, 0});
  npc* goes = walker(s2, {8, 0, 0});
  npc* kept = walker(s2, {11, 0, 0});
  kept->flags_d &= static_cast<uint8_t>(~OBJECT_D_DESPAWNABLE);  // a character the mission keeps
  ASSERT_TRUE(stays && goes && kept);
  ambient_kinds_update();
  EXPECT_FALSE(sent_away(goes)) << "the types stay while the district stays";
  g_district.npc_spawn_group = &only_slot_1;
  ambient_kinds_update();
  EXPECT_FALSE(ambient_type_is_current(s2));
  EXPECT_TRUE(ambient_type_is_retiring(s2));
  EXPECT_TRUE(ambient_type_is_current(s1));
  EXPECT_TRUE(sent_away(goes));
  EXPECT_FALSE(sent_away(stays));
  EXPECT_FALSE(sent_away(kept));
}

TEST_F(ambient_manager_test, no_type_rotates_while_a_character_of_a_retiring_type_is_in_the_world) {
  local_player({0, 0, -10});
  network_here();
  const character_info* s1a = kinds_.add(1);
  const character_info* s1b = kinds_.add(1);
  const character_info* s2 = kinds_.add(2);
  const character_info* s3 = kinds_.add(3);
  spawn_group_human g = group_of({s1a, s2, s3});
  g_district.npc_spawn_group = &g;
  ambient_kinds_update();  // the group is new: no rotation
  ASSERT_EQ(ambient_current_types().count, 3);
  // The group gains a second slot-1 type: the next bookkeeping step rotates slot 1, the only slot
  // with another type to take its place, whatever the cursor; its characters are sent away.
  g.members.items[g.members.count++] = s1b;
  npc* old = walker(s2, {5, 0, 0});
  npc* retiring = walker(s1a, {8, 0, 0});
  ASSERT_TRUE(old && retiring);
  ambient_kinds_update();
  EXPECT_EQ(ambient_population_counts_get().rotations, 1);
  EXPECT_EQ(ambient_rotation_cursor(), 2);
  EXPECT_FALSE(ambient_type_is_current(s1a));
  EXPECT_TRUE(ambient_type_is_current(s1b));
  EXPECT_TRUE(ambient_type_is_retiring(s1a));
  EXPECT_TRUE(sent_away(retiring));
  EXPECT_FALSE(sent_away(old)) << "a current type's character stays";
  // While that character is in the world nothing rotates.
  for (int i = 0; i < 4; ++i) ambient_kinds_update();
  EXPECT_EQ(ambient_population_counts_get().rotations, 1);
  object_destroy_by_handle(retiring->handle, w_, false);
  world_run_pending(w_, 1);
  // Once it is gone (and its type no longer retiring) slot 1 rotates again.
  ambient_kinds_update();
  ambient_kinds_update();
  EXPECT_EQ(ambient_population_counts_get().rotations, 2);
  EXPECT_TRUE(ambient_type_is_current(s1a));
}

TEST_F(ambient_manager_test, a_slot_whose_group_has_a_single_type_never_rotates_its_streets_empty) {
  local_player({0, 0, -10});
  network_here();
  const character_info* only = kinds_.add(1);
  spawn_group_human g = group_of({only});
  g_district.npc_spawn_group = &g;
  walker(only, {5, 0, 0});
  for (int i = 0; i < 20; ++i) ambient_kinds_update();
  EXPECT_TRUE(ambient_type_is_current(only));
  EXPECT_EQ(ambient_population_counts_get().rotations, 0);
}

// The exit line's counts follow the pedestrians the spawner made: one who boards a car or dies is
// neither culled nor spawned again, a car's rider who gets out is none of them, one removed from
// the world is culled.
TEST_F(ambient_manager_test, the_pedestrians_spawned_are_those_culled_live_or_lying_dead) {
  const character_info* kind = kinds_.add(1);
  ambient_population_counts& counts = ambient_population_counts_get();
  const auto made = [&](vector3 offset) {
    npc* n = walker(kind, offset);
    if (n && n->ai_info) n->ai_info->pedestrian.flags |= AI_PED_AMBIENT | AI_PED_MADE_ON_FOOT;
    ++counts.peds_spawned;  // as the spawner counts it
    return n;
  };
  npc* boards = made({2, 0, 0});
  npc* dies = made({4, 0, 0});
  npc* leaves = made({6, 0, 0});
  npc* stays = made({8, 0, 0});
  npc* rider = walker(kind, {10, 0, 0});
  ASSERT_TRUE(boards && dies && leaves && stays && rider && rider->ai_info && boards->ai_info);
  rider->ai_info->pedestrian.flags |= AI_PED_AMBIENT | AI_PED_VEHICLE_RIDER;
  frame();
  EXPECT_EQ(counts.peds_culled, 0);
  // Frame by frame: the rider gets out on foot, one boards a car, one is killed, one is removed.
  rider->ai_info->pedestrian.flags &= static_cast<uint16_t>(~AI_PED_VEHICLE_RIDER);
  frame();
  boards->ai_info->pedestrian.flags |= AI_PED_VEHICLE_RIDER;
  frame();
  dies->hit_points = 0.0f;
  frame();
  object_destroy_by_handle(leaves->handle, w_, false);
  world_run_pending(w_, 1);
  frame();
  EXPECT_EQ(counts.peds_spawned, 4);
  EXPECT_EQ(counts.peds_culled, 1) << "only the one removed left";
  EXPECT_EQ(ambient_peds_made_live(), 2) << "the one on foot and the one riding";
  EXPECT_EQ(counts.peds_spawned, counts.peds_culled + ambient_peds_made_live() + 1) << "and one lies dead";
}

TEST_F(ambient_manager_test, the_bookkeeping_rests_while_a_mission_runs) {
  const character_info* a = kinds_.add(1);
  spawn_group_human g = group_of({a});
  g_district.npc_spawn_group = &g;
  g_mission = true;
  ambient_kinds_update();
  EXPECT_EQ(ambient_current_types().count, 0);
  g_mission = false;
  ambient_kinds_update();
  EXPECT_EQ(ambient_current_types().count, 1);
}

}  // namespace
