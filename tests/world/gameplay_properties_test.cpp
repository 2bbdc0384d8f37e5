/*
 * Feeds small XML texts to the readers of the gameplay property and LOD tables and checks the
 * records, lookups and failures that come out. The first fixture owns its tables and fills the LOD
 * table first, because each gameplay record ends up pointing at an LOD record. The last test works
 * on the program's table instead: it writes table files to a folder, reloads the base records,
 * then loads and unloads content packages over them. That table outlives the test, so the test
 * detaches it from the records before it ends.
 */
#include "world/gameplay_properties.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/table_check.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/string_pool.h"
#include "base/xtbl.h"
#include "tests/app/table_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/world_tables.h"

namespace {

// The fields go in as raw XML after the name, so a case can pass nothing, one element or a nested
// list.
std::string gameplay(const std::string& name, const std::string& fields = "") {
  return "<Gameplay><Name>" + name + "</Name>" + fields + "</Gameplay>";
}

std::string lod(const std::string& name, const std::string& distance) {
  return "<LOD><Name>" + name + "</Name><lod_off_distance>" + distance + "</lod_off_distance></LOD>";
}

// Tables of their own over a test pool, the LOD table holding "Default" and "far".
class gameplay_tables_test : public ::testing::Test {
 protected:
  // The pool and LOD pointers are set before anything is read. "FAR" repeats "far" with distance
  // 5, so a lookup that took the last match would give 5 instead of 900.
  void SetUp() override {
    names_.attach(nullptr, 0, "test gameplay names");
    table_.names_pool = &names_;
    table_.lod = &lods_;
    ASSERT_TRUE(read_lod(lod("Default", "100") + lod("far", "900") + lod("FAR", "5")));
    ASSERT_TRUE(gameplay_table_clear(table_, &pool_));
  }

  bool read_lod(const std::string& records) {
    return read(table_test::table_text(records),
                [&](const xml_node* parsed) { return lod_table_read(lods_, parsed, &pool_, problems_); });
  }
  bool read_gameplay(const std::string& records) {
    return read(table_test::table_text(records),
                [&](const xml_node* parsed) { return gameplay_table_read(table_, parsed, &pool_, problems_); });
  }
  // Text that does not parse gives false without running the reader. The problems start afresh on
  // each call, so their count belongs to the last read only. The tree is closed before returning,
  // so what the tests check afterwards must not depend on it.
  bool read(const std::string& text, const std::function<bool(const xml_node*)>& reader) {
    xml_node* parsed = xtbl_open_text(text.c_str());
    EXPECT_NE(parsed, nullptr) << thread_scratch_text();
    problems_ = table_problems{"test table", "test.xtbl"};
    bool ok = parsed && reader(parsed);
    xtbl_close(parsed);
    return ok;
  }
  const gameplay_properties* find(const char* name) {
    const gameplay_properties* out = nullptr;
    gameplay_table_find(table_, name, &out);
    return out;
  }

  // One static buffer serves every test of the fixture; googletest builds a new fixture object per
  // test, so the pool over it is constructed anew each time.
  alignas(16) static inline uint8_t buffer[1 << 20];
  mempool pool_{buffer, sizeof buffer, "test gameplay pool", 8};
  string_pool names_;
  lod_table lods_;
  gameplay_table table_;
  table_problems problems_;
};

TEST_F(gameplay_tables_test, record_fields_scale_name_and_default) {
  // Percentages are divided by 100, so 50 reads as 0.5, but -1 stays -1 and does not become -0.01.
  // A missing team is 0 while an unknown one is -1. The two known chunk flags combine to 0x84000
  // and the unknown "wobbly" adds no bit. An unknown or missing LOD name falls back to "Default",
  // hence 100.
  struct {
    const char* fields;
    // Returning double lets floats, integers and enumerators share one table of cases.
    std::function<double(const gameplay_properties&)> field;
    double expected;
  } cases[] = {
      {"<game_destroyed_pct>50</game_destroyed_pct>", [](auto& g) { return g.game_destroyed_pct; }, 0.5},
      {"<game_destroyed_pct>-1</game_destroyed_pct>", [](auto& g) { return g.game_destroyed_pct; }, -1},
      {"", [](auto& g) { return g.game_destroyed_pct; }, 0},
      {"<fully_destroyed_pct>90</fully_destroyed_pct>", [](auto& g) { return g.fully_destroyed_pct; }, 0.9},
      {"", [](auto& g) { return g.value; }, -1},
      {"<importance>High</importance>", [](auto& g) { return g.importance; }, IMPORTANCE_HIGH},
      {"<importance>urgent</importance>", [](auto& g) { return g.importance; }, IMPORTANCE_NONE},
      {"", [](auto& g) { return g.team; }, 0},
      {"<team>viz</team>", [](auto& g) { return g.team; }, 1},
      {"<team>MENU_VURUREDO</team>", [](auto& g) { return g.team; }, 3},
      {"<team>martians</team>", [](auto& g) { return g.team; }, -1},
      {"<salvage_material>ore</salvage_material>", [](auto& g) { return g.salvage_material; }, 1},
      {"<chunk_flags><Flag>BUILDING</Flag><Flag>kiosk</Flag><Flag>wobbly</Flag></chunk_flags>",
       [](auto& g) { return g.chunk_flags; }, 0x80000 | 0x4000},
      {"<LOD_Properties>far</LOD_Properties>", [](auto& g) { return g.lod->lod_off_distance; }, 900},
      {"<LOD_Properties>near</LOD_Properties>", [](auto& g) { return g.lod->lod_off_distance; }, 100},
      {"", [](auto& g) { return g.lod->lod_off_distance; }, 100},
  };
  for (const auto& c : cases) {
    // Every case reuses the name "house", and a repeated name fails the load, so the table is
    // emptied first.
    ASSERT_TRUE(gameplay_table_clear(table_, &pool_));
    ASSERT_TRUE(read_gameplay(gameplay("house", c.fields))) << c.fields << ": " << thread_scratch_text();
    const gameplay_properties* house = find("HOUSE");
    ASSERT_NE(house, nullptr) << c.fields;
    EXPECT_FLOAT_EQ(c.field(*house), c.expected) << c.fields;
  }
  EXPECT_STREQ(lod_table_find(lods_, "far")->name, "far");  // a repeated LOD name finds the first
  // The repeated LOD record still takes a slot: "Default", "far" and "FAR" make 3.
  EXPECT_EQ(lods_.count, 3);
}

TEST_F(gameplay_tables_test, a_repeated_name_fails_the_load_and_keeps_the_records_before_it) {
  // Records count from 0, so "HOUSE" is record 2. Reading stops there: "Default" and "house" stay,
  // and "tower" is not reached.
  EXPECT_FALSE(read_gameplay(gameplay("Default") + gameplay("house", "<value>1</value>") +
                             gameplay("HOUSE", "<value>2</value>") + gameplay("tower")));
  EXPECT_NE(std::string(thread_scratch_text()).find("record 2"), std::string::npos) << thread_scratch_text();
  ASSERT_NE(find("house"), nullptr);
  EXPECT_EQ(find("house")->value, 1.0f);
  EXPECT_EQ(find("tower"), nullptr);
  // The default is set even though the load failed, since its record came before the repeat.
  EXPECT_EQ(table_.default_record, find("default"));
  EXPECT_EQ(table_.count, 2);
  // A record without a name is skipped and noted.
  ASSERT_TRUE(gameplay_table_clear(table_, &pool_));
  EXPECT_TRUE(read_gameplay(gameplay("house") + "<Gameplay><value>3</value></Gameplay>"));
  EXPECT_EQ(table_.count, 1);
  EXPECT_EQ(problems_.count, 1);
}

// The program's table: a content package without its own table, or with one the base table has
// no room for, leaves the base records and their "Default"; no reload while a mover exists.
class gameplay_reload : public world_test {};

TEST_F(gameplay_reload, packages_keep_or_put_back_the_base_records) {
  // Static, so the pool is still there after the test body ends; the program's table takes its
  // records from it.
  static fixed_mempool<1 << 20> records("test gameplay records", 8);
  table_test::table_folder folder;
  folder.write("gameplay_properties.xtbl",
               table_test::table_text(gameplay("Default") + gameplay("house") + gameplay("tower")));
  // Four records against the three of the base table: this package is the one without room.
  // Package 5 has two and fits, package 6 is cut off in the middle of its XML, and package 3 gets
  // no file.
  folder.write("dlc04_gameplay_properties.xtbl",
               table_test::table_text(gameplay("Default") + gameplay("a") + gameplay("b") + gameplay("c")));
  folder.write("dlc05_gameplay_properties.xtbl", table_test::table_text(gameplay("Default") + gameplay("hut")));
  folder.write("dlc06_gameplay_properties.xtbl", "<root><Table><Gameplay>");
  // "tower" is only in the base file, so finding it proves the base records are in place. The
  // default must also be the very record its name finds.
  auto base_intact = [] {
    const gameplay_properties* found = nullptr;
    return gameplay_properties_from_name("tower", &found) && gameplay_properties_default() &&
           gameplay_properties_from_name("default", &found) && found == gameplay_properties_default();
  };
  ASSERT_TRUE(gameplay_properties_reload(-1, &records)) << thread_scratch_text();
  ASSERT_TRUE(base_intact());

  // Package 5 comes last because it replaces the base records; the cases before it expect them
  // still there.
  struct {
    int package;
    bool loads;
    bool base;
  } cases[] = {{3, true, true}, {4, false, true}, {6, false, true}, {5, true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(world_tables_package_load(c.package), c.loads) << c.package << ": " << thread_scratch_text();
    EXPECT_EQ(base_intact(), c.base) << c.package;
    EXPECT_NE(gameplay_properties_default(), nullptr) << c.package;
  }
  const gameplay_properties* hut = nullptr;
  EXPECT_TRUE(gameplay_properties_from_name("hut", &hut));
  // Unloading brings "tower" back and takes "hut" away.
  EXPECT_TRUE(world_tables_package_unload(5));
  EXPECT_TRUE(base_intact());
  EXPECT_FALSE(gameplay_properties_from_name("hut", &hut));

  // One live mover is enough to refuse the reload, and the refusal leaves the records as they
  // were.
  ASSERT_NE(create("general_mover", {}, zone("terr_07_07")), nullptr) << message();
  EXPECT_FALSE(gameplay_properties_reload(-1, &records));
  EXPECT_NE(message().find("1 movers"), std::string::npos) << message();
  EXPECT_TRUE(base_intact());
  // The program's table lived in this test's pool: a later start-up takes a table of its own size.
  gameplay_table& program = gameplay_main();
  program.records = nullptr;
  program.count = program.capacity = 0;
}

}  // namespace
