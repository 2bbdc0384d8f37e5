// The mission flow over the activity bed: a fixture mission whose start group runs a delay-0 action
// in the start frame; its start blocks a modal activity waiting in Ready and locks the spawn types;
// the scripts' success (event 25) or failure (event 26 with its text) ends it in the next frame,
// undoing the start, booking a success on its row, asking for the result screen and, once that ran,
// moving the player to the end warp object. The console's commands run the same flow.
#include <gtest/gtest.h>

#include <string>

#include "activities/activity_manager.h"
#include "activities/activity_table.h"
#include "ai/population/spawn_types.h"
#include "app/mission_flow.h"
#include "app/missions.h"
#include "base/console.h"
#include "base/message.h"
#include "base/text.h"
#include "script/mission_flow.h"
#include "script/script_events.h"
#include "script/script_groups.h"
#include "script/script_load.h"
#include "script/script_managed_groups.h"
#include "script/script_runtime.h"
#include "script/script_timers.h"
#include "tests/activities/activity_bed.h"
#include "tools/script_writer.h"
#include "ui/mission_screens.h"

namespace activity_testing {
namespace {

constexpr const char* MISSION = "fixture_mission";
constexpr int EVENT_SUCCESS = 25, EVENT_FAILED = 26;

class mission_flow_bed : public activity_bed {
 protected:
  void SetUp() override {
    activity_bed::SetUp();
    script_level_reset();
    script_system_init();
    spawn_types_clear();  // no type left loading by an earlier case's end
    missions_clear();
    mission_flow_clear();
    mission_result_clear();
    mission_flow_figures_clear();
    row_ = mission_at(mission_add(MISSION, MISSION_FLAG_UNLOCKED));
    ASSERT_NE(row_, nullptr);
    // The registry keeps its names for the whole run.
    row_->start_group = script_group_find(MISSION) >= 0 ? script_group_find(MISSION) : script_group_add(MISSION);
    // The start group: a timer spawned at once (delay 0), and one a minute later.
    script_writer w;
    w.var("at_start");
    w.var("later");
    w.begin("managed", MISSION);
    w.begin_script(script_writer::arg("flag", "true").c_str());
    w.action("spawn_timer", script_writer::arg("number", "90"), "at_start");
    w.begin_delay(60, 60);
    w.action("spawn_timer", script_writer::arg("number", "90"), "later");
    w.end_delay();
    w.end_script();
    w.end();
    ASSERT_GT(script_load_text(w.text().c_str(), "mission.scriptx"), 0) << thread_scratch_text();
  }
  void TearDown() override {
    if (mission_flow.running_mission != -1) mission_end(MISSION_OUTCOME_FAILURE);
    mission_result_clear();
    script_level_reset();
    missions_clear();
    activity_bed::TearDown();
  }
  // A modal activity waiting at its node in Ready.
  activity_base* ready_modal() {
    test_modal* a = modal(ACTIVITY_TANKS_A_LOT);
    if (!a->load(node(), ACTIVITY_DISTRICT_NONE)) return nullptr;
    frames(1);
    return a->s.state == ACTIVITY_STATE_READY ? a : nullptr;
  }
  // One game frame of the flow and the scripts, in the frame passes' order.
  static void frame() {
    mission_flow_update();
    script_process();
    mission_result_frame();
  }
  mission_record* row_ = nullptr;
};

TEST_F(mission_flow_bed, the_start_blocks_the_activities_locks_the_types_and_runs_the_start_group_at_once) {
  activity_base* waiting = ready_modal();
  ASSERT_NE(waiting, nullptr);
  ASSERT_TRUE(mission_start_by_name(MISSION, false)) << thread_scratch_text();
  EXPECT_EQ(mission_flow.running_mission, 0);
  EXPECT_TRUE(mission_current_is_started());
  EXPECT_TRUE(spawn_types_locked());
  EXPECT_TRUE(script_group_is_active(row_->start_group));
  EXPECT_EQ(script_timers_in_use(), 1) << "the start group's delay-0 action ran in the start frame";
  frames(1);
  EXPECT_FALSE(waiting->is_active()) << "the mission blocks the modal activity";
  EXPECT_FALSE(mission_start_by_name(MISSION, false)) << "one mission at a time";
  EXPECT_NE(std::string(thread_scratch_text()).find(MISSION), std::string::npos);
}

TEST_F(mission_flow_bed, the_scripts_success_or_failure_ends_the_mission_in_the_next_frame) {
  const struct {
    const char* label;
    int event;
    const char* text;
    bool completed;
  } cases[] = {
      {"success", EVENT_SUCCESS, nullptr, true},
      {"failure with its explanation", EVENT_FAILED, "X", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    row_->flags = MISSION_FLAG_UNLOCKED;
    mission_result_clear();
    activity_base* waiting = ready_modal();
    ASSERT_TRUE(mission_start_by_name(MISSION, false)) << thread_scratch_text();
    frames(1);
    script_event_record record = script_event_of(c.event);
    record.pointer = c.text;
    script_raise_event(record);
    EXPECT_EQ(mission_flow.running_mission, 0) << "the mission runs until the next frame";
    frame();
    EXPECT_EQ(mission_flow.running_mission, -1);
    EXPECT_FALSE(script_group_is_active(row_->start_group)) << "its scripts are gone";
    EXPECT_EQ(mission_is_completed(0), c.completed);
    EXPECT_FALSE(spawn_types_locked());
    EXPECT_EQ(mission_result_last().requests, 1);
    EXPECT_EQ(mission_result_last().succeeded, c.completed);
    EXPECT_STREQ(mission_result_last().mission, MISSION);
    if (waiting) {
      frames(40);
      waiting->s.cooldown.value = 0;
      EXPECT_TRUE(waiting->can_start()) << "the activities are unblocked";
    }
    for (int i = 0; i < MISSION_RESULT_FRAMES; ++i) frame();
    EXPECT_FALSE(mission_result_last().pending) << "the screen ran the clean-up";
    activity_manager().current_modal = ACTIVITY_NONE;
  }
  EXPECT_EQ(mission_flow_figures_get().succeeded, 1);
  EXPECT_EQ(mission_flow_figures_get().failed, 1);
}

TEST_F(mission_flow_bed, the_failure_keeps_its_explanation_until_the_mission_ends) {
  ASSERT_TRUE(mission_start_by_name(MISSION, false));
  script_event_record record = script_event_of(EVENT_FAILED);
  record.pointer = "open_gate_lost";
  script_raise_event(record);
  EXPECT_EQ(mission_flow_outcome(), MISSION_OUTCOME_FAILURE);
  EXPECT_STREQ(mission_flow_failure_text(), "open_gate_lost");
  script_raise_event(script_event_of(EVENT_SUCCESS));
  EXPECT_EQ(mission_flow_outcome(), MISSION_OUTCOME_FAILURE) << "the first outcome holds";
}

TEST_F(mission_flow_bed, the_console_starts_and_ends_missions_through_the_flow) {
  ASSERT_TRUE(mission_flow_console_register());
  console_execute("mission_start no_such_mission");
  EXPECT_EQ(mission_flow.running_mission, -1);
  EXPECT_EQ(mission_index_from_name("no_such_mission"), -1) << "a name without a row is not added";
  EXPECT_NE(std::string(thread_scratch_text()).find("no mission \"no_such_mission\""), std::string::npos)
      << thread_scratch_text();
  console_execute("mission_start fixture_mission");
  EXPECT_EQ(mission_flow.running_mission, 0);
  EXPECT_TRUE(script_group_is_active(row_->start_group));
  console_execute("mission_end success");
  EXPECT_EQ(mission_flow.running_mission, -1);
  EXPECT_TRUE(mission_is_completed(0));
  EXPECT_FALSE(mission_is_completed(-1));
  EXPECT_FALSE(mission_is_completed(mission_count()));
}

}  // namespace
}  // namespace activity_testing
