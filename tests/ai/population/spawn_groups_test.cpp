// Spawn groups read from table text over fake character and vehicle types: single-team groups,
// the fallback and package defaults, types left out, the cut at 256 types and a package's groups
// that are gone after unmount.
#include "ai/population/spawn_groups.h"

#include <strings.h>

#include <string>

#include "app/table_check.h"
#include "base/xtbl.h"
#include "tests/ai/population/spawn_fixture.h"

namespace {

// The finders are plain functions without a context argument, so they reach the running test's
// types through this pointer. SetUp sets it before the first table is read.
spawn_test* g_fixture = nullptr;
// Names are null except while the test of the 256-type cut runs; find_human skips the entries
// without one.
character_info g_many[300];
char g_many_names[300][16];

// Ignores case and looks at the fixture's types first. An unknown name gives null, which is how
// "nobody" stands for a type that does not exist.
const character_info* find_human(const char* name) {
  for (const character_info& c : g_fixture->human_types)
    if (strcasecmp(c.name, name) == 0) return &c;
  for (const character_info& c : g_many)
    if (c.name && strcasecmp(c.name, name) == 0) return &c;
  return nullptr;
}

const vehicle_info* find_vehicle(const char* name) {
  for (const vehicle_info& v : g_fixture->vehicle_types)
    if (strcasecmp(v.name, name) == 0) return &v;
  return nullptr;
}

// Builds one table entry. For kind "human", name "A" and type "b" it gives a spawn_group_human
// element with the name A and a human_list holding one human_type b. Nothing is escaped, so names
// must be free of markup characters.
std::string group(const char* kind, const std::string& name, std::initializer_list<std::string> types) {
  std::string text = "<spawn_group_" + std::string(kind) + "><name>" + name + "</name><" + kind + "_list>";
  for (const std::string& t : types) text += "<" + std::string(kind) + "_type>" + t + "</" + kind + "_type>";
  return text + "</" + kind + "_list></spawn_group_" + kind + ">";
}

// Returns how many groups the reader kept, not how many the body lists. The tree is closed before
// returning, so whatever the tests look up afterwards has to live without it.
int read(const std::string& body, bool human, int package, table_problems* problems = nullptr) {
  xml_node* table = xtbl_open_text(("<root><Table>" + body + "</Table></root>").c_str());
  EXPECT_NE(table, nullptr);
  const int kept =
      human ? spawn_group_human_read(table, package, problems) : spawn_group_vehicle_read(table, package, problems);
  xtbl_close(table);
  return kept;
}

class spawn_groups_test : public spawn_test {
 protected:
  void SetUp() override {
    spawn_test::SetUp();
    g_fixture = this;
    // The readers turn type names into records through these two functions, so they must be in
    // place before the first read.
    spawn_group_sources_get() = {find_human, find_vehicle};
    spawn_groups_clear();
    // human i has team i % 4: 0 korid, 1 VIZ, 2 civilian, 3 vururedo.
    ASSERT_EQ(read(group("human", "Default Korid", {"human 0", "human 4"}) +
                       group("human", "Default VIZ", {"human 1", "human 5", "nobody", "human 1"}) +
                       group("human", "Mixed", {"human 0", "human 1"}) + group("human", "Empty", {"nobody"}) +
                       "<spawn_group_human><name>No list</name></spawn_group_human>",
                   true, -1),
              3);
    // The name "vehicle 5" is still found, but its record now has no container; of the three
    // listed types only 1 and 2 stay.
    vehicle_types[5].stream_container = nullptr;
    ASSERT_EQ(read(group("vehicle", "Default VIZ", {"vehicle 1", "vehicle 5", "vehicle 2"}), false, -1), 1);
    // Runs after both base tables are read, since the fallbacks are taken from the groups that
    // exist by then.
    spawn_group_fallbacks_update();
  }
  void TearDown() override {
    spawn_groups_clear();
    spawn_group_sources_reset();
    spawn_test::TearDown();
  }
};

}  // namespace

// Mixed holds humans 0 and 1, of teams 0 and 1, so it has no team and reports -1. Default VIZ
// lists four names but counts two members: "nobody" is unknown and the second "human 1" is a
// duplicate. A group left with no member is not kept at all, so Empty is not found.
TEST_F(spawn_groups_test, teams_and_members_of_the_base_groups) {
  const spawn_group_human* mixed = spawn_group_human_find("MIXED");
  ASSERT_NE(mixed, nullptr);
  EXPECT_FALSE(mixed->single_team);
  EXPECT_EQ(spawn_group_human_team(mixed), -1);
  EXPECT_EQ(spawn_group_human_team(spawn_group_human_find("default viz")), 1);
  EXPECT_EQ(spawn_group_human_find("Default VIZ")->members.count, 2);
  EXPECT_EQ(spawn_group_human_find("Empty"), nullptr);
  const spawn_group_vehicle* cars = spawn_group_vehicle_find("Default VIZ");
  ASSERT_NE(cars, nullptr);
  ASSERT_EQ(cars->members.count, 2);  // the type without container is left out
  EXPECT_EQ(cars->members.items[1], &vehicle_types[2]);
}

TEST_F(spawn_groups_test, defaults_by_team) {
  struct default_case {
    int team;
    const char* name;
  };
  // Team 2 has no group of its own here and gets the one of team 0. Team 3 gets none, and neither
  // do the values outside 0..3.
  for (const default_case& c :
       {default_case{0, "Default Korid"}, default_case{1, "Default VIZ"}, default_case{2, "Default Korid"},
        default_case{3, nullptr}, default_case{4, nullptr}, default_case{-1, nullptr}}) {
    const spawn_group_human* g = spawn_group_human_default(c.team);
    EXPECT_STREQ(g ? g->name : nullptr, c.name) << c.team;
  }
  // Vehicle 2 has default team 2, yet the group it shares with vehicle 1 still serves as the
  // default of team 1.
  EXPECT_EQ(spawn_group_vehicle_default(1), spawn_group_vehicle_find("Default VIZ"));
  EXPECT_EQ(spawn_group_vehicle_default(0), nullptr);
}

TEST_F(spawn_groups_test, a_package_default_holds_while_mounted_and_its_names_go_with_it) {
  // Taken up front so that the group can also be looked up by checksum after the unload, when the
  // name must no longer lead to it.
  const uint32_t checksum = name_crc("My Default Squad", 0);
  spawn_groups_package_begin();
  // Humans 9 and 13 both have team 1 (9 % 4 and 13 % 4), so the squad can stand in for Default
  // VIZ; vehicle 3 does the same for team 3, which has no base group.
  ASSERT_EQ(read(group("human", "My Default Squad", {"human 9", "human 13"}), true, 3), 1);
  ASSERT_EQ(read(group("vehicle", "Package Default Cars", {"vehicle 3"}), false, 3), 1);
  spawn_group_defaults_update();
  const spawn_group_human* squad = spawn_group_human_find_crc(checksum);
  ASSERT_NE(squad, nullptr);
  EXPECT_EQ(spawn_group_human_default(1), squad);
  EXPECT_EQ(spawn_group_vehicle_default(3), spawn_group_vehicle_find("Package Default Cars"));
  spawn_groups_package_unload();
  // Team 1 falls back to its base group, team 3 to nothing, and the count returns to the three
  // groups SetUp read.
  EXPECT_STREQ(spawn_group_human_default(1)->name, "Default VIZ");
  EXPECT_EQ(spawn_group_human_find("My Default Squad"), nullptr);
  EXPECT_EQ(spawn_group_human_find_crc(checksum), nullptr);
  EXPECT_EQ(spawn_group_vehicle_default(3), nullptr);
  EXPECT_EQ(spawn_groups_human_used(), 3);
}

TEST_F(spawn_groups_test, a_list_of_more_than_256_types_keeps_the_first_256) {
  std::string list;
  // The names live in g_many_names because character_info keeps only a pointer to its name.
  for (int i = 0; i < 300; ++i) {
    snprintf(g_many_names[i], sizeof g_many_names[i], "many %d", i);
    g_many[i].name = g_many_names[i];
    g_many[i].team = 1;
    list += "<human_type>" + std::string(g_many_names[i]) + "</human_type>";
  }
  table_problems problems{"spawn group table", "test"};
  ASSERT_EQ(read("<spawn_group_human><name>Crowd</name><human_list>" + list + "</human_list></spawn_group_human>", true,
                 -1, &problems),
            1);
  // Cutting the list counts as a problem although the group is kept; the text left in the scratch
  // buffer names the group concerned.
  EXPECT_FALSE(problems.report());
  EXPECT_NE(std::string(thread_scratch_text()).find("Crowd"), std::string::npos) << thread_scratch_text();
  const spawn_group_human* crowd = spawn_group_human_find("Crowd");
  ASSERT_NE(crowd, nullptr);
  EXPECT_EQ(crowd->members.count, 256);
  EXPECT_EQ(crowd->members.items[255], &g_many[255]);
  // g_many outlives this test, so its names are taken away again; otherwise find_human would go on
  // finding "many 0" and the rest.
  for (character_info& c : g_many) c.name = nullptr;
}
