/*
 * Checks the bitmap table and the peg containers that fill it, from name lookup to loading both
 * halves from disc. A name asked for before its container arrives gets a placeholder handle;
 * registering fills that entry, and release empties it while the handle stays the same. The
 * fixture starts each test with a new table and builds containers in its own byte buffers, which
 * loaded bitmaps read in place. The texture hooks log names in two shared lists, so tests can
 * check order as well as number.
 */
#include "base/bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message.h"
#include "peg_fixture.h"

namespace {

// Global because the hooks are plain functions that receive nothing but the entry; SetUp empties
// both lists.
std::vector<std::string> g_created, g_released;

void on_create(bitmap_entry* e) {
  g_created.push_back(e->name);
  e->texture[0] = e;  // stands for a device texture
}

void on_release(bitmap_entry* e) { g_released.push_back(e->name); }

class bitmap_manager : public testing::Test {
 protected:
  // The hooks are cleared before the table is made, so the default bitmap starts without a
  // texture. A test that sets hooks later therefore sees "default" created first.
  void SetUp() override {
    bitmap_set_texture_hooks(nullptr, nullptr);
    ASSERT_TRUE(bitmap_init());
    g_created.clear();
    g_released.clear();
  }
  // Clearing the hooks first keeps the shutdown out of the lists. One test has already shut the
  // table down itself, so a second shutdown must be accepted. The fixture's buffers still exist at
  // this point.
  void TearDown() override {
    bitmap_set_texture_hooks(nullptr, nullptr);
    bitmap_shutdown();
  }
  // Registers a container held by the test.
  bool register_peg(const char* name, const std::vector<fixture_bitmap>& bitmaps, bool names = true) {
    build_peg(bitmaps, cpu_, gpu_);
    return peg_register(name, cpu_.data(), cpu_.size(), gpu_.data(), gpu_.size(), nullptr, names);
  }
  // Each register_peg call overwrites both buffers, so a test that still needs an earlier
  // container's bytes must move them out first.
  std::vector<uint8_t> cpu_, gpu_;
};

TEST_F(bitmap_manager, missing_bitmap_is_a_placeholder_showing_the_default) {
  bitmap_handle d = bitmap_default_handle();
  ASSERT_GE(d, 0);
  // The -7 values show whether a call wrote its outputs.
  int w = -7, h = -7, levels = -7;
  ASSERT_TRUE(bitmap_get_size_levels(d, &w, &h, &levels));
  EXPECT_EQ(w, 8);
  EXPECT_EQ(levels, 1);

  bitmap_handle missing = bitmap_find_or_create("Missing.tga");
  ASSERT_GE(missing, 0);
  EXPECT_NE(missing, d);
  EXPECT_EQ(missing & (1 << 24), 0);
  EXPECT_EQ(bitmap_find_or_create("MISSING.TGA"), missing);
  EXPECT_FALSE(bitmap_is_loaded(missing));
  // The placeholder has a handle of its own but resolves to the default's entry, so a caller
  // always has something to draw.
  EXPECT_EQ(bitmap_get_entry(missing), bitmap_get_entry(d));
  // The earlier call left 8 here; after the reset, an unchanged -7 proves that a failed size query
  // writes nothing.
  w = -7;
  EXPECT_FALSE(bitmap_get_size(missing, &w, &h));
  EXPECT_EQ(w, -7);

  EXPECT_EQ(bitmap_get_entry(-1), nullptr);
  // This index is inside the table, but no bitmap has been made there.
  EXPECT_EQ(bitmap_get_entry(BITMAP_MAX - 1), nullptr);
  EXPECT_EQ(bitmap_find_or_create(nullptr), -1);
  EXPECT_EQ(bitmap_find_or_create(""), -1);
  EXPECT_EQ(bitmap_find_or_create(std::string(64, 'x').c_str()), -1);

  bitmap_shutdown();
  EXPECT_EQ(bitmap_default_handle(), -1);
  EXPECT_EQ(bitmap_get_entry(bitmap_find_or_create("missing.tga")), nullptr);
}

TEST_F(bitmap_manager, registering_fills_placeholders_and_release_empties_them) {
  bitmap_set_texture_hooks(on_create, on_release);
  bitmap_handle early = bitmap_find_or_create("icon.tga");
  ASSERT_TRUE(register_peg("ui\\hud.cpeg_pc", {{"icon.tga", 16, 8, PEG_FORMAT_A8R8G8B8, 0, 2}, {"bar.tga"}}))
      << thread_scratch_text();
  EXPECT_EQ(bitmap_find_or_create("Icon.TGA"), early);
  bitmap_entry* e = bitmap_get_entry(early);
  ASSERT_NE(e, nullptr);
  // The first bitmap's texels start 16 bytes into the gpu half and are used where they lie, not
  // copied.
  EXPECT_EQ(e->texels, gpu_.data() + 16);
  EXPECT_EQ(e->texture[0], e);
  EXPECT_EQ(e->format, PEG_FORMAT_A8R8G8B8);
  int w = 0, h = 0, levels = 0;
  ASSERT_TRUE(bitmap_get_size_levels(early, &w, &h, &levels));
  // Packs three results into one number: 16 * 1000 + 8 * 10 + 2 = 16082.
  EXPECT_EQ(w * 1000 + h * 10 + levels, 16082);
  EXPECT_EQ(g_created, (std::vector<std::string>{"default", "icon.tga", "bar.tga"}));

  // Containers are known by bare name: folder, extension and letter case are ignored, so
  // "ui\hud.cpeg_pc" and "other/HUD.gpeg_pc" are both "hud".
  EXPECT_TRUE(peg_is_registered("hud"));
  EXPECT_TRUE(peg_is_registered("other/HUD.gpeg_pc"));
  EXPECT_FALSE(register_peg("hud", {{"x.tga"}}));  // twice

  ASSERT_TRUE(peg_release("hud.cpeg_pc"));
  EXPECT_EQ(g_released, (std::vector<std::string>{"icon.tga", "bar.tga"}));
  EXPECT_FALSE(peg_is_registered("hud"));
  EXPECT_FALSE(bitmap_is_loaded(early));
  // The entry outlives its container as a placeholder, so handles kept by callers stay good and
  // would be filled again.
  EXPECT_EQ(bitmap_find_or_create("icon.tga"), early);
  EXPECT_EQ(bitmap_get_entry(early), bitmap_get_entry(bitmap_default_handle()));
  EXPECT_FALSE(peg_release("hud"));
}

TEST_F(bitmap_manager, hooks_set_late_reach_bitmaps_already_loaded) {
  ASSERT_TRUE(register_peg("a", {{"one.tga"}}));
  bitmap_set_texture_hooks(on_create, on_release);
  EXPECT_EQ(g_created, (std::vector<std::string>{"default", "one.tga"}));
  bitmap_set_texture_hooks(on_create, on_release);  // textures exist: not made twice
  EXPECT_EQ(g_created.size(), 2u);
}

TEST_F(bitmap_manager, main_names_win_over_package_names) {
  std::vector<uint8_t> keep_cpu, keep_gpu;
  ASSERT_TRUE(register_peg("dlc", {{"shared.tga", 4, 4}, {"dlc_only.tga", 2, 2}}));
  // Swapping hands over the storage without moving the bytes, so the first container's texels keep
  // their addresses while register_peg builds the next one.
  keep_cpu.swap(cpu_);
  keep_gpu.swap(gpu_);
  bitmap_handle dlc_only = bitmap_find_or_create("dlc_only.tga");
  EXPECT_TRUE(bitmap_is_loaded(dlc_only));

  // A name loaded already keeps its first texture; the later container's copy is ignored.
  ASSERT_TRUE(register_peg("base", {{"shared.tga", 8, 8}}));
  int w = 0;
  ASSERT_TRUE(bitmap_get_size(bitmap_find_or_create("shared.tga"), &w, nullptr));
  EXPECT_EQ(w, 4);
  // The second container's only bitmap was ignored, so its slot 0 has no handle.
  EXPECT_EQ(peg_bitmap_handle("base", 0), -1);
  EXPECT_TRUE(peg_release("dlc"));
  // Releasing the first container leaves the name empty: the copy in "base", still registered,
  // does not step in.
  EXPECT_FALSE(bitmap_is_loaded(bitmap_find_or_create("shared.tga")));
}

TEST_F(bitmap_manager, unnamed_bitmaps_are_reached_through_their_container) {
  ASSERT_TRUE(register_peg("sheet", {{"p.tga", 4, 4}, {"q.tga", 2, 2}}, false));
  bitmap_handle q = peg_bitmap_handle("sheet", 1);
  int w = 0;
  ASSERT_TRUE(bitmap_get_size(q, &w, nullptr));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(peg_bitmap_handle("sheet", 2), -1);
  EXPECT_EQ(peg_bitmap_handle("nothing", 0), -1);
  // The name was never entered, so this lookup makes a new placeholder instead of finding q.
  EXPECT_FALSE(bitmap_is_loaded(bitmap_find_or_create("q.tga")));
  ASSERT_TRUE(peg_release("sheet"));
  EXPECT_EQ(bitmap_get_entry(q), nullptr);  // freed, not a placeholder
}

TEST_F(bitmap_manager, loads_both_halves_from_disc_and_refuses_damage) {
  scratch_dir scratch;
  const std::string& dir = scratch.path;
  std::vector<uint8_t> cpu, gpu;
  build_peg({{"wall.tga", 4, 4, PEG_FORMAT_R5G6B5, 0, 3}}, cpu, gpu);
  write_bytes(dir + "level.cpeg_pc", cpu);
  write_bytes(dir + "level.gpeg_pc", gpu);
  ASSERT_TRUE(peg_load((dir + "level.cpeg_pc").c_str(), nullptr, 0)) << thread_scratch_text();
  bitmap_entry* e = bitmap_get_entry(bitmap_find_or_create("wall.tga"));
  ASSERT_NE(e, nullptr);
  // The texel size must cover everything after the first 16 bytes, all three levels included.
  EXPECT_EQ(std::vector<uint8_t>(e->texels, e->texels + e->texel_size),
            std::vector<uint8_t>(gpu.begin() + 16, gpu.end()));
  // "level" is still registered, so a second load must fail.
  EXPECT_FALSE(peg_load((dir + "level").c_str(), nullptr, 0));
  EXPECT_TRUE(peg_release("level"));

  // Package names are found too.
  ASSERT_TRUE(peg_load((dir + "level").c_str(), nullptr, PEG_LOAD_PACKAGE_NAMES));
  EXPECT_TRUE(bitmap_is_loaded(bitmap_find_or_create("wall.tga")));
  EXPECT_TRUE(peg_release("level"));

  EXPECT_FALSE(peg_load((dir + "absent.cpeg_pc").c_str(), nullptr, 0));
  EXPECT_NE(strstr(thread_scratch_text(), "absent.cpeg_pc"), nullptr) << thread_scratch_text();

  // One missing byte is enough for refusal, and the checks below make sure nothing stays half
  // registered.
  gpu.pop_back();
  write_bytes(dir + "level.gpeg_pc", gpu);
  EXPECT_FALSE(peg_load((dir + "level.gpeg_pc").c_str(), nullptr, 0));
  EXPECT_NE(strstr(thread_scratch_text(), "level.gpeg_pc"), nullptr) << thread_scratch_text();
  EXPECT_FALSE(peg_is_registered("level"));
  EXPECT_FALSE(bitmap_is_loaded(bitmap_find_or_create("wall.tga")));
}

TEST_F(bitmap_manager, full_tables_refuse) {
  int made = 1;  // the default bitmap
  char name[32];
  // Placeholders take up entries too, so lookups alone can fill the table. Names already in it are
  // still found when it is full.
  for (; made < BITMAP_MAX; ++made) {
    snprintf(name, sizeof name, "b%d.tga", made);
    ASSERT_GE(bitmap_find_or_create(name), 0);
  }
  EXPECT_EQ(bitmap_find_or_create("one_more.tga"), -1);
  EXPECT_GE(bitmap_find_or_create("b7.tga"), 0);
  // Registering is all or nothing: "b9.tga" has an entry to fill, but it must be left unloaded
  // when "new.tga" finds none.
  EXPECT_FALSE(register_peg("late", {{"b9.tga"}, {"new.tga"}}));  // no entry for the second
  EXPECT_FALSE(peg_is_registered("late"));
  EXPECT_FALSE(bitmap_is_loaded(bitmap_find_or_create("b9.tga")));

  // Starts again with an empty table, so that the container limit is what gets tested next, not
  // the bitmap limit.
  bitmap_init();
  // Every container stays registered and needs its own pair of buffers: container 3 uses keep[6]
  // and keep[7].
  std::vector<std::vector<uint8_t>> keep(PEG_MAX * 2);
  for (int i = 0; i < PEG_MAX; ++i) {
    snprintf(name, sizeof name, "p%d", i);
    build_peg({{std::string(name) + ".tga", 1, 1}}, keep[2 * i], keep[2 * i + 1]);
    ASSERT_TRUE(peg_register(name, keep[2 * i].data(), keep[2 * i].size(), keep[2 * i + 1].data(),
                             keep[2 * i + 1].size(), nullptr, true));
  }
  EXPECT_FALSE(register_peg("overflow", {{"o.tga"}}));
}

}  // namespace
