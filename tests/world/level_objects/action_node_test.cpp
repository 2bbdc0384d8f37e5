// Action nodes: the upright rule, the blocked test (a tilted parent, a missing or distant prop),
// teams, used-up nodes across a save, chains, the recheck pass and building damage.
#include <gtest/gtest.h>

#include <cmath>

#include "base/clock.h"
#include "base/random.h"
#include "tests/world/node_types_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/object_classes.h"

namespace {

// The hooks are plain functions, so the answer they give and the release they record live in
// globals that SetUp resets.
node_human_info g_human;
object_handle g_released = OBJECT_HANDLE_NONE;

// Answers the same for any handle, which lets tests pass a user such as 0x7001 that has no object.
bool human_info(object_handle, node_human_info* out) {
  *out = g_human;
  return true;
}
void release(object_handle human, object_handle) { g_released = human; }

// Takes degrees and scales them by pi / 180, so 6 degrees is about 0.105 radians.
matrix33 tilted_about_x(float degrees) {
  matrix33 m;
  matrix33_rotation_x(m, degrees * 0.017453292f);
  return m;
}

class action_node_test : public world_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << message();
    world_test::SetUp();
    game_clock_reset();
    random_seed(5);
    action_node_types_clear();
    level_node_hooks_get().human_info = human_info;
    level_node_hooks_get().human_release_action_node = release;
    g_human = node_human_info{};
    g_human.team = 2;
    g_human.alive = g_human.npc = true;
    g_released = OBJECT_HANDLE_NONE;
    zone_ = zone("terr_07_07");
    const std::string heading = node_anim_state(1, 2, "30");
    // Each type carries the trait one rule needs: only lean has a heading and allow_patrol, only
    // once has disable_by_destruction, only crate wants a prop before entry, and only first links
    // onward, to second.
    ASSERT_EQ(node_types_load(
                  node_type_record("lean", "allow_korrid allow_patrol", heading) +
                  node_type_record("once", "allow_viz disable_by_destruction", node_anim_state(1, 2)) +
                  node_type_record("crate", "allow_viz reusable", node_anim_state(1, 2),
                                   "<ambinet_prop_info><ambient_prop_type>crate</ambient_prop_type><prop_creation_time>"
                                   "Before Entry Anim</prop_creation_time></ambinet_prop_info>") +
                  node_type_record("second", "allow_viz reusable", node_anim_state(1, 2)) +
                  node_type_record("first", "allow_viz reusable", node_anim_state(1, 2),
                                   "<node_link_type>second</node_link_type>")),
              5);
  }
  void TearDown() override {
    action_node_types_clear();
    level_node_hooks_reset();
    world_test::TearDown();
  }
  action_node* node(const char* type, const vector3& at, object_handle parent = OBJECT_HANDLE_NONE,
                    const matrix33& orientation = matrix33(), const std::vector<object_handle>& links = {}) {
    prop_block block;
    prop_block_set_transform(&block, pk_op, at, orientation);
    prop_block_add_string(type, &block, pk_animation_type);
    if (!links.empty()) {
      // The links travel as one buffer of 4-byte handles, so three links make 12 bytes and a
      // link_count of 3.
      prop_record* r = prop_block_add(&block, pk_obj_links, static_cast<uint16_t>(4 * links.size()), PROP_TYPE_BUFFER);
      std::memcpy(prop_record_value(r), links.data(), 4 * links.size());
    }
    return made(object_create(w_, class_id("object_action_node"), &block, zone_, parent));
  }
  // Readies a created object as a node by setting the streamed-in flag and then running
  // stream_in_out(true). It checks with EXPECT and returns null on failure, because ASSERT works
  // only in functions that return void.
  action_node* made(object* o) {
    action_node* n = action_node_from_object(o);
    EXPECT_NE(n, nullptr) << message();
    if (!n) return nullptr;
    n->flags_b |= OBJECT_B_STREAMED_IN;
    n->stream_in_out(true);
    return n;
  }
  world_zone* zone_ = nullptr;
};

TEST_F(action_node_test, a_tilted_node_is_made_upright_and_a_parent_tilted_past_five_degrees_blocks_headed_types) {
  action_node* upright = node("lean", {}, OBJECT_HANDLE_NONE, tilted_about_x(20));
  ASSERT_NE(upright, nullptr);
  EXPECT_NEAR(upright->orientation.up.y, 1.0f, 1e-5f);
  EXPECT_NEAR(upright->orientation.forward.y, 0.0f, 1e-5f);
  // 4 and 6 degrees sit on either side of the limit. The last row has the same 6 degree parent but
  // a type without a heading, for which the tilt does not matter.
  struct tilt_case {
    float degrees;
    const char* type;
    bool blocked;
  } cases[] = {{4, "lean", false}, {6, "lean", true}, {6, "once", false}};
  for (const tilt_case& c : cases) {
    probe_object* parent = probe({0, 0, 5}, zone_);
    ASSERT_NE(parent, nullptr);
    parent->orientation = tilted_about_x(c.degrees);
    action_node* n = node(c.type, {0, 0, 5}, parent->handle);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(action_node_is_blocked(n), c.blocked) << c.degrees << " " << c.type;
  }
}

TEST_F(action_node_test, a_node_whose_prop_comes_before_entry_is_blocked_while_the_prop_is_missing_or_far) {
  action_node* n = node("crate", {});
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(action_node_is_blocked(n));
  // The limit is 4 from the node at the origin: 3.9 is near enough, 4.1 is not.
  object* prop = create("item", {3.9f, 0, 0}, zone_);
  ASSERT_NE(prop, nullptr) << message();
  n->prop = prop->handle;
  EXPECT_FALSE(action_node_is_blocked(n));
  prop->position = {4.1f, 0, 0};
  EXPECT_TRUE(action_node_is_blocked(n));
  // The recheck pass sets and clears the blocked reason.
  game_clock_advance(5000000, 5000000);
  // The calls above ask directly; this pass stores the answer in disabled. The clock moves on
  // before each pass to make the recheck due.
  action_nodes_update();
  EXPECT_EQ(n->disabled, ACTION_NODE_BLOCKED);
  prop->position = {1, 0, 0};
  game_clock_advance(5000000, 5000000);
  action_nodes_update();
  EXPECT_EQ(n->disabled, 0u);
}

TEST_F(action_node_test, teams_match_their_flags_and_a_civilian_may_use_an_allied_fighters_node) {
  action_node* lean = node("lean", {1, 0, 0});
  action_node* once = node("once", {2, 0, 0});
  ASSERT_TRUE(lean && once);
  // lean, with allow_korrid, admits teams 0 and 2; once, with allow_viz, admits team 1; teams 3
  // and 4 get neither.
  struct team_case {
    int team;
    bool lean, once;
  } cases[] = {{0, true, false}, {1, false, true}, {2, true, false}, {3, false, false}, {4, false, false}};
  for (const team_case& c : cases) {
    EXPECT_EQ(action_node_allows_team(lean, c.team), c.lean) << c.team;
    EXPECT_EQ(action_node_allows_team(once, c.team), c.once) << c.team;
  }
  probe_object* civilian = probe({0, 0, 0}, zone_);
  object_handle found[8];
  // Patrol mode asks "allow_patrol"; the ambient mode asks the ambient action type.
  EXPECT_EQ(action_node_find_for_human(civilian->handle, 5.0f, true, false, found, 8), 1);
  // Both nodes are within 5, but once has no allow_patrol and does not admit the human's team 2,
  // so only lean comes back.
  EXPECT_EQ(found[0], lean->handle);
  EXPECT_EQ(action_node_find_for_human(civilian->handle, 5.0f, false, true, found, 8), 0);
  // One set bit in disabled is enough to take the node out of the search.
  lean->disabled = 0x10;
  EXPECT_EQ(action_node_find_for_human(civilian->handle, 5.0f, true, false, found, 8), 0);
}

TEST_F(action_node_test, a_node_that_is_not_reusable_is_used_up_by_its_first_user_and_stays_so_after_a_save) {
  action_node* n = node("once", {0, 0, 0});
  ASSERT_NE(n, nullptr);
  const object_handle user = 0x7001;
  action_node_on_user_leave(n, user);
  EXPECT_EQ(g_released, user);
  EXPECT_EQ(n->disabled, ACTION_NODE_USED_UP);
  // The used-up reason has to travel through the property block: a new object built from it starts
  // out used up.
  prop_block saved;
  ASSERT_TRUE(n->serialize_prop_block(&saved, false));
  action_node* again = made(object_create(w_, class_id("object_action_node"), &saved, zone_, OBJECT_HANDLE_NONE));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->disabled, ACTION_NODE_USED_UP);
  EXPECT_FALSE(action_node_usable(again));
  // A reusable node stays in use.
  action_node* reusable = node("second", {0, 0, 0});
  action_node_on_user_exit(reusable, user);
  EXPECT_EQ(reusable->disabled, 0u);
}

TEST_F(action_node_test, a_chain_follows_the_link_type_past_unusable_nodes_and_fails_without_one) {
  action_node* broken = node("second", {1, 0, 0});
  action_node* good = node("second", {2, 0, 0});
  action_node* other_type = node("once", {3, 0, 0});
  ASSERT_TRUE(broken && good && other_type);
  broken->disabled = ACTION_NODE_DAMAGED;
  // The first link has the right type but is damaged, and the second is usable but of the wrong
  // type, so the search must go on to the third. The type second links no further, which ends the
  // chain at two nodes.
  action_node* head =
      node("first", {0, 0, 0}, OBJECT_HANDLE_NONE, matrix33(), {broken->handle, other_type->handle, good->handle});
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->link_count, 3);
  object_handle chain[4];
  int count = 0;
  ASSERT_TRUE(action_node_collect_chain(0x7001, head, chain, &count, 4));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(chain[0], head->handle);
  EXPECT_EQ(chain[1], good->handle);
  good->disabled = ACTION_NODE_DAMAGED;
  // With good damaged as well no link fits, and the failure reports no nodes, not the head alone.
  count = 0;
  EXPECT_FALSE(action_node_collect_chain(0x7001, head, chain, &count, 4));
  EXPECT_EQ(count, 0);
}

TEST_F(action_node_test, building_damage_disables_only_marked_nodes_inside_the_grown_box_and_a_mover_its_children) {
  action_node* inside = node("once", {1.2f, 0, 0});   // 1.0 past the box, within the 1.5 growth
  action_node* outside = node("once", {2.8f, 0, 0});  // past the growth
  action_node* unmarked = node("lean", {0, 0, 0});
  ASSERT_TRUE(inside && outside && unmarked);
  // Grown by 1.5 the box reaches 0.2 + 1.5 = 1.7 on each axis, so 1.2 is in and 2.8 is out. The
  // node at the centre is spared because its type lacks disable_by_destruction.
  node_damage_region region{{-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f}, {}, matrix33()};
  action_nodes_on_destruction(region);
  EXPECT_EQ(inside->disabled, ACTION_NODE_DAMAGED);
  EXPECT_EQ(outside->disabled, 0u);
  EXPECT_EQ(unmarked->disabled, 0u);
  probe_object* mover = probe({10, 0, 0}, zone_);
  // lean lacks the destruction flag here too, but a destroyed mover disables the nodes parented to
  // it without asking for that flag.
  action_node* child = node("lean", {10, 0, 0}, mover->handle);
  ASSERT_NE(child, nullptr);
  action_nodes_on_mover_destroyed(mover);
  EXPECT_EQ(child->disabled, ACTION_NODE_MOVER_DESTROYED);
}

}  // namespace
