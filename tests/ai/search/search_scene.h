#pragma once
// A search scene: VIZ searchers over a walkable square of foot cells, a Korid target they lost,
// and building movers with search navpoints; the search pools start and end empty.

#include <gtest/gtest.h>

#include "ai/search/search_groups.h"
#include "tests/ai/behaviour_bed.h"
#include "world/level_objects/navpoint.h"
#include "world/object_attach.h"
#include "world/prop_block.h"

namespace search_testing {

class search_scene : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    search_level_reset();
    walkable(60.0f);
    target_ = make_npc({0.0f, 0.0f, 30.0f}, "guard");
    ASSERT_NE(target_, nullptr);
  }
  void TearDown() override {
    search_level_reset();
    EXPECT_EQ(search_points_used(), 0);
    EXPECT_EQ(search_groups_used(), 0);
    EXPECT_EQ(search_participants_used(), 0);
    armed_test::TearDown();
  }
  // A VIZ searcher at the offset who believes the target stands at `believed` (from the origin).
  npc* searcher(vector3 offset, vector3 believed = {}) {
    npc* n = thinker(offset, "ally");
    if (!n) return nullptr;
    ai_awareness_new_entry(aw(n), target_->handle, AI_AW_ENEMY_EXISTS, OBJECT_TYPE_HUMAN, origin_ + believed, 1.0f, 0);
    return n;
  }
  // A building mover with its search navpoint (a transition) and path navpoints inside.
  object* house(vector3 at, int path_points = 0) {
    object* b = place("zvk_mover", at);
    if (!b) return nullptr;
    navpoint* door = static_cast<navpoint*>(place("navpoint", at + vector3{0.0f, 0.0f, -1.0f}, b));
    if (door) door->navpoint_type = NAVPOINT_TRANSITION;
    for (int i = 0; i < path_points; ++i) {
      navpoint* p = static_cast<navpoint*>(place("navpoint", at + vector3{static_cast<float>(i), 0.0f, 1.0f}, b));
      if (p) p->navpoint_type = NAVPOINT_PATH;
    }
    return b;
  }

  npc* target_ = nullptr;
};

}  // namespace search_testing
