// Guard nodes: defaults and limits of their properties, look directions across the arc, holding
// and occupation, and building damage.
#include <gtest/gtest.h>

#include <cmath>

#include "base/clock.h"
#include "tests/world/world_fixture.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/object_classes.h"

namespace {

// Makes guard nodes from property blocks and checks what they read, where they look, who may use
// them and when damage destroys them. The fixture leaves an angle out of the block when it is
// given a negative one, so defaults and set values take the same path. A test hook answers whether
// another NPC is near from this one shared handle, which SetUp clears and a test may set. Claims
// run out on the driven clock.
object_handle g_near_npc = OBJECT_HANDLE_NONE;
// Position and distance are ignored: the answer is yes when the marked NPC is someone other than
// the one asking, and no when nobody is marked.
bool other_near(object_handle npc, const vector3&, float) {
  return g_near_npc != OBJECT_HANDLE_NONE && g_near_npc != npc;
}

class guard_node_test : public world_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << message();
    world_test::SetUp();
    game_clock_reset();
    zone_ = zone("terr_07_07");
    g_near_npc = OBJECT_HANDLE_NONE;
    level_node_hooks_get().npc_other_near = other_near;
  }
  void TearDown() override {
    level_node_hooks_reset();
    world_test::TearDown();
  }
  guard_node* node(float left, float right, bool group = false) {
    prop_block block;
    prop_block_set_transform(&block, pk_op, {}, matrix33());
    if (left >= 0.0f) prop_block_set_value(&block, pk_angle_left.hash, &left, 4);
    if (right >= 0.0f) prop_block_set_value(&block, pk_angle_right.hash, &right, 4);
    const int32_t id = 7;
    if (group) prop_block_set_value(&block, pk_group_id.hash, &id, 4);
    guard_node* n =
        guard_node_from_object(object_create(w_, class_id("object_guard_node"), &block, zone_, OBJECT_HANDLE_NONE));
    EXPECT_NE(n, nullptr) << message();
    return n;
  }
  // An NPC standing at a point.
  object_handle npc(const vector3& at) {
    object* o = create("npc", at, zone_);
    EXPECT_NE(o, nullptr) << message();
    return o ? o->handle : OBJECT_HANDLE_NONE;
  }
  world_zone* zone_ = nullptr;
};

TEST_F(guard_node_test, properties_default_to_group_one_and_angles_stop_at_180) {
  guard_node* plain = node(200.0f, -1.0f);
  guard_node* grouped = node(-1.0f, 30.0f, true);
  ASSERT_TRUE(plain && grouped);
  EXPECT_EQ(plain->group, 1);
  // 200 degrees is cut to 180, whose cosine is the -1 checked below.
  EXPECT_EQ(plain->angle_left, 180);
  EXPECT_EQ(plain->angle_right, 0);
  EXPECT_EQ(grouped->group, 7);
  EXPECT_EQ(grouped->angle_right, 30);
  EXPECT_NEAR(guard_node_cos_left(plain), -1.0f, 1e-5f);
  // Written back and read again they stay the same.
  prop_block saved;
  ASSERT_TRUE(grouped->serialize_prop_block(&saved, false));
  guard_node* again =
      guard_node_from_object(object_create(w_, class_id("object_guard_node"), &saved, zone_, OBJECT_HANDLE_NONE));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->group, 7);
  EXPECT_EQ(again->angle_right, 30);
}

TEST_F(guard_node_test, look_steps_of_sixty_degrees_are_clamped_to_the_arc) {
  guard_node* n = node(30.0f, 90.0f);
  ASSERT_NE(n, nullptr);
  struct step_case {
    int step;
    float degrees;
  } cases[] = {{-1, -30.0f}, {0, 0.0f}, {1, 60.0f}, {2, 90.0f}};
  // Step -1 asks for 60 degrees to the left but the arc allows 30, and step 2 asks for 120 to the
  // right and stops at 90.
  for (const step_case& c : cases) {
    vector3 d;
    ASSERT_TRUE(guard_node_look_direction(n, c.step, &d));
    // The angle as cos(a) forward - sin(a) right.
    const float angle = std::atan2(-vector3_dot(d, n->orientation.right), vector3_dot(d, n->orientation.forward));
    EXPECT_NEAR(angle * 57.29578f, c.degrees, 1e-3f) << c.step;
  }
}

TEST_F(guard_node_test, a_held_node_waits_for_its_timer_and_an_npc_on_it_keeps_others_off) {
  guard_node* n = node(45.0f, 45.0f);
  const object_handle first = npc({5, 0, 0});
  const object_handle second = npc({6, 0, 0});
  ASSERT_TRUE(n && first != OBJECT_HANDLE_NONE && second != OBJECT_HANDLE_NONE);
  EXPECT_FALSE(guard_node_is_available(OBJECT_HANDLE_NONE, n));
  ASSERT_TRUE(guard_node_is_available(first, n));
  // The fixture replaces only npc_other_near, so this is the hook table's default claim, and it
  // makes the first NPC the holder.
  level_node_hooks_get().ai_claim_guard_node(first, n);
  EXPECT_TRUE(guard_node_is_held_by(n, first));
  EXPECT_TRUE(guard_node_is_available(first, n));
  EXPECT_FALSE(guard_node_is_available(second, n));
  guard_node_release(second, n);  // not the holder: nothing changes
  EXPECT_TRUE(guard_node_is_held_by(n, first));
  // This is 5.1 s in microseconds, by which time the claim no longer keeps the second NPC away.
  game_clock_advance(5100000, 5100000);
  EXPECT_TRUE(guard_node_is_available(second, n));
  // Someone standing on the node keeps another NPC off; the one on it may use it.
  g_near_npc = first;
  EXPECT_TRUE(guard_node_occupied(second, n));
  EXPECT_FALSE(guard_node_is_available(second, n));
  // The hook still reports the first NPC as near. Standing on the node itself is what lets the
  // second one pass.
  object_from_handle(second)->position = n->position;
  EXPECT_FALSE(guard_node_occupied(second, n));
  guard_node_release(first, n);
  EXPECT_EQ(n->holder, OBJECT_HANDLE_NONE);
}

TEST_F(guard_node_test, damage_within_four_metres_of_the_region_destroys_the_node) {
  guard_node* n = node(10.0f, 10.0f);
  ASSERT_NE(n, nullptr);
  // The node stands at the origin, which lies within the region's y and z span, so the distance is
  // the x of its near face: 4.5 is out of reach and 3.5 is within 4.
  guard_nodes_on_destruction({{4.5f, -1, -1}, {6, 1, 1}, {}, matrix33()});
  EXPECT_FALSE(n->guard_flags & GUARD_NODE_DESTROYED);
  guard_nodes_on_destruction({{3.5f, -1, -1}, {6, 1, 1}, {}, matrix33()});
  EXPECT_TRUE(n->guard_flags & GUARD_NODE_DESTROYED);
  // Nobody has claimed this node and no NPC is marked as near, so the destroyed flag alone makes
  // it unavailable.
  EXPECT_FALSE(guard_node_is_available(npc({1, 0, 0}), n));
}

}  // namespace
