// A content package loaded the way the game loads one: before its world. The package's misc archive
// brings a character type of its own (its row and the manifest of its container) and human and
// vehicle spawn groups; it is mounted and loaded when the game starts, before the level's world
// loads, and unloaded when the level ends, after the world is released. While the level plays the
// package's type has a record of its own in the character set and its group (a VIZ group named
// "My Default Squad") is the VIZ default; once the package is gone its groups are found neither by
// name nor by checksum, the record is trimmed (the package's row, still in the character table,
// names none) and "Default VIZ" leads again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_types.h"
#include "app/content.h"
#include "app/gameplay_tables.h"
#include "app/stream2_manifest.h"
#include "base/byte_stream.h"
#include "base/message.h"
#include "base/packfile_writer.h"
#include "characters/character_table.h"
#include "tests/game/demo_game.h"

namespace {

constexpr uint32_t FRAMES = 12, ASK = 8;
constexpr int PACKAGE = 5;
constexpr const char* PACKAGE_TYPE = "zvk_dlc05_guard";
constexpr int NOTE_FRAME = 0, NOTE_MOUNTED = 1, NOTE_LOADED = 2, NOTE_TYPE_ROW = 3, NOTE_TYPE_RECORD = 4,
              NOTE_RECORDS_ADDED = 5, NOTE_GROUP_IN = 6, NOTE_GROUP_HOLDS_TYPE = 7, NOTE_PACKAGE_DEFAULT = 8,
              NOTE_VEHICLE_GROUP_IN = 9, NOTE_PLAYING = 10, NOTE_UNLOADED = 11, NOTE_UNMOUNTED = 12,
              NOTE_GONE_BY_NAME = 13, NOTE_GONE_BY_CHECKSUM = 14, NOTE_DEFAULT_BACK = 15, NOTE_POOLS_BACK = 16,
              NOTE_RECORDS_BACK = 17, NOTE_TYPE_FORGOTTEN = 18;

const char* const CHARACTERS =
    "<root><Table><Character><Name>zvk_dlc05_guard</Name><Model><Filename>demo_human.cmesh_pc</Filename></Model>"
    "<Rig><Filename>demo_human</Filename></Rig><Anim_Set>demo_human_guard</Anim_Set>"
    "<shared_container>dlc05_guard_shared</shared_container><Height>1.75</Height><Team>VIZ</Team>"
    "<max_hit_points>120</max_hit_points><knock_down_hits>1</knock_down_hits><Sex>Male</Sex><Inventory></Inventory>"
    "</Character></Table></root>";
const char* const HUMAN_GROUPS =
    "<root><Table><spawn_group_human><name>My Default Squad</name><human_list>"
    "<human_type>zvk_dlc05_guard</human_type><human_type>zvk_demo_guard</human_type></human_list>"
    "</spawn_group_human></Table></root>";
const char* const VEHICLE_GROUPS =
    "<root><Table><spawn_group_vehicle><name>My Cars</name><vehicle_list><vehicle_type>demo_car</vehicle_type>"
    "</vehicle_list></spawn_group_vehicle></Table></root>";

struct package_state {
  std::string path;
  int index = -1;
  int humans_before = 0, vehicles_before = 0, records_before = 0;
  uint32_t checksum = 0;
};
package_state g_package;

// The package's container manifest: one container of the demo's face morphs.
std::vector<uint8_t> container_manifest() {
  package_manifest m;
  uint8_t type = 0;
  bool gpu = false;
  memory_sink sink;
  if (!stream2_extension_type("demo_human.cmorph_pc", &type, &gpu) ||
      !package_manifest_add_container(&m, "dlc05_guard_shared", 20, 0) ||
      !package_manifest_add_file(&m, "demo_human.cmorph_pc", type, 0) || !package_manifest_write(sink, m))
    return {};
  return sink.bytes();
}

// The package's misc archive written to a file of its own; its path, empty when it cannot be.
std::string write_archive() {
  const std::string characters = CHARACTERS, humans = HUMAN_GROUPS, vehicles = VEHICLE_GROUPS;
  const std::vector<uint8_t> manifest = container_manifest();
  if (manifest.empty()) return {};
  const packfile_input inputs[] = {
      {"dlc05_character.xtbl", characters.data(), static_cast<uint32_t>(characters.size())},
      {"dlc_character_containers.asm_pc", manifest.data(), static_cast<uint32_t>(manifest.size())},
      {"dlc05_spawn_group_human.xtbl", humans.data(), static_cast<uint32_t>(humans.size())},
      {"dlc05_spawn_group_vehicle.xtbl", vehicles.data(), static_cast<uint32_t>(vehicles.size())},
  };
  memory_sink sink;
  if (!packfile_write(sink, inputs, 4, 0)) return {};
  const std::string folder = "/tmp/zvk_package_world_" + std::to_string(getpid());
  mkdir(folder.c_str(), 0700);
  const std::string path = folder + "/dlc05_misc.qpf_pc";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  const std::vector<uint8_t>& bytes = sink.bytes();
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::fclose(f);
  return written ? path : std::string{};
}

// The game starts: the package goes in before the level's world loads.
bool package_in(int) {
  g_package.humans_before = spawn_groups_human_used();
  g_package.vehicles_before = spawn_groups_vehicle_used();
  g_package.records_before = spawn_type_set_human()->records.count;
  g_package.path = write_archive();
  g_package.index = g_package.path.empty() ? -1 : content_package_mount(PACKAGE, g_package.path.c_str());
  g_demo.notes[NOTE_MOUNTED] = g_package.index >= 0;
  if (g_package.index < 0) return true;
  g_demo.notes[NOTE_LOADED] = content_package_load(g_package.index);
  if (!g_demo.notes[NOTE_LOADED]) std::printf("package load: %s\n", thread_scratch_text());
  return true;
}

// The level ended and its world is released: the package goes.
bool package_out(int) {
  if (g_package.index < 0 || g_demo.notes[NOTE_UNLOADED]) return true;
  g_demo.notes[NOTE_UNLOADED] = content_package_unload(g_package.index);
  if (!g_demo.notes[NOTE_UNLOADED]) std::printf("package unload: %s\n", thread_scratch_text());
  g_demo.notes[NOTE_UNMOUNTED] = content_packages_unmount();
  std::remove(g_package.path.c_str());
  rmdir(g_package.path.substr(0, g_package.path.rfind('/')).c_str());
  g_demo.notes[NOTE_GONE_BY_NAME] = !spawn_group_human_find("My Default Squad") && !spawn_group_vehicle_find("My Cars");
  g_demo.notes[NOTE_GONE_BY_CHECKSUM] = g_package.checksum != 0 && !spawn_group_human_find_crc(g_package.checksum);
  g_demo.notes[NOTE_DEFAULT_BACK] = spawn_group_human_default(1) == spawn_group_human_find("Default VIZ");
  g_demo.notes[NOTE_POOLS_BACK] =
      spawn_groups_human_used() == g_package.humans_before && spawn_groups_vehicle_used() == g_package.vehicles_before;
  g_demo.notes[NOTE_RECORDS_BACK] = spawn_type_set_human()->records.count == g_package.records_before;
  const character_info* type = character_info_find(PACKAGE_TYPE);
  g_demo.notes[NOTE_TYPE_FORGOTTEN] = !type || type->spawn_resource_index < 0;
  return true;
}

void before() {
  gameplay_hook_add(GAMEPLAY_HOOK_GAME_START, "test package", package_in);
  gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_END, "test package", package_out);
}

void observe(float) {
  if (static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]) != ASK) return;
  g_demo.notes[NOTE_PLAYING] = 1;
  const character_info* type = character_info_find(PACKAGE_TYPE);
  g_demo.notes[NOTE_TYPE_ROW] = type != nullptr;
  const spawn_type_record* record = type ? spawn_type_record_human(type) : nullptr;
  const spawn_type_record* demo = spawn_type_record_human(character_info_find("zvk_demo_guard"));
  g_demo.notes[NOTE_TYPE_RECORD] = record && record != demo;
  g_demo.notes[NOTE_RECORDS_ADDED] = spawn_type_set_human()->records.count - g_package.records_before;
  const spawn_group_human* mine = spawn_group_human_find("my default squad");
  g_package.checksum = mine ? mine->name_checksum : 0;
  g_demo.notes[NOTE_GROUP_IN] = mine != nullptr;
  g_demo.notes[NOTE_GROUP_HOLDS_TYPE] = mine && mine->members.count > 0 && mine->members.items[0] == type;
  g_demo.notes[NOTE_PACKAGE_DEFAULT] = mine && spawn_group_human_default(1) == mine;
  g_demo.notes[NOTE_VEHICLE_GROUP_IN] = spawn_group_vehicle_find("My Cars") != nullptr;
}

class spawn_package_world_demo : public demo_game {};

TEST_F(spawn_package_world_demo, a_package_loaded_before_its_world_brings_a_type_and_groups_and_takes_them_away) {
  before_run_ = before;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_MOUNTED], 1);
  EXPECT_EQ(r.notes[NOTE_LOADED], 1) << "no world uses the tables yet";
  ASSERT_EQ(r.notes[NOTE_PLAYING], 1);
  EXPECT_EQ(r.notes[NOTE_TYPE_ROW], 1);
  EXPECT_EQ(r.notes[NOTE_TYPE_RECORD], 1) << "the package's type has a record of its own";
  EXPECT_EQ(r.notes[NOTE_RECORDS_ADDED], 1);
  EXPECT_EQ(r.notes[NOTE_GROUP_IN], 1);
  EXPECT_EQ(r.notes[NOTE_GROUP_HOLDS_TYPE], 1) << "the group's first member is the package's type";
  EXPECT_EQ(r.notes[NOTE_PACKAGE_DEFAULT], 1) << "a package group named \"default\" of VIZ leads";
  EXPECT_EQ(r.notes[NOTE_VEHICLE_GROUP_IN], 1);
  EXPECT_EQ(r.notes[NOTE_UNLOADED], 1) << "the world is gone: nothing holds the tables";
  EXPECT_EQ(r.notes[NOTE_UNMOUNTED], 1);
  EXPECT_EQ(r.notes[NOTE_GONE_BY_NAME], 1);
  EXPECT_EQ(r.notes[NOTE_GONE_BY_CHECKSUM], 1);
  EXPECT_EQ(r.notes[NOTE_DEFAULT_BACK], 1);
  EXPECT_EQ(r.notes[NOTE_POOLS_BACK], 1);
  EXPECT_EQ(r.notes[NOTE_RECORDS_BACK], 1) << "the package's record is trimmed";
  EXPECT_EQ(r.notes[NOTE_TYPE_FORGOTTEN], 1) << "the package's row names no record once it is trimmed";
}

}  // namespace
