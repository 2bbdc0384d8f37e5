// A territory of two zones made with the data tool, started from the last-level file, streamed,
// saved, run and released with every count back at its start; with a terrain in each zone, streamed
// in beside the zone file, attached to the zone object and released with it, and the territory's
// landmark streamed and released with the level.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/game_state.h"
#include "app/level_flow.h"
#include "app/match_state.h"
#include "app/startup.h"
#include "app/stream2.h"
#include "base/cfile.h"
#include "game/world_level_wiring.h"
#include "physics/physics_world.h"
#include "physics/queries.h"
#include "physics/shape_registry.h"
#include "render/terrain/rl_instance.h"
#include "script/script_load.h"
#include "services/script_services.h"
#include "tests/base/run_program.h"
#include "tests/base/scratch_dir.h"
#include "tests/build_paths.h"
#include "tests/world/world_fixture.h"
#include "tools/png_image.h"
#include "world/camera_position.h"
#include "world/level/landmark_lod.h"
#include "world/level/level_start.h"
#include "world/level/saved_world.h"
#include "world/level/terrain.h"
#include "world/level/terrain_stream.h"
#include "world/level/zone_streamer.h"
#include "world/level_objects/zone_object.h"
#include "world/object_classes.h"
#include "world/player_services.h"
#include "world/world_hooks.h"
#include "world/world_update.h"
#include "world/zone_files.h"
#include "world/zone_grid.h"

namespace {

bool load_nothing(const char*, stream2_container*, void*, uint32_t, void*, uint32_t) { return true; }
void unload_nothing(const char*, stream2_container*) {}

const char K_ZONE[] = R"(<zone>
  <object><class>obj_zone</class><handle>%s01</handle>
    <prop><key>just_pos</key><vector>%s</vector></prop>%s</object>
  <object><class>player_start</class><handle>%s02</handle><box>%s</box>
    <prop><key>just_pos</key><vector>%s</vector></prop>
    <prop><key>initial_spawn</key><byte>1</byte></prop></object>
</zone>
)";

// The level's local player as the characters keep it: the start the level gives is its transform.
bool g_player_placed = false;
vector3 g_player_start;
void player_start_at(const vector3& position, const matrix33&) {
  g_player_placed = true;
  g_player_start = position;
}
void player_gone() { g_player_placed = false; }
bool player_transform(save_transform* out) {
  if (!g_player_placed) return false;
  out->position = g_player_start;
  return true;
}

class level_e2e_test : public world_test {
 protected:
  void SetUp() override {
    world_test::SetUp();
    cf_init(dir_.path.c_str());
    ASSERT_TRUE(stream2_init(true)) << message();
    ASSERT_TRUE(stream_categories_register()) << message();
    ASSERT_TRUE(zone_files_stream_register()) << message();
    ASSERT_TRUE(saved_world_init());
    g_multi_match = {};
    level_flow_reset();
    game_state_queue_clear();
    ASSERT_TRUE(level_start_register());
    ASSERT_TRUE(world_level_wiring_install());
    level_player_install({player_start_at, player_gone});
    saved_world_player_install({player_transform, nullptr});
    app_set_message_box([](const char*, const char*) {});
  }
  void TearDown() override {
    app_set_message_box(nullptr);
    game_state_queue_clear();
    zone_files_reset();
    stream2_shutdown();
    cf_shutdown();
    world_hooks_reset();
    level_flow_reset();
    world_test::TearDown();
  }

  // A zone file from a description, through zvktool; its zone object names `terrain` when given.
  void make_zone(const char* name, const char* handle_prefix, float x, float z, const char* terrain = nullptr) {
    char at[64], box[128], prop[128] = "", text[1024];
    std::snprintf(at, sizeof at, "%g 0 %g", x, z);
    std::snprintf(box, sizeof box, "%g -1 %g %g 1 %g", x - 1, z - 1, x + 1, z + 1);
    if (terrain)
      std::snprintf(prop, sizeof prop, "\n    <prop><key>terrain_file_name</key><text>%s</text></prop>", terrain);
    std::snprintf(text, sizeof text, K_ZONE, handle_prefix, at, prop, handle_prefix, box, at);
    const std::string desc = dir_.path + name + ".xml";
    std::ofstream(desc) << text;
    const std::string command = build_paths::tool_path() + " zone create " + dir_.path + name + ".zvkzone_pc " + desc;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // A zone's terrain from a grey PNG through zvktool, named as the streamer's loose set looks for
  // it: samples `spacing` metres apart from the zone's minimum corner, heights 5 + 40 * sample / max.
  void make_terrain(const char* zone_name, const grey_image& png, float spacing) {
    const std::string stem = dir_.path + zone_name;
    ASSERT_TRUE(png_write_grey16((stem + "_height.png").c_str(), png)) << message();
    bbox box;
    int column = 0, row = 0, sub = 0;
    ASSERT_TRUE(zone_name_parse(zone_name, nullptr, 0, &column, &row, &sub));
    zone_cell_box(column, row, &box);
    char desc[512];
    std::snprintf(desc, sizeof desc,
                  "<terrain><heightmap>%s_height.png</heightmap><origin>%g 0 %g</origin><spacing>%g</spacing>"
                  "<height_scale>40</height_scale><height_base>5</height_base></terrain>",
                  zone_name, box.min.x, box.min.z, spacing);
    std::ofstream(stem + "_terrain.xml") << desc;
    const std::string command =
        build_paths::tool_path() + " terrain create " + stem + ".cterrain_pc " + stem + "_terrain.xml >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  scratch_dir dir_;
};

TEST_F(level_e2e_test, a_two_zone_territory_starts_from_the_last_level_file_and_releases_whole) {
  const vector3 c88 = zone_center_from_name("terr_08_08"), c98 = zone_center_from_name("terr_09_08");
  make_zone("terr_08_08", "0x880000", c88.x + 10, c88.z + 20);
  make_zone("terr_09_08", "0x980000", c98.x, c98.z);
  std::ofstream(dir_.path + LAST_LEVEL_FILE) << "terr_08_08\nSINGLE\n";

  const int containers = stream2_container_count(), objects = w_->object_count, handles = w_->handle_count;
  ASSERT_TRUE(last_level_read()) << message();
  EXPECT_NE(level_flags() & LEVEL_FLAG_WITHOUT_SCRIPTS, 0u);
  ASSERT_TRUE(world_request_level_reload(w_)) << message();
  ASSERT_EQ(game_state_pending(), GAME_STATE_LEVEL_LOAD);
  game_state_queue_clear();  // the level-load state runs the start once the switch is done
  ASSERT_TRUE(level_start()) << message();
  level_start_finish();

  ASSERT_NE(zone_streamer_main(), nullptr);
  EXPECT_EQ(w_->loaded_zone_count, 3);  // two zones and the persistent one
  world_zone* start = zone_from_position(w_, c88);
  ASSERT_NE(start, nullptr);
  ASSERT_NE(start->container, nullptr);
  EXPECT_EQ(stream2_container_state(start->container), STREAM2_LOADED) << stream2_container_error(start->container);
  EXPECT_EQ(start->state, ZONE_STATE_OBJECTS_CREATED);
  EXPECT_TRUE(g_player_placed);
  EXPECT_FLOAT_EQ(g_player_start.x, c88.x + 10);  // the initial-spawn player start
  for (int i = 0; i < 5; ++i) {
    world_update(w_, false);
    stream2_pump();
  }
  // A checkpoint writes a body the level can start from again.
  world_checkpoint(true, w_, nullptr, true);
  checkpoint_step();
  EXPECT_GT(saved_world().slots[1].used, 0) << message();

  world_release();
  EXPECT_EQ(zone_streamer_main(), nullptr);
  EXPECT_EQ(w_->loaded_zone_count, 0);
  EXPECT_EQ(w_->object_count, objects);
  EXPECT_EQ(w_->handle_count, handles);
  EXPECT_EQ(zone_files_registered(), 0);
  EXPECT_EQ(stream2_container_count(), containers + 2);  // the two cell sets stay known, unloaded
}

TEST_F(level_e2e_test, each_zone_streams_its_terrain_from_a_png_and_gives_it_back_at_release) {
  ASSERT_NE(physics_world_init(), nullptr) << message();
  ASSERT_TRUE(terrain_stream_register()) << message();
  constexpr int SIDE = 16;
  constexpr float SPACING = 1.0f;
  grey_image png[2];
  for (int t = 0; t < 2; ++t) {
    png[t].width = png[t].height = SIDE;
    png[t].max = 65535;
    for (int j = 0; j < SIDE; ++j)
      for (int i = 0; i < SIDE; ++i) png[t].samples.push_back(uint16_t((i * 2311 + j * 977 + t * 20011) % 65536));
  }
  const char* names[2] = {"terr_08_08", "terr_09_08"};
  const char* terrains[2] = {"terr_08_08.cterrain_pc", "terr_09_08.cterrain_pc"};
  const vector3 c88 = zone_center_from_name(names[0]), c98 = zone_center_from_name(names[1]);
  make_zone(names[0], "0x880000", c88.x + 10, c88.z + 20, terrains[0]);
  make_zone(names[1], "0x980000", c98.x, c98.z, terrains[1]);
  for (int t = 0; t < 2; ++t) make_terrain(names[t], png[t], SPACING);
  // A landmark named after the territory, streamed in the territory's "Landmark LODs" set.
  std::ofstream(dir_.path + "terr_ridge.xml")
      << "<landmark><box_min>-20 0 -20</box_min><box_max>20 80 20</box_max><position>300 5 -900</position></landmark>";
  const std::string landmark = build_paths::tool_path() + " terrain landmark " + dir_.path +
                               "terr_ridge.clandmark_pc " + dir_.path + "terr_ridge.xml >/dev/null";
  ASSERT_EQ(std::system(landmark.c_str()), 0) << landmark;
  std::ofstream(dir_.path + LAST_LEVEL_FILE) << "terr_08_08\nSINGLE\n";

  const int containers = stream2_container_count(), objects = w_->object_count, handles = w_->handle_count;
  const int shapes = shape_registry_free_count(), instances = rl_instance_live_count(RL_INSTANCE_LOW_LOD);
  const int landmarks = rl_instance_live_count(RL_INSTANCE_LANDMARK);
  ASSERT_EQ(terrain_used_count(), 0);
  ASSERT_TRUE(last_level_read()) << message();
  ASSERT_TRUE(world_request_level_reload(w_)) << message();
  game_state_queue_clear();
  ASSERT_TRUE(level_start()) << message();
  level_start_finish();
  for (int i = 0; i < 5; ++i) {
    world_update(w_, false);
    stream2_pump();
  }

  EXPECT_EQ(terrain_used_count(), 2);
  // The subzones near the start stream in from their fine cells' sets: each attached one places
  // its detailed mesh and hides the low-detail patch it covers.
  EXPECT_GT(terrain_subzone_used_count(), 0);
  int attached = 0;
  EXPECT_LT(shape_registry_free_count(), shapes);
  ASSERT_EQ(landmark_lod_count(), 1);
  const landmark_record* ridge = landmark_lod_find("terr_ridge.clandmark_pc");
  ASSERT_NE(ridge, nullptr);
  EXPECT_FLOAT_EQ(ridge->position.z, -900.0f);
  EXPECT_FLOAT_EQ(ridge->box_max.y, 80.0f);
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_LANDMARK), landmarks + 1);
  for (int t = 0; t < 2; ++t) {
    SCOPED_TRACE(names[t]);
    world_zone* zone = zone_from_position(w_, zone_center_from_name(names[t]));
    ASSERT_NE(zone, nullptr);
    ASSERT_EQ(zone->state, ZONE_STATE_OBJECTS_CREATED);
    ASSERT_NE(zone->zone_object, nullptr);
    const obj_zone* zone_object = static_cast<const obj_zone*>(zone->zone_object);
    EXPECT_STREQ(zone_object->terrain_file_name, terrains[t]);
    EXPECT_TRUE(zone_object->terrain_attached);
    EXPECT_NE(zone_object->ground_body, BODY_NONE);
    const zvk_terrain* terrain = terrain_find(terrains[t]);
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->record->zone_object, zone->zone_object);
    for (int n = 0; n < TERRAIN_PATCHES; ++n) {
      const terrain_subzone* subzone = terrain->record->subzones[n];
      const bool detailed = subzone != nullptr && subzone->attached;
      attached += detailed;
      ASSERT_NE(terrain->record->patches[n].instance, nullptr) << n;
      EXPECT_EQ(terrain->record->patches[n].instance->hidden_all, detailed) << n;
    }
    int column = 0, row = 0, sub = 0;
    ASSERT_TRUE(zone_name_parse(names[t], nullptr, 0, &column, &row, &sub));
    bbox box;
    zone_cell_box(column, row, &box);
    for (const auto& [i, j] : {std::pair{1, 1}, {3, 7}, {8, 8}, {12, 2}, {14, 13}, {5, 14}}) {
      float h = 0.0f;
      ASSERT_TRUE(terrain_height_at(box.min.x + i * SPACING, box.min.z + j * SPACING, false, &h, nullptr))
          << i << ", " << j;
      EXPECT_NEAR(h, 5.0f + 40.0f * png[t].samples[size_t(j) * SIDE + i] / 65535.0f, 0.01f) << i << ", " << j;
    }
  }
  EXPECT_GT(attached, 0);
  EXPECT_GE(rl_instance_live_count(RL_INSTANCE_MESH), attached);  // a placement each, and their stitch pieces

  world_release();
  EXPECT_EQ(w_->loaded_zone_count, 0);
  EXPECT_EQ(w_->object_count, objects);
  EXPECT_EQ(w_->handle_count, handles);
  EXPECT_EQ(zone_files_registered(), 0);
  EXPECT_EQ(terrain_used_count(), 0);
  EXPECT_EQ(terrain_subzone_used_count(), 0);
  EXPECT_EQ(shape_registry_free_count(), shapes);
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_LOW_LOD), instances);
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_MESH), 0);
  stream2_pump();  // the landmark set, released with the streamer, unloads
  EXPECT_EQ(landmark_lod_count(), 0);
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_LANDMARK), landmarks);
  // The two zones' coarse sets, their eighteen subzones' fine sets and the landmark set stay known.
  EXPECT_EQ(stream2_container_count(), containers + 3 + 2 * TERRAIN_PATCHES);
  float h = 0.0f;
  EXPECT_FALSE(terrain_height_at(c88.x, c88.z, false, &h, nullptr));
}

// The fine cells' sets hold the subzone meshes: those within the fine radius of the stream position
// load and attach to their zone's terrain (hiding its low-detail patch), and those the position
// leaves are detached and unloaded with their cell's set.
TEST_F(level_e2e_test, subzones_stream_in_near_the_stream_position_and_out_when_it_leaves) {
  ASSERT_NE(physics_world_init(), nullptr) << message();
  ASSERT_TRUE(terrain_stream_register()) << message();
  grey_image png;
  png.width = png.height = 16;
  png.max = 65535;
  png.samples.assign(16 * 16, 30000);
  const char* names[2] = {"terr_08_08", "terr_09_08"};
  const char* terrains[2] = {"terr_08_08.cterrain_pc", "terr_09_08.cterrain_pc"};
  for (int t = 0; t < 2; ++t) {
    const vector3 c = zone_center_from_name(names[t]);
    make_zone(names[t], t == 0 ? "0x880000" : "0x980000", c.x, c.z, terrains[t]);
    make_terrain(names[t], png, 1.0f);
  }
  ASSERT_TRUE(std::filesystem::exists(dir_.path + "terr_08_08_4.ctmesh_pc"));
  std::ofstream(dir_.path + LAST_LEVEL_FILE) << "terr_08_08\nSINGLE\n";
  const int containers = stream2_container_count(), pieces = rl_instance_live_count(RL_INSTANCE_MESH);
  ASSERT_TRUE(last_level_read()) << message();
  ASSERT_TRUE(world_request_level_reload(w_)) << message();
  game_state_queue_clear();
  ASSERT_TRUE(level_start()) << message();
  level_start_finish();
  // 18 fine cells (one a subzone) and 2 coarse cells got sets.
  EXPECT_EQ(stream2_container_count(), containers + 20);
  const stream2_container* fine = stream2_container_find("0_c2421");  // subzone 0 of zone (8, 8)
  ASSERT_NE(fine, nullptr);
  ASSERT_NE(stream2_container_first_prim(fine), nullptr);
  EXPECT_STREQ(stream2_container_first_prim(fine)->name, "terr_08_08_0.ctmesh_pc");

  bbox zone88, zone98;
  zone_box_from_name(names[0], &zone88);
  zone_box_from_name(names[1], &zone98);
  const float mid_z = (zone88.min.z + zone88.max.z) * 0.5f;
  stream_follow_player() = false;
  const auto settle_at = [&](float x) {
    camera_set_world_position({x, 0.0f, mid_z});
    for (int i = 0; i < 10; ++i) {  // requests, loads to completion, attaches and releases
      world_update(w_, false);
      while (stream2_busy()) stream2_pump();
      stream2_pump();
    }
  };
  const auto attached = [&](const char* zone, int n) {
    const terrain_subzone* s =
        terrain_subzone_find((std::string(zone) + "_" + std::to_string(n) + ".ctmesh_pc").c_str());
    return s != nullptr && s->attached;
  };
  const auto loaded = [&](const char* zone, int n) {
    return terrain_subzone_find((std::string(zone) + "_" + std::to_string(n) + ".ctmesh_pc").c_str()) != nullptr;
  };
  // At the west edge of zone (8, 8) the fine box (340 m) reaches its first two subzone columns.
  settle_at(zone88.min.x);
  const zvk_terrain* t88 = terrain_find(terrains[0]);
  ASSERT_NE(t88, nullptr);
  for (int n = 0; n < 9; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(attached(names[0], n), n % 3 != 2);
    EXPECT_EQ(loaded(names[0], n), n % 3 != 2);
    EXPECT_FALSE(loaded(names[1], n));
    ASSERT_NE(t88->record->patches[n].instance, nullptr);
    EXPECT_EQ(t88->record->patches[n].instance->hidden_all, n % 3 != 2);
  }
  EXPECT_EQ(terrain_subzone_used_count(), 6);
  EXPECT_GT(rl_instance_live_count(RL_INSTANCE_MESH), pieces);  // the height-mesh pieces
  EXPECT_GT(rl_instance_live_count(RL_INSTANCE_SKIRT), 0);

  // On the border of the two zones: the first column of (8, 8) leaves, two columns of (9, 8) come.
  settle_at(zone98.min.x);
  for (int n = 0; n < 9; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(attached(names[0], n), n % 3 != 0);
    EXPECT_EQ(loaded(names[0], n), n % 3 != 0);
    EXPECT_EQ(t88->record->patches[n].instance->hidden_all, n % 3 != 0);
    EXPECT_EQ(attached(names[1], n), n % 3 != 2);
  }
  EXPECT_EQ(terrain_subzone_used_count(), 12);

  world_release();
  EXPECT_EQ(terrain_subzone_used_count(), 0);
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_MESH), pieces);
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_SKIRT), 0);

  // A second start of the territory streams through the sets the first one made.
  ASSERT_TRUE(world_request_level_reload(w_)) << message();
  game_state_queue_clear();
  ASSERT_TRUE(level_start()) << message();
  level_start_finish();
  EXPECT_EQ(stream2_container_count(), containers + 20);
  settle_at(zone88.min.x);
  EXPECT_EQ(terrain_subzone_used_count(), 6);
  EXPECT_TRUE(attached(names[0], 4));
  world_release();
  EXPECT_EQ(terrain_subzone_used_count(), 0);
}

TEST_F(level_e2e_test, texture_collect_takes_each_texture_entry_of_a_container_once) {
  for (const char* file : {"a.cqbm_pc", "b.cqbm_pc", "terr_07_07.zvkzone_pc"}) std::ofstream(dir_.path + file) << "x";
  const stream2_ext_pair textures[] = {{".cqbm_pc", ".gqbm_pc"}};
  ASSERT_TRUE(stream_type_register(1, "Textures", 16, 16, load_nothing, unload_nothing, textures, 1));
  ASSERT_TRUE(stream2_set_begin("piece.zvkstitchx", nullptr, 18, 0));
  for (auto [file, type] : {std::pair{"a.cqbm_pc", 1}, {"b.cqbm_pc", 1}, {"terr_07_07.zvkzone_pc", 3}})
    ASSERT_TRUE(stream2_set_add(file, type, 0)) << message();
  ASSERT_NE(stream2_set_end(), nullptr) << message();
  char names[4][64] = {"B.cqbm_pc"};
  const int n = zone_stream_texture_collect("piece.zvkstitchx", names, 1, 4);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(names[1], "a.cqbm_pc");
  EXPECT_EQ(zone_stream_texture_collect("unknown", names, 2, 4), 2);
  EXPECT_EQ(zone_stream_texture_collect("piece.zvkstitchx", names, 0, 1), 1);  // full
}

// A territory without script files starts with none; one whose file the loader refuses fails the
// start, naming the file and the line.
TEST_F(level_e2e_test, a_start_reads_the_territory_script_files_and_fails_on_a_refused_one) {
  const vector3 c = zone_center_from_name("terr_08_08");
  make_zone("terr_08_08", "0x880000", c.x, c.z);
  script_services_get().load_file = world_load_territory_scripts;  // the scripts' loader, as the game wires it
  ASSERT_TRUE(world_request_level_load("terr_08_08", w_, true, false, -1));
  game_state_queue_clear();
  EXPECT_TRUE(level_start()) << message();
  world_release();
  std::ofstream(dir_.path + "terr_mission.scriptx") << "<root>\n  <script/>\n</root>\n";
  ASSERT_TRUE(world_request_level_load("terr_08_08", w_, true, false, -1));
  game_state_queue_clear();
  EXPECT_FALSE(level_start());
  script_services_reset();
  EXPECT_NE(std::string(message()).find("terr_mission.scriptx (line 1): no \"version\" element"), std::string::npos)
      << message();
  world_release();
  EXPECT_EQ(w_->loaded_zone_count, 0);
}

// A persistent-zone part that is not a zone file fails the start once the zone records exist.
constexpr char DAMAGED_PART[] = "p_terr_08_08_1.zvkzone_pc";

// A start that fails part-way releases what it made: trying again fails for the same reason, not
// because the first try's zones are still there.
TEST_F(level_e2e_test, a_start_that_fails_part_way_releases_its_zones_and_fails_again_for_its_reason) {
  const vector3 c = zone_center_from_name("terr_08_08");
  make_zone("terr_08_08", "0x880000", c.x, c.z);
  std::ofstream(dir_.path + DAMAGED_PART) << "not a zone file";
  const int objects = w_->object_count, handles = w_->handle_count;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(world_request_level_load("terr_08_08", w_, true, true, -1)) << message();
    game_state_queue_clear();
    EXPECT_FALSE(level_start());
    const std::string reason = message();
    EXPECT_NE(reason.find(DAMAGED_PART), std::string::npos) << reason;
    EXPECT_EQ(reason, level_state().start_failure);
    EXPECT_TRUE(level_start_failed_for_data());
    EXPECT_EQ(w_->loaded_zone_count, 0);
    EXPECT_EQ(zone_streamer_main(), nullptr);
    EXPECT_EQ(w_->object_count, objects);
    EXPECT_EQ(w_->handle_count, handles);
    EXPECT_EQ(zone_files_registered(), 0);
  }
}

// The game with a damaged last level: the start fails once, its reason is shown once and the run
// ends at once with the failure exit code instead of asking for the level again.
TEST_F(level_e2e_test, the_game_reports_a_level_with_damaged_data_once_and_exits_with_a_failure) {
  std::filesystem::copy(build_paths::data_dir(), dir_.path, std::filesystem::copy_options::recursive);
  const vector3 c = zone_center_from_name("terr_08_08");
  make_zone("terr_08_08", "0x880000", c.x, c.z);
  std::ofstream(dir_.path + DAMAGED_PART) << "not a zone file";
  std::ofstream(dir_.path + LAST_LEVEL_FILE) << "terr_08_08\nsingle\n";
  program_result r = run_program(
      {"timeout", "120", build_paths::game_path()},
      {"DISPLAY", "WAYLAND_DISPLAY", "ZVK_VIDEO=null", "ZVK_QUIT_AFTER_FRAMES=200", "ZVK_DATA=" + dir_.path});
  EXPECT_EQ(r.exit_code, APP_FATAL_EXIT_CODE) << r.out << r.err;
  const std::string all = r.out + r.err;
  size_t failures = 0;
  for (size_t at = all.find("level start failed: "); at != std::string::npos;
       at = all.find("level start failed: ", at + 1))
    ++failures;
  EXPECT_EQ(failures, 1u) << all;
  EXPECT_NE(r.err.find(std::string("The level \"terr_08_08\" could not start: ")), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(DAMAGED_PART), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(LAST_LEVEL_FILE), std::string::npos) << "the file naming the level is named: " << r.err;
  EXPECT_EQ(all.find("already holds"), std::string::npos) << all;
  EXPECT_EQ(r.out.find("zvk: 200 frames run"), std::string::npos) << "the run went on: " << r.out;
}

TEST_F(level_e2e_test, the_game_starts_the_last_level_headless_and_releases_it_at_exit) {
  std::filesystem::copy(build_paths::data_dir(), dir_.path, std::filesystem::copy_options::recursive);
  const vector3 c88 = zone_center_from_name("terr_08_08"), c98 = zone_center_from_name("terr_09_08");
  make_zone("terr_08_08", "0x880000", c88.x, c88.z);
  make_zone("terr_09_08", "0x980000", c98.x, c98.z);
  std::ofstream(dir_.path + LAST_LEVEL_FILE) << "terr_08_08\nsingle\n";
  program_result r = run_program(
      {"timeout", "120", build_paths::game_path()},
      {"DISPLAY", "WAYLAND_DISPLAY", "ZVK_VIDEO=null", "ZVK_QUIT_AFTER_FRAMES=20", "ZVK_DATA=" + dir_.path});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  for (const char* line : {"zvk: territory terr started in zone terr_08_08: 3 zones (",
                           "), 9 objects\n",  // with the local player, its two weapons and its two ally squads
                           "zvk: territory terr released: 0 zones, 0 objects, 0 zone files left", "zvk: 20 frames run"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out << r.err;
  // The physics world was stepped in the level's frames (one step a gameplay frame).
  const size_t at = r.out.find("zvk: physics world created, stepped ");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_GE(std::atoi(r.out.c_str() + at + 36), 10) << r.out;
}

}  // namespace
