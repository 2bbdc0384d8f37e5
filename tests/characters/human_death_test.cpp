// The start of death and the human's side of the ragdoll hand-off that needs no physics world:
// death actions and the body timer, the truths of immunity and getting up, the minimum lying
// time, second knock-downs and requests, and the final exit of a dead body.
#include <gtest/gtest.h>

#include "app/match_state.h"
#include "base/random.h"
#include "characters/ai_services.h"
#include "characters/human_death.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/level_object_services.h"
#include "characters/npc.h"
#include "physics/ragdoll_slots.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "tests/characters/human_movement_fixture.h"
#include "world/object_moved.h"

namespace {

// Fixture for the death and ragdoll tests. It resets each hook and service table both before and
// after a test, so a hook set by one test cannot answer in the next, and it loads one animation
// set with two states and five actions that the tests start or look up by name.
class human_death_test : public human_movement_test {
 protected:
  void SetUp() override {
    human_movement_test::SetUp();
    human_ragdoll_hooks_reset();
    character_ai_services_reset();
    multiplayer_services_reset();
    human_query_hooks_reset();
    audio_services_reset();
    character_level_object_services_reset();
    // The whole match state is copied because set_match overwrites a global; TearDown puts the
    // copy back even when a test ends early on a failed assertion.
    saved_match_ = g_multi_match;
    static const char* const states_named[] = {"stand", "walk"};
    static const char* const actions_named[] = {"land slam", "death", "back getup", "fwd getup", "jump down"};
    std::vector<controller_clip> clips;
    std::string states, actions;
    for (const char* name : states_named) {
      std::string path = std::string("m\\") + name + ".anim";
      // The same path string goes into the clip list and into the set's text, which is how a named
      // action finds its clip: "death" becomes m\death.anim in both.
      clips.emplace_back(path);
      states += set_id("State", name, path);
    }
    for (const char* name : actions_named) {
      std::string path = std::string("m\\") + name + ".anim";
      clips.emplace_back(path, 120);
      actions += set_id("Action", name, path);
    }
    load(clips, default_group(states, actions));
  }
  void TearDown() override {
    g_multi_match = saved_match_;
    human_ragdoll_hooks_reset();
    character_ai_services_reset();
    multiplayer_services_reset();
    human_query_hooks_reset();
    audio_services_reset();
    character_level_object_services_reset();
    // Runs for each test, although only the exit tests call ragdoll_pool_init.
    ragdoll_pool_reset();
    objects_moved_clear();
    // The base fixture goes down last, in the reverse of the order used in SetUp.
    human_movement_test::TearDown();
  }
  // Changes network_mode alone; the other match fields keep the values they had at SetUp.
  void set_match(bool on) { g_multi_match.network_mode = on ? 1 : 0; }
  multi_match_state saved_match_;
};

TEST_F(human_death_test, the_death_action_depends_on_the_air_the_ragdoll_and_a_scripted_death) {
  struct row {
    const char* name;
    int action_state;
    int ragdoll_state;
    int slot;
    bool scripted;
    const char* plays;  // null: no death action
  };
  // The scripted row is airborne like the first one, so only the scripted action already playing
  // can explain why "land slam" is missing. Likewise the held-ragdoll row differs from the "death"
  // row only in its state and slot.
  const row rows[] = {{"in the air", HUMAN_ACTION_AIRBORNE, 0, -1, false, "land slam"},
                      {"on the ground", HUMAN_ACTION_ON_FOOT, 0, -1, false, "death"},
                      {"ragdoll held", HUMAN_ACTION_ON_FOOT, 1, 0, false, nullptr},
                      {"scripted", HUMAN_ACTION_AIRBORNE, 0, -1, true, nullptr}};
  for (const row& r : rows) {
    // The handle is 0x7100 plus the row's index, so the four humans get 0x7100 to 0x7103 and never
    // share one.
    human* n = animated(make_npc(static_cast<object_handle>(0x7100 + (&r - rows))));
    // The group marks this as a scripted death, not the action's name. It has to be playing before
    // human_begin_death, which chooses the action.
    if (r.scripted) anim_play_action(c_, anim_action_from_name("jump down"), HUMAN_GROUP_SCRIPTED_DEATH, 0, 1.0f, 1.0f);
    n->movement_state = r.action_state;
    n->ragdoll_state = r.ragdoll_state;
    n->ragdoll_slot = r.slot;
    n->hit_points = 0.0f;
    human_begin_death(n);
    EXPECT_EQ(n->movement_state, HUMAN_ACTION_DYING) << r.name;
    // Both actions are checked in each row, so a wrong extra action fails as well as a missing
    // one. The null test comes first because a std::string must not be built from a null pointer.
    EXPECT_EQ(plays("land slam"), r.plays && std::string(r.plays) == "land slam") << r.name;
    EXPECT_EQ(plays("death"), r.plays && std::string(r.plays) == "death") << r.name;
    // The body timer is expected in all four rows, also where no death action plays, and only its
    // range is fixed.
    const int32_t body = timestamp_time_left(n->status.timers[HUMAN_STATUS_BODY_TIMER]);
    EXPECT_GE(body, HUMAN_BODY_TIMER_MIN_MS) << r.name;
    EXPECT_LE(body, HUMAN_BODY_TIMER_MAX_MS) << r.name;
    // The rows share one controller, so its slots are emptied here; otherwise "land slam" from the
    // first row would still count as playing in the second.
    anim_controller_remove_base_slots(c_);
    // Counts down from the last slot, so a removal cannot shift a slot that is still to be
    // visited.
    for (int i = c_->slot_count - 1; i >= 0; --i) anim_controller_remove_slot(i, c_);
    human_anim_attach(n, nullptr);
    // The slot number was written by hand and never taken from the pool, so it is withdrawn before
    // clean-up.
    n->ragdoll_slot = -1;
  }
}

TEST_F(human_death_test, a_dying_human_stops_and_forgets_its_crouch) {
  human* n = make_npc();
  // Three separate bits are set and the whole word is compared with zero below, so each of them
  // must be cleared at death.
  n->human_flags[2] = HUMAN_F2_CROUCH_REQUEST | HUMAN_F2_CROUCH_REQUEST_2 | HUMAN_F2_CLEARED_AT_DEATH;
  n->move_mode = HUMAN_MODE_DIRECT;
  n->move_kind = 3;
  n->move_direction = {1.0f, 0.0f, 0.0f};
  n->cover_shoot_state = 2;
  n->hit_points = 0.0f;
  human_begin_death(n);
  EXPECT_EQ(n->human_flags[2], 0u);
  EXPECT_EQ(n->move_mode, HUMAN_MODE_STOPPED);
  // Stopping goes through the mode change that remembers the old mode, so the direct mode is still
  // found in previous_move_mode.
  EXPECT_EQ(n->previous_move_mode, HUMAN_MODE_DIRECT);
  EXPECT_EQ(n->move_kind, 0);
  EXPECT_TRUE(vector3_is_zero(n->move_direction));
  EXPECT_EQ(n->cover_shoot_state, -1);
  EXPECT_FLOAT_EQ(n->desired_speed, -1.0f);
}

// The steps build on one another: each changes a field or two and leaves the rest, so the order
// matters. A null human counts as immune, which lets callers refuse it without a test of their
// own.
TEST_F(human_death_test, immunity_truths) {
  human* n = make_npc();
  EXPECT_TRUE(human_is_immune_to_ragdoll(nullptr));
  EXPECT_FALSE(human_is_immune_to_ragdoll(n));
  n->movement_state = HUMAN_ACTION_NO_KNOCK_DOWN;
  EXPECT_TRUE(human_is_immune_to_ragdoll(n));
  // The movement state still forbids a knock-down here; being simulated already outweighs it.
  n->ragdoll_state = HUMAN_RAGDOLL_SIMULATED;
  EXPECT_FALSE(human_is_immune_to_ragdoll(n)) << "a live ragdoll";
  n->ragdoll_state = HUMAN_RAGDOLL_NONE;
  n->movement_state = 0;
  n->immune = true;
  EXPECT_TRUE(human_is_immune_to_ragdoll(n));
  set_match(true);
  EXPECT_FALSE(human_is_immune_to_ragdoll(n)) << "the no-knock-down flag holds only in single player";
  set_match(false);
  // The immune flag is still set, so this shows that death overrides it.
  n->hit_points = 0.0f;
  EXPECT_FALSE(human_is_immune_to_ragdoll(n)) << "dead";
  // A refused entry changes nothing.
  n->hit_points = 100.0f;
  // Alive again, immune and in single player, the human is refused even though force is asked for.
  // The cause stays -1, so the refusal comes before anything is written.
  EXPECT_FALSE(human_enter_ragdoll(n, true, 3));
  EXPECT_EQ(n->ragdoll_cause, -1);
  EXPECT_EQ(n->ragdoll_state, 0);
  // In a match another human needs force.
  n->immune = false;
  set_match(true);
  EXPECT_FALSE(human_enter_ragdoll(n, false, 3));
  EXPECT_EQ(n->ragdoll_cause, -1);
}

TEST_F(human_death_test, a_second_knock_down_while_lying_only_extends_the_lying_time) {
  human* n = make_npc();
  n->ragdoll_state = HUMAN_RAGDOLL_SIMULATED;
  n->move_mode = HUMAN_MODE_RAGDOLL;
  n->move_kind = HUMAN_KIND_RAGDOLLED;
  // 100 ms is less than HUMAN_RAGDOLL_AGAIN_MS and is raised to it, while the 2000 ms set further
  // down is kept: the result is the larger of the two. The exact comparisons rely on a clock that
  // stands still between setting and reading.
  timestamp_set(n->ragdoll_timer, 100);
  timestamp_set(n->ragdoll_retry_timer, 50);
  EXPECT_TRUE(human_enter_ragdoll(n, true, 7));
  EXPECT_EQ(timestamp_time_left(n->ragdoll_timer), HUMAN_RAGDOLL_AGAIN_MS);
  EXPECT_EQ(timestamp_time_left(n->ragdoll_retry_timer), 50) << "nothing else is set again";
  EXPECT_EQ(n->ragdoll_cause, 7);
  timestamp_set(n->ragdoll_timer, 2000);
  EXPECT_TRUE(human_enter_ragdoll(n, true, 7));
  EXPECT_EQ(timestamp_time_left(n->ragdoll_timer), 2000);
  EXPECT_EQ(n->ragdoll_state, HUMAN_RAGDOLL_SIMULATED);
}

TEST_F(human_death_test, a_request_keeps_the_largest_minimum_and_the_smallest_limit_and_state_1) {
  human* n = make_npc();
  n->ragdoll_state = HUMAN_RAGDOLL_SIMULATED;
  n->ragdoll_slot = 2;
  n->human_flags[2] = HUMAN_F2_RAGDOLL_ACTIVE;
  // Traced over the three calls, the minimum goes 1.0, 1.0, 1.0 and the limit 3.0, 2.0, 2.0. The
  // last limit of 0.0 means no limit; taken as a number it would have won as the smallest.
  human_request_ragdoll(n, 1.0f, 3.0f, true);
  human_request_ragdoll(n, 0.5f, 2.0f, false);
  human_request_ragdoll(n, 0.7f, 0.0f, true);
  EXPECT_EQ(n->ragdoll_state, HUMAN_RAGDOLL_SIMULATED);
  EXPECT_FLOAT_EQ(n->ragdoll_min_duration, 1.0f);
  EXPECT_FLOAT_EQ(n->ragdoll_max_speed, 2.0f);
  EXPECT_TRUE(n->human_flags[2] & HUMAN_F2_RAGDOLL_REQUEST_FLAG);
  EXPECT_FALSE(n->human_flags[2] & HUMAN_F2_RAGDOLL_ACTIVE);
  // Held slot, not simulated: requested.
  n->ragdoll_state = HUMAN_RAGDOLL_GETTING_UP;
  human_request_ragdoll(n, 1.0f, 0.0f, false);
  EXPECT_EQ(n->ragdoll_state, HUMAN_RAGDOLL_REQUESTED);
  // Without an animation player no slot is had: the state stays 0.
  human* other = make_npc(0x7003);
  human_request_ragdoll(other, 1.0f, 0.0f, false);
  EXPECT_EQ(other->ragdoll_state, HUMAN_RAGDOLL_NONE);
  n->ragdoll_slot = -1;
}

TEST_F(human_death_test, minimum_lying_times) {
  human* p = make_player();
  human* n = make_npc();
  // A player's time depends on the match alone here: 1500 ms in single player and 1200 ms in a
  // match.
  human_set_ragdoll_min_time(p);
  EXPECT_EQ(timestamp_time_left(p->ragdoll_timer), 1500);
  set_match(true);
  human_set_ragdoll_min_time(p);
  EXPECT_EQ(timestamp_time_left(p->ragdoll_timer), 1200);
  set_match(false);
  struct row {
    int kind;
    int state;
    int32_t ms;
  };
  // For a non-player character the move kind and the ragdoll state decide together: getting up
  // gives 2000 ms when requested but 2500 ms when simulated, and the last row is the plain default
  // of 1750 ms.
  const row rows[] = {{HUMAN_KIND_GETTING_UP, HUMAN_RAGDOLL_REQUESTED, 2000},
                      {HUMAN_KIND_GETTING_UP, HUMAN_RAGDOLL_SIMULATED, 2500},
                      {HUMAN_KIND_RAGDOLLED, HUMAN_RAGDOLL_REQUESTED, 1400},
                      {0, HUMAN_RAGDOLL_NONE, 1750}};
  for (const row& r : rows) {
    n->move_kind = r.kind;
    n->ragdoll_state = r.state;
    human_set_ragdoll_min_time(n);
    EXPECT_EQ(timestamp_time_left(n->ragdoll_timer), r.ms) << "kind " << r.kind << " state " << r.state;
  }
  n->ragdoll_state = 0;
  n->move_kind = HUMAN_KIND_LONG_FALL;
  n->current_speed = 10.0f;
  // The time after a long fall is drawn at random, so nineteen seeds are tried against the bounds
  // of 900 and 1300 ms instead of one exact value.
  for (uint32_t seed = 1; seed < 20; ++seed) {
    random_seed(seed);
    human_set_ragdoll_min_time(n);
    EXPECT_GE(timestamp_time_left(n->ragdoll_timer), 900);
    EXPECT_LE(timestamp_time_left(n->ragdoll_timer), 1300);
  }
  // A short knock-down action: 500 ms, even for a player.
  animated(p);
  // The group makes this a short knock-down; the same action stands for a scripted death in
  // another test. Without it the player would get 1500 ms.
  anim_play_action(c_, anim_action_from_name("jump down"), HUMAN_GROUP_SHORT_KNOCK_DOWN, 0, 1.0f, 1.0f);
  human_set_ragdoll_min_time(p);
  EXPECT_EQ(timestamp_time_left(p->ragdoll_timer), 500);
}

TEST_F(human_death_test, getting_up_is_not_tried_outside_a_lying_ragdoll) {
  human* n = make_npc();
  struct row {
    int state;
    bool active;
    int kind;
  };
  // The first three rows have the lying kind but no simulated state; the last is simulated but
  // already getting up. In each case the function answers true and leaves the state alone, so true
  // does not mean that a get-up was started.
  const row rows[] = {{HUMAN_RAGDOLL_NONE, false, HUMAN_KIND_RAGDOLLED},
                      {HUMAN_RAGDOLL_GETTING_UP, false, HUMAN_KIND_RAGDOLLED},
                      {HUMAN_RAGDOLL_REQUESTED, false, HUMAN_KIND_RAGDOLLED},
                      {HUMAN_RAGDOLL_SIMULATED, false, HUMAN_KIND_GETTING_UP}};
  for (const row& r : rows) {
    n->ragdoll_state = r.state;
    n->human_flags[2] = r.active ? HUMAN_F2_RAGDOLL_ACTIVE : 0;
    n->move_kind = r.kind;
    EXPECT_TRUE(human_try_get_up(n)) << "state " << r.state << " kind " << r.kind;
    EXPECT_EQ(n->ragdoll_state, r.state);
  }
}

TEST_F(human_death_test, a_dead_body_keeps_its_ragdoll_or_gives_it_back_by_its_kind) {
  // The pool must exist before the exits, because a released body gives its slot back to it.
  ragdoll_pool_init();
  human* p = make_player();
  npc* kept = static_cast<npc*>(make_npc(0x7004));
  npc* released = static_cast<npc*>(make_npc(0x7005));
  released->npc_flags[1] |= NPC_F1_RELEASE_RAGDOLL;
  int slot = 0;
  // The casts give the list a single element type, without which the loop would not compile. The
  // slots become 0, 1 and 2 in this order.
  for (human* h : {p, static_cast<human*>(kept), static_cast<human*>(released)}) {
    h->hit_points = 0.0f;
    h->ragdoll_state = HUMAN_RAGDOLL_SIMULATED;
    h->ragdoll_slot = slot++;
    h->move_mode = HUMAN_MODE_RAGDOLL;
    EXPECT_TRUE(human_exit_ragdoll(h, true));
    EXPECT_EQ(h->move_mode, HUMAN_MODE_STOPPED);
  }
  // A frozen body keeps its slot, a released one ends with -1. Only the flag set above separates
  // the two non-player characters.
  EXPECT_EQ(p->ragdoll_state, HUMAN_RAGDOLL_FROZEN);
  EXPECT_EQ(p->ragdoll_slot, 0);
  EXPECT_EQ(kept->ragdoll_state, HUMAN_RAGDOLL_FROZEN);
  EXPECT_EQ(released->ragdoll_state, HUMAN_RAGDOLL_RELEASED);
  EXPECT_EQ(released->ragdoll_slot, -1);
  p->ragdoll_slot = kept->ragdoll_slot = -1;
}

TEST_F(human_death_test, a_non_final_exit_stands_a_living_human_up_and_ends_a_request) {
  ragdoll_pool_init();
  human* n = make_npc();
  n->ragdoll_state = HUMAN_RAGDOLL_GETTING_UP;
  n->ragdoll_slot = 1;
  n->move_mode = HUMAN_MODE_RAGDOLL;
  n->move_kind = HUMAN_KIND_GETTING_UP;
  n->movement_state = 3;
  n->human_flags[2] = HUMAN_F2_GETTING_UP;
  EXPECT_TRUE(human_exit_ragdoll(n, false));
  EXPECT_EQ(n->ragdoll_state, HUMAN_RAGDOLL_NONE);
  EXPECT_EQ(n->ragdoll_slot, -1);
  EXPECT_EQ(n->move_mode, HUMAN_MODE_STOPPED);
  EXPECT_EQ(n->movement_state, HUMAN_ACTION_ON_FOOT);
  EXPECT_EQ(n->human_flags[2] & HUMAN_F2_GETTING_UP, 0u);
  // The second half starts from a request that was never simulated. The slot is set again because
  // the first exit left it at -1.
  n->ragdoll_state = HUMAN_RAGDOLL_REQUESTED;
  n->ragdoll_slot = 1;
  EXPECT_TRUE(human_exit_ragdoll(n, false));
  EXPECT_EQ(n->ragdoll_state, HUMAN_RAGDOLL_NONE);
}

}  // namespace

namespace {

// Stands in for the player's zoom. It starts zoomed, so a zoom that is left shows as a change from
// 2 to 0.
struct zoom_record {
  int mode = 2;
  int normal_views = 0;
};
// Global because the hook lambdas capture nothing and can reach only data of static lifetime.
zoom_record g_zoom;

// Going down cuts a line of priority 4 or lower, takes a climber off its ladder and leaves the
// player's zoom, whatever else the human was doing.
TEST_F(human_death_test, going_down_cuts_low_lines_leaves_the_ladder_and_the_zoom) {
  struct row {
    const char* name;
    bool player;
    int voice_priority;
    bool on_ladder;
    bool line_cut;
  };
  // Priorities 4 and 5 sit on both sides of the limit. The climber's line has priority 0, so it is
  // cut as well as the ladder being left.
  const row rows[] = {
      {"a low line is cut", false, 4, false, true},
      {"a higher line goes on", false, 5, false, false},
      {"a climber lets go", false, 0, true, true},
      {"a zoomed player", true, 3, false, true},
  };
  human_movement_hooks& movement = human_movement_hooks_get();
  movement.player_zoom_mode = [](const human*) { return g_zoom.mode; };
  movement.player_set_zoom_mode = [](human*, int mode) { g_zoom.mode = mode; };
  movement.camera_view_normal = [] { ++g_zoom.normal_views; };
  object_handle handle = 0x7100;
  for (const row& r : rows) {
    // Back to mode 2 and no view calls, so each row counts only its own.
    g_zoom = {};
    human* h = r.player ? make_player(handle++) : make_npc(handle++);
    ASSERT_NE(h, nullptr) << r.name;
    h->ragdoll_state = HUMAN_RAGDOLL_REQUESTED;  // a slot is held: no physics world is needed
    h->voice_line_id = 12;
    h->voice_priority = r.voice_priority;
    h->ladder.on_ladder = r.on_ladder;
    // Being on a ladder is kept twice, in the ladder record and in a flag bit; both are set here
    // and both must be cleared.
    if (r.on_ladder) h->human_flags[1] |= HUMAN_F1_ON_LADDER;
    ASSERT_TRUE(human_enter_ragdoll(h, true, 3)) << r.name;
    EXPECT_EQ(h->ragdoll_state, HUMAN_RAGDOLL_SIMULATED) << r.name;
    EXPECT_EQ(h->voice_line_id, r.line_cut ? -1 : 12) << r.name;
    EXPECT_FALSE(h->ladder.on_ladder) << r.name;
    EXPECT_EQ(h->human_flags[1] & HUMAN_F1_ON_LADDER, 0u) << r.name;
    // The hooks would answer for any human, so an untouched 2 shows that a non-player character
    // never reaches the zoom code.
    EXPECT_EQ(g_zoom.mode, r.player ? 0 : 2) << r.name;
    EXPECT_EQ(g_zoom.normal_views, r.player ? 1 : 0) << r.name;
  }
}

}  // namespace
