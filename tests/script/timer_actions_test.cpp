// The timer actions run through their registered descriptors with parsed argument nodes, as a
// script runs them: the handle a spawn leaves for its variable, the seconds they read, a removal
// through a variable, and arguments that name no timer.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "script/script_action_result.h"
#include "script/script_arguments.h"
#include "script/script_atoms.h"
#include "tests/script/timer_fixture.h"

namespace {

class timer_actions : public timer_fixture {
 protected:
  // Runs the action with one node per element, the result word at -1 first as the runtime sets it,
  // and gives the nodes back; gives the result.
  uint32_t run(const char* action, std::initializer_list<const char*> elements) {
    const script_action_descriptor* d = script_find_action(action);
    EXPECT_NE(d, nullptr) << action;
    if (!d) return 0xffffffffu;
    script_node* args[4] = {};
    int n = 0;
    for (const char* text : elements) {
      script_node* node = script_parse_argument(element(text), nullptr);
      EXPECT_NE(node, nullptr) << text;
      if (!node) break;
      EXPECT_TRUE(script_argument_accepted(node->value_kind, script_signature_type_at(d->signature, n))) << text;
      args[n++] = node;
    }
    script_action_result_set(0xffffffffu);
    if (n == static_cast<int>(elements.size())) d->run(args);
    script_arguments_release(args);
    return script_action_result();
  }
  // The variable's slot, declared on first use.
  static int slot(const char* name) {
    const int known = script_variable_slot(name);
    return known >= 0 ? known : script_variable_declare(name);
  }
  // spawn_timer of the seconds into the variable, as the runtime stores an action's result.
  int32_t spawn_into(const char* variable, const char* seconds) {
    const std::string number = std::string("<number>") + seconds + "</number>";
    const uint32_t handle = run("spawn_timer", {number.c_str()});
    script_variable_set(slot(variable), handle);
    return static_cast<int32_t>(handle);
  }
  // The timer of the variable, as an argument element.
  static std::string ref(const char* variable) {
    slot(variable);
    return std::string("<variable_ref>") + variable + "</variable_ref>";
  }
};

TEST_F(timer_actions, spawn_timer_reads_seconds_as_whole_milliseconds) {
  const struct {
    const char* seconds;
    int32_t ms;  // the timer's time; -2 for no timer
    uint8_t counts_up;
  } cases[] = {{"2.5", 2500, 0}, {"0", 0, 1},      {"90", 90000, 0}, {"0.0019", 1, 0},
               {"0.7", 700, 0},  {"-3", -3000, 0}, {"1e9", -2, 0},   {"-1e12", -2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const int32_t handle = spawn_into("t", c.seconds);
    if (c.ms == -2) {
      EXPECT_EQ(handle, -1);
      continue;
    }
    const script_timer* timer = script_timer_at(handle);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->time, c.ms);
    EXPECT_EQ(timer->counts_up, c.counts_up);
    EXPECT_EQ(script_timer_get_time(handle), c.ms > 0 ? c.ms : 0);
    EXPECT_EQ(script_timer_list_of(handle), SCRIPT_TIMERS_RUNNING);
  }
}

TEST_F(timer_actions, the_65th_spawn_timer_stores_minus_one) {
  for (int i = 0; i < SCRIPT_TIMER_COUNT; ++i) EXPECT_EQ(spawn_into("t", "10"), i);
  EXPECT_EQ(spawn_into("t", "10"), -1);
  EXPECT_TRUE(script_variable_is_set(slot("t")));
  EXPECT_EQ(script_variable_value(slot("t")), 0xffffffffu);
}

TEST_F(timer_actions, remove_timer_through_a_variable_leaves_it_unset_so_it_names_no_later_timer) {
  const int32_t handle = spawn_into("t", "30");
  run("display_timer", {ref("t").c_str()});
  script_timers_update();
  ASSERT_TRUE(hud().visible);
  run("remove_timer", {ref("t").c_str()});
  EXPECT_FALSE(script_variable_is_set(slot("t")));
  EXPECT_EQ(script_variable_value(slot("t")), 0xffffffffu);
  EXPECT_EQ(script_timer_list_of(handle), -1);
  EXPECT_FALSE(hud().visible);
  // The freed record is taken again; the old variable shows nothing.
  const int32_t later = spawn_into("other", "5");
  EXPECT_EQ(later, handle);
  run("display_timer", {ref("t").c_str()});
  EXPECT_EQ(script_timer_displayed(), -1);
  run("display_timer", {ref("other").c_str()});
  EXPECT_EQ(script_timer_displayed(), later);
}

TEST_F(timer_actions, pause_timer_twice_keeps_the_first_time_and_unpause_timer_runs_on_from_it) {
  const int32_t handle = spawn_into("t", "10");
  frame_after(3000);
  run("pause_timer", {ref("t").c_str()});
  frame_after(2000);
  run("pause_timer", {ref("t").c_str()});
  frame_after(4000);
  EXPECT_EQ(script_timer_get_time(handle), 7000);
  run("unpause_timer", {ref("t").c_str()});
  frame_after(1000);
  EXPECT_EQ(script_timer_get_time(handle), 6000);
  EXPECT_EQ(script_timer_list_of(handle), SCRIPT_TIMERS_RUNNING);
}

TEST_F(timer_actions, add_time_to_timer_adds_to_the_time_it_reads_first) {
  const struct {
    const char* seconds;
    int after_ms;
    const char* added;
    int32_t time;  // the timer's new time
    uint8_t counts_up;
  } cases[] = {
      {"10", 4000, "5", 11000, 0},     // 6 s left, plus 5
      {"10", 4000, "-20", -14000, 0},  // runs out at the next frame
      {"0", 3000, "2", 5000, 0},       // 3 s counted up, plus 2: now counting down
      {"0", 3000, "-3", 0, 1},         // back to nought: counting up again
      {"10", 4000, "0.0015", 6001, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " after " << c.after_ms << " plus " << c.added);
    script_timers_reset();
    const int32_t handle = spawn_into("t", c.seconds);
    frame_after(c.after_ms);
    const std::string added = std::string("<number>") + c.added + "</number>";
    run("add_time_to_timer", {ref("t").c_str(), added.c_str()});
    const script_timer* timer = script_timer_at(handle);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->time, c.time);
    EXPECT_EQ(timer->counts_up, c.counts_up);
    EXPECT_EQ(script_timer_get_time(handle), c.time > 0 ? c.time : 0);
  }
}

TEST_F(timer_actions, set_timer_runs_an_elapsed_timer_again) {
  const int32_t handle = spawn_into("t", "1");
  frame_after(1000);
  ASSERT_EQ(script_timer_list_of(handle), SCRIPT_TIMERS_ELAPSED);
  const int events = timer_elapsed_events();
  run("set_timer", {ref("t").c_str(), "<number>4.25</number>"});
  EXPECT_EQ(script_timer_list_of(handle), SCRIPT_TIMERS_RUNNING);
  EXPECT_EQ(script_timer_get_time(handle), 4250);
  frame_after(4250);
  EXPECT_EQ(timer_elapsed_events(), events + 1);
}

TEST_F(timer_actions, display_timer_on_a_second_timer_leaves_the_first_shown_until_hide_timer) {
  spawn_into("first", "90");
  const int32_t second = spawn_into("second", "20");
  run("display_timer", {ref("first").c_str()});
  run("display_timer", {ref("second").c_str()});
  script_timers_update();
  EXPECT_EQ(hud().text, "1:30");
  run("hide_timer", {ref("first").c_str()});
  EXPECT_EQ(script_timer_displayed(), second);
  script_timers_update();
  EXPECT_EQ(hud().text, "0:20");
}

TEST_F(timer_actions, arguments_that_name_no_timer_change_nothing) {
  const int32_t shown = spawn_into("shown", "50");
  const int32_t other = spawn_into("other", "40");
  run("display_timer", {ref("shown").c_str()});
  run("pause_timer", {ref("other").c_str()});
  const struct {
    const char* name;
    bool set;
    uint32_t value;
  } variables[] = {{"unset", false, 0},
                   {"minus_one", true, 0xffffffffu},
                   {"past_the_pool", true, 64},
                   {"free_record", true, 9},
                   {"far", true, 0x12345u}};
  const struct {
    const char* name;
    bool seconds;  // a second argument of seconds
  } actions[] = {{"remove_timer", false}, {"set_timer", true},    {"add_time_to_timer", true}, {"display_timer", false},
                 {"hide_timer", false},   {"pause_timer", false}, {"unpause_timer", false}};
  for (const auto& v : variables) {
    for (const auto& a : actions) {
      const char* action = a.name;
      SCOPED_TRACE(testing::Message() << action << " of " << v.name);
      script_variable_clear(slot(v.name));
      if (v.set) script_variable_set(slot(v.name), v.value);
      const std::string timer = ref(v.name);
      if (a.seconds)
        run(action, {timer.c_str(), "<number>7</number>"});
      else
        run(action, {timer.c_str()});
      EXPECT_EQ(script_timers_in_use(), 2);
      EXPECT_EQ(script_timer_displayed(), shown);
      EXPECT_EQ(script_timer_kept(), -1);
      EXPECT_EQ(script_timer_get_time(shown), 50000);
      EXPECT_EQ(script_timer_get_time(other), 40000);
      EXPECT_EQ(script_timer_list_of(other), SCRIPT_TIMERS_PAUSED);
      // A removal through a variable still clears it, whatever it held.
      if (std::string(action) == "remove_timer" && v.value != 0xffffffffu && v.set) {
        EXPECT_FALSE(script_variable_is_set(slot(v.name)));
      }
    }
  }
}

}  // namespace
