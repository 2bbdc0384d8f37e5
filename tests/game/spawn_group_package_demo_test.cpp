// A content package's spawn groups in the headless demo: a package archive with its own human and
// vehicle group tables is mounted and the population's package steps read them; its "My Default Squad" (a VIZ type
// first) is the VIZ default while it is in, and at unload its groups go: neither name nor checksum finds them, the VIZ
// default is "Default VIZ" again and the pools hold what they held before.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_types.h"
#include "app/content.h"
#include "base/byte_stream.h"
#include "base/message.h"
#include "base/packfile_writer.h"
#include "tests/game/demo_game.h"

namespace {

constexpr uint32_t ASK = 10;
constexpr int NOTE_FRAME = 0, NOTE_MOUNTED = 1, NOTE_LOADED = 2, NOTE_GROUP_IN = 3, NOTE_PACKAGE_DEFAULT = 4,
              NOTE_VEHICLE_GROUP_IN = 5, NOTE_UNLOADED = 6, NOTE_GONE_BY_NAME = 7, NOTE_GONE_BY_CHECKSUM = 8,
              NOTE_DEFAULT_BACK = 9, NOTE_POOLS_BACK = 10, NOTE_RECORDS_BACK = 11;

const char* const HUMAN_GROUPS =
    "<root><Table><spawn_group_human><name>My Default Squad</name><human_list>"
    "<human_type>zvk_demo_guard</human_type></human_list></spawn_group_human>"
    "</Table></root>";
const char* const VEHICLE_GROUPS =
    "<root><Table><spawn_group_vehicle><name>My Cars</name><vehicle_list><vehicle_type>demo_car</vehicle_type>"
    "</vehicle_list></spawn_group_vehicle></Table></root>";

// The package's misc archive written to a file of its own; its path, empty when it cannot be.
std::string write_archive() {
  const std::string humans = HUMAN_GROUPS, vehicles = VEHICLE_GROUPS;
  const packfile_input inputs[] = {
      {"dlc05_spawn_group_human.xtbl", humans.data(), static_cast<uint32_t>(humans.size())},
      {"dlc05_spawn_group_vehicle.xtbl", vehicles.data(), static_cast<uint32_t>(vehicles.size())},
  };
  memory_sink sink;
  if (!packfile_write(sink, inputs, 2, 0)) return {};
  const std::string folder = "/tmp/zvk_spawn_package_" + std::to_string(getpid());
  mkdir(folder.c_str(), 0700);
  const std::string path = folder + "/dlc05_misc.qpf_pc";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  const std::vector<uint8_t>& bytes = sink.bytes();
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::fclose(f);
  return written ? path : std::string{};
}

void round_trip() {
  const int humans_before = spawn_groups_human_used(), vehicles_before = spawn_groups_vehicle_used();
  const int records_before = spawn_type_set_human()->records.count;
  const std::string path = write_archive();
  const int index = path.empty() ? -1 : content_package_mount(5, path.c_str());
  g_demo.notes[NOTE_MOUNTED] = index >= 0;
  if (index < 0) return;
  // A package loads its tables before a world is in play; with the demo's world running, the
  // population's package steps run on their own over the mounted archive.
  spawn_types_mark_for_package();
  spawn_groups_package_begin();
  g_demo.notes[NOTE_LOADED] = spawn_group_human_load_table(5) && spawn_group_vehicle_load_table(5);
  spawn_group_defaults_update();
  const spawn_group_human* mine = spawn_group_human_find("my default squad");
  const uint32_t checksum = mine ? mine->name_checksum : 0;
  g_demo.notes[NOTE_GROUP_IN] = mine != nullptr;
  g_demo.notes[NOTE_PACKAGE_DEFAULT] = mine && spawn_group_human_default(1) == mine;
  g_demo.notes[NOTE_VEHICLE_GROUP_IN] = spawn_group_vehicle_find("My Cars") != nullptr;
  spawn_groups_package_unload();
  spawn_types_trim();
  g_demo.notes[NOTE_UNLOADED] = content_packages_unmount();
  std::remove(path.c_str());
  rmdir(path.substr(0, path.rfind('/')).c_str());
  g_demo.notes[NOTE_GONE_BY_NAME] = !spawn_group_human_find("My Default Squad") && !spawn_group_vehicle_find("My Cars");
  g_demo.notes[NOTE_GONE_BY_CHECKSUM] = checksum != 0 && !spawn_group_human_find_crc(checksum);
  g_demo.notes[NOTE_DEFAULT_BACK] = spawn_group_human_default(1) == spawn_group_human_find("Default VIZ");
  g_demo.notes[NOTE_POOLS_BACK] =
      spawn_groups_human_used() == humans_before && spawn_groups_vehicle_used() == vehicles_before;
  g_demo.notes[NOTE_RECORDS_BACK] = spawn_type_set_human()->records.count == records_before;
}

void observe(float) {
  if (static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]) == ASK) round_trip();
}

class spawn_group_package_demo : public demo_game {};

TEST_F(spawn_group_package_demo, a_package_brings_its_groups_and_takes_them_away) {
  const demo_result r = run(nullptr, ASK + 4, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_MOUNTED], 1);
  EXPECT_EQ(r.notes[NOTE_LOADED], 1);
  EXPECT_EQ(r.notes[NOTE_GROUP_IN], 1);
  EXPECT_EQ(r.notes[NOTE_PACKAGE_DEFAULT], 1) << "a package group named \"default\" of VIZ leads";
  EXPECT_EQ(r.notes[NOTE_VEHICLE_GROUP_IN], 1);
  EXPECT_EQ(r.notes[NOTE_UNLOADED], 1);
  EXPECT_EQ(r.notes[NOTE_GONE_BY_NAME], 1);
  EXPECT_EQ(r.notes[NOTE_GONE_BY_CHECKSUM], 1);
  EXPECT_EQ(r.notes[NOTE_DEFAULT_BACK], 1);
  EXPECT_EQ(r.notes[NOTE_POOLS_BACK], 1);
  EXPECT_EQ(r.notes[NOTE_RECORDS_BACK], 1);
}

}  // namespace
