/*
 * Drives the game state stack through queued requests and checks which states remain, which
 * callbacks run and in what order. States 0 to 59 are registered with callbacks that write short
 * notes to g_log. Switch, push and pop only queue a request; game_state_process applies the queue
 * and then runs the process callbacks from the bottom of the stack up. A test therefore queues,
 * processes, and compares stack_text or g_log, clearing the log first where older notes would get
 * in the way.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shell_fixture.h"

namespace {

std::vector<std::string> g_log;
int g_refusing_state = -1;  // its can-leave says no

// The second number is left out when it is -1, the value an enter callback gets on an empty stack:
// "enter1" is a first state, "enter16:1" is 16 entered over 1.
void note(const char* what, int state, int other = -1) {
  g_log.push_back(std::string(what) + std::to_string(state) + (other == -1 ? "" : ":" + std::to_string(other)));
}

// The process, setup and draw callbacks get no state number, so the number is a template argument
// and each state has its own set of functions.
template <int S>
void on_enter(int previous) {
  note("enter", S, previous);
}
template <int S>
void on_exit(int next) {
  note("exit", S, next);
}
template <int S>
bool on_can_leave(int) {
  return S != g_refusing_state;
}
template <int S>
void on_process() {
  note("p", S);
}
template <int S>
void on_render_setup() {
  note("r", S);
}
template <int S>
void on_draw() {
  note("d", S);
}

// The fold over the comma makes one register call per number, in rising order.
template <int... S>
void register_states(std::integer_sequence<int, S...>) {
  (game_state_register(S, {on_enter<S>, on_exit<S>, on_can_leave<S>, on_process<S>, on_render_setup<S>, on_draw<S>}),
   ...);
}

std::string stack_text() {
  std::string text;
  for (int i = 0; i < game_state_depth(); ++i) text += (i ? " " : "") + std::to_string(game_state_at(i));
  return text;
}

class game_state_machine : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_test::reset_shell();
    register_states(std::make_integer_sequence<int, 60>{});
    g_log.clear();
    // No registered state is -1, so by default every state may be left.
    g_refusing_state = -1;
  }
  void TearDown() override { shell_test::reset_shell(); }
};

// One request: 's' switch, 'S' switch ignoring later requests, 'u' push, 'f' push freezing
// lower states, 'o' pop, 'P' apply the queue; ok is the expected answer of the call.
struct op {
  char kind;
  int state;
  bool ok;
};

// The two flags of a push concern the states below it: true, false lets them run and draw; true,
// true still draws them but stops their process and render setup. Applying the queue has no answer
// of its own, so 'P' rows expect true.
bool apply(const op& o) {
  switch (o.kind) {
    case 's': return game_state_switch(o.state);
    case 'S': return game_state_switch(o.state, true);
    case 'u': return game_state_push(o.state, true, false);
    case 'f': return game_state_push(o.state, true, true);
    case 'o': return game_state_pop();
    default: game_state_process(); return true;
  }
}

TEST_F(game_state_machine, requests_follow_the_stack_rules) {
  struct stack_case {
    const char* name;
    std::vector<op> ops;
    const char* stack;
  } cases[] = {
      {"switch makes the only state",
       {{'s', 1, true}, {'P', 0, true}, {'u', 16, true}, {'P', 0, true}, {'s', 0, true}, {'P', 0, true}},
       "0"},
      {"push over the top", {{'s', 1, true}, {'u', 16, true}, {'u', 39, true}, {'P', 0, true}}, "1 16 39"},
      {"push of a state on the stack is refused", {{'s', 1, true}, {'P', 0, true}, {'u', 1, false}}, "1"},
      {"a second queued push of one state is dropped",
       {{'s', 1, true}, {'u', 16, true}, {'u', 16, true}, {'P', 0, true}},
       "1 16"},
      {"bottom state is never popped",
       {{'s', 1, true}, {'u', 16, true}, {'o', 0, true}, {'o', 0, true}, {'o', 0, true}, {'P', 0, true}},
       "1"},
      {"pop on an empty stack does nothing", {{'o', 0, true}, {'P', 0, true}}, ""},
      {"ignore-later switch refuses what follows",
       {{'S', 2, true}, {'u', 16, false}, {'s', 0, false}, {'P', 0, true}, {'u', 16, true}, {'P', 0, true}},
       "2 16"},
      {"unregistered and out-of-range states are refused",
       {{'s', 60, false}, {'u', 64, false}, {'s', -1, false}, {'P', 0, true}},
       ""},
  };
  // The stack outlives a case, so each starts from a reset. A true answer means only that the
  // request was queued: in the bottom-state case three pops are accepted, the first removes 16 and
  // the other two leave 1 alone.
  for (const stack_case& c : cases) {
    SCOPED_TRACE(c.name);
    shell_test::reset_shell();
    register_states(std::make_integer_sequence<int, 60>{});
    for (const op& o : c.ops) EXPECT_EQ(apply(o), o.ok) << o.kind << o.state;
    EXPECT_EQ(stack_text(), c.stack);
  }
}

TEST_F(game_state_machine, stack_holds_16_and_queue_holds_64) {
  ASSERT_TRUE(game_state_switch(0));
  for (int s = 1; s < GAME_STATE_STACK_DEPTH; ++s) ASSERT_TRUE(game_state_push(s, false, false));
  game_state_process();
  EXPECT_EQ(game_state_depth(), GAME_STATE_STACK_DEPTH);
  // State 20 is registered and not on the stack, so only the full stack can refuse it.
  EXPECT_FALSE(game_state_push(20, false, false));

  for (int i = 0; i < GAME_STATE_QUEUE_SIZE; ++i) ASSERT_TRUE(game_state_pop());
  EXPECT_FALSE(game_state_pop());
  EXPECT_EQ(game_state_queue_count(), GAME_STATE_QUEUE_SIZE);
  game_state_process();
  // Of the 64 queued pops, 15 remove states 15 down to 1 and the other 49 find only the bottom
  // state, which stays.
  EXPECT_EQ(stack_text(), "0");
  EXPECT_EQ(game_state_queue_count(), 0);
}

TEST_F(game_state_machine, enter_exit_and_can_leave) {
  game_state_switch(1);
  game_state_push(16, true, false);
  game_state_process();
  EXPECT_EQ(g_log, (std::vector<std::string>{"enter1", "enter16:1", "p1", "p16"}));

  // A refusing state blocks pops and switches, but never the quit state.
  g_refusing_state = 16;
  game_state_pop();
  game_state_switch(0);
  g_log.clear();
  // Both refused requests are dropped, not kept for later: a pop still waiting would show up as
  // "exit16:1" in the next log.
  game_state_process();
  EXPECT_EQ(stack_text(), "1 16");
  g_refusing_state = 1;
  game_state_switch(57);
  g_log.clear();
  game_state_process();
  EXPECT_EQ(stack_text(), "57");
  // The exits run from the top down and each is told the new state, while the entered state is
  // told the old top, 16. State 1 refuses to leave, yet the switch to 57 goes through.
  EXPECT_EQ(g_log, (std::vector<std::string>{"exit16:57", "exit1:57", "enter57:16", "p57"}));
}

TEST_F(game_state_machine, last_request_and_pending) {
  int kind = -1;
  EXPECT_EQ(game_state_pending(), -1);
  EXPECT_EQ(game_state_last_request(&kind), -1);
  game_state_switch(2);
  EXPECT_EQ(game_state_last_request(&kind), 2);
  EXPECT_EQ(kind, GAME_STATE_REQUEST_SWITCH);
  game_state_push(16, true, false);
  EXPECT_EQ(game_state_pending(), 16);
  game_state_last_request(&kind);
  EXPECT_EQ(kind, GAME_STATE_REQUEST_PUSH);
  game_state_pop();
  game_state_last_request(&kind);
  EXPECT_EQ(kind, GAME_STATE_REQUEST_POP);
  game_state_process();
  EXPECT_EQ(game_state_pending(), -1);
  EXPECT_TRUE(game_state_is_active(2));
  EXPECT_FALSE(game_state_is_active(16));
}

TEST_F(game_state_machine, lower_states_run_by_the_flags_above_them) {
  // 1 at the bottom, 16 freezes it, 39 lets 16 run, 40 stops everything below.
  game_state_switch(1);
  game_state_push(16, true, true);
  game_state_push(39, true, false);
  game_state_process();
  // game_state_process has already run the process callbacks once, so their notes are cleared
  // before the direct calls.
  g_log.clear();
  game_state_run_callbacks(GAME_STATE_PROCESS);
  game_state_run_callbacks(GAME_STATE_RENDER_SETUP);
  game_state_snapshot snapshot;
  game_state_snapshot_take(&snapshot);
  game_state_snapshot_draw(snapshot);
  // State 1 is missing from "p" and "r" but present in "d": the freezing push of 16 stops its
  // work, not its drawing.
  EXPECT_EQ(g_log, (std::vector<std::string>{"p16", "p39", "r16", "r39", "d1", "d16", "d39"}));

  game_state_push(40, false, false);
  game_state_process();
  g_log.clear();
  game_state_snapshot_take(&snapshot);
  game_state_snapshot_draw(snapshot);
  EXPECT_EQ(g_log, (std::vector<std::string>{"d40"}));
}

}  // namespace
