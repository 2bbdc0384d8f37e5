// The effect, visual and radial blur tables: rows kept or dropped, defaults, capacities, the
// template index and the container swap between single player and multiplayer.
#include "effects/effect_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message.h"
#include "base/xtbl.h"
#include "effects/effect_sound_hooks.h"
#include "effects/vfx/effect_template.h"
#include "tests/app/table_fixture.h"
#include "tools/effect_writer.h"

namespace {

// Loads a template without records under `name` (the file stays for the whole run).
bool fixture_template_load(const char* name) {
  // The loader receives a bare pointer and a size, so the bytes are static and outlive any
  // template made from them. A default description is enough, because these tests look only at
  // names and counts.
  static const std::vector<uint8_t> file = effect_file_write(effect_desc{});
  return effect_template_on_load(name, file.data(), static_cast<uint32_t>(file.size()), nullptr, 0);
}

}  // namespace

namespace {

// Wraps the records as a table document, hands the parsed node to the reader and closes it
// whatever the reader answers. False means either that the text did not parse or that the reader
// refused it.
bool table_read(const std::string& records, bool (*reader)(const xml_node*, const char*)) {
  xml_node* table = xtbl_open_text(("<root><Table>" + records + "</Table></root>").c_str());
  if (!table) return false;
  const bool ok = reader(table, "test table");
  xtbl_close(table);
  return ok;
}
// Gives vfx_table_read the two-argument shape that table_read expects, with the same 0 and -1 that
// the tests pass when they load the base table.
bool vfx_read(const xml_node* table, const char* label) { return vfx_table_read(table, label, 0, -1); }

// The extra elements land beside VFX inside the same row, so a caller can add LOD, blocker or mode
// elements without repeating the name and file.
std::string visual_record(const std::string& name, const std::string& extra = "") {
  return "<Effect><Name>" + name + "</Name><VFX><Filename>" + name + ".cefct</Filename></VFX>" + extra + "</Effect>";
}

// Sounds named "snd_*" and "alr_*" exist.
int known_sound(const char* name) { return name && std::string(name).rfind("snd_", 0) == 0 ? 7 : -1; }
// Answers 9 where known_sound answers 7, so an id stored in the wrong field of a row shows up.
// rfind with position 0 matches only at the start of the name.
int known_alr(const char* name) { return name && std::string(name).rfind("alr_", 0) == 0 ? 9 : -1; }

class effect_tables_test : public ::testing::Test {
 protected:
  // The hooks are program-wide, so they are copied before being replaced and put back in TearDown.
  // They must be in place before a test reads effect rows, since the rows' sound ids come from
  // them.
  void SetUp() override {
    kept_ = effect_sound_hooks_get();
    effect_tables_reset();
    effect_sound_hooks_get().foley_id = known_sound;
    effect_sound_hooks_get().alr_id = known_alr;
  }
  void TearDown() override {
    effect_tables_reset();
    // Some tests install a stream set that writes to this file's logs; without this reset it would
    // stay installed for the next test.
    vfx_stream_set_reset();
    effect_sound_hooks_get() = kept_;
  }
  effect_sound_hooks kept_{};
};

// One effect row and what it should become. For a row with kept false the loop stops after the
// lookup, so its remaining values are not compared.
struct row_case {
  const char* what;
  const char* elements;
  bool kept;
  int32_t visual, sound, sound_alr;
  uint8_t flags;
};

TEST_F(effect_tables_test, effect_rows_are_kept_with_a_visual_or_a_sound) {
  ASSERT_TRUE(table_read(visual_record("vis"), vfx_read));
  // A rule counts only with the part it belongs to. The second row asks for vfx_kill_particles,
  // but its visual is unknown, so its flags are 0. The third has a visual and no sound, so
  // kill_sound_when_done is dropped and the other two flags stay. An attack-loop-release sound
  // does not keep a row by itself.
  const row_case cases[] = {
      {"only an attack-loop-release sound", "<sound_alr>alr_a</sound_alr>", false, -1, -1, 9, 0},
      {"an unknown visual with a known sound",
       "<visual>missing</visual><sound>snd_a</sound><vfx_kill_particles>true</vfx_kill_particles>", true, -1, 7, -1, 0},
      {"a known visual with its stop rules",
       "<visual>vis</visual><vfx_kill_particles>true</vfx_kill_particles>"
       "<vfx_kill_particles_fade_time>0.5</vfx_kill_particles_fade_time>"
       "<stop_when_host_destroyed>true</stop_when_host_destroyed><kill_sound_when_done>true</kill_sound_when_done>",
       true, 0, -1, -1, EFFECT_FLAG_VFX_KILL_PARTICLES | EFFECT_FLAG_STOP_WHEN_HOST_DESTROYED},
      {"a known sound with its rules",
       "<sound>snd_b</sound><kill_sound_when_done>true</kill_sound_when_done>"
       "<sound_follows_effect>true</sound_follows_effect><sound_alr>alr_b</sound_alr>",
       true, -1, 7, 9, EFFECT_FLAG_KILL_SOUND_WHEN_DONE | EFFECT_FLAG_SOUND_FOLLOWS_EFFECT},
      {"an unknown sound and no visual", "<sound>unknown</sound>", false, -1, -1, -1, 0},
  };
  for (const row_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from empty tables puts "vis" at index 0 in each round, which is the visual index
    // the third case expects, and removes the previous round's "row".
    effect_tables_reset();
    ASSERT_TRUE(table_read(visual_record("vis"), vfx_read));
    ASSERT_TRUE(table_read("<Effect><Name>row</Name>" + std::string(c.elements) + "</Effect>", effect_table_read));
    // The row was written as "row"; finding it as "ROW" shows that the lookup ignores case. A
    // dropped row gives a negative index, although reading its table still succeeded.
    const int index = effect_find_index("ROW");
    ASSERT_EQ(index >= 0, c.kept);
    if (!c.kept) continue;
    const effect_info* row = effect_info_from_index(index);
    EXPECT_EQ(row->visual, c.visual);
    EXPECT_EQ(row->sound, c.sound);
    EXPECT_EQ(row->sound_alr, c.sound_alr);
    EXPECT_EQ(row->flags, c.flags);
  }
  EXPECT_EQ(effect_find_index(nullptr), -1);
}

TEST_F(effect_tables_test, visual_rows_take_their_defaults_and_level_of_detail) {
  // The blur table is read before the visuals because a visual row turns its Radial_blur_entry
  // into a pointer to the blur row while it is read.
  ASSERT_TRUE(
      table_read("<Radial_Blur><Name>blast</Name><Strength>1</Strength><Duration>0.5</Duration><Radius>10</Radius>"
                 "<Distance_fade>20</Distance_fade><Priority>-3</Priority></Radial_Blur>",
                 radial_blur_table_read));
  // Four rows cover the range: no LOD element, an empty one, a filled one, and a row with a
  // blocker, a blur, a category and a mode. The filled one also mixes "True" and "TRUE", which
  // both read as true.
  ASSERT_TRUE(table_read(visual_record("plain") + visual_record("lod_only", "<LOD/>") +
                             visual_record("faded",
                                           "<LOD><Spawning><Distance>50</Distance><View>True</View></Spawning>"
                                           "<Distance><Fading_start>10</Fading_start><Fading_end>20</Fading_end>"
                                           "<Restore>TRUE</Restore></Distance><Update><Minimum_time>2</Minimum_time>"
                                           "</Update></LOD>") +
                             visual_record("blocked",
                                           "<Blocker><Opacity>0.5</Opacity><LifeSpan>0</LifeSpan></Blocker>"
                                           "<Radial_blur><Radial_blur_entry>blast</Radial_blur_entry></Radial_blur>"
                                           "<Streaming_Category>Preload</Streaming_Category>"
                                           "<Multiplayer>true</Multiplayer>"),
                         vfx_read));
  const vfx_info* plain = vfx_info_from_index(vfx_find_index("plain"));
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(plain->file_name, "plain.cefct_pc");
  EXPECT_FLOAT_EQ(plain->radius, 1.0f);
  EXPECT_FALSE(plain->has_lod) << "never culls or fades";
  EXPECT_EQ(plain->streaming_category, VFX_STREAMING_ENVIRONMENTAL);
  EXPECT_FLOAT_EQ(plain->blocker_opacity, -1.0f);
  // An empty LOD element is not the same as none: it turns has_lod on, with distances so large
  // (1e8 and 1e10) that they act as no limit.
  const vfx_info* lod_only = vfx_info_from_index(vfx_find_index("lod_only"));
  EXPECT_TRUE(lod_only->has_lod);
  EXPECT_FLOAT_EQ(lod_only->lod_fading_start, 1e10f);
  EXPECT_FLOAT_EQ(lod_only->lod_fading_end, 1e10f);
  EXPECT_FLOAT_EQ(lod_only->lod_spawn_distance, 1e8f);
  const vfx_info* faded = vfx_info_from_index(vfx_find_index("faded"));
  EXPECT_TRUE(faded->lod_view && faded->lod_restore && faded->lod_update);
  EXPECT_FLOAT_EQ(faded->lod_spawn_distance, 50.0f);
  EXPECT_FLOAT_EQ(faded->lod_fading_end, 20.0f);
  EXPECT_FLOAT_EQ(faded->lod_minimum_time, 2.0f);
  const vfx_info* blocked = vfx_info_from_index(vfx_find_index("blocked"));
  EXPECT_EQ(blocked->blocker_lifespan, -1) << "a lifespan of 0 is none";
  // The whole flag word is compared, so a stray bit fails too. The blocker flag is set although
  // the lifespan of 0 was turned into -1.
  EXPECT_EQ(blocked->flags, VFX_FLAG_BLOCKER | VFX_FLAG_MULTIPLAYER);
  EXPECT_EQ(blocked->radial_blur, radial_blur_find("BLAST"));
  EXPECT_EQ(blocked->radial_blur->priority, -3);
  EXPECT_EQ(blocked->streaming_category, VFX_STREAMING_PRELOAD);
}

TEST_F(effect_tables_test, full_tables_refuse_further_rows) {
  std::string visuals;
  // The loop runs to VFX_INFO_MAX inclusive, which makes one row too many: with room for 650, rows
  // v0 to v649 fit and v650 does not. Reading still returns true, so an overflow costs the extra
  // row and not the table.
  for (int i = 0; i <= VFX_INFO_MAX; ++i) visuals += visual_record("v" + std::to_string(i));
  ASSERT_TRUE(table_read(visuals, vfx_read));
  EXPECT_EQ(vfx_info_count(), VFX_INFO_MAX);
  EXPECT_EQ(vfx_find_index("v650"), -1) << "the 651st visual is not stored";
  EXPECT_NE(std::string(thread_scratch_text()).find("650"), std::string::npos) << thread_scratch_text();

  std::string blurs;
  for (int i = 0; i <= RADIAL_BLUR_INFO_MAX; ++i)
    blurs += "<Radial_Blur><Name>b" + std::to_string(i) +
             "</Name><Strength>1</Strength><Duration>1</Duration><Radius>1</Radius><Distance_fade>1</Distance_fade>"
             "<Priority>1</Priority></Radial_Blur>";
  ASSERT_TRUE(table_read(blurs, radial_blur_table_read));
  EXPECT_EQ(radial_blur_info_count(), RADIAL_BLUR_INFO_MAX);
  EXPECT_EQ(radial_blur_find(("b" + std::to_string(RADIAL_BLUR_INFO_MAX)).c_str()), nullptr);

  std::string effects;
  // The sound name starts with "snd_" so that known_sound accepts it. A row with neither a known
  // visual nor a known sound would be dropped for that reason and would not fill the table.
  for (int i = 0; i <= EFFECT_INFO_MAX; ++i)
    effects += "<Effect><Name>e" + std::to_string(i) + "</Name><sound>snd_x</sound></Effect>";
  ASSERT_TRUE(table_read(effects, effect_table_read));
  EXPECT_EQ(effect_info_count(), EFFECT_INFO_MAX);
  // The name is spelled out, so this check goes with a capacity of 1500: e0 to e1499 are stored
  // and e1500 is the first one refused.
  EXPECT_EQ(effect_find_index("e1500"), -1);
}

TEST_F(effect_tables_test, the_template_index_builds_each_name_once_and_forgets_it_on_unload) {
  // SetUp does not empty the template pool, so the counts are compared with what was in use at the
  // start instead of with zero.
  const int before = effect_templates_used();
  ASSERT_TRUE(fixture_template_load("fire.cefct_pc"));
  vfx_effect_template* made = effect_template_find("FIRE.cefct_pc");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(fixture_template_load("fire.cefct_pc"));
  EXPECT_EQ(effect_templates_used(), before + 1) << "a known name is not built again";
  // One unload undoes both loads above: the second load succeeded without building anything and
  // added no reference that would need an unload of its own.
  effect_template_on_unload("fire.cefct_pc");
  EXPECT_EQ(effect_template_find("fire.cefct_pc"), nullptr);
  EXPECT_EQ(effect_templates_used(), before);
}

// A stream set that records what is requested and released.
std::vector<std::string> g_requests, g_releases, g_packs;
// The hooks below hand this address out and none of them reads through it; they need only a
// pointer that is not null to report a successful request.
stream2_container* g_fake = reinterpret_cast<stream2_container*>(0x1000);

TEST_F(effect_tables_test, entering_and_leaving_multiplayer_swaps_the_containers) {
  // The lambdas capture nothing, so they record into vectors at namespace level. Those outlive a
  // test and have to be emptied first.
  g_requests.clear();
  g_releases.clear();
  g_packs.clear();
  vfx_stream_set set{};
  set.request = [](const char* name) {
    g_requests.push_back(name);
    return g_fake;
  };
  set.release = [](stream2_container*) { g_releases.push_back("released"); };
  set.pack_load = [](const char* name) { g_packs.push_back(std::string("+") + name); };
  set.pack_unload = [](const char* name) { g_packs.push_back(std::string("-") + name); };
  vfx_stream_set_install(set);
  xml_node* table =
      xtbl_open_text(("<root><Table>" + visual_record("sp", "<Singleplayer>True</Singleplayer>") +
                      visual_record("both", "<Singleplayer>True</Singleplayer><Multiplayer>True</Multiplayer>") +
                      visual_record("mp", "<Multiplayer>True</Multiplayer>") + "</Table></root>")
                         .c_str());
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(vfx_table_read(table, "vfx.xtbl", 0, -1));
  xtbl_close(table);
  vfx_info* sp = vfx_info_from_index(vfx_find_index("sp"));
  vfx_info* both = vfx_info_from_index(vfx_find_index("both"));
  vfx_info* mp = vfx_info_from_index(vfx_find_index("mp"));
  // Single player asks for "sp" and "both" but not "mp". "both" is requested first although "sp"
  // stands earlier in the table.
  vfx_containers_hold(0);
  EXPECT_EQ(g_requests, (std::vector<std::string>{"both.cefct_pc", "sp.cefct_pc"})) << "both modes first";
  EXPECT_EQ(sp->flags & VFX_FLAG_LOADED, VFX_FLAG_LOADED);
  EXPECT_EQ(mp->flags & VFX_FLAG_LOADED, 0u);
  // Emptied so that the next check sees the multiplayer pass alone. "both" must be missing from
  // it: its container is already held and stays loaded through the swap.
  g_requests.clear();
  vfx_enter_multiplayer();
  EXPECT_EQ(g_requests, (std::vector<std::string>{"mp.cefct_pc"}));
  EXPECT_EQ(g_releases.size(), 1u) << "the single-player-only container goes";
  EXPECT_EQ(sp->flags & VFX_FLAG_LOADED, 0u);
  EXPECT_EQ(both->flags & VFX_FLAG_LOADED, VFX_FLAG_LOADED);
  EXPECT_EQ(mp->flags & VFX_FLAG_LOADED, VFX_FLAG_LOADED);
  EXPECT_EQ(g_packs, (std::vector<std::string>{"+vfx_mp_containers"}));
  g_requests.clear();
  // The swap in reverse: "mp" is released and "sp" requested again. g_releases was not emptied, so
  // the expected 2 is one release from entering plus one from leaving.
  vfx_leave_multiplayer();
  EXPECT_EQ(g_requests, (std::vector<std::string>{"sp.cefct_pc"}));
  EXPECT_EQ(g_releases.size(), 2u);
  EXPECT_EQ(mp->flags & VFX_FLAG_LOADED, 0u);
  EXPECT_EQ(both->flags & VFX_FLAG_LOADED, VFX_FLAG_LOADED);
  EXPECT_EQ(g_packs.back(), "-vfx_mp_containers");
}

// One log of requests and texture packs, to see their order.
std::vector<std::string> g_log;

// Unlike the test above, requests, releases and packs go into one vector, because the tests using
// it check the order between them and not just what was called.
void install_logging_stream_set() {
  g_log.clear();
  vfx_stream_set set{};
  set.request = [](const char* name) {
    g_log.push_back(name);
    return g_fake;
  };
  set.release = [](stream2_container*) { g_log.push_back("released"); };
  set.pack_load = [](const char* name) { g_log.push_back(std::string("+") + name); };
  set.pack_unload = [](const char* name) { g_log.push_back(std::string("-") + name); };
  vfx_stream_set_install(set);
}

std::string table_file(const std::string& records) { return "<root><Table>" + records + "</Table></root>"; }

TEST_F(effect_tables_test, entering_multiplayer_reads_the_visual_table_again_before_the_pack) {
  table_test::table_folder folder;
  install_logging_stream_set();
  const std::string rows = visual_record("sp", "<Singleplayer>True</Singleplayer>") +
                           visual_record("mp_a", "<Multiplayer>True</Multiplayer>") +
                           visual_record("mp_b", "<Multiplayer>True</Multiplayer>");
  folder.write("vfx.xtbl", table_file(rows));
  ASSERT_TRUE(vfx_table_load(0, -1)) << thread_scratch_text();
  vfx_containers_hold(0);
  // Drops the request made for "sp" by the hold, so the log starts with the switch to multiplayer.
  g_log.clear();
  vfx_enter_multiplayer();
  EXPECT_EQ(g_log, (std::vector<std::string>{"mp_a.cefct_pc", "mp_b.cefct_pc", "+vfx_mp_containers", "released"}))
      << "the multiplayer pass requests its containers, then the pack loads and single player's go";
  // TearDown does not leave multiplayer, so the test does it here; otherwise the next one would
  // start in that mode.
  vfx_leave_multiplayer();
}

TEST_F(effect_tables_test, a_content_package_appends_its_rows_and_its_unload_takes_them_back) {
  table_test::table_folder folder;
  install_logging_stream_set();
  // The base rows take index 0 in both tables. The package's second effect row refers to this
  // visual, so a package may use base visuals as well as its own.
  ASSERT_TRUE(table_read(visual_record("base_fire", "<Singleplayer>True</Singleplayer>"), vfx_read));
  ASSERT_TRUE(table_read("<Effect><Name>fire</Name><visual>base_fire</visual></Effect>", effect_table_read));
  folder.write("dlc03_vfx.xtbl", table_file(visual_record("dlc_spark", "<Singleplayer>True</Singleplayer>")));
  folder.write("dlc03_effects.xtbl",
               table_file("<Effect><Name>spark</Name><visual>dlc_spark</visual></Effect>"
                          "<Effect><Name>spark_on_fire</Name><visual>base_fire</visual></Effect>"));
  // The second round repeats the load after an unload, which fails if the first one left rows,
  // containers or the package mark behind.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    g_log.clear();
    ASSERT_TRUE(effect_tables_package_load(3)) << thread_scratch_text();
    // One base effect and two package effects make 3; one base visual and one package visual make
    // 2.
    EXPECT_EQ(effect_info_count(), 3) << "appended once, also when the package comes again";
    EXPECT_EQ(vfx_info_count(), 2);
    const effect_info* spark = effect_info_from_index(effect_find_index("spark"));
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->visual, vfx_find_index("dlc_spark")) << "a package row names the package's visual";
    EXPECT_EQ(effect_info_from_index(effect_find_index("spark_on_fire"))->visual, 0);
    // The package's texture pack loads before its container is requested, the reverse of the order
    // on entering multiplayer. base_fire is absent from the log because it is no new row.
    EXPECT_EQ(g_log, (std::vector<std::string>{"+dlc_vfx_containers", "dlc_spark.cefct_pc"}))
        << "only the new rows' containers";
    EXPECT_FALSE(effect_tables_package_load(4)) << "one package at a time";
    g_log.clear();
    ASSERT_TRUE(effect_tables_package_unload(3));
    EXPECT_EQ(g_log, (std::vector<std::string>{"released"}));
    EXPECT_EQ(effect_find_index("spark"), -1);
    // Package rows are added at the end, so taking them away leaves the base rows at their old
    // indices.
    EXPECT_EQ(effect_find_index("fire"), 0);
    EXPECT_EQ(vfx_info_count(), 1);
  }
  // Package -1 is accepted and changes nothing: the effect count stays at the single base row.
  EXPECT_TRUE(effect_tables_package_load(-1)) << "the base tables are the start-up step's";
  EXPECT_EQ(effect_info_count(), 1);
}

}  // namespace
