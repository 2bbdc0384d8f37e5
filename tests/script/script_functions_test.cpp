// The world, player and object queries without a world: each gives its nothing value over a result
// slot that held something else when no player exists and no handle resolves; the timer test reads
// a paused timer's stored time; the team attitudes leave the last answer for equal or unknown teams.
#include <gtest/gtest.h>

#include <string>

#include "base/message.h"
#include "characters/teams.h"
#include "script/script_arguments.h"
#include "script/script_nodes.h"
#include "script/script_variables.h"
#include "tests/script/timer_fixture.h"

namespace {

// Builds function nodes from small XML texts and asks them for their value directly, with no
// script loaded and no script frame run. The helpers compose the element text, and function()
// parses it and hands the node to keep(), so the fixture releases it after the case. Each case
// then sets what the function reads or overwrites, be it the result slot, the game clock or the
// argument atoms, and compares the value that comes back. Team attitudes outlive a case, so
// TearDown resets them before the base class does its own teardown.
class script_functions : public timer_fixture {
 protected:
  void TearDown() override {
    team_attitudes_reset();
    timer_fixture::TearDown();
  }
  // The function node of a "<function>" element's text (kept for the end of the case).
  script_function* function(const std::string& text) {
    script_node* node = keep(script_parse_argument(element(text.c_str()), nullptr));
    EXPECT_NE(node, nullptr) << text;
    // The parser returns the base type, so the kind is checked before the cast. A text that builds
    // nothing, or a node of another kind, comes back as null; callers assert on that before they
    // touch the node.
    return node && node->node_kind == SCRIPT_NODE_FUNCTION ? static_cast<script_function*>(node) : nullptr;
  }
  // A timer of `seconds` in the variable "t", as an argument element.
  std::string timer(const char* seconds) {
    const int slot = script_variable_declare("t");
    // The text gives seconds and the timer takes milliseconds: "10" becomes 10000, and "0" stays
    // 0, which the timer test uses for a timer that counts up. The variable stores the timer's id
    // as a 32-bit word.
    script_variable_set(slot,
                        static_cast<uint32_t>(script_timer_create(static_cast<int32_t>(std::stof(seconds) * 1000))));
    // The element names the variable and not the timer, so the function under test has to reach
    // the timer through the value stored in the slot.
    return "<variable_ref>t</variable_ref>";
  }
  static std::string number(float value) { return "<number>" + std::to_string(value) + "</number>"; }
};

TEST_F(script_functions, without_a_player_or_a_resolving_handle_each_query_gives_its_nothing_value) {
  // Object texts are read as hexadecimal, so this is handle 0x1234, which nothing in the test
  // creates.
  const char* none = "<object>1234</object>";
  // Limits in the rows are wide on purpose of the check: a radius of 1e9 would take in practically
  // any position, so a 0 there comes from the missing player or object and not from the distance.
  const struct {
    std::string text;
    bool object;  // the nothing value is -1, else 0
  } cases[] = {
      {"<function>get_vehicle_hitpoints" + std::string(none) + "</function>", false},
      {"<function>player_in_car<vehicle_type>demo_car</vehicle_type></function>", false},
      {"<function>player_in_specific_car" + std::string(none) + "</function>", false},
      {"<function>player_in_any_car</function>", false},
      {"<function>player_in_turret" + std::string(none) + "</function>", false},
      {"<function>player_in_any_turret</function>", false},
      {"<function>player_in_building" + std::string(none) + "</function>", false},
      {"<function>player_in_trigger_region" + std::string(none) + "</function>", false},
      {"<function>object_in_trigger_region" + std::string(none) + none + "</function>", false},
      {"<function>player_in_restricted_area" + std::string(none) + "</function>", false},
      {"<function>player_in_zone<number>8</number><number>8</number></function>", false},
      {"<function>player_in_radius" + std::string(none) + "<number>1e9</number></function>", false},
      {"<function>player_in_npc_los" + std::string(none) + "</function>", false},
      {"<function>player_has_radiation_upgrade</function>", false},
      {"<function>player_has_purchased_nano_forge</function>", false},
      {"<function>player_completed_GoT</function>", false},
      {"<function>num_missions_complete</function>", false},
      {"<function>district_control</function>", false},
      {"<function>district_specific_control<string>nowhere</string></function>", false},
      {"<function>player_squad_size</function>", false},
      {"<function>air_bomb_running<air_bomb>any</air_bomb></function>", false},
      {"<function>mission_is_active</function>", false},
      {"<function>activity_is_active</function>", false},
      {"<function>get_player_handle</function>", true},
      {"<function>get_player_vehicle_handle</function>", true},
      {"<function>get_active_courier_squad_handle</function>", true},
      {"<function>get_npc_by_name<string>Zor</string></function>", true},
      {"<function>get_npc_from_spawn_object" + std::string(none) + "</function>", true},
      {"<function>get_squad_from_spawn_object" + std::string(none) + "</function>", true},
      {"<function>get_vehicle_from_squad" + std::string(none) + "</function>", true},
      {"<function>get_vehicle_from_convoy" + std::string(none) + "<number>0</number></function>", true},
      {"<function>get_vehicle_from_spawn_object" + std::string(none) + "</function>", true},
      {"<function>get_vehicle_from_vrail</function>", true},
      {"<function>vrail_get_patrol_squad</function>", true},
      {"<function>get_turret_from_spawn_object" + std::string(none) + "</function>", true},
      {"<function>get_nearest_npc_on_team<team>VIZ</team></function>", true},
      {"<function>npc_is_alive" + std::string(none) + "</function>", false},
      {"<function>npc_is_in_specific_vehicle" + std::string(none) + "<object>ffffffff</object></function>", false},
      {"<function>vehicle_is_usable" + std::string(none) + "</function>", false},
      {"<function>vehicle_is_functional" + std::string(none) + "</function>", false},
      {"<function>squad_vehicle_is_functional" + std::string(none) + "</function>", false},
      {"<function>player_is_damaged</function>", false},
      {"<function>get_driver_from_vehicle" + std::string(none) + "</function>", true},
      {"<function>squad_exists" + std::string(none) + "</function>", false},
      {"<function>squads_are_alive" + std::string(none) + none + "</function>", false},
      {"<function>human_is_playing_voice_line" + std::string(none) + "</function>", false},
      {"<function>human_is_assigned_custom_behavior" + std::string(none) + "</function>", false},
      {"<function>timer_has_less_time_remaining<variable_ref>unset</variable_ref><number>1e9</number></function>",
       false},
      {"<function>player_ammo_type_is_full<weapon>none</weapon></function>", false},
      {"<function>turret_is_functional" + std::string(none) + "</function>", false},
      {"<function>mover_is_moving_or_tipped" + std::string(none) + "</function>", false},
      {"<function>human_is_being_rendered" + std::string(none) + "</function>", false},
  };
  // The timer row refers to this variable, which is declared but given no value. Its limit of 1e9
  // s is far above the 2147483 s that an int32 count of milliseconds can hold, so the expected 0
  // cannot come from comparing a real remaining time.
  script_variable_declare("unset");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    script_function* f = function(c.text);
    // The assertion leaves the whole test, so the rows after a function that does not build are
    // not tried; the scratch text is printed with it.
    ASSERT_NE(f, nullptr) << thread_scratch_text();
    // The word is neither 0 nor 0xffffffff, and read as a float it is tiny but not zero. A
    // function that returned without writing its slot would therefore fail either comparison
    // below.
    f->result.word = 0x12345678u;  // what an earlier call left
    if (c.object) {
      // For a handle, nothing is the word with all bits set, the same bits as -1; a 0 here would
      // count as a wrong answer.
      EXPECT_EQ(f->value_as_handle(), 0xffffffffu);
    } else {
      EXPECT_EQ(f->value_as_number(), 0.0f);
    }
  }
}

// The limit itself counts as less: 10000 - 5000 leaves 5000 ms, which satisfies 5 s. A timer of
// length 0 has no remaining time to compare, so its elapsed time is used: 3000 ms lies within 5 s
// but not within 2 s.
TEST_F(script_functions, timer_has_less_time_remaining_compares_the_seconds_with_the_time_a_paused_timer_keeps) {
  const struct {
    const char* length;
    int run_ms;  // before the pause (or the question)
    bool pause;
    int later_ms;   // after the pause
    float seconds;  // asked
    bool holds;
  } cases[] = {
      {"10", 5800, false, 0, 5.0f, true},  // 4.2 s left
      {"10", 5800, false, 0, 4.0f, false},
      {"10", 5000, false, 0, 5.0f, true},     // exactly 5 s left: at least the time
      {"10", 5800, true, 60000, 5.0f, true},  // paused with 4.2 s: the clock running on changes nothing
      {"10", 5800, true, 60000, 4.0f, false},
      {"0", 3000, false, 0, 5.0f, true},  // counting up: 3 s since its start
      {"0", 3000, false, 0, 2.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " s after " << c.run_ms << " ms, " << c.seconds);
    // Each row creates a timer under the same variable name, so the timers of the row before are
    // cleared first.
    script_timers_reset();
    script_function* f =
        function("<function>timer_has_less_time_remaining" + timer(c.length) + number(c.seconds) + "</function>");
    ASSERT_NE(f, nullptr);
    // The timer was created while the function's text was being put together, so run_ms counts
    // from there. With 5800 ms gone, a timer of 10000 ms has 4200 left: within 5 s, not within 4
    // s.
    frame_after(c.run_ms);
    if (c.pause) {
      // The timer's id is read back from the variable, so the pause hits the same timer the
      // function looks at. The 60000 ms that follow would have run a 10 s timer out had it not
      // been paused.
      script_timer_pause(static_cast<int32_t>(script_variable_value(script_variable_slot("t"))));
      frame_after(c.later_ms);
    }
    EXPECT_EQ(f->value_as_flag(), c.holds);
  }
}

TEST_F(script_functions, get_team_dispositions_answers_two_different_teams_and_else_keeps_its_last_answer) {
  // The attitude is set from one side, yet the rows {1, 3} and {3, 1} both expect it, so it has to
  // read the same from either team.
  team_set_attitude(TEAM_VIZ, ATTITUDE_ALLIED, TEAM_VURUREDO);
  // One node serves all the rows, because a row that keeps its answer depends on what the row
  // before left behind.
  script_function* f = function("<function>get_team_dispositions" + number(0) + number(0) + "</function>");
  ASSERT_NE(f, nullptr);
  // Both arguments were parsed from number literals, so they are atoms whose values can be
  // overwritten in place between calls without building the function again.
  auto* x = static_cast<script_atom*>(f->args[0]);
  auto* y = static_cast<script_atom*>(f->args[1]);
  // The order of the rows matters. {2, 2} keeps the allied answer of {1, 3}; {4, 1} and {3, -1}
  // keep the answer of {0, 2}; the last row shows that a valid pair still replaces a kept answer.
  const struct {
    float a, b;
    float answer;
  } cases[] = {
      {1, 3, ATTITUDE_ALLIED},
      {2, 2, ATTITUDE_ALLIED},  // the same team: kept
      {0, 2, static_cast<float>(team_get_attitude(TEAM_CIVILIAN, TEAM_KORID))},
      {4, 1, static_cast<float>(team_get_attitude(TEAM_CIVILIAN, TEAM_KORID))},  // no such team: kept
      {3, -1, static_cast<float>(team_get_attitude(TEAM_CIVILIAN, TEAM_KORID))},
      {3, 1, ATTITUDE_ALLIED},
  };
  // The rows for kept answers prove something only while the two attitudes differ; if they were
  // equal, a fresh answer and a kept one would look the same.
  ASSERT_NE(team_get_attitude(TEAM_CIVILIAN, TEAM_KORID), ATTITUDE_ALLIED);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    x->value.number = c.a;
    y->value.number = c.b;
    EXPECT_EQ(f->value_as_number(), c.answer);
  }
}

}  // namespace
