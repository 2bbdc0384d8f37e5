// Spawn resources read from table text over the spawn fixture's groups: the sums that refuse a
// resource (and leave the record it would have refilled as it was), negative populations, skipped
// entries, the default resource, and a package's refill that the unmount undoes.
#include "ai/population/spawn_resources.h"

#include <strings.h>

#include <string>

#include "app/table_check.h"
#include "base/xtbl.h"
#include "tests/ai/population/spawn_fixture.h"

namespace {

// The lookups below are installed as plain functions without a fixture argument, so they reach the
// running test's type arrays through this pointer.
spawn_test* g_fixture = nullptr;

// Ignores case and gives null for an unknown name, which is how a group's type name fails to
// resolve.
const character_info* find_human(const char* name) {
  for (const character_info& c : g_fixture->human_types)
    if (strcasecmp(c.name, name) == 0) return &c;
  return nullptr;
}
const vehicle_info* find_vehicle(const char* name) {
  for (const vehicle_info& v : g_fixture->vehicle_types)
    if (strcasecmp(v.name, name) == 0) return &v;
  return nullptr;
}

// The three populations do not land in argument order: viz goes to population[1], krx to
// population[0] and mar to population[3]. The name starts at character 28 of the text, which the
// case loop below relies on.
std::string resource(const std::string& name, const std::string& viz, const std::string& krx, const std::string& mar,
                     const std::string& npcs = "", const std::string& cars = "") {
  return "<spawn_resource_entry><Name>" + name + "</Name><viz_population>" + viz + "</viz_population><krx_population>" +
         krx + "</krx_population><mar_population>" + mar + "</mar_population><npc_list>" + npcs +
         "</npc_list><vehicle_list>" + cars + "</vehicle_list></spawn_resource_entry>";
}
std::string npc(const std::string& group, const std::string& count) {
  return "<npc_info><npc_group>" + group + "</npc_group><reservation_count>" + count +
         "</reservation_count></npc_info>";
}
std::string car(const std::string& group, const std::string& count) {
  return "<vehicle_info><vehicle_group>" + group + "</vehicle_group><reservation_count>" + count +
         "</reservation_count></vehicle_info>";
}

class spawn_resources_test : public spawn_test {
 protected:
  void SetUp() override {
    spawn_test::SetUp();
    g_fixture = this;
    // The lookups must be in place before the groups are read, so that "human 1" and "vehicle 2"
    // resolve to the fixture's own types.
    spawn_group_sources_get() = {find_human, find_vehicle};
    spawn_groups_clear();
    xml_node* t = xtbl_open_text(
        "<root><Table><spawn_group_human><name>Guards</name><human_list><human_type>human 1</human_type>"
        "</human_list></spawn_group_human><spawn_group_vehicle><name>Cars</name><vehicle_list><vehicle_type>vehicle 2"
        "</vehicle_type></vehicle_list></spawn_group_vehicle></Table></root>");
    spawn_group_human_read(t, -1);
    spawn_group_vehicle_read(t, -1);
    xtbl_close(t);
    spawn_resources_clear();
  }
  void TearDown() override {
    // Tears down in reverse: the resources go before the groups their entries name, and the
    // lookups are reset before the base fixture whose arrays they search.
    spawn_resources_clear();
    spawn_groups_clear();
    spawn_group_sources_reset();
    spawn_test::TearDown();
  }
  // Returns how many resources were kept, refills included. Package -1 reads base data. The tree
  // is closed before returning, so the tests look at records that have outlived their source text.
  int read(const std::string& body, int package, table_problems* problems = nullptr) {
    xml_node* t = xtbl_open_text(("<root><Table>" + body + "</Table></root>").c_str());
    EXPECT_NE(t, nullptr);
    const int n = spawn_resource_read(t, package, problems);
    xtbl_close(t);
    return n;
  }
};

}  // namespace

TEST_F(spawn_resources_test, sums_populations_and_entries) {
  // Characters are the populations plus the npc reservations, at most 16: A has 6 + 10 + 0 + 1 =
  // 17 and is refused, B has 6 + 9 + 0 + 1 = 16 and is kept. Vehicles stop at 7: C asks for 3 + 3
  // + 2 = 8, D for 3 + 4 = 7. F lacks two of the three population elements.
  const struct {
    const char* what;
    std::string element;
    bool kept;
  } cases[] = {
      {"17 characters", resource("A", "6", "10", "0", npc("Guards", "1")), false},
      {"16 characters", resource("B", "6", "9", "0", npc("Guards", "1")), true},
      {"8 vehicles", resource("C", "0", "0", "0", "", car("Cars", "3") + car("Cars", "3") + car("Cars", "2")), false},
      {"7 vehicles", resource("D", "0", "0", "0", "", car("Cars", "3") + car("Cars", "4")), true},
      {"a negative population", resource("E", "-3", "0x4", "010"), true},
      {"no population",
       "<spawn_resource_entry><Name>F</Name><viz_population>1</viz_population>"
       "</spawn_resource_entry>",
       false},
  };
  for (const auto& c : cases) {
    // Starts each case from an empty pool, so a find cannot succeed through a record from an
    // earlier case.
    spawn_resources_clear();
    EXPECT_EQ(read(c.element, -1), c.kept ? 1 : 0) << c.what;
    // The opening tag takes 22 characters and the name tag 6, so index 28 is the one-letter name.
    const char name[2] = {c.element[28], 0};
    EXPECT_EQ(spawn_resource_find(name) != nullptr, c.kept) << c.what;
  }
  spawn_resources_clear();
  read(cases[4].element, -1);
  const spawn_resource_entry* e = spawn_resource_find("E");
  ASSERT_NE(e, nullptr);
  // A negative population counts as 0 and does not refuse the resource.
  EXPECT_EQ(e->population[1], 0);
  EXPECT_EQ(e->population[0], 4);
  EXPECT_EQ(e->population[3], 8);  // octal, as C reads it

  spawn_resources_clear();
  table_problems problems{"spawn resource table", "test"};
  EXPECT_EQ(
      read(resource("G", "1", "1", "1", npc("Nobody", "2") + npc("Guards", "0") + npc("Guards", "2")), -1, &problems),
      1);
  // The unknown group and the zero count are one problem each. They cost their own entry, not the
  // resource, so the third entry is stored at index 0.
  EXPECT_EQ(problems.count, 2);
  const spawn_resource_entry* g = spawn_resource_find("g");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->npc_count, 1);
  EXPECT_EQ(g->npc_entries[0].reservation_count, 2);
}

TEST_F(spawn_resources_test, the_default_resource_stands_in_for_unknown_names) {
  // The result is 1 although "Default" exists as well: the default record is not counted as read.
  EXPECT_EQ(read(resource("Mission", "2", "2", "2"), -1), 1);
  const spawn_resource_entry* d = spawn_resource_default();
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "Default");
  EXPECT_EQ(spawn_resource_find("default"), d);
  EXPECT_EQ(spawn_resource_find("Nothing"), nullptr);
  EXPECT_EQ(spawn_resource_find(nullptr), nullptr);
  EXPECT_EQ(spawn_resource_find_or_default("Nothing"), d);
  EXPECT_EQ(spawn_resource_find_or_default("MISSION")->population[1], 2);
}

TEST_F(spawn_resources_test, a_refused_refill_keeps_the_record_and_a_package_refill_is_undone_at_unmount) {
  ASSERT_EQ(read(resource("Mission", "2", "3", "4", npc("Guards", "1")), -1), 1);
  // Kept to show that refills and the unmount work on the record in place, so pointers to it stay
  // good.
  const spawn_resource_entry* base = spawn_resource_find("Mission");
  // A second element of the name that fails its sums leaves the record whole.
  EXPECT_EQ(read(resource("Mission", "16", "1", "0"), -1), 0);
  // 16 + 1 + 0 is 17, one over the limit. The old population and npc entry survive because a
  // failed sum must not touch the record.
  ASSERT_EQ(spawn_resource_find("Mission"), base);
  EXPECT_EQ(base->population[1], 2);
  EXPECT_EQ(base->npc_count, 1);

  // The count of 3 covers a refill matched without regard to case, a new record and a refill of
  // the default.
  EXPECT_EQ(
      read(resource("mission", "5", "0", "0") + resource("Extra", "1", "1", "1") + resource("Default", "1", "0", "0"),
           1),
      3);
  EXPECT_EQ(spawn_resource_find("Mission"), base);
  EXPECT_EQ(base->population[1], 5);
  // A refill replaces the npc list too: the new element names no npcs, so the old entry is gone.
  EXPECT_EQ(base->npc_count, 0);
  EXPECT_NE(spawn_resource_find("Extra"), nullptr);
  EXPECT_EQ(spawn_resource_default()->population[1], 1);

  spawn_resources_unload_package();
  // Unloading drops what the package added and gives refilled records their base contents back.
  EXPECT_EQ(spawn_resource_find("Extra"), nullptr);
  ASSERT_EQ(spawn_resource_find("Mission"), base);
  EXPECT_EQ(base->population[1], 2);
  EXPECT_EQ(base->population[0], 3);
  EXPECT_EQ(base->npc_count, 1);
  EXPECT_EQ(base->from_package, 0);
  ASSERT_EQ(spawn_resource_find("Default"), spawn_resource_default());
  EXPECT_EQ(spawn_resource_default()->population[1], 0);
  EXPECT_STREQ(spawn_resource_default()->name, "Default");
}

TEST_F(spawn_resources_test, a_full_pool_drops_further_resources) {
  std::string body;
  // Zero populations keep the sums from refusing anything, so room is the one limit. With
  // "Default" in the pool, R0 to R42 fit and R43 is the first to be dropped.
  for (int i = 0; i < SPAWN_RESOURCES_MAX + 2; ++i) body += resource("R" + std::to_string(i), "0", "0", "0");
  EXPECT_EQ(read(body, -1), SPAWN_RESOURCES_MAX - 1);  // "Default" takes one record
  EXPECT_EQ(spawn_resources_used(), SPAWN_RESOURCES_MAX);
  EXPECT_EQ(spawn_resource_find("R43"), nullptr);
  EXPECT_NE(spawn_resource_find("R42"), nullptr);
}
