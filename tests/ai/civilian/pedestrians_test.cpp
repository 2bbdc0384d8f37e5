// Pedestrians: the goal ratings as a table, the recent actors across a level start, the stroll
// cycle's first stretch, the think halving, following the player and the chatter's rationing.
#include "ai/civilian/pedestrians.h"
#include "ai/action_registry_build.h"
#include "ai/population/navpoint_regions.h"
#include "tests/ai/population/pedestrian_navpoint.h"

#include <gtest/gtest.h>

#include <functional>

#include "ai/ai_npc.h"
#include "ai/behaviour_hooks.h"
#include "ai/behaviour_rows.h"
#include "ai/campaign/alert_level.h"
#include "ai/civilian/ambient_chatter.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "base/random.h"
#include "characters/human.h"
#include "characters/teams.h"
#include "game/road_network_wiring.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/ai/carried_prop.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/off_screen_view.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/ambient_population.h"
#include "world/spatial_index.h"

namespace pedestrian_cases {
namespace {

using awareness_testing::advance_ms;

// Public: the rating table's set-ups reach the fixture through a reference.
TEST(pedestrian_honk, the_side_point_lies_a_metre_beyond_the_edge_on_the_side_the_pedestrian_faces) {
  // The road runs along x with a half width of 3 m, so the point one metre beyond an edge is at z
  // = 4 or z = -4.
  const vector3 nearest{0.0f, 0.0f, 0.0f};
  const vector3 along_x{1.0f, 0.0f, 0.0f};  // side direction (0, 0, -1)
  vector3 out;
  // The pedestrian stands at z = 0.5, nearer the +z edge, yet is sent to -4. The facing picks the
  // side, and the position does not outvote it.
  ASSERT_TRUE(honk_side_choice(nearest, along_x, 3.0f, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -1.0f}, &out));
  EXPECT_FLOAT_EQ(out.z, -4.0f) << "facing -z: the point 4 m on that side";
  ASSERT_TRUE(honk_side_choice(nearest, along_x, 3.0f, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 1.0f}, &out));
  EXPECT_FLOAT_EQ(out.z, 4.0f) << "facing +z: the other side";
  // The side direction is taken from the horizontal part of the tangent, and a vertical tangent
  // has none. The call answers false, so callers must check the result before they use the point.
  EXPECT_FALSE(honk_side_choice(nearest, {0.0f, 1.0f, 0.0f}, 3.0f, {}, {0.0f, 0.0f, 1.0f}, &out))
      << "a vertical tangent gives no side";
}

// Gives each test one ambient civilian at the origin, with the goal and action tables built and
// the program-wide pedestrian state empty. Recent actors, chatter timers, navpoint regions and the
// alert level live outside the fixture, so they are cleared both before and after a test.
class pedestrian_test : public behaviour_bed::armed_test {
 public:
  void SetUp() override {
    armed_test::SetUp();
    // The goal table comes first because the pedestrian goals are installed on it. TearDown clears
    // the goal hooks before it releases the table.
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    ASSERT_TRUE(pedestrian_goals_install());
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    pedestrian_state_reset();
    ambient_chatter_reset();
    navpoint_regions_clear();
    alert_state_edit().level = 0;
    walker = thinker({}, "civilian");
    ASSERT_NE(walker, nullptr);
    // Marks the walker as part of the ambient population. Without this flag the pedestrian action
    // goal rates -1, as the "not of the population" row shows.
    walker->ai_info->pedestrian.flags |= AI_PED_AMBIENT;
    ASSERT_TRUE(carried_prop_kinds_load({"clipboard"})) << thread_scratch_text();
    random_seed(7);
  }
  void TearDown() override {
    carried_prop_kinds_clear();
    // Tests replace service functions with their own, such as an air strike that is always active.
    // Without these resets the replacements would still answer in the tests that follow.
    script_services_reset();
    activity_services_reset();
    alert_state_edit().level = 0;
    pedestrian_state_reset();
    navpoint_regions_clear();
    ai_action_registry_release();
    ai_goal_hooks_clear();
    ai_goal_table_release();
    armed_test::TearDown();
  }
  static ai_action* action(const char* class_name) { return ai_actions().actions[ai_action_row_find(class_name)]; }
  static const ai_goal* goal(const char* class_name) { return ai_goals().goals[ai_goal_row_find(class_name)]; }
  // Prices an action for the walker with an empty goal context. In these tests -1 means the action
  // is not available now, and a positive number is its cost.
  int base(const char* class_name) { return action(class_name)->base_cost(walker, ai_goal_context{}); }
  npc_ai_info& info() { return *walker->ai_info; }
  // Gives the set-up functions of the rating table, which hold only a reference to the fixture, a
  // way to place the player.
  player* player_at(vector3 offset) { return local_player(offset); }
  npc* walker = nullptr;
};

TEST_F(pedestrian_test, the_skip_follows_the_handles_lowest_bit_and_the_frame_parity) {
  // A pedestrian skips the frames whose parity equals the lowest bit of its handle. An even handle
  // skips frames 0 and 2 and an odd one 1 and 3, which spreads the thinking of a crowd over two
  // frames.
  const uint32_t bit = walker->handle & 1u;
  for (uint32_t frame = 0; frame < 4; ++frame) {
    // The flag is cleared before each frame, so a set flag can only come from this call and not
    // from the frame before.
    info().flags &= ~AI_INFO_SKIP;
    pedestrian_think_halving(walker, frame);
    EXPECT_EQ((info().flags & AI_INFO_SKIP) != 0, (frame & 1u) == bit) << frame;
  }
}

TEST_F(pedestrian_test, the_pedestrian_action_goal_rates_as_its_table_says) {
  struct cases {
    const char* name;
    // Each row changes the world through its set-up, and the loop below puts everything back. A
    // new set-up that touches other state needs its own undo there.
    std::function<void(pedestrian_test&)> setup;
    int rating;
  };
  const cases rows[] = {
      {"player within 15 m",
       [](pedestrian_test& t) {
         // 14 m is just inside the 15 m limit. The other rows put the player at 5 m, so distance
         // cannot be the reason for their -1.
         t.player_at({0.0f, 0.0f, 14.0f});
       },
       90},
      {"alert level 1",
       [](pedestrian_test& t) {
         t.player_at({0.0f, 0.0f, 5.0f});
         alert_state_edit().level = 1;
       },
       -1},
      {"no player", [](pedestrian_test&) {}, -1},
      {"a recent actor",
       [](pedestrian_test& t) {
         t.player_at({0.0f, 0.0f, 5.0f});
         pedestrian_recent_actor_add(t.walker->handle);
       },
       -1},
      {"a recent actor whose goal runs",
       [](pedestrian_test& t) {
         t.player_at({0.0f, 0.0f, 5.0f});
         pedestrian_recent_actor_add(t.walker->handle);
         // Being a recent actor bars a new start but not the goal that is already running. Without
         // this exception a pedestrian would drop its action as soon as it was entered in the
         // list.
         t.info().planner.current_goal = goal("pedestrian_action_goal");
       },
       90},
      {"not of the population",
       [](pedestrian_test& t) {
         t.player_at({0.0f, 0.0f, 5.0f});
         t.info().pedestrian.flags = 0;
       },
       -1},
      {"a prop in hand",
       [](pedestrian_test& t) {
         t.player_at({0.0f, 0.0f, 5.0f});
         carry_prop(t.walker, "clipboard");
       },
       -1},
      {"its cooldown runs",
       [](pedestrian_test& t) {
         t.player_at({0.0f, 0.0f, 5.0f});
         // timers[0] holds this pedestrian's own cooldown, separate from the program-wide timer
         // that the first plan arms.
         timestamp_set(t.info().behaviour.timers[0], 1000);
       },
       -1},
  };
  for (const cases& c : rows) {
    c.setup(*this);
    EXPECT_EQ(pedestrian_action_evaluate(walker), c.rating) << c.name;
    // Undoes every set-up, whichever row ran. Taking the player away also matters for the "no
    // player" row, which sets nothing up and relies on it.
    player_set_local(nullptr);
    alert_state_edit().level = 0;
    pedestrian_state_reset();
    info().planner.current_goal = nullptr;
    info().pedestrian.flags = AI_PED_AMBIENT;
    carry_prop(walker, nullptr);
    // The timer is emptied and then set to a delay of zero, so the cooldown of the last row cannot
    // reach into a later one.
    info().behaviour.timers[0] = timestamp{};
    timestamp_set(info().behaviour.timers[0], 0);
  }
}

TEST_F(pedestrian_test, a_former_actor_acts_again_after_a_level_start_and_a_dead_one_leaves_the_list) {
  local_player({0.0f, 0.0f, 5.0f});
  // Finding a plan has two effects: it arms the program-wide timer and bars this walker from
  // acting again. The rating of -1 below follows from them.
  pedestrian_action_plan_found(walker);
  EXPECT_TRUE(pedestrian_action_timer_running()) << "the first plan arms the program-wide timer";
  EXPECT_EQ(pedestrian_action_evaluate(walker), -1);
  // The level start stops the timer and empties the list together. The player is still near, so
  // the rating returns to 90 without any other change.
  ai_level_reset();
  EXPECT_FALSE(pedestrian_action_timer_running());
  EXPECT_EQ(pedestrian_action_evaluate(walker), 90) << "the level start empties the recent actors";

  npc* other = thinker({3.0f, 0.0f, 0.0f}, "civilian");
  ASSERT_NE(other, nullptr);
  pedestrian_recent_actor_add(other->handle);
  EXPECT_TRUE(pedestrian_recent_actor(other->handle));
  // The handle is not removed by the death itself. The next lookup finds the actor dead and drops
  // it then.
  other->hit_points = 0.0f;
  EXPECT_FALSE(pedestrian_recent_actor(other->handle)) << "a dead actor's handle is dropped";
}

TEST_F(pedestrian_test, the_panicked_goal_rates_by_the_mission_the_alert_and_the_prop) {
  struct cases {
    int level;
    int mission_flags;
    const char* prop;
    int rating;
  };
  // The flags are static because the service function below is a lambda without captures, which
  // can read a static variable but not an ordinary local one.
  static int flags = 0;
  script_services_get().current_mission_flags = [] { return int32_t{flags}; };
  // Mission flags of 6 give 5950 at alert level 1 but nothing at level 0, so they need an alert.
  // At level 3 a prop in hand lowers the rating from 120 to 105, and level 2 without mission flags
  // gives -1.
  const cases rows[] = {
      {1, 6, nullptr, 5950}, {3, 0, nullptr, 120}, {3, 0, "clipboard", 105}, {2, 0, nullptr, -1}, {0, 6, nullptr, -1}};
  for (const cases& c : rows) {
    alert_state_edit().level = c.level;
    flags = c.mission_flags;
    // A null prop empties the hands, so the clipboard of the third row does not affect the rows
    // after it.
    ASSERT_TRUE(carry_prop(walker, c.prop));
    EXPECT_EQ(pedestrian_panicked_evaluate(walker), c.rating)
        << c.level << " " << c.mission_flags << " " << (c.prop ? c.prop : "no prop");
  }
  alert_state_edit().level = 0;
  // Apart from the air strike, everything is as in the last row, which rated -1: level 0, flags 6
  // and empty hands. The strike alone lifts the rating to 5950.
  activity_services_get().air_strike_run_active = [] { return true; };
  EXPECT_EQ(pedestrian_panicked_evaluate(walker), 5950) << "an air strike panics at any alert level";
}

// behaviour.flag says whether the current stretch is a pause, and timers[1] says how long it
// lasts. A pause is due while a pause stretch still runs, or once a walking stretch has run out.
TEST_F(pedestrian_test, a_fresh_pedestrian_walks_first_when_paused_and_pauses_first_when_not) {
  npc_ai_info_reset_fields(&info());
  EXPECT_TRUE(timestamp_valid(info().behaviour.timers[1])) << "the reset starts the stroll timer";
  // One millisecond lets the timer started by the reset run out. From here the flag alone decides
  // between walking and pausing.
  advance_ms(1);
  info().behaviour.flag = true;
  EXPECT_FALSE(pedestrian_pause_due(walker));
  EXPECT_EQ(base("pedestrian_pause_action"), -1);
  EXPECT_EQ(base("pedestrian_wander_action"), -1) << "no ambient region near";
  // Wandering needs an ambient region nearby. Until this network exists both actions cost -1, so
  // with the flag set there would be nothing to choose.
  ASSERT_NE(pedestrian_network_make(w_, zone_, origin_ + vector3{15.0f, 0.0f, 0.0f}, origin_), nullptr);
  EXPECT_EQ(base("pedestrian_wander_action"), 5000) << "the walk comes first";
  // With the timer still run out, turning the flag off reverses both costs. At each point one of
  // the two is open and the other is -1, so they cannot compete.
  info().behaviour.flag = false;
  EXPECT_TRUE(pedestrian_pause_due(walker));
  EXPECT_EQ(base("pedestrian_pause_action"), 4000);
  EXPECT_EQ(base("pedestrian_wander_action"), -1) << "the walk waits while the pause is due";

  // The pause's entry starts a 7..10 s stretch; once it has run out the pause is over.
  ASSERT_EQ(action("pedestrian_pause_action")->enter(walker, nullptr), AI_STATUS_DONE);
  EXPECT_TRUE(info().behaviour.flag);
  const int32_t left = timestamp_time_left(info().behaviour.timers[1]);
  EXPECT_GE(left, 7000);
  EXPECT_LE(left, 10000);
  // The pause is due because its stretch is running, while before the enter it was due because the
  // walk had ended. The same answer comes from the opposite state of flag and timer.
  EXPECT_TRUE(pedestrian_pause_due(walker));
  // 10001 ms is longer than the longest stretch, so the pause has ended whatever length was drawn.
  advance_ms(10001);
  EXPECT_FALSE(pedestrian_pause_due(walker));
}

TEST_F(pedestrian_test, a_follower_within_6_m_stands_for_3_to_5_s) {
  // Following needs both the team and the trait. The last check changes only the team, with the
  // trait and the player left in place, so the -1 there is due to the team.
  walker->team = TEAM_VURUREDO;
  info().personality |= AI_TRAIT_FOLLOWS_PLAYER;
  local_player({0.0f, 0.0f, 5.0f});
  EXPECT_EQ(base("pedestrian_follow_player_action"), 3000);
  ai_action* follow = action("pedestrian_follow_player_action");
  ASSERT_EQ(follow->enter(walker, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(follow->update(walker), AI_STATUS_RUNNING);
  // The player is 5 m away, inside the 6 m, so the update lets the follower stand and times the
  // wait with step_timer instead of walking closer.
  const int32_t left = timestamp_time_left(info().pedestrian.step_timer);
  EXPECT_GE(left, 3000);
  EXPECT_LE(left, 5000);
  walker->team = TEAM_CIVILIAN;
  EXPECT_EQ(base("pedestrian_follow_player_action"), -1) << "only the Vururedo follow";
}

TEST_F(pedestrian_test, nobody_mutters_or_says_lines_at_alert_or_while_a_recent_speaker) {
  player* p = local_player({0.0f, 0.0f, 5.0f});
  p->team = TEAM_KORID;  // the civilians' friends hear them
  info().personality &= static_cast<uint16_t>(~AI_TRAIT_FOLLOWS_PLAYER);
  // Checks the friendship first, so that a -1 in the table comes from the alert or the recent
  // speaker and not from a player the pedestrian would not talk to.
  ASSERT_TRUE(human_team_attitude_is_friendly(p, walker->team));
  struct cases {
    const char* name;
    int level;
    bool recent;
    int mutter;
  };
  const cases rows[] = {{"calm", 0, false, 130}, {"alert level 1", 1, false, -1}, {"a recent speaker", 0, true, -1}};
  for (const cases& c : rows) {
    ambient_chatter_reset();
    alert_state_edit().level = c.level;
    // The walker is entered in the list for greeting, yet muttering and ambient lines are barred
    // too. Having spoken in one way silences the others.
    if (c.recent) ambient_speaker_add(SPEAKERS_GREET_NPC, walker->handle);
    EXPECT_EQ(base("mutter_player_action"), c.mutter) << c.name;
    EXPECT_EQ(base("say_ambient_line_action"), c.mutter < 0 ? -1 : 120) << c.name;
  }
  ambient_chatter_reset();
  alert_state_edit().level = 0;
  // The chatter state has just been reset and the alert is 0, as in the "calm" row that costs 130.
  // Only the running timer explains the -1.
  timestamp_set(ambient_chatter_timer(CHATTER_MUTTER), 8000);
  EXPECT_EQ(base("mutter_player_action"), -1) << "the global mutter timer runs";
}

TEST_F(pedestrian_test, nobody_greets_the_player_out_of_view_at_alert_or_while_a_recent_speaker) {
  player* p = local_player({0.0f, 0.0f, 5.0f});
  p->team = TEAM_KORID;  // the civilians' friends hear them
  info().personality &= static_cast<uint16_t>(~AI_TRAIT_FOLLOWS_PLAYER);
  walker->on_screen_test = true;
  struct cases {
    const char* name;
    bool out_of_view;
    int level;
    bool recent;
    int cost;
  };
  const cases rows[] = {{"in view", false, 0, false, 110},
                        {"out of view", true, 0, false, -1},
                        {"alert level 1", false, 1, false, -1},
                        {"a recent speaker", false, 0, true, -1}};
  for (const cases& c : rows) {
    ambient_chatter_reset();
    alert_state_edit().level = c.level;
    // Here the list is the one for muttering, and it bars greeting, the reverse of the case in the
    // test above.
    if (c.recent) ambient_speaker_add(SPEAKERS_MUTTER, walker->handle);
    // The camera is put 5 m behind the walker on the -z side and turned away from +z, so the
    // walker is at its back. With the view cleared the pedestrian counts as in view.
    if (c.out_of_view)
      off_screen_testing::look_away_from_positive_z(origin_ - vector3{0.0f, 0.0f, 5.0f});
    else
      camera_view_clear();
    EXPECT_EQ(base("greet_player_action"), c.cost) << c.name;
  }
  camera_view_clear();
  alert_state_edit().level = 0;
}

// Follows one greeting from start to end: the walker greets and names the other as its partner,
// the partner answers, and a third pedestrian has to wait for the global timer.
TEST_F(pedestrian_test, two_facing_pedestrians_greet_and_answer_and_nobody_else_greets_for_8_s) {
  player_at({6.0f, 0.0f, 0.0f});
  npc* other = thinker({0.0f, 0.0f, 8.0f}, "civilian");
  npc* third = thinker({-12.0f, 0.0f, 0.0f}, "civilian");  // beyond the partner: only the nearest counts
  ASSERT_TRUE(other && third);
  other->team = third->team = walker->team;
  other->ai_info->pedestrian.flags |= AI_PED_AMBIENT;
  third->ai_info->pedestrian.flags |= AI_PED_AMBIENT;
  matrix33 back;
  // A half turn about the vertical: both forward and right change sign. The walker looks along +z
  // and the partner, 8 m ahead, looks back at it.
  back.forward = {0.0f, 0.0f, -1.0f};
  back.right = {-1.0f, 0.0f, 0.0f};
  other->orientation = back;
  ai_action* greet = action("greet_npc_action");
  ASSERT_EQ(base("greet_npc_action"), 100);
  ASSERT_EQ(greet->enter(walker, nullptr), AI_STATUS_DONE);
  EXPECT_TRUE(info().pedestrian.flags & AI_PED_INITIATOR);
  EXPECT_EQ(greet->update(walker), AI_STATUS_DONE) << "no animation plays in the bed";
  EXPECT_EQ(other->ai_info->pedestrian.greet_partner, walker->handle);
  const int32_t answer_in = timestamp_time_left(other->ai_info->behaviour.timers[2]);
  EXPECT_GT(answer_in, 0);
  EXPECT_LE(answer_in, CHATTER_ANSWER_MS) << "the partner answers within 1.5 s";
  // No time has passed, so the partner's answer timer is still running, and the answer is already
  // priced at 100.
  EXPECT_EQ(greet->base_cost(other, ai_goal_context{}), 100) << "the answer";
  ASSERT_EQ(greet->enter(other, nullptr), AI_STATUS_DONE);
  // The missing initiator flag tells the answer from a greeting: the same action was entered, but
  // as the reply to the walker.
  EXPECT_FALSE(other->ai_info->pedestrian.flags & AI_PED_INITIATOR);
  EXPECT_EQ(greet->update(other), AI_STATUS_DONE);

  // The global greet timer keeps everybody else from greeting for 8 s.
  third->orientation = walker->orientation;
  third->position = walker->position + vector3{0.0f, 0.0f, -6.0f};
  walker->orientation = back;  // the two face each other
  // 1600 ms is past the 1.5 s for the answer but well inside the 8 s, so the global timer is what
  // stops the third. The next advance takes the total to 9600 ms and frees it.
  advance_ms(1600);
  EXPECT_EQ(greet->base_cost(third, ai_goal_context{}), -1);
  advance_ms(CHATTER_GREET_MS);
  EXPECT_EQ(greet->base_cost(third, ai_goal_context{}), 100);
}

// A car rushing past within 5 m draws a yell only above 2 m/s and with a friendly driver at the
// wheel.
TEST_F(pedestrian_test, a_yell_needs_a_car_faster_than_2_m_s_with_a_driver) {
  player_at({0.0f, 0.0f, 5.0f});
  // The driver stands 30 m away and is tied to the car only by the handle set in the loop. The
  // team matters, because the yell needs a friendly driver.
  npc* driver = thinker({30.0f, 0.0f, 0.0f}, "civilian");
  ASSERT_NE(driver, nullptr);
  driver->team = walker->team;
  vehicle* car = bare_vehicle_testing::bare_car_create(w_, zone_, origin_ + vector3{3.0f, 0.0f, 0.0f});
  ASSERT_NE(car, nullptr);
  // The box query round the pedestrian reads the spatial index: the car is entered there.
  ASSERT_TRUE(spatial_index_init(64, 16, 16, 16));
  spatial_index_level_start();
  // The box is entered by hand, 2 m either way along x and 1 m along z round the car. The car's
  // position stays fixed and only its speed changes, so one entry serves all the rows.
  ASSERT_NE(spatial_index_insert(SPATIAL_DYNAMIC, car, car->position - vector3{2.0f, 0.0f, 1.0f},
                                 car->position + vector3{2.0f, 1.5f, 1.0f}, 0),
            nullptr);
  spatial_index_flush_all();
  struct cases {
    const char* name;
    float speed;
    bool driven;
    int cost;
  };
  const cases rows[] = {{"2.5 m/s, driven", 2.5f, true, 120},
                        {"2.0 m/s, driven", 2.0f, true, -1},
                        {"2.5 m/s, nobody at the wheel", 2.5f, false, -1}};
  for (const cases& c : rows) {
    ambient_chatter_reset();
    car->speed = c.speed;
    car->driver_handle = c.driven ? driver->handle : OBJECT_HANDLE_NONE;
    // The search and the cost are checked against the same row, so the action is priced exactly
    // when a vehicle is found.
    EXPECT_EQ(find_rushing_vehicle(walker) != nullptr, c.cost > 0) << c.name;
    EXPECT_EQ(base("yell_at_vehicle_action"), c.cost) << c.name;
  }
  car->driver_handle = OBJECT_HANDLE_NONE;
  spatial_index_level_end();
}

TEST_F(pedestrian_test, a_cut_line_stops_and_ends_its_subtitle_only_at_priority_4_or_lower) {
  static int ends = 0;
  // A static counter keeps its value when the test is run again in the same process, so it starts
  // from zero here. It is static so that the lambda can reach it without a capture.
  ends = 0;
  interface_services_get().hud_message_end = [](uint32_t) { ++ends; };
  struct cases {
    int priority;
    bool cut;
  };
  for (const cases& c : {cases{4, true}, cases{5, false}, cases{0, true}}) {
    // The line is set again for each row because a cut leaves the id at -1. The subtitle must end
    // exactly once with a cut and not at all without one.
    walker->voice_line_id = 7;
    walker->voice_priority = c.priority;
    const int before = ends;
    voice_line_cut(walker, 7);
    EXPECT_EQ(walker->voice_line_id == -1, c.cut) << c.priority;
    EXPECT_EQ(ends - before, c.cut ? 1 : 0) << c.priority;
  }
  walker->voice_line_id = 7;
  // Priority 1 is low enough to be cut, so only the different id, 8 against 7, protects the line
  // here.
  walker->voice_priority = 1;
  voice_line_cut(walker, 8);
  EXPECT_EQ(walker->voice_line_id, 7) << "another line is left alone";
  walker->voice_line_id = -1;
  behaviour_hooks_reset();
}

// A road along x through the origin, 3 m either side of its line: a pedestrian on it never pauses,
// and honked at it steps to the point 1 m beyond the edge it faces, answering with line 53 when
// it was marked for the first reply.
TEST_F(pedestrian_test, on_a_road_nobody_pauses_and_a_honk_sends_the_pedestrian_beyond_the_edge_ahead) {
  // The road hooks are installed and the road world loaded before the road object is created
  // below.
  road_network_wiring_install_hooks();
  path_roads_world_load();
  // The nodes lie at x = -50, 0 and 50 with tangents along x alone, so the road is straight. With
  // 3 m on each side its edges are at z = 3 and z = -3.
  std::vector<road_node_spec> nodes;
  for (int i = 0; i < 3; ++i)
    nodes.push_back({origin_ + vector3{-50.0f + 50.0f * static_cast<float>(i), 0.0f, 0.0f},
                     {50.0f / 3.0f / PATH_ROAD_TANGENT_SCALE, 0.0f, 0.0f},
                     3.0f});
  prop_block block;
  road_block(&block, nodes, {});
  ASSERT_NE(object_create(w_, object_type_id("object_path_road"), &block, zone_, OBJECT_HANDLE_NONE), nullptr)
      << thread_scratch_text();
  prop_block_free(&block);
  // Walking with its stretch run out: off the road the pause is due, on it never.
  info().behaviour.flag = false;
  timestamp_set(info().behaviour.timers[1], 0);
  advance_ms(1);
  walker->position = origin_ + vector3{0.0f, 0.0f, 10.0f};
  EXPECT_EQ(base("pedestrian_pause_action"), 4000) << "off the road";
  walker->position = origin_ + vector3{0.0f, 0.0f, 1.0f};
  EXPECT_EQ(base("pedestrian_pause_action"), -1) << "on the road";
  EXPECT_FALSE(pedestrian_pause_due(walker));
  struct cases {
    const char* name;
    float facing_z;
    uint16_t mark;
    float side_z;
    int line;
  };
  // The sides are the 3 m half width plus 1 m. The pedestrian stands at z = 1 in both rows, so
  // facing -z sends it across the middle to -4 although the other edge is nearer.
  const cases rows[] = {{"facing +z, first reply", 1.0f, AI_PED_REPLY_A, 4.0f, VOICE_LINE_HONK_REPLY_SUB},
                        {"facing -z, second reply", -1.0f, AI_PED_REPLY_B, -4.0f, VOICE_LINE_HONK_REPLY_DEFAULT}};
  for (const cases& c : rows) {
    matrix33 o;
    o.forward = {0.0f, 0.0f, c.facing_z};
    o.right = {c.facing_z, 0.0f, 0.0f};
    walker->orientation = o;
    ai_npc_flag_set(walker, AI_NF_HONK_HEARD, true);
    info().pedestrian.flags |= c.mark;
    ASSERT_EQ(action("reaction_to_honk")->enter(walker, nullptr), AI_STATUS_DONE) << c.name;
    EXPECT_NEAR(info().pedestrian.destination.z - origin_.z, c.side_z, 0.05f) << c.name;
    // The destination keeps the pedestrian's own x, so it leaves the road straight across and not
    // along it.
    EXPECT_NEAR(info().pedestrian.destination.x - origin_.x, 0.0f, 0.05f) << c.name;
    EXPECT_EQ(info().pedestrian.line, c.line) << c.name;
    action("reaction_to_honk")->exit(walker, nullptr);
    EXPECT_FALSE(ai_npc_flag_get(walker, AI_NF_HONK_HEARD)) << c.name << ": the mark is spent";
  }
}

TEST_F(pedestrian_test, a_honked_at_pedestrian_answers_with_the_line_of_its_reply_mark) {
  EXPECT_EQ(base("reaction_to_honk"), -1);
  ai_npc_flag_set(walker, AI_NF_HONK_HEARD, true);
  // The cost looks at the honk mark alone and is 4000 even without a road. The road is looked for
  // on enter, which is where the reaction fails.
  EXPECT_EQ(base("reaction_to_honk"), 4000);
  EXPECT_EQ(action("reaction_to_honk")->enter(walker, nullptr), AI_STATUS_FAILED) << "no road under it";
  // The failed enter must clear the mark itself. Left set, it would keep the cost at 4000 and the
  // same failing reaction could be chosen again.
  EXPECT_FALSE(ai_npc_flag_get(walker, AI_NF_HONK_HEARD)) << "the mark is cleared, not retried";
}

}  // namespace
}  // namespace pedestrian_cases
