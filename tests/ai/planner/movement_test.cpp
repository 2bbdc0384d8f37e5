// Movement requests and the move actions on characters outside a world: the result mapping, the
// rationing of path requests, the same destination, the short move, the vehicle rider, the stop;
// then the short and long stuck checks.
#include "ai/planner/movement_requests.h"

#include <gtest/gtest.h>

#include "ai/move_actions.h"
#include "ai/navigation/ai_queue.h"
#include "ai/npc_ai_info.h"
#include "ai/stuck_checks.h"
#include "base/clock.h"
#include "characters/ai_services.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "tests/ai/planner_fixture.h"
#include "world/level_objects/navpoint.h"

namespace movement_cases {
namespace {

using planner_fixture::advance_ms;

int g_path_requests = 0;

// A path of one waypoint at the destination.
bool straight_path(human*, const vector3&, const vector3& to, int, int, human_path_state* out) {
  ++g_path_requests;
  out->points[0] = path_waypoint{};
  out->points[0].position = to;
  out->points[0].cell.words[0] = 1;
  out->count = 1;
  return true;
}

class movement_test : public ::testing::Test {
 protected:
  void SetUp() override {
    game_clock_reset();
    character_ai_services_reset();
    human_movement_hooks_reset();
    ai_move_hooks_reset();
    ai_stuck_hooks_reset();
    character_ai_services_get().nav_plan_path = straight_path;
    ai_queue_clear(ai_path_request_queue());
    g_path_requests = 0;
    for (int i = 0; i < 2; ++i) {
      npc& n = npcs_[i];
      n.type = OBJECT_TYPE_HUMAN;
      n.subtype = OBJECT_SUBTYPE_NPC;
      n.handle = 0x7301 + i;
      n.hit_points = 100.0f;
      n.position = {static_cast<float>(i) * 10.0f, 0.0f, 0.0f};
      npc_ai_info_reset_fields(&infos_[i]);
      infos_[i].owner = &n;
      n.ai_info = &infos_[i];
    }
  }
  void TearDown() override {
    for (npc& n : npcs_) n.ai_info = nullptr;
    character_ai_services_reset();
    human_movement_hooks_reset();
    ai_move_hooks_reset();
    ai_stuck_hooks_reset();
    ai_queue_clear(ai_path_request_queue());
  }
  void next_frame() { ai_queue_age(ai_path_request_queue()); }

  npc npcs_[2];
  npc_ai_info infos_[2];
};

TEST_F(movement_test, result_codes_map_to_phase_statuses) {
  const int statuses[] = {1, 2, 2, 0, 0, 0, 0, 0, 0};
  for (int code = 0; code < 9; ++code) EXPECT_EQ(ai_move_result_to_status(code), statuses[code]) << code;
  EXPECT_EQ(ai_move_result_to_status(-1), 0);
}

TEST_F(movement_test, a_walk_starts_a_path_and_asking_again_for_the_same_destination_requests_none) {
  const vector3 to{0.0f, 0.0f, 6.0f};
  EXPECT_EQ(ai_move_to(&infos_[0], to, HUMAN_SUB_WALK, 0, 2, nullptr), AI_MOVE_IN_PLACE);
  EXPECT_EQ(g_path_requests, 1);
  EXPECT_EQ(npcs_[0].move_mode, HUMAN_MODE_PATH);
  EXPECT_EQ(npcs_[0].action_sub_state, HUMAN_SUB_WALK);
  // Within the retry time every request waits.
  next_frame();
  EXPECT_EQ(ai_move_to(&infos_[0], {5.0f, 0.0f, 0.0f}, HUMAN_SUB_WALK, 0, 2, nullptr), AI_MOVE_PENDING);
  advance_ms(AI_MOVE_RETRY_MAX_MS);
  next_frame();
  // The same destination (within 0.1 m) while following it: in place, no new path.
  EXPECT_EQ(ai_move_to(&infos_[0], {0.05f, 0.5f, 6.05f}, HUMAN_SUB_RUN, 0, 2, nullptr), AI_MOVE_IN_PLACE);
  EXPECT_EQ(g_path_requests, 1);
  EXPECT_EQ(npcs_[0].action_sub_state, HUMAN_SUB_RUN);
  EXPECT_TRUE(ai_move_destination_near(&infos_[0], to, 0.01f, 1.0f));
  EXPECT_FALSE(ai_move_destination_near(&infos_[0], {0.0f, 1.5f, 6.0f}, 0.01f, 1.0f));
}

TEST_F(movement_test, a_destination_a_quarter_metre_away_is_reached_and_a_rider_is_left_alone) {
  EXPECT_EQ(ai_move_to(&infos_[0], {0.25f, 0.0f, 0.0f}, HUMAN_SUB_WALK, 0, 2, nullptr), AI_MOVE_IN_PLACE);
  EXPECT_EQ(g_path_requests, 0);
  EXPECT_EQ(npcs_[0].move_mode, HUMAN_MODE_STOPPED);
  EXPECT_FALSE(human_has_path(&npcs_[0]));

  npcs_[1].vehicle_handle = 0x7400;
  npcs_[1].posture = 2;
  EXPECT_EQ(ai_move_to(&infos_[1], {10.0f, 0.0f, 8.0f}, HUMAN_SUB_WALK, 0, 2, nullptr), AI_MOVE_IN_VEHICLE);
  EXPECT_EQ(ai_move_direct({1.0f, 0.0f, 0.0f}, &infos_[1], HUMAN_SUB_WALK, 0, 1.0f), AI_MOVE_IN_VEHICLE);
  EXPECT_EQ(npcs_[1].posture, 2);
  EXPECT_EQ(g_path_requests, 0);
  EXPECT_FALSE(timestamp_valid(infos_[1].move_retry_timer) && !timestamp_elapsed(infos_[1].move_retry_timer));
}

TEST_F(movement_test, of_two_characters_asking_in_one_frame_only_one_gets_a_path) {
  EXPECT_EQ(ai_move_to(&infos_[0], {0.0f, 0.0f, 6.0f}, HUMAN_SUB_WALK, 0, 2, nullptr), AI_MOVE_IN_PLACE);
  EXPECT_EQ(ai_move_to(&infos_[1], {10.0f, 0.0f, 6.0f}, HUMAN_SUB_WALK, 0, 2, nullptr), AI_MOVE_PENDING);
  EXPECT_EQ(g_path_requests, 1);
  EXPECT_FALSE(human_has_path(&npcs_[1]));
  next_frame();
  EXPECT_EQ(ai_move_to(&infos_[1], {10.0f, 0.0f, 6.0f}, HUMAN_SUB_WALK, 0, 2, nullptr), AI_MOVE_IN_PLACE);
  EXPECT_EQ(g_path_requests, 2);
}

TEST_F(movement_test, refused_destinations_busy_characters_and_failed_paths_answer_their_codes) {
  // A team outside 0, 1 and 3 heading into a restricted area it is not in.
  ai_move_hooks_get().in_restricted_area = [](const vector3& p) { return p.z > 5.0f; };
  npcs_[0].team = 2;
  EXPECT_EQ(ai_move_to(&infos_[0], {0.0f, 0.0f, 6.0f}, HUMAN_SUB_WALK, 0, 2, nullptr), AI_MOVE_REFUSED);
  npcs_[0].team = 1;
  EXPECT_FALSE(ai_destination_refused(&infos_[0], {0.0f, 0.0f, 6.0f}));
  ai_move_hooks_get().squad_guards_human = [](const npc_ai_info*) { return true; };
  npcs_[0].team = 2;
  EXPECT_FALSE(ai_destination_refused(&infos_[0], {0.0f, 0.0f, 6.0f}));
  // An unsafe building: a destination within its reach (15 m with its wide flag, else 0.1 m)
  // while the character stands outside it.
  ai_move_hooks_reset();
  ai_move_hooks_get().unsafe_building = [](const npc_ai_info*, vector3* lo, vector3* hi, bool* wide) {
    *lo = {-2.0f, 0.0f, 20.0f};
    *hi = {2.0f, 10.0f, 30.0f};
    *wide = true;
    return true;
  };
  EXPECT_TRUE(ai_destination_refused(&infos_[0], {0.0f, 0.0f, 6.0f}));
  EXPECT_FALSE(ai_destination_refused(&infos_[0], {0.0f, 0.0f, 4.0f}));
  // A forced reaction holds the character.
  infos_[1].flags |= AI_INFO_REACTION;
  EXPECT_EQ(ai_move_to(&infos_[1], {10.0f, 0.0f, 6.0f}, HUMAN_SUB_WALK, 0, 2, nullptr), AI_MOVE_BUSY);
  infos_[1].flags &= ~AI_INFO_REACTION;
  // No path: the code the planning left.
  character_ai_services_get().nav_plan_path = [](human*, const vector3&, const vector3&, int, int, human_path_state*) {
    return false;
  };
  EXPECT_EQ(ai_move_to(&infos_[1], {10.0f, 0.0f, 6.0f}, HUMAN_SUB_WALK, 0, 2, nullptr), AI_MOVE_NO_PATH);
  EXPECT_EQ(ai_move_to_object(nullptr, &infos_[1], 1, 0, 2, nullptr), AI_MOVE_NO_OBJECT);
}

TEST_F(movement_test, a_direct_move_flattens_its_direction_and_stopping_ends_it) {
  EXPECT_EQ(ai_move_direct({3.0f, 4.0f, 0.0f}, &infos_[0], HUMAN_SUB_RUN, 2, 1.0f), AI_MOVE_IN_PLACE);
  EXPECT_FLOAT_EQ(npcs_[0].move_direction.x, 1.0f);
  EXPECT_FLOAT_EQ(npcs_[0].move_direction.y, 0.0f);
  EXPECT_EQ(npcs_[0].posture, 1);  // a request for lying becomes crouching
  EXPECT_EQ(npcs_[0].move_mode, HUMAN_MODE_DIRECT);
  ai_stop_moving(&infos_[0]);
  EXPECT_EQ(npcs_[0].move_mode, HUMAN_MODE_STOPPED);
  EXPECT_EQ(npcs_[0].action_sub_state, HUMAN_SUB_STILL);
  // A path is dropped with its mode.
  ASSERT_EQ(ai_move_to(&infos_[1], {10.0f, 0.0f, 6.0f}, HUMAN_SUB_WALK, 0, 2, nullptr), AI_MOVE_IN_PLACE);
  ai_stop_moving(&infos_[1]);
  EXPECT_FALSE(human_has_path(&npcs_[1]));
  EXPECT_EQ(npcs_[1].move_mode, HUMAN_MODE_STOPPED);
  EXPECT_FLOAT_EQ(npcs_[1].desired_speed, -1.0f);
  // An explicit path move: under 0.3 m it only stops; farther it follows a path there.
  EXPECT_EQ(ai_move_by_path(&infos_[1], {10.0f, 0.0f, 0.29f}, nullptr, HUMAN_SUB_WALK, 0), AI_MOVE_IN_PLACE);
  EXPECT_EQ(npcs_[1].move_mode, HUMAN_MODE_STOPPED);
  EXPECT_EQ(ai_move_by_path(&infos_[1], {10.0f, 0.0f, 3.0f}, nullptr, HUMAN_SUB_RUN, 0), AI_MOVE_IN_PLACE);
  EXPECT_EQ(npcs_[1].move_mode, HUMAN_MODE_PATH);
  EXPECT_TRUE(ai_move_destination_near(&infos_[1], {10.0f, 0.0f, 3.0f}, 0.01f, 1.0f));
}

// A crouch request holds the base state the crouch chose: a move asked standing ends it (else the
// soldier who crouched to fire would never start walking), one that leaves the posture keeps it.
TEST_F(movement_test, a_move_asked_standing_ends_a_crouch_request_and_one_that_keeps_the_posture_leaves_it) {
  struct move_case {
    const char* what;
    bool by_path;  // else a direct move
    int posture;
    bool crouch_kept;
  };
  const move_case cases[] = {
      {"by path, standing", true, 0, false},     {"by path, posture kept", true, -1, true},
      {"by path, crouched", true, 1, true},      {"direct, standing", false, 0, false},
      {"direct, posture kept", false, -1, true},
  };
  for (const move_case& c : cases) {
    human_set_crouch_request(&npcs_[1], true);
    const int moved = c.by_path ? ai_move_by_path(&infos_[1], {10.0f, 0.0f, 5.0f}, nullptr, HUMAN_SUB_RUN, c.posture)
                                : ai_move_direct({0.0f, 0.0f, 1.0f}, &infos_[1], HUMAN_SUB_WALK, c.posture, -1.0f);
    EXPECT_EQ(moved, AI_MOVE_IN_PLACE) << c.what;
    EXPECT_EQ((npcs_[1].human_flags[2] & HUMAN_F2_CROUCH_REQUEST) != 0, c.crouch_kept) << c.what;
    ai_stop_moving(&infos_[1]);
  }
}

TEST_F(movement_test, the_move_action_fails_without_a_target_and_a_navpoint_arrives_at_its_radius) {
  move_to_location_action move;         // registered while it lives
  npcs_[0].move_order.target = 0x7777;  // not in the world: vanished
  npcs_[0].move_order.walking_active = true;
  EXPECT_EQ(move.enter(&npcs_[0], nullptr), AI_STATUS_FAILED);
  EXPECT_EQ(move.update(&npcs_[0]), AI_STATUS_FAILED);
  EXPECT_EQ(move.exit(&npcs_[0], nullptr), AI_STATUS_DONE);
  EXPECT_TRUE(npcs_[0].move_order.walking_active);  // not fulfilled
  navpoint point;
  point.type = OBJECT_TYPE_NAVPOINT;
  point.outer_radius = 2.5f;
  EXPECT_FLOAT_EQ(ai_move_arrival_radius(&point), 2.5f);
  point.type = OBJECT_TYPE_HUMAN;
  EXPECT_FLOAT_EQ(ai_move_arrival_radius(&point), AI_MOVE_ARRIVAL_RADIUS);
  EXPECT_FLOAT_EQ(ai_move_arrival_radius(nullptr), AI_MOVE_ARRIVAL_RADIUS);
  // Nobody in a vehicle's seat 0: the drive costs -1.
  drive_to_location_action drive;
  EXPECT_EQ(drive.base_cost(&npcs_[0], ai_goal_context_init(nullptr)), -1);
  EXPECT_EQ(drive.enter(&npcs_[0], nullptr), AI_STATUS_FAILED);
}

// ---- stuck checks ----

// The character follows a path in mode 2 at `speed`, moving `step` metres along x each 100 ms.
void walk(npc& n, float speed, float step, int ms) {
  for (int t = 0; t < ms; t += 100) {
    n.current_speed = speed;
    n.position.x += step;
    advance_ms(100);
    npc_stuck_check_one(&n);
    npc_long_stuck_check_one(&n);
  }
}

class stuck_test : public movement_test {
 protected:
  void SetUp() override {
    movement_test::SetUp();
    ASSERT_EQ(ai_move_to(&infos_[0], {40.0f, 0.0f, 0.0f}, HUMAN_SUB_WALK, 0, 2, nullptr), AI_MOVE_IN_PLACE);
    ASSERT_EQ(npcs_[0].move_mode, HUMAN_MODE_PATH);
  }
};

TEST_F(stuck_test, a_walker_is_never_stuck_and_one_against_a_wall_for_a_second_is_stopped_to_replan) {
  walk(npcs_[0], 1.4f, 0.14f, 5000);
  EXPECT_EQ(npcs_[0].stuck.move_flags & (NPC_MOVE_STUCK | NPC_MOVE_STUCK_STOPPED), 0u);
  EXPECT_EQ(npcs_[0].move_mode, HUMAN_MODE_PATH);
  infos_[0].planner.flags = 0;
  walk(npcs_[0], 0.2f, 0.0f, 1100);
  EXPECT_NE(npcs_[0].stuck.move_flags & NPC_MOVE_STUCK, 0u);
  EXPECT_EQ(npcs_[0].move_mode, HUMAN_MODE_STOPPED);
  EXPECT_FALSE(human_has_path(&npcs_[0]));
  EXPECT_EQ(infos_[0].planner.flags & (AI_PLANNER_REPLAN | AI_PLANNER_REEVALUATE),
            AI_PLANNER_REPLAN | AI_PLANNER_REEVALUATE);
}

// A slow walk for 2.1 s, on the path's arc or not; whether the short check stops it.
struct slow_walk {
  bool arc;
  float step;  // metres each 100 ms
  bool stopped;
};
class stuck_arc_test : public stuck_test, public ::testing::WithParamInterface<slow_walk> {};

TEST_P(stuck_arc_test, a_walker_coming_round_along_its_arc_is_not_stopped_but_one_standing_on_it_or_off_it_is) {
  const slow_walk c = GetParam();
  npc& n = npcs_[0];
  if (c.arc) n.path.path_flags |= PATH_FLAG_ARC;
  walk(n, 0.0f, c.step, 2100);
  EXPECT_EQ((n.stuck.move_flags & NPC_MOVE_STUCK) != 0, c.stopped);
  EXPECT_EQ(human_has_path(&n), !c.stopped);
}
INSTANTIATE_TEST_SUITE_P(walks, stuck_arc_test,
                         ::testing::Values(slow_walk{true, 0.02f, false}, slow_walk{true, 0.0f, true},
                                           slow_walk{false, 0.02f, true}));

// A walker stopped as stuck that sets off again once its retry time is over is not stopped on the
// first frame of the new move (against the sample taken where it was stopped, which would stop it
// again at every retry): the check samples afresh and stops it only after a second without headway.
TEST_F(stuck_test, a_move_after_standing_still_is_judged_from_where_it_starts) {
  npc& n = npcs_[0];
  walk(n, 0.2f, 0.0f, 1100);
  ASSERT_NE(n.stuck.move_flags & NPC_MOVE_STUCK, 0u);
  walk(n, 0.0f, 0.0f, 1100);
  infos_[0].planner.flags = 0;
  next_frame();
  ASSERT_EQ(ai_move_to(&infos_[0], {40.0f, 0.0f, 0.0f}, HUMAN_SUB_WALK, 0, 2, nullptr), AI_MOVE_IN_PLACE);
  walk(n, 0.0f, 0.0f, 100);  // the first frame of the move, before the walker gets going
  EXPECT_EQ(n.stuck.move_flags & NPC_MOVE_STUCK, 0u);
  EXPECT_TRUE(human_has_path(&n));
  walk(n, 0.0f, 0.0f, 1000);
  EXPECT_NE(n.stuck.move_flags & NPC_MOVE_STUCK, 0u) << "a second without headway still stops it";
}

TEST_F(stuck_test, the_long_check_marks_a_follower_that_stays_within_one_and_a_half_metres_for_five_seconds) {
  ai_stuck_hooks_get().follows_leader_or_player = [](const npc*) { return true; };
  npc& n = npcs_[0];
  // Back and forth along x within 1.5 m (at walking speed, so the short check never fires).
  for (int i = 0; i < 10; ++i) walk(n, 1.4f, (i % 2 ? -0.12f : 0.12f), 500);
  EXPECT_EQ(n.stuck.move_flags & NPC_MOVE_STUCK_LONG, 0u);  // 4.9 s since the check started
  walk(n, 1.4f, 0.12f, 200);
  EXPECT_EQ(n.stuck.move_flags & NPC_MOVE_STUCK, 0u);
  EXPECT_NE(n.stuck.move_flags & NPC_MOVE_STUCK_LONG, 0u);
  n.position = n.stuck.long_position + vector3{1.6f, 0.0f, 0.0f};
  walk(n, 1.4f, 0.0f, 100);
  EXPECT_EQ(n.stuck.move_flags & NPC_MOVE_STUCK_LONG, 0u);
  EXPECT_EQ(n.stuck.long_accumulated_ms, 0);
}

TEST_F(stuck_test, standing_still_between_moves_accumulates_nothing) {
  npc& n = npcs_[0];
  walk(n, 1.4f, 0.01f, 2000);
  ai_stop_moving(&infos_[0]);
  walk(n, 0.0f, 0.0f, 100);  // stops the long check's timer
  const int32_t moved = n.stuck.long_accumulated_ms;
  EXPECT_GE(moved, 1900);
  walk(n, 0.0f, 0.0f, 20000);
  EXPECT_EQ(n.stuck.long_accumulated_ms, moved);
  EXPECT_EQ(n.stuck.move_flags & NPC_MOVE_STUCK_LONG, 0u);
}

}  // namespace
}  // namespace movement_cases
