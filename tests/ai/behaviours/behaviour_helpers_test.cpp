// The shared helpers: the characters' hostility test by team (team 4 never, a match without teams always),
// the test for another character standing at a point, the awareness-list walks over humans, the
// destruction data of what is no building piece, and a projectile made from its block.
#include "ai/behaviours/behaviour_helpers.h"

#include <gtest/gtest.h>

#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "app/match_state.h"
#include "characters/character_services.h"
#include "characters/teams.h"
#include "services/multiplayer_services.h"
#include "tests/ai/behaviour_bed.h"
#include "weapons/item_table.h"
#include "weapons/projectile.h"
#include "world/world.h"

namespace helper_cases {
namespace {

class helpers_test : public behaviour_bed::armed_test {
 protected:
  void TearDown() override {
    g_multi_match.network_mode = 0;
    multiplayer_services_reset();
    armed_test::TearDown();
  }
};

TEST_F(helpers_test, team_4_is_never_hostile_and_a_match_without_teams_is_hostile_to_every_team) {
  npc* n = thinker({}, "guard");
  ASSERT_NE(n, nullptr);
  n->team = TEAM_VIZ;
  EXPECT_FALSE(human_team_attitude_is_hostile(nullptr, TEAM_KORID));
  EXPECT_FALSE(human_team_attitude_is_hostile(n, 4));
  EXPECT_FALSE(human_team_attitude_is_hostile(n, -1));
  EXPECT_EQ(human_team_attitude_is_hostile(n, TEAM_KORID), team_get_attitude(TEAM_VIZ, TEAM_KORID) == ATTITUDE_HOSTILE);
  EXPECT_FALSE(human_team_attitude_is_hostile(n, TEAM_VIZ));
  g_multi_match.network_mode = 1;  // a match whose mode has no teams
  EXPECT_FALSE(human_team_attitude_is_hostile(n, 4));
  EXPECT_TRUE(human_team_attitude_is_hostile(n, TEAM_VIZ));
  EXPECT_TRUE(human_team_attitude_is_hostile(n, 2));
}

TEST_F(helpers_test, another_character_within_1_5_m_stands_at_the_point) {
  npc* a = thinker({}, "guard");
  npc* b = make_npc({1.4f, 0.0f, 0.0f}, "guard");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(npc_near_point(a->handle, a->position));
  EXPECT_FALSE(npc_near_point(b->handle, b->position + vector3{1.6f, 0.0f, 0.0f})) << "only itself is near";
  EXPECT_TRUE(npc_near_point(OBJECT_HANDLE_NONE, a->position + vector3{0.0f, 0.0f, 1.49f}));
  EXPECT_FALSE(npc_near_point(a->handle, a->position + vector3{-1.51f, 0.0f, 0.0f}));
}

TEST_F(helpers_test, the_human_walk_starts_at_a_living_human_and_skips_what_went_away) {
  npc* n = thinker({}, "guard");
  npc* dead = make_npc({2.0f, 0.0f, 0.0f}, "guard");
  npc* gone = make_npc({3.0f, 0.0f, 0.0f}, "guard");
  npc* alive = make_npc({4.0f, 0.0f, 0.0f}, "guard");
  npc* last = make_npc({5.0f, 0.0f, 0.0f}, "guard");
  ASSERT_TRUE(n && dead && gone && alive && last);
  dead->hit_points = 0.0f;
  for (npc* h : {dead, gone, alive, last}) ASSERT_NE(know(n, h, AI_AW_ENEMY_EXISTS), nullptr);
  const object_handle stale = gone->handle;
  object_destroy(gone, w_, false);
  world_run_pending(w_, 1);
  ASSERT_EQ(object_from_handle(stale), nullptr);

  // Collect the walk from wherever the list starts: every human but the vanished one, and the
  // beginning only at a living one.
  awareness_iterator it;
  human* first = human_iter_begin(n->ai_info, AI_AW_ENEMY_EXISTS, &it);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->is_dead());
  EXPECT_EQ(it.found_human, first);
  int seen = 0;
  bool saw_dead = false;
  for (human* h = first; h; h = human_iter_advance(&it)) {
    EXPECT_NE(h->handle, stale);
    saw_dead |= h == dead;
    ++seen;
    ASSERT_LE(seen, 4) << "the walk ends where the ring comes round";
  }
  // After the start the walk takes dead humans too: the dead one is met only when it lies behind
  // the living start.
  EXPECT_EQ(seen, saw_dead ? 3 : 2);
  EXPECT_EQ(it.found_human, nullptr);
  EXPECT_EQ(vehicle_iter_next(&it), nullptr);
  EXPECT_EQ(human_iter_begin(n->ai_info, AI_AW_SHOT_AT, &it), nullptr) << "an empty list";
  EXPECT_EQ(human_iter_begin(nullptr, AI_AW_ENEMY_EXISTS, &it), nullptr);
}

TEST_F(helpers_test, only_a_building_piece_has_destruction_data_and_a_made_projectile_keeps_its_weapon_row) {
  npc* n = thinker({}, "guard");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(object_destroyable_data(n), nullptr);
  EXPECT_EQ(object_destroyable_data(nullptr), nullptr);
  weapon* w = arm(n, "rifle");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(object_destroyable_data(w), nullptr);

  // The sniper row fires the test item as its projectile.
  weapon_info* row = const_cast<weapon_info*>(weapon_info_find("sniper"));
  ASSERT_NE(row, nullptr);
  row->projectile_model = item_info_find("test_item");
  ASSERT_NE(row->projectile_model, nullptr);
  prop_block block;
  ASSERT_TRUE(projectile_make_props(&block, n->handle, row->projectile_model, row, matrix33{},
                                    n->position + vector3{0, 1, 0}, vector3{0, 0, 50}, n->position + vector3{0, 1, 30},
                                    7))
      << thread_scratch_text();
  object* made = object_create_from_props(&block);
  prop_block_free(&block);
  projectile* p = projectile_from_object(made);
  ASSERT_NE(p, nullptr) << thread_scratch_text();
  EXPECT_EQ(p->winfo, row);
  EXPECT_EQ(object_create_from_props(nullptr), nullptr);
}

}  // namespace
}  // namespace helper_cases
