// The per-frame runtime over a driven game clock: when scripts start, when their actions run,
// repeat counts and pending firings, the listener pool, managed groups and the level reset.
#include <gtest/gtest.h>

#include <string>

#include "app/mission_flow.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/mempool.h"
#include "base/message.h"
#include "script/script_console.h"
#include "script/script_events.h"
#include "script/script_groups.h"
#include "script/script_listeners.h"
#include "script/script_load.h"
#include "script/script_managed_groups.h"
#include "script/script_memory.h"
#include "script/script_nodes.h"
#include "script/script_runtime.h"
#include "script/script_table.h"
#include "script/script_timers.h"
#include "script/script_variables.h"
#include "tests/script/runtime_fixture.h"
#include "tools/script_writer.h"

namespace {

// Loads scripts and steps the runtime by hand: a case moves the clock or raises events, calls
// script_process for each frame, and then reads the totals and the lengths of the script lists. A
// script goes from waiting to running, and from there back to waiting or out of the table.
// Templates of managed groups sit on the inactive list, and activation puts copies of them among
// the waiting. The pools and the argument memory are shared by the cases, so the teardown checks
// that each case gave back what it took.
const std::string TRUE_FLAG = script_writer::arg("flag", "yes");
const std::string SALVAGE = script_writer::event("salvage_created");
// This has to be the id of the event SALVAGE names; with another id the raises below would reach
// none of the scripts waiting on it.
constexpr int SALVAGE_EVENT = 3;

std::string message_arg(const char* text = "x") { return script_writer::arg("string", text); }

// Every case starts from an empty level on a clock at 0 and leaves every pool as it found it.
class script_runtime : public runtime_fixture {
 protected:
  void SetUp() override {
    runtime_fixture::SetUp();
    // Taken after the base class has set up, so anything it puts into the pools belongs to the
    // baseline.
    for (int i = 0; i < 4; ++i) nodes_[i] = script_node_pool_used(i);
    listeners_ = script_listeners_used();
  }
  void TearDown() override {
    // The base class goes first because the counts below are right only once the level's scripts
    // and listeners are given back. Actions and argument memory must end at exactly 0, not just
    // where they started.
    runtime_fixture::TearDown();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(script_node_pool_used(i), nodes_[i]) << "node pool " << i;
    EXPECT_EQ(script_listeners_used(), listeners_);
    EXPECT_EQ(script_action_pool_used(), 0);
    EXPECT_EQ(script_argument_memory().get_mark(), 0u);
  }
  static int load(const script_writer& w) {
    const int built = script_load_text(w.text().c_str(), "runtime.scriptx");
    // A refused file gives -1; the scratch text then says why, and the caller's own comparison
    // stops the case.
    EXPECT_GE(built, 0) << thread_scratch_text();
    return built;
  }
  // Cases compare this with absolute numbers, so the totals have to stand at 0 when a case begins.
  static int actions_run() { return script_runtime_totals().actions_run; }
  // Frames of `step` ms until `ms` have passed, processing each.
  static void run_for(int ms, int step = 100) {
    // The clock moves before each frame, so the frame at the starting time is not processed here;
    // cases call script_process themselves for that. 4900 ms in steps of 100 are 49 frames. A time
    // that is no multiple of the step runs over: 250 ms give three frames and 300 ms.
    for (int t = 0; t < ms; t += step) {
      advance_ms(step);
      script_process();
    }
  }

 private:
  int nodes_[4] = {};
  int listeners_ = 0;
};

TEST_F(script_runtime, a_script_true_at_load_runs_its_first_actions_in_the_first_frame_and_goes) {
  script_writer w;
  w.begin_script(TRUE_FLAG.c_str());
  w.action("post_message", message_arg());
  w.action("object_remove", script_writer::arg("object", "1f"));
  w.end_script();
  ASSERT_EQ(load(w), 1);
  // One frame does it all without the clock moving: the condition is tested, the run starts, and
  // both actions, due at 0 ms, run.
  script_process();
  EXPECT_EQ(actions_run(), 2);
  EXPECT_EQ(script_runtime_totals().scripts_started, 1);
  EXPECT_EQ(script_table_count(SCRIPT_LIST_WAITING) + script_table_count(SCRIPT_LIST_RUNNING), 0)
      << "a script that runs once is given back after its run";
}

TEST_F(script_runtime, delays_count_from_the_start_of_the_run_not_from_each_other) {
  script_writer w;
  w.begin_script(TRUE_FLAG.c_str());
  w.begin_delay(5, 5);
  w.action("post_message", message_arg("five"));
  w.end_delay();
  w.begin_delay(10, 10);
  w.action("post_message", message_arg("ten"));
  w.end_delay();
  w.end_script();
  ASSERT_EQ(load(w), 1);
  // This frame starts the run at 0 ms. Both actions carry a delay, so none is due yet, and the
  // times 5000 and 10000 count from here.
  script_process();
  EXPECT_EQ(actions_run(), 0);
  // Stops one frame short, at 4900 ms, so that the next 100 ms show the exact frame in which the
  // action falls due.
  run_for(4900);
  EXPECT_EQ(actions_run(), 0);
  run_for(100);
  EXPECT_EQ(actions_run(), 1) << "the 5 s action at 5 s";
  run_for(4900);
  EXPECT_EQ(actions_run(), 1);
  run_for(100);
  EXPECT_EQ(actions_run(), 2) << "the 10 s action at 10 s, not at 15 s";
  EXPECT_EQ(script_table_count(SCRIPT_LIST_RUNNING), 0);
}

TEST_F(script_runtime, an_event_raised_twice_in_a_frame_runs_a_repeatable_script_twice_one_run_after_the_other) {
  script_writer w;
  // The repeat count gives the runs after the first, so "1" allows two.
  w.begin_script(SALVAGE.c_str(), "1");
  w.action("post_message", message_arg("start"));
  w.begin_delay(5, 5);
  w.action("post_message", message_arg("end"));
  w.end_delay();
  w.end_script();
  ASSERT_EQ(load(w), 1);
  script_process();
  EXPECT_EQ(actions_run(), 0) << "the event has not been raised";
  // Both raises come before the frame, and 0xffffffff stands for no object. The second must not be
  // lost although one frame can start only one run of the script.
  script_raise_event(SALVAGE_EVENT, 0xffffffffu, 0xffffffffu);
  script_raise_event(SALVAGE_EVENT, 0xffffffffu, 0xffffffffu);
  script_process();
  EXPECT_EQ(actions_run(), 1) << "the first run starts";
  run_for(4900);
  EXPECT_EQ(actions_run(), 1) << "the second run waits for every action of the first";
  run_for(100);
  EXPECT_EQ(actions_run(), 2);
  // The first run ended in the frame before. The clock stands still for this one, so the second
  // run starts at 5000 ms.
  script_process();
  EXPECT_EQ(actions_run(), 3) << "the second run starts in the next frame";
  // The second run's last action is due at 5000 + 5000 = 10000 ms, which is the last of these 50
  // frames.
  run_for(5000);
  EXPECT_EQ(actions_run(), 4);
  EXPECT_EQ(script_runtime_totals().scripts_started, 2);
  EXPECT_EQ(script_table_count(SCRIPT_LIST_WAITING) + script_table_count(SCRIPT_LIST_RUNNING), 0)
      << "repeat count 1 runs twice, then the script goes";
}

TEST_F(script_runtime, a_script_that_repeats_without_end_runs_once_per_raise) {
  script_writer w;
  w.begin_script(SALVAGE.c_str(), "-1");
  w.action("post_message", message_arg());
  w.end_script();
  ASSERT_EQ(load(w), 1);
  for (int i = 0; i < 3; ++i) {
    script_raise_event(SALVAGE_EVENT, 0xffffffffu, 0xffffffffu);
    script_process();
    // The second frame comes without a new raise, so a firing that was not used up would show as
    // an extra action: six frames, three raises, three actions.
    script_process();
  }
  EXPECT_EQ(actions_run(), 3);
  EXPECT_EQ(script_table_count(SCRIPT_LIST_WAITING), 1) << "back to waiting after each run";
}

TEST_F(script_runtime, an_action_without_a_result_stores_minus_one_into_its_variable_and_marks_it_set) {
  script_writer w;
  // The file's first variable takes slot 0, which the checks below use directly.
  w.var("result");
  w.begin_script(TRUE_FLAG.c_str());
  w.action("post_message", message_arg(), "result");
  w.end_script();
  ASSERT_EQ(load(w), 1);
  // Declaring a variable does not set it; that happens when the action stores its result.
  EXPECT_FALSE(script_variable_is_set(0));
  script_process();
  EXPECT_TRUE(script_variable_is_set(0));
  // The stored word is -1 with all its bits set, so a script can tell "no result" from a result of
  // 0.
  EXPECT_EQ(script_variable_stored(0), 0xffffffffu);
}

TEST_F(script_runtime, nothing_runs_while_a_selected_mission_has_not_started) {
  script_writer w;
  w.begin_script(TRUE_FLAG.c_str());
  w.action("post_message", message_arg());
  w.end_script();
  ASSERT_EQ(load(w), 1);
  missions_clear();
  // The mission is selected but not yet marked as started, which holds back even a script whose
  // condition is true.
  mission_flow.running_mission = mission_add("m", 0);
  script_process();
  EXPECT_EQ(actions_run(), 0);
  // Nothing else changes and the clock does not move, so the action that now runs was held back by
  // this flag alone.
  mission_current()->started = MISSION_STARTED;
  script_process();
  EXPECT_EQ(actions_run(), 1);
  // The mission list is global; a mission left in it could affect the scripts of later cases.
  missions_clear();
}

// A listener of the test's own on the pool.
int g_heard = 0;
// The answer 1 asks the pool to drop the listener after this call.
int hear_once(const script_event_record*, script_listener*) {
  ++g_heard;
  return 1;
}
// The answer 0 keeps the listener in the pool for later raises.
int hear(const script_event_record*, script_listener*) {
  ++g_heard;
  return 0;
}

TEST_F(script_runtime, the_pool_calls_the_listeners_of_the_raised_id_and_drops_one_that_answers_one) {
  g_heard = 0;
  // One record is filled in and passed twice. The pool keeps its own copy: the first listener
  // still answers to 61 after this record has been changed to 7.
  script_listener filled;
  filled.callback = hear;
  // 61 is the highest id that reaches listeners, so together with the raise of 62 below it tests
  // both sides of the upper bound.
  filled.event_id = 61;
  script_listener* kept = script_add_listener(filled);
  filled.callback = hear_once;
  filled.event_id = 7;
  script_listener* once = script_add_listener(filled);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(once, nullptr);
  const int used = script_listeners_used();
  script_raise_event(script_event_of(62));
  script_raise_event(script_event_of(-1));
  EXPECT_EQ(g_heard, 0) << "ids outside 0..61 call nothing";
  script_raise_event(script_event_of(7));
  // The second raise finds no listener for 7, since the first raise removed it; the count stays at
  // 1.
  script_raise_event(script_event_of(7));
  EXPECT_EQ(g_heard, 1) << "the listener that answered 1 is gone";
  EXPECT_EQ(script_listeners_used(), used - 1);
  script_raise_event(script_event_of(61));
  EXPECT_EQ(g_heard, 2);
  // A listener without a callback or with a negative id is refused with null and takes no record,
  // as the count at the end confirms.
  filled.callback = nullptr;
  EXPECT_EQ(script_add_listener(filled), nullptr);
  filled.callback = hear;
  filled.event_id = -1;
  EXPECT_EQ(script_add_listener(filled), nullptr);
  script_remove_listener_locked(kept);
  script_remove_listener_locked(kept);  // a free record is ignored
  // Two fewer than before: one dropped itself by its answer and one was removed here. The repeated
  // removal does not lower the count again.
  EXPECT_EQ(script_listeners_used(), used - 2);
}

TEST_F(script_runtime, the_pool_refuses_the_listener_past_its_size) {
  script_listener filled;
  filled.callback = hear;
  filled.event_id = 0;
  static script_listener* taken[SCRIPT_LISTENER_POOL_SIZE];
  int count = 0;
  // The loop ends at the first refusal, so it also fills a pool in which some records were already
  // in use. Only the first `count` entries of the array are then valid.
  while (count < SCRIPT_LISTENER_POOL_SIZE) {
    script_listener* l = script_add_listener(filled);
    if (!l) break;
    taken[count++] = l;
  }
  // Counts the whole pool, including records held before the case began.
  EXPECT_EQ(script_listeners_used(), SCRIPT_LISTENER_POOL_SIZE);
  EXPECT_EQ(script_add_listener(filled), nullptr);
  // The teardown compares the number of listeners with the start, so every one taken here has to
  // go back.
  for (int i = 0; i < count; ++i) script_remove_listener_locked(taken[i]);
}

// A managed group "escort" of two scripts, and one of `count` scripts with long texts.
void write_group(script_writer& w, const char* name, int count, size_t text_size) {
  const std::string text(text_size, 'a');
  w.begin("managed", name);
  for (int i = 0; i < count; ++i) {
    w.begin_script(TRUE_FLAG.c_str());
    // The delay of 30 s keeps a started script on the running list, where a case can count it;
    // without a delay it would be gone after its first frame.
    w.begin_delay(30, 30);
    w.action("post_message", message_arg(text.c_str()));
    w.end_delay();
    w.end_script();
  }
  w.end();
}

TEST_F(script_runtime, a_group_activates_once_and_its_copies_run) {
  script_writer w;
  write_group(w, "escort", 2, 8);
  ASSERT_EQ(load(w), 2);
  const int id = script_group_find("escort");
  ASSERT_GE(id, 0);
  EXPECT_EQ(script_table_count(SCRIPT_LIST_INACTIVE), 2);
  script_process();
  EXPECT_EQ(script_runtime_totals().scripts_started, 0) << "templates never run";
  // Activation copies the two templates to the waiting list; the templates themselves stay on the
  // inactive list.
  ASSERT_TRUE(script_group_activate(id, 0));
  EXPECT_EQ(script_table_count(SCRIPT_LIST_WAITING), 2);
  EXPECT_FALSE(script_group_activate(id, 0));
  EXPECT_EQ(script_table_count(SCRIPT_LIST_WAITING), 2) << "a second activation copies nothing";
  script_process();
  EXPECT_EQ(script_table_count(SCRIPT_LIST_RUNNING), 2);
  // With false the copies go, even in the middle of a run, and the templates stay. With true, as
  // at the end of this case, the templates go as well and the group cannot be activated from them
  // again.
  script_group_deactivate(id, false);
  EXPECT_EQ(script_table_count(SCRIPT_LIST_RUNNING), 0);
  EXPECT_EQ(script_table_count(SCRIPT_LIST_INACTIVE), 2) << "the templates stay for a later activation";
  EXPECT_TRUE(script_group_activate(id, 0));
  script_group_deactivate(id, true);
  EXPECT_EQ(script_table_count(SCRIPT_LIST_INACTIVE), 0);
}

TEST_F(script_runtime, a_group_gives_its_memory_back_only_when_no_later_group_lies_above_it) {
  script_writer w;
  write_group(w, "first", 1, 64);
  write_group(w, "second", 1, 64);
  ASSERT_EQ(load(w), 2);
  // The templates' own arguments lie below this mark, so it is the lowest point that deactivating
  // a group may go back to.
  const size_t loaded = script_argument_memory().get_mark();
  ASSERT_TRUE(script_group_activate(script_group_find("first"), 0));
  const size_t after_first = script_argument_memory().get_mark();
  ASSERT_TRUE(script_group_activate(script_group_find("second"), 0));
  const size_t after_second = script_argument_memory().get_mark();
  EXPECT_GT(after_first, loaded);
  EXPECT_GT(after_second, after_first);
  // The argument memory is given back by falling to a mark, which frees everything above it. The
  // first group's block lies under the second's, so falling to its start now would take away
  // strings that live scripts still use.
  script_group_deactivate(script_group_find("first"), false);
  EXPECT_EQ(script_argument_memory().get_mark(), after_second) << "the second group's copies still use it";
  // Now nothing lies above, and the mark falls past after_first all the way to loaded, because the
  // first group's block is no longer in use either.
  script_group_deactivate(script_group_find("second"), false);
  EXPECT_EQ(script_argument_memory().get_mark(), loaded) << "both groups' memory goes with the second";
}

TEST_F(script_runtime, a_group_whose_templates_do_not_fit_the_copy_is_refused_with_nothing_copied) {
  script_writer w;
  // The texts alone make 70 * 1000 = 70000 bytes, more than the 65536 a copy may take. The load
  // still succeeds, as that limit applies to the copy and not to the templates.
  write_group(w, "too_big", 70, 1000);
  ASSERT_EQ(load(w), 70);
  const size_t mark = script_argument_memory().get_mark();
  EXPECT_FALSE(script_group_activate(script_group_find("too_big"), 0));
  // Copied at once, because the scratch text is a shared buffer that later calls may overwrite.
  const std::string reason = thread_scratch_text();
  EXPECT_NE(reason.find("\"too_big\""), std::string::npos) << reason;
  EXPECT_NE(reason.find("65536"), std::string::npos) << reason;
  // A refused activation has to leave no trace: no copies waiting, the group not active and the
  // argument memory at its old mark.
  EXPECT_EQ(script_table_count(SCRIPT_LIST_WAITING), 0);
  EXPECT_FALSE(script_group_is_active(script_group_find("too_big")));
  EXPECT_EQ(script_argument_memory().get_mark(), mark);
}

TEST_F(script_runtime, a_level_reset_gives_every_pool_back) {
  script_writer w;
  w.var("v");
  write_group(w, "escort", 2, 8);
  w.begin_script(SALVAGE.c_str(), "-1");
  w.action("post_message", message_arg(), "v");
  w.end_script();
  ASSERT_EQ(load(w), 3);
  // Together with the raise, the timer and the frame below, this leaves something in use in each
  // place the reset has to clear.
  ASSERT_TRUE(script_group_activate(script_group_find("escort"), SCRIPT_GROUP_TRANSIENT));
  script_raise_event(SALVAGE_EVENT, 0xffffffffu, 0xffffffffu);
  script_timer_display(script_timer_create(5000), 0);
  script_process();
  // Confirms that listeners were really taken; otherwise finding none after the reset would prove
  // nothing.
  EXPECT_GT(script_listeners_used(), 0);
  EXPECT_EQ(script_timers_in_use(), 1);
  script_level_reset();
  EXPECT_EQ(script_timers_in_use(), 0);
  // -1 means that no timer is on display; a stale id here would point to a timer that has been
  // given back.
  EXPECT_EQ(script_timer_displayed(), -1);
  // Walks the list constants as numbers from the first to the last, so a new list has to be placed
  // between these two to be covered.
  for (int list = SCRIPT_LIST_WAITING; list <= SCRIPT_LIST_FAILED; ++list)
    EXPECT_EQ(script_table_count(static_cast<script_list>(list)), 0) << list;
  EXPECT_EQ(script_managed_group_count(), 0);
  EXPECT_EQ(script_variable_declared_count(), 0);
  EXPECT_FALSE(script_variable_is_set(0));
  // The fixture's end checks the node pools, the listeners, the actions and the argument memory.
}

}  // namespace

namespace {

std::string g_user_event;
int hear_user_event(const script_event_record* record, script_listener*) {
  // The name is copied into a string, so the check after the raise does not depend on how long the
  // record's pointer stays valid. A null pointer gives an empty string.
  g_user_event = record->pointer ? static_cast<const char*>(record->pointer) : "";
  return 0;
}

TEST_F(script_runtime, the_console_raises_the_user_event_with_its_name) {
  // The command has to be registered before the console can execute it.
  ASSERT_TRUE(script_console_register());
  script_listener filled;
  filled.callback = hear_user_event;
  // The user event is raised under id 61, and the word after the command arrives through the
  // record's pointer.
  filled.event_id = 61;
  script_listener* listener = script_add_listener(filled);
  g_user_event.clear();
  EXPECT_TRUE(console_execute("script_user_event convoy_arrived"));
  EXPECT_EQ(g_user_event, "convoy_arrived");
  // The listener answers 0 and so stays in the pool; the teardown's count would be one too high if
  // it were left there.
  script_remove_listener_locked(listener);
}

}  // namespace
