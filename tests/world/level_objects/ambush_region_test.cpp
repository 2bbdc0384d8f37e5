// Ambush regions: the enter and exit events, the trigger by probability with its squad count, the
// end at 400 m, the block while a mission runs, and the night rule.
#include <vector>

#include "app/calendar.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "services/activity_services.h"
#include "services/script_services.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/level_objects/ambush_region.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/script_event_ids.h"

namespace {

// The service hooks set in SetUp are lambdas that capture nothing, so the events they record and
// the answer they give live at file scope and are reset for each test.
std::vector<int> g_events;
bool g_mission = false;

class ambush_region_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    g_events.clear();
    g_mission = false;
    script_services_get().raise_event = [](int event, uint32_t, uint32_t) { g_events.push_back(event); };
    activity_services_get().mission_or_modal_running = [] { return g_mission; };
    squad_tables_clear();
    xml_node* t = xtbl_open_text(
        "<root><Table><Squads><Name>amb</Name><team_name>Vururedo</team_name><member_count>2</member_count></Squads></"
        "Table></root>");
    ASSERT_NE(t, nullptr);
    squad_definitions_load_from(t);
    xtbl_close(t);
    // The player starts at z -100, well outside the region's box of 10 to each side, so the first
    // step inside counts as entering.
    player_ = probe({0, 0, -100}, zone_);
    local_player_set_handle(player_->handle);
    // A fixed seed makes the random choices of the ambush the same in each run.
    random_seed(7);
  }
  void TearDown() override {
    // The local player's handle is dropped before the world that holds the probe is torn down.
    local_player_set_handle(OBJECT_HANDLE_NONE);
    script_services_reset();
    level_area_hooks_reset();
    // Only this one entry was replaced, so only it is put back to its default, while the script
    // services are reset as a whole.
    activity_services_get().mission_or_modal_running = activity_services_defaults().mission_or_modal_running;
    road_world::TearDown();
    squad_tables_clear();
  }

  // The squad spawn nodes are made as children of the region, 3 m apart along x. They need the
  // squad "amb" from SetUp, and the region must exist first to be their parent.
  vururedo_ambush_region* region(float day_probability, int32_t min_squads, int32_t max_squads, int nodes) {
    prop_block block;
    place(&block, {0, 0, 0});
    const float bb[6] = {-10, -5, -10, 10, 5, 10};
    prop_block_set_value(&block, pk_bb.hash, bb, 24);
    prop_block_set_value(&block, pk_day_trigger_prob.hash, &day_probability, 4);
    prop_block_set_value(&block, pk_min_ambush_squads.hash, &min_squads, 4);
    prop_block_set_value(&block, pk_max_ambush_squads.hash, &max_squads, 4);
    vururedo_ambush_region* r = ambush_region_from_object(make("vururedo_ambush_region", &block));
    EXPECT_NE(r, nullptr) << thread_scratch_text();
    for (int i = 0; r && i < nodes; ++i) {
      prop_block node;
      place(&node, {static_cast<float>(i * 3), 0, 5});
      prop_block_add_string("amb", &node, pk_squad_def);
      EXPECT_NE(object_create(w_, class_id("object_squad_spawn_node"), &node, zone_, r->handle), nullptr)
          << thread_scratch_text();
    }
    return r;
  }

  // Counts the children whose squad handle leads to a live squad. Children that are not squad
  // spawn nodes, and nodes that have not spawned, add nothing.
  int squads_spawned(vururedo_ambush_region* r) {
    int n = 0;
    for (object* c = r->first_child; c; c = object_next_child(r, c)) {
      const object_squad_spawn_node* node = squad_spawn_node_from_object(c);
      n += node && squad_from_handle(node->squad) != nullptr;
    }
    return n;
  }

  // Moves the player directly and runs one update pass, so each call is one step of the region's
  // logic.
  void walk_to(vector3 at) {
    player_->position = at;
    ambush_regions_update_pass();
  }

  probe_object* player_ = nullptr;
};

// Three passes give two events: the second step is still inside the box and raises nothing, and z
// 30 lies beyond its edge at 10. The probability of 0 keeps an ambush from starting.
TEST_F(ambush_region_test, walking_in_raises_20_once_and_walking_out_21) {
  ASSERT_NE(region(0.0f, 0, 0, 0), nullptr);
  walk_to({0, 0, 0});
  walk_to({1, 0, 1});
  walk_to({0, 0, 30});
  EXPECT_EQ(g_events, (std::vector<int>{SCRIPT_EVENT_ENTER_TRIGGER_REGION, SCRIPT_EVENT_EXIT_TRIGGER_REGION}));
}

TEST_F(ambush_region_test, by_day_with_certainty_at_most_two_of_five_squads_spawn_and_end_at_400_m) {
  // Noon makes the day probability count, which is the only one the region is given. At 1.0 the
  // trigger does not depend on chance, though the squad count between 1 and 2 still does.
  clock_hour = 12;
  vururedo_ambush_region* r = region(1.0f, 1, 2, 5);
  ASSERT_NE(r, nullptr);
  walk_to({0, 0, 0});
  ASSERT_EQ(r->ambush_flags & AMBUSH_RUNNING, AMBUSH_RUNNING);
  const int spawned = squads_spawned(r);
  EXPECT_GE(spawned, 1);
  EXPECT_LE(spawned, 2);
  // The player drives 400 m away: the next timed update asks for the end, the one after winds the
  // squads down.
  walk_to({0, 0, 420});
  // Setting the timer to 0 makes the timed update due in the next pass, so the test does not have
  // to wait.
  timestamp_set(r->update_timer, 0);
  walk_to({0, 0, 420});
  EXPECT_EQ(r->ambush_flags & AMBUSH_END_REQUESTED, AMBUSH_END_REQUESTED);
  timestamp_set(r->update_timer, 0);
  walk_to({0, 0, 420});
  // Nodes that never spawned have no live squad and are passed over.
  for (object* c = r->first_child; c; c = object_next_child(r, c)) {
    const object_squad* s = squad_from_handle(squad_spawn_node_from_object(c)->squad);
    // Released, or, still virtual without orders, destroyed.
    if (s) {
      EXPECT_TRUE((s->squad_flags & SQUAD_RELEASED) || s->is_being_destroyed());
    }
  }
  EXPECT_EQ(r->ambush_flags & AMBUSH_RUNNING, 0u);
}

TEST_F(ambush_region_test, while_a_mission_runs_nothing_is_raised_and_a_running_ambush_winds_down) {
  clock_hour = 12;
  // With the minimum and maximum both 2 and two nodes, the squad count is not left to chance.
  vururedo_ambush_region* r = region(1.0f, 2, 2, 2);
  ASSERT_NE(r, nullptr);
  walk_to({0, 0, 0});
  ASSERT_EQ(r->ambush_flags & AMBUSH_RUNNING, AMBUSH_RUNNING);
  // Drops the event raised on entering, so that the list shows only what happens during the
  // mission.
  g_events.clear();
  g_mission = true;
  // Leaves and enters the box again, which would raise an exit and an enter event if no mission
  // were running.
  walk_to({0, 0, 50});
  walk_to({0, 0, 0});
  EXPECT_TRUE(g_events.empty());
  // No timer was set by hand here, unlike in the 400 m test, so the wind-down during a mission
  // does not wait for the timed update.
  EXPECT_EQ(r->ambush_flags & AMBUSH_RUNNING, 0u);
}

TEST_F(ambush_region_test, the_night_is_hours_22_to_1) {
  // The night wraps past midnight and covers 22, 23, 0 and 1, so 21 and 2 are the nearest hours
  // that count as day.
  for (int hour = 0; hour < 24; ++hour) EXPECT_EQ(ambush_is_night(hour), hour >= 22 || hour <= 1) << hour;
}

}  // namespace
