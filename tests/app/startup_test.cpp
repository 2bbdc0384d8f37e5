/*
 * Runs the start-up list with small steps that record themselves, and checks which ones ran and in
 * what order. The steps and the pump append words to one shared string, so a single comparison
 * covers both the steps and the pumping between them, while the message box callback keeps the
 * caption and text it was given. The hook lists, the quit flag and the two strings are globals:
 * the fixture resets the shell around each test, and a test that loops over cases has to clear
 * what it uses before the next startup_run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/startup_steps.h"
#include "base/message.h"
#include "shell_fixture.h"

namespace {

std::string g_trace;
std::string g_box;

bool step_a() {
  g_trace += "a ";
  return true;
}
bool step_b() {
  g_trace += "b ";
  return true;
}
// Returns success but raises the quit flag, so startup_run has to look at the flag as well; the
// pump still runs once before it stops.
bool step_window_closes() {
  g_trace += "close ";
  quit_requested_flag = true;
  return true;
}
bool step_fails() {
  g_trace += "fail ";
  msg_set("Failed to create window.");
  return false;
}
// Sets no message, so the box shows the name the step was registered under. Its case follows
// step_fails, so it also shows that the earlier message does not carry over into this run.
bool step_fails_silently() { return false; }

class startup_steps : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_test::reset_shell();
    g_trace.clear();
    g_box.clear();
    app_set_pump([] { g_trace += "pump "; });
    app_set_message_box([](const char* caption, const char* text) { g_box = std::string(caption) + "|" + text; });
  }
  void TearDown() override { shell_test::reset_shell(); }
};

TEST_F(startup_steps, run_in_order_with_a_pump_after_each) {
  // The second phase is filled first: the trace has to follow the phases, and the order of adding
  // counts within one phase.
  startup_hook_add(STARTUP_SECOND_INIT, "b", step_b);
  startup_hook_add(STARTUP_FIRST_INIT, "a", step_a);
  startup_hook_add(STARTUP_FIRST_INIT, "b", step_b);
  EXPECT_EQ(startup_run(), STARTUP_DONE);
  EXPECT_EQ(g_trace, "a pump b pump b pump ");
  EXPECT_TRUE(g_box.empty());
}

TEST_F(startup_steps, quit_or_failure_stops_the_later_steps) {
  struct stop_case {
    startup_hook_fn middle;
    startup_result result;
    const char* trace;
    const char* box;
  } cases[] = {
      {step_window_closes, STARTUP_QUIT, "a pump close pump ", ""},
      {step_fails, STARTUP_FAILED, "a pump fail ", "Error|Failed to create window."},
      {step_fails_silently, STARTUP_FAILED, "a pump ", "Error|middle"},
  };
  for (const stop_case& c : cases) {
    SCOPED_TRACE(c.trace);
    startup_hooks_clear();
    quit_requested_flag = false;
    g_trace.clear();
    g_box.clear();
    startup_hook_add(STARTUP_FIRST_INIT, "a", step_a);
    startup_hook_add(STARTUP_FIRST_INIT, "middle", c.middle);
    startup_hook_add(STARTUP_SECOND_INIT, "b", step_b);
    EXPECT_EQ(startup_run(), c.result);
    EXPECT_EQ(g_trace, c.trace);
    EXPECT_EQ(g_box, c.box);
  }
}

TEST_F(startup_steps, hooks_go_before_a_named_step) {
  struct insert_case {
    const char* before;
    bool added;
    const char* trace;
  } cases[] = {
      {"a", true, "new pump a pump b pump "},
      {"b", true, "a pump new pump b pump "},
      {"no such step", false, "a pump b pump "},
      {nullptr, false, "a pump b pump "},
  };
  for (const insert_case& c : cases) {
    SCOPED_TRACE(c.trace);
    startup_hooks_clear();
    g_trace.clear();
    startup_hook_add(STARTUP_SECOND_INIT, "a", step_a);
    startup_hook_add(STARTUP_SECOND_INIT, "b", step_b);
    EXPECT_EQ(startup_hook_insert_before(STARTUP_SECOND_INIT, c.before, "new",
                                         [] {
                                           g_trace += "new ";
                                           return true;
                                         }),
              c.added);
    EXPECT_EQ(startup_run(), STARTUP_DONE);
    EXPECT_EQ(g_trace, c.trace);
  }
  startup_hooks_clear();
  for (int i = 0; i < STARTUP_HOOKS_MAX; ++i) ASSERT_TRUE(startup_hook_add(STARTUP_FIRST_INIT, "x", step_a));
  // Step "x" exists in the list, so a full list is the reason left for the refusal.
  EXPECT_FALSE(startup_hook_insert_before(STARTUP_FIRST_INIT, "x", "y", step_a));
  EXPECT_EQ(startup_hook_count(STARTUP_FIRST_INIT), STARTUP_HOOKS_MAX);
}

TEST_F(startup_steps, list_is_bounded_and_hooks_are_replaced_by_name) {
  for (int i = 0; i < STARTUP_HOOKS_MAX; ++i) ASSERT_TRUE(startup_hook_add(STARTUP_SECOND_INIT, "x", step_a));
  EXPECT_FALSE(startup_hook_add(STARTUP_SECOND_INIT, "y", step_a));
  // Nothing is in this list yet, so it is the null function that is refused.
  EXPECT_FALSE(startup_hook_add(STARTUP_FIRST_INIT, "null", nullptr));

  startup_hooks_clear();
  ASSERT_TRUE(startup_steps_register());
  int first = startup_hook_count(STARTUP_FIRST_INIT);
  EXPECT_STREQ(startup_hook_name(STARTUP_FIRST_INIT, 0), "base library");
  EXPECT_STREQ(startup_hook_name(STARTUP_FIRST_INIT, first - 1), "game states");
  EXPECT_TRUE(startup_hook_replace(STARTUP_FIRST_INIT, "window", step_window_closes));
  EXPECT_FALSE(startup_hook_replace(STARTUP_FIRST_INIT, "no such step", step_a));
  EXPECT_EQ(startup_run(), STARTUP_QUIT);
  // How many pumps come before this depends on the registered steps, so just the last 11
  // characters, the length of "close pump ", are compared.
  EXPECT_EQ(g_trace.substr(g_trace.size() - 11), "close pump ");
  EXPECT_EQ(game_state_get(GAME_STATE_GAMEPLAY), nullptr);  // the registrar comes later
}

}  // namespace
