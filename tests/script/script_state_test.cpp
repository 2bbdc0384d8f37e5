// The scripts' part of a saved game: what a save in the middle of a mission brings back, and the
// damaged records it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mission_flow.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/clock.h"
#include "base/mempool.h"
#include "base/message.h"
#include "script/script_groups.h"
#include "script/script_load.h"
#include "script/script_managed_groups.h"
#include "script/script_memory.h"
#include "script/script_runtime.h"
#include "script/script_state.h"
#include "script/script_table.h"
#include "script/script_timers.h"
#include "script/script_variables.h"
#include "tests/script/runtime_fixture.h"
#include "tools/script_writer.h"

namespace {

const std::string TRUE_FLAG = script_writer::arg("flag", "yes");

class script_state : public runtime_fixture {
 protected:
  static std::vector<uint8_t> save() {
    std::vector<uint8_t> bytes(1 << 16);
    cfile* file = cf_open_memory(bytes.data(), bytes.size(), "wb");
    EXPECT_TRUE(script_state_save(file)) << thread_scratch_text();
    bytes.resize(static_cast<size_t>(cf_tell(file)));
    cf_close(file);
    return bytes;
  }
  static bool load(std::vector<uint8_t> bytes) {
    cfile* file = cf_open_memory(bytes.data(), bytes.size(), "rb");
    const bool ok = script_state_load(file);
    cf_close(file);
    return ok;
  }
};

// A mission in progress: a started script with one action due 4 s from now, a repeatable waiting
// script, an active group and an active transient group, and two declared variables, one set.
void write_mission(script_writer& w) {
  w.var("first");
  w.var("second");
  w.begin_script(TRUE_FLAG.c_str());
  w.action("post_message", script_writer::arg("string", "now"), "first");
  w.begin_delay(5, 5);
  w.action("post_message", script_writer::arg("string", "later"));
  w.end_delay();
  w.end_script();
  w.begin_script(script_writer::event("salvage_created").c_str(), "-1");
  w.action("post_message", script_writer::arg("string", "salvage"));
  w.end_script();
  for (const char* group : {"kept_group", "transient_group"}) {
    w.begin("managed", group);
    w.begin_script(script_writer::event("mission_failure").c_str());
    w.action("post_message", script_writer::arg("string", group));
    w.end_script();
    w.end();
  }
}

TEST_F(script_state, a_save_in_the_middle_of_a_mission_brings_back_all_but_the_transient_group) {
  script_writer w;
  write_mission(w);
  ASSERT_EQ(script_load_text(w.text().c_str(), "mission.scriptx"), 4) << thread_scratch_text();
  const int kept = script_group_find("kept_group");
  const int transient = script_group_find("transient_group");
  ASSERT_TRUE(script_group_activate(kept, 0));
  ASSERT_TRUE(script_group_activate(transient, SCRIPT_GROUP_TRANSIENT));
  // Three timers: one shown and running, one elapsed, one paused.
  const int32_t shown = script_timer_create(90000);
  const int32_t elapsed = script_timer_create(0);
  const int32_t paused = script_timer_create(20000);
  script_timer_display(shown, 0);
  script_timer_pause(paused);
  script_process();
  advance_ms(1000);
  script_process();
  ASSERT_EQ(script_runtime_totals().actions_run, 1);
  ASSERT_EQ(script_table_count(SCRIPT_LIST_RUNNING), 1);
  const std::vector<uint8_t> bytes = save();

  script_level_reset();
  ASSERT_TRUE(load(bytes)) << thread_scratch_text();
  EXPECT_EQ(script_table_count(SCRIPT_LIST_INACTIVE), 2) << "both groups' templates";
  EXPECT_TRUE(script_group_is_active(kept));
  EXPECT_FALSE(script_group_is_active(transient));
  EXPECT_EQ(script_table_count(SCRIPT_LIST_RUNNING), 1);
  EXPECT_EQ(script_table_count(SCRIPT_LIST_WAITING), 2) << "the repeatable script and the kept group's copy";
  EXPECT_EQ(script_variable_declared_count(), 2);
  EXPECT_TRUE(script_variable_is_set(0));
  EXPECT_FALSE(script_variable_is_set(1));
  EXPECT_EQ(script_timers_count(0), 1);
  EXPECT_EQ(script_timers_count(1), 1);
  EXPECT_EQ(script_timers_count(2), 1);
  EXPECT_EQ(script_timer_displayed(), shown);
  EXPECT_EQ(script_timer_get_time(shown), 89000);
  EXPECT_EQ(script_timer_get_time(paused), 20000);
  EXPECT_EQ(script_timer_list_of(elapsed), 1);
  // The pending action was due 4 s after the save, and is again after the load.
  script_runtime_totals_clear();
  advance_ms(3900);
  script_process();
  EXPECT_EQ(script_runtime_totals().actions_run, 0);
  advance_ms(100);
  script_process();
  EXPECT_EQ(script_runtime_totals().actions_run, 1);
  EXPECT_EQ(script_table_count(SCRIPT_LIST_RUNNING), 0);
  // What is loaded saves again to the same bytes' length (nothing was lost or doubled).
  script_level_reset();
  ASSERT_TRUE(load(bytes));
  EXPECT_EQ(save().size(), bytes.size());
}

// A record with no scripts, groups or variables, whose timers are the running list's handles.
std::vector<uint8_t> record_with_timers(std::initializer_list<int32_t> running) {
  memory_sink sink;
  byte_writer out(sink);
  out.i32(0);   // templates
  out.i32(0);   // groups
  out.i32(0);   // variables
  out.i32(-1);  // the displayed timer and its priority, the kept one and its priority
  out.i32(0);
  out.i32(-1);
  out.i32(0);
  out.i32(static_cast<int32_t>(running.size()));
  for (int32_t handle : running) {
    out.i32(handle);
    out.u8(0);
    out.u8(0);
    out.u8(0);
    out.i32(1000);
    out.i32(1000);
  }
  out.i32(0);                              // elapsed
  out.i32(0);                              // paused
  for (int i = 0; i < 4; ++i) out.i32(0);  // the four script lists
  return sink.bytes();
}

std::vector<uint8_t> record_with_variables(int32_t declared) {
  memory_sink sink;
  byte_writer out(sink);
  out.i32(0);  // templates
  out.i32(0);  // groups
  out.i32(declared);
  for (int32_t i = 0; i < declared; ++i) {
    out.u8(0);
    out.u32(0xffffffffu);
  }
  return sink.bytes();
}

TEST_F(script_state, damaged_records_are_refused_and_leave_no_script_behind) {
  script_writer w;
  write_mission(w);
  ASSERT_EQ(script_load_text(w.text().c_str(), "mission.scriptx"), 4);
  const std::vector<uint8_t> whole = save();
  struct refused_case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
  std::vector<uint8_t> many_templates = whole;
  many_templates[0] = 0xff;
  many_templates[1] = 0xff;
  const refused_case cases[] = {
      {"129 declared variables", record_with_variables(129), "129 declared variables"},
      {"a record cut in half", cut, ""},
      {"a template count past the bytes", many_templates, "scripts in"},
      {"a timer handle of 64", record_with_timers({64}), "64"},
      {"one timer handle twice", record_with_timers({3, 3}), "3"},
  };
  EXPECT_TRUE(load(record_with_timers({3, 5})))
      << "the same record with sound handles loads: " << thread_scratch_text();
  for (const refused_case& c : cases) {
    script_level_reset();
    ASSERT_EQ(script_load_text(w.text().c_str(), "mission.scriptx"), 4);
    EXPECT_FALSE(load(c.bytes)) << c.name;
    EXPECT_NE(std::string(thread_scratch_text()).find(c.reason), std::string::npos)
        << c.name << ": " << thread_scratch_text();
    for (int list = SCRIPT_LIST_WAITING; list <= SCRIPT_LIST_FAILED; ++list)
      EXPECT_EQ(script_table_count(static_cast<script_list>(list)), 0) << c.name;
    EXPECT_EQ(script_timers_in_use(), 0) << c.name;
  }
}

}  // namespace
