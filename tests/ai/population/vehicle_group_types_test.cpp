// The population's answers for the level objects' vehicle groups: the types a group holds and the
// type a vehicle spawn node takes, plain or by the group's special choice, from a group with
// several types, one whose types are not loaded, one the population does not know, and none.
#include "ai/population/vehicle_group_types.h"

#include <strings.h>

#include <string>
#include <vector>

#include "ai/population/spawn_policies.h"
#include "base/xtbl.h"
#include "tests/ai/population/spawn_fixture.h"
#include "world/level_objects/population.h"

namespace {

spawn_test* g_fixture = nullptr;

const vehicle_info* find_vehicle(const char* name) {
  for (const vehicle_info& v : g_fixture->vehicle_types)
    if (strcasecmp(v.name, name) == 0) return &v;
  return nullptr;
}
const character_info* no_human(const char*) { return nullptr; }

void read_tables(const char* population, const char* world) {
  xml_node* t = xtbl_open_text(population);
  ASSERT_NE(t, nullptr);
  spawn_group_vehicle_read(t, -1);
  xtbl_close(t);
  t = xtbl_open_text(world);
  ASSERT_NE(t, nullptr);
  spawn_vehicle_groups_load_from(t);
  xtbl_close(t);
}

class vehicle_group_types_test : public spawn_test {
 protected:
  void SetUp() override {
    spawn_test::SetUp();
    g_fixture = this;
    spawn_group_sources_get() = {no_human, find_vehicle};
    spawn_groups_clear();
    squad_tables_clear();
    // "Cars" holds vehicles 2, 3 and 4 in the population; "Vans" (vehicles 6 and 7) is found by
    // the world group's type; "Lonely" is known to the world alone.
    read_tables(
        "<root><Table><spawn_group_vehicle><name>Cars</name><vehicle_list><vehicle_type>vehicle 2</vehicle_type>"
        "<vehicle_type>vehicle 3</vehicle_type><vehicle_type>vehicle 4</vehicle_type></vehicle_list>"
        "</spawn_group_vehicle><spawn_group_vehicle><name>vehicle 6</name><vehicle_list>"
        "<vehicle_type>vehicle 6</vehicle_type><vehicle_type>vehicle 7</vehicle_type></vehicle_list>"
        "</spawn_group_vehicle></Table></root>",
        "<root><Table><Vehicle_Spawn_Group><Name>cars</Name><Vehicle>vehicle 2</Vehicle></Vehicle_Spawn_Group>"
        "<Vehicle_Spawn_Group><Name>vans</Name><Vehicle>vehicle 6</Vehicle></Vehicle_Spawn_Group>"
        "<Vehicle_Spawn_Group><Name>lonely</Name><Vehicle>vehicle 5</Vehicle></Vehicle_Spawn_Group></Table></root>");
  }
  void TearDown() override {
    squad_tables_clear();
    spawn_groups_clear();
    spawn_group_sources_reset();
    spawn_test::TearDown();
  }
  // Vehicle i held by the user with its container loaded (or still loading).
  void hold(int i, int user, bool loaded = true) {
    ASSERT_TRUE(spawn_type_acquire(vehicles(), v(i), user));
    spawn_fake::g_state[HUMANS + i] = loaded ? STREAM2_LOADED : STREAM2_LOADING;
  }
  static std::vector<std::string> types_of(const char* group) {
    const char* out[VEHICLE_GROUP_TYPES_MAX];
    const int n = vehicle_group_member_types(spawn_vehicle_group_find(group), out, VEHICLE_GROUP_TYPES_MAX);
    return std::vector<std::string>(out, out + n);
  }
  static std::string node_type(const char* group, bool special, bool mission) {
    const char* t = vehicle_group_node_type(spawn_vehicle_group_find(group), special, mission);
    return t ? t : "none";
  }
};

TEST_F(vehicle_group_types_test, a_group_lists_the_populations_types_or_else_its_own) {
  EXPECT_EQ(types_of("cars"), (std::vector<std::string>{"vehicle 2", "vehicle 3", "vehicle 4"}));
  EXPECT_EQ(types_of("vans"), (std::vector<std::string>{"vehicle 6", "vehicle 7"})) << "found by its type's name";
  EXPECT_EQ(types_of("lonely"), (std::vector<std::string>{"vehicle 5"})) << "unknown to the population";
  EXPECT_TRUE(types_of("missing").empty());
  const char* two[2];
  EXPECT_EQ(vehicle_group_member_types(spawn_vehicle_group_find("cars"), two, 2), 2) << "the capacity bounds it";
}

TEST_F(vehicle_group_types_test, a_node_takes_a_ready_type_and_a_special_node_the_one_held_for_the_nodes) {
  // Vehicle 3 is ready for another user (5), vehicle 4 held for the waiting nodes (user 15).
  hold(3, 5);
  hold(4, SPAWN_USER_VEHICLE_NODE);
  const struct {
    const char* group;
    bool special, mission;
    const char* expected;
  } cases[] = {
      {"cars", true, false, "vehicle 4"},     // outside a mission only the nodes' type
      {"lonely", false, false, "vehicle 5"},  // the world's own type, not asked of the sets
      {"missing", false, false, "none"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(node_type(c.group, c.special, c.mission), c.expected)
        << c.group << (c.special ? " special" : "") << (c.mission ? " in a mission" : "");
  // Plain and in a mission any ready type: vehicles 3 and 4 both come, never vehicle 2.
  for (const bool special : {false, true}) {
    bool seen3 = false, seen4 = false;
    for (int i = 0; i < 40; ++i) {
      const std::string t = node_type("cars", special, true);
      ASSERT_TRUE(t == "vehicle 3" || t == "vehicle 4") << t;
      seen3 = seen3 || t == "vehicle 3";
      seen4 = seen4 || t == "vehicle 4";
    }
    EXPECT_TRUE(seen3 && seen4) << (special ? "special" : "plain");
  }
}

TEST_F(vehicle_group_types_test, a_group_whose_types_are_not_loaded_gives_none_until_one_is) {
  hold(2, 5, false);  // held, its container still loading
  for (const bool special : {false, true}) EXPECT_EQ(node_type("cars", special, true), "none");
  EXPECT_EQ(node_type("vans", false, false), "none") << "nothing of vehicles 6 and 7 is held";
  spawn_fake::g_state[HUMANS + 2] = STREAM2_LOADED;
  EXPECT_EQ(node_type("cars", false, false), "vehicle 2");
  EXPECT_EQ(node_type("cars", true, false), "none") << "outside a mission the special choice wants the nodes' type";
  hold(2, SPAWN_USER_VEHICLE_NODE);
  EXPECT_EQ(node_type("cars", true, false), "vehicle 2");
}

}  // namespace
