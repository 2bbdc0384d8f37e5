// Paying the standard rewards in the bed's district to a local player: the VIZ control goes down,
// the morale up, the salvage grows to at most 30000 with the HUD's salvage icon, each part only
// when it is not 0; a match pays nothing; the exit line counts the payments.
#include "activities/standard_rewards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activities/activity_exit_line.h"
#include "activities/activity_manager.h"
#include "app/match_state.h"
#include "characters/player.h"
#include "characters/player_pool.h"
#include "services/interface_services.h"
#include "tests/activities/activity_bed.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/territories.h"

namespace activity_testing {
namespace {

// Runs a table of rewards through standard_rewards_apply and checks after each row the return
// value, the player's salvage, the district's control and morale, and the icons shown. The fixture
// makes a pool player the local one, since the salvage goes to that player, and catches the icon
// calls in a list reached through g_icons. Payments are counted along the way and compared at the
// end with the activity totals and the exit line.
std::vector<std::string>* g_icons = nullptr;
void icon(const char* name, int amount, int total, bool) {
  if (g_icons) g_icons->push_back(std::string(name) + " " + std::to_string(amount) + " " + std::to_string(total));
}

class standard_rewards_paid : public activity_bed {
 protected:
  void SetUp() override {
    activity_bed::SetUp();
    interface_services_reset();
    interface_services_get().pickup_icon = icon;
    g_icons = &icons_;
    player_ = player_pool_alloc();
    ASSERT_NE(player_, nullptr);
    player_set_local(player_);
  }
  void TearDown() override {
    g_icons = nullptr;
    interface_services_reset();
    // The local player is forgotten before its slot goes back to the pool, so it never refers to a
    // freed player.
    player_forget_local();
    player_pool_free(player_);
    activity_bed::TearDown();
  }
  std::vector<std::string> icons_;
  player* player_ = nullptr;
};

TEST_F(standard_rewards_paid, each_part_is_paid_when_not_zero_and_the_salvage_stops_at_30000) {
  // 28000 + 5000 would be 33000, so the salvage stops at 30000, yet the icon still gets the full
  // 5000 offered. Control falls from 10 to 5, while morale rises to 110, past 100.
  const struct {
    const char* what;
    standard_rewards rewards;
    int32_t salvage_before;
    bool paid;
    int32_t salvage_after;
    float control_after;
    float morale_after;
    std::vector<std::string> icons;
  } cases[] = {
      {"salvage to the cap", {0.0f, 0.0f, 5000}, 28000, true, 30000, 10.0f, 100.0f, {"ui_hud_icon_salvage 5000 30000"}},
      {"salvage", {0.0f, 0.0f, 200}, 100, true, 300, 10.0f, 100.0f, {"ui_hud_icon_salvage 200 300"}},
      {"control and morale", {5.0f, 10.0f, 0}, 100, true, 100, 5.0f, 110.0f, {}},
      {"nothing", {0.0f, 0.0f, 0}, 100, false, 100, 10.0f, 100.0f, {}},
  };
  int payments = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    icons_.clear();
    district_record(DISTRICT_HILLS)->control = 10.0f;
    district_record(DISTRICT_HILLS)->morale = 100.0f;
    player_->meta.salvage = c.salvage_before;
    EXPECT_EQ(standard_rewards_apply(DISTRICT_HILLS, c.rewards), c.paid);
    // The bool adds 0 or 1, so three of the four rows count.
    payments += c.paid;
    EXPECT_EQ(player_->meta.salvage, c.salvage_after);
    EXPECT_FLOAT_EQ(district_record(DISTRICT_HILLS)->control, c.control_after);
    EXPECT_FLOAT_EQ(district_record(DISTRICT_HILLS)->morale, c.morale_after);
    EXPECT_EQ(icons_, c.icons);
  }
  EXPECT_EQ(activity_totals_get().rewards_paid, payments);
  char line[640];
  activity_exit_line_text(line, sizeof line);
  EXPECT_NE(std::string(line).find(", rewards paid " + std::to_string(payments)), std::string::npos) << line;
  // A match pays nothing.
  g_multi_match.network_mode = 1;
  EXPECT_FALSE(standard_rewards_apply(DISTRICT_HILLS, {5.0f, 10.0f, 200}));
  g_multi_match = multi_match_state{};
  EXPECT_EQ(player_->meta.salvage, 100);
  EXPECT_EQ(activity_totals_get().rewards_paid, payments);
}

}  // namespace
}  // namespace activity_testing
