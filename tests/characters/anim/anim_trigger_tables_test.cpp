// The trigger readers of an "Anim_file" record: prop triggers, IK entries, foley sounds, voice
// lines and the marker names.

#include "characters/anim/anim_trigger_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_lib.h"
#include "services/audio_services.h"
#include "tests/characters/anim/anim_table_fixture.h"

namespace {

// Holds the logged lines in a function-local static, because the debug sink is a plain function
// that receives only the text and has no access to a test object. The sink, the search below and
// read_record all share this one list.
std::vector<std::string>& trigger_lines() {
  static std::vector<std::string> lines;
  return lines;
}

// Copies the text into a std::string, so a line can still be searched after the logger reuses its
// buffer.
void trigger_line(const char* line) { trigger_lines().push_back(line); }

// Matches any part of a line, so a test may give only the fragment it cares about. It sees the
// lines of the latest read_record call alone, since each call empties the list first.
bool trigger_logged(const char* text) {
  for (const std::string& line : trigger_lines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Runs `read` over the one record of `record_text` into a fresh row; the lines it logged are kept.
template <typename Reader>
anim_action_info read_record(const std::string& record_text, Reader read) {
  // Every call starts from a new row, so the counts and pointers in a returned row come from that
  // one read, even though the entry tables behind them keep growing.
  anim_action_info row;
  row.name = "test.anim";
  // The reader expects a record node, not a document, so the text is wrapped in root and Table and
  // the table's first child is passed on.
  xml_node* table = xtbl_open_text(("<root><Table>" + record_text + "</Table></root>").c_str());
  EXPECT_NE(table, nullptr);
  table_problems problems{"animation file table", "test"};
  // Emptied before the sink is installed. A test that reads twice must therefore check the first
  // read's messages before it starts the second.
  trigger_lines().clear();
  debug_set_sink(trigger_line);
  read(table->child, row, problems);
  // The sink is removed once the read is done, so later output of the test does not end up in the
  // kept lines.
  debug_set_sink(nullptr);
  xtbl_close(table);
  // Tests follow the row's entry pointers after the document has been closed, so entries must live
  // in the trigger tables and hold no pointers into the XML.
  return row;
}

// The trigger tables outlive a single read, so they are cleared on both sides of each test. Totals
// such as 3 or 496 entries hold only when counting starts from zero. The audio services are reset
// as well, because the foley test replaces functions in them.
class anim_trigger_test : public testing::Test {
 protected:
  void SetUp() override { anim_trigger_tables_clear(); }
  void TearDown() override {
    anim_trigger_tables_clear();
    audio_services_reset();
  }
};

// Builds one IK record. A null blend leaves the Blend element out altogether, which is a different
// input from a Blend of "0".
std::string ik(const char* enable, const char* location, int frame, const char* blend) {
  std::string text = std::string("<IK><Enable>") + enable + "</Enable><Location>" + location + "</Location><Frame>" +
                     std::to_string(frame) + "</Frame>";
  if (blend) text += std::string("<Blend>") + blend + "</Blend>";
  return text + "</IK>";
}

// Four entries go in and three come out. Blend 15 is stored as a rate of 2.0, while both an
// explicit 0 and a missing Blend give 0.0.
TEST_F(anim_trigger_test, ik_blend_rates_locations_and_frame_order) {
  anim_action_info row = read_record("<Anim_file><ID>grab</ID><IKs>" + ik("True", "Left Hand", 3, "15") +
                                         ik("false", "Right Foot", -2, "0") + ik("TRUE", "Right Hand", 10, nullptr) +
                                         ik("True", "left hand", 11, "5") + "</IKs></Anim_file>",
                                     anim_read_ik_entries);
  ASSERT_EQ(row.ik_count, 3);
  EXPECT_EQ(anim_ik_entry_count(), 3);
  const anim_ik_entry* e = row.ik_entries;
  EXPECT_EQ(e[0].enable, 1);
  EXPECT_EQ(e[0].location, IK_LEFT_HAND);
  EXPECT_EQ(e[0].frame, 3);
  EXPECT_FLOAT_EQ(e[0].blend_rate, 2.0f);
  EXPECT_EQ(e[1].enable, 0);
  EXPECT_EQ(e[1].location, IK_RIGHT_FOOT);
  EXPECT_EQ(e[1].frame, -2);
  EXPECT_FLOAT_EQ(e[1].blend_rate, 0.0f);
  EXPECT_FLOAT_EQ(e[2].blend_rate, 0.0f);
  // Frame -2 follows frame 3, which breaks the order. This is only reported: the entry stays in
  // its place, and the entries are not sorted. The message names the record by its ID, "grab", not
  // by the row's name.
  EXPECT_TRUE(trigger_logged("IK entry for grab are not ordered based on frames"));
  // Location names are matched with case, so "left hand" is unknown although "Left Hand" is
  // accepted. Unlike an entry out of order, this one is dropped, which is why the count is 3.
  EXPECT_TRUE(trigger_logged("ik location left hand doesn't exist"));
}

// Builds one prop record. The frame is passed as text, and the last argument is raw XML for the
// optional child and destination elements.
std::string prop(const char* owner, const char* type, const char* action, const char* frame,
                 const std::string& more = "") {
  return std::string("<Prop><Owner>") + owner + "</Owner><Type>" + type + "</Type><Action>" + action +
         "</Action><Frame>" + frame + "</Frame>" + more + "</Prop>";
}

TEST_F(anim_trigger_test, prop_triggers_read_their_names_case_sensitively) {
  anim_action_info row =
      read_record("<Anim_file><Props>" +
                      prop("Item", "clip", "Move", "-4",
                           "<Owner_Child>scope</Owner_Child><Dest_Owner>World</Dest_Owner><Dest_Tag>(Named)</Dest_Tag>"
                           "<Dest_Tag_Name>hand-l</Dest_Tag_Name>") +
                      prop("item", "Clip", "create", "2", "<Dest_Tag>mainhand</Dest_Tag>") +
                      prop("Self", "Back", "Delete", "1") + "<Prop><Owner>Self</Owner></Prop></Props></Anim_file>",
                  anim_read_prop_triggers);
  // Of the four records, the last has only an Owner. It lacks the required Type, so it is reported
  // and not stored.
  ASSERT_EQ(row.prop_trigger_count, 3);
  const prop_trigger& p = row.prop_triggers[0];
  EXPECT_EQ(p.owner, PROP_OWNER_ITEM);
  EXPECT_EQ(p.owner_child, 3);
  EXPECT_EQ(p.type, 1);
  EXPECT_EQ(p.action, PROP_ACTION_MOVE);
  EXPECT_EQ(p.frame, -4);
  EXPECT_EQ(p.dest_owner, PROP_OWNER_WORLD);
  // No destination child was written, and an absent name is stored as -1, the same value an
  // unknown name gets.
  EXPECT_EQ(p.dest_owner_child, -1);
  EXPECT_EQ(p.dest_tag, PROP_TAG_NAMED);
  EXPECT_STREQ(p.dest_tag_name, "hand-l");
  // A record whose names are all unknown is still kept, with -1 in each field that failed. Code
  // that runs these triggers must therefore expect -1 in owner, type, action and tag.
  const prop_trigger& unknown = row.prop_triggers[1];
  EXPECT_EQ(unknown.owner, -1);
  EXPECT_EQ(unknown.type, -1);
  EXPECT_EQ(unknown.action, -1);
  EXPECT_EQ(unknown.dest_tag, -1);
  for (const char* text : {"prop trigger owner: item doesn't exist", "prop trigger type: Clip doesn't exist",
                           "prop trigger action: create doesn't exist", "prop trigger tag: mainhand doesn't exist",
                           "Could not find required attribute Prop:Type."})
    EXPECT_TRUE(trigger_logged(text)) << text;
  // The third record lands at index 2, right after the one with the unknown names, which shows
  // that the bad record kept its slot.
  EXPECT_EQ(row.prop_triggers[2].type, 19);
}

// Only the owner is unknown here. The type and action are valid names, so no later lookup failure
// writes its own message over the one being checked.
TEST_F(anim_trigger_test, an_unknown_owner_leaves_its_text_in_the_message_buffer) {
  read_record("<Anim_file><Props>" + prop("Hand", "ammo", "Create", "0") + "</Props></Anim_file>",
              anim_read_prop_triggers);
  EXPECT_NE(strstr(thread_scratch_text(), "prop trigger owner: Hand doesn't exist"), nullptr) << thread_scratch_text();
}

// Checks two limits: one animation keeps the first eight triggers, and all animations together
// share a table of 500.
TEST_F(anim_trigger_test, an_animation_keeps_eight_prop_triggers_and_the_table_five_hundred) {
  std::string props;
  for (int i = 0; i < 10; ++i) props += prop("Self", "ammo", "Create", std::to_string(i).c_str());
  anim_action_info row = read_record("<Anim_file><Props>" + props + "</Props></Anim_file>", anim_read_prop_triggers);
  EXPECT_EQ(row.prop_trigger_count, PROP_TRIGGERS_PER_ANIM_MAX);
  // Frames were written as 0 to 9, so frame 7 in the last slot shows that the first eight were
  // kept in order and the last two were cut.
  EXPECT_EQ(row.prop_triggers[7].frame, 7);
  EXPECT_TRUE(trigger_logged("More than 8 prop triggers on one animation"));
  props.clear();
  for (int i = 0; i < 8; ++i) props += prop("Self", "ammo", "Create", "1");
  // Starts at 1 because the read above already stored eight triggers. With 61 more reads that
  // makes 62 x 8 = 496, four short of the limit.
  for (int i = 1; i < 62; ++i)
    read_record("<Anim_file><Props>" + props + "</Props></Anim_file>", anim_read_prop_triggers);
  EXPECT_EQ(prop_trigger_count(), 496);
  row = read_record("<Anim_file><Props>" + props + "</Props></Anim_file>", anim_read_prop_triggers);
  // A read that hits the limit is cut short, not refused: 496 + 4 = 500, so this row gets four of
  // its eight triggers.
  EXPECT_EQ(row.prop_trigger_count, 4);
  EXPECT_EQ(prop_trigger_count(), PROP_TRIGGERS_MAX);
  EXPECT_TRUE(trigger_logged("The prop trigger table is full (500 entries)"));
  row = read_record("<Anim_file><Props>" + props + "</Props></Anim_file>", anim_read_prop_triggers);
  EXPECT_EQ(row.prop_trigger_count, 0);
  // With no room left the row gets a null pointer and a count of 0, not a pointer past the end of
  // the table.
  EXPECT_EQ(row.prop_triggers, nullptr);
}

// Stands in for the audio lookup. A known name gets its length as id, so "steps" becomes 5 and a
// test can tell that the id came from here. A failure returns a negative code, and for "unknown"
// it also sets the id to -1.
int known_foley(const char* name, int* id) {
  if (!name) return -100;
  if (strcmp(name, "unknown") == 0) {
    *id = -1;
    return -109;
  }
  *id = static_cast<int>(strlen(name));
  return 0;
}

// Knows one line only. Its id 0x8003 is 32771, above the signed 16-bit maximum of 32767, so the
// test also shows that such an id is stored without turning negative.
int line_of(const char* name) { return strcmp(name, "hello") == 0 ? 0x8003 : -1; }

TEST_F(anim_trigger_test, foley_sounds_and_voice_lines_take_their_ids_from_audio) {
  audio_services_get().foley_get_id = known_foley;
  audio_services_get().voice_line_find = line_of;
  anim_action_info row = read_record(
      "<Anim_file><Sounds><Sound><Frame>15</Frame><Looping>True</Looping><Foley>steps</Foley></Sound>"
      "<Sound><Frame>-3</Frame></Sound><Sound><Frame>1</Frame><Foley>unknown</Foley></Sound>"
      "<Sound><Frame>40000</Frame></Sound></Sounds></Anim_file>",
      anim_read_foley_sounds);
  // Four sounds are given, but the one at frame 40000 is reported as outside the range and
  // dropped.
  ASSERT_EQ(row.foley_count, 3);
  EXPECT_EQ(row.foley_sounds[0].frame, 15);
  EXPECT_EQ(row.foley_sounds[0].looping, 1);
  EXPECT_EQ(row.foley_sounds[0].foley_id, 5);
  EXPECT_EQ(row.foley_sounds[1].frame, -3);
  // A sound without a Foley element and one with an unknown name both end up with id -1 and both
  // stay in the list.
  EXPECT_EQ(row.foley_sounds[1].foley_id, -1);
  EXPECT_EQ(row.foley_sounds[2].foley_id, -1);
  EXPECT_TRUE(trigger_logged("The foley sound \"unknown\" is not known"));
  EXPECT_TRUE(trigger_logged("The frame 40000 is outside"));
  row = read_record(
      "<Anim_file><Voice_Lines><Voice_Line><Frame>-1</Frame><Line>hello</Line></Voice_Line>"
      "<Voice_Line><Frame>2</Frame><Line>bye</Line></Voice_Line><Voice_Line><Frame>3</Frame></Voice_Line>"
      "</Voice_Lines></Anim_file>",
      anim_read_voice_triggers);
  ASSERT_EQ(row.voice_count, 3);
  EXPECT_EQ(row.voice_lines[0].frame, -1);
  EXPECT_EQ(row.voice_lines[0].line, 0x8003);
  // A voice line that audio does not know and one without a Line element are both kept with -1, so
  // the count stays 3.
  EXPECT_EQ(row.voice_lines[1].line, -1);
  EXPECT_EQ(row.voice_lines[2].line, -1);
  // An animation without voice lines must give a null pointer along with the zero count.
  row = read_record("<Anim_file/>", anim_read_voice_triggers);
  EXPECT_EQ(row.voice_count, 0);
  EXPECT_EQ(row.voice_lines, nullptr);
}

// The numbers run from 0 to 19. Matching is exact, so "Back" is 19 but "back" is -1, and a null
// name gives -1 instead of being read.
TEST(prop_trigger_types, twenty_names_matched_with_case) {
  EXPECT_EQ(prop_trigger_type_from_name("ammo"), 0);
  EXPECT_EQ(prop_trigger_type_from_name("code-designated"), 5);
  EXPECT_EQ(prop_trigger_type_from_name("Back"), 19);
  EXPECT_EQ(prop_trigger_type_from_name("back"), -1);
  EXPECT_EQ(prop_trigger_type_from_name(nullptr), -1);
}

}  // namespace

namespace {

using anim_marker_table_test = anim_tables_test;

std::string trigger_names(const char* const* names, int count) {
  std::string records;
  for (int i = 0; i < count; ++i) records += std::string("<Trigger><Name>") + names[i] + "</Name></Trigger>";
  return records;
}

// Loads the marker names twice, first the full standard list and then just two names, to separate
// a standard marker's fixed position from the index it resolves to.
TEST_F(anim_marker_table_test, the_standard_names_resolve_and_a_name_never_added_is_minus_one) {
  anim_lib_reset_tables();
  write_anim_table("anim_triggers.xtbl", trigger_names(ANIM_STANDARD_MARKER_NAMES, ANIM_STANDARD_MARKER_COUNT));
  ASSERT_TRUE(anim_triggers_load()) << thread_scratch_text();
  EXPECT_EQ(anim_standard_marker_count(), ANIM_STANDARD_MARKER_COUNT);
  for (int i = 0; i < ANIM_STANDARD_MARKER_COUNT; ++i)
    EXPECT_EQ(anim_standard_marker(i), anim_marker_name_find(ANIM_STANDARD_MARKER_NAMES[i])) << i;
  EXPECT_EQ(anim_standard_marker(2), anim_marker_name_find("left-foot"));
  EXPECT_GE(anim_standard_marker(27), 0);

  anim_lib_reset_tables();
  const char* few[] = {"left-foot", "camera"};
  write_anim_table("anim_triggers.xtbl", trigger_names(few, 2));
  ASSERT_TRUE(anim_triggers_load());
  // The result is the name's index in the loaded table, not its standard position: "left-foot" is
  // standard marker 2 but comes first in this file, so it gives 0, and "camera", standard marker
  // 20, gives 1.
  EXPECT_EQ(anim_standard_marker(2), 0);
  EXPECT_EQ(anim_standard_marker(20), 1);
  // Standard marker 0 is not among the two loaded names, so it gives -1. The successful lookups of
  // the first load must not survive the reset.
  EXPECT_EQ(anim_standard_marker(0), -1);
  EXPECT_EQ(anim_standard_marker(28), -1);
  anim_lib_reset_tables();
}

// Markers are written in frames and stored in ticks, at 160 ticks a frame: frame 15 becomes 2400
// and frame 30 becomes 4800.
TEST_F(anim_marker_table_test, markers_land_at_the_frame_times_160_ticks) {
  anim_lib_reset_tables();
  const char* names[] = {"left-foot", "right-foot"};
  write_anim_table("anim_triggers.xtbl", trigger_names(names, 2));
  write_anim_table("anim_files.xtbl",
                   anim_files_table("<Anim_file>" + anim_field("walk.anim") +
                                    "<Triggers><Trigger><Name>left-foot</Name><Frame>15</Frame></Trigger>"
                                    "<Trigger><Name>right-foot</Name><Frame>30</Frame></Trigger>"
                                    "<Trigger><Name>nobody</Name><Frame>3</Frame></Trigger></Triggers></Anim_file>"));
  // Both table files have to be written before this call, since the markers of an animation refer
  // to names from the trigger table.
  ASSERT_TRUE(anim_set_tables_reload(-1)) << thread_scratch_text();
  const anim_action_info* row = anim_action_info_find("walk");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->anim_index, anim_find("walk.anim"));
  // Three triggers were written, but "nobody" is not in the trigger table, so it adds no marker.
  EXPECT_EQ(anim_marker_count(row->anim_index), 2);
  EXPECT_EQ(anim_marker_time(anim_marker_name_find("left-foot"), row->anim_index, 0), 15 * 160);
  EXPECT_EQ(anim_marker_time(anim_marker_name_find("right-foot"), row->anim_index, 0), 30 * 160);
  anim_lib_reset_tables();
}

}  // namespace
