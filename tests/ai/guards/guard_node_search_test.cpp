// The guard-node search: free ungrouped nodes win in every mode, groups with fewer occupants win
// over nearer nodes, a guard keeps its node while its group is the least occupied, the other-group
// mode falls back on the guard's own group, and the marksman's search takes the highest nodes.
#include "ai/guards/guard_node_search.h"

#include <gtest/gtest.h>

#include "tests/ai/guards/guard_scene.h"

namespace guard_scenes {
namespace {

using guard_node_search_test = guard_scene;

TEST_F(guard_node_search_test, a_free_ungrouped_node_wins_in_every_mode) {
  guard_node* near_grouped = node({1.0f, 0.0f, 0.0f}, 1);
  guard_node* far_free = node({5.0f, 0.0f, 0.0f}, 0);
  guard_node* taken_free = node({2.0f, 0.0f, 0.0f}, 0);
  ASSERT_TRUE(near_grouped && far_free && taken_free);
  occupy(taken_free);
  for (int mode : {GUARD_SEARCH_FIRST, GUARD_SEARCH_OTHER_NODE, GUARD_SEARCH_OTHER_GROUP})
    EXPECT_EQ(guard_node_search(soldier_, mode), far_free) << "mode " << mode;
}

TEST_F(guard_node_search_test, the_group_with_fewer_occupants_wins_over_a_nearer_node) {
  // Group 1: one of three nodes held, group 2: two of three held, its free node nearest.
  guard_node* g1[3] = {node({6, 0, 0}, 1), node({6, 0, 1}, 1), node({6, 0, 2}, 1)};
  guard_node* g2[3] = {node({1, 0, 0}, 2), node({-6, 0, 1}, 2), node({-6, 0, 2}, 2)};
  occupy(g1[1]);
  occupy(g2[1]);
  occupy(g2[2]);
  EXPECT_EQ(guard_node_search(soldier_, GUARD_SEARCH_FIRST), g1[0]);
  // Once group 1 holds two as well, the nearer node of group 2 wins.
  occupy(g1[2]);
  EXPECT_EQ(guard_node_search(soldier_, GUARD_SEARCH_FIRST), g2[0]);
}

TEST_F(guard_node_search_test, a_guard_of_the_least_occupied_group_keeps_or_turns_within_it) {
  guard_node* own[2] = {node({0, 0, 0}, 1), node({2, 0, 0}, 1)};
  guard_node* busy[2] = {node({-1, 0, 0}, 2), node({-2, 0, 0}, 2)};
  occupy(busy[0]);
  stand_at(own[0]);
  const struct {
    int mode;
    guard_node* expected;
  } rows[] = {
      {GUARD_SEARCH_FIRST, own[0]},        // the held node
      {GUARD_SEARCH_OTHER_NODE, own[1]},   // the other node of its group
      {GUARD_SEARCH_OTHER_GROUP, own[0]},  // group 2 has more occupants: its own group's nearest
  };
  for (const auto& r : rows) EXPECT_EQ(guard_node_search(soldier_, r.mode), r.expected) << "mode " << r.mode;
  // With group 2 as empty as its own, the other-group mode moves it there.
  busy[0]->holder = OBJECT_HANDLE_NONE;
  EXPECT_EQ(guard_node_search(soldier_, GUARD_SEARCH_OTHER_GROUP), busy[0]);
}

TEST_F(guard_node_search_test, disabled_nodes_and_other_objects_nodes_are_never_chosen) {
  guard_node* disabled = node({1, 0, 0}, 0);
  guard_node* destroyed = node({2, 0, 0}, 1);
  disabled->guard_flags |= GUARD_NODE_DESTROYED;
  destroyed->guard_flags |= GUARD_NODE_DESTROYED;
  EXPECT_EQ(guard_node_search(soldier_, GUARD_SEARCH_FIRST), nullptr);
  EXPECT_EQ(guard_node_search_of(nullptr, soldier_, GUARD_SEARCH_FIRST), nullptr);
  guard_node* nodes[4];
  EXPECT_EQ(guard_nodes_of(comrade_, nodes, 4), 2);
  EXPECT_EQ(guard_nodes_of(comrade_, nodes, 1), 1) << "the list's capacity holds";
}

TEST_F(guard_node_search_test, the_marksman_takes_a_node_at_hand_or_one_of_the_highest) {
  guard_node* low = node({8, 0, 0}, 1);
  guard_node* high = node({-8, 6, 0}, 1);
  guard_node* nearly = node({0, 5, 8}, 1);
  guard_node* lower = node({0, 3, -8}, 1);
  ASSERT_TRUE(low && high && nearly && lower);
  for (int i = 0; i < 20; ++i) {
    guard_node* g = guard_node_pick_high(soldier_, nullptr);
    EXPECT_TRUE(g == high || g == nearly) << "within 1.5 m of the highest";
  }
  EXPECT_EQ(guard_node_pick_high(soldier_, high), nearly);
  soldier_->position = low->position + vector3{0.5f, 0.0f, 0.0f};
  EXPECT_EQ(guard_node_pick_high(soldier_, nullptr), low) << "a node within 1 m is taken at once";
}

}  // namespace
}  // namespace guard_scenes
