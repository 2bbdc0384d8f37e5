// The interaction pass under a driven clock: the action and state tables in the pass's order, the
// run-again flag, tilt ejection, the moves along transitions with their markers, the release from
// the vehicle, the interrupted move and the door synchronisation. The actions that boarding and
// leaving fill are recording rows here.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "characters/human.h"
#include "characters/human_movement.h"
#include "tests/vehicles/object/vehicle_interaction_fixture.h"
#include "vehicles/interaction/interaction_pass.h"
#include "vehicles/interaction/interaction_paths.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/interaction/riding.h"

namespace {

std::vector<std::string> g_calls;
// -1 means no chaining. The value works once, since the start that uses it sets it back.
int g_chain_to = -1;  // an action start that sets this action and asks to run again
// The durations passed to the blend_up hook, in call order.
std::vector<float> g_blend_ups;

// The action number is a template argument because a row's function receives just the state and
// the occupant's index; this way each row knows its own number. The entry for action 2 on occupant
// 0 reads "start 2 #0".
template <int N>
void record_start(vehicle_interaction_state* s, int i) {
  g_calls.push_back("start " + std::to_string(N) + " #" + std::to_string(i));
  if (N == OCCUPANT_ACTION_APPROACH && g_chain_to >= 0) {
    const int next = g_chain_to;
    // Cleared before the action changes, so a later start of the same action does not chain again.
    g_chain_to = -1;
    s->flags |= INTERACTION_RUN_AGAIN;
    // Written directly and not through vehicle_occupant_set_action, so the next action's start
    // does not run. The log therefore goes from "start 2 #0" to "update 3 #0" with no "start 3".
    s->occupants[i].action = next;
  }
}
// Logs and leaves the action alone, so an occupant stays in its action from one pass to the next.
template <int N>
void record_update(vehicle_interaction_state*, int i) {
  g_calls.push_back("update " + std::to_string(N) + " #" + std::to_string(i));
}

// The fold expression fills one row for each number in the sequence and replaces both start and
// update in the live table, so no real action code runs until the tables are installed again.
template <int... N>
void install_recorders(std::integer_sequence<int, N...>) {
  occupant_step_row* rows = vehicle_occupant_action_rows();
  ((rows[N] = occupant_step_row{record_start<N>, record_update<N>}), ...);
}

class interaction_pass : public vehicle_interaction_test {
 protected:
  // The real tables go in first and the recorders over them; the other way round the install would
  // wipe the recorders. The movement hooks are copied before blend_up is replaced, so that
  // teardown can put them back.
  void SetUp() override {
    vehicle_interaction_test::SetUp();
    vehicle_occupant_tables_install();
    install_recorders(std::make_integer_sequence<int, OCCUPANT_ACTION_COUNT>{});
    g_calls.clear();
    g_blend_ups.clear();
    g_chain_to = -1;
    saved_movement_ = human_movement_hooks_get();
    human_movement_hooks_get().blend_up = [](human*, const vector3&, float seconds) { g_blend_ups.push_back(seconds); };
  }
  void TearDown() override {
    human_movement_hooks_get() = saved_movement_;
    interaction_move_anim_stand_in(OBJECT_HANDLE_NONE, nullptr);
    interaction_move_stick_override(false, 0.0f, 0.0f);
    local_player_set_handle(OBJECT_HANDLE_NONE);
    vehicle_occupant_tables_install();
    vehicle_interaction_test::TearDown();
  }
  human* npc(const vector3& at) { return human_from_handle(create("npc", at, zone_)->handle); }
  static int waypoint(vehicle* v, const char* name) {
    const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
    for (int i = 0; i < info->waypoint_count; ++i)
      if (strcmp(info->waypoints[i].name, name) == 0) return i;
    ADD_FAILURE() << "no waypoint " << name;
    return -1;
  }
  // Computed from the vehicle's transform at the time of the call, so an expected position holds
  // for wherever the car stands.
  static vector3 world_of(vehicle* v, int w) {
    vector3 p;
    matrix33 m;
    interaction_waypoint_transform(vehicle_interaction_info_of(v), v, w, &p, &m);
    return p;
  }
  // An occupant on a two-node path, standing at the first node.
  static int on_path(vehicle* v, human* h, int role, int from, int to) {
    vehicle_interaction_state* s = &v->interaction;
    const int i = vehicle_occupant_acquire(s, h);
    vehicle_occupant& o = s->occupants[i];
    o.role = role;
    o.path[0] = static_cast<int8_t>(from);
    o.path[1] = static_cast<int8_t>(to);
    o.path_pos = 0;
    o.path_end = 1;
    // Equal from and to waypoints mean standing at a node with no move under way; an interrupted
    // move returns to this same condition.
    o.from_waypoint = o.to_waypoint = static_cast<int8_t>(from);
    timestamp_set(o.timer, INTERACTION_STEP_MS);
    return i;
  }
  // The occupant's move under way with the stand-in animation.
  void start_move(vehicle* v, int i, float length) {
    vehicle_interaction_state* s = &v->interaction;
    interaction_take_node(s, i, s->occupants[i].path[1]);
    interaction_move_anim_stand_in(s->occupants[i].human, &anim_);
    vehicle_occupant_set_state(s, i, OCCUPANT_STATE_MOVE);
    anim_.playing = true;
    anim_.length = length;
    anim_.blend_out = 0.2f;
  }
  // The clock counts microseconds, so 1400 ms goes in as 1,400,000 for both arguments.
  static void advance_ms(int64_t ms) { game_clock_advance(ms * 1000, ms * 1000); }
  interaction_move_anim anim_;
  human_movement_hooks saved_movement_{};
};

TEST_F(interaction_pass, each_action_starts_once_and_updates_every_pass_and_run_again_starts_the_next_at_once) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  const int a = vehicle_occupant_acquire(s, npc({3.0f, 0.0f, 3.0f}));
  const int b = vehicle_occupant_acquire(s, npc({4.0f, 0.0f, 3.0f}));
  ASSERT_TRUE(human_from_handle(s->occupants[a].human)->flags_b & OBJECT_B_STREAMED_IN)
      << "the fixture's characters are streamed in";
  vehicle_occupant_set_action(s, a, OCCUPANT_ACTION_SEATED);
  vehicle_occupant_set_action(s, b, OCCUPANT_ACTION_BEGIN_LEAVING);
  // Setting an action runs its start at once, before a pass has been made.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"start 5 #0", "start 6 #1"}));
  g_calls.clear();
  vehicle_interaction_update(v);
  vehicle_interaction_update(v);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"update 5 #0", "update 6 #1", "update 5 #0", "update 6 #1"}))
      << "occupants in index order, one update each a pass";
  // An update that starts a new action with the run-again flag runs that action in the same pass.
  vehicle_occupant_tables_install();
  install_recorders(std::make_integer_sequence<int, OCCUPANT_ACTION_COUNT>{});
  // Replaces the update of one row after the recorders are in, so the rest of the chain is still
  // logged.
  vehicle_occupant_action_rows()[OCCUPANT_ACTION_SEATED].update = [](vehicle_interaction_state* st, int i) {
    g_calls.push_back("update 5 #" + std::to_string(i));
    // Must be set before the next call, because the start that reads it runs inside that call.
    g_chain_to = OCCUPANT_ACTION_GET_IN;
    vehicle_occupant_set_action(st, i, OCCUPANT_ACTION_APPROACH);
  };
  g_calls.clear();
  vehicle_interaction_update(v);
  // Occupant 0 goes through its update, the start of action 2 and the update of action 3 before
  // occupant 1 gets its turn, so running again repeats the one occupant and not the whole pass.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"update 5 #0", "start 2 #0", "update 3 #0", "update 6 #1"}));
  EXPECT_EQ(s->occupants[a].action, OCCUPANT_ACTION_GET_IN);
  EXPECT_FALSE(s->flags & INTERACTION_RUN_AGAIN);
  // An action number out of the table changes nothing.
  vehicle_occupant_set_action(s, a, OCCUPANT_ACTION_COUNT);
  EXPECT_EQ(s->occupants[a].action, OCCUPANT_ACTION_GET_IN);
}

TEST_F(interaction_pass, an_exposed_passenger_is_thrown_out_when_the_vehicle_tips_past_seventy_five_degrees) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  // Seat and placement together decide: the driver has the same placement 2 as the thrown
  // passenger and stays, and the passenger with placement 1 stays too.
  struct rider {
    int seat, placement;
    bool thrown;
  };
  const rider riders[] = {{0, 2, false}, {1, 2, true}, {2, 1, false}};  // driver, exposed, covered
  int index[3];
  for (int k = 0; k < 3; ++k) {
    index[k] = vehicle_occupant_acquire(s, npc({3.0f + k, 0.0f, 3.0f}));
    vehicle_occupant& o = s->occupants[index[k]];
    o.role = OCCUPANT_SEATED;
    o.seat = riders[k].seat;
    o.placement = riders[k].placement;
    o.action = OCCUPANT_ACTION_SEATED;
  }
  const matrix33 upright = v->orientation;
  // The smaller angle has to come first, since an ejected occupant keeps that action and would
  // fail the check at 70 degrees. The up vector's height is about 0.34 at 70 degrees and 0.17 at
  // 80, either side of 0.26 at 75.
  for (const float degrees : {70.0f, 80.0f}) {
    const float c = std::cos(degrees * 3.1415927f / 180.0f), sn = std::sin(degrees * 3.1415927f / 180.0f);
    // Right and up are turned by the same angle and forward is left alone, so the matrix stays a
    // pure rotation.
    v->orientation.right = vector3{c, sn, 0.0f};  // rolled about the forward axis
    v->orientation.up = vector3{-sn, c, 0.0f};
    g_calls.clear();
    vehicle_interaction_update(v);
    for (int k = 0; k < 3; ++k) {
      const bool thrown = degrees > 75.0f && riders[k].thrown;
      EXPECT_EQ(s->occupants[index[k]].action, thrown ? OCCUPANT_ACTION_EJECT : OCCUPANT_ACTION_SEATED)
          << degrees << " seat " << riders[k].seat;
    }
  }
  // The orientation was written straight into the object, so it is put back before the vehicle is
  // torn down.
  v->orientation = upright;
}

TEST_F(interaction_pass, a_move_blocked_while_the_vehicle_stands_still_blocks_its_node_for_one_and_a_half_seconds) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  const int seat = waypoint(v, "driver_seat"), exit = waypoint(v, "exit_left");
  human* h = npc(world_of(v, seat));
  const int i = on_path(v, h, OCCUPANT_LEAVING, seat, exit);
  s->occupants[i].action = OCCUPANT_ACTION_BEGIN_LEAVING;
  start_move(v, i, 2.0f);
  ASSERT_EQ(s->occupants[i].state, OCCUPANT_STATE_MOVE);
  EXPECT_EQ(s->occupants[i].to_waypoint, exit);
  // The occupant never reached the exit, so the call sends it back to stand at the seat and marks
  // the exit blocked for the moment.
  vehicle_occupant_interrupt_move(i, h, v);
  const vehicle_occupant& o = s->occupants[i];
  EXPECT_EQ(waypoint_use_state_of(s->waypoint_uses[exit]), WAYPOINT_BLOCKED);
  EXPECT_TRUE(o.exit_flags & 0x08) << "one exit move was interrupted";
  EXPECT_EQ(o.to_waypoint, o.from_waypoint);
  EXPECT_EQ(o.state, OCCUPANT_STATE_AT_WAYPOINT);
  EXPECT_FALSE(anim_.playing);
  // The second time the node is blocked again; it stays so until the refresh 1.5 s on.
  start_move(v, i, 2.0f);
  vehicle_occupant_interrupt_move(i, h, v);
  EXPECT_EQ(waypoint_use_state_of(s->waypoint_uses[exit]), WAYPOINT_BLOCKED);
  EXPECT_TRUE(interaction_probe_outer_node(s, exit));
  // 1.4 s is short of the 1.5 s limit and the block holds; the further 0.2 s makes 1.6 s and ends
  // it. The node then becomes untested and not free.
  advance_ms(1400);
  interaction_refresh_outer_nodes(s);
  EXPECT_EQ(waypoint_use_state_of(s->waypoint_uses[exit]), WAYPOINT_BLOCKED);
  advance_ms(200);
  interaction_refresh_outer_nodes(s);
  EXPECT_EQ(waypoint_use_state_of(s->waypoint_uses[exit]), WAYPOINT_UNTESTED);
  // A boarding occupant whose move is cut gets straight in instead.
  human* boarder = npc(world_of(v, waypoint(v, "enter_right")));
  const int j = on_path(v, boarder, OCCUPANT_ENTERING, waypoint(v, "enter_right"), waypoint(v, "passenger_seat"));
  g_calls.clear();
  // The same call takes another course because the role is entering: the occupant is not sent back
  // to a node but given the action that seats it.
  vehicle_occupant_interrupt_move(j, boarder, v);
  EXPECT_EQ(s->occupants[j].action, OCCUPANT_ACTION_GET_IN);
  EXPECT_TRUE(s->occupants[j].request_flags & 0x01);
}

TEST_F(interaction_pass, a_player_pushing_the_stick_after_release_movement_ends_the_move_and_goes_on) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  const int seat = waypoint(v, "driver_seat"), exit = waypoint(v, "exit_left");
  human* p = human_from_handle(create("player", world_of(v, seat), zone_)->handle);
  // The stick is the local player's, so the character must be registered as that player before the
  // move is updated.
  local_player_set_handle(p->handle);
  const int i = on_path(v, p, OCCUPANT_LEAVING, seat, exit);
  s->occupants[i].path[2] = static_cast<int8_t>(waypoint(v, "exit_dive"));  // a node past this move
  s->occupants[i].path_end = 2;
  s->occupants[i].action = OCCUPANT_ACTION_BEGIN_LEAVING;
  // The two pushes lie either side of 0.2. The weak one runs first and leaves the path position at
  // 0, so the strong one can start the same move again.
  for (const float push : {0.15f, 0.5f}) {
    start_move(v, i, 2.0f);
    anim_.time = 0.5f;
    // Each marker is one bit in the mask. The test sets it by hand, as no real animation is there
    // to pass the marker.
    anim_.triggered = 1u << INTERACTION_MARKER_RELEASE_MOVEMENT;
    interaction_move_stick_override(true, push, 0.0f);
    vehicle_occupant_update_state(s, i);
    const vehicle_occupant& o = s->occupants[i];
    if (push < 0.2f) {
      EXPECT_EQ(o.state, OCCUPANT_STATE_MOVE) << "a resting stick lets the animation run";
      EXPECT_TRUE(anim_.playing);
      // Takes the occupant out of the move state, so the next round enters it afresh.
      s->occupants[i].state = OCCUPANT_STATE_AT_WAYPOINT;
      continue;
    }
    EXPECT_FALSE(anim_.playing) << "stopped at once";
    // The clip stood at 0.5 s of 2 s, so the step to the next node comes from the cut and not from
    // the animation reaching its end.
    EXPECT_EQ(o.path_pos, 1) << "it goes on from the next node";
    EXPECT_EQ(o.from_waypoint, exit);
    EXPECT_FALSE(o.moving);
    EXPECT_EQ(o.state, OCCUPANT_STATE_AT_WAYPOINT);
    EXPECT_NEAR(timestamp_time_left(o.timer), INTERACTION_STEP_MS, 1);
  }
}

TEST_F(interaction_pass, leaving_over_a_drop_finishes_in_the_air_and_turns_upright_over_one_and_a_half_seconds) {
  // Far from the ground box: neither the fall nor the ray under the exit node meets anything.
  vehicle* v = make("automobile", "test_car", {200.0f, 50.0f, 0.0f});
  ASSERT_NE(v, nullptr);
  stream_in(v);
  vehicle_interaction_state* s = &v->interaction;
  const int seat = waypoint(v, "driver_seat"), exit = waypoint(v, "exit_left");
  human* h = npc(world_of(v, exit));
  const int i = on_path(v, h, OCCUPANT_LEAVING, seat, exit);
  s->occupants[i].action = OCCUPANT_ACTION_BEGIN_LEAVING;
  start_move(v, i, 2.0f);
  // Set after the move has started, so the value is the one in force when the state is updated.
  s->occupants[i].placement = 2;  // carried
  g_calls.clear();
  // Half way through the 2 s clip, so the finish below is brought about by the marker and not by
  // the end of the animation.
  anim_.time = 1.0f;
  anim_.triggered = 1u << INTERACTION_MARKER_RELATIVE_SPACE;
  vehicle_occupant_update_state(s, i);
  EXPECT_EQ(s->occupants[i].action, OCCUPANT_ACTION_FINISH_LEAVING);
  EXPECT_EQ(h->movement_state, 2) << "action state 2";
  EXPECT_EQ(h->move_mode, 5);
  EXPECT_EQ(h->move_kind, 4) << "sub-mode 4";
  // Checked with ASSERT because back() on an empty vector is undefined behaviour.
  ASSERT_FALSE(g_blend_ups.empty());
  EXPECT_FLOAT_EQ(g_blend_ups.back(), 1.5f);
  EXPECT_FALSE(s->occupants[i].attached);
  EXPECT_FALSE(anim_.playing);
}

TEST_F(interaction_pass, a_carried_move_follows_its_animation_from_one_waypoint_to_the_next) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  const int seat = waypoint(v, "driver_seat"), exit = waypoint(v, "exit_left");
  human* h = npc(world_of(v, seat));
  const int i = on_path(v, h, OCCUPANT_LEAVING, seat, exit);
  s->occupants[i].action = OCCUPANT_ACTION_BEGIN_LEAVING;
  start_move(v, i, 2.0f);
  s->occupants[i].placement = 2;  // carried
  const vector3 from = world_of(v, seat), to = world_of(v, exit);
  // The path's last move lands on its target as the animation ends.
  struct at_time {
    // Progress on the path's last move is time over the full length: 0.5 s of 2 s gives 0.25, and
    // 2.5 s is held at 1 so that the character does not overshoot the node.
    float time, progress;
  };
  for (const at_time& c : {at_time{0.0f, 0.0f}, at_time{0.5f, 0.25f}, at_time{1.0f, 0.5f}, at_time{2.5f, 1.0f}}) {
    anim_.time = c.time;
    vector3 p;
    matrix33 m;
    ASSERT_TRUE(vehicle_occupant_move_transform(s, i, &p, &m));
    EXPECT_LT(vector3_length(p - (from + (to - from) * c.progress)), 1e-3f) << c.time;
    EXPECT_FLOAT_EQ(s->occupants[i].move_progress, c.progress);
  }
  // The carrying puts the character there.
  anim_.time = 1.0f;
  // Placing uses the same transform as the checks above, so at 1 s of 2 s the character is at the
  // midpoint of the two waypoints.
  vehicle_occupants_place(v);
  EXPECT_LT(vector3_length(h->position - (from + to) * 0.5f), 1e-3f) << "half way, not at the exit node";
  // A move before the path's end lands at its blend-out, where the next step takes over.
  s->occupants[i].path[2] = static_cast<int8_t>(waypoint(v, "exit_dive"));
  // With a node still to come, the move has to be complete at 1.8 s, the 2 s length less the 0.2 s
  // blend-out. Measured against the full length, 1.8 s would give 0.9 and leave the character
  // short of the exit.
  s->occupants[i].path_end = 2;
  anim_.time = 1.8f;
  vector3 p;
  matrix33 m;
  ASSERT_TRUE(vehicle_occupant_move_transform(s, i, &p, &m));
  EXPECT_LT(vector3_length(p - to), 1e-3f);
  anim_.playing = false;
  EXPECT_FALSE(vehicle_occupant_move_transform(s, i, &p, &m)) << "no animation: the carrying keeps its own rule";
}

// A move whose animation stops (it could not play, or the carry last ran short of its end) lands a
// carried character on the move's target, not where it sat inside the car; one that moves by its
// own root motion stays where it is.
TEST_F(interaction_pass, a_carried_move_that_stops_playing_lands_on_its_target) {
  // The first two cases differ in how far the last carry got, and the third in who moves the
  // character when the animation stops.
  struct move_case {
    const char* what;
    int placement;
    float carried_to;  // the animation's time at the last carry, of 2 s
    bool at_exit;
  };
  const move_case cases[] = {
      {"carried, stopped at the start", 2, 0.0f, true},
      {"carried, stopped half way", 2, 1.0f, true},
      {"on its own root motion", 3, 1.0f, false},
  };
  float x = 0.0f;
  for (const move_case& c : cases) {
    // x grows before it is used, so the cars stand at 20, 40 and 60. A car for each case keeps the
    // occupants and waypoint uses of the last one out of it.
    vehicle* v = make("automobile", "test_car", {x += 20.0f, 0.6f, 0.0f});  // a car of its own for each
    ASSERT_NE(v, nullptr);
    stream_in(v);
    vehicle_interaction_state* s = &v->interaction;
    const int seat = waypoint(v, "driver_seat"), exit = waypoint(v, "exit_left");
    human* h = npc(world_of(v, seat));
    const int i = on_path(v, h, OCCUPANT_LEAVING, seat, exit);
    s->occupants[i].action = OCCUPANT_ACTION_BEGIN_LEAVING;
    start_move(v, i, 2.0f);
    // Each case is carried first, whatever its own placement, so that the third also starts from a
    // known spot between the waypoints; its real placement is set after the position has been
    // noted.
    s->occupants[i].placement = 2;
    anim_.time = c.carried_to;
    vehicle_occupants_place(v);
    const vector3 before = h->position;
    s->occupants[i].placement = c.placement;
    // Stopping the clip is the event under test: the next state update finds nothing playing and
    // has to end the move itself.
    anim_.playing = false;
    vehicle_occupant_update_state(s, i);
    EXPECT_NE(s->occupants[i].state, OCCUPANT_STATE_MOVE) << c.what << ": the move is over";
    // A carried character is expected at the exit wherever the last carry left it. The one on root
    // motion was half way at 1 s of 2 s and must still be there.
    const vector3 expected = c.at_exit ? world_of(v, exit) : before;
    EXPECT_LT(vector3_length(h->position - expected), 1e-3f) << c.what;
  }
}

TEST_F(interaction_pass, a_player_diving_out_makes_everybody_else_leave) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  const int seat = waypoint(v, "driver_seat"), dive = waypoint(v, "exit_dive");
  human* p = human_from_handle(create("player", world_of(v, seat), zone_)->handle);
  local_player_set_handle(p->handle);
  human* rider = npc(world_of(v, waypoint(v, "passenger_seat")));
  // The rider holds just a seated role, with no path or move of its own, so what happens to it
  // comes from the player's dive.
  const int r = vehicle_occupant_acquire(s, rider);
  s->occupants[r].role = OCCUPANT_SEATED;
  const int i = on_path(v, p, OCCUPANT_LEAVING, seat, dive);
  s->occupants[i].action = OCCUPANT_ACTION_BEGIN_LEAVING;
  start_move(v, i, 2.0f);
  s->occupants[i].placement = 2;  // carried
  anim_.time = 1.0f;
  // The dive takes effect for the others when this marker passes, half way through the clip. The
  // rider is asked to leave through a flag and is not ejected here.
  anim_.triggered = 1u << INTERACTION_MARKER_RELATIVE_SPACE;
  vehicle_occupant_update_state(s, i);
  EXPECT_TRUE(rider->vehicle_make_room) << "the rider is asked out too";
}

TEST_F(interaction_pass, an_occupant_heading_for_a_forbidden_exit_is_ejected_at_its_next_release_movement) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  const int seat = waypoint(v, "driver_seat"), exit = waypoint(v, "exit_left");
  const int i = on_path(v, npc(world_of(v, seat)), OCCUPANT_LEAVING, seat, exit);
  s->occupants[i].action = OCCUPANT_ACTION_BEGIN_LEAVING;
  start_move(v, i, 2.0f);
  anim_.time = 0.4f;
  // With the exit still allowed and no marker passed, the update changes nothing; this is the
  // baseline for the two steps below.
  vehicle_occupant_update_state(s, i);
  EXPECT_EQ(s->occupants[i].action, OCCUPANT_ACTION_BEGIN_LEAVING) << "no marker yet";
  s->exit_costs[VEHICLE_NODE_EXIT] = 255;  // the car turned over: plain exits are forbidden
  anim_.time = 0.6f;
  // The forbidden exit is not enough by itself: the move plays on until the animation reaches the
  // point where the occupant can be let go.
  vehicle_occupant_update_state(s, i);
  EXPECT_EQ(s->occupants[i].action, OCCUPANT_ACTION_BEGIN_LEAVING) << "it waits for the marker";
  // Both conditions now hold, the forbidden exit and the marker, and the move turns into an
  // ejection.
  anim_.triggered = 1u << INTERACTION_MARKER_RELEASE_MOVEMENT;
  vehicle_occupant_update_state(s, i);
  EXPECT_EQ(s->occupants[i].action, OCCUPANT_ACTION_EJECT);
}

TEST_F(interaction_pass, a_stuck_door_interrupts_the_move_and_a_detached_door_lets_the_animation_play_at_rate_one) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  const int seat = waypoint(v, "driver_seat"), exit = waypoint(v, "exit_left");
  // The first two rows have a door that has hardly opened: it is tolerated after 500 ms and counts
  // as stuck after 700. In the others the progress runs ahead of the hinge: a lead of 0.2 passes,
  // even after 700 ms, and a lead of 0.4 interrupts at once.
  struct stuck {
    float hinge, progress, speed;
    int32_t after_ms;
    bool interrupted;
  };
  for (const stuck& c :
       {stuck{0.01f, 0.0f, 0.0f, 500, false}, stuck{0.01f, 0.0f, 0.0f, 700, true}, stuck{0.3f, 0.5f, 0.0f, 0, false},
        stuck{0.3f, 0.7f, 0.0f, 0, true}, stuck{0.8f, 1.0f, 0.0f, 700, false}}) {
    human* h = npc(world_of(v, seat));
    const int i = on_path(v, h, OCCUPANT_LEAVING, seat, exit);
    s->occupants[i].action = OCCUPANT_ACTION_BEGIN_LEAVING;
    start_move(v, i, 2.0f);
    int8_t cache = -1;
    const vehicle_interaction_transition* t =
        interaction_find_transition(vehicle_interaction_info_of(v), &cache, seat, exit);
    // The door use must exist before the door is synchronised, since it ties this occupant's move
    // to the transition's door.
    ASSERT_TRUE(vehicle_door_use_open(s, t, i, 0.5f));
    vehicle_part& door = v->model.parts[t->door_part];
    // No simulation moves the door here, so the hinge, progress and speed are written by hand to
    // set up the case.
    door.door_hinge_value = c.hinge;
    door.door_progress = c.progress;
    door.door_speed = c.speed;
    advance_ms(c.after_ms);
    vehicle_occupant_sync_door(i, h, v);
    EXPECT_EQ(s->occupants[i].state == OCCUPANT_STATE_AT_WAYPOINT, c.interrupted) << c.hinge << " " << c.progress;
    EXPECT_EQ(waypoint_use_state_of(s->waypoint_uses[exit]) == WAYPOINT_BLOCKED, c.interrupted);
    // Each round must leave the car as it found it: the occupant's slot released, the door uses
    // closed, the exit free and the door shut. Otherwise a blocked exit or an open door from one
    // row would decide the next.
    vehicle_occupant_release(s, i);
    for (int k = 0; k < VEHICLE_DOOR_USES_MAX; ++k) vehicle_door_use_close(s, k, 0.1f);
    s->waypoint_uses[exit] = waypoint_use_with_state(0, WAYPOINT_FREE);
    door.door_hinge_value = door.door_progress = 0.0f;
  }
  // A detached door: the move forgets it and the animation plays at its own rate.
  human* h = npc(world_of(v, seat));
  const int i = on_path(v, h, OCCUPANT_LEAVING, seat, exit);
  start_move(v, i, 2.0f);
  int8_t cache = -1;
  const vehicle_interaction_transition* t =
      interaction_find_transition(vehicle_interaction_info_of(v), &cache, seat, exit);
  ASSERT_TRUE(vehicle_door_use_open(s, t, i, 0.5f));
  // A slowed rate, so that the return to 1 can be seen.
  anim_.rate = 0.3f;
  v->model.parts[t->door_part].flags |= VEHICLE_PART_DETACHED;
  vehicle_occupant_sync_door(i, h, v);
  EXPECT_FLOAT_EQ(anim_.rate, 1.0f);
  EXPECT_EQ(s->occupants[i].transition_door, -1);
  // The flag was set by hand on a part that is still in place, so it is cleared before teardown.
  v->model.parts[t->door_part].flags &= ~VEHICLE_PART_DETACHED;
}

TEST_F(interaction_pass, the_door_keeps_the_animation_in_step_with_its_opening) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  const int seat = waypoint(v, "driver_seat"), exit = waypoint(v, "exit_left");
  human* h = npc(world_of(v, seat));
  const int i = on_path(v, h, OCCUPANT_LEAVING, seat, exit);
  start_move(v, i, 2.0f);
  int8_t cache = -1;
  const vehicle_interaction_transition* t =
      interaction_find_transition(vehicle_interaction_info_of(v), &cache, seat, exit);
  ASSERT_TRUE(vehicle_door_use_open(s, t, i, 0.5f));
  // The door's share of the clip runs from 0.5 s to 1.5 s, so at 1 s the door is due to be half
  // open and at 0.6 s a tenth.
  anim_.markers[INTERACTION_MARKER_DOOR_START] = 0.5f;
  anim_.markers[INTERACTION_MARKER_DOOR_END] = 1.5f;
  vehicle_part& door = v->model.parts[t->door_part];
  door.door_speed = 1.5f;
  // In the first row the hinge is at 0.2 where 0.5 is due, so the clip slows to 0.1. In the second
  // it is at 0.3 where 0.1 is due, so the clip speeds up towards 1.1: 0.7 * 1.1 + 0.3 * 0.1 = 0.8.
  // The 0.1 in that sum is the rate the first row left behind, so the rows must keep this order.
  struct step {
    float time, hinge, progress, rate;
  };
  // Door behind the animation: slowest rate. Door ahead: up to 1.1, smoothed 0.7/0.3.
  for (const step& c : {step{1.0f, 0.2f, 0.5f, 0.1f}, step{0.6f, 0.3f, 0.5f, 0.7f * 1.1f + 0.3f * 0.1f}}) {
    anim_.time = c.time;
    door.door_hinge_value = c.hinge;
    door.door_progress = c.progress;
    vehicle_occupant_sync_door(i, h, v);
    EXPECT_NEAR(anim_.rate, c.rate, 1e-4f) << c.time;
  }
}

}  // namespace
