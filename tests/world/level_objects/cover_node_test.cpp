// Cover nodes: the three property forms, a short packed record, hits and threats under a driven
// clock, fire positions, arcs and ratings, and building damage.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "base/clock.h"
#include "tests/world/world_fixture.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/object_classes.h"

namespace {

// The clock counts in microseconds. The type is 64 bits wide because the hour used below is
// 3,600,000,000 of them, more than a 32-bit int can hold.
constexpr int64_t SECOND_US = 1000000;

// Nodes are created from property blocks as the world would create them, and their state is then
// read directly. Time moves only through advance_s, so the time a node is out of use can be
// checked to the second.
class cover_node_test : public world_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << message();
    world_test::SetUp();
    // The clock carries over from test to test, so it is set back before a node is made.
    game_clock_reset();
    zone_ = zone("terr_07_07");
  }
  void TearDown() override {
    level_node_hooks_reset();
    world_test::TearDown();
  }
  // A node at the origin facing +z; `fill` adds the class's properties.
  cover_node* node(const std::function<void(prop_block*)>& fill, const vector3& at = {}) {
    prop_block block;
    prop_block_set_transform(&block, pk_op, at, matrix33());
    fill(&block);
    cover_node* n =
        cover_node_from_object(object_create(w_, class_id("cover_node"), &block, zone_, OBJECT_HANDLE_NONE));
    EXPECT_NE(n, nullptr) << message();
    return n;
  }
  static void set_float(prop_block* b, const prop_key& key, float v) { prop_block_set_value(b, key.hash, &v, 4); }
  static void set_flags(prop_block* b, uint16_t flags) { prop_block_set_value(b, pk_binary_flags.hash, &flags, 2); }
  // size is passed apart from the bytes so that a test can store a record that is too short.
  static void set_packed(prop_block* b, const uint8_t* bytes, uint16_t size) {
    prop_record* r = prop_block_add(b, pk_covernode_data, size, PROP_TYPE_BUFFER);
    std::memcpy(prop_record_value(r), bytes, size);
  }
  // Both of the clock's amounts advance together.
  void advance_s(int seconds) { game_clock_advance(seconds * SECOND_US, seconds * SECOND_US); }
  world_zone* zone_ = nullptr;
};

// The same fields are filled from separate keys, from a packed record of 6 or 13 bytes, or from
// the flags word, and each form must end in the same kind of node.
TEST_F(cover_node_test, the_three_forms_read_angles_and_flags_and_offence_never_exceeds_defence) {
  cover_node* keys = node([](prop_block* b) {
    // The offensive angle of 120 is cut to the defensive 90 on the same side. On the right 45
    // stays as it is, because the defensive angle there is not given and defaults to 90.
    set_float(b, pk_off_angle_left, 120.0f);
    set_float(b, pk_def_angle_left, 90.0f);
    set_float(b, pk_angle_right, 45.0f);
    prop_block_add_string("crouching", b, pk_stance);
    prop_block_add_string("standing left", b, pk_firing_flags);
  });
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->off_left, 90);
  EXPECT_EQ(keys->def_left, 90);
  EXPECT_EQ(keys->off_right, 45);
  EXPECT_EQ(keys->def_right, 90);
  EXPECT_EQ(keys->state_flags, COVER_NODE_LOW | COVER_NODE_READ);
  EXPECT_EQ(keys->firing_flags & COVER_FIRE_ANY, COVER_FIRE_STANDING | COVER_FIRE_LEFT);
  EXPECT_NEAR(keys->position.z, 0.17f, 1e-5f);
  EXPECT_TRUE(cover_node_available(keys));

  const uint8_t cnp[6] = {80, 70, 100, 30, 0x9 | 0x4, 0};
  cover_node* packed6 = node([&](prop_block* b) { prop_block_set_value(b, pk_cnp.hash, cnp, sizeof cnp); });
  ASSERT_NE(packed6, nullptr);
  EXPECT_EQ(packed6->off_left, 80);
  EXPECT_EQ(packed6->off_right, 30);
  EXPECT_EQ(packed6->firing_flags & COVER_FIRE_ANY, COVER_FIRE_STANDING | COVER_FIRE_RIGHT);

  uint8_t data[13] = {};
  // The yaw is in degrees and is copied in as raw bytes at offset 4.
  const float yaw = 90.0f;
  std::memcpy(data + 4, &yaw, 4);
  data[8] = 60;
  data[10] = 20;
  data[12] = 0x2;
  cover_node* packed13 = node([&](prop_block* b) { set_packed(b, data, sizeof data); });
  ASSERT_NE(packed13, nullptr);
  EXPECT_EQ(packed13->def_left, 60);
  EXPECT_EQ(packed13->off_left, 20);
  EXPECT_EQ(packed13->firing_flags & COVER_FIRE_ANY, COVER_FIRE_LEFT);
  // The absolute value accepts a turn to either side.
  EXPECT_NEAR(std::fabs(packed13->orientation.forward.x), 1.0f, 1e-4f);  // turned a quarter about up

  // The low byte 0x80 makes the node low, and the high byte 0x04 allows firing to the right.
  cover_node* flags = node([](prop_block* b) { set_flags(b, 0x0480); });
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(flags->state_flags, COVER_NODE_LOW | COVER_NODE_READ);
  EXPECT_EQ(flags->firing_flags & COVER_FIRE_ANY, COVER_FIRE_RIGHT);
}

TEST_F(cover_node_test, a_short_packed_record_counts_as_missing_and_the_keys_are_read_instead) {
  // The bytes reach as far as offset 8, where the full record has its left defensive angle. If the
  // record were read in spite of its length, def_left would be 9 and not 33.
  const uint8_t shorter[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  cover_node* n = node([&](prop_block* b) {
    set_packed(b, shorter, sizeof shorter);
    set_float(b, pk_def_angle_left, 33.0f);
  });
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->def_left, 33);
  EXPECT_EQ(n->def_right, 90);
}

// A hit does two things: it takes the node out for fifteen seconds, and it counts towards the
// three that end it. The clock is moved between hits to keep the two apart.
TEST_F(cover_node_test, three_hits_in_five_minutes_end_the_node_for_good_and_spaced_hits_for_fifteen_seconds) {
  cover_node* n = node([](prop_block*) {});
  ASSERT_NE(n, nullptr);
  cover_node_on_hit(n);
  EXPECT_FALSE(cover_node_available(n));
  // Fifteen seconds exactly are enough; the node is back at the limit itself.
  advance_s(15);
  EXPECT_TRUE(cover_node_available(n));
  // Six minutes is longer than the five-minute window, so the next hit counts as the first again
  // and not as the second.
  advance_s(6 * 60);
  cover_node_on_hit(n);  // the window passed: the count restarts
  EXPECT_EQ(n->hit_count, 1);
  EXPECT_FALSE(cover_node_available(n));
  advance_s(16);
  EXPECT_TRUE(cover_node_available(n));
  cover_node_on_hit(n);
  advance_s(20);
  // The three counted hits fall at 0, 16 and 36 seconds, well within five minutes.
  cover_node_on_hit(n);
  EXPECT_EQ(n->hit_count, 3);
  EXPECT_EQ(n->state_flags & COVER_NODE_REASON_MASK, COVER_NODE_HIT);
  // An hour outlasts both the fifteen seconds and the five-minute window, so neither of them
  // brings the node back.
  advance_s(3600);
  EXPECT_FALSE(cover_node_available(n));
  EXPECT_EQ(n->get_save_kind(), SAVE_KIND_NONE);
  // A threat takes an available node out for ten seconds.
  cover_node* other = node([](prop_block*) {});
  cover_node_on_threat(other);
  EXPECT_EQ(other->state_flags & COVER_NODE_REASON_MASK, COVER_NODE_THREATENED);
  // The ten seconds are checked from both sides: still out at 9, back at 11.
  advance_s(9);
  EXPECT_FALSE(cover_node_available(other));
  advance_s(2);
  EXPECT_TRUE(cover_node_available(other));
}

// A target on a side the node does not allow is still fired at from the side it does allow. The
// target's side matters once both sides are open, and firing over the top comes before either.
TEST_F(cover_node_test, fire_positions_follow_the_allowed_sides_and_the_target) {
  struct fire_case {
    const char* what;
    // In the high byte 0x02 is left, 0x04 is right and 0x01 is standing. So 0x0680 is a low node
    // with both sides open, and 0x0780 adds firing over the top.
    uint16_t flags;  // binary_flags: state byte low, firing byte high
    float target_x;  // the target 10 m ahead, to the right (+x) or left
    bool fires;
    int pose;
    vector3 offset;  // from the node
  } cases[] = {
      {"left only, target right", 0x0200, 5.0f, true, 1, {-0.7f, 1.2f, 0.0f}},
      {"right only, target left", 0x0400, -5.0f, true, 0, {0.7f, 1.2f, 0.0f}},
      {"low, both, target left", 0x0680, -5.0f, true, 3, {-0.7f, 0.9f, 0.0f}},
      {"over the top, both sides, target right", 0x0780, 5.0f, true, 2, {0.0f, 1.32f, 0.0f}},
      {"no side", 0x0000, 5.0f, false, 0, {}},
  };
  for (const fire_case& c : cases) {
    cover_node* n = node([&](prop_block* b) { set_flags(b, c.flags); });
    ASSERT_NE(n, nullptr);
    vector3 at;
    int pose = -1;
    bool over = false;
    ASSERT_EQ(cover_node_fire_position({c.target_x, 0, 10}, n, &at, &pose, &over), c.fires) << c.what;
    if (!c.fires) continue;
    EXPECT_EQ(pose, c.pose) << c.what;
    // The offset is taken from the node's own position, which reading has moved forward from the
    // origin.
    const vector3 offset = at - n->position;
    EXPECT_NEAR(offset.x, c.offset.x, 1e-5f) << c.what;
    EXPECT_NEAR(offset.y, c.offset.y, 1e-5f) << c.what;
    // The node is removed before the next case puts another in the same place.
    object_destroy(n, w_, false);
  }
}

// 0 means no use as cover, 1 cover without a shot at the target, and 2 cover with a shot.
TEST_F(cover_node_test, ratings_ask_availability_the_defensive_arc_the_firing_sides_and_the_range) {
  // The target at (-10, 0, 1) lies about 84 degrees to the left, outside the 45 given here.
  cover_node* silent = node([](prop_block* b) { set_float(b, pk_def_angle_left, 45.0f); });
  // The target at (6, 0, 6) lies 45 degrees off, outside the offensive 30 but inside the default
  // defensive 90, so the node still rates 1.
  cover_node* firing = node(
      [](prop_block* b) {
        set_flags(b, 0x0600);
        set_float(b, pk_off_angle_left, 30.0f);
        set_float(b, pk_off_angle_right, 30.0f);
      },
      {20, 0, 0});
  ASSERT_TRUE(silent && firing);
  struct rate_case {
    const char* what;
    cover_node* node;
    vector3 target;  // relative to the node
    int rating;
  } cases[] = {
      {"no firing side, target ahead", silent, {0, 0, 10}, 1},
      {"no firing side, outside the defensive arc", silent, {-10, 0, 1}, 0},
      {"behind the node", firing, {0, 0, -10}, 0},
      {"ahead, in the offensive arc", firing, {0, 0, 10}, 2},
      {"outside the offensive arc", firing, {6, 0, 6}, 1},
      {"beyond 75 m", firing, {0, 0, 80}, 1},
  };
  for (const rate_case& c : cases)
    EXPECT_EQ(cover_node_rate(OBJECT_HANDLE_NONE, c.node, c.node->position + c.target, false, false, false), c.rating)
        << c.what;
  // The target is the one that rated 2 above, so the drop to 0 comes from the hit alone.
  cover_node_on_hit(firing);
  EXPECT_EQ(cover_node_rate(OBJECT_HANDLE_NONE, firing, firing->position + vector3{0, 0, 10}, false, false, false), 0);
}

// A node is lost if it or the point 0.25 ahead of it lies in the grown box. The three nodes cover
// the cases: inside, only the point inside, and neither.
TEST_F(cover_node_test, building_damage_and_a_destroyed_mover_put_nodes_out_of_use_for_good) {
  // The region's box grows to -0.85..0.85 along z; nodes move 0.17 forward when read.
  cover_node* near = node([](prop_block*) {}, {0, 0, 0.5f});    // at 0.67
  cover_node* ahead = node([](prop_block*) {}, {0, 0, -1.2f});  // at -1.03, its point ahead at -0.78
  cover_node* far = node([](prop_block*) {}, {0, 0, 1.2f});     // at 1.37
  ASSERT_TRUE(near && ahead && far);
  // The box reaches 0.1 from its centre and is grown by 0.75, which gives the 0.85 above.
  node_damage_region region{{-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}, {}, matrix33()};
  cover_nodes_on_destruction(region);
  EXPECT_FALSE(cover_node_available(near));
  EXPECT_EQ(near->state_flags & COVER_NODE_REASON_MASK, COVER_NODE_DESTROYED);
  EXPECT_FALSE(cover_node_available(ahead));
  EXPECT_TRUE(cover_node_available(far));
  probe_object* mover = probe({10, 0, 0}, zone_);
  prop_block block;
  prop_block_set_transform(&block, pk_op, {10, 0, 0}, matrix33());
  // The mover's handle goes in as the last argument, which ties the node to it; the destruction
  // below finds the node through that tie.
  cover_node* child = cover_node_from_object(object_create(w_, class_id("cover_node"), &block, zone_, mover->handle));
  ASSERT_NE(child, nullptr);
  cover_nodes_on_mover_destroyed(mover);
  EXPECT_FALSE(cover_node_available(child));
}

}  // namespace
