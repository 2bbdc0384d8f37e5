// The mission table: its reader (every field of a row, the groups it registers, the rows and fields
// it refuses) and the queries over its rows, the campaign's completion among them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mission_flow.h"
#include "base/message.h"
#include "base/xtbl.h"

namespace {

// A group registration as the game's: a name keeps its first id.
std::vector<std::string> g_groups;
// The id is the position in g_groups, so a name seen before returns its old id and adds nothing.
// The tests can therefore compare the whole vector to learn what was registered and in which
// order.
int32_t register_group(const char* name) {
  for (size_t i = 0; i < g_groups.size(); ++i)
    if (g_groups[i] == name) return static_cast<int32_t>(i);
  g_groups.emplace_back(name);
  return static_cast<int32_t>(g_groups.size() - 1);
}
// A negative id tells the reader that the group was refused.
int32_t refuse_group(const char*) { return -1; }

// Looks a name up without adding it, so a check cannot change the list it checks. It returns -2
// for an unknown name because a record uses -1 for "no group", and a missing registration would
// otherwise compare equal to that.
int32_t group_id(const char* name) {
  for (size_t i = 0; i < g_groups.size(); ++i)
    if (g_groups[i] == name) return static_cast<int32_t>(i);
  return -2;
}

// Three rows: one with nearly all fields set, one that starts from a list of groups, and one with
// only a name, which shows the defaults. The literals join without line breaks, so the XML is a
// single line.
constexpr const char* FIXTURE =
    "<root><Table>"
    "<Mission><Name>raid_the_fort</Name><Mode>fmc</Mode><Kind>2</Kind><Flags_Word>8</Flags_Word><Unlocked>true</"
    "Unlocked>"
    "<Start_Mode>groups</Start_Mode><Start_Group>fort_start</Start_Group>"
    "<Checkpoint_Group>fort_checkpoint</Checkpoint_Group><Resource_Reservation>fort_troops</Resource_Reservation>"
    "<District>north</District><Reward>500</Reward><Bonus_Multiplier>1.5</Bonus_Multiplier>"
    "<No_Checkpoint>true</No_Checkpoint><Keep_Fade>yes</Keep_Fade>"
    "<Critical_Area_Message>MISS_FORT_LEAVE</Critical_Area_Message>"
    "<Critical_Area_Voice_Line>fort_come_back</Critical_Area_Voice_Line><Persona_Set>fort_voices</Persona_Set>"
    "</Mission>"
    "<Mission><Name>satellite_sweep</Name><Mode>ants vs mag</Mode><Kind>3</Kind><Start_Mode>LIST</Start_Mode>"
    "<Group_List><Group>sweep_a</Group><Group>sweep_b</Group></Group_List></Mission>"
    "<Mission><Name>plain</Name></Mission>"
    "</Table></root>";

class mission_table : public ::testing::Test {
 protected:
  // The mission table is global, and the clear before each test also removes what tests outside
  // this fixture may have left.
  void SetUp() override {
    missions_clear();
    mission_flow_reset();
    g_groups.clear();
  }
  void TearDown() override {
    missions_clear();
    mission_flow_reset();
  }
  // Returns false both for text that is not a table and for a table that is refused. The tree is
  // closed before the caller looks at any mission, so the records must not depend on it, and the
  // refusal reason has to survive the close as well.
  static bool read(const std::string& text, mission_group_register_fn reg = register_group) {
    xml_node* table = xtbl_open_text(text.c_str());
    if (!table) return false;
    const bool ok = missions_read(table, "fixture.xtbl", reg);
    xtbl_close(table);
    return ok;
  }
};

TEST_F(mission_table, a_row_keeps_every_field_and_registers_its_groups) {
  ASSERT_TRUE(read(FIXTURE)) << thread_scratch_text();
  ASSERT_EQ(mission_count(), 3);
  // The lookup ignores case, and the rows keep the order of the text, so the first row is index 0.
  const mission_record* fort = mission_from_name("RAID_the_fort");
  ASSERT_EQ(fort, mission_at(0));
  EXPECT_EQ(fort->mode, 5);
  EXPECT_EQ(fort->kind, MISSION_KIND_VEHICLE_SWITCH);
  // The Unlocked field alone sets this bit. Flags_Word is kept apart in flags_word, where its 8 is
  // checked further down.
  EXPECT_EQ(fort->flags, MISSION_FLAG_UNLOCKED);
  EXPECT_EQ(fort->started, 0);
  EXPECT_EQ(fort->start_mode, MISSION_START_TWO_GROUPS);
  EXPECT_EQ(fort->start_group, group_id("fort_start"));
  EXPECT_EQ(fort->checkpoint_group, group_id("fort_checkpoint"));
  // The "groups" start uses the start and checkpoint groups, so the list stays empty.
  EXPECT_EQ(fort->group_count, 0);
  EXPECT_STREQ(fort->resource_reservation, "fort_troops");
  EXPECT_STREQ(fort->district, "north");
  EXPECT_EQ(fort->reward, 500);
  EXPECT_FLOAT_EQ(fort->bonus_multiplier, 1.5f);
  EXPECT_TRUE(fort->no_checkpoint);
  EXPECT_TRUE(fort->keep_fade);
  EXPECT_STREQ(fort->critical_area_message, "MISS_FORT_LEAVE");
  EXPECT_STREQ(fort->critical_area_voice_line, "fort_come_back");
  EXPECT_STREQ(fort->persona_set, "fort_voices");
  EXPECT_EQ(fort->flags_word, 8);
  // The table has no field for the start node, so a row just read carries the value for "none".
  EXPECT_EQ(fort->start_node, 0xffffffffu);

  const mission_record* sweep = mission_at(1);
  EXPECT_EQ(sweep->mode, 3);
  EXPECT_EQ(sweep->kind, MISSION_KIND_SATELLITE);
  EXPECT_EQ(sweep->flags, 0);
  // "LIST" in the text is accepted, so the start mode ignores case too.
  EXPECT_EQ(sweep->start_mode, MISSION_START_GROUP_LIST);
  // Stops the test here on a wrong count, before the entries are used.
  ASSERT_EQ(sweep->group_count, 2);
  EXPECT_EQ(sweep->group_list[0], group_id("sweep_a"));
  EXPECT_EQ(sweep->group_list[1], group_id("sweep_b"));

  // The defaults: mode "default", a plain kind, the start group of the mission's own name.
  const mission_record* plain = mission_at(2);
  EXPECT_EQ(plain->mode, 0);
  EXPECT_EQ(plain->kind, MISSION_KIND_PLAIN);
  EXPECT_EQ(plain->start_group, group_id("plain"));
  // Unlike the start group, the checkpoint group has no fallback to the mission's name.
  EXPECT_EQ(plain->checkpoint_group, -1);
  EXPECT_FLOAT_EQ(plain->bonus_multiplier, 1.0f);
  EXPECT_EQ(mission_index_from_name("nowhere"), -1);

  // Every mission name is a group, beside the groups the rows name.
  EXPECT_EQ(g_groups, (std::vector<std::string>{"raid_the_fort", "fort_start", "fort_checkpoint", "satellite_sweep",
                                                "sweep_a", "sweep_b", "plain"}));
}

// A refused row refuses the table: the reason names the file, the row (from 1) and the field, the
// rows loaded before stay and no group is registered.
TEST_F(mission_table, a_bad_row_refuses_the_table_with_file_row_and_field) {
  const std::string good = "<Mission><Name>a</Name></Mission>";
  // A lambda called on the spot, so the built text can be const. The loop includes MISSIONS_MAX
  // and so makes one row too many: with room for 32, the row for i = 32 is row 33 and is the one
  // refused.
  const std::string full = [] {
    std::string rows;
    for (int i = 0; i <= MISSIONS_MAX; ++i) rows += "<Mission><Name>m" + std::to_string(i) + "</Name></Mission>";
    return rows;
  }();
  // One group more than the eight a row can list.
  std::string nine_groups;
  for (int i = 0; i < 9; ++i) nine_groups += "<Group>g" + std::to_string(i) + "</Group>";
  // Some refusals rest on small details. "A" repeats "a" because names ignore case, 1e39 is beyond
  // the range of a float, and a name of MISSION_NAME_SIZE characters leaves no room for its
  // terminator. The full table is refused at row 33 although three fixture rows are already
  // loaded. Were new rows counted on top of those, row 30 would fail, so a read is measured on its
  // own.
  struct refusal {
    const char* label;
    std::string rows;
    const char* reason;
  } cases[] = {
      {"no name", good + "<Mission><Mode>FMC</Mode></Mission>", "row 2 (line 1): Field \"Name\""},
      {"an empty name", "<Mission><Name></Name></Mission>", "row 1 (line 1): Field \"Name\""},
      {"an unknown mode", "<Mission><Name>b</Name><Mode>partytyme</Mode></Mission>",
       "row 1 (line 1): Field \"Mode\": \"partytyme\" is not a mission mode"},
      {"a kind of no row", good + "<Mission><Name>b</Name><Kind>1</Kind></Mission>",
       "row 2 (line 1): Field \"Kind\": 1 is not a mission kind"},
      {"a kind that does not parse", "<Mission><Name>b</Name><Kind>two</Kind></Mission>",
       "row 1 (line 1): Field \"Kind\": Could not parse \"two\""},
      {"a reward that does not parse", good + "<Mission><Name>b</Name><Reward>lots</Reward></Mission>",
       "row 2 (line 1): Field \"Reward\": Could not parse \"lots\""},
      {"a multiplier that does not parse", "<Mission><Name>b</Name><Bonus_Multiplier>1e39</Bonus_Multiplier></Mission>",
       "row 1 (line 1): Field \"Bonus_Multiplier\""},
      {"a flag that is no Boolean", "<Mission><Name>b</Name><Unlocked>maybe</Unlocked></Mission>",
       "row 1 (line 1): Field \"Unlocked\": \"maybe\" is not a Boolean value"},
      {"an unknown start mode", "<Mission><Name>b</Name><Start_Mode>all</Start_Mode></Mission>",
       "row 1 (line 1): Field \"Start_Mode\""},
      {"a list start without groups", "<Mission><Name>b</Name><Start_Mode>list</Start_Mode></Mission>",
       "row 1 (line 1): Field \"Group_List\""},
      {"nine groups", "<Mission><Name>b</Name><Group_List>" + nine_groups + "</Group_List></Mission>",
       "row 1 (line 1): Field \"Group_List\": more than 8 groups"},
      {"a repeated name", good + "<Mission><Name>A</Name></Mission>",
       "row 2 (line 1): Field \"Name\": \"A\" names row 1 already"},
      {"a name too long for its row", "<Mission><Name>" + std::string(MISSION_NAME_SIZE, 'n') + "</Name></Mission>",
       "row 1 (line 1): Field \"Name\""},
      {"a full table", full, "row 33 (line 1): the table holds at most 32 missions"},
  };
  // Each case starts from the same three loaded rows, so whatever a refused read disturbs shows up
  // against them.
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.label);
    missions_clear();
    g_groups.clear();
    ASSERT_TRUE(read(FIXTURE));
    const size_t groups = g_groups.size();
    EXPECT_FALSE(read("<root><Table>" + c.rows + "</Table></root>"));
    // Copied at once, since the scratch text is shared and a later call may overwrite it.
    const std::string reason = thread_scratch_text();
    EXPECT_NE(reason.find("The mission table \"fixture.xtbl\", "), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(mission_count(), 3);
    EXPECT_STREQ(mission_at(0)->name, "raid_the_fort");
    // Several cases put a good row before the bad one. The count would grow if groups were
    // registered row by row, so registration has to wait until the whole table has been accepted.
    EXPECT_EQ(g_groups.size(), groups);
  }

  // A group the registration refuses refuses the table with its field.
  missions_clear();
  // The row itself is valid here. The refusal comes from the registration, and the field named is
  // "Name" because the mission's own name is the group being registered.
  EXPECT_FALSE(read("<root><Table>" + good + "</Table></root>", refuse_group));
  EXPECT_NE(std::string(thread_scratch_text()).find("row 1 (line 1): Field \"Name\""), std::string::npos)
      << thread_scratch_text();
  // The table was empty before the read, and the refused row must not remain in it.
  EXPECT_EQ(mission_count(), 0);
}

TEST_F(mission_table, completion_is_asked_of_rows_of_the_table_only) {
  ASSERT_TRUE(read(FIXTURE));
  // mission_at hands out the stored record, so the change is seen by the queries below.
  mission_at(1)->flags |= MISSION_FLAG_DONE;
  // -1 is what mission_index_from_name returns for an unknown name, so that result can be passed
  // straight on. With three rows loaded, index 3 is the first unused one, and MISSIONS_MAX lies
  // past the capacity.
  const struct {
    int index;
    bool completed;
  } cases[] = {{-1, false}, {0, false}, {1, true}, {2, false}, {3, false}, {MISSIONS_MAX, false}};
  for (const auto& c : cases) EXPECT_EQ(mission_is_completed(c.index), c.completed) << c.index;
  EXPECT_EQ(missions_completed_count(), 1);
}

struct campaign_case {
  const char* label;
  std::vector<std::pair<bool, bool>> missions;  // {has a start node, done}
  bool completed;
};

// Only missions with a start node count, and the campaign is complete once every one of them is
// done (never while none has a node).
TEST(missions, the_campaign_completes_with_the_last_mission_that_has_a_start_node) {
  // In the fourth case the open mission has no start node and is skipped, and the two that have
  // one are done, so the campaign is complete. The second case has only done missions but no node,
  // and that does not count as complete.
  const campaign_case cases[] = {
      {"no missions", {}, false},
      {"done missions without a node", {{false, true}, {false, true}}, false},
      {"a node's mission still open", {{true, false}}, false},
      {"every node's mission done, one without a node open", {{true, true}, {false, false}, {true, true}}, true},
      {"one of two nodes' missions open", {{true, true}, {true, false}}, false},
  };
  for (const campaign_case& c : cases) {
    // Names repeat from case to case, so the rows of the case before have to go first.
    missions_clear();
    for (size_t i = 0; i < c.missions.size(); ++i) {
      // Builds a distinct name for each row: "ma" for index 0, "mb" for index 1.
      const char name[] = {'m', static_cast<char>('a' + i), '\0'};
      // mission_add returns the index of the new row, and the null check below ends the test
      // before a missing record is written to.
      mission_record* m = mission_at(mission_add(name, c.missions[i].second ? MISSION_FLAG_DONE : 0));
      ASSERT_NE(m, nullptr) << c.label;
      // Adding the index gives each mission a node value of its own. Rows that skip this line keep
      // the "none" they were added with.
      if (c.missions[i].first) m->start_node = 0x00120034u + static_cast<uint32_t>(i);
    }
    EXPECT_EQ(missions_campaign_completed(), c.completed) << c.label;
  }
  // This test does not use the fixture, so it empties the global table itself.
  missions_clear();
}

}  // namespace
