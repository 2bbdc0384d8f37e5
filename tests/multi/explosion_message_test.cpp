// Message 84: the bytes round-trip within the quantisation; a client that receives the host's
// explosion plays its effects, decal and shake and deals no damage; hostile messages are refused
// and apply nothing.
#include "multi/explosion_message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/match_state.h"
#include "base/message.h"
#include "destruction/explosion_requests.h"
#include "effects/explosion_table.h"
#include "effects/explosions.h"
#include "multi/bit_stream.h"
#include "world/effect_hooks.h"

namespace {

// The one row the explosion table holds during these tests. SetUp rebuilds it before each test, so
// a test may change it without touching the next.
explosion_info g_rows[1];

class explosion_message_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_rows[0] = explosion_info{"blast", 0, 0, 3.0f, 100.0f, 1000.0f};
    // The id is 9 while the row's index is 0, so code that sent the index in place of the id would
    // fail the row_id check.
    g_rows[0].id = 9;
    g_rows[0].crumble_radius = 3.0f;
    g_rows[0].effect_count = 1;
    g_rows[0].effects[0] = 0;
    explosion_table_stand_in(g_rows, 1);
    // The lookup by id is a hook. It is pointed at the table here and reset in TearDown, so no
    // later test sees this wiring.
    world_effect_hooks_get().explosion_from_id = explosion_info_from_id;
    explosion_reset();
    explosion_outbox_clear();
    g_multi_match = multi_match_state{};
  }
  void TearDown() override {
    g_multi_match = multi_match_state{};
    explosion_reset();
    explosion_outbox_clear();
    world_effect_hooks_reset();
    explosion_table_stand_in(nullptr, 0);
  }
  // What the host sends for an explosion at `position`.
  static std::vector<uint8_t> host_sends(const vector3& position, const matrix33& orientation) {
    // Mode 1 with host 1 makes this process the host; mode 1 with host 0 is a client. The role
    // lasts for the one send and is then wiped, so a caller must set the client's role after this
    // call, not before.
    g_multi_match.network_mode = 1;
    g_multi_match.host = 1;
    explosion_send(&g_rows[0], nullptr, nullptr, position, orientation, -1);
    g_multi_match = multi_match_state{};
    // An empty result means that not exactly one message was queued. Callers assert on the size
    // before they read any byte.
    if (explosion_outbox_count() != 1) return {};
    const uint8_t* m = explosion_outbox_at(0);
    explosion_outbox_clear();
    return {m, m + EXPLOSION_MESSAGE_SIZE};
  }
};

TEST_F(explosion_message_test, the_bytes_round_trip_within_the_quantisation) {
  const vector3 position{-120.25f, 33.5f, 407.0f};
  const matrix33 orientation = matrix33_make_euler(0.4f, -1.2f, 2.9f);
  const std::vector<uint8_t> bytes = host_sends(position, orientation);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(EXPLOSION_MESSAGE_SIZE));
  explosion_message m;
  ASSERT_TRUE(explosion_message_decode(bytes.data(), EXPLOSION_MESSAGE_SIZE, &m)) << thread_scratch_text();
  EXPECT_EQ(m.row_id, 9);
  EXPECT_EQ(m.source, NETWORK_HANDLE_NONE);
  EXPECT_EQ(m.weapon_id, WEAPON_ID_NONE);
  // The tolerance is one step, computed from the format's own range and bit count, so the test
  // still holds if the format gets finer or coarser.
  const float position_step =
      bit_stream_quantisation_step(EXPLOSION_MESSAGE_POSITION_RANGE, EXPLOSION_MESSAGE_POSITION_BITS);
  EXPECT_NEAR(m.position.x, position.x, position_step);
  EXPECT_NEAR(m.position.y, position.y, position_step);
  EXPECT_NEAR(m.position.z, position.z, position_step);
  const float angle_step = bit_stream_quantisation_step(EXPLOSION_MESSAGE_ANGLE_RANGE, EXPLOSION_MESSAGE_ANGLE_BITS);
  EXPECT_NEAR(m.angles.x, 0.4f, angle_step);
  EXPECT_NEAR(m.angles.y, -1.2f, angle_step);
  EXPECT_NEAR(m.angles.z, 2.9f, angle_step);
}

TEST_F(explosion_message_test, a_client_applies_the_hosts_explosion_without_damage) {
  const std::vector<uint8_t> bytes = host_sends({5.0f, 1.0f, 5.0f}, matrix33());
  ASSERT_FALSE(bytes.empty());
  // host_sends left host at 0, so the mode alone makes this process a client.
  g_multi_match.network_mode = 1;  // a client
  EXPECT_FALSE(explosion_create(&g_rows[0], nullptr, nullptr, {}, nullptr, -1, false, matrix33()))
      << "a client creates no explosion of its own";
  // Receiving only queues a request. The effects, decal and shake wait for
  // explosion_process_requests, which is why the counters are read between the two calls.
  ASSERT_TRUE(explosion_receive(bytes.data(), static_cast<int>(bytes.size()), true)) << thread_scratch_text();
  ASSERT_EQ(explosion_requests_waiting(), 1);
  // The counts are compared as differences, so whatever earlier tests added to them does not
  // matter.
  const explosion_service_calls before = explosion_service_calls_get();
  const int effects = explosion_effect_requests();
  explosion_process_requests();
  EXPECT_EQ(explosion_effect_requests(), effects + 1) << "its effects";
  EXPECT_EQ(explosion_service_calls_get().decals, before.decals + 1) << "its decal";
  EXPECT_EQ(explosion_service_calls_get().human_hits, before.human_hits) << "no damage";
  EXPECT_EQ(explosion_service_calls_get().vehicle_hits, before.vehicle_hits);
  EXPECT_EQ(explosion_outbox_count(), 0) << "a client sends nothing on";
}

TEST_F(explosion_message_test, hostile_messages_are_refused_and_apply_nothing) {
  std::vector<uint8_t> good = host_sends({1.0f, 2.0f, 3.0f}, matrix33());
  ASSERT_FALSE(good.empty());
  // Copies the valid message and overwrites one byte, so a refused case has a single cause. The
  // index must lie inside the message.
  auto with = [&](int byte, uint8_t value) {
    std::vector<uint8_t> m = good;
    m[byte] = value;
    return m;
  };
  // The table has row 9 alone, so 200 and 255 name no row. No object or weapon exists either, so
  // any handle or weapon id that is set is unknown.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool from_host;
  } cases[] = {
      {"not from the host", good, false},
      {"unknown row", with(1, 200), true},
      {"row id 255", with(1, 255), true},
      {"stale source handle", with(2, 0x12), true},
      {"stale owner handle", with(5, 0x34), true},
      {"unknown weapon", with(EXPLOSION_MESSAGE_SIZE - 1, 3), true},
      {"another message", with(0, 83), true},
      {"too short", std::vector<uint8_t>(good.begin(), good.end() - 1), true},
      {"empty", {}, true},
  };
  g_multi_match.network_mode = 1;
  for (const auto& c : cases) {
    // Cleared before the call, so the text required below must come from this case's refusal and
    // not from the one before it.
    msg_clear();
    EXPECT_FALSE(explosion_receive(c.bytes.data(), static_cast<int>(c.bytes.size()), c.from_host)) << c.what;
    EXPECT_NE(std::string(thread_scratch_text()), "") << c.what;
    EXPECT_EQ(explosion_requests_waiting(), 0) << c.what;
  }
  // The mode is still 1, so this makes the process the host, the role in which host_sends gets a
  // message out. The empty outbox is then due to the NaN.
  g_multi_match.host = 1;
  explosion_send(&g_rows[0], nullptr, nullptr, {NAN, 0.0f, 0.0f}, matrix33(), -1);
  EXPECT_EQ(explosion_outbox_count(), 0) << "a position that is not a number is not sent";
}

}  // namespace
