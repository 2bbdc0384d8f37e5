// Squad definitions: the row rules (member count clamp and refusal, the special character's team,
// the required fields), the downloadable-content table on top of the base one, a repeated name and
// a full string pool, and the pool index the squads name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "world/level_objects/squad_definitions.h"

namespace {

const int BOSS = 3;  // a character entry token; its team is 3

class squad_definitions_test : public ::testing::Test {
 protected:
  void SetUp() override {
    squad_definitions_clear();
    // Only "boss" resolves. The returned address is an opaque handle that the team hook below
    // casts back to an int, so the two hooks must be changed together.
    squad_definition_hooks_get().character_find = [](const char* name) -> const void* {
      return std::string(name) == "boss" ? &BOSS : nullptr;
    };
    squad_definition_hooks_get().character_team = [](const void* c) { return *static_cast<const int*>(c); };
  }
  void TearDown() override {
    squad_definition_hooks_reset();
    squad_definitions_clear();
  }

  // Returns the number of rows kept, or -1 when the text does not parse. The null check uses
  // EXPECT_NE with a separate return because the ASSERT macros only work in functions returning
  // void.
  static int load(const std::string& rows, bool dlc = false) {
    const std::string text = "<root><Table>" + rows + "</Table></root>";
    xml_node* table = xtbl_open_text(text.c_str());
    EXPECT_NE(table, nullptr) << thread_scratch_text();
    if (!table) return -1;
    const int kept = squad_definitions_load_from(table, dlc);
    xtbl_close(table);
    return kept;
  }

  // An empty team leaves its element out. An empty count still writes an empty element, which is a
  // case of its own, so the word "absent" is what leaves the count out. Values go in unescaped, so
  // they must not contain XML markup characters.
  static std::string row(const std::string& name, const std::string& team, const std::string& count,
                         const std::string& extra = "") {
    std::string r = "<Squads><Name>" + name + "</Name>";
    if (!team.empty()) r += "<team_name>" + team + "</team_name>";
    if (count != "absent") r += "<member_count>" + count + "</member_count>";
    return r + extra + "</Squads>";
  }
};

TEST_F(squad_definitions_test, rows_clamp_their_count_take_the_special_team_or_are_refused) {
  // For refused rows the team and count are placeholders that are not compared. Among the kept
  // ones, 25 is cut to 10, "0x3" is read as hexadecimal, an empty count gives 0 and an unknown
  // team gives -1. The boss row names VIZ, which is team 1, yet ends with 3 because the special
  // character's team wins.
  const struct {
    std::string row;
    bool kept;
    int team;
    int count;
  } cases[] = {
      {row("big", "VIZ", "25"), true, 1, 10},
      {row("hex", "Korid", "0x3"), true, 0, 3},
      {row("empty_count", "Civilian", ""), true, 2, 0},
      {row("unknown_team", "Martians", "2"), true, -1, 2},
      {row("negative", "VIZ", "-1"), false, 0, 0},
      {row("boss_squad", "VIZ", "4", "<special_npc>boss</special_npc>"), true, 3, 4},
      {row("stranger", "VIZ", "4", "<special_npc>nobody</special_npc>"), false, 0, 0},
      {row("no_team", "", "2"), false, 0, 0},
      {row("no_count", "VIZ", "absent"), false, 0, 0},
  };
  for (const auto& c : cases) {
    // Starting each case from an empty pool puts its single kept row at index 0, which the checks
    // below rely on.
    squad_definitions_clear();
    EXPECT_EQ(load(c.row), c.kept ? 1 : 0) << c.row;
    EXPECT_EQ(squad_definitions_used(), c.kept ? 1 : 0) << c.row << ": a refused row's record goes back";
    const squad_definition* d = squad_definition_at(0);
    if (!c.kept || !d) continue;
    EXPECT_EQ(d->team, c.team) << c.row;
    EXPECT_EQ(d->member_count, c.count) << c.row;
    // Comparing pointers shows that the lookup returns the pool record itself.
    EXPECT_EQ(squad_definition_from_name(d->name), d);
    EXPECT_EQ(squad_definition_index_of(d->name), 0);
  }
}

TEST_F(squad_definitions_test, nothing_is_found_before_a_load_or_for_a_null_or_unknown_name) {
  EXPECT_EQ(squad_definition_from_name("big"), nullptr);
  EXPECT_EQ(squad_definition_index_of("big"), -1);
  ASSERT_EQ(load(row("big", "VIZ", "2")), 1);
  EXPECT_EQ(squad_definition_from_name(nullptr), nullptr);
  EXPECT_EQ(squad_definition_index_of("small"), -1);
  EXPECT_NE(squad_definition_from_name("BIG"), nullptr) << "names match in any case";
}

TEST_F(squad_definitions_test, a_content_table_adds_rows_and_a_repeated_name_keeps_the_first) {
  // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/squad_defs_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string base = std::string(folder) + "/";
  auto write = [&](const char* file, const std::string& rows) {
    FILE* f = fopen((base + file).c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "<root><Table>%s</Table></root>", rows.c_str());
    fclose(f);
  };
  // Passing -1 to the load reads squads.xtbl, and passing 1 reads dlc01_squads.xtbl. The base has
  // to be loaded first, since a base load drops the content rows.
  write("squads.xtbl", row("guards", "VIZ", "4") + row("farmers", "Civilian", "2"));
  write("dlc01_squads.xtbl", row("raiders", "Vururedo", "3") + row("guards", "Korid", "6"));
  ASSERT_TRUE(squad_definitions_load(-1, base.c_str())) << thread_scratch_text();
  ASSERT_TRUE(squad_definitions_load(1, base.c_str())) << thread_scratch_text();
  // Two base rows plus two content rows, less the second "guards", leave 3.
  EXPECT_EQ(squad_definitions_used(), 3) << "the repeated name's record went back to the pool";
  ASSERT_NE(squad_definition_from_name("farmers"), nullptr) << "the base rows stay";
  ASSERT_NE(squad_definition_from_name("raiders"), nullptr);
  EXPECT_EQ(squad_definition_from_name("guards")->team, 1);
  EXPECT_EQ(squad_definition_from_name("guards")->member_count, 4);
  // Only "raiders" counts as content, because the repeated "guards" was not kept.
  EXPECT_EQ(dlc_squad_definition_count(), 1);
  EXPECT_EQ(dlc_squad_definition(0), squad_definition_from_name("raiders"));
  // A base load empties everything again.
  ASSERT_TRUE(squad_definitions_load(-1, base.c_str()));
  EXPECT_EQ(squad_definition_from_name("raiders"), nullptr);
  EXPECT_EQ(squad_definitions_used(), 2);
  EXPECT_TRUE(squad_definitions_load(7, base.c_str()))
      << "a missing content table loads nothing: " << thread_scratch_text();
  // rmdir removes only an empty directory, so both files go first.
  remove((base + "squads.xtbl").c_str());
  remove((base + "dlc01_squads.xtbl").c_str());
  rmdir(folder);
}

TEST_F(squad_definitions_test, a_full_string_pool_refuses_the_row_naming_it) {
  // Names of 63 characters: twelve fill the 768-byte pool.
  std::string rows;
  for (int i = 0; i < 13; ++i) {
    char name[80];
    // Two digits and 61 letters make 63 characters, or 64 bytes with the terminator, and 12 * 64 =
    // 768. The thirteenth name, starting with "12", is therefore the first that does not fit, and
    // the message has to quote it.
    snprintf(name, sizeof name, "%02d%s", i, std::string(61, 'n').c_str());
    rows += row(name, "VIZ", "1");
  }
  EXPECT_EQ(load(rows), 12);
  EXPECT_EQ(squad_definitions_used(), 12);
  EXPECT_NE(std::string(thread_scratch_text()).find("string pool is full"), std::string::npos) << thread_scratch_text();
  EXPECT_NE(std::string(thread_scratch_text()).find("12nnn"), std::string::npos) << thread_scratch_text();
}

TEST_F(squad_definitions_test, the_pool_of_76_ends_the_load) {
  std::string rows;
  // This builds 78 rows, s0 to s77, so s75 is the last kept and s76 the first dropped. The names
  // stay short so that the record limit is reached before the string pool fills: the 76 kept ones
  // need 10 * 3 + 66 * 4 = 294 bytes.
  for (int i = 0; i < SQUAD_DEFINITIONS_MAX + 2; ++i) rows += row("s" + std::to_string(i), "VIZ", "1");
  EXPECT_EQ(load(rows), SQUAD_DEFINITIONS_MAX);
  EXPECT_NE(squad_definition_from_name("s75"), nullptr);
  EXPECT_EQ(squad_definition_from_name("s76"), nullptr);
  EXPECT_EQ(squad_definition_at(SQUAD_DEFINITIONS_MAX), nullptr);
}

// The data tool's check reads the table without the character table: any named special character
// stands for a row (the name is checked against the folder's character table apart), and the
// game's own character lookup is back in place afterwards.
TEST_F(squad_definitions_test, the_table_check_takes_any_named_special_character_and_keeps_the_games_lookup) {
  // The check may already be registered when this test runs, so registration is asked for only if
  // the lookup finds nothing.
  if (!table_check_find("squads.xtbl")) {
    ASSERT_TRUE(squad_definitions_check_register());
  }
  const table_check_fn check = table_check_find("squads.xtbl");
  ASSERT_NE(check, nullptr);
  const struct {
    std::string rows;
    bool ok;
  } cases[] = {
      {row("led", "VIZ", "2", "<special_npc>someone_new</special_npc>"), true},
      {row("plain", "VIZ", "2"), true},
      {row("negative", "VIZ", "-1"), false},
  };
  for (const auto& c : cases) {
    xml_node* t = xtbl_open_text(("<root><Table>" + c.rows + "</Table></root>").c_str());
    EXPECT_EQ(check(t, "squads.xtbl"), c.ok) << c.rows << ": " << thread_scratch_text();
    xtbl_close(t);
  }
  // The same row passed the check above but is refused here, which shows that the fixture's hook
  // is back in use. The boss row after it shows that the hook still resolves its one known name.
  EXPECT_EQ(load(row("led", "VIZ", "2", "<special_npc>someone_new</special_npc>")), 0) << "the game's lookup again";
  EXPECT_EQ(load(row("boss_led", "VIZ", "2", "<special_npc>boss</special_npc>")), 1);
}

}  // namespace
