// Move modes and action states of humans: the refusals of the one move-mode rule, the player's
// stick, the take-off and airborne steps, air drag, the landing's choice of action, fall damage and
// the long fall's ragdoll.
#include "characters/human_movement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/difficulty.h"
#include "app/gameflow.h"
#include "base/frame_timer.h"
#include "characters/human_landing.h"
#include "services/multiplayer_services.h"
#include "tests/characters/human_movement_fixture.h"

namespace {

// What the hooks were last asked to do and how often. The -1 defaults lie outside the values the
// tests expect, so a call that never came can be told from a call with 0.
struct recorded_calls {
  int zoom = -1;
  int zoom_sets = 0;
  std::vector<std::string> shakes;
  std::vector<float> shake_strengths;
  int camera_mode = HUMAN_CAMERA_MODE_STANDING;
  float camera_blend = -1.0f;
  int camera_returns = 0;
  int self_damage_count = 0;
  float self_damage = 0.0f;
  int self_damage_cause = -1;
  object_handle target = OBJECT_HANDLE_NONE;
  int path_releases = 0;
};
// Global because the hook lambdas capture nothing and so cannot reach a member of the fixture.
// SetUp replaces it with a fresh record for each test.
recorded_calls g_calls;

class movement : public human_movement_test {
 protected:
  void SetUp() override {
    // The base comes first because it resets the movement hooks and the multiplayer services;
    // called later, it would wipe the recorders installed below.
    human_movement_test::SetUp();
    g_calls = recorded_calls{};
    difficulty_reset();
    gameflow_reset();
    human_movement_hooks& hooks = human_movement_hooks_get();
    // A zoom that was never set reads as 0 here, while the record itself keeps -1, so the tests
    // can still see whether a set call was made.
    hooks.player_zoom_mode = [](const human*) { return g_calls.zoom < 0 ? 0 : g_calls.zoom; };
    hooks.player_set_zoom_mode = [](human*, int mode) {
      g_calls.zoom = mode;
      ++g_calls.zoom_sets;
    };
    hooks.camera_shake = [](const char* name, float strength) {
      g_calls.shakes.push_back(name);
      g_calls.shake_strengths.push_back(strength);
    };
    hooks.camera_target = [] { return g_calls.target; };
    hooks.camera_mode = [] { return g_calls.camera_mode; };
    hooks.camera_set_mode = [](int mode, float blend) {
      g_calls.camera_mode = mode;
      g_calls.camera_blend = blend;
    };
    // No history of modes is kept: going back always gives the standing mode, and the counter
    // tells such a return from a plain set call.
    hooks.camera_previous_mode = [](float blend) {
      g_calls.camera_mode = HUMAN_CAMERA_MODE_STANDING;
      g_calls.camera_blend = blend;
      ++g_calls.camera_returns;
    };
    multiplayer_services_get().send_self_damage = [](human*, float damage, int cause) {
      ++g_calls.self_damage_count;
      g_calls.self_damage = damage;
      g_calls.self_damage_cause = cause;
    };
    hooks.path_release = [](human*) { ++g_calls.path_releases; };
  }
  void TearDown() override {
    gameflow_reset();
    difficulty_reset();
    human_movement_test::TearDown();
  }
};

// ---- the move-mode rule ----

TEST_F(movement, an_npc_in_cover_takes_only_the_cover_and_player_kinds) {
  human* n = make_npc();
  human* p = make_player();
  // Both humans get the same state and the same kinds, so any difference in the result comes from
  // one being a player.
  n->movement_state = p->movement_state = HUMAN_ACTION_COVER;
  struct row {
    int kind;
    bool taken;
  } rows[] = {{0, false}, {15, false}, {16, true}, {23, true}, {27, true}, {28, false}};
  // The rows sit on both sides of the accepted range: 15 and 28 are refused to the character, 16
  // and 27 are taken.
  for (const row& r : rows) {
    n->move_mode = p->move_mode = 0;
    // 99 is none of the kinds in the table, so a refused call is seen by the kind still being 99.
    // Without this reset a row could pass on the value left by the row before.
    n->move_kind = p->move_kind = 99;
    human_set_move_mode(n, HUMAN_MODE_DIRECT, r.kind);
    human_set_move_mode(p, HUMAN_MODE_DIRECT, r.kind);
    EXPECT_EQ(n->move_kind == r.kind, r.taken) << r.kind;
    EXPECT_EQ(n->move_mode == HUMAN_MODE_DIRECT, r.taken) << r.kind;
    EXPECT_EQ(p->move_kind, r.kind) << "a player in cover takes any kind";
  }
  // A dead character in cover is not held by the rule.
  n->hit_points = 0.0f;
  // The last row, 28, was refused, so the character still has kind 99 here and the plain kind can
  // only come from this call.
  human_set_move_mode(n, HUMAN_MODE_STOPPED, HUMAN_KIND_PLAIN);
  EXPECT_EQ(n->move_kind, HUMAN_KIND_PLAIN);
}

TEST_F(movement, an_npc_on_a_ladder_cannot_stop_and_stopping_zeroes_the_move_direction) {
  human* n = make_npc();
  human* p = make_player();
  for (human* h : {n, p}) {
    // Both start on a path with a direction set, so a refusal shows as nothing changed at all:
    // mode, kind of movement and direction stay together.
    h->human_flags[1] |= HUMAN_F1_ON_LADDER;
    h->move_mode = HUMAN_MODE_PATH;
    h->move_direction = {0.0f, 0.0f, 1.0f};
    human_set_move_mode(h, HUMAN_MODE_STOPPED, HUMAN_KIND_PLAIN);
  }
  EXPECT_EQ(n->move_mode, HUMAN_MODE_PATH);
  EXPECT_FLOAT_EQ(n->move_direction.z, 1.0f);
  EXPECT_EQ(p->move_mode, HUMAN_MODE_STOPPED);
  EXPECT_EQ(p->previous_move_mode, HUMAN_MODE_PATH);
  EXPECT_TRUE(vector3_is_zero(p->move_direction));
  EXPECT_EQ(p->path_node, -1);
  // Two stop calls were made but one release is counted: the refused character keeps its path, and
  // the player, whose stop went through, gives it up.
  EXPECT_EQ(g_calls.path_releases, 1) << "a mode outside 2..5 releases the path";
  // Entering a path mode notes where and when the move started.
  p->position = {4.0f, 0.0f, 5.0f};
  human_set_move_mode(p, HUMAN_MODE_PATH_2, HUMAN_KIND_PLAIN);
  EXPECT_FLOAT_EQ(p->move_start.x, 4.0f);
  EXPECT_TRUE(timestamp_valid(p->move_start_time));
}

TEST_F(movement, a_live_ragdoll_keeps_every_mode_but_the_ragdoll) {
  human* n = make_npc();
  // State 1 is the live ragdoll. The first call is refused as a whole, leaving mode and kind at
  // their starting values; the second passes because it asks for the ragdoll mode itself.
  n->ragdoll_state = 1;
  human_set_move_mode(n, HUMAN_MODE_AIRBORNE, HUMAN_KIND_RISING);
  EXPECT_EQ(n->move_mode, HUMAN_MODE_STOPPED);
  EXPECT_EQ(n->move_kind, HUMAN_KIND_PLAIN);
  human_set_move_mode(n, HUMAN_MODE_RAGDOLL, HUMAN_KIND_RAGDOLLED);
  EXPECT_EQ(n->move_mode, HUMAN_MODE_RAGDOLL);
  EXPECT_EQ(n->move_kind, HUMAN_KIND_RAGDOLLED);
}

// ---- the stick ----

TEST_F(movement, a_deflection_of_0_65_walks_0_66_runs_and_none_stands) {
  human* p = make_player();
  struct row {
    float x, z;
    int sub_state;
  } rows[] = {{0.65f, 0.0f, HUMAN_SUB_WALK},
              {0.0f, 0.66f, HUMAN_SUB_RUN},
              {0.0f, 0.0f, HUMAN_SUB_STILL},
              {0.3f, 0.3f, HUMAN_SUB_WALK},
              {-0.5f, -0.5f, HUMAN_SUB_RUN}};
  // The length of the stick decides, not one axis: (0.3, 0.3) is 0.42 long and walks, (-0.5, -0.5)
  // is 0.71 long and runs, although each of its axes is below 0.65.
  for (const row& r : rows) {
    human_apply_move_input(p, r.x, r.z, false, false);
    EXPECT_EQ(p->action_sub_state, r.sub_state) << r.x << ", " << r.z;
    EXPECT_EQ(p->movement_state, HUMAN_ACTION_ON_FOOT);
  }
  // This reads the last row of the table: -0.5 / 0.7071 = -0.7071. A row added at the end changes
  // the expected value.
  EXPECT_NEAR(p->move_input.x, -0.7071068f, 1e-6f) << "the last non-zero stick, normalised";
}

TEST_F(movement, a_sprint_holds_over_300_ms_and_leaves_the_zoom_when_released) {
  human* p = make_player();
  human_apply_move_input(p, 0.0f, 1.0f, true, false);
  EXPECT_EQ(p->action_sub_state, HUMAN_SUB_SPRINT);
  EXPECT_EQ(timestamp_time_left(p->sprint_timer), HUMAN_SPRINT_HOLD_MS);
  EXPECT_EQ(g_calls.zoom, 1) << "sprinting zooms to the sprint view";
  // Released to a walking deflection: the hold-over still counts as a full stick.
  advance_ms(299);
  // One millisecond of the hold-over is left, so a deflection of 0.3 runs instead of walking. This
  // call must not restart the timer, or the walk expected one millisecond later would not come.
  human_apply_move_input(p, 0.0f, 0.3f, false, false);
  EXPECT_EQ(p->action_sub_state, HUMAN_SUB_RUN);
  EXPECT_EQ(g_calls.zoom, 0) << "a sprinting player leaves the zoom";
  advance_ms(1);
  human_apply_move_input(p, 0.0f, 0.3f, false, false);
  EXPECT_EQ(p->action_sub_state, HUMAN_SUB_WALK);
  // Hold keeps the state and stands still.
  human_apply_move_input(p, 0.0f, 1.0f, false, true);
  // A full stick would run, so the still sub-state comes from the hold argument alone.
  EXPECT_EQ(p->action_sub_state, HUMAN_SUB_STILL);
}

TEST_F(movement, in_the_air_the_stick_only_arms_or_drops_the_sprint) {
  human* p = make_player();
  p->movement_state = HUMAN_ACTION_AIRBORNE;
  p->action_sub_state = HUMAN_SUB_SPRINT;
  // On the ground a deflection of 0.2 walks; in the air its size is ignored and only the sprint
  // button and its timer matter.
  human_apply_move_input(p, 0.0f, 0.2f, true, false);
  EXPECT_EQ(p->action_sub_state, HUMAN_SUB_SPRINT);
  EXPECT_EQ(timestamp_time_left(p->sprint_timer), HUMAN_SPRINT_HOLD_MS);
  human_apply_move_input(p, 0.0f, 0.2f, false, false);
  EXPECT_EQ(p->action_sub_state, HUMAN_SUB_SPRINT) << "the hold-over runs";
  advance_ms(300);
  human_apply_move_input(p, 0.0f, 0.2f, false, false);
  // Once the 300 ms are over the sprint falls back to a run, not to the walk that 0.2 would give
  // on the ground, and the airborne state is left as it is.
  EXPECT_EQ(p->action_sub_state, HUMAN_SUB_RUN);
  EXPECT_EQ(p->movement_state, HUMAN_ACTION_AIRBORNE);
}

TEST_F(movement, a_heading_request_of_kind_0_or_2_holds_the_stick_back) {
  human* p = make_player();
  struct row {
    int kind;
    int sub_state;
  } rows[] = {{0, HUMAN_SUB_STILL}, {1, HUMAN_SUB_RUN}, {2, HUMAN_SUB_STILL}};
  for (const row& r : rows) {
    p->heading_request.action_group = HUMAN_GROUP_LANDING;
    p->heading_request.kind = r.kind;
    // The sub-state starts as a walk in each row, so both outcomes, still and run, are visible
    // changes made by the call.
    p->action_sub_state = HUMAN_SUB_WALK;
    human_apply_move_input(p, 0.0f, 1.0f, false, false);
    EXPECT_EQ(p->action_sub_state, r.sub_state) << r.kind;
  }
}

// ---- take-off and flight ----

TEST_F(movement, the_take_off_steps_through_kinds_1_to_3_and_leaves_the_ground) {
  human* n = make_npc();
  n->desired_speed = 2.5f;
  // A leftover landing speed from an earlier fall: the launch has to clear it, or it would count
  // in the next landing. The desired speed, by contrast, must come through unchanged.
  n->landing_speed = 7.0f;
  human_set_move_mode(n, HUMAN_MODE_TAKE_OFF, HUMAN_KIND_TAKE_OFF_1);
  // One update advances one kind, so three are needed from the first kind to the air; the third
  // one is the launch.
  human_update_move(n);
  EXPECT_EQ(n->move_kind, HUMAN_KIND_TAKE_OFF_2);
  human_update_move(n);
  EXPECT_EQ(n->move_kind, HUMAN_KIND_TAKE_OFF_3);
  EXPECT_EQ(n->movement_state, HUMAN_ACTION_JUMP_START);
  human_update_move(n);
  EXPECT_EQ(n->move_mode, HUMAN_MODE_AIRBORNE);
  EXPECT_EQ(n->move_kind, HUMAN_KIND_RISING);
  EXPECT_EQ(n->movement_state, HUMAN_ACTION_AIRBORNE);
  EXPECT_TRUE(n->human_state_flags & HUMAN_STATE_AIRBORNE);
  EXPECT_FLOAT_EQ(n->landing_speed, 0.0f);
  EXPECT_FLOAT_EQ(n->desired_speed, 2.5f);
}

TEST_F(movement, a_take_off_action_holds_the_launch_until_it_ends) {
  load_movement_set();
  human* n = animated(make_npc());
  // Starts at the last take-off kind, so the action in the take-off group is all that can hold the
  // launch back.
  human_set_move_mode(n, HUMAN_MODE_TAKE_OFF, HUMAN_KIND_TAKE_OFF_3);
  ASSERT_GE(anim_play_action(c_, id("jump from building"), HUMAN_GROUP_TAKE_OFF, 0, 1.0f, 1.0f), 0);
  human_launch_jump(n);
  EXPECT_EQ(n->move_mode, HUMAN_MODE_TAKE_OFF);
  anim_fade_out_action(HUMAN_GROUP_TAKE_OFF, c_, 0);
  // The faded action leaves its slot only as frames pass; launching straight after the fade call
  // could still find it there.
  frames(2);
  human_launch_jump(n);
  EXPECT_EQ(n->move_mode, HUMAN_MODE_AIRBORNE);
}

TEST_F(movement, the_airborne_steps_mark_the_frame_and_end_in_action_state_2) {
  human* n = make_npc();
  human* p = make_player();
  for (human* h : {n, p}) {
    human_set_move_mode(h, HUMAN_MODE_AIRBORNE, HUMAN_KIND_LAUNCH);
    // The launch kind lasts a single step and turns into rising. It has no body to measure a fall
    // with, so the next step stays in rising.
    human_update_airborne(h);
    EXPECT_EQ(h->move_kind, HUMAN_KIND_RISING);
    EXPECT_EQ(h->movement_state, HUMAN_ACTION_AIRBORNE);
    human_update_airborne(h);
    EXPECT_EQ(h->move_kind, HUMAN_KIND_RISING) << "without a body nothing falls";
  }
  // Two humans with two steps each make 4. The counter is shared by all humans, and the base SetUp
  // clears it.
  EXPECT_EQ(human_airborne_frames(), 4);
  // A dead human does not step.
  n->hit_points = 0.0f;
  human_update_airborne(n);
  EXPECT_EQ(human_airborne_frames(), 4);
}

TEST_F(movement, air_drag_follows_the_terminal_speeds_by_body_angle) {
  frame_timer_tick();
  // The step is read once after the tick, so the expected values below use the same time step as
  // the drag code.
  const float dt = frame_time_step();
  human* n = make_npc();
  n->current_speed = 50.0f;
  struct row {
    vector3 ballistic;
    // Falling straight down gives the higher terminal speed of 200, level flight 120, and a zero
    // velocity, which has no angle, counts as level.
    float terminal;
  } rows[] = {{{0.0f, -50.0f, 0.0f}, 200.0f}, {{50.0f, 0.0f, 0.0f}, 120.0f}, {{0.0f, 0.0f, 0.0f}, 120.0f}};
  for (const row& r : rows) {
    n->ballistic_velocity = r.ballistic;
    human_apply_air_drag(n);
    // Worked at speed 50: with terminal 200 the drag takes 9.8 / 17881.6 * 50, about 2.7 % a
    // second; with 120 it takes about 7.6 %. The factor uses current_speed, while the vector that
    // is scaled is the ballistic velocity.
    float factor = 1.0f + (-9.8f / (r.terminal * r.terminal * 0.44704f)) * 50.0f * dt;
    EXPECT_NEAR(n->velocity.x, r.ballistic.x * factor, 1e-4f);
    EXPECT_NEAR(n->velocity.y, r.ballistic.y * factor, 1e-4f);
  }
  // Halfway between: f = cos 45.
  n->ballistic_velocity = {30.0f, -30.0f, 0.0f};
  human_apply_air_drag(n);
  // For (30, -30) the downward share is 30 / 42.43 = 0.707, so the terminal speed is 200 * 0.707 +
  // 120 * 0.293, about 176.6.
  float f = std::sqrt(0.5f);
  float terminal = 200.0f * f + 120.0f * (1.0f - f);
  EXPECT_NEAR(n->velocity.y, -30.0f * (1.0f + (-9.8f / (terminal * terminal * 0.44704f)) * 50.0f * dt), 1e-4f);
  // Below 8 m/s no drag is applied.
  n->velocity = {};
  n->current_speed = 7.99f;
  human_apply_air_drag(n);
  EXPECT_TRUE(vector3_is_zero(n->velocity));
}

TEST_F(movement, a_long_fall_asks_for_a_ragdoll_and_lands_straight_into_one) {
  human* n = make_npc();
  n->current_speed = 20.0f;
  n->velocity = {3.0f, -20.0f, 4.0f};
  human_set_move_mode(n, HUMAN_MODE_AIRBORNE, HUMAN_KIND_LONG_FALL);
  // The flag comes from entering the long-fall kind; the ragdoll is asked for later, by the
  // airborne step.
  EXPECT_TRUE(n->human_state_flags & HUMAN_STATE_LONG_FALL);
  human_update_airborne(n);
  EXPECT_EQ(n->ragdoll_state, 4) << "requested";
  EXPECT_FLOAT_EQ(n->ragdoll_duration, 1.0f);
  // Half the fatal speed of 24. The camera target is set as well, since the shake is expected only
  // for the human the camera follows.
  n->landing_speed = 12.0f;
  g_calls.target = n->handle;
  human_land(n);
  EXPECT_EQ(n->ragdoll_entries, 1);
  // The minimum time in the ragdoll grows with the impact: 400 + 4000 * 12 / 24 = 2400 ms. The
  // shake strength checked below is the same ratio, 0.5.
  const int expected = static_cast<int>(400.0f + 4000.0f * (12.0f / TEST_NPC_FATAL));
  EXPECT_EQ(timestamp_time_left(n->ragdoll_min_timer), expected);
  EXPECT_TRUE(vector3_is_zero(n->move_direction));
  ASSERT_EQ(g_calls.shakes.size(), 1u);
  EXPECT_EQ(g_calls.shakes[0], "jump_land");
  EXPECT_FLOAT_EQ(g_calls.shake_strengths[0], 0.5f);
  EXPECT_EQ(human_damage_count(), 0) << "the ragdoll lands, nothing else";
}

// ---- fall speeds and damage ----

TEST_F(movement, fall_speeds_by_kind_of_human_and_jump) {
  human* n = make_npc();
  human* p = make_player();
  EXPECT_FLOAT_EQ(human_get_safe_fall_speed(p, true), TEST_PLAYER_SAFE);
  EXPECT_FLOAT_EQ(human_get_fatal_fall_speed(p, false), TEST_PLAYER_FATAL);
  // The jump argument alone is not enough: without the scripted-jump flag the plain speeds apply,
  // and with the flag but a false argument they apply too, as the last fatal check shows.
  EXPECT_FLOAT_EQ(human_get_safe_fall_speed(n, true), TEST_NPC_SAFE) << "no scripted jump";
  n->human_state_flags |= HUMAN_STATE_SCRIPTED_JUMP;
  EXPECT_FLOAT_EQ(human_get_safe_fall_speed(n, true), TEST_NPC_JUMP_SAFE);
  EXPECT_FLOAT_EQ(human_get_fatal_fall_speed(n, true), TEST_NPC_JUMP_FATAL);
  EXPECT_FLOAT_EQ(human_get_fatal_fall_speed(n, false), TEST_NPC_FATAL);
  // The factor multiplies the tweak value, so the player's safe speed goes from 15 to 30.
  multiplayer_services_get().backpack_jump_factor = [](const human*) { return 2.0f; };
  EXPECT_FLOAT_EQ(human_get_safe_fall_speed(p, false), 2.0f * TEST_PLAYER_SAFE);
}

TEST_F(movement, fall_damage_maps_safe_to_fatal_onto_hit_points_unclamped) {
  human* p = make_player();
  struct row {
    float speed;
    int count;
    float damage;
  } rows[] = {{TEST_PLAYER_SAFE, 0, 0.0f},
              {TEST_PLAYER_SAFE + 0.015f, 1, 0.1f},
              {TEST_PLAYER_FATAL, 1, 100.0f},
              {TEST_PLAYER_FATAL + 15.0f, 1, 200.0f}};
  // Damage is (speed - safe) / (fatal - safe) * 100: 0.015 / 15 gives 0.1, and 45 gives 30 / 15,
  // so 200, twice what the human has. Exactly the safe speed records no damage at all, not one of
  // 0.
  for (const row& r : rows) {
    // Also restarts the damage count, so each row expects 0 or 1 and not a running total.
    human_kills_clear();
    p->landing_speed = r.speed;
    human_apply_fall_damage(p);
    // An assertion rather than an expectation, because human_damage_last below needs a damage to
    // have been recorded.
    ASSERT_EQ(human_damage_count(), r.count) << r.speed;
    if (r.count == 0) continue;
    EXPECT_NEAR(human_damage_last().amount, r.damage, 1e-3f) << r.speed;
    EXPECT_EQ(human_damage_last().victim, p->handle);
    EXPECT_EQ(human_damage_last().hit_kind, 0);
    EXPECT_EQ(human_damage_last().flags, 1u);
  }
}

TEST_F(movement, fall_speeds_without_a_span_hurt_nobody) {
  // Tweak tables that leave the speeds at their default 0 (or give a fatal speed below the safe
  // one) would divide by nothing: no damage rather than an infinite or NaN amount.
  human* p = make_player();
  // Well above both safe speeds tried here, 0 and 15, so only the missing span can prevent the
  // damage. The spans are 0 - 0 = 0 and 10 - 15 = -5.
  p->landing_speed = 50.0f;
  for (float fatal : {0.0f, 10.0f}) {
    g_character_tweaks.player_safe_fall_speed = fatal == 0.0f ? 0.0f : TEST_PLAYER_SAFE;
    g_character_tweaks.player_fatal_fall_speed = fatal;
    human_apply_fall_damage(p);
    EXPECT_EQ(human_damage_count(), 0) << fatal;
  }
}

TEST_F(movement, only_the_local_player_is_hurt_and_a_match_client_reports_it) {
  human* n = make_npc();
  human* remote = make_player(0x7003);
  remote->is_local_player = false;
  for (human* h : {n, remote}) {
    // More than three times every fatal speed set by the fixture, so the two are spared for who
    // they are and not for how fast they fell.
    h->landing_speed = 100.0f;
    human_apply_fall_damage(h);
  }
  EXPECT_EQ(human_damage_count(), 0);
  human* p = make_player();
  p->landing_speed = TEST_PLAYER_FATAL;
  game_mode_set_bits(GAME_MODE_MP_CLIENT);
  ASSERT_TRUE(game_is_multiplayer());
  human_apply_fall_damage(p);
  // On a client the damage is sent instead of being dealt here, so the local count stays 0 and the
  // amount, (30 - 15) / 15 * 100 = 100, appears in the report.
  EXPECT_EQ(human_damage_count(), 0);
  EXPECT_EQ(g_calls.self_damage_count, 1);
  EXPECT_FLOAT_EQ(g_calls.self_damage, 100.0f);
  EXPECT_EQ(g_calls.self_damage_cause, HUMAN_SELF_DAMAGE_FALL);
}

// ---- landings ----

class landing : public movement {
 protected:
  void SetUp() override {
    movement::SetUp();
    load_movement_set();
  }
  // A new controller with its own player in place of the fixture's.
  void fresh_controller() {
    // Gives a controller with no action playing, so a landing found by plays() comes from the
    // current human. The assertions return from this helper only; the calling test would carry on.
    c_ = anim_controller_alloc("human");
    ASSERT_NE(c_, nullptr);
    player_ = anim_player_alloc(nullptr, 0);
    ASSERT_GE(player_, 0);
    c_->player = player_;
    anim_player_resolve(player_)->play_id_counter = PLAY_IDS_USED;
  }
  // An airborne human of the sub-state touching down at the speed.
  human* airborne(human* h, int sub_state, float speed) {
    animated(h);
    // The fields are written directly instead of through human_set_move_mode and the flight steps,
    // so a landing test depends on nothing but the landing code and the values given here.
    h->movement_state = HUMAN_ACTION_AIRBORNE;
    h->action_sub_state = sub_state;
    h->move_mode = HUMAN_MODE_AIRBORNE;
    h->move_kind = HUMAN_KIND_RISING;
    h->human_state_flags |= HUMAN_STATE_AIRBORNE;
    h->landing_speed = speed;
    return h;
  }
};

TEST_F(landing, the_speed_and_the_motion_choose_the_landing_action) {
  struct row {
    float speed;
    int sub_state;
    float desired_speed;
    const char* action;
    int group;
  } rows[] = {
      {12.0f, HUMAN_SUB_STILL, -1.0f, "land normal stop", HUMAN_GROUP_LANDING},
      {12.0f, HUMAN_SUB_RUN, 4.0f, "land run", HUMAN_GROUP_LANDING},
      {12.01f, HUMAN_SUB_RUN, 4.0f, "land hard", HUMAN_GROUP_LANDING},
      {2.0f, HUMAN_SUB_WALK, 1.5f, "land normal", HUMAN_GROUP_LANDING},
      {2.0f, HUMAN_SUB_SPRINT, 1.0f, "land run stop", HUMAN_GROUP_LANDING},
      {1.99f, HUMAN_SUB_RUN, 4.0f, "land light", -1},
  };
  // The rows straddle the limits: 12 is still within the character's safe speed and 12.01 is hard,
  // 2 gives a full landing and 1.99 a light one. Between them the sub-state and the desired speed
  // choose among run, walk and stop.
  for (const row& r : rows) {
    fresh_controller();
    // The distance of r from the start of the array is the row number, which gives each human a
    // handle of its own: 0x7100, 0x7101 and so on.
    human* n = airborne(make_npc(0x7100 + static_cast<object_handle>(&r - rows)), r.sub_state, r.speed);
    n->desired_speed = r.desired_speed;
    human_land(n);
    EXPECT_TRUE(plays(r.action)) << r.speed << " " << r.action;
    // A group of -1 in the table means the action sits under its own id instead of the landing
    // group, so the light landing leaves that group free.
    EXPECT_EQ(anim_controller_get_action(r.group == -1 ? id(r.action) : r.group, c_), id(r.action)) << r.action;
    EXPECT_FLOAT_EQ(c_->base_blend_time, HUMAN_LAND_BLEND);
    EXPECT_EQ(n->move_mode, HUMAN_MODE_AIRBORNE);
    // Touching down clears the airborne flag but not the airborne mode; a later update ends the
    // landing.
    EXPECT_EQ(n->move_kind, HUMAN_KIND_LANDING);
    EXPECT_FALSE(n->human_state_flags & HUMAN_STATE_AIRBORNE);
    const bool light = std::string(r.action) == "land light";
    // A light landing asks for no heading, while the others leave a request of kind 2, the kind
    // that holds the player's stick back.
    EXPECT_EQ(n->heading_request.action_group, light ? -1 : HUMAN_GROUP_LANDING) << r.action;
    if (!light) {
      EXPECT_EQ(n->heading_request.kind, 2);
    }
    // The flinch goes with speeds above the safe 12, which here is the 12.01 row alone.
    EXPECT_EQ(plays("facial flinch"), r.speed > 12.0f) << r.speed;
    // The human gives up this row's controller before the next row replaces c_.
    human_anim_attach(n, nullptr);
  }
}

TEST_F(landing, fall_damage_is_applied_once_per_landing_and_a_fatal_one_ragdolls) {
  human* p = airborne(make_player(), HUMAN_SUB_STILL, TEST_PLAYER_FATAL + 3.0f);
  p->hit_points = 1000.0f;  // the damage is dealt: enough to live through it and end the landing
  human_land(p);
  EXPECT_EQ(human_damage_count(), 1);
  // (33 - 15) / 15 * 100 = 120. The human has 1000 hit points here, so the scale is not its
  // current hit points.
  EXPECT_NEAR(human_damage_last().amount, 120.0f, 1e-3f);
  // The next frames end the landing; no second damage.
  human_update_move(p);
  EXPECT_EQ(p->move_mode, HUMAN_MODE_STOPPED);
  EXPECT_EQ(p->movement_state, HUMAN_ACTION_ON_FOOT);
  // One more update after the landing has ended: landing_speed may still hold its value, and this
  // proves that it is not charged again.
  human_update_move(p);
  EXPECT_EQ(human_damage_count(), 1);
  // With no hit points left the landing hands the body to the ragdoll.
  human* n = airborne(make_npc(), HUMAN_SUB_STILL, 1.0f);
  // The touchdown speed of 1 is harmless; it is the missing hit points that send the body to the
  // ragdoll, and no landing heading is requested then.
  n->hit_points = 0.0f;
  human_land(n);
  EXPECT_EQ(n->ragdoll_entries, 1);
  EXPECT_EQ(n->heading_request.action_group, -1);
}

TEST_F(landing, an_npc_waits_for_its_landing_action_and_a_run_landing_ends_running) {
  // 8 lies between 2 and 12, so a running human with a desired speed gets the run landing.
  human* n = airborne(make_npc(), HUMAN_SUB_RUN, 8.0f);
  n->desired_speed = 4.0f;
  human_land(n);
  ASSERT_TRUE(plays("land run"));
  human_update_airborne(n);
  EXPECT_EQ(n->move_kind, HUMAN_KIND_LANDING) << "the landing action still plays";
  anim_fade_out_action(HUMAN_GROUP_LANDING, c_, 0);
  // The landing must have left its slot before the next step, since the character stays in the
  // landing kind as long as the action plays.
  frames(2);
  human_update_airborne(n);
  EXPECT_EQ(n->move_mode, HUMAN_MODE_STOPPED);
  EXPECT_EQ(n->movement_state, HUMAN_ACTION_ON_FOOT);
  EXPECT_EQ(n->action_sub_state, HUMAN_SUB_RUN) << "neither landing plays: the sub-state is kept";
}

TEST_F(landing, a_player_never_waits_and_leaves_a_run_landing_running) {
  human* p = airborne(make_player(), HUMAN_SUB_RUN, 8.0f);
  // Forward at 3 m/s stands for a stick that is still held, so the player has somewhere to run to
  // when the landing ends.
  human_movement_hooks_get().player_move_vector = [](const human* h) { return h->orientation.forward * 3.0f; };
  human_land(p);
  ASSERT_TRUE(plays("land run"));
  // The same single step that left the character waiting in the test above ends the landing here,
  // with the action still playing.
  human_update_airborne(p);
  EXPECT_EQ(p->move_mode, HUMAN_MODE_STOPPED);
  EXPECT_EQ(p->movement_state, HUMAN_ACTION_ON_FOOT);
  EXPECT_EQ(p->action_sub_state, HUMAN_SUB_RUN);
  // A negative desired speed means none is given, which leaves the pace to the animation.
  EXPECT_FLOAT_EQ(p->desired_speed, -1.0f);
}

TEST_F(landing, a_landing_without_a_recorded_jump_plays_land_normal) {
  human* n = airborne(make_npc(), HUMAN_SUB_STILL, 5.0f);
  // The mode is still airborne but the action state says on foot: a touchdown that no jump or fall
  // state led up to. The landing is then chosen without the speed and motion table.
  n->movement_state = HUMAN_ACTION_ON_FOOT;
  human_land(n);
  EXPECT_TRUE(plays("land normal"));
  EXPECT_EQ(n->move_kind, HUMAN_KIND_LANDING);
  EXPECT_FLOAT_EQ(c_->base_blend_time, HUMAN_LAND_BLEND);
  EXPECT_EQ(n->heading_request.action_group, HUMAN_GROUP_LANDING);
}

TEST_F(landing, a_scripted_jump_lands_normal_after_jump_down_and_hard_otherwise) {
  human* n = airborne(make_npc(), HUMAN_SUB_STILL, 3.0f);
  n->human_state_flags |= HUMAN_STATE_SCRIPTED_JUMP;
  // The take-off action still playing at touchdown is what selects the normal landing.
  ASSERT_GE(anim_play_action(c_, id("jump down"), HUMAN_GROUP_TAKE_OFF, 0, 1.0f, 1.0f), 0);
  human_land(n);
  EXPECT_TRUE(plays("land normal"));
  EXPECT_EQ(n->heading_request.action_group, -1) << "a scripted landing asks for no heading";
  human_anim_attach(n, nullptr);
  // Without a new controller "jump down" would still be playing, and the second human would land
  // normal as well.
  fresh_controller();
  human* m = airborne(make_npc(0x7005), HUMAN_SUB_STILL, 3.0f);
  m->human_state_flags |= HUMAN_STATE_SCRIPTED_JUMP;
  human_land(m);
  // The speed is again 3, far below the safe jump speed of 14, so the hard landing comes from the
  // scripted jump and not from the impact.
  EXPECT_TRUE(plays("land hard"));
}

TEST_F(landing, only_the_followed_human_shakes_the_camera_and_a_ragdoll_handle_stops_the_landing) {
  human* n = airborne(make_npc(), HUMAN_SUB_STILL, 40.0f);
  human_land(n);
  // No camera target is set yet, so even a fall at 40, beyond the fatal 24, shakes nothing.
  EXPECT_TRUE(g_calls.shakes.empty());
  human* m = airborne(make_npc(0x7006), HUMAN_SUB_STILL, 40.0f);
  // A slot together with state 1 means the ragdoll already has the body: the landing returns
  // early, with no shake and the kind still rising.
  m->ragdoll_slot = 3;
  m->ragdoll_state = 1;
  g_calls.target = m->handle;
  human_land(m);
  EXPECT_TRUE(g_calls.shakes.empty());
  EXPECT_EQ(m->move_kind, HUMAN_KIND_RISING);
  // State 4 is a ragdoll that is only requested, so the landing goes ahead. The ratio 40 / 24 =
  // 1.67 is cut to 1 for the shake.
  m->ragdoll_state = 4;
  human_land(m);
  ASSERT_EQ(g_calls.shakes.size(), 1u);
  EXPECT_FLOAT_EQ(g_calls.shake_strengths[0], 1.0f) << "the ratio is clamped to 1";
}

// ---- crouching ----

TEST_F(movement, crouching_switches_the_local_players_camera_unless_overridden) {
  human* p = make_player();
  human_crouch(p);
  EXPECT_EQ(p->crouch_state, 1);
  EXPECT_EQ(g_calls.camera_mode, HUMAN_CAMERA_MODE_CROUCHED);
  EXPECT_FLOAT_EQ(g_calls.camera_blend, HUMAN_CAMERA_CROUCH_BLEND);
  human_crouch(p);
  EXPECT_EQ(g_calls.camera_mode, HUMAN_CAMERA_MODE_CROUCHED);
  // Put back by hand, so that a camera switch during the next crouch would show.
  g_calls.camera_mode = HUMAN_CAMERA_MODE_STANDING;
  human_movement_hooks_get().camera_overridden = [] { return true; };
  human_crouch(p);
  EXPECT_EQ(g_calls.camera_mode, HUMAN_CAMERA_MODE_STANDING);
  // In cover the standing kinds become the crouched ones.
  p->movement_state = HUMAN_ACTION_COVER;
  // The crouched kind is one below its standing kind: 17 becomes 16 and 19 becomes 18.
  for (int kind : {17, 19}) {
    p->move_kind = kind;
    human_crouch(p);
    EXPECT_EQ(p->move_kind, kind - 1);
  }
  // Without a ready render instance nothing happens.
  human* n = make_npc();
  // The hook answers for every human, so it is replaced last, after the player's crouches are
  // done.
  human_movement_hooks_get().render_instance_ready = [](const human*) { return false; };
  human_crouch(n);
  EXPECT_EQ(n->crouch_state, 0);
}

}  // namespace
