// The aim drift table: stored values, profiles that do not count, reloads in place and the room
// for content packages.
#include "weapons/aim_drift.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/table_check.h"
#include "base/xtbl.h"
#include "tests/app/table_fixture.h"

namespace {

// The maximum is a parameter, passed as text, so that the reload test can change it from 6 to 9;
// the other limits are fixed here.
std::string error_group(const std::string& max_degrees = "6") {
  return "<Error><MinDegrees>0.5</MinDegrees><MaxDegrees>" + max_degrees +
         "</MaxDegrees><GrowRate>2</GrowRate><DecayRate>1</DecayRate><PosVertScale>0.5</PosVertScale>"
         "<NegVertScale>1</NegVertScale><MaxVertMeters>1.5</MaxVertMeters></Error>";
}

// An empty bonuses string leaves out an optional group. An empty error string leaves out a
// required one, and the reader then reports a problem and drops the profile.
std::string profile(const std::string& name, int acquire_ms = 1500, const std::string& bonuses = "",
                    const std::string& error = error_group()) {
  return "<Profile><Name>" + name + "</Name><Acquire><Time>" + std::to_string(acquire_ms) +
         "</Time><Penalty>1.5</Penalty></Acquire><DirectionChange><MinTime>400</MinTime><MaxTime>1200</MaxTime>"
         "</DirectionChange><Penalties><Offscreen>2</Offscreen><Player>1</Player><Player_in_cover>1.5"
         "</Player_in_cover><MySpeed>0.5</MySpeed><TargetSpeed>0.25</TargetSpeed></Penalties>" +
         bonuses + error + "</Profile>";
}

// One table serves all reads of a test, so a reload or package read works on the profiles that an
// earlier fresh read left.
class aim_drift_test : public ::testing::Test {
 protected:
  void SetUp() override { aim_drift_table_clear(*table_); }

  // Returns the number of problems counted, or -1 when the text does not parse. The reader has to
  // return true even when it refuses a profile, so refusals show in the count and in the first
  // message kept for the test.
  int read(const std::string& records, aim_drift_load_kind kind) {
    xml_node* parsed = xtbl_open_text(table_test::table_text(records).c_str());
    EXPECT_NE(parsed, nullptr);
    if (!parsed) return -1;
    table_problems problems{"aim drift table", "dlc01_aim_drift.xtbl"};
    EXPECT_TRUE(aim_drift_read(*table_, parsed, kind, problems));
    xtbl_close(parsed);
    last_problem_ = problems.first;
    return problems.count;
  }
  const aim_drift_profile* find(const char* name) { return aim_drift_table_find(*table_, name); }

  std::unique_ptr<aim_drift_table> table_ = std::make_unique<aim_drift_table>();
  std::string last_problem_;
};

TEST_F(aim_drift_test, a_profile_keeps_its_values_and_bonuses_as_fractions) {
  ASSERT_EQ(read(profile("Default", 1500, "<Bonuses><Kneeling>25</Kneeling><ReturnFire>10</ReturnFire></Bonuses>") +
                     profile("plain"),
                 AIM_DRIFT_FRESH),
            0);
  EXPECT_EQ(table_->capacity, 2 + AIM_DRIFT_SPARE_PROFILES);
  // The record spells the name "Default", so this lookup also shows that case is ignored.
  const aim_drift_profile* p = find("default");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->acquire_time, 1500);
  EXPECT_FLOAT_EQ(p->acquire_penalty, 1.5f);
  EXPECT_EQ(p->direction_change_min_time, 400);
  EXPECT_EQ(p->direction_change_max_time, 1200);
  EXPECT_FLOAT_EQ(p->penalty_target_speed, 0.25f);
  // The table holds percentages: 25 is stored as 0.25 and 10 as 0.1.
  EXPECT_FLOAT_EQ(p->bonus_kneeling, 0.25f);
  EXPECT_FLOAT_EQ(p->bonus_return_fire, 0.1f);
  EXPECT_FLOAT_EQ(p->error_max_degrees, 6.0f);
  EXPECT_FLOAT_EQ(p->error_max_vert_meters, 1.5f);
  EXPECT_FLOAT_EQ(find("plain")->bonus_kneeling, 0.0f) << "\"Bonuses\" is optional";
}

TEST_F(aim_drift_test, a_profile_without_a_required_group_is_not_counted) {
  // The faulty record comes first, so "next" landing in row 0 shows that a dropped profile leaves
  // no gap.
  EXPECT_GT(read(profile("no_error", 1000, "", "") + profile("next", 2000), AIM_DRIFT_FRESH), 0);
  ASSERT_EQ(table_->count, 1);
  EXPECT_STREQ(table_->rows[0].name, "next");
  EXPECT_EQ(find("no_error"), nullptr);
}

TEST_F(aim_drift_test, a_reload_changes_the_profiles_in_place) {
  ASSERT_EQ(read(profile("first", 1000) + profile("second", 2000), AIM_DRIFT_FRESH), 0);
  const aim_drift_profile* first = find("first");
  const aim_drift_profile* second = find("second");
  // The order is reversed and one name is in capitals, so profiles have to be matched by name and
  // not by position. The unknown name is passed over without counting as a problem.
  ASSERT_EQ(read(profile("SECOND", 2500, "", error_group("9")) + profile("first", 1100) + profile("unknown", 5),
                 AIM_DRIFT_RELOAD),
            0);
  // Callers may hold profile pointers across a reload; the new values below are read through the
  // old pointers.
  EXPECT_EQ(find("first"), first);
  EXPECT_EQ(find("second"), second);
  EXPECT_EQ(table_->count, 2) << "names without a profile are skipped";
  EXPECT_EQ(first->acquire_time, 1100);
  EXPECT_EQ(second->acquire_time, 2500);
  EXPECT_FLOAT_EQ(second->error_max_degrees, 9.0f);
}

TEST_F(aim_drift_test, a_package_adds_at_most_five_profiles) {
  ASSERT_EQ(read(profile("base", 1234), AIM_DRIFT_FRESH), 0);
  const aim_drift_profile* base = find("base");
  std::string package;
  for (int i = 0; i < 6; ++i) package += profile("dlc" + std::to_string(i), 100 * (i + 1));
  // Five profiles fill the spare rows, and the sixth, "dlc5", is the single problem.
  EXPECT_EQ(read(package, AIM_DRIFT_PACKAGE), 1);
  EXPECT_NE(last_problem_.find("profile \"dlc5\" of \"dlc01_aim_drift.xtbl\" is refused"), std::string::npos)
      << last_problem_;
  EXPECT_EQ(table_->count, 1 + AIM_DRIFT_SPARE_PROFILES);
  EXPECT_EQ(find("base"), base);
  EXPECT_EQ(base->acquire_time, 1234);
  // Times are 100 * (i + 1), so "dlc4" has 500.
  EXPECT_EQ(find("dlc4")->acquire_time, 500);
  EXPECT_EQ(find("dlc5"), nullptr);
}

TEST(aim_drift_check, the_reader_is_registered) {
  table_check_fn check = table_check_find("aim_drift.xtbl");
  ASSERT_NE(check, nullptr);
  xml_node* parsed = xtbl_open_text(table_test::table_text(profile("ok") + profile("bad", 1, "", "")).c_str());
  ASSERT_NE(parsed, nullptr);
  // One good profile does not outweigh the bad one: the check fails for the whole table.
  EXPECT_FALSE(check(parsed, "aim_drift.xtbl"));
  xtbl_close(parsed);
}

}  // namespace
