// The activities' life cycle through the bed's state trace: the free family's one-step run, the
// modal road from Wait to Wait with its script events, the Load limit, refused transitions that
// cancel, and the end delay before the release.
#include <gtest/gtest.h>

#include <algorithm>

#include "activities/activity_manager.h"
#include "activities/activity_table.h"
#include "tests/activities/activity_bed.h"

namespace activity_testing {
namespace {

class activity_life_cycle : public activity_bed {};

TEST_F(activity_life_cycle, a_free_activity_goes_from_wait_to_running_in_one_run) {
  test_free* a = free_activity(ACTIVITY_KILLING_SPREE);
  ASSERT_EQ(a->s.state, ACTIVITY_STATE_WAIT);
  ASSERT_TRUE(a->run());
  EXPECT_EQ(a->s.state, ACTIVITY_STATE_RUNNING);
  EXPECT_EQ(a->s.phase, ACTIVITY_PHASE_RUNNING);
  EXPECT_TRUE(a->is_current());
  EXPECT_EQ(a->calls[OP_MAKE_READY], 1);
  // A diversion takes no current-modal slot and holds no node, so it raises no state events.
  EXPECT_EQ(activity_manager().current_modal, ACTIVITY_NONE);
  EXPECT_TRUE(events_.empty());
  frames(1);
  EXPECT_EQ(states_of(ACTIVITY_KILLING_SPREE), (std::vector<int>{ACTIVITY_STATE_RUNNING}));
  EXPECT_EQ(a->calls[OP_UPDATE_RUNNING], 1);
  EXPECT_EQ(a->calls[OP_UPDATE_ACTIVE], 1);
  EXPECT_EQ(a->calls[OP_DRAW_AREA], 1);
}

TEST_F(activity_life_cycle, a_modal_activity_walks_every_state_and_raises_one_event_a_change) {
  test_modal* a = modal(ACTIVITY_DELIVERY);
  object* n = node();
  ASSERT_NE(n, nullptr);
  ASSERT_TRUE(a->load(n, DISTRICT_HARBOUR));
  EXPECT_EQ(a->s.node, n->handle);
  ASSERT_NE(a->s.record, nullptr);
  EXPECT_STREQ(a->s.record->name, "parcel");
  frames(1);
  ASSERT_EQ(a->s.state, ACTIVITY_STATE_READY);
  EXPECT_EQ(activity_newest_ready_node(), n->handle);
  ASSERT_TRUE(a->start());
  frames(1);
  ASSERT_EQ(a->s.state, ACTIVITY_STATE_RUNNING);
  EXPECT_TRUE(a->is_current());
  EXPECT_STREQ(activity_current_name(), "parcel");
  // Asking for a state the activity is in already changes nothing and raises nothing.
  a->set_state(ACTIVITY_STATE_RUNNING);
  a->on_success();
  EXPECT_TRUE(activity_manager().completed) << "a modal success asks for a checkpoint";
  a->finish();
  EXPECT_EQ(a->s.state, ACTIVITY_STATE_SHUTDOWN);
  EXPECT_EQ(activity_manager().current_modal, ACTIVITY_NONE);
  frames(40);
  EXPECT_EQ(a->s.state, ACTIVITY_STATE_WAIT);
  EXPECT_EQ(a->s.node, OBJECT_HANDLE_NONE);

  const std::vector<int> road = {ACTIVITY_STATE_READY, ACTIVITY_STATE_RUNNING, ACTIVITY_STATE_SHUTDOWN,
                                 ACTIVITY_STATE_WAIT};
  EXPECT_EQ(states_of(ACTIVITY_DELIVERY), road);  // the trace samples frames; Load and Starting pass within one
  const uint32_t t = ACTIVITY_DELIVERY, h = n->handle;
  const std::vector<status_event> expected = {{t, h, ACTIVITY_STATE_LOAD},     {t, h, ACTIVITY_STATE_READY},
                                              {t, h, ACTIVITY_STATE_STARTING}, {t, h, ACTIVITY_STATE_RUNNING},
                                              {t, h, ACTIVITY_STATE_SHUTDOWN}, {t, h, ACTIVITY_STATE_WAIT}};
  EXPECT_EQ(events_, expected);
  EXPECT_EQ(activity_totals_get().succeeded[ACTIVITY_DELIVERY], 1);
  EXPECT_NE(std::find(observed_.begin(), observed_.end(), "sound Activity_complete"), observed_.end());
  EXPECT_FALSE(activity_manager().completed) << "the next quiet frame asked for the checkpoint";
}

TEST_F(activity_life_cycle, an_activity_kept_in_load_is_cancelled_after_20000_ms) {
  test_modal* a = modal(ACTIVITY_CONVOY);
  a->answers.hold_in_load = true;
  ASSERT_TRUE(a->load(node(), ACTIVITY_DISTRICT_NONE));
  frames(1, 20000);
  EXPECT_EQ(a->s.state, ACTIVITY_STATE_LOAD) << "20000 ms is not yet more than the limit";
  frames(1, 1);
  EXPECT_EQ(a->s.state, ACTIVITY_STATE_SHUTDOWN);
  EXPECT_EQ(a->calls[OP_CANCEL], 1);
  EXPECT_EQ(a->s.phase, ACTIVITY_PHASE_ABANDONED);
}

TEST_F(activity_life_cycle, a_refused_make_ready_or_run_cancels) {
  const struct {
    const char* what;
    bool refuse_make_ready;
    bool refuse_run;
    int cancelled_from;  // the state the activity was in when the frame cancelled it
  } cases[] = {
      {"make_ready", true, false, ACTIVITY_STATE_LOAD},
      {"run", false, true, ACTIVITY_STATE_STARTING},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_modal* a = modal(ACTIVITY_AREA_DEFENSE);
    a->answers.refuse_make_ready = c.refuse_make_ready;
    a->answers.refuse_run = c.refuse_run;
    ASSERT_TRUE(a->load(node(), ACTIVITY_DISTRICT_NONE));
    frames(1);
    if (c.cancelled_from == ACTIVITY_STATE_STARTING) {
      ASSERT_EQ(a->s.state, ACTIVITY_STATE_READY);
      ASSERT_TRUE(a->start());
      frames(1);
    }
    EXPECT_EQ(a->s.state, ACTIVITY_STATE_SHUTDOWN);
    EXPECT_EQ(a->calls[OP_CANCEL], 1);
    EXPECT_EQ(activity_manager().current_modal, ACTIVITY_NONE);
  }
}

TEST_F(activity_life_cycle, the_release_waits_for_the_end_delay) {
  test_modal* a = modal(ACTIVITY_COURIER);
  ASSERT_TRUE(a->load(node(), ACTIVITY_DISTRICT_NONE));
  frames(1);
  a->cancel();
  frames(1, 10);  // the end is requested in this frame; the delay starts now
  ASSERT_EQ(a->calls[OP_REQUEST_END], 1);
  frames(1, 999);
  EXPECT_EQ(a->s.state, ACTIVITY_STATE_SHUTDOWN);
  EXPECT_EQ(a->calls[OP_RELEASE], 0) << "no release while the delay runs";
  frames(1, 1);
  EXPECT_EQ(a->s.state, ACTIVITY_STATE_WAIT);
  EXPECT_EQ(a->calls[OP_REQUEST_END], 1) << "an end already requested is not requested again";
}

TEST_F(activity_life_cycle, a_paused_frame_runs_only_the_paused_hooks) {
  test_modal* a = modal(ACTIVITY_DELIVERY);
  ASSERT_TRUE(a->load(node(), ACTIVITY_DISTRICT_NONE));
  advance(100);
  activity_manager_update(true);
  EXPECT_EQ(a->calls[OP_UPDATE_PAUSED], 1);
  EXPECT_EQ(a->calls[OP_EVALUATE_LOAD], 0);
  EXPECT_EQ(a->s.state, ACTIVITY_STATE_LOAD);
}

}  // namespace
}  // namespace activity_testing
