/*
 * Runs the data tool's xtbl check inside the test process on tables of the content folder, intact
 * or damaged by a small edit, and holds it to an exit code and to fragments of what it prints. A
 * case usually loads a table, swaps a phrase in memory, writes the result to a scratch folder and
 * passes that path to the tool, while the expected line number is computed from the text itself.
 * The scratch file keeps the table's own name, at most with a dlc prefix, because the name decides
 * which reader checks it. Which other files lie in the same folder matters too: they switch on the
 * checks of names between tables, so the order in which a test writes its files is part of the
 * case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/base/run_program.h"
#include "tests/build_paths.h"
#include "tests/tools/tool_run.h"

namespace {

// Reads the file in binary mode, so offsets and line ends are those on disk. A file that can't be
// opened gives an empty string rather than an error here; the failure shows later, when a phrase
// is looked for in it.
std::string content_table(const char* name) {
  std::ifstream in(source_folder() + "/content/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The line (from 1) of the `n`th (from 0) occurrence of `tag` in `text`.
int line_of(const std::string& text, const std::string& tag, int n) {
  // The first search starts at 0 and each later one a character past the last hit, so n = 2 makes
  // three searches and stops at the third hit. The text must hold at least n + 1 occurrences.
  size_t at = 0;
  for (int i = 0; i <= n; ++i) at = text.find(tag, i ? at + 1 : 0);
  // Only the line breaks before the tag are counted: a tag in the first line has none and answers
  // 1, a tag after two breaks answers 3.
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// Works on its own copy, so a caller can derive several damaged variants from one loaded table. It
// counts occurrences as line_of does and needs n + 1 of them; when the last search finds nothing,
// std::string::replace throws std::out_of_range, so a case whose phrase has left the content fails
// instead of testing an undamaged table.
std::string replace_nth(std::string text, const std::string& from, const std::string& to, int n) {
  size_t at = 0;
  for (int i = 0; i <= n; ++i) at = text.find(from, i ? at + 1 : 0);
  return text.replace(at, from.size(), to);
}

TEST(zvktool_xtbl, the_demo_tables_pass) {
  std::vector<std::string> args = {"xtbl", "check"};
  for (const char* name :
       {"difficulty.xtbl", "tweak_table.xtbl", "upgrades.xtbl", "level_objects.xtbl", "lod_properties.xtbl",
        "gameplay_properties.xtbl", "territories.xtbl", "zvk_effect_materials.xtbl", "zvk_materials.xtbl",
        "zvk_melee_groups.xtbl", "zvk_bullet_groups.xtbl", "alert_level.xtbl", "alert_value.xtbl", "missions.xtbl",
        "objectives.xtbl", "mission_objectives.xtbl"}) {
    args.push_back(source_folder() + "/content/" + name);
  }
  // All the tables go into a single run, so one refused table is enough to change the exit code;
  // the stderr text then tells which.
  tool_result r = run_tool(args);
  EXPECT_EQ(r.code, 0) << r.err;
  // A warning leaves the exit code at 0, so the empty stderr is a demand of its own.
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("difficulty.xtbl: ok (27 records)"), std::string::npos) << r.out;
}

// A foley name a table gives must be a foley of the foley data beside it (or of the file
// --foley-data names): a reader's name it lacks ("can't be found") and a foley field's name the
// reference check does not find both refuse the table. Without foley data the names are not checked.
TEST(zvktool_xtbl, a_dangling_foley_name_refuses_the_table) {
  scratch_dir dir;
  const std::string items = content_table("items_3d.xtbl"), weapons = content_table("weapons.xtbl");
  const std::string foley_data = build_paths::data_dir() + "/foley.aud_pc";
  // The search phrase holds the value and the bracket after it, so the edit hits a record that
  // really uses this foley and leaves the XML well formed.
  const std::string dangling_item =
      replace_nth(items, "<Collision_Sound>weapon_drop<", "<Collision_Sound>weapon_dorp<", 0);
  const std::string dangling_weapon = replace_nth(weapons, "<Fire_Sound>rifle_fire<", "<Fire_Sound>rifle_fier<", 0);
  struct {
    const char* file;
    std::string text;
    const char* data;  // "beside", "named" or none
    int code;
    // A fragment to find in stderr; empty means that stderr must be empty.
    std::string err;
  } cases[] = {
      {"items_3d.xtbl", items, "beside", 0, ""},
      {"items_3d.xtbl", dangling_item, "beside", 1, "foley that can't be found for collision: rifle - weapon_dorp"},
      {"items_3d.xtbl", dangling_item, "named", 1, "foley that can't be found for collision: rifle - weapon_dorp"},
      {"items_3d.xtbl", dangling_item, nullptr, 0, ""},
      {"weapons.xtbl", weapons, "beside", 0, ""},
      {"weapons.xtbl", dangling_weapon, "named", 1, "Fire_Sound \"rifle_fier\" names no row of foley.aud_pc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + (c.data ? c.data : "no foley data") + " " + c.err);
    // The rows share one folder. A copy left by an earlier "beside" row would give foley data to
    // the row that must run without any, and copy_file without an overwrite option fails on an
    // existing target. Removing a file that is not there is no error.
    std::filesystem::remove(dir.path + "foley.aud_pc");
    if (c.data && std::string(c.data) == "beside") std::filesystem::copy_file(foley_data, dir.path + "foley.aud_pc");
    // The unnamed stream closes at the end of this statement, so the whole text is on disk before
    // the tool opens the file.
    std::ofstream(dir.path + c.file, std::ios::trunc) << c.text;
    std::vector<std::string> args = {"xtbl", "check"};
    if (c.data && std::string(c.data) == "named") args.insert(args.end(), {"--foley-data", foley_data});
    args.push_back(dir.path + c.file);
    const tool_result r = run_tool(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.err.empty())
      EXPECT_EQ(r.err, "");
    else
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

// Tables the game knows are read by the game's own readers; refusals go to stderr with the
// file and the line.
TEST(zvktool_xtbl, check_reports_what_the_game_would_refuse) {
  scratch_dir dir;
  const std::string difficulty = content_table("difficulty.xtbl"), tweak = content_table("tweak_table.xtbl");
  const std::string level_objects = content_table("level_objects.xtbl");
  const std::string alert_level = content_table("alert_level.xtbl"), missions = content_table("missions.xtbl");
  // Line numbers are taken from the unedited texts. They hold for the edited ones because the
  // edits in those cases neither add nor remove a line break ahead of the reported record.
  const std::string mission_row = "(line " + std::to_string(line_of(missions, "<Mission>", 0)) + "): ";
  const std::string objectives = content_table("mission_objectives.xtbl");
  // Reaches from the last opening tag to the end of the file. The case below cuts it after the
  // closing tag, whose length is the 13 it adds, so the table and root still close properly and
  // exactly one of the 27 records goes, leaving the 26 the message names.
  const std::string last_item = difficulty.substr(difficulty.rfind("<Difficulty>"));
  // Most rows spoil one value of real content. A minus sign put after the second <Weight> turns
  // its 12 into -12, and SolidOrangeMin lowered from 300 to 150 falls under the yellow band's 200.
  // Where a field has to be missing, its opening and closing tags are both renamed, so that the
  // table's reader refuses the record and not the XML parser.
  struct {
    std::string name, text;
    // 0 for a table that passes, 1 for one that is refused, 2 for a file that does not exist.
    int code;
    std::string out, err;
  } cases[] = {
      {"plain.xtbl", "<root><Table><Row/><Row/></Table></root>", 0, "plain.xtbl: ok (2 records)\n", ""},
      {"broken.xtbl", "<root><Table>\n<Row>\n</Table></root>", 1, "",
       "broken.xtbl (line 3): Unclosed tag in XML file!"},
      {"difficulty.xtbl", replace_nth(difficulty, last_item.substr(0, last_item.find("</Difficulty>") + 13), "", 0), 1,
       "", "difficulty.xtbl\" has 26 items; it must have 27."},
      {"dlc03_difficulty.xtbl", replace_nth(difficulty, "<Hard>", "<Hard>abc", 2), 1, "",
       "dlc03_difficulty.xtbl\", item 2 (line " + std::to_string(line_of(difficulty, "<Difficulty>", 2)) +
           "): Could not convert \"abc"},
      {"tweak_table.xtbl", replace_nth(tweak, "<Value>", "<Value>fast", 1), 1, "",
       "tweak_table.xtbl\" (line " + std::to_string(line_of(tweak, "<Tweak_Table_Entry>", 1)) +
           "): Could not convert \"fast"},
      {"dlc02_level_objects.xtbl", replace_nth(level_objects, "<Weight>", "<Weight>-", 1), 1, "",
       "dlc02_level_objects.xtbl\" (line " + std::to_string(line_of(level_objects, "<Weight>", 1)) +
           "): \"Weight\" -12 is outside"},
      {"alert_level.xtbl", replace_nth(alert_level, "<SolidOrangeMin>300", "<SolidOrangeMin>150", 0), 1, "",
       "alert_level.xtbl\": the yellow band's max (200) is not below the orange band's min (150)"},
      {"missions.xtbl", replace_nth(missions, "<Name>demo_mission</Name>", "<Mode>FMC</Mode>", 0), 1, "",
       "missions.xtbl\", row 1 " + mission_row + "Field \"Name\": a mission needs a name"},
      {"dlc01_missions.xtbl", replace_nth(missions, "</Name>", "</Name><Mode>partytyme</Mode>", 0), 1, "",
       "dlc01_missions.xtbl\", row 1 " + mission_row + "Field \"Mode\": \"partytyme\" is not a mission mode"},
      {"mission_objectives.xtbl",
       replace_nth(replace_nth(objectives, "</Display_Name>", "</Display>", 1), "<Display_Name>", "<Display>", 1), 1,
       "",
       "mission_objectives.xtbl\" (line " + std::to_string(line_of(objectives, "<Mission_Objective>", 1)) +
           "): the record has no \"Display_Name\""},
      {"objectives.xtbl",
       "<root><Table><Objective><Name>a</Name><Description>x</Description></Objective>\n<Objective><Name>A</Name>"
       "<Description>y</Description></Objective></Table></root>",
       1, "", "objectives.xtbl\" (line 2): an objective named \"A\" exists already"},
      {"missing.xtbl", "", 2, "", "missing.xtbl: no such file"},
  };
  for (const auto& c : cases) {
    // An empty text means that the file is not written at all, which is how missing.xtbl comes to
    // be missing.
    if (!c.text.empty()) std::ofstream(dir.path + c.name, std::ios::binary) << c.text;
    tool_result r = run_tool({"xtbl", "check", dir.path + c.name});
    EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.err;
    // The tool prints the path as it was given, so the scratch folder goes in front of the
    // expected text. The comparison is exact: a refused table must print nothing on stdout.
    EXPECT_EQ(r.out, c.out.empty() ? "" : dir.path + c.out) << c.name;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << "\n" << r.err;
  }
  EXPECT_EQ(run_tool({"xtbl", "check"}).code, 2);
  // plain.xtbl is still in the folder from the first row, so the 2 comes from the unknown word
  // "lint" and not from a missing file.
  EXPECT_EQ(run_tool({"xtbl", "lint", dir.path + "plain.xtbl"}).code, 2);
}

// A number that is not finite or does not fit its field is refused with the file, line and field,
// never taken as the field's default: over the readers of several tables, each in its own folder.
TEST(zvktool_xtbl, damaged_numbers_are_refused_with_file_line_and_field) {
  scratch_dir dir;
  // The values lie just outside what a field can hold: -2147483649 is one below the smallest
  // signed 32-bit integer, 4294967296 one above the largest unsigned one, and 1e39 is beyond the
  // largest float, about 3.4e38, though a double holds it. The nan and inf spellings are ones that
  // common number parsers accept, so a reader has to turn them down itself.
  struct {
    const char* table;
    const char* field;
    const char* value;
  } cases[] = {
      {"weapons.xtbl", "Range_Max", "nan"},
      {"explosions.xtbl", "human_damage_max", "-2147483649"},
      {"explosions.xtbl", "Radius", "1e39"},
      {"effects.xtbl", "vfx_kill_particles_fade_time", "inf"},
      {"anim_blend_trees.xtbl", "Ramp_speed", "-inf"},
      {"camera.xtbl", "focal_range_far", "1e39"},
      {"camera_shake.xtbl", "Pitch", "nan"},
      {"character.xtbl", "max_hit_points", "4294967296"},
      {"turrets.xtbl", "Hit_Points", "1e39"},
      {"territories.xtbl", "index", "nan"},
      {"items_inventory.xtbl", "Cost", "4294967296"},
      {"items_3d.xtbl", "Mass", "inf"},
      {"decal_info.xtbl", "Life_Time", "-2147483649"},
      {"zvk_stress_controls.xtbl", "Force_Scalar", "nan"},
      {"weather.xtbl", "Max_Ramp_Time", "1e39"},
      {"glares.xtbl", "R", "nan"},
      {"melee.xtbl", "HitRadius", "-inf"},
      {"salvage.xtbl", "Value", "4294967296"},
      {"aim_drift.xtbl", "Penalty", "nan"},
      {"difficulty.xtbl", "Easy", "inf"},
      {"gameplay_properties.xtbl", "game_destroyed_pct", "1e39"},
      {"vehicle_cover.xtbl", "X", "-inf"},
      {"zvk_materials.xtbl", "Density", "nan"},
      {"radial_blur.xtbl", "Strength", "1e39"},
      {"blood_decal.xtbl", "Close_distance", "inf"},
      {"Ambient_spawn_behavior.xtbl", "Chance", "abc"},
      {"Ambient_spawn_behavior.xtbl", "Morale_Min", "nan"},
      {"Ambient_spawn_behavior.xtbl", "MaleFemaleRatio", "1e39"},
      {"spawn_resource.xtbl", "viz_population", "1e39"},
  };
  // Numbers the folders. Several rows damage the same table, and a folder per row keeps each
  // damaged copy alone.
  int n = 0;
  for (const auto& c : cases) {
    std::string text = content_table(c.table);
    const std::string open = std::string("<") + c.field + ">", close = std::string("</") + c.field + ">";
    const size_t at = text.find(open);
    // Stops the test with the table and field named when the content no longer has the field,
    // since the offsets below would mean nothing.
    ASSERT_NE(at, std::string::npos) << c.table << " " << c.field;
    const size_t end = text.find(close, at);
    // Replaces only what stands between the tags. With "<Mass>" at 100 and its closing tag at 110,
    // the value starts at 106 and is 4 characters long.
    text.replace(at + open.size(), end - at - open.size(), c.value);
    const std::string folder = dir.path + std::to_string(n++) + "/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + c.table, std::ios::binary) << text;
    tool_result r = run_tool({"xtbl", "check", folder + c.table});
    EXPECT_EQ(r.code, 1) << c.table << " " << c.field << "=" << c.value << "\n" << r.out;
    // The line asked for is that of the field, not of its record. The edit comes after the opening
    // tag, so the edited text gives the right number.
    const std::string line = "(line " + std::to_string(line_of(text, open, 0)) + ")";
    EXPECT_NE(r.err.find(folder + c.table), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    // The quote after the field name ties the match to the end of the quoted name, so a longer
    // field that merely starts with the same letters does not satisfy it.
    EXPECT_NE(r.err.find(std::string(c.field) + "\": Could not"), std::string::npos) << r.err;
    // Adding the comparison to the pointer skips a leading minus: "-inf" is looked for as "inf"
    // and "nan" stays whole. The sign itself is thus not demanded of the message.
    EXPECT_NE(r.err.find(c.value + (c.value[0] == '-')), std::string::npos) << r.err;
  }
}

// A name of a row of another table is checked against that table in the same folder: a weapon's
// misspelt explosion and an explosion's misspelt effect are refused with file, record, line and
// name; with the target table absent from the folder the name is not checked.
TEST(zvktool_xtbl, names_of_rows_of_other_tables_must_name_a_row) {
  scratch_dir dir;
  const std::string weapons = content_table("weapons.xtbl"), explosions = content_table("explosions.xtbl");
  std::ofstream(dir.path + "weapons.xtbl", std::ios::binary)
      << replace_nth(weapons, "<Explosion>rocket</Explosion>", "<Explosion>rockett</Explosion>", 0);
  // This run has to come before explosions.xtbl is written. The same weapons.xtbl is refused in
  // the loop below, so the neighbouring file alone makes the difference.
  tool_result alone = run_tool({"xtbl", "check", dir.path + "weapons.xtbl"});
  EXPECT_EQ(alone.code, 0) << "no explosions.xtbl beside it: " << alone.err;
  // Only an Element is misspelt here; the rows' own names stay intact, so "rockett" is still
  // compared with the real explosions.
  std::ofstream(dir.path + "explosions.xtbl", std::ios::binary)
      << replace_nth(explosions, "<Element>rocket_explosion</Element>", "<Element>rocket_explosoin</Element>", 0);
  // Left undamaged: it is the target in which the misspelt effect is looked up.
  std::ofstream(dir.path + "effects.xtbl", std::ios::binary) << content_table("effects.xtbl");
  struct {
    const char* file;
    std::string said;
  } cases[] = {
      {"weapons.xtbl", "weapons.xtbl, Weapon \"rocket_launcher\" (line " +
                           std::to_string(line_of(weapons, "<Explosion>rocket</Explosion>", 0)) +
                           "): Explosion \"rockett\" names no row of explosions.xtbl"},
      {"explosions.xtbl", "explosions.xtbl, Explosion \"demo_charge\" (line " +
                              std::to_string(line_of(explosions, "<Element>rocket_explosion</Element>", 0)) +
                              "): Element \"rocket_explosoin\" names no row of effects.xtbl"},
  };
  for (const auto& c : cases) {
    tool_result r = run_tool({"xtbl", "check", dir.path + c.file});
    EXPECT_EQ(r.code, 1) << c.file;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

// The ambient tables' names: a density, an override, a prop, a group or a behaviour list that is
// none of those there is refused with its field.
TEST(zvktool_xtbl, the_ambient_tables_names_must_be_known) {
  struct {
    const char* table;
    const char* field;
    const char* value;
    const char* said;
  } cases[] = {
      {"ambient_spawn_info.xtbl", "night_veh_spawn_density", "Lots", "\"Lots\" is no density"},
      {"ambient_spawn_info.xtbl", "npc_spawn_group", "Nobody", "\"Nobody\" names no row of spawn_group_human.xtbl"},
      {"ambient_spawn_info.xtbl", "default_ambient_behavior", "dancing",
       "\"dancing\" names no row of Ambient_spawn_behavior.xtbl"},
      {"Ambient_spawn_behavior.xtbl", "Animation_Override", "juggling", "\"juggling\" names no animation override"},
      {"Ambient_spawn_behavior.xtbl", "Ambient_Prop", "amb_anvil",
       "\"amb_anvil\" names no row of Ambient_Prop_Info.xtbl"},
  };
  int n = 0;
  scratch_dir dir;
  for (const auto& c : cases) {
    // Every row starts from fresh copies of the five tables, so the wrong name of one row can't be
    // what the next row is refused for. The copies also give the names a table to be looked up in;
    // a target absent from the folder could leave a name unchecked.
    const std::string folder = dir.path + std::to_string(n++) + "/";
    std::filesystem::create_directories(folder);
    for (const char* other : {"spawn_group_human.xtbl", "spawn_group_vehicle.xtbl", "Ambient_spawn_behavior.xtbl",
                              "Ambient_Prop_Info.xtbl", "ambient_spawn_info.xtbl"})
      std::ofstream(folder + other, std::ios::binary) << content_table(other);
    std::string text = content_table(c.table);
    const std::string open = std::string("<") + c.field + ">", close = std::string("</") + c.field + ">";
    size_t at = text.find(open);
    if (at == std::string::npos) {  // a field the demo leaves out goes into the first record's end
      at = text.find("</Behavior>");
      ASSERT_NE(at, std::string::npos) << c.table << " " << c.field;
      // The field goes in as a whole element just before the record's closing tag, which keeps the
      // XML well formed.
      text.insert(at, open + c.value + close);
    } else {
      const size_t end = text.find(close, at);
      text.replace(at + open.size(), end - at - open.size(), c.value);
    }
    // Overwrites the intact copy of the same table that the loop above has just written.
    std::ofstream(folder + c.table, std::ios::binary) << text;
    tool_result r = run_tool({"xtbl", "check", folder + c.table});
    EXPECT_EQ(r.code, 1) << c.table << " " << c.field << "=" << c.value << "\n" << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

// The weapon tables: the content passes; a weapon missing a required element is refused with the
// file, the line of its record and the reason; an override matching only without case is a warning.
TEST(zvktool_xtbl, the_weapon_tables_are_checked_by_their_readers) {
  tool_result ok =
      run_tool({"xtbl", "check", source_folder() + "/content/aim_drift.xtbl",
                source_folder() + "/content/weapon_firing_patterns.xtbl", source_folder() + "/content/weapons.xtbl"});
  EXPECT_EQ(ok.code, 0) << ok.err;
  // Also rules out warnings, which would not change the exit code.
  EXPECT_EQ(ok.err, "");
  EXPECT_NE(ok.out.find("weapons.xtbl: ok (12 records)"), std::string::npos) << ok.out;

  scratch_dir dir;
  const std::string weapons = content_table("weapons.xtbl");
  // Occurrence 1 is the second weapon's. Opening and closing tag are renamed in two steps, and the
  // first leaves the closing tags alone, so the same index finds the matching one.
  const std::string no_range = replace_nth(weapons, "<Range_Max>", "<Range_Maximum>", 1);
  std::ofstream(dir.path + "weapons.xtbl", std::ios::binary)
      << replace_nth(no_range, "</Range_Max>", "</Range_Maximum>", 1);
  tool_result refused = run_tool({"xtbl", "check", dir.path + "weapons.xtbl"});
  EXPECT_EQ(refused.code, 1);
  // A missing element has no line of its own, so the message must give the line of the second
  // <Weapon> tag.
  const std::string expected = "weapons.xtbl\" (line " + std::to_string(line_of(weapons, "<Weapon>", 1)) +
                               "): Could not find required attribute Weapon:Range_Max";
  EXPECT_NE(refused.err.find(expected), std::string::npos) << refused.err;

  // The second record named rifle becomes RIFLE while the first keeps its name, so the override
  // has a partner only when case is ignored. The refused weapons.xtbl is still in the folder and
  // must not affect this run.
  std::ofstream(dir.path + "dlc01_weapons.xtbl", std::ios::binary)
      << replace_nth(weapons, "<Name>rifle</Name>", "<Name>RIFLE</Name>", 1);
  tool_result warned = run_tool({"xtbl", "check", dir.path + "dlc01_weapons.xtbl"});
  // A warning is no refusal: the text is on stderr, yet the run counts as passed.
  EXPECT_EQ(warned.code, 0) << warned.err;
  EXPECT_NE(warned.err.find("warning: the override \"RIFLE\" matches the weapon \"rifle\" only when case is ignored"),
            std::string::npos)
      << warned.err;
}

}  // namespace

namespace {

// Every table of the demo's content is one the check reads with the game's own reader: a table
// the check does not know would pass as "ok" whatever it holds.
TEST(zvktool_xtbl, the_check_knows_every_table_of_the_content) {
  const tool_result help = run_tool({"xtbl", "--help"});
  // Both streams are joined, so the list is found whichever one the help is printed on.
  std::string known = help.out + help.err;
  // The list and the file names are both lowered before they are compared, since content names
  // such as Ambient_spawn_behavior.xtbl hold capitals. The lambda takes an unsigned char because
  // tolower is undefined for negative values.
  std::transform(known.begin(), known.end(), known.begin(), [](unsigned char c) { return std::tolower(c); });
  // Without this heading the search below would report every table as unknown, so the test stops
  // here and shows the help instead.
  ASSERT_NE(known.find("tables the game knows:"), std::string::npos) << known;
  std::string unknown;
  // Does not go into subfolders, so the tables under content/audio are not covered here; the next
  // test checks tables from there.
  for (const auto& e : std::filesystem::directory_iterator(source_folder() + "/content")) {
    std::string name = e.path().filename().string();
    if (e.path().extension() != ".xtbl") continue;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // The leading space keeps a name from matching the tail of a longer one: "objectives.xtbl"
    // would otherwise be found inside "mission_objectives.xtbl". Unknown names are collected, so
    // one run lists them all.
    if (known.find(" " + name) == std::string::npos) unknown += " " + name;
  }
  EXPECT_EQ(unknown, "") << "unknown to the check";
}

}  // namespace

// The audio library's tables are read by its readers: a bank entry without a required field, a
// setting that does not parse and a sound without a name refuse the table, naming what is wrong.
TEST(zvktool_xtbl, the_audio_tables_are_checked_by_their_readers) {
  scratch_dir dir;
  const std::string waves = content_table("audio/wavebanks.xtbl"),
                    settings = content_table("audio/foley_settings.xtbl");
  // Written by hand as a record that passes. The last row removes its name, and with no name to
  // quote the message has to give the record by its index, 0.
  const std::string alr =
      "<root><Table><Attack_Loop_Release><Name>horn</Name><Near><Near_Loop>horn_loop</Near_Loop></Near>"
      "<Repeat_Rate>100</Repeat_Rate></Attack_Loop_Release></Table></root>";
  struct {
    const char* file;
    std::string text;
    int code;
    std::string err;
  } cases[] = {
      {"soundbanks.xtbl", content_table("audio/soundbanks.xtbl"), 0, ""},
      {"wavebanks.xtbl", waves, 0, ""},
      {"foley_settings.xtbl", settings, 0, ""},
      {"wavebanks.xtbl", replace_nth(waves, "<Directory>audio\\pc\\</Directory>", "", 1), 1, "Directory"},
      {"foley_settings.xtbl", replace_nth(settings, "<Duck_volume>0.5<", "<Duck_volume>half<", 0), 1, "Duck_volume"},
      {"foley_alr.xtbl", alr, 0, ""},
      {"foley_alr.xtbl", replace_nth(alr, "<Name>horn</Name>", "", 0), 1, "Attack_Loop_Release 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.err);
    // Rows for the same table reuse its file name, so the damaged text must fully replace the
    // intact one from an earlier row.
    std::ofstream(dir.path + c.file, std::ios::trunc) << c.text;
    const tool_result r = run_tool({"xtbl", "check", dir.path + c.file});
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.err.empty())
      EXPECT_EQ(r.err, "") << r.err;
    else
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}
