/*
 * Writes telemetry records to a real log in a scratch folder, closes the log, then reads it back
 * and compares events, field widths and raw values. A separate case follows the running damage
 * total through the tracking switch and the statistics reset. Metrics mode, game mode and tracking
 * are global, so the fixture puts them back after each case.
 */
#include "app/telemetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/gameflow.h"
#include "app/metrics.h"
#include "app/statistics.h"
#include "base/hash.h"
#include "tests/app/metrics_log.h"
#include "tests/base/scratch_dir.h"

namespace {

uint32_t bits(float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  return u;
}

class telemetry_test : public testing::Test {
 protected:
  // Runs even when an ASSERT ended the test early, so an open log or a host game mode cannot reach
  // the next test.
  void TearDown() override {
    metrics_close();
    metrics_mode = METRICS_OFF;
    gameflow_reset();
    stats_tracking_off = false;
    stats_reset(true, false);
  }
};

TEST_F(telemetry_test, building_and_salvage_records_carry_their_values) {
  scratch_dir dir;
  std::string path = dir.path + METRICS_LOG_NAME;
  metrics_mode = METRICS_ALL;
  ASSERT_TRUE(metrics_open_log(path.c_str()));
  const float building[3] = {1.5f, -2.0f, 300.25f};
  const float player[3] = {4.0f, 5.0f, 6.0f};
  // Read before the host bit is set, because the same call answers 0xff afterwards and the records
  // hold the earlier value.
  uint8_t territory = telemetry_territory_difficulty();
  EXPECT_GE(telemetry_building_destroyed(building), 0);
  EXPECT_GE(telemetry_salvage("bunker_03", player), 0);
  EXPECT_GE(telemetry_salvage(nullptr, nullptr), 0);
  game_mode_set_bits(GAME_MODE_MP_HOST);
  EXPECT_EQ(telemetry_territory_difficulty(), 0xff);
  metrics_mode = METRICS_OFF;
  // With metrics off the call returns -1 and writes nothing, hence three records below and not
  // four.
  EXPECT_EQ(telemetry_building_destroyed(building), -1);
  metrics_close();

  std::vector<logged_record> records = read_log(path);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].event, TELEMETRY_BUILDING_DESTROYED);
  EXPECT_EQ(records[0].values, (std::vector<uint32_t>{bits(1.5f), bits(-2.0f), bits(300.25f), territory}));
  EXPECT_EQ(records[0].widths, (std::vector<uint8_t>{4, 4, 4, 1}));
  struct salvage_case {
    const logged_record& record;
    uint32_t name;
    const float* position;  // null: no player, the zero vector
  } salvages[] = {{records[1], name_crc("bunker_03"), player}, {records[2], name_crc(TELEMETRY_DEFAULT_NAME), nullptr}};
  for (const salvage_case& c : salvages) {
    EXPECT_EQ(c.record.event, TELEMETRY_SALVAGE);
    // Value 1 is the territory, 4 the name hash and 5 to 7 the position; the others are checked by
    // width alone.
    EXPECT_EQ(c.record.widths, (std::vector<uint8_t>{4, 1, 1, 4, 4, 4, 4, 4}));
    ASSERT_EQ(c.record.values.size(), 8u);
    EXPECT_EQ(c.record.values[1], territory);
    EXPECT_EQ(c.record.values[4], c.name);
    float expected[3] = {0, 0, 0};
    if (c.position) memcpy(expected, c.position, sizeof expected);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.record.values[5 + i], bits(expected[i])) << i;
  }
  EXPECT_STREQ(telemetry_object_name(0xffff), TELEMETRY_DEFAULT_NAME);
  EXPECT_STREQ(telemetry_object_name(2048), TELEMETRY_DEFAULT_NAME);
}

TEST_F(telemetry_test, activity_records_carry_the_type_the_family_and_the_ending) {
  scratch_dir dir;
  std::string path = dir.path + METRICS_LOG_NAME;
  metrics_mode = METRICS_ALL;
  ASSERT_TRUE(metrics_open_log(path.c_str()));
  EXPECT_GE(telemetry_activity_event(TELEMETRY_ACTIVITY_START, 4, true), 0);
  EXPECT_GE(telemetry_activity_event(TELEMETRY_ACTIVITY_RUN, 7, false), 0);
  telemetry_activity_ending ending;
  ending.type = 11;
  ending.modal = true;
  ending.outcome = 2;
  ending.phase = 5;
  ending.running_ms = 61000;
  // The other two coordinates stay unset and are expected as zero, so the struct's defaults are
  // checked too.
  ending.position[0] = 3.5f;
  ending.district = 0x44u;
  EXPECT_GE(telemetry_activity_end(ending), 0);
  metrics_close();

  const std::vector<logged_record> records = read_log(path);
  ASSERT_EQ(records.size(), 3u);
  const uint8_t territory = telemetry_territory_difficulty();
  const struct {
    int event;
    uint32_t type, modal;
  } events[] = {{TELEMETRY_ACTIVITY_START, 4, 1}, {TELEMETRY_ACTIVITY_RUN, 7, 0}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(records[i].event, events[i].event);
    EXPECT_EQ(records[i].widths, (std::vector<uint8_t>{4, 1, 1, 4, 1, 1}));
    ASSERT_EQ(records[i].values.size(), 6u);
    EXPECT_EQ(records[i].values[1], territory);
    EXPECT_EQ(records[i].values[4], events[i].type);
    EXPECT_EQ(records[i].values[5], events[i].modal);
  }
  EXPECT_EQ(records[2].event, TELEMETRY_ACTIVITY_END);
  EXPECT_EQ(records[2].widths, (std::vector<uint8_t>{4, 1, 1, 4, 1, 1, 1, 1, 4, 4, 4, 4, 4}));
  ASSERT_EQ(records[2].values.size(), 13u);
  // Skips the four leading values, which leaves 13 - 4 = 9 that come from the ending itself.
  EXPECT_EQ(std::vector<uint32_t>(records[2].values.begin() + 4, records[2].values.end()),
            (std::vector<uint32_t>{11, 1, 2, 5, 61000, bits(3.5f), bits(0.0f), bits(0.0f), 0x44u}));
}

TEST_F(telemetry_test, damage_statistic_adds_while_tracking_and_a_new_game_clears_it) {
  stats_reset(true, false);
  // The cases build on one running total: 120.5, then 120.5 - 1 = 119.5, which the tracking switch
  // and NAN must both leave alone. An added NAN would make the total NAN, and no later comparison
  // could match.
  struct add_case {
    float amount;
    bool tracking_off;
    float total;
  } cases[] = {{120.5f, false, 120.5f}, {-1.0f, false, 119.5f}, {50.0f, true, 119.5f}, {NAN, false, 119.5f}};
  for (const add_case& c : cases) {
    stats_tracking_off = c.tracking_off;
    damage_statistic_add(c.amount);
    EXPECT_EQ(damage_statistic_value(), c.total) << c.amount;
  }
  // True as the second argument alone leaves 119.5 in place; true as the first clears it to 0.
  stats_reset(false, true);
  EXPECT_EQ(damage_statistic_value(), 119.5f);
  stats_reset(true, false);
  EXPECT_EQ(damage_statistic_value(), 0.0f);
}

}  // namespace
