// The allied fighters' help under a driven clock: the alert, support, nearby-VIZ and on-foot gates,
// the entry chosen by the support, the squad by road 150..250 m away with Defend orders on the
// player, the release at green with its cooldown, and the arrival message once within 60 m.
#include "ai/campaign/allied_reinforcements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/campaign/campaign_services.h"
#include "characters/teams.h"
#include "tests/ai/civilian/amb_viz_bed.h"
#include "world/level_objects/squad_definitions.h"

namespace allied_reinforcement_cases {
namespace {

using amb_viz_testing::amb_viz_bed;
using ambient_vehicle_testing::advance_ms;

// Puts a player on a straight road with VIZ soldiers close by, runs the reinforcement turn every
// half second of game time, and watches which squad the shared state holds. The sources the turn
// consults are replaced by small functions over two globals, so a case changes support or
// permission by assignment. SQUADS defines the squads, and the entries tie a squad's name to the
// support it needs and its cooldown. The squad is looked up again by its handle, so a destroyed
// one reads as null.
float g_morale = 1.0f;
bool g_activities_allow = true;
float morale() { return g_morale; }
bool activities() { return g_activities_allow; }
int base_game() { return -1; }
// Reports no district and leaves both outputs unwritten, so a caller must check the result before
// reading them.
bool no_district(float*, float*) { return false; }

constexpr const char* SQUADS =
    "<root><Table>"
    "<Squads><Name>fighters</Name><team_name>Korid</team_name><member_count>2</member_count></Squads>"
    "<Squads><Name>veterans</Name><team_name>Korid</team_name><member_count>2</member_count></Squads>"
    "</Table></root>";

// The threshold is written in percent while the support is a fraction, so 50 is met from 0.5 up.
std::string entry(const char* squad, int morale_percent, int respawn_s) {
  return std::string("<korrid_reinforcement_info><Name>") + squad + "</Name><morale_level>" +
         std::to_string(morale_percent) + "</morale_level><respawn_delay>" + std::to_string(respawn_s) +
         "</respawn_delay></korrid_reinforcement_info>";
}

class allied_reinforcements_test : public amb_viz_bed {
 protected:
  void SetUp() override {
    amb_viz_bed::SetUp();
    squad_definitions_load_text(SQUADS);
    player_->team = 0;
    g_morale = 1.0f;
    g_activities_allow = true;
    allied_reinforcement_sources_get() = {activities, base_game, morale, no_district};
    campaign_notices_clear();
    // Needs the player that the base SetUp creates, so it cannot move above that call.
    road_through_player(0.0f, 300.0f, 10.0f);
    korrid_reinforcements_reset();
    entries(entry("fighters", 25, 30) + entry("veterans", 50, 120));
  }
  void TearDown() override {
    korrid_reinforcements_reset();
    reinforcement_tables_clear();
    allied_reinforcement_sources_reset();
    amb_viz_bed::TearDown();
  }
  static void entries(const std::string& rows) {
    xml_node* t = xtbl_open_text(("<root><Table>" + rows + "</Table></root>").c_str());
    ASSERT_NE(t, nullptr);
    korrid_reinforcement_read(t, -1);
    xtbl_close(t);
  }
  void viz_soldiers(int count) {
    for (int i = 0; i < count; ++i) {
      npc* n = thinker({10.0f + 5.0f * i, 0.0f, 10.0f});
      ASSERT_NE(n, nullptr);
      n->team = TEAM_VIZ;
      soldiers_.push_back(n);
    }
  }
  // Destroying only queues the removal. The pending pass completes it, so the next row's soldier
  // count starts from nothing.
  void soldiers_clear() {
    for (npc* n : soldiers_) object_destroy(n, w_, false);
    soldiers_.clear();
    if (object_squad* s = squad()) squad_destroy(s);
    world_run_pending(w_, PENDING_DELETE);
  }
  std::vector<npc*> soldiers_;
  static object_squad* squad() { return squad_from_handle(korrid_reinforcement_state().squad); }
  static const char* squad_name() {
    object_squad* s = squad();
    return s && s->definition ? s->definition->name : "";
  }
  // Runs the turn every 500 ms for `ms`.
  static void run(int alert, int ms) {
    for (int t = 0; t < ms; t += 500) {
      // The turn comes before the clock step, so run(2, 500) is exactly one turn at the present
      // time, and a run of 119000 ms makes its last turn 118.5 s after its first.
      korrid_reinforcements_run(alert);
      advance_ms(500);
    }
  }
};

TEST_F(allied_reinforcements_test, help_comes_only_above_yellow_with_support_viz_near_and_the_player_on_foot) {
  struct row {
    const char* name;
    int alert;
    float morale;
    int viz;
    bool allowed;
    const char* comes;  // the squad definition that comes, "" none
  };
  // At 60 % both entries qualify and the one with the higher threshold, 50, wins; 30 % meets just
  // the 25, and 20 % meets neither. The remaining rows fail one gate each with full support.
  const row rows[] = {
      {"yellow", 1, 1.0f, 2, true, ""},
      {"support 60 %", 2, 0.6f, 2, true, "veterans"},
      {"support 30 %", 3, 0.3f, 2, true, "fighters"},
      {"support 20 %", 2, 0.2f, 2, true, ""},
      {"one soldier near", 2, 1.0f, 1, true, ""},
      {"activity refuses", 2, 1.0f, 2, false, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    korrid_reinforcements_reset();
    g_morale = r.morale;
    g_activities_allow = r.allowed;
    viz_soldiers(r.viz);
    run(r.alert, 500);
    EXPECT_STREQ(squad_name(), r.comes);
    // Has to come before the next row's reset, because the squad is found through the handle still
    // held in the state.
    soldiers_clear();
  }
}

TEST_F(allied_reinforcements_test, nothing_comes_while_the_player_drives) {
  viz_soldiers(2);
  vehicle* v = car({0.0f, 0.0f, 5.0f});
  ASSERT_NE(v, nullptr);
  player_->vehicle_handle = v->handle;
  run(2, 2000);
  EXPECT_EQ(squad(), nullptr);
  // Nothing was sent while driving, so no cooldown stands in the way and one turn is enough.
  player_->vehicle_handle = OBJECT_HANDLE_NONE;
  run(2, 500);
  EXPECT_NE(squad(), nullptr);
}

TEST_F(allied_reinforcements_test, the_squad_comes_by_road_to_defend_the_player) {
  viz_soldiers(2);
  run(2, 500);
  object_squad* s = squad();
  ASSERT_NE(s, nullptr);
  // Compared as squares to match the limits: 150..250 m is 22500..62500.
  const float d = vector3_distance_squared(s->position, player_->position);
  EXPECT_GT(d, ALLIED_SPAWN_MIN_SQUARED);
  EXPECT_LT(d, ALLIED_SPAWN_MAX_SQUARED);
  EXPECT_NEAR(s->position.z, player_->position.z, 0.01f);  // on the road through the player
  const orders* o = squad_get_orders(s);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->kind, ALLIED_ORDERS_DEFEND);
  EXPECT_EQ(o->target, player_->handle);
  EXPECT_EQ(korrid_reinforcement_state().sent, 1);
  // No second squad while this one is out.
  run(2, 3000);
  EXPECT_EQ(squad(), s);
  EXPECT_EQ(korrid_reinforcement_state().sent, 1);
}

TEST_F(allied_reinforcements_test, released_at_green_no_help_comes_for_the_entrys_respawn_delay) {
  g_morale = 0.6f;  // the veterans, 120 s
  viz_soldiers(2);
  run(2, 500);
  object_squad* s = squad();
  ASSERT_NE(s, nullptr);
  run(0, 500);
  // Release drops the handle from the state and starts the cooldown.
  EXPECT_EQ(korrid_reinforcement_state().squad, OBJECT_HANDLE_NONE);
  EXPECT_EQ(korrid_reinforcement_state().released, 1);
  if (squad_from_handle(s->handle)) squad_destroy(s);
  world_run_pending(w_, PENDING_DELETE);
  // The release happened 0.5 s before this run, so its last turn is 119 s after it, still inside
  // the 120 s. The next run's turns at 119.5, 120 and 120.5 s cross the limit.
  run(2, 119000);
  EXPECT_EQ(squad(), nullptr);
  run(2, 1500);
  EXPECT_NE(squad(), nullptr);
}

TEST_F(allied_reinforcements_test, a_lost_squad_ends_the_help_and_its_cooldown_runs_from_its_last_upkeep) {
  viz_soldiers(2);
  run(2, 500);  // at full support the veterans come, 120 s
  object_squad* s = squad();
  ASSERT_NE(s, nullptr);
  run(2, 10000);
  squad_destroy(s);
  world_run_pending(w_, PENDING_DELETE);
  // These turns reach 129 s after the squad came but just 119 s after its last upkeep. A cooldown
  // counted from the arrival would have ended within this run and sent a squad too early.
  run(2, 119000);
  EXPECT_EQ(squad(), nullptr);
  run(2, 1500);
  EXPECT_NE(squad(), nullptr);
}

TEST_F(allied_reinforcements_test, the_arrival_message_is_shown_once_and_only_within_60_m) {
  viz_soldiers(2);
  run(2, 500);
  object_squad* s = squad();
  ASSERT_NE(s, nullptr);
  run(2, 2000);
  EXPECT_EQ(campaign_notices_get().hud_messages, 0);
  // Moved by hand to a metre inside the limit. The run before it, with the squad still far off,
  // must show nothing.
  s->position = player_->position + vector3{59.0f, 0.0f, 0.0f};
  run(2, 2000);
  EXPECT_EQ(campaign_notices_get().hud_messages, 1);
  EXPECT_STREQ(campaign_notices_get().last_message, ALLIED_MESSAGE);
  EXPECT_EQ(korrid_reinforcement_state().messages, 1);
  run(2, 2000);
  EXPECT_EQ(campaign_notices_get().hud_messages, 1);
}

TEST_F(allied_reinforcements_test, the_switch_and_the_vururedo_side) {
  viz_soldiers(2);
  korrid_reinforcements_set_disabled(true);
  run(3, 2000);
  EXPECT_EQ(squad(), nullptr);
  korrid_reinforcements_set_disabled(false);
  // On the vururedo side the support is the weakness of the VIZ's control.
  player_->team = ALLIED_VURUREDO_TEAM;
  // Support here is one minus control over its maximum: 1 - 80/100 = 0.2, below the fighters' 25
  // %. Control of 150 out of 100 would give -0.5 and is held at 0, and a missing district also
  // counts as 0.
  allied_reinforcement_sources_get().district_viz_control = [](float* c, float* m) {
    *c = 80.0f;
    *m = 100.0f;
    return true;
  };
  EXPECT_NEAR(korrid_support_level(), 0.2f, 1e-5f);
  run(2, 500);
  EXPECT_EQ(squad(), nullptr);  // 20 % backs no entry
  allied_reinforcement_sources_get().district_viz_control = [](float* c, float* m) {
    *c = 150.0f;
    *m = 100.0f;
    return true;
  };
  EXPECT_EQ(korrid_support_level(), 0.0f);
  allied_reinforcement_sources_get().district_viz_control = no_district;
  EXPECT_EQ(korrid_support_level(), 0.0f);
}

}  // namespace
}  // namespace allied_reinforcement_cases
