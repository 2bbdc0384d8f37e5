#pragma once
// A VIZ rifleman whose one-man squad defends a comrade, with guard nodes hanging from the comrade:
// the scene of the guard-node search and the guard-post actions.

#include <gtest/gtest.h>

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "tests/ai/combat/soldier_fixture.h"
#include "world/level_objects/guard_node.h"
#include "world/object_attach.h"
#include "world/prop_keys.h"

namespace guard_scenes {

class guard_scene : public behaviour_bed::soldier_test {
 protected:
  void SetUp() override {
    soldier_test::SetUp();
    soldier_->status.target = OBJECT_HANDLE_NONE;
    comrade_ = make_npc({0.0f, 0.0f, 0.0f}, "ally");
    ASSERT_NE(comrade_, nullptr);
    defend(comrade_);
  }
  // A node `at` (from the origin) facing +z with the arcs, in the group, hanging from the comrade
  // (or the parent given).
  guard_node* node(vector3 at, uint8_t group, float left = 45.0f, float right = 45.0f) {
    prop_block block;
    prop_block_set_transform(&block, pk_op, origin_ + at, matrix33{});
    prop_block_set_value(&block, pk_angle_left.hash, &left, 4);
    prop_block_set_value(&block, pk_angle_right.hash, &right, 4);
    guard_node* g = guard_node_from_object(
        object_create(w_, object_type_id("object_guard_node"), &block, zone_, OBJECT_HANDLE_NONE));
    prop_block_free(&block);
    EXPECT_NE(g, nullptr) << thread_scratch_text();
    if (!g) return nullptr;
    g->group = group;
    EXPECT_TRUE(object_attach_child(g, parent_ ? parent_ : comrade_));
    return g;
  }
  // Another live NPC holds the node.
  void occupy(guard_node* g) {
    npc* other = make_npc(g->position - origin_ + vector3{30.0f, 0.0f, 0.0f}, "ally");
    ASSERT_NE(other, nullptr);
    g->holder = other->handle;
    timestamp_set(g->hold_timer, AI_GUARD_CLAIM_MS);
  }
  // The soldier stands on the node facing its way and holds it.
  void stand_at(guard_node* g) {
    soldier_->position = g->position;
    soldier_->orientation = g->orientation;
    ASSERT_TRUE(ai_claim_guard_node(g, soldier_->ai_info, 0));
    ASSERT_EQ(ai_current_guard_node(soldier_->ai_info), g);
  }

  npc* comrade_ = nullptr;
  object* parent_ = nullptr;  // what the nodes hang from (the comrade when null)
};

}  // namespace guard_scenes
