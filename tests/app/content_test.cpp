/*
 * Drives content packages through mounting, loading, unloading and unmounting, and checks that
 * each way back restores the state before it. The fixture loads base tables from a temporary
 * folder, then offers an archive whose tables carry other values, so a changed value tells which
 * table was read. Two load hooks and two unload hooks write to a shared trace, which shows their
 * order and the package number they receive. Snapshots of counts, table values, the pool mark and
 * open tables are compared before and after. The base tables and the content pool must be in place
 * before a package is loaded. The last test checks the table cache archive and its nested on and
 * off calls.
 */
#include "app/content.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/difficulty.h"
#include "app/gameplay_tables.h"
#include "app/tweak.h"
#include "app/tweak_switches.h"
#include "app/upgrades.h"
#include "base/byte_stream.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/packfile_writer.h"
#include "base/xtbl.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/table_fixture.h"

namespace {

using table_test::difficulty_text;
using table_test::tweak_text;
using table_test::upgrades_text;

// Tells the sources apart: 1 is the built-in value, 2 comes from the base tweak table and 7.5 from
// the package's table.
float g_package_tweak = 1.0f;
const tweak_variable PACKAGE_TWEAKS[] = {tweak_of("Test_package_tweak", &g_package_tweak)};

named_switch g_allow_yellow = {"Test_allow_at_yellow", false, false};

// The test's tweak variable and package switch join the program's lists once, as a module's
// registration adds its own.
void package_test_register() {
  // The program's lists outlast a single test, so this guard keeps later SetUp calls from adding
  // the same entries again.
  static bool registered = false;
  if (registered) return;
  registered = true;
  tweaks_register(PACKAGE_TWEAKS);
  named_switch_register(custom_dlc_bools(), &g_allow_yellow);
}

std::string g_trace;
zvk_split_mempool* g_pool = nullptr;
bool g_fail_load = false;

// Leaves two things for unloading to undo: a switch that is on and 64 bytes taken from the pool.
// The switch is set by a lower-case name although it was registered as "Test_allow_at_yellow", so
// the lookup has to ignore case.
bool load_a(int package) {
  g_trace += "load a" + std::to_string(package) + " ";
  named_switch_set(custom_dlc_bools(), "test_allow_at_yellow", true);
  return g_pool->allocate(64) != nullptr;
}
// Runs after load_a, so with g_fail_load set the load breaks off when the switch and the pool have
// already changed. The text set here is expected at the end of the loader's own message.
bool load_b(int package) {
  g_trace += "load b" + std::to_string(package) + " ";
  if (g_fail_load) msg_set("no room for the package's vehicles");
  return !g_fail_load;
}
// The unload hooks write to the trace and undo nothing, so the switch and the pool memory must be
// restored by the package code itself.
bool unload_a(int package) {
  g_trace += "unload a" + std::to_string(package) + " ";
  return true;
}
bool unload_b(int package) {
  g_trace += "unload b" + std::to_string(package) + " ";
  return true;
}

// The inputs hold pointers into the strings of files, not copies, so files must stay unchanged
// until packfile_write has returned.
std::vector<uint8_t> archive_of(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<packfile_input> inputs;
  for (const auto& [name, text] : files)
    inputs.push_back({name.c_str(), text.data(), static_cast<uint32_t>(text.size())});
  memory_sink sink;
  EXPECT_TRUE(packfile_write(sink, inputs.data(), static_cast<uint32_t>(inputs.size()), 0)) << thread_scratch_text();
  return sink.bytes();
}

// What a mounted and loaded package may change, to compare before and after.
struct content_counts {
  // The initialisers run whenever an object is made, so declaring a content_counts takes a
  // snapshot at that point. It needs g_pool set and the upgrade table loaded.
  int packages = content_package_count();
  uint32_t mask = content_packages_mask();
  int current = current_package_id();
  float tweak = g_package_tweak;
  uint16_t upgrade_cost = upgrade_row_at(5)->levels[1].cost;
  float difficulty = difficulty_value(9);
  size_t pool_mark = g_pool->get_mark();
  int open_tables = xtbl_open_count();
  bool package_file_found = cf_file_exists("dlc03_upgrades.xtbl");
  bool custom_switch = g_allow_yellow.value;

  // The defaulted comparison covers every member, so a field added above is checked by all the
  // tests that compare snapshots.
  bool operator==(const content_counts&) const = default;
};

class content_packages : public ::testing::Test {
 protected:
  void SetUp() override {
    package_test_register();
    shell_test::reset_shell();
    gameplay_hooks_clear();
    g_trace.clear();
    g_fail_load = false;
    pool_.attach_split("content", buffer_, sizeof(buffer_), nullptr, 0);
    g_pool = &pool_;
    folder_.write("difficulty.xtbl", difficulty_text(DIFFICULTY_ITEM_COUNT, 1.0f));
    folder_.write("upgrades.xtbl", upgrades_text(UPGRADE_COUNT, 100));
    folder_.write("tweak_table.xtbl", tweak_text({{"Test_package_tweak", "2"}}));
    // The argument -1 stands for the base tables here, with no package current. They are loaded
    // before any mount, so the values to return to are known.
    ASSERT_TRUE(gameplay_tables_load(-1)) << thread_scratch_text();
    ASSERT_EQ(tweak_tables_load(-1), 1);
    content_memory_set_pool(&pool_);
    gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_LOAD, "a", load_a);
    gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_LOAD, "b", load_b);
    gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "a", unload_a);
    gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "b", unload_b);
    archive_ = folder_.write("dlc03_misc.qpf_pc", package_archive());
  }
  // The shell is reset here while pool_ and folder_ still exist, as members are destroyed after
  // TearDown.
  void TearDown() override {
    gameplay_hooks_clear();
    shell_test::reset_shell();
  }

  static std::string package_archive() {
    std::vector<uint8_t> bytes = archive_of({
        {"dlc03_tweak_table.xtbl", tweak_text({{"Test_package_tweak", "7.5"}})},
        {"dlc03_upgrades.xtbl", upgrades_text(UPGRADE_COUNT, 999)},
        {"dlc03_difficulty.xtbl", difficulty_text(DIFFICULTY_ITEM_COUNT, 7.0f)},
        {"dlc03_sp_levels.xtbl", table_test::table_text("")},
    });
    return std::string(bytes.begin(), bytes.end());
  }

  // The pool outlives the folder, which unmounts and releases the content memory.
  alignas(16) uint8_t buffer_[4096] = {};
  // Members are destroyed in reverse order of declaration, so keeping pool_ above folder_ gives
  // the order needed.
  zvk_split_mempool pool_;
  table_test::table_folder folder_;
  std::string archive_;
};

TEST_F(content_packages, mount_load_unload_unmount_restores_every_count_and_table) {
  content_counts before;
  EXPECT_EQ(before.tweak, 2.0f);
  EXPECT_EQ(before.current, -1);

  // The package number and its index differ: number 3 is the first one mounted and gets index 0.
  // Mask bits and hooks use the number; content_package_load and content_package_at take the
  // index.
  int index = content_package_mount(3, archive_.c_str());
  ASSERT_EQ(index, 0) << thread_scratch_text();
  EXPECT_EQ(content_packages_mask(), 1u << 3);
  EXPECT_EQ(dlc_index_from_id(3), 0);
  EXPECT_EQ(dlc_index_from_id(4), -1);
  EXPECT_STREQ(dlc_folder_name(0), "dlc03");
  for (content_table table :
       {CONTENT_TABLE_SP_LEVELS, CONTENT_TABLE_TWEAKS, CONTENT_TABLE_UPGRADES, CONTENT_TABLE_DIFFICULTY})
    EXPECT_TRUE(content_package_has_table(0, table)) << table;
  EXPECT_FALSE(content_package_has_table(0, CONTENT_TABLE_MP_LEVELS));
  // Taken after the mount and before the load, this is the state an unload must return to; the
  // earlier snapshot is the one for the unmount.
  content_counts mounted;

  ASSERT_TRUE(content_package_load(0)) << thread_scratch_text();
  EXPECT_EQ(g_trace, "load a3 load b3 ");
  EXPECT_EQ(current_package_id(), 3);
  EXPECT_EQ(content_package_at(0)->state, CONTENT_PACKAGE_LOADED);
  EXPECT_EQ(g_package_tweak, 7.5f);
  EXPECT_TRUE(g_allow_yellow.value);
  EXPECT_EQ(upgrade_row_at(5)->levels[1].cost, 999);
  // The generated value is scale * (level + 1) + item / 100. At Medium, level 1, the package's
  // scale of 7 gives 7 * 2 + 0.09 = 14.09; the base table would give 2.09.
  EXPECT_FLOAT_EQ(difficulty_value(9), 14.09f);
  EXPECT_GT(g_pool->get_mark(), before.pool_mark);
  EXPECT_FALSE(content_package_load(0));  // one package at a time

  ASSERT_TRUE(content_package_unload(0));
  // Unload hooks run in the reverse of the order they were added, so b, loaded last, is taken out
  // first.
  EXPECT_EQ(g_trace, "load a3 load b3 unload b3 unload a3 ");
  EXPECT_EQ(content_counts(), mounted);
  EXPECT_EQ(content_package_at(0)->state, CONTENT_PACKAGE_MOUNTED);
  EXPECT_FALSE(content_package_unload(0));

  ASSERT_TRUE(content_package_load(0));
  ASSERT_TRUE(content_packages_unmount());  // unloads first
  EXPECT_EQ(content_counts(), before);
}

TEST_F(content_packages, a_failing_load_hook_takes_the_package_out_again) {
  ASSERT_EQ(content_package_mount(3, archive_.c_str()), 0);
  content_counts mounted;
  g_fail_load = true;
  EXPECT_FALSE(content_package_load(0));
  EXPECT_EQ(std::string(thread_scratch_text()), "Content package 3: no room for the package's vehicles");
  // The unload hook of b runs although its load failed. An unload hook must therefore cope with a
  // load that did not finish.
  EXPECT_EQ(g_trace, "load a3 load b3 unload b3 unload a3 ");
  EXPECT_EQ(content_counts(), mounted);
}

// A null reason means that just the -1 result is checked, not the text. Package 3 is mounted
// before the loop so that its second mount is a duplicate, and the count and mask afterwards show
// that no refused mount left anything behind.
TEST_F(content_packages, bad_mounts_are_refused) {
  struct {
    int number;
    std::string path;
    const char* reason;
  } cases[] = {
      {0, archive_, "Content package number 0 is out of range (1 to 31)"},
      {32, archive_, "Content package number 32 is out of range (1 to 31)"},
      {3, archive_, "Content package 3 is already mounted"},
      {4, folder_.path + "missing.qpf_pc", nullptr},
      {5, folder_.write("junk.qpf_pc", "not an archive"), nullptr},
  };
  ASSERT_EQ(content_package_mount(3, archive_.c_str()), 0);
  for (const auto& c : cases) {
    EXPECT_EQ(content_package_mount(c.number, c.path.c_str()), -1) << c.number;
    if (c.reason) {
      EXPECT_STREQ(thread_scratch_text(), c.reason);
    }
  }
  EXPECT_EQ(content_package_count(), 1);
  EXPECT_EQ(content_packages_mask(), 1u << 3);
}

TEST_F(content_packages, archives_in_the_data_folder_are_found_by_number) {
  folder_.write("dlc07_misc.qpf_pc", package_archive());
  folder_.write("DLC12_MISC.qpf_pc", package_archive());
  // The upper-case DLC12_MISC name counts too, so the search ignores case. The result is the
  // number of newly mounted archives, which is why a second call gives 0.
  EXPECT_EQ(content_packages_mount_archives(), 3);  // with the fixture's dlc03_misc.qpf_pc
  EXPECT_EQ(content_packages_mask(), (1u << 3) | (1u << 7) | (1u << 12));
  EXPECT_EQ(content_packages_mount_archives(), 0);  // already mounted
  // The archive names its tables for package 3, so package 7 finds none of its own.
  EXPECT_FALSE(content_package_has_table(dlc_index_from_id(7), CONTENT_TABLE_UPGRADES));
  EXPECT_TRUE(content_package_has_table(dlc_index_from_id(3), CONTENT_TABLE_UPGRADES));
}

TEST_F(content_packages, table_cache_test_checks_the_digest_while_the_cache_is_on) {
  std::vector<uint8_t> cache = archive_of({{"items.xtbl", table_test::table_text("<Item/>")}});
  folder_.write(TABLE_CACHE_ARCHIVE, std::string(cache.begin(), cache.end()));
  EXPECT_TRUE(table_cache_integrity_test());  // the cache source is off
  // Pushes nest: the source stays on until each push has its pop, and the depth is the number
  // still open.
  cache_packfile_push();
  cache_packfile_push();
  EXPECT_EQ(cache_packfile_depth(), 2);
  EXPECT_TRUE(table_cache_integrity_test()) << thread_scratch_text();
  EXPECT_FALSE(content_modified_flag());

  // Flipping the last byte keeps the archive's size the same, so the damage has to be found from
  // the contents.
  cache.back() ^= 0xff;
  folder_.write(TABLE_CACHE_ARCHIVE, std::string(cache.begin(), cache.end()));
  EXPECT_FALSE(table_cache_integrity_test());
  EXPECT_TRUE(content_modified_flag());
  cache_packfile_pop();
  cache_packfile_pop();
  // One pop more than there were pushes: the depth stops at 0 and does not go negative.
  cache_packfile_pop();
  EXPECT_EQ(cache_packfile_depth(), 0);
}

}  // namespace
