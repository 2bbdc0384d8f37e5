// The activity, district and delivery tables: fixture rows and what each gives, the rejected
// records named with their file and row and refused by the data tool's check, a package's records
// given back, and the game's lookups over the demo content.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "activities/activity_manager.h"
#include "activities/activity_records.h"
#include "activities/activity_types.h"
#include "app/table_check.h"
#include "audio/voice_lines.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "game/activity_services_wiring.h"
#include "game/audio_services_wiring.h"
#include "services/activity_services.h"
#include "tests/build_paths.h"
#include "world/districts.h"
#include "world/level_objects/activity_stand_ins.h"
#include "world/level_objects/activity_tables.h"

namespace {

// The handles SetUp registers as "harbour" and "hills". The tables name districts by text, while
// the list tests look them up by these values.
constexpr uint32_t HARBOUR = 0x20;
constexpr uint32_t HILLS = 0x21;

std::string table_text(const std::string& records) { return "<root><Table>" + records + "</Table></root>"; }

// A file that can't be opened gives an empty string rather than an error, so callers have to check
// the text or the table opened from it.
std::string content(const char* file) {
  std::ifstream in(build_paths::source_dir() + "/content/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A complete record of that name with one field replaced (or added) by `extra`'s elements; a
// field named in `without` is left out.
std::string record(const char* name, const std::string& extra = "", const std::string& without = "") {
  std::string r = "<base_activity>";
  if (without != "Name") r += std::string("<Name>") + name + "</Name>";
  // The four fields a record can't do without; a record holding just these and a name is accepted.
  const char* fields[][2] = {{"disabled", "False"},
                             {"control_limit", "0.5"},
                             {"korrid_reinforcement", "False"},
                             {"restoration_time", "At Init"}};
  // A default is dropped when its opening tag occurs anywhere in `extra`, so the field appears
  // once in the record. With `extra` "<disabled>yes</disabled>" the "False" row is skipped and the
  // other three stay.
  for (const auto& f : fields)
    if (without != f[0] && extra.find(std::string("<") + f[0] + ">") == std::string::npos)
      r += std::string("<") + f[0] + ">" + f[1] + "</" + f[0] + ">";
  return r + extra + "</base_activity>";
}

// The tables are global to the process, so the fixture empties them on both sides of each test.
// Its helpers build a small table in memory, hand it to a reader or a check and close it again;
// the tests then look at what the tables kept.
class activity_records : public ::testing::Test {
 protected:
  void SetUp() override {
    // Swallows the debug output while records are rejected on purpose; the tests take the reason
    // from thread_scratch_text() instead.
    debug_set_sink([](const char*) {});
    clear();
    district_stand_in_clear();
    ASSERT_TRUE(district_stand_in_add(HARBOUR, "harbour", true));
    ASSERT_TRUE(district_stand_in_add(HILLS, "hills", false));
    // The persona the records below name, for a game that knows its personas.
    ASSERT_NE(voice_persona_add("v", 0), nullptr);
  }
  void TearDown() override {
    voice_lines_clear();
    clear();
    district_stand_in_clear();
    // Removed last, so that the clearing above still runs with the silent sink.
    debug_set_sink(nullptr);
  }
  // Also called between the cases of a loop, where each case has to start from empty tables.
  // Districts and the voice persona are left alone, since the later cases still need them.
  static void clear() {
    activity_tables_clear_records();
    activity_spawn_table_clear();
    delivery_tables_clear();
  }
  // Reads the records as the named file (a package's variant for package >= 0); the records kept.
  static int read(int (*reader)(const xml_node*, int, const char*), const std::string& records, int package = -1,
                  const char* label = "fixture.xtbl") {
    xml_node* table = xtbl_open_text(table_text(records).c_str());
    // -1 marks text that doesn't parse, which keeps it apart from 0, a table that was read but
    // kept no record.
    if (!table) return -1;
    const int kept = reader(table, package, label);
    // The tree is gone before a test looks at the records, so whatever a reader keeps must not
    // point into it.
    xtbl_close(table);
    return kept;
  }
  static int read_data(const std::string& records, int package = -1) {
    return read(activity_tables_read_from, records, package);
  }
  // Separate from read() because the district lists' reader takes no package number.
  static int read_spawn(const std::string& lists) {
    xml_node* table = xtbl_open_text(table_text(lists).c_str());
    if (!table) return -1;
    const int kept = activity_spawn_table_read_from(table, "fixture.xtbl");
    xtbl_close(table);
    return kept;
  }
  // Runs the data tool's check of a file name over the text.
  static bool checked(const char* file, const std::string& records) {
    const table_check_fn check = table_check_find(file);
    // A file name without a check and text that doesn't parse also give false, so a refusal alone
    // doesn't prove that the check ran. Other expectations show the same file's check accepting a
    // good table.
    if (!check) return false;
    xml_node* table = xtbl_open_text(table_text(records).c_str());
    if (!table) return false;
    const bool ok = check(table, file);
    xtbl_close(table);
    return ok;
  }
};

// One record's fields as the reader keeps them.
TEST_F(activity_records, each_field_of_a_record_is_read_or_keeps_its_default) {
  // Each case adds its elements to a complete record. Accepted spellings differ by field: "true"
  // in lower case sets the korrid flag and "at start" the restoration flag, but the ratchet flag
  // takes exactly "True", and another spelling leaves it unset without rejecting the record.
  const struct {
    const char* what;
    std::string extra;
    int32_t min_cap, max_cap;
    uint32_t flags;
    int32_t music;
  } cases[] = {
      {"the defaults", "", 0, 3, 0, -1},
      {"caps in order", "<min_alert_cap>yellow</min_alert_cap><max_alert_cap>orange</max_alert_cap>", 1, 2, 0, -1},
      {"max below min resets both", "<min_alert_cap>red</min_alert_cap><max_alert_cap>yellow</max_alert_cap>", 0, 3, 0,
       -1},
      {"ratchet in lower case", "<ratchet_alert_level>true</ratchet_alert_level>", 0, 3, 0, -1},
      {"ratchet as True", "<ratchet_alert_level>True</ratchet_alert_level>", 0, 3, ACTIVITY_DATA_RATCHET_ALERT, -1},
      {"ratchet with more after True", "<ratchet_alert_level>Truely</ratchet_alert_level>", 0, 3, 0, -1},
      {"disabled, korrid and restoration at start",
       "<disabled>yes</disabled><korrid_reinforcement>true</korrid_reinforcement>"
       "<restoration_time>at start</restoration_time>",
       0, 3, ACTIVITY_DATA_DISABLED | ACTIVITY_DATA_KORRID_REINFORCEMENT | ACTIVITY_DATA_RESTORE_AT_START, -1},
      {"layer at start, at init", "<layer_load_time>At Start</layer_load_time>", 0, 3, ACTIVITY_DATA_LAYER_AT_START,
       -1},
      {"vehicles reserved at start",
       "<reservation_info><vehicle_group>none</vehicle_group><reserve_at_start>At Start</reserve_at_start>"
       "</reservation_info>",
       0, 3, ACTIVITY_DATA_VEHICLES_AT_START, -1},
      {"light music", "<music_info><music_intensity>Light</music_intensity></music_info>", 0, 3, 0,
       ACTIVITY_MUSIC_LIGHT},
      {"heavy music", "<music_info><music_intensity>Heavy</music_intensity></music_info>", 0, 3, 0,
       ACTIVITY_MUSIC_HEAVY},
      {"other music", "<music_info><music_intensity>Medium</music_intensity></music_info>", 0, 3, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    ASSERT_EQ(read_data(record("a", c.extra)), 1) << thread_scratch_text();
    // Stored as "a" and looked up as "A", so each case also goes through the lookup's disregard
    // for case.
    const activity_data* r = activity_data_find("A");
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->control_limit, 0.5f);
    EXPECT_EQ(r->min_alert_cap, c.min_cap);
    EXPECT_EQ(r->max_alert_cap, c.max_cap);
    // Compares the whole word instead of testing single bits, so a flag set by mistake fails the
    // case as well as one left out.
    EXPECT_EQ(r->flags, c.flags);
    EXPECT_EQ(r->music_intensity, c.music);
  }
}

// A record lacking a required field, or holding a bad one, is rejected and named once with its
// file, row and field; the table check refuses the table; the other records stay.
TEST_F(activity_records, a_rejected_record_is_named_with_file_row_and_field) {
  // A case either leaves a required field out through `without` or spoils one through `extra`.
  // Blocks such as reservation_info are optional, but once present they have required fields of
  // their own.
  const struct {
    std::string extra, without, field;
  } cases[] = {
      {"", "control_limit", "control_limit"},
      {"", "disabled", "disabled"},
      {"", "korrid_reinforcement", "korrid_reinforcement"},
      {"", "restoration_time", "restoration_time"},
      {"<control_limit>lots</control_limit>", "", "control_limit"},
      {"<disabled>maybe</disabled>", "", "disabled"},
      {"<reservation_info><reserve_at_start>At Start</reserve_at_start></reservation_info>", "", "vehicle_group"},
      {"<reservation_info><vehicle_group>g</vehicle_group></reservation_info>", "", "reserve_at_start"},
      {"<human_reservation_info><human_reserve_time>At Start</human_reserve_time></human_reservation_info>", "",
       "human_group"},
      {"<voice_info><reserve_at_start>At Start</reserve_at_start></voice_info>", "", "voice_type"},
      {"<voice_info><voice_type>v</voice_type></voice_info>", "", "reserve_at_start"},
      {"<music_info><special_score>s</special_score></music_info>", "", "music_intensity"},
      {"<min_alert_cap>purple</min_alert_cap>", "", "min_alert_cap"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field + (c.without.empty() ? " bad" : " missing"));
    clear();
    const std::string records = record("good") + "\n" + record("bad", c.extra, c.without);
    EXPECT_EQ(read_data(records), 1);
    // Exactly one in each round: a bad record is reported once, and the count must not carry over
    // from the round before.
    EXPECT_EQ(activity_records_problems(), 1);
    // Copied before any further call into the tables, so that all four searches read the same
    // reason.
    const std::string reason = thread_scratch_text();
    EXPECT_NE(reason.find("fixture.xtbl"), std::string::npos) << reason;
    EXPECT_NE(reason.find("line 2"), std::string::npos) << reason;
    EXPECT_NE(reason.find("\"bad\""), std::string::npos) << reason;
    // Searched with its quotes, so a longer name or plain wording that contains the field's name
    // doesn't count as a match.
    EXPECT_NE(reason.find("\"" + c.field + "\""), std::string::npos) << reason;
    EXPECT_NE(activity_data_find("good"), nullptr);
    EXPECT_EQ(activity_data_find("bad"), nullptr);
    // A rejected record must not leave a half-filled row behind in the count.
    EXPECT_EQ(activity_data_count(), 1);
    // The reader keeps the good record, but the check is stricter: one bad record refuses the
    // whole table.
    EXPECT_FALSE(checked(ACTIVITY_DATA_FILE, records));
  }
  clear();
  // The counterpart to the refusals above: the same check accepts a table whose records are all
  // complete.
  EXPECT_TRUE(checked(ACTIVITY_DATA_FILE, record("good") + record("other")));
  // A nameless record is named by its row.
  EXPECT_EQ(read_data(record("x") + "\n" + record("x", "", "Name")), 1);
  EXPECT_NE(std::string(thread_scratch_text()).find("line 2"), std::string::npos) << thread_scratch_text();
}

// Names are kept once; the table stops at 128 records; lookups ignore case.
TEST_F(activity_records, names_are_indexed_once_up_to_the_table_size) {
  // Two spellings of one name take a single slot, the first, so the numbered records below start
  // at index 1.
  std::string records = record("Same") + record("same");
  // 130 more names, r0 to r129, for the 127 slots left: r0 takes index 1, r126 takes index 127,
  // and r127 is the first to find no room.
  for (int i = 0; i < ACTIVITY_DATA_MAX + 2; ++i) records += record(("r" + std::to_string(i)).c_str());
  EXPECT_EQ(read_data(records), ACTIVITY_DATA_MAX);
  EXPECT_EQ(activity_data_count(), ACTIVITY_DATA_MAX);
  EXPECT_EQ(activity_data_index("SAME"), 0);
  // Goes from name to index and back to the row, here index 6, to show that the index and the rows
  // agree.
  EXPECT_EQ(activity_data_at(activity_data_index("r5"))->name, std::string("r5"));
  EXPECT_EQ(activity_data_find("r127"), nullptr);
  EXPECT_EQ(activity_data_index(nullptr), -1);
  // The capacity is one past the last valid index, so it gives null even though the table is full.
  EXPECT_EQ(activity_data_at(ACTIVITY_DATA_MAX), nullptr);
}

// A package's records join the base ones and go again on unload; the index forgets their names
// and a later package may add them again.
TEST_F(activity_records, a_package_gives_its_records_back_on_unload) {
  // The base records take indexes 0 and 1, and the package's records follow at 2 and 3.
  ASSERT_EQ(read_data(record("base_a") + record("base_b")), 2);
  ASSERT_EQ(read_data(record("pack_a") + record("pack_b"), 2), 2);
  EXPECT_EQ(activity_data_count(), 4);
  EXPECT_NE(activity_data_find("pack_b"), nullptr);
  activity_tables_unload_dlc();
  EXPECT_EQ(activity_data_count(), 2);
  EXPECT_EQ(activity_data_find("pack_a"), nullptr);
  EXPECT_EQ(activity_data_find("pack_b"), nullptr);
  // Base records keep their indexes through an unload, so an index held by another table stays
  // valid.
  EXPECT_EQ(activity_data_index("base_b"), 1);
  // Another package can reuse the name, which now gets index 2, the first freed slot, instead of
  // its former 3.
  ASSERT_EQ(read_data(record("pack_b"), 3), 1);
  EXPECT_EQ(activity_data_index("pack_b"), 2);
  // The base read empties the package's records too.
  ASSERT_EQ(read_data(record("base_c")), 1);
  EXPECT_EQ(activity_data_count(), 1);
  EXPECT_EQ(activity_data_find("pack_b"), nullptr);
}

// The district lists: entries of a known type with a control level in 0..1; a list of an unknown
// district, or without a valid entry, is left unused.
TEST_F(activity_records, district_lists_keep_only_valid_entries) {
  // Only the first and the fifth entry are valid. The level 1 is accepted, so the upper end of the
  // range is included.
  const struct {
    const char* what;
    const char* type;
    const char* level;
    bool kept;
  } entries[] = {
      {"a raid at 0.8", "Raid Attack", "0.8", true},
      {"an unknown type", "Skydiving", "0.5", false},
      {"control 1.5", "Delivery", "1.5", false},
      {"control below 0", "Delivery", "-0.1", false},
      {"control 1", "Mayhem", "1", true},
      {"no control level", "Mayhem", nullptr, false},
  };
  std::string list = "<activity_spawn_info><Name>Hills</Name><activity_list>";
  int valid = 0;
  for (const auto& e : entries) {
    list += std::string("<activity_info><activity_name>") + e.type + "</activity_name>";
    // A null level leaves the element out altogether, which tests a missing field rather than an
    // empty one.
    if (e.level) list += std::string("<control_level>") + e.level + "</control_level>";
    list += "</activity_info>";
    valid += e.kept;
  }
  list += "</activity_list></activity_spawn_info>";
  // Its entry is valid, so the unknown district is the only reason to drop this list.
  const std::string unknown =
      "<activity_spawn_info><Name>nowhere</Name><activity_list><activity_info><activity_name>Mayhem</activity_name>"
      "<control_level>0.5</control_level></activity_info></activity_list></activity_spawn_info>";
  // The district is known but its only entry is out of range, which makes two problems: the entry
  // itself and the list left with nothing in it.
  const std::string empty =
      "<activity_spawn_info><Name>harbour</Name><activity_list><activity_info><activity_name>Mayhem</activity_name>"
      "<control_level>2</control_level></activity_info></activity_list></activity_spawn_info>";
  EXPECT_EQ(read_spawn(list + unknown + empty), 1);
  EXPECT_EQ(activity_records_problems(), 4 + 1 + 2);  // bad entries, the unknown district, the empty list
  const district_activity_list* hills = district_activity_list_of(HILLS);
  ASSERT_NE(hills, nullptr);
  ASSERT_EQ(hills->count, valid);
  // Kept entries close up: the first and fifth of the source become entries 0 and 1, with no gaps
  // for the rejected ones.
  EXPECT_EQ(hills->entries[0].type, ACTIVITY_RAID_ATTACK);
  EXPECT_FLOAT_EQ(hills->entries[0].threshold, 0.8f);
  EXPECT_EQ(hills->entries[1].type, ACTIVITY_MAYHEM);
  EXPECT_EQ(hills->entries[1].flags, 0u);
  EXPECT_EQ(district_activity_list_of(HARBOUR), nullptr);
  EXPECT_EQ(district_activity_list_of(DISTRICT_NONE), nullptr);
  // A fresh read starts from empty lists.
  EXPECT_EQ(read_spawn(""), 0);
  EXPECT_EQ(district_activity_list_of(HILLS), nullptr);
}

// A list holds 32 entries and the table 12 lists.
TEST_F(activity_records, district_lists_stop_at_their_capacities) {
  // 35 entries for a list that holds 32.
  std::string entries;
  for (int i = 0; i < DISTRICT_ACTIVITY_ENTRIES + 3; ++i)
    entries += "<activity_info><activity_name>Mayhem</activity_name><control_level>0.5</control_level></activity_info>";
  std::string lists;
  // 14 lists for 12 places. Hills comes first so that it is sure to be kept; harbour repeats, and
  // each repeat takes a place of its own.
  for (int i = 0; i < DISTRICT_ACTIVITY_LISTS + 2; ++i)
    lists += std::string("<activity_spawn_info><Name>") + (i == 0 ? "hills" : "harbour") + "</Name><activity_list>" +
             entries + "</activity_list></activity_spawn_info>";
  EXPECT_EQ(read_spawn(lists), DISTRICT_ACTIVITY_LISTS);
  EXPECT_EQ(district_activity_list_of(HILLS)->count, DISTRICT_ACTIVITY_ENTRIES);
}

// A delivery record's fields, its defaults and its voice lines.
TEST_F(activity_records, a_delivery_record_reads_its_times_in_milliseconds) {
  // The activity has to be read first, because a delivery's base_activity_data must name a known
  // one or the record is rejected.
  ASSERT_EQ(read_data(record("delivery")), 1);
  const std::string records =
      "<Timed_Delivery><Name>fast</Name><Par_Time>90</Par_Time><Time_To_Complete>1.5</Time_To_Complete>"
      "<Time_To_Fail>200</Time_To_Fail><Alert_Level>orange</Alert_Level>"
      "<Vehicle_Overrides><Vehicle_Speed>20</Vehicle_Speed><Vehicle_Hit_Points>300</Vehicle_Hit_Points>"
      "</Vehicle_Overrides><Standard_Rewards><Salvage_Reward>700</Salvage_Reward></Standard_Rewards>"
      "<base_activity_data>Delivery</base_activity_data></Timed_Delivery>"
      "<Timed_Delivery><Name>plain</Name></Timed_Delivery>"
      "<Timed_Delivery><Subtitle>nameless</Subtitle></Timed_Delivery>";
  EXPECT_EQ(read(delivery_tables_read_from, records), 2);
  EXPECT_EQ(activity_records_problems(), 1);
  const delivery_record* fast = delivery_record_find("FAST");
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(fast->par_time_ms, 90000);
  // The fraction survives the change from seconds to milliseconds: 1.5 becomes 1500, not 1000.
  EXPECT_EQ(fast->time_to_complete_ms, 1500);
  EXPECT_EQ(fast->time_to_fail_ms, 200000);
  EXPECT_EQ(fast->alert_level, 2);
  EXPECT_FLOAT_EQ(fast->vehicle_speed, 20.0f);
  EXPECT_EQ(fast->vehicle_hit_points, 300);
  // Only speed and hit points are overridden in the record, so the health keeps its default of 1.
  EXPECT_FLOAT_EQ(fast->vehicle_health, 1.0f);
  EXPECT_EQ(fast->rewards.salvage, 700);
  // The link to the activity is kept twice, as a pointer here and as an index in the embedded
  // record; both must lead to the same row.
  EXPECT_EQ(fast->activity, activity_data_find("delivery"));
  EXPECT_EQ(fast->record.activity, activity_data_index("delivery"));
  const delivery_record* plain = delivery_record_find("plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_FLOAT_EQ(plain->end_radius, 5.0f);
  EXPECT_EQ(plain->par_time_ms, 0);
  // -1 stands for no override, both for speed and for hit points.
  EXPECT_FLOAT_EQ(plain->vehicle_speed, -1.0f);
  EXPECT_EQ(plain->vehicle_hit_points, -1);
  EXPECT_EQ(plain->activity, nullptr);
  EXPECT_EQ(plain->record.activity, -1);
  // No voice line exists until the voice tables know them.
  for (int32_t line : plain->voice_lines) EXPECT_EQ(line, -1);
  EXPECT_EQ(delivery_record_count(), 2);
}

// Each record's three lines share one number drawn from the activities' seeded generator: the
// same seed gives the same lines.
TEST_F(activity_records, a_delivery_draws_its_three_voice_lines_once) {
  ASSERT_TRUE(audio_services_wiring_install());  // the voice tables' lookup, as the game installs it
  // Registers 8 numbers with 3 suffixes each, 24 lines from act_td_01A_start to
  // act_td_08A_win_res, so that whatever number is drawn has all its lines.
  for (int n = 1; n <= 8; ++n)
    for (const char* suffix : {"start", "start_res", "win_res"}) {
      char line[32];
      snprintf(line, sizeof line, "act_td_%02dA_%s", n, suffix);
      ASSERT_GE(voice_line_add(line, false), 0);
    }
  std::string records;
  for (int i = 0; i < 12; ++i) records += "<Timed_Delivery><Name>d" + std::to_string(i) + "</Name></Timed_Delivery>";
  int32_t first[12][DELIVERY_VOICE_LINES] = {};
  for (int run = 0; run < 2; ++run) {
    // Seeded again before each read, since the numbers are drawn while the records are read;
    // without this the second run would continue the sequence.
    activity_random_seed(7);
    ASSERT_EQ(read(delivery_tables_read_from, records), 12);
    for (int i = 0; i < 12; ++i) {
      const delivery_record* d = delivery_record_find(("d" + std::to_string(i)).c_str());
      ASSERT_NE(d, nullptr);
      const int32_t start = d->voice_lines[0];
      ASSERT_GE(start, 0);
      char name[32];
      // Works back from the start line to the number it was drawn with, then expects the other two
      // lines to carry that same number.
      for (int n = 1; n <= 8; ++n) {
        snprintf(name, sizeof name, "act_td_%02dA_start", n);
        if (voice_line_find(name) != start) continue;
        snprintf(name, sizeof name, "act_td_%02dA_start_res", n);
        EXPECT_EQ(d->voice_lines[1], voice_line_find(name));
        snprintf(name, sizeof name, "act_td_%02dA_win_res", n);
        EXPECT_EQ(d->voice_lines[2], voice_line_find(name));
      }
      for (int k = 0; k < DELIVERY_VOICE_LINES; ++k) {
        // The first run stores the lines, so its comparison below holds trivially; the second run
        // is the one that tests the repeat.
        if (run == 0) first[i][k] = d->voice_lines[k];
        EXPECT_EQ(d->voice_lines[k], first[i][k]);
      }
    }
  }
  // One draw per record: twelve records do not all share one number.
  int differing = 0;
  // Counts the records whose start line differs from the first record's. The seed is fixed, so the
  // outcome is the same on every run.
  for (int i = 1; i < 12; ++i) differing += first[i][0] != first[0][0];
  EXPECT_GT(differing, 0);
}

// A delivery naming an unknown activity, or holding a bad number, is rejected; a package's
// deliveries go again on unload.
TEST_F(activity_records, delivery_records_are_rejected_or_given_back) {
  ASSERT_EQ(read(delivery_tables_read_from, "<Timed_Delivery><Name>base</Name></Timed_Delivery>"), 1);
  const struct {
    const char* field;
    std::string row;
  } rejected[] = {
      {"base_activity_data", "<base_activity_data>nothing</base_activity_data>"},
      {"Par_Time", "<Par_Time>soon</Par_Time>"},
      {"End_Radius", "<End_Radius>wide</End_Radius>"},
  };
  for (const auto& r : rejected) {
    SCOPED_TRACE(r.field);
    // Read as package 1, so that the base record from above stays in the table and can be checked
    // after the unload.
    EXPECT_EQ(read(delivery_tables_read_from, "<Timed_Delivery><Name>odd</Name>" + r.row + "</Timed_Delivery>", 1), 0);
    EXPECT_NE(std::string(thread_scratch_text()).find(std::string("\"") + r.field + "\""), std::string::npos)
        << thread_scratch_text();
    EXPECT_EQ(delivery_record_find("odd"), nullptr);
  }
  ASSERT_EQ(read(delivery_tables_read_from, "<Timed_Delivery><Name>extra</Name></Timed_Delivery>", 1), 1);
  EXPECT_NE(delivery_record_find("extra"), nullptr);
  delivery_tables_unload_dlc();
  EXPECT_EQ(delivery_record_find("extra"), nullptr);
  EXPECT_NE(delivery_record_find("base"), nullptr);
  // This record's only flaw is the missing name, and that is enough for the check to refuse the
  // table.
  EXPECT_FALSE(checked(DELIVERY_TABLE_FILE, "<Timed_Delivery><Par_Time>1</Par_Time></Timed_Delivery>"));
}

// The demo's tables pass the data tool's checks, and #163's records and the stand-in rows find
// their activities among the records.
TEST_F(activity_records, the_content_tables_are_clean_and_name_known_activities) {
  for (const char* file : {ACTIVITY_DATA_FILE, ACTIVITY_SPAWN_FILE, DELIVERY_TABLE_FILE}) {
    const std::string text = content(file);
    ASSERT_FALSE(text.empty()) << file;
    const table_check_fn check = table_check_find(file);
    ASSERT_NE(check, nullptr) << file;
    xml_node* table = xtbl_open_text(text.c_str());
    ASSERT_NE(table, nullptr) << file;
    EXPECT_TRUE(check(table, file)) << thread_scratch_text();
    xtbl_close(table);
  }
  // The order matters: the demo delivery looks up its activity while it is read, so the activity
  // records have to be in place first.
  for (const char* file : {ACTIVITY_DATA_FILE, DELIVERY_TABLE_FILE}) {
    xml_node* table = xtbl_open_text(content(file).c_str());
    ASSERT_NE(table, nullptr);
    if (strcmp(file, ACTIVITY_DATA_FILE) == 0)
      EXPECT_GT(activity_tables_read_from(table, -1, file), 0);
    else
      EXPECT_EQ(delivery_tables_read_from(table, -1, file), 1);
    xtbl_close(table);
  }
  for (const char* name : {"raid", "courier_chase", "demolitions_master", "house_arrest", "delivery"})
    EXPECT_NE(activity_data_find(name), nullptr) << name;
  for (const char* file : {COURIER_TABLE_FILE, DEMOLITIONS_MASTER_TABLE_FILE, HOUSE_ARREST_TABLE_FILE}) {
    const std::string text = content(file);
    // A plain text search that looks at the first such element in each file; the name runs from
    // the end of the tag to the next '<'.
    const size_t at = text.find("<base_activity_data>");
    ASSERT_NE(at, std::string::npos) << file;
    const size_t from = at + strlen("<base_activity_data>");
    const std::string name = text.substr(from, text.find('<', from) - from);
    EXPECT_NE(activity_data_find(name.c_str()), nullptr) << file << ": " << name;
  }
  // The level objects' lookups: the delivery from its table, the raid still from its stand-in row,
  // each with its activity's index.
  ASSERT_TRUE(activity_services_wiring_install());
  const activity_services& s = activity_services_get();
  const activity_record* delivery = s.record_find(ACTIVITY_TABLE_DELIVERY, "demo_delivery");
  ASSERT_NE(delivery, nullptr);
  // The same address, not just equal fields: the service hands out the record embedded in the
  // delivery table's row.
  EXPECT_EQ(delivery, &delivery_record_find("demo_delivery")->record);
  EXPECT_EQ(delivery->activity, activity_data_index("delivery"));
  EXPECT_EQ(s.activity_find("Raid"), activity_data_index("raid"));
  xml_node* stand_ins = xtbl_open_text(content(ACTIVITY_STAND_INS_FILE).c_str());
  ASSERT_NE(stand_ins, nullptr);
  activity_stand_ins_clear();
  activity_stand_ins_load_from(stand_ins);
  xtbl_close(stand_ins);
  const activity_record* raid = s.record_find(ACTIVITY_TABLE_RAID, "demo_raid");
  ASSERT_NE(raid, nullptr);
  EXPECT_EQ(raid->activity, activity_data_index("raid"));
  // Without this the comparison above would also hold if both sides were -1, the index of an
  // activity that isn't found.
  EXPECT_GE(raid->activity, 0);
  EXPECT_EQ(s.record_find(ACTIVITY_TABLE_DELIVERY, "no_such"), nullptr);
  activity_stand_ins_clear();
}

}  // namespace
