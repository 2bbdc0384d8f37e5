// Loading script files: the grammar's elements into the script table, the scripts dropped with
// their line and reason, variables, managed groups, delays and repeat counts, and a territory's
// files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/cfile.h"
#include "base/mempool.h"
#include "base/message.h"
#include "script/script_groups.h"
#include "script/script_load.h"
#include "script/script_memory.h"
#include "script/script_nodes.h"
#include "script/script_table.h"
#include "script/script_variables.h"
#include "tests/base/scratch_dir.h"
#include "tools/script_writer.h"

namespace {

// Writes script texts with script_writer, loads them and inspects the script table that results.
// The fixture installs record_drop as the loader's reporter, which appends to g_dropped, so a case
// can check the scripts left out beside those that were built. What a load builds stays in the
// table's lists until TearDown releases it, and only then are the pool counts compared with those
// taken in SetUp. The territory case goes through real files in a scratch directory instead of
// text in memory.
struct dropped_script {
  std::string file;
  int line;
  std::string reason;
};
// The reporter is a plain function without a context argument, so its records go to a global. It
// outlives each case, which is why SetUp clears it.
std::vector<dropped_script> g_dropped;

// The file name and the reason are copied into strings, so a record stays valid whatever the
// loader does with its own text after the call.
void record_drop(const char* file, int line, const char* reason) { g_dropped.push_back({file, line, reason}); }

const std::string TRUE_FLAG = script_writer::arg("flag", "yes");

// Every case starts and ends with an empty script table, pools and argument memory.
class script_load : public ::testing::Test {
 protected:
  void SetUp() override {
    script_load_set_drop_reporter(record_drop);
    g_dropped.clear();
    script_variables_reset();
    // The node pools are measured here and compared at the end, whereas the action pool has to be
    // at exactly 0 when a case is over.
    for (int i = 0; i < 4; ++i) used_[i] = script_node_pool_used(i);
    mark_ = script_argument_memory().get_mark();
  }
  void TearDown() override {
    // The release comes before the counts because the scripts in the table hold the nodes and
    // actions being counted. The argument memory goes back after that, when no script in the table
    // can still refer to it.
    script_table_release_all();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(script_node_pool_used(i), used_[i]) << "pool " << i;
    EXPECT_EQ(script_action_pool_used(), 0);
    script_argument_memory().release_to_mark(mark_);
    script_variables_reset();
    // Without this, loads in later fixtures would go on adding records to g_dropped.
    script_load_set_drop_reporter(nullptr);
  }

  static int load(const script_writer& w, const char* name = "fixture.scriptx") {
    // Gives the number of scripts built, or -1 when the file as a whole is refused; a dropped
    // script lowers the count but does not make it -1.
    return script_load_text(w.text().c_str(), name);
  }
  // The actions of the only waiting script, in order.
  static std::vector<script_action_node*> actions_of(const triggered_script* s) {
    std::vector<script_action_node*> all;
    // Actions are linked by their index in the pool and not by pointer, and a negative index ends
    // the list.
    for (int32_t at = s->pending.first; at >= 0; at = script_action_at(at)->next) all.push_back(script_action_at(at));
    return all;
  }

 private:
  int used_[4] = {};
  size_t mark_ = 0;
};

TEST_F(script_load, a_root_needs_version_and_may_hold_no_scripts) {
  EXPECT_EQ(load(script_writer()), 0);
  EXPECT_EQ(load(script_writer(false), "demo_mission.scriptx"), -1);
  EXPECT_STREQ(thread_scratch_text(), "demo_mission.scriptx (line 1): no \"version\" element");
  EXPECT_EQ(script_load_text("<root><version>", "broken.scriptx"), -1);
  EXPECT_NE(std::string(thread_scratch_text()).find("broken.scriptx"), std::string::npos) << thread_scratch_text();
  // A file refused as a whole shows in the return value and the scratch text; neither refusal
  // above goes to the drop reporter, which hears of single scripts.
  EXPECT_TRUE(g_dropped.empty());
}

TEST_F(script_load, scripts_that_cannot_be_built_are_named_once_with_their_line) {
  script_writer w;
  // begin_script gives the line the script starts on, which is compared below with the line the
  // loader reports.
  const int no_condition = w.begin_script(nullptr);
  w.action("post_message", script_writer::arg("string", "x"));
  w.end_script();
  const int number_condition = w.begin_script(script_writer::arg("number", "1").c_str());
  w.end_script();
  const int unknown_action = w.begin_script(TRUE_FLAG.c_str());
  w.action("no_such_action");
  w.end_script();
  const int mismatch = w.begin_script(TRUE_FLAG.c_str());
  // The action exists but takes a string, so the number makes its argument the wrong kind and the
  // whole script is dropped.
  w.action("post_message", script_writer::arg("number", "2"));
  w.end_script();
  w.begin_script(TRUE_FLAG.c_str());
  w.action("post_message", script_writer::arg("string", "kept"));
  w.end_script();
  EXPECT_EQ(load(w), 1);  // the file's other scripts are built all the same
  ASSERT_EQ(g_dropped.size(), 4u);
  EXPECT_EQ(g_dropped[0].line, no_condition);
  EXPECT_EQ(g_dropped[0].reason, "no \"condition\" element");
  EXPECT_EQ(g_dropped[1].line, number_condition);
  EXPECT_NE(g_dropped[1].reason.find("not a flag"), std::string::npos) << g_dropped[1].reason;
  EXPECT_EQ(g_dropped[2].line, unknown_action);
  EXPECT_NE(g_dropped[2].reason.find("no_such_action"), std::string::npos);
  EXPECT_EQ(g_dropped[3].line, mismatch);
  for (const dropped_script& d : g_dropped) EXPECT_EQ(d.file, "fixture.scriptx");
  EXPECT_EQ(script_table_count(SCRIPT_LIST_WAITING), 1);
  EXPECT_EQ(script_table_count(SCRIPT_LIST_FAILED), 3);  // the one without condition took no record
  // The one action left belongs to the kept script; the records on the failed list hold none.
  EXPECT_EQ(script_action_pool_used(), 1);
}

TEST_F(script_load, nested_delays_add_up_and_sibling_delays_count_from_the_start) {
  script_writer w;
  w.begin_script(TRUE_FLAG.c_str());
  w.action("post_message", script_writer::arg("string", "now"));
  // Equal bounds leave nothing to chance, so the due times below can be compared exactly.
  w.begin_delay(2, 2);
  w.begin_delay(1, 1);
  w.action("post_message", script_writer::arg("string", "inner"));
  w.end_delay();
  w.end_delay();
  w.begin_delay(5, 5);
  w.action("post_message", script_writer::arg("string", "five"));
  w.end_delay();
  w.begin_delay(10, 10);
  w.action("post_message", script_writer::arg("string", "ten"));
  w.action("object_remove", script_writer::arg("object", "1f"));
  w.end_delay();
  w.begin_delay(4, 1);  // a max below the min gives the min
  w.action("post_message", script_writer::arg("string", "four"));
  w.end_delay();
  w.end_script();
  ASSERT_EQ(load(w), 1);
  const std::vector<script_action_node*> actions = actions_of(script_table_first(SCRIPT_LIST_WAITING));
  ASSERT_EQ(actions.size(), 6u);
  // The delay of 1 s inside the one of 2 s gives 2000 + 1000 = 3000 ms. Once both have ended the
  // base is 0 again, so the 5 s delay gives 5000 and not 8000. The list keeps the order of the
  // file and is not sorted by time: 4000 comes last.
  const int32_t due[] = {0, 3000, 5000, 10000, 10000, 4000};
  for (size_t i = 0; i < actions.size(); ++i) EXPECT_EQ(actions[i]->delay_ms, due[i]) << i;
  EXPECT_STREQ(actions[1]->args[0]->value_as_string(), "inner");
  EXPECT_EQ(actions[4]->args[0]->value_as_handle(), 0x1fu);
}

TEST_F(script_load, a_random_delay_stays_within_its_bounds) {
  script_writer w;
  w.begin_script(TRUE_FLAG.c_str());
  // The delay is drawn while loading and stored in the action, so twenty actions give twenty
  // draws. Both bounds are exact in binary, so they become 1500 and 2250 ms without rounding, and
  // both ends are allowed.
  for (int i = 0; i < 20; ++i) {
    w.begin_delay(1.5f, 2.25f);
    w.action("post_message", script_writer::arg("string", "x"));
    w.end_delay();
  }
  w.end_script();
  ASSERT_EQ(load(w), 1);
  for (const script_action_node* a : actions_of(script_table_first(SCRIPT_LIST_WAITING))) {
    EXPECT_GE(a->delay_ms, 1500);
    EXPECT_LE(a->delay_ms, 2250);
  }
}

TEST_F(script_load, repeat_counts_read_decimal_hexadecimal_and_octal) {
  // The prefix picks the base, as strtol does with base 0: "0x10" is 16 and "010" is 8. A null
  // text means the script states no count, which gives 0, and -1 passes through unchanged.
  const struct {
    const char* text;
    int32_t count;
  } cases[] = {{nullptr, 0}, {"0x10", 16}, {"010", 8}, {"3", 3}, {"-1", -1}};
  script_writer w;
  for (const auto& c : cases) {
    w.begin_script(TRUE_FLAG.c_str(), c.text);
    w.end_script();
  }
  ASSERT_EQ(load(w), 5);
  // The waiting list keeps the order of the file, so the scripts can be walked in step with the
  // cases.
  const triggered_script* s = script_table_first(SCRIPT_LIST_WAITING);
  for (const auto& c : cases) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->repeat_count, c.count) << (c.text ? c.text : "(none)");
    // A group id of -1 marks a script outside any managed group.
    EXPECT_EQ(s->group_id, -1);
    s = script_table_next(const_cast<triggered_script*>(s));
  }
}

TEST_F(script_load, managed_groups_take_new_ids_and_keep_them_through_plain_groupings) {
  // Adding a group beforehand does two things: the file's new group has to take the next id, and
  // the disabled element further down names a group that already exists.
  const int before = script_group_add("test_group_before");
  script_writer w;
  w.begin("managed", "test_mission_new");
  w.begin_script(TRUE_FLAG.c_str());
  w.end_script();
  // The plain group sits inside the managed one, and its script must still get the managed group's
  // id.
  w.begin("group");
  w.begin_script(TRUE_FLAG.c_str());
  w.end_script();
  w.end();
  w.end();
  w.begin("ref");
  w.begin_script(TRUE_FLAG.c_str());
  w.end_script();
  w.end();
  w.begin_script(TRUE_FLAG.c_str(), nullptr, true);  // disabled: not read at all
  w.end_script();
  w.begin("managed", "test_group_before");
  w.raw("<disabled/>");
  w.begin_script(TRUE_FLAG.c_str());
  w.end_script();
  w.end();
  // Three of the five scripts are built: the one directly in the managed group, the one in the
  // plain group inside it and the one under "ref". The disabled script and the one in the disabled
  // group are skipped, and neither counts as a drop.
  ASSERT_EQ(load(w), 3);
  const int id = script_group_find("test_mission_new");
  EXPECT_EQ(id, before + 1);
  EXPECT_STREQ(script_group_name(id), "test_mission_new");
  // Names are compared without regard to case, so this is a duplicate and gets no id.
  EXPECT_EQ(script_group_add("TEST_MISSION_NEW"), -1);
  ASSERT_EQ(script_table_count(SCRIPT_LIST_INACTIVE), 2);
  for (triggered_script* s = script_table_first(SCRIPT_LIST_INACTIVE); s; s = script_table_next(s))
    EXPECT_EQ(s->group_id, id);
  EXPECT_EQ(script_table_count(SCRIPT_LIST_WAITING), 1);
  EXPECT_TRUE(g_dropped.empty());
}

TEST_F(script_load, variables_keep_their_first_slot_and_the_table_ends_at_128) {
  script_writer w;
  w.var("target");
  w.var("TARGET");
  // "target" has slot 0 and its repeat uses up 1, so these names take 2 to 127, the last of the
  // 128 slots. The next name would need slot 128 and gets none.
  for (int i = 0; i < 126; ++i) w.var(("v" + std::to_string(i)).c_str());
  w.var("past_the_end");  // the 129th declaration
  w.begin_script(TRUE_FLAG.c_str());
  w.action("post_message", script_writer::arg("string", "a"), "target");
  // An undeclared result variable does not drop the script; the action is kept with slot -1.
  w.action("post_message", script_writer::arg("string", "b"), "undeclared");
  w.end_script();
  ASSERT_EQ(load(w), 1);
  EXPECT_EQ(script_variable_slot("target"), 0);
  EXPECT_EQ(script_variable_slot("v0"), 2);  // the repeated name used a number up
  EXPECT_EQ(script_variable_slot("v125"), 127);
  EXPECT_EQ(script_variable_slot("past_the_end"), -1);
  const std::vector<script_action_node*> actions = actions_of(script_table_first(SCRIPT_LIST_WAITING));
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0]->variable_slot, 0);
  EXPECT_EQ(actions[1]->variable_slot, -1);
  // The names are the file's own: the next file knows none of them, while slots keep counting.
  script_writer next;
  next.var("second_file");
  ASSERT_EQ(load(next), 0);
  EXPECT_EQ(script_variable_slot("target"), -1);
  EXPECT_EQ(script_variable_slot("second_file"), -1);  // slot 129 is beyond the 128
}

TEST_F(script_load, a_territory_reads_its_files_until_one_fails_and_at_most_192) {
  scratch_dir dir;
  cf_init(dir.path.c_str());
  EXPECT_TRUE(world_load_territory_scripts("terr_empty.zvkterr"));  // no files: nothing to read
  // One file more than the limit of 192, so the last has to stay unread while the load still
  // reports success.
  for (int i = 0; i < 193; ++i) {
    script_writer w;
    w.begin_script(TRUE_FLAG.c_str());
    w.end_script();
    char name[64];
    std::snprintf(name, sizeof name, "terr_a_%03d.scriptx", i);
    // The name is joined on without a separator, so dir.path has to end in one. The temporary
    // stream closes at the end of the statement, and the file is complete before it is read.
    std::ofstream(dir.path + name) << w.text();
  }
  script_load_totals_clear();
  EXPECT_TRUE(world_load_territory_scripts("terr_a.zvkterr"));
  EXPECT_EQ(script_load_totals().files, SCRIPT_TERRITORY_FILES_MAX);
  EXPECT_EQ(script_table_count(SCRIPT_LIST_WAITING), SCRIPT_TERRITORY_FILES_MAX);
  // Empties the table and gives back the 192 scripts before the second territory is tried.
  script_table_release_all();

  std::ofstream(dir.path + "terr_b_1.scriptx") << script_writer(false).text();
  std::ofstream(dir.path + "terr_b_2.scriptx") << script_writer(false).text();
  script_load_totals_clear();
  EXPECT_FALSE(world_load_territory_scripts("terr_b.zvkterr"));
  // Both files lack the version element, so a total of 1 shows that the refused file is counted
  // and the second was not opened.
  EXPECT_EQ(script_load_totals().files, 1);  // the first refusal stops the reading
  EXPECT_NE(std::string(thread_scratch_text()).find("no \"version\" element"), std::string::npos);
  cf_shutdown();
}

}  // namespace
