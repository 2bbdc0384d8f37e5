// The AI's services: despawning by distance and view, civilian moods, the building hosts' flags and
// exit search, and the friendly-fire re-arm after a change of the team attitudes.
#include <gtest/gtest.h>

#include "ai/ai_despawn.h"
#include "ai/ai_moods.h"
#include "ai/ai_script_services.h"
#include "ai/navigation/ai_building_hosts.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/npc_ai_info.h"
#include "characters/ai_services.h"
#include "characters/teams.h"
#include "destruction/zvk_mover.h"
#include "render/scene/render_world.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/off_screen_view.h"
#include "world/level_objects/navpoint.h"
#include "world/object_attach.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

using awareness_testing::advance_ms;

class services_test : public awareness_testing::awareness_test {
 protected:
  void TearDown() override {
    camera_view_clear();
    awareness_test::TearDown();
  }
  // Everything with z beyond the origin's is out of view.
  void look_away_from_positive_z() { off_screen_testing::look_away_from_positive_z(origin_); }
};

// ---- despawning ----

TEST_F(services_test, the_despawn_distance_depends_on_view_and_vehicle) {
  const struct {
    float metres;
    bool off_screen;
    bool in_vehicle;
    bool allowed;
  } cases[] = {
      {20.0f, true, false, false},  {20.1f, true, false, true},   {20.1f, true, true, true},
      {49.9f, false, false, false}, {50.0f, false, false, false}, {50.1f, false, false, true},
      {99.9f, false, true, false},  {100.0f, false, true, false}, {100.1f, false, true, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ai_despawn_far_enough(c.metres * c.metres, c.off_screen, c.in_vehicle), c.allowed)
        << c.metres << " m, off screen " << c.off_screen << ", vehicle " << c.in_vehicle;
}

TEST_F(services_test, an_npc_that_asked_to_despawn_vanishes_by_the_local_players_distance) {
  npc* n = thinker({0, 0, 30});
  ASSERT_NE(n, nullptr);
  n->on_screen_test = true;
  bool off_screen = true;
  // Without a local player it may vanish at once, but only once it asked.
  EXPECT_FALSE(ai_despawn_allowed(n->ai_info, &off_screen));
  n->npc_flags[2] |= NPC_F2_DESPAWN_REQUESTED;
  EXPECT_TRUE(ai_despawn_allowed(n->ai_info, &off_screen));
  EXPECT_FALSE(off_screen);
  // On screen on foot: beyond 50 m.
  player* p = local_player({0, 0, 30.0f - 49.0f});
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(ai_despawn_allowed(n->ai_info, &off_screen));
  p->position = origin_ + vector3{0, 0, 30.0f - 51.0f};
  EXPECT_TRUE(ai_despawn_allowed(n->ai_info, &off_screen));
  // Off screen: beyond 20 m.
  look_away_from_positive_z();
  p->position = origin_ + vector3{0, 0, 30.0f - 19.0f};
  EXPECT_FALSE(ai_despawn_allowed(n->ai_info, &off_screen));
  EXPECT_TRUE(off_screen);
  p->position = origin_ + vector3{0, 0, 30.0f - 21.0f};
  EXPECT_TRUE(ai_despawn_allowed(n->ai_info, &off_screen));
  // Long past its deadline it goes wherever the player stands.
  p->position = n->position;
  EXPECT_FALSE(ai_despawn_allowed(n->ai_info, &off_screen));
  timestamp_set(n->despawn_deadline, 0);
  advance_ms(AI_DESPAWN_DEADLINE_GRACE_MS + 1);
  EXPECT_TRUE(ai_despawn_allowed(n->ai_info, &off_screen));
  // The removal starts once, with the off-screen fade; later tries answer true at once.
  EXPECT_FALSE(ai_despawn_in_progress(n->ai_info));
  EXPECT_TRUE(ai_try_despawn(n->ai_info, false));
  EXPECT_TRUE(ai_despawn_in_progress(n->ai_info));
  EXPECT_EQ(n->removal_fade_ms, AI_DESPAWN_FADE_OFF_SCREEN_MS);
  n->npc_flags[2] &= ~NPC_F2_DESPAWN_REQUESTED;
  EXPECT_TRUE(ai_try_despawn(n->ai_info, false));
}

TEST_F(services_test, a_forced_despawn_on_screen_fades_quickly) {
  npc* n = thinker({0, 0, 5});
  ASSERT_NE(n, nullptr);
  ASSERT_NE(local_player({0, 0, 0}), nullptr);
  EXPECT_FALSE(ai_try_despawn(n->ai_info, false)) << "it never asked";
  EXPECT_TRUE(ai_try_despawn(n->ai_info, true));
  EXPECT_EQ(n->removal_fade_ms, AI_DESPAWN_FADE_ON_SCREEN_MS);
}

// ---- moods ----

TEST_F(services_test, a_civilian_mood_replaces_only_a_lower_one_and_mood_11_is_refused) {
  npc* n = thinker({0, 0, 0});
  ASSERT_NE(n, nullptr);
  n->team = 1;
  EXPECT_FALSE(ai_civilian_set_mood(1, n->ai_info)) << "only civilians take moods";
  n->team = 2;
  EXPECT_FALSE(ai_civilian_set_mood(11, n->ai_info));
  EXPECT_FALSE(ai_civilian_set_mood(12, n->ai_info));
  EXPECT_EQ(n->anim_mood, -1);
  const struct {
    int mood;
    bool set;
    int after;
  } steps[] = {
      {6, true, 6},   // 10 over none
      {1, true, 1},   // 200 over 10
      {2, false, 1},  // 200 does not replace 200
      {1, true, 1},   // the same mood answers true
      {7, false, 1},  // 100 is lower
      {5, true, 5},   // 300
      {0, true, 0},   // 500
      {11, false, 0},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(ai_civilian_set_mood(s.mood, n->ai_info), s.set) << s.mood;
    EXPECT_EQ(n->anim_mood, s.after) << s.mood;
  }
}

TEST_F(services_test, a_wounded_civilian_takes_the_mood_of_its_hit_below_the_health_limit) {
  npc* n = thinker({0, 0, 0});
  ASSERT_NE(n, nullptr);
  n->team = 2;
  n->max_hit_points = 100;
  ai_tweaks_get().civilian_max_wounded_hp_pct = 50.0f;
  n->hit_points = 50.0f;
  ai_civilian_wounded_mood(0, n->ai_info, 6);
  EXPECT_EQ(n->anim_mood, -1) << "not below the limit";
  n->hit_points = 49.0f;
  const struct { int kind_index, hit_kind, mood; } cases[] = {{1, 1, 2}, {0, 2, 1}, {0, 6, 3}, {0, 7, 4}, {0, 9, 1}};
  for (const auto& c : cases) {
    n->anim_mood = -1;
    ai_civilian_wounded_mood(c.kind_index, n->ai_info, c.hit_kind);
    EXPECT_EQ(n->anim_mood, c.mood) << c.hit_kind;
  }
}

// ---- building hosts ----

TEST_F(services_test, a_building_with_more_than_four_navpoints_is_flagged_and_its_host_hosts_movers) {
  zvk_mover* host = static_cast<zvk_mover*>(place("zvk_mover", {0, 0, 0}));
  ASSERT_NE(host, nullptr) << thread_scratch_text();
  zvk_mover* part = static_cast<zvk_mover*>(place("zvk_mover", {2, 0, 0}, host));
  ASSERT_NE(part, nullptr) << thread_scratch_text();
  ASSERT_NE(place("navpoint", {0, 0, 1}, host), nullptr) << thread_scratch_text();
  EXPECT_TRUE(mover_count_attached_navpoints(host));
  EXPECT_EQ(host->ai_host_flags & AI_HOST_BITS, AI_HOST_HAS_NAVPOINTS);
  for (int i = 0; i < 4; ++i) ASSERT_NE(place("navpoint", {2, 0, static_cast<float>(i)}, part), nullptr);
  mover_update_navigation_host(part, true);
  EXPECT_EQ(part->ai_host_flags & AI_HOST_BITS, AI_HOST_HAS_NAVPOINTS | AI_HOST_HOSTED) << "four are not many";
  ASSERT_NE(place("navpoint", {2, 0, 5}, part), nullptr);
  mover_update_navigation_host(part, true);
  EXPECT_EQ(part->ai_host_flags & AI_HOST_BITS, AI_HOST_HAS_NAVPOINTS | AI_HOST_MANY_NAVPOINTS | AI_HOST_HOSTED);
  EXPECT_TRUE(host->ai_host_flags & AI_HOST_HOSTS_MOVERS);
  EXPECT_EQ(object_navigation_host(part), host);
  EXPECT_EQ(mover_navigation_host(part), host);
  EXPECT_TRUE(object_is_self_or_ancestor(part, host));
  // The walk from the host reaches the hosted part's navpoints.
  navpoint* found[8];
  fixed_array<navpoint*> list{found, 8, 0};
  EXPECT_FALSE(object_collect_attached_navpoints(part, &list, true, nullptr, nullptr));
  EXPECT_EQ(list.count, 6);
  fixed_array<navpoint*> small{found, 3, 0};
  EXPECT_TRUE(object_collect_attached_navpoints(part, &small, true, nullptr, nullptr));
  // A dead building counts nothing.
  host->zvk_flags |= ZVK_DEAD;
  EXPECT_FALSE(mover_count_attached_navpoints(host));
  EXPECT_EQ(host->ai_host_flags & AI_HOST_BITS, 0u);
}

// A graph of loose navpoints for the exit search.
struct exit_graph {
  navpoint points[8];
  void at(int i, int kind, vector3 position, bool has_cell = false) {
    points[i].navpoint_type = static_cast<uint8_t>(kind);
    points[i].position = position;
    points[i].nav_cell = has_cell ? 1 : NAV_CELL_NONE;
  }
  void link(int a, int b) {
    points[a].links[points[a].link_count++] = &points[b];
    points[b].links[points[b].link_count++] = &points[a];
  }
  navpoint* search(bool allow) { return navpoint_search_nearest_exit(&points[0], allow, node_heap_begin()); }
};

TEST_F(services_test, the_exit_search_takes_the_cheapest_exit_and_avoids_jumps_unless_allowed) {
  exit_graph g;
  // From the start (10) two routes of 10 m: through a jump (15) to an exit (11), or through a path
  // navpoint (10) to another exit (12) 1 m farther.
  g.at(0, 10, {0, 0, 0});
  g.at(1, 15, {5, 0, 0});
  g.at(2, 11, {10, 0, 0}, true);
  g.at(3, 10, {0, 0, 5});
  g.at(4, 12, {0, 0, 11}, true);
  g.link(0, 1);
  g.link(1, 2);
  g.link(0, 3);
  g.link(3, 4);
  EXPECT_EQ(g.search(true), &g.points[2]) << "allowed: the shorter way through the jump";
  EXPECT_EQ(g.search(false), &g.points[4]) << "not allowed: the jump costs 50 more";
  // A kind-15 navpoint with a cell is itself an exit: the nearest when allowed, still 50 more when not.
  g.points[1].nav_cell = 1;
  EXPECT_EQ(g.search(true), &g.points[1]);
  EXPECT_EQ(g.search(false), &g.points[4]);
  g.points[1].nav_cell = NAV_CELL_NONE;
  // An exit without a cell is no exit; with none left the search answers null.
  g.points[2].nav_cell = NAV_CELL_NONE;
  g.points[4].nav_cell = NAV_CELL_NONE;
  EXPECT_EQ(g.search(true), nullptr);
}

TEST_F(services_test, the_exit_search_enters_kind_20_only_from_kind_19_and_charges_marked_links) {
  exit_graph g;
  g.at(0, 10, {0, 0, 0});
  g.at(1, 20, {1, 0, 0});
  g.at(2, 21, {2, 0, 0}, true);
  g.link(0, 1);
  g.link(1, 2);
  EXPECT_EQ(g.search(true), nullptr) << "kind 20 from kind 10";
  g.points[0].navpoint_type = 19;
  EXPECT_EQ(g.search(true), &g.points[2]);
  // A marked link costs 50 more: an equal way without it wins.
  exit_graph h;
  h.at(0, 10, {0, 0, 0});
  h.at(1, 11, {5, 0, 0}, true);
  h.at(2, 16, {0, 0, 5}, true);
  h.link(0, 1);
  h.link(0, 2);
  h.points[0].link_flags[0] = 1;
  EXPECT_EQ(h.search(true), &h.points[2]);
}

// ---- teams ----

TEST_F(services_test, an_attitude_change_rearms_the_friendly_fire_tallies_of_the_teams_concerned) {
  ASSERT_NE(local_player({0, 0, -20}), nullptr);
  npc* ally = thinker({0, 0, 0});
  npc* other = thinker({5, 0, 0});
  ASSERT_TRUE(ally && other);
  ally->team = 0;
  other->team = 3;
  character_ai_services_get().npcs_team_attitude_changed = ai_team_refresh_friendly_fire;
  ally->ai_info->awareness.ff_total = 40.0f;
  other->ai_info->awareness.ff_total = 40.0f;
  ally->ai_info->planner.flags = 0;
  other->ai_info->planner.flags = 0;
  // The player's team 1 is hostile to team 0: no tally; friendly after the change.
  team_set_attitude(0, 3, 1);
  EXPECT_TRUE(ally->ai_info->awareness.ff_enabled);
  EXPECT_EQ(ally->ai_info->awareness.ff_total, 0.0f);
  EXPECT_TRUE(ally->ai_info->planner.flags & AI_PLANNER_REPLAN);
  EXPECT_EQ(other->ai_info->awareness.ff_total, 40.0f) << "team 3 was not concerned";
  EXPECT_FALSE(other->ai_info->planner.flags & AI_PLANNER_REPLAN);
  team_attitudes_reset();
  EXPECT_FALSE(ally->ai_info->awareness.ff_enabled);
  EXPECT_EQ(other->ai_info->awareness.ff_total, 0.0f);
}

}  // namespace
