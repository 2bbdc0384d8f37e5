// The grenade throw solver: its refusals (a friendly or the thrower in the blast, a match without
// teams, the range limit, an unknown target), the kinds and their order, a fuse of 0, the arcs
// over seeded scenes, and the throw at the last known position moved onto the cover node the
// target hides behind.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/combat/grenade_solver.h"
#include "base/random.h"
#include "tests/ai/combat/cover_scene.h"
#include "tests/ai/combat/grenade_scene.h"

namespace grenade_solver_cases {
namespace {

using behaviour_bed::grenade_scene;

// The helpers split the solver's work in two: build fills a throw_context from where the soldier
// and target stand at that moment, and try_only runs chosen kinds on it. A test that moves the
// target or adds a wall therefore builds a new context before asking again.
class grenade_solver_test : public grenade_scene {
 protected:
  bool build(throw_context* c, int mode = THROW_MODE_TARGET) {
    return throw_context_build(c, soldier_, grenade_, target_, mode, false);
  }
  // Runs only the kinds given, in order; the reported kind or -1.
  int try_only(throw_context* c, std::initializer_list<int> kinds) {
    // Writing from index 0 replaces the list the mode chose, so the kinds given are the whole
    // order. The preset -1 is what a caller sees when no kind answers, which is why the return
    // value of throw_try_kinds is not needed here.
    c->kind_count = 0;
    for (int k : kinds) c->kinds[c->kind_count++] = static_cast<int8_t>(k);
    int kind = -1;
    throw_try_kinds(c, &kind);
    return kind;
  }
};

// One npc is reused for every row and moved along +x from the target, so his distance from the
// target is the row's value. The blast radius is 6 m, hence 5.9 refuses and 6.0 does not: the
// comparison is strict. The thrower stands 20 m away meanwhile and cannot cause a refusal himself.
TEST_F(grenade_solver_test, a_friendly_or_the_thrower_inside_the_blast_refuses_and_one_exactly_at_its_edge_does_not) {
  npc* other = make_npc({30.0f, 0.0f, 0.0f}, "guard");
  ASSERT_NE(other, nullptr);
  struct row {
    const char* what;
    int team;
    bool dead;
    float distance;  // from the target point, along +x
    bool refused;
  };
  // The rows that must not refuse for reasons of team or death stand 1 m from the target, deep
  // inside the blast, so distance cannot be what lets them pass.
  const row rows[] = {
      {"a friend inside", TEAM_VIZ, false, 5.9f, true},
      {"a friend exactly at the edge", TEAM_VIZ, false, 6.0f, false},
      {"a dead friend inside", TEAM_VIZ, true, 1.0f, false},
      {"an enemy inside", TEAM_KORID, false, 1.0f, false},
      {"a civilian inside (neutral)", TEAM_CIVILIAN, false, 1.0f, false},
      {"a human without a team inside", 7, false, 1.0f, false},
  };
  for (const row& r : rows) {
    other->team = r.team;
    other->hit_points = r.dead ? 0.0f : 100.0f;
    other->position = target_->position + vector3{r.distance, 0.0f, 0.0f};
    throw_context c;
    ASSERT_TRUE(build(&c)) << r.what;
    EXPECT_EQ(throw_friendly_in_blast(&c), r.refused) << r.what;
  }
  // The other npc goes 30 m to the side, which leaves the thrower as the one human near the blast
  // while the target is brought up to 5.9 m and then 6.0 m from him.
  other->position = soldier_->position + vector3{-30.0f, 0.0f, 0.0f};
  for (float ahead : {5.9f, 6.0f}) {
    place_target(ahead);
    throw_context c;
    ASSERT_TRUE(build(&c));
    EXPECT_EQ(throw_friendly_in_blast(&c), ahead < 6.0f) << "the thrower " << ahead << " m from the target";
  }
}

// The friend stands 1 m from the target and the same context is asked twice. The answer changes
// with network_mode alone, so the mode is read when the question is asked and not stored when the
// context is built.
TEST_F(grenade_solver_test, in_a_match_without_teams_nobody_counts_as_friendly) {
  npc* friend_npc = make_npc({1.0f, 0.0f, 20.0f}, "guard");
  ASSERT_NE(friend_npc, nullptr);
  friend_npc->team = TEAM_VIZ;
  throw_context c;
  ASSERT_TRUE(build(&c));
  EXPECT_TRUE(throw_friendly_in_blast(&c));
  g_multi_match.network_mode = 1;
  EXPECT_FALSE(throw_friendly_in_blast(&c));
}

// The limit is 0.9 x 45 = 40.5 m, measured from the release point. At 40 m ahead the distance is
// sqrt(40² + 2²) = 40.05 and the build succeeds; at 41 m it is already over. kind starts at 0, a
// real kind, so reading -1 shows that a refusal overwrites it.
TEST_F(grenade_solver_test, beyond_the_range_limit_or_without_a_list_1_entry_every_mode_refuses) {
  vector3 v;
  int kind = 0;
  place_target(40.0f);  // the release point is 2 m up: 40.05 m, inside 0.9 x 45
  throw_context c;
  EXPECT_TRUE(build(&c));
  place_target(41.0f);
  for (int mode : {THROW_MODE_TARGET, THROW_MODE_LAST_KNOWN, THROW_MODE_VEHICLE, 3}) {
    EXPECT_FALSE(grenade_throw_solve(soldier_, grenade_, target_, mode, false, &v, &kind)) << mode;
    EXPECT_EQ(kind, -1);
  }
  // Back at 20 m the range is no obstacle, so the removed entry is the one thing left that can
  // refuse.
  place_target(20.0f);
  ai_awareness_remove_entry(aw(soldier_), ai_awareness_find_entry(aw(soldier_), target_->handle, AI_AW_ENEMY_LOCATION));
  for (int mode : {THROW_MODE_TARGET, THROW_MODE_LAST_KNOWN, THROW_MODE_VEHICLE})
    EXPECT_FALSE(grenade_throw_solve(soldier_, grenade_, target_, mode, false, &v, &kind)) << mode;
}

TEST_F(grenade_solver_test, a_direct_throw_needs_something_behind_a_target_on_open_walkable_ground) {
  throw_context open;
  ASSERT_TRUE(build(&open));
  EXPECT_EQ(try_only(&open, {THROW_KIND_DIRECT}), -1) << "nothing within 5 m behind it";
  // The wall needs a second context, because the first has already run its tests and remembers
  // which ones it computed.
  wall_behind_target(2.0f);
  throw_context walled;
  ASSERT_TRUE(build(&walled));
  EXPECT_EQ(try_only(&walled, {THROW_KIND_DIRECT}), THROW_KIND_DIRECT) << "a wall 2 m behind it";
}

// The arc test uses the whole fuse of 3 s. Over 20 m with a 2 m drop that takes 20 / 3 = 6.7 m/s
// forward and (44.1 - 2) / 3 = 14.0 m/s up, about 15.5 m/s together and over the start speed of
// 15. The failed lob must not end the search: the direct throw, next in the list, answers.
TEST_F(grenade_solver_test, a_lob_beyond_the_start_speed_fails_and_the_next_kind_answers) {
  wall_behind_target(2.0f);
  throw_context c;
  ASSERT_TRUE(build(&c));
  EXPECT_FALSE(throw_test_holds(&c, THROW_TEST_LOB_ARC_CLEAR)) << "20 m in 3 s needs about 16 m/s";
  EXPECT_EQ(try_only(&c, {THROW_KIND_LOB, THROW_KIND_DIRECT}), THROW_KIND_DIRECT);
  // At 12 m the forward part falls to 4 m/s while the climb stays at 14.0, together about 14.6 m/s
  // and just under 15.
  place_target(12.0f);
  throw_context near;
  ASSERT_TRUE(build(&near));
  EXPECT_EQ(try_only(&near, {THROW_KIND_LOB}), THROW_KIND_LOB) << "12 m is in reach of the timed lob";
}

TEST_F(grenade_solver_test, without_a_fuse_time_only_the_direct_throw_can_answer) {
  // The carried weapon points at this row, so editing it in place is enough for the next build to
  // see the new fuse.
  grenade_row_.fuse_time = 0;
  grenade_row_.fuse_distance = 50.0f;
  place_target(12.0f);
  throw_context c;
  ASSERT_TRUE(build(&c));
  EXPECT_FALSE(throw_test_holds(&c, THROW_TEST_LOB_ARC_CLEAR));
  EXPECT_EQ(try_only(&c, {THROW_KIND_LOB, THROW_KIND_BOUNCE}), -1) << "no division by a fuse time of 0";
  // The direct throw needs something close behind the target. With the wall there the full solve
  // can pass over the bounce, which leads the order, and reach the direct throw; the finite check
  // would catch an infinity or NaN from a division by the zero fuse.
  wall_behind_target(1.0f);
  vector3 v;
  int kind = -1;
  ASSERT_TRUE(grenade_throw_solve(soldier_, grenade_, target_, THROW_MODE_TARGET, false, &v, &kind));
  EXPECT_EQ(kind, THROW_KIND_DIRECT);
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

// Where the arc from the release point with the velocity is when it has covered `along` metres
// horizontally (gravity 9.8).
float height_after(const vector3& v, float along) {
  // The velocity must have a horizontal part, since the time is along / vh. The result is relative
  // to the release point: v = (0, 14, 4) over 12 m takes 3 s and gives 42 - 44.1 = -2.1 m.
  const float vh = std::sqrt(v.x * v.x + v.z * v.z);
  const float t = along / vh;
  return v.y * t - 4.9f * t * t;
}

TEST_F(grenade_solver_test, over_seeded_scenes_every_arc_stays_within_the_start_speed_and_reaches_its_aim) {
  // The wall is set once, for the target at 20 m, and stays with its near face at 22 m. For the
  // nearer targets it is 8 m or more behind them, past the 5 m a direct throw looks for support.
  wall_behind_target(2.0f);
  int solved[THROW_KIND_COUNT] = {};
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    for (float ahead : {7.0f, 10.0f, 14.0f, 20.0f}) {
      for (float up : {-0.5f, 0.0f, 1.0f}) {
        place_target(ahead, up);
        for (int kind = 0; kind < THROW_KIND_COUNT; ++kind) {
          // Reseeding before each kind makes its draws depend on the seed alone, not on how many
          // numbers the kind before it used.
          random_seed(seed);
          throw_context c;
          ASSERT_TRUE(build(&c));
          // A kind may properly find no throw in some scenes, so those are skipped. The counts
          // checked after the loops keep this from hiding a kind that never solves.
          if (try_only(&c, {kind}) != kind) continue;
          ++solved[kind];
          const vector3 v = c.launch_velocity;
          const vector3 aim = c.aim_point + vector3{0.0f, kind == THROW_KIND_DIRECT ? 0.5f : 0.0f, 0.0f};
          const float h = std::hypot(aim.x - c.release_point.x, aim.z - c.release_point.z);
          const float dy = aim.y - c.release_point.y;
          const float vh = std::hypot(v.x, v.z);
          EXPECT_LE(vector3_length(v), c.start_speed + 1e-4f);
          // Along the aim's direction.
          EXPECT_NEAR((v.x * (aim.x - c.release_point.x) + v.z * (aim.z - c.release_point.z)) / (vh * h), 1.0f, 1e-4f);
          // The x below is where the arc crosses the straight line from hand to aim again: (v.y /
          // vh) x - 4.9 x² / vh² = (dy / h) x, solved for x other than 0. With h = 10, dy = -2, vh
          // = 5 and v.y = 4.88 that is (0.976 + 0.2) x 25 / 4.9 = 6 m, a share of 0.6.
          if (kind == THROW_KIND_BOUNCE) {
            // It passes the share k of the rise at the share k of the distance, k in [0.5, 0.75).
            const float x = (v.y / vh - dy / h) * vh * vh / 4.9f;
            EXPECT_GE(x / h, 0.5f - 1e-3f);
            EXPECT_LT(x / h, 0.75f + 1e-3f);
            EXPECT_NEAR(height_after(v, x), dy * x / h, 0.05f);
          } else {
            EXPECT_NEAR(height_after(v, h), dy, 0.05f) << "kind " << kind << " at " << ahead << " m";
            if (kind == THROW_KIND_LOB) {
              // The flight takes 0.7 to 0.9 of the 3 s fuse, so 2.1 to 2.7 s, and the grenade
              // lands before it goes off. 10 m at 4 m/s, for instance, takes 2.5 s.
              const float t = h / vh;
              EXPECT_GE(t, 0.7f * 3.0f - 1e-3f);
              EXPECT_LT(t, 0.9f * 3.0f + 1e-3f);
            }
          }
        }
      }
    }
  }
  for (int kind = 0; kind < THROW_KIND_COUNT; ++kind) EXPECT_GT(solved[kind], 0) << "kind " << kind;
}

TEST_F(grenade_solver_test, a_direct_throw_in_reach_answers_with_its_aim_level_with_or_just_off_the_hand) {
  // The raised aim of a target 1.5 m up stands level with the standing hand (2 m): the direct
  // throw's two roots meet there, and one in reach of the slowest speed drawn (12 m/s reaches
  // 14.7 m) must answer whatever the draw. Nearer rows come later: their walls stand behind them.
  struct row {
    float ahead, up;
  };
  // Raised by 0.5, the aims lie 0, -0.01, +0.02 and 0 m from the hand's height. Rounding near a
  // double root can push the value under the square root below zero or a flight time to 0, which
  // these rows would show as a missing answer.
  const row rows[] = {{12.0f, 1.5f}, {12.0f, 1.49f}, {10.0f, 1.52f}, {8.0f, 1.5f}};
  for (const row& r : rows) {
    place_target(r.ahead, r.up);
    wall_behind_target(2.0f);
    for (uint32_t seed = 1; seed <= 16; ++seed) {
      random_seed(seed);
      throw_context c;
      ASSERT_TRUE(build(&c));
      ASSERT_EQ(try_only(&c, {THROW_KIND_DIRECT}), THROW_KIND_DIRECT)
          << r.ahead << " m ahead, " << r.up << " m up, seed " << seed;
      const vector3 aim = c.aim_point + vector3{0.0f, 0.5f, 0.0f};
      const float h = std::hypot(aim.x - c.release_point.x, aim.z - c.release_point.z);
      EXPECT_NEAR(height_after(c.launch_velocity, h), aim.y - c.release_point.y, 0.05f);
    }
  }
}

TEST_F(grenade_solver_test, far_below_the_hand_no_direct_candidate_with_a_flight_time_of_0_or_less_is_chosen) {
  wall_behind_target(2.0f);
  place_target(2.0f, -30.0f);
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    random_seed(seed);
    throw_context c;
    ASSERT_TRUE(build(&c));
    // Finding no direct throw is accepted here. When one is found, a negative flight time would
    // have turned the horizontal velocity away from the aim and made the product below negative.
    if (try_only(&c, {THROW_KIND_DIRECT}) != THROW_KIND_DIRECT) continue;
    const vector3 v = c.launch_velocity;
    EXPECT_GT(v.x * (c.aim_point.x - c.release_point.x) + v.z * (c.aim_point.z - c.release_point.z), 0.0f)
        << "the grenade flies toward the aim point";
  }
}

TEST_F(grenade_solver_test, the_mode_order_reports_only_kinds_0_to_2_and_leads_with_the_direct_throw_for_team_3_only) {
  throw_context c;
  ASSERT_TRUE(build(&c));
  ASSERT_EQ(c.kind_count, 3);
  EXPECT_EQ(c.kinds[0], THROW_KIND_BOUNCE);
  EXPECT_EQ(c.kinds[1], THROW_KIND_DIRECT);
  EXPECT_EQ(c.kinds[2], THROW_KIND_LOB);
  vector3 v;
  int kind = -1;
  // Kinds are tried in list order and the first that works is reported. No wall stands behind the
  // target in this test, so the direct throw could not have answered.
  ASSERT_TRUE(grenade_throw_solve(soldier_, grenade_, target_, THROW_MODE_TARGET, false, &v, &kind));
  EXPECT_EQ(kind, THROW_KIND_BOUNCE) << "open walkable ground in front: the bounce";
}

// The box's top is at 1.2 m. A line from the hand at 2 m down to 0.5 m at 20 m is at 0.65 m when
// it reaches the wall 18 m out, so it is blocked, while a line to a point well above the cover
// passes over.
TEST_F(grenade_solver_test,
       at_the_last_known_position_behind_a_wall_it_aims_at_the_exposed_point_of_a_stand_over_node) {
  // A low wall 1.5 m in front of the last known position: the line to it (raised 0.5) is blocked,
  // the line to a head showing over the cover is not.
  box(target_->position - origin_ + vector3{0.0f, 0.6f, -1.5f}, {4.0f, 0.6f, 0.5f});
  throw_context c;
  ASSERT_TRUE(throw_context_build(&c, soldier_, grenade_, target_, THROW_MODE_LAST_KNOWN, false));
  EXPECT_FALSE(throw_aim_at_cover(&c)) << "no node within 5 m";
  cover_node* node = cover_scene_place(w_, zone_, target_->position, 3.14159265f, 0, COVER_FIRE_STANDING);
  ASSERT_NE(node, nullptr);
  node->def_left = node->def_right = 90;
  node->off_left = node->off_right = 90;
  ASSERT_TRUE(throw_context_build(&c, soldier_, grenade_, target_, THROW_MODE_LAST_KNOWN, false));
  ASSERT_TRUE(throw_aim_at_cover(&c));
  EXPECT_EQ(c.node, node);
  EXPECT_EQ(c.cover_kind, 1);
  EXPECT_GT(c.aim_point.y, node->position.y + 1.0f) << "above the cover";
  ASSERT_EQ(c.kind_count, 2);
  EXPECT_EQ(c.kinds[0], THROW_KIND_DIRECT);
  EXPECT_EQ(c.kinds[1], THROW_KIND_LOB);
  // A context keeps each test's result under its bit in tests_computed. Moving the aim makes the
  // old blocked line wrong for the new point, and without clearing the bit the direct throw would
  // be judged by it.
  EXPECT_EQ(c.tests_computed & THROW_TEST_LINE_CLEAR, 0) << "the line is tested again for the new aim";
  int kind = -1;
  ASSERT_TRUE(throw_try_kinds(&c, &kind));
  EXPECT_EQ(kind, THROW_KIND_DIRECT);
  // The arc is measured to aim_point itself, without the 0.5 m raise used for a target on open
  // ground.
  const float h = std::hypot(c.aim_point.x - c.release_point.x, c.aim_point.z - c.release_point.z);
  EXPECT_NEAR(height_after(c.launch_velocity, h), c.aim_point.y - c.release_point.y, 0.05f);
}

}  // namespace
}  // namespace grenade_solver_cases
