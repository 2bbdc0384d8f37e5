// The firing pattern table: sorted control points and ammunition minimums, clamped modifiers, the
// patterns that do not count, the room for content packages and the AI's burst queries.
#include "weapons/firing_patterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/difficulty.h"
#include "app/gameflow.h"
#include "app/table_check.h"
#include "base/message.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "tests/app/table_fixture.h"

namespace {

// Builds one control point record. Range is a fraction, so 0.5 is half range, and the intervals
// are in seconds, although firing_pattern_burst_interval answers in milliseconds.
std::string point(float range, float min_size, float max_size, float min_interval, float max_interval) {
  char text[512];
  snprintf(text, sizeof text,
           "<Control_Point><Range_Percent>%g</Range_Percent><Min_Burst_Size>%g</Min_Burst_Size>"
           "<Max_Burst_Size>%g</Max_Burst_Size><Min_Burst_Interval>%g</Min_Burst_Interval>"
           "<Max_Burst_Interval>%g</Max_Burst_Interval></Control_Point>",
           range, min_size, max_size, min_interval, max_interval);
  return text;
}

// Builds one ammunition minimum: the share of ammunition left, and the range floor that applies at
// that share.
std::string ammo(float percent, float range) {
  char text[256];
  snprintf(text, sizeof text,
           "<Control_Point><Ammo_Percent>%g</Ammo_Percent><Min_Effective_Range>%g</Min_Effective_Range>"
           "</Control_Point>",
           percent, range);
  return text;
}

// Both list elements are written even when their text is empty, because a pattern lacking either
// element is dropped. Tests that need one left out write the record by hand.
std::string pattern(const std::string& name, const std::string& points, const std::string& minimums = "",
                    const std::string& extra = "") {
  return "<Firing_Pattern><Name>" + name + "</Name><Control_Points>" + points + "</Control_Points><Ammo_Minimums>" +
         minimums + "</Ammo_Minimums>" + extra + "</Firing_Pattern>";
}

class firing_pattern_test : public ::testing::Test {
 protected:
  void SetUp() override {
    firing_pattern_table_clear(*table_);
    // Must come before any burst size is drawn, otherwise the difficulty would scale the sizes the
    // tests expect.
    game_mode_set_bits(GAME_MODE_MP_HOST);  // difficulty factor 1.0
    // A fixed seed makes the random sizes and pauses the same on every run.
    random_seed(1234);
  }
  // The mode bits outlive the fixture, so they are reset here to keep them from reaching later
  // tests.
  void TearDown() override { game_mode_set_bits(0); }

  // Parses the records and adds them to the table without clearing it, so a second call in one
  // test acts like a further file. Returns the number of problems reported, or -1 if the text did
  // not parse. Problems alone do not make firing_pattern_read fail: it must still return true when
  // a pattern is refused.
  int read(const std::string& records) {
    xml_node* parsed = xtbl_open_text(table_test::table_text(records).c_str());
    EXPECT_NE(parsed, nullptr);
    if (!parsed) return -1;
    table_problems problems{"firing pattern table", "test"};
    EXPECT_TRUE(firing_pattern_read(*table_, parsed, problems));
    // The tree is closed before any test looks at the table, so the lookups that follow also show
    // that the rows do not depend on it.
    xtbl_close(parsed);
    last_problem_ = problems.first;
    return problems.count;
  }
  const firing_pattern* find(const char* name) { return firing_pattern_table_find(*table_, name); }

  std::unique_ptr<firing_pattern_table> table_ = std::make_unique<firing_pattern_table>();
  std::string last_problem_;
};

TEST_F(firing_pattern_test, one_point_gives_its_bursts_and_pauses_at_every_range) {
  ASSERT_EQ(read(pattern("steady", point(0.5f, 2, 4, 1.0f, 2.0f))), 0);
  // The record says "steady"; the lookup ignores case.
  const firing_pattern* p = find("STEADY");
  ASSERT_NE(p, nullptr);
  bool seen[5] = {};
  // Below, at and above the only point, and far past full range: with nothing to interpolate
  // towards, its values hold everywhere.
  for (float range : {0.0f, 0.5f, 0.9f, 3.0f}) {
    for (int i = 0; i < 200; ++i) {
      const int32_t size = firing_pattern_burst_size(p, range);
      ASSERT_GE(size, 2);
      ASSERT_LE(size, 4);
      // The assertions above keep size within 2 to 4, so it is a valid index into seen.
      seen[size] = true;
      const int32_t pause = firing_pattern_burst_interval(p, range);
      ASSERT_GE(pause, 1000);
      ASSERT_LE(pause, 2000);
    }
    EXPECT_EQ(firing_pattern_max_burst_size(p, range), 4);
  }
  // Both ends of the size range must be reachable, not just the middle; 800 draws over three sizes
  // give each ample chance to turn up.
  EXPECT_TRUE(seen[2] && seen[3] && seen[4]);
  EXPECT_EQ(firing_pattern_longest_interval(p), 2000);
}

TEST_F(firing_pattern_test, points_are_sorted_and_values_clamped_as_they_are_read) {
  // Clamping is not reported as a problem, hence the expected count of 0.
  ASSERT_EQ(read(pattern("sorted", point(0.8f, 5, 6, 1, 1) + point(0.2f, 0, 0, -1, -2) + point(0.5f, 3, 2, 2, 1) +
                                       point(0.2f, 7, 7, 0, 0))),
            0);
  const firing_pattern* p = find("sorted");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->control_point_count, 4);
  const struct {
    // Sizes are raised to at least 1 and pauses to at least 0, then a maximum below its minimum is
    // raised to it: sizes 3 and 2 become 3 and 3. The two points at 0.2 keep their order from the
    // file.
    float range, min_size, max_size, min_interval, max_interval;
  } expected[] = {{0.2f, 1, 1, 0, 0}, {0.2f, 7, 7, 0, 0}, {0.5f, 3, 3, 2, 2}, {0.8f, 5, 6, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    const firing_pattern_point& got = p->control_points[i];
    EXPECT_FLOAT_EQ(got.range_percent, expected[i].range) << i;
    EXPECT_FLOAT_EQ(got.min_burst_size, expected[i].min_size) << i;
    EXPECT_FLOAT_EQ(got.max_burst_size, expected[i].max_size) << i;
    EXPECT_FLOAT_EQ(got.min_burst_interval, expected[i].min_interval) << i;
    EXPECT_FLOAT_EQ(got.max_burst_interval, expected[i].max_interval) << i;
  }
}

TEST_F(firing_pattern_test, zero_burst_sizes_give_single_shots) {
  ASSERT_EQ(read(pattern("single", point(0.0f, 0, 0, 0.5f, 0.5f) + point(1.0f, 0, 0, 1, 1))), 0);
  for (float range : {0.0f, 0.3f, 1.0f, 2.0f})
    for (int i = 0; i < 20; ++i) EXPECT_EQ(firing_pattern_burst_size(find("single"), range), 1);
}

TEST_F(firing_pattern_test, bursts_interpolate_between_points) {
  // Each minimum equals its maximum, which takes chance out of the results. At 0.5 the size is 2 +
  // 4 * 0.5 = 4; at 0.25 the pause is 1 + 2 * 0.25 = 1.5 seconds, or 1500 ms.
  ASSERT_EQ(read(pattern("ramp", point(0.0f, 2, 2, 1, 1) + point(1.0f, 6, 6, 3, 3))), 0);
  const firing_pattern* p = find("ramp");
  EXPECT_EQ(firing_pattern_burst_size(p, 0.5f), 4);
  EXPECT_EQ(firing_pattern_burst_interval(p, 0.25f), 1500);
  float low = -1.0f, high = -1.0f;
  firing_pattern_interval_bounds(p, 0.75f, &low, &high);
  EXPECT_FLOAT_EQ(low, 2.5f);
  EXPECT_FLOAT_EQ(high, 2.5f);
  // Both variables still hold 2.5 here, so the zeros below prove that the call writes its outputs
  // even without a pattern.
  firing_pattern_interval_bounds(nullptr, 0.75f, &low, &high);
  EXPECT_EQ(low, 0.0f) << "no pattern, no pause";
  EXPECT_EQ(high, 0.0f);
  EXPECT_EQ(firing_pattern_max_burst_size(p, 0.6f), 5) << "4.4 rounded up";
  EXPECT_EQ(firing_pattern_burst_size(p, 5.0f), 6) << "beyond the last point";
}

TEST_F(firing_pattern_test, the_difficulty_scales_bursts_in_single_player_outside_activities) {
  xml_node* parsed = xtbl_open_text(table_test::difficulty_text(DIFFICULTY_ITEM_COUNT, 1.0f).c_str());
  ASSERT_NE(parsed, nullptr);
  ASSERT_TRUE(difficulty_table_read(parsed, "difficulty.xtbl"));
  xtbl_close(parsed);
  ASSERT_EQ(read(pattern("fixed", point(0.5f, 2, 2, 1, 1))), 0);
  // Leaves the host mode set by SetUp, under which the factor would stay 1.0.
  game_mode_set_bits(0);
  const float factor = difficulty_value(DIFFICULTY_ENEMY_BURST_SIZE);
  // Above 1.5 the scaled size rounds to at least 3, so it cannot be mistaken for the unscaled 2.
  ASSERT_GT(factor, 1.5f);
  EXPECT_EQ(firing_pattern_burst_size(find("fixed"), 0.5f), static_cast<int32_t>(std::lround(2.0f * factor)));
  game_mode_set_bits(GAME_MODE_ACTIVITY);
  EXPECT_EQ(firing_pattern_burst_size(find("fixed"), 0.5f), 2);
}

TEST_F(firing_pattern_test, low_ammunition_raises_the_range_floor) {
  ASSERT_EQ(read(pattern("ammo", point(0.5f, 1, 1, 1, 1), ammo(0.2f, 0.8f) + ammo(0.5f, 0.3f))), 0);
  const firing_pattern* p = find("ammo");
  ASSERT_EQ(p->ammo_minimum_count, 2);
  EXPECT_FLOAT_EQ(p->ammo_minimums[0].ammo_percent, 0.5f) << "sorted by descending percent";
  // At 0.5 or more there is no floor. Between the two entries it is interpolated: 0.35 lies
  // halfway from 0.5 to 0.2, giving 0.3 + 0.5 * 0.5 = 0.55. Below the last entry the floor stays
  // at 0.8.
  const struct {
    float fraction, floor;
  } cases[] = {{1.0f, 0.0f}, {0.5f, 0.0f}, {0.35f, 0.55f}, {0.2f, 0.8f}, {0.1f, 0.8f}, {0.0f, 0.8f}};
  for (const auto& c : cases)
    EXPECT_NEAR(firing_pattern_min_range_for_ammo(p, c.fraction), c.floor, 1e-5f) << c.fraction;
  ASSERT_EQ(read(pattern("none", point(0.5f, 1, 1, 1, 1))), 0);
  EXPECT_EQ(firing_pattern_min_range_for_ammo(find("none"), 0.0f), 0.0f);
}

TEST_F(firing_pattern_test, modifiers_default_and_clamp) {
  // Multipliers are held to 0.1 through 5 and adjustments to -2 through 2. A missing multiplier
  // counts as 1, and a modifier left out altogether changes nothing.
  ASSERT_EQ(read(pattern("mods", point(0.5f, 1, 1, 1, 1), "",
                         "<Alert_Modifier><Multiplier>10</Multiplier><Adjustment>-3</Adjustment></Alert_Modifier>"
                         "<Flyer_Modifier><Multiplier>0.01</Multiplier><Adjustment>3</Adjustment></Flyer_Modifier>"
                         "<Covering_Fire_Modifier><Adjustment>0.5</Adjustment></Covering_Fire_Modifier>")),
            0);
  const firing_pattern* p = find("mods");
  EXPECT_FLOAT_EQ(p->alert_modifier.multiplier, 5.0f);
  EXPECT_FLOAT_EQ(p->alert_modifier.adjustment, -2.0f);
  EXPECT_FLOAT_EQ(p->flyer_modifier.multiplier, 0.1f);
  EXPECT_FLOAT_EQ(p->flyer_modifier.adjustment, 2.0f);
  EXPECT_FLOAT_EQ(p->covering_fire_modifier.multiplier, 1.0f);
  EXPECT_FLOAT_EQ(p->covering_fire_modifier.adjustment, 0.5f);
  EXPECT_FLOAT_EQ(p->heavy_vehicle_modifier.multiplier, 1.0f);
  EXPECT_FLOAT_EQ(p->heavy_vehicle_modifier.adjustment, 0.0f);
}

TEST_F(firing_pattern_test, patterns_that_do_not_count_leave_their_place_to_the_next) {
  // Lacks the largest size and both intervals, which makes the whole point invalid.
  const std::string missing_value =
      "<Control_Point><Range_Percent>0.5</Range_Percent><Min_Burst_Size>1</Min_Burst_Size></Control_Point>";
  // Four records fall away in turn: no control point list, no valid point, no ammunition list, no
  // name. An empty ammunition list is fine, as "kept" shows.
  EXPECT_GT(read("<Firing_Pattern><Name>no_points</Name><Ammo_Minimums/></Firing_Pattern>" +
                 pattern("no_valid_point", missing_value) + "<Firing_Pattern><Name>no_minimums</Name><Control_Points>" +
                 point(0.5f, 1, 1, 1, 1) + "</Control_Points></Firing_Pattern>" + "<Firing_Pattern><Control_Points>" +
                 point(0.5f, 1, 1, 1, 1) + "</Control_Points><Ammo_Minimums/></Firing_Pattern>" +
                 pattern("kept", point(0.5f, 1, 1, 1, 1))),
            0);
  // The dropped records leave no gaps, so "kept" lands in the first row.
  ASSERT_EQ(table_->count, 1);
  EXPECT_STREQ(table_->rows[0].name, "kept");
  EXPECT_EQ(find("no_points"), nullptr);
  EXPECT_EQ(find("no_minimums"), nullptr);
  EXPECT_EQ(find(nullptr), nullptr);
}

TEST_F(firing_pattern_test, a_package_fills_the_five_spare_patterns_and_is_refused_beyond_them) {
  ASSERT_EQ(read(pattern("base", point(0.5f, 1, 1, 1, 1))), 0);
  // The first read fixes the capacity: its own patterns plus the spare ones.
  EXPECT_EQ(table_->capacity, 1 + FIRING_PATTERN_SPARE);
  std::string package;
  for (int i = 0; i < 6; ++i) package += pattern("extra" + std::to_string(i), point(0.5f, i + 1, i + 1, 1, 1));
  // Five of the six fit beside "base"; the sixth is the single problem reported.
  EXPECT_EQ(read(package), 1);
  EXPECT_NE(last_problem_.find("pattern \"extra5\" of \"test\" is refused"), std::string::npos) << last_problem_;
  ASSERT_EQ(table_->count, 6);
  EXPECT_STREQ(find("base")->name, "base");
  // extra4 was built with size 4 + 1 = 5, which shows that the row holds its own data and not a
  // neighbour's.
  EXPECT_FLOAT_EQ(find("extra4")->control_points[0].min_burst_size, 5.0f);
  EXPECT_EQ(find("extra5"), nullptr);
}

TEST_F(firing_pattern_test, the_check_refuses_a_pattern_without_a_valid_point) {
  table_check_fn check = table_check_find("weapon_firing_patterns.xtbl");
  ASSERT_NE(check, nullptr);
  // A package's file name with its prefix leads to the same check as the base table.
  EXPECT_EQ(table_check_find("dlc01_weapon_firing_patterns.xtbl"), check);
  xml_node* parsed = xtbl_open_text(table_test::table_text(pattern("a", "")).c_str());
  ASSERT_NE(parsed, nullptr);
  EXPECT_FALSE(check(parsed, "weapon_firing_patterns.xtbl"));
  // The check leaves its reason in the thread's scratch text, so it is read before other calls can
  // overwrite it.
  EXPECT_NE(std::string(thread_scratch_text()).find("\"a\" has no valid control point"), std::string::npos)
      << thread_scratch_text();
  xtbl_close(parsed);
}

}  // namespace
