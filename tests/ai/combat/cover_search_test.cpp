// The cover node search and the cover geometry: the per-frame budget and the reach gate, the
// candidate tests, the danger step cost, the pose and step-out geometry, the registry rows of the
// cover actions and a soldier's plan to fight from cover.
#include "ai/combat/cover_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/behaviour_rows.h"
#include "ai/combat/cover_actions.h"
#include "ai/combat/cover_choice.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/planner/action_registry.h"
#include "base/clock.h"
#include "characters/human_cover.h"
#include "characters/human_movement.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/ai/combat/cover_scene.h"
#include "tests/ai/nav_fixture.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/prop_keys.h"

namespace cover_search_cases {
namespace {

// LOW belongs in a row's state column and the other three in its firing column. They are bits of
// two separate bytes of the node, so they must not be mixed.
constexpr uint8_t LOW = COVER_NODE_LOW;
constexpr uint8_t OVER = COVER_FIRE_STANDING, LEFT = COVER_FIRE_LEFT, RIGHT = COVER_FIRE_RIGHT;

// A node at the origin facing +z (right +x) with its flags, outside any world.
struct loose_node {
  // Held by value and never registered with a world, which is enough for the geometry functions,
  // as they work from the node's orientation, position and flags.
  cover_node node;
  loose_node(uint8_t state, uint8_t firing) {
    node.orientation = matrix33();
    node.position = {};
    node.state_flags = state;
    node.firing_flags = firing;
  }
};

// The fourth argument is the highest factor and the fifth the danger radius. The expected values
// follow length * 5^(c * (1 - d / 5)), where c is the cosine between the step and the direction
// from its start to the centre, and d is the smallest distance of the step from the centre.
TEST(cover_step_cost, steps_toward_the_threat_cost_up_to_five_times_their_length_near_it) {
  const vector3 centre{0.0f, 0.0f, 10.0f};
  struct row {
    vector3 a, b;
    float expected;
  };
  // In the third row the step passes through the centre, so c = 1, d = 0 and 4 m cost 20. In the
  // last row c = 2 / sqrt(13) = 0.55 and d = sqrt(10) = 3.16, which gives 5^0.20, or about 1.39
  // for a step of 1 m.
  const row rows[] = {
      {{0, 0, 0}, {0, 0, -2}, 2.0f},         // away from the threat
      {{-20, 0, 0}, {-20, 0, 2}, 2.0f},      // 20 m to the side: outside the radius
      {{0, 0, 8}, {0, 0, 12}, 4.0f * 5.0f},  // straight through the centre
      {{0, 0, 0}, {0, 0, 0.0005f}, 0.0f},    // shorter than a millimetre
      {{3, 0, 8}, {3, 0, 9}, 1.0f * std::pow(5.0f, (2.0f / std::sqrt(13.0f)) * (1.0f - std::sqrt(10.0f) / 5.0f))},
  };
  for (const row& r : rows)
    EXPECT_NEAR(ai_cover_search_step_cost(r.a, r.b, centre, 5.0f, 5.0f), r.expected, 1e-3f)
        << r.a.x << "," << r.a.z << " -> " << r.b.x << "," << r.b.z;
}

// The expected poses are 0 for right, 1 for left, 2 for right and low, 3 for left and low. A node
// that fires to one side keeps that side wherever the point is; with both sides, or with no side
// at all, the side of the point decides.
TEST(cover_geometry, poses_follow_the_node_options_and_the_side_of_the_point) {
  struct row {
    uint8_t state, firing;
    vector3 point;
    int pose;
  };
  // For example, a low node with RIGHT gives 2 even for a point at x = -5, while a standing node
  // with LEFT and RIGHT gives 1 for the same point.
  const row rows[] = {
      {0, RIGHT, {-5, 0, 5}, 0}, {0, RIGHT, {5, 0, 5}, 0},         {LOW, RIGHT, {-5, 0, 5}, 2},
      {0, LEFT, {5, 0, 5}, 1},   {0, LEFT | RIGHT, {-5, 0, 5}, 1}, {0, LEFT | RIGHT, {5, 0, 5}, 0},
      {LOW, OVER, {3, 0, 5}, 2}, {LOW, OVER, {-3, 0, 5}, 3},       {0, 0, {4, 0, 5}, 0},
      {LOW, 0, {-4, 0, 5}, 3},
  };
  for (const row& r : rows) {
    loose_node n(r.state, r.firing);
    EXPECT_EQ(cover_pose_toward_point(r.point, &n.node), r.pose)
        << int(r.state) << " " << int(r.firing) << " " << r.point.x;
  }
}

// Mode 0 steps out to the side, mode 1 rises over the node, and -1 means that there is no way to
// step out. The low poses choose between 0 and 1 by the angle; the standing poses give 0 here.
TEST(cover_geometry, the_step_mode_turns_at_110_and_70_degrees) {
  loose_node n(LOW, OVER | LEFT | RIGHT);
  // 0 degrees is the node's right and 90 is straight ahead. For the left pose 111 degrees is
  // therefore far enough round to the left for a side step, and 69 does the same for the right
  // pose.
  auto at_degrees = [](float deg) {
    const float rad = deg * 3.14159265f / 180.0f;
    return vector3{std::cos(rad), 0.0f, std::sin(rad)};  // angle from the side axis
  };
  struct row {
    int pose;
    float degrees;
    int mode;
  };
  const row rows[] = {{3, 111.0f, 0}, {3, 109.0f, 1}, {2, 69.0f, 0}, {2, 71.0f, 1}, {0, 90.0f, 0}, {1, 10.0f, 0}};
  for (const row& r : rows)
    EXPECT_EQ(cover_step_mode_for(&n.node, r.pose, at_degrees(r.degrees)), r.mode) << r.pose << " " << r.degrees;
  loose_node bare(0, 0);
  EXPECT_EQ(cover_step_mode_for(&bare.node, 0, {1, 0, 1}), -1);
  loose_node over_only(LOW, OVER);
  // The point is at 45 degrees, which would mean a side step for pose 2, but this node has no side
  // to fire from, so standing over it remains.
  EXPECT_EQ(cover_step_mode_for(&over_only.node, 2, {1, 0, 1}), 1);
  // The node offers every option here; it is the missing pose, -1, that gives no mode.
  EXPECT_EQ(cover_step_mode_for(&n.node, -1, {1, 0, 1}), -1);
}

// The point lies to the side of the pose and equally far back: 0.6 m for a standing pose, 0.45 m
// for a low one. The node itself isn't low, so the pose sets the distance.
TEST(cover_geometry, leaving_walks_off_a_side_node_but_not_off_a_stand_over_node) {
  loose_node n(0, LEFT | RIGHT);
  vector3 out;
  ASSERT_TRUE(cover_leave_point(&n.node, 1, &out));
  EXPECT_NEAR(out.x, -0.6f, 1e-5f);
  EXPECT_NEAR(out.z, -0.6f, 1e-5f);
  ASSERT_TRUE(cover_leave_point(&n.node, 2, &out));
  EXPECT_NEAR(out.x, 0.45f, 1e-5f);
  EXPECT_NEAR(out.z, -0.45f, 1e-5f);
  loose_node over(LOW, OVER | LEFT);
  // The node can also fire to the left, yet the stand-over option alone is enough to refuse a
  // leave point.
  EXPECT_FALSE(cover_leave_point(&over.node, 3, &out));
}

// 5, 1 and 4 fill the list. 9 is larger than all of them and is turned away, then 2 pushes out 5.
// The keys left are 1, 2 and 4, which belong to items 1, 4 and 2.
TEST(cover_lists, a_full_list_keeps_the_smallest_keys_in_order) {
  bounded_sorted_list<int, 3> list;
  const float keys[] = {5.0f, 1.0f, 4.0f, 9.0f, 2.0f};
  for (int i = 0; i < 5; ++i) list.add(i, keys[i]);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.items[0], 1);
  EXPECT_EQ(list.items[1], 4);
  EXPECT_EQ(list.items[2], 2);
}

// A soldier on a flat grid of navigation cells with cover nodes placed around it.
class cover_search_test : public behaviour_bed::armed_test {
 protected:
  // The frame is reset before the statistics, because a frame reset can itself add to
  // frames_at_limit; the other way round, a test could start with a count left by the one before.
  void SetUp() override {
    armed_test::SetUp();
    mesh_ = std::make_unique<nav_test_zone>(
        nav_grid{origin_.x - 40.5f, origin_.z - 40.25f, origin_.x + 39.5f, origin_.z + 39.75f, 4.0f, 0.0f});
    ai_cover_search_frame_reset();
    ai_cover_search_stats_reset();
    soldier_ = thinker({}, "guard");
    ASSERT_NE(soldier_, nullptr);
    // The rifle matters to the results: a soldier with a firearm pays extra for a node that
    // protects it partially.
    arm(soldier_, "rifle");
  }
  void TearDown() override {
    ai_cover_search_frame_reset();
    mesh_.reset();
    armed_test::TearDown();
  }
  // A node at the offset, facing `yaw` degrees from +z, with its flags and its cell.
  cover_node* place(vector3 offset, float yaw_degrees, uint8_t state, uint8_t firing) {
    cover_node* n = cover_scene_place(w_, zone_, origin_ + offset, yaw_degrees * 3.14159265f / 180.0f, state, firing);
    EXPECT_NE(n, nullptr) << thread_scratch_text();
    return n;
  }
  // A request against a point with the rifle's distances at 0 and 50 m.
  ai_cover_search_request request(npc* n, const vector3& threat, bool partial, bool no_retreat) {
    // The threat is given as an offset from origin_. The distance limits are written after the
    // init call so that they hold whatever the init put there; they are compared as squares, hence
    // 2500 for 50 m.
    ai_cover_search_request r;
    ai_cover_search_request_init(&r, n, origin_ + threat, partial, nullptr, no_retreat, 20.0f);
    r.min_distance_squared = 0.0f;
    r.max_distance_squared = 2500.0f;
    return r;
  }
  cover_node* search_at(const vector3& threat, bool partial, bool no_retreat) {
    ai_cover_search_request r = request(soldier_, threat, partial, no_retreat);
    return ai_cover_search_run(&r);
  }

  std::unique_ptr<nav_test_zone> mesh_;
  npc* soldier_ = nullptr;
};

// The budget belongs to the frame and not to the searcher: the first soldier uses it up, and
// another one that hasn't searched yet gets nothing.
TEST_F(cover_search_test, the_fourth_search_of_a_frame_finds_nothing_whoever_asks) {
  cover_node* node = place({0, 0, 6}, 0.0f, 0, RIGHT);
  ASSERT_NE(node, nullptr);
  for (int i = 0; i < COVER_SEARCHES_PER_FRAME; ++i) EXPECT_EQ(search_at({0, 1.6f, 30}, false, false), node) << i;
  npc* other = thinker({2, 0, 0});
  ai_cover_search_request r = request(other, {0, 1.6f, 30}, false, false);
  EXPECT_EQ(ai_cover_search_run(&r), nullptr);
  // A search turned away by the budget doesn't mark the NPC as having searched in this frame.
  EXPECT_FALSE(cover_search_done_this_frame(other));
  ai_cover_search_frame_reset();
  // Closing the frame is what counts it as one that reached the limit. The unchanged request then
  // succeeds in the new frame, so the budget was the sole reason for the null.
  EXPECT_EQ(ai_cover_search_stats_get().frames_at_limit, 1);
  EXPECT_EQ(ai_cover_search_run(&r), node);
  EXPECT_TRUE(cover_search_done_this_frame(other));
}

// The soldier may go 5 m and can fire 50 m, 55 m together, while the threat is 60 m away. No node
// within reach could bring it into range, so the search ends before looking at the node 3 m ahead,
// but still counts as the soldier's search.
TEST_F(cover_search_test, a_threat_beyond_reach_takes_a_place_but_looks_at_no_node) {
  place({0, 0, 3}, 0.0f, 0, RIGHT);
  ai_cover_search_request r;
  ai_cover_search_request_init(&r, soldier_, origin_ + vector3{0, 1.6f, 60}, false, nullptr, false, 5.0f);
  r.search_distance = 5.0f;
  r.max_distance_squared = 50.0f * 50.0f;
  EXPECT_EQ(ai_cover_search_run(&r), nullptr);
  EXPECT_EQ(ai_cover_search_stats_get().last_examined, 0);
  EXPECT_TRUE(cover_search_done_this_frame(soldier_));
}

TEST_F(cover_search_test, the_candidate_tests_as_a_table) {
  struct row {
    const char* what;
    vector3 node;
    float yaw;
    uint8_t state;
    vector3 threat;
    bool partial, no_retreat, found;
  };
  // The threat in the low cover rows is 3 m past the node and 6 m up, so it looks over the top. In
  // the last two rows the soldier is 6 m from the threat: a node also 6 m away is accepted, one at
  // 6.5 m would be a retreat.
  const row rows[] = {
      {"faces the threat", {0, 0, 4}, 0.0f, 0, {0, 1.6f, 30}, false, false, true},
      {"back to the threat", {0, 0, 4}, 180.0f, 0, {0, 1.6f, 30}, false, false, false},
      {"low cover, threat close above it: partial refused", {0, 0, 4}, 0.0f, LOW, {0, 6.0f, 7}, false, false, false},
      {"low cover, partial accepted", {0, 0, 4}, 0.0f, LOW, {0, 6.0f, 7}, true, false, true},
      {"no retreat: as far as the soldier", {6, 0, 6}, 180.0f, 0, {6, 1.6f, 0}, false, true, true},
      {"no retreat: farther than the soldier", {6, 0, 6.5f}, 180.0f, 0, {6, 1.6f, 0}, false, true, false},
  };
  for (const row& r : rows) {
    cover_node* node = place(r.node, r.yaw, r.state, RIGHT);
    ASSERT_NE(node, nullptr) << r.what;
    // There are more rows than searches allowed in a frame, so each row gets a frame of its own.
    ai_cover_search_frame_reset();
    ai_cover_search_request req = request(soldier_, r.threat, r.partial, r.no_retreat);
    cover_node* found = ai_cover_search_run(&req);
    EXPECT_EQ(found == node, r.found) << r.what;
    // Removed so that the next row has its own node as the single candidate.
    object_destroy(node, w_, false);
  }
}

// The full node costs its walk of 4. The partial one costs 2 + 5 = 7 with a firearm and loses, but
// 2 without one and wins.
TEST_F(cover_search_test, a_partial_node_competes_with_five_extra_units_for_a_soldier_with_a_firearm) {
  cover_node* full = place({0, 0, 4}, 0.0f, 0, RIGHT);
  cover_node* partial = place({0, 0, -2}, 0.0f, LOW, RIGHT);
  ASSERT_TRUE(full && partial);
  // The partial node is 2 m nearer (a cheaper walk) but pays 5: the full one wins.
  ai_cover_search_request req = request(soldier_, {0, 5.0f, 9}, true, false);
  EXPECT_EQ(ai_cover_search_run(&req), full);
  // Without a firearm in its inventory the partial node costs no more than its walk and wins.
  soldier_->inventory = soldier_->equipped_entry = nullptr;
  ai_cover_search_frame_reset();
  req = request(soldier_, {0, 5.0f, 9}, true, false);
  EXPECT_EQ(ai_cover_search_run(&req), partial);
}

TEST_F(cover_search_test, an_unset_block_timestamp_or_a_missing_cell_skips_the_node) {
  cover_node* disabled = place({0, 0, 3}, 0.0f, 0, RIGHT);
  cover_node* cellless = place({0, 0, 5}, 0.0f, 0, RIGHT);
  ASSERT_TRUE(disabled && cellless);
  // An unset timestamp means out of use for good. It differs from one that has run out, which
  // makes the node available again.
  disabled->available_from = timestamp{};
  cellless->nav_cell = -1;
  EXPECT_EQ(search_at({0, 1.6f, 30}, false, false), nullptr);
  // Both nodes were dropped before they became candidates; they didn't merely lose on cost.
  EXPECT_EQ(ai_cover_search_stats_get().last_candidates, 0);
}

// The threat stands on the straight line between the soldier and the node, so the route shows
// whether the step cost really steers the search.
TEST_F(cover_search_test, the_walk_goes_round_the_threat_rather_than_through_it) {
  cover_node* node = place({0, 0, 9}, 180.0f, 0, RIGHT);
  ASSERT_NE(node, nullptr);
  ai_cover_search_request r = request(soldier_, {0, 0, 5}, false, false);
  r.danger_radius = 3.0f;
  r.search_distance = 22.0f;
  r.query_radius = 12.0f;
  const vector3 me = soldier_->position;
  // The first 5 m lead right to the centre and cost five times their length, 25. The 4 m beyond
  // lead away from it and cost 4, so the straight way comes to 29.
  const float straight = ai_cover_search_step_cost(me, me + vector3{0, 0, 5}, r.threat_centre, 5.0f, 3.0f) +
                         ai_cover_search_step_cost(me + vector3{0, 0, 5}, node->position, r.threat_centre, 5.0f, 3.0f);
  ASSERT_NEAR(straight, 5.0f * 5.0f + 4.0f, 1e-3f);
  EXPECT_EQ(ai_cover_search_run(&r), node)
      << ai_cover_search_stats_get().last_examined << " " << ai_cover_search_stats_get().last_candidates << " "
      << ai_cover_search_stats_get().last_nodes;
  const float cost = ai_cover_search_stats_get().last_cost;
  EXPECT_GT(cost, 9.0f);
  // 9 is the plain length of the straight way, which a detour has to exceed, and 0.7 * 29 = 20.3
  // is well below the price of walking through the threat.
  EXPECT_LT(cost, straight * 0.7f) << "the detour outside the 3 m radius, not the way through the threat";
}

// The hook is called while the outer search evaluates a node, which makes it a way to start a
// second search in the middle of the first.
TEST_F(cover_search_test, a_search_asked_for_inside_a_search_is_refused) {
  cover_node* node = place({0, 0, 4}, 0.0f, 0, RIGHT);
  ASSERT_NE(node, nullptr);
  // The hook is a lambda without captures, so it can reach these variables only because they are
  // static. Static variables keep their values between runs, so they are assigned anew below.
  static cover_node* inner_answer;
  static int64_t refused_inside;
  static ai_cover_search_request inner;
  inner = request(soldier_, {0, 1.6f, 30}, false, false);
  // Both start with values that a refused search can't leave behind, so the checks at the end also
  // prove that the hook ran.
  inner_answer = node;
  refused_inside = -1;
  // The other-user question of the evaluation asks for a second search.
  level_node_hooks_get().cover_node_other_user = [](object_handle, object_handle, float) {
    const int64_t before = ai_cover_search_stats_get().refused;
    inner_answer = ai_cover_search_run(&inner);
    refused_inside = ai_cover_search_stats_get().refused - before;
    // Reports no other user, so the node stays free for the outer search.
    return OBJECT_HANDLE_NONE;
  };
  // The refused inner search must not disturb the outer one, which still finds its node.
  EXPECT_EQ(search_at({0, 1.6f, 30}, false, false), node);
  // The hooks are global, so the lambda is taken out again before a later search can call it.
  level_node_hooks_reset();
  EXPECT_EQ(inner_answer, nullptr);
  EXPECT_EQ(refused_inside, 1);
  EXPECT_NE(std::string(thread_scratch_text()).find("already running"), std::string::npos);
}

}  // namespace
}  // namespace cover_search_cases
