// The zone-file registry and its "Zones" callbacks, zone file names, the persistent zone, territory
// archives and the state capacity rule.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/stream2.h"
#include "app/stream2_package.h"
#include "base/cfile.h"
#include "base/packfile.h"
#include "base/packfile_writer.h"
#include "tests/base/scratch_dir.h"
#include "tests/world/zone_fixture.h"
#include "world/zone_files.h"
#include "world/zone_state.h"

namespace {

using namespace zone_test;

// Each test gets its own scratch folder as the data folder and an empty registry, so names
// registered or files written by one test are not seen by the next.
class zone_files : public testing::Test {
 protected:
  void SetUp() override {
    cf_init(dir_.path.c_str());
    zone_files_reset();
  }
  // Mounts, the packaged-run flag and the registry are shared by the whole process. They are
  // undone here rather than in the tests because TearDown also runs after a failed ASSERT.
  void TearDown() override {
    territory_unmount();
    packfile_unmount_all_temp();
    package_set_set_packaged_run(false);
    zone_files_reset();
    stream2_shutdown();
    cf_shutdown();
  }

  // The name is appended directly to the folder path, and a subfolder in it must already exist.
  // Writing a name again replaces the file, which the damaged-part check relies on.
  void put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(dir_.path + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // An archive holding small text entries of the given names.
  void put_archive(const std::string& name, const std::vector<std::string>& entries) const {
    std::vector<packfile_input> inputs;
    // The inputs point into the strings of entries instead of copying them, so entries must live
    // until the archive is written. Each entry's content is its own name.
    for (const std::string& entry : entries)
      inputs.push_back({entry.c_str(), entry.data(), static_cast<uint32_t>(entry.size())});
    memory_sink sink;
    // ASSERT returns from this helper only: the archive is not written, but the calling test goes
    // on.
    ASSERT_TRUE(packfile_write(sink, inputs.data(), static_cast<uint32_t>(inputs.size()), 0)) << thread_scratch_text();
    put(name, sink.bytes());
  }

  std::set<std::string> collect(const char* level) {
    // The buffer is shared between calls, so the names are copied into a set before returning.
    static char names[ZONE_FILE_NAMES_MAX][CF_NAME_SIZE];
    int count = zone_file_names_collect(level, names, ZONE_EXTENSION);
    return std::set<std::string>(names, names + count);
  }

  scratch_dir dir_;
};

TEST_F(zone_files, the_zones_callbacks_register_checked_files_by_name) {
  ASSERT_TRUE(stream2_init(true)) << thread_scratch_text();
  ASSERT_TRUE(zone_files_stream_register()) << thread_scratch_text();
  // The callbacks are taken from the registered type, so the test goes through the same functions
  // that the streaming code is given.
  const stream2_type* zones = stream_type_get(ZONE_STREAM_TYPE);
  ASSERT_TRUE(zones && zones->load && zones->unload);
  EXPECT_STREQ(zones->name, "Zones");

  const std::vector<uint8_t> good = zone_bytes({{"navpoint", level_handle(7, 8, 1)}});
  std::vector<uint8_t> old = good;
  // The version is the 32-bit value at offset 4, as the error text checked below confirms.
  put_u32(&old, 4, 35);
  auto load = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    return zones->load(name.c_str(), nullptr, const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                       nullptr, 0);
  };
  EXPECT_FALSE(load("terr_07_09.zvkzone_pc", old));
  EXPECT_NE(std::string(thread_scratch_text()).find("version 35"), std::string::npos) << thread_scratch_text();
  EXPECT_EQ(zone_file_find("terr_07_09.zvkzone_pc"), nullptr);
  EXPECT_EQ(zone_files_registered(), 0);

  // The folder is dropped from the registered name and lookups ignore case: loaded with a zones
  // folder in front, the file is found by its bare name in capitals.
  ASSERT_TRUE(load("zones\\terr_07_08.zvkzone_pc", good)) << thread_scratch_text();
  const zone_file* file = zone_file_find("TERR_07_08.zvkzone_pc");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->view.record_count, 1u);
  EXPECT_FALSE(load("terr_07_08.zvkzone_pc", good));  // the name is taken
  zones->unload("terr_07_08.zvkzone_pc", nullptr);
  EXPECT_EQ(zone_file_find("terr_07_08.zvkzone_pc"), nullptr);

  // The registry is empty again after the unload, so exactly ZONE_FILE_RECORDS files fit. Layer
  // files take records from the same table as zone files.
  for (int i = 0; i < ZONE_FILE_RECORDS; ++i) ASSERT_TRUE(load("layer" + std::to_string(i) + ".layer_pc", good));
  EXPECT_FALSE(load("one_too_many.layer_pc", good));
  EXPECT_NE(std::string(thread_scratch_text()).find("all 32"), std::string::npos) << thread_scratch_text();
  EXPECT_EQ(zone_files_registered(), ZONE_FILE_RECORDS);
}

TEST_F(zone_files, names_of_a_zone_level_are_its_territorys_zones_each_once) {
  for (const char* name : {"terr_07_08.zvkzone_pc", "TERR_07_08.zvkzone_pc", "terr_01_02_003.zvkzone_pc",
                           "Terr_02_03.zvkzone_pc", "terr_persistent_15_00.zvkzone_pc", "other_03_03.zvkzone_pc",
                           "terr_x_16_01.zvkzone_pc", "terr_04_04.layer_pc", "terr.zvkzone_pc"})
    put(name, {1});
  // The territory is the part before the zone numbers, here terr. Neither the requested zone 05_05
  // nor its file has to exist for the others to be listed.
  std::set<std::string> zones = collect("terr_05_05");
  ASSERT_EQ(zones.size(), 3u);
  for (const char* name : {"terr_01_02_003.zvkzone_pc", "Terr_02_03.zvkzone_pc"}) EXPECT_EQ(zones.count(name), 1u);
  // Two of the files differ only in case. A case-sensitive disk holds both and other disks one,
  // but one name must come back either way, in whichever spelling.
  EXPECT_EQ(zones.count("terr_07_08.zvkzone_pc") + zones.count("TERR_07_08.zvkzone_pc"), 1u);

  // A level without zone numbers gets the persistent zone and the file with its own name, and none
  // of the numbered zones.
  EXPECT_EQ(collect("terr"), (std::set<std::string>{"terr_persistent_15_00.zvkzone_pc", "terr.zvkzone_pc"}));
  EXPECT_EQ(collect("nothing"), std::set<std::string>{});
}

TEST_F(zone_files, the_persistent_zone_is_assembled_from_its_parts_with_a_fresh_index) {
  const object_handle a = level_handle(15, 0, 1), b = level_handle(15, 0, 2), c = level_handle(15, 0, 3);
  // This part has an index and lists two handles, while the next has no index. The assembled zone
  // must take neither setting over from its parts.
  put("p_terr_05_05_roads.zvkzone_pc", zone_bytes({{"navpoint", a}, {"ladder", b, {}, a}}, 0, {a, b}));
  put("p_terr_05_05_signs.zvkzone_pc",
      zone_bytes({{"ladder", c, {}, OBJECT_HANDLE_NONE, 0, "sign"}}, ZONE_FLAG_NO_INDEX));
  // This part belongs to another level. If it were taken in, the record count below would be 4
  // instead of 3.
  put("p_other_roads.zvkzone_pc", zone_bytes({{"navpoint", level_handle(15, 0, 9)}}));

  const zone_file* file = zone_file_register_persistent("terr_05_05");
  ASSERT_NE(file, nullptr) << thread_scratch_text();
  EXPECT_EQ(zone_file_find("terr_persistent_15_00.zvkzone_pc"), file);
  // The flags are compared as a whole, so the signs part's ZONE_FLAG_NO_INDEX must not show up in
  // the result.
  EXPECT_EQ(file->view.flags, ZONE_FLAG_CREATE_WORLD_LEVEL);
  EXPECT_EQ(file->view.record_count, 3u);
  EXPECT_EQ(file->view.handle_count, 0u);
  EXPECT_EQ(file->view.zone_hash, 0u);
  ASSERT_TRUE(file->view.has_index);
  for (object_handle h : {a, b, c}) {
    // The index gives a record's position, or a negative value when the handle is missing. Reading
    // the record back shows that the positions fit the joined records, not the separate parts.
    int64_t at = zone_stream_index_find(&file->view, h);
    ASSERT_GE(at, 0) << std::hex << h;
    zone_object_record record;
    ASSERT_TRUE(zone_stream_record_at(&file->view, static_cast<uint32_t>(at), &record));
    EXPECT_EQ(record.handle, h);
  }
  zone_file_unregister_persistent("terr_05_05");
  EXPECT_EQ(zone_files_registered(), 0);

  std::vector<uint8_t> damaged = zone_bytes({{"navpoint", c}});
  put_u32(&damaged, 8, 7);
  // The roads part is still good, but one bad part fails the whole zone: nothing is registered and
  // the error names the bad file.
  put("p_terr_05_05_signs.zvkzone_pc", damaged);
  EXPECT_EQ(zone_file_register_persistent("terr_05_05"), nullptr);
  EXPECT_NE(std::string(thread_scratch_text()).find("p_terr_05_05_signs"), std::string::npos) << thread_scratch_text();
  EXPECT_EQ(zone_files_registered(), 0);
}

TEST_F(zone_files, territory_mount_refuses_names_that_could_leave_the_data_folder) {
  for (const std::string& name :
       std::vector<std::string>{"../x", "a/b", "a\\b", "c:x", "terr..x", "", std::string(64, 't')}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(territory_mount(name.c_str(), -1, false));
    // No archive exists here, so any mount would fail. The text shows that the name itself was
    // refused, before a missing archive could be the cause.
    EXPECT_NE(std::string(thread_scratch_text()).find("level name"), std::string::npos) << thread_scratch_text();
  }
  // This is the other side of the length limit: 63 characters pass, while the 64 in the list above
  // are refused.
  EXPECT_TRUE(level_name_is_safe(std::string(63, 't').c_str()));
}

TEST_F(zone_files, territory_mount_mounts_the_level_archives_the_precache_and_the_zone_scripts) {
  std::filesystem::create_directories(dir_.path + "cache");
  put_archive("cache/terr_l0.qpf_pc", {"zero.txt", "terr_pre.precache"});
  put_archive("cache/terr_l1.qpf_pc", {"one.txt"});
  put_archive("cache/terr_pre.qpf_pc", {"precached.txt"});
  put_archive("cache/zonescript_terr.qpf_pc", {"script.txt"});
  // The whole archive is there from the start, to show that it is left alone as long as both level
  // archives are found.
  put_archive("terr.qpf_pc", {"whole.txt"});
  package_set_set_packaged_run(true);
  ASSERT_TRUE(territory_mount("terr_05_05", -1, true)) << thread_scratch_text();
  EXPECT_STREQ(territory_level_name(), "terr_05_05");
  for (const char* name : {"zero.txt", "one.txt", "precached.txt", "script.txt"})
    EXPECT_TRUE(cf_file_exists(name)) << name;
  EXPECT_FALSE(cf_file_exists("whole.txt"));
  territory_unmount();
  packfile_unmount_all_temp();
  EXPECT_FALSE(cf_file_exists("zero.txt"));

  // A missing level archive falls back to the territory's whole archive.
  std::filesystem::remove(dir_.path + "cache/terr_l1.qpf_pc");
  ASSERT_TRUE(territory_mount("terr_05_05", -1, true)) << thread_scratch_text();
  EXPECT_TRUE(cf_file_exists("whole.txt"));
  // The fallback replaces the level archives instead of filling the gap: terr_l0 still exists, but
  // its entry is not mounted.
  EXPECT_FALSE(cf_file_exists("zero.txt"));
  territory_unmount();
  packfile_unmount_all_temp();

  // A content package that is not mounted fails; so does a missing archive.
  EXPECT_FALSE(territory_mount("terr_05_05", 7, false));
  EXPECT_FALSE(territory_mount("none_05_05", -1, false));

  // Loose-file mode: every "<territory>_*" archive.
  package_set_set_packaged_run(false);
  put_archive("terr_a.qpf_pc", {"a.txt"});
  put_archive("terr_b.qpf_pc", {"b.txt"});
  ASSERT_TRUE(territory_mount("terr_05_05", -1, false)) << thread_scratch_text();
  EXPECT_TRUE(cf_file_exists("a.txt"));
  EXPECT_TRUE(cf_file_exists("b.txt"));
}

// The chunk type needs callbacks to be registered, but the capacity rule works from sizes, so
// these do nothing.
bool load_nothing(const char*, stream2_container*, void*, uint32_t, void*, uint32_t) { return true; }
void unload_nothing(const char*, stream2_container*) {}

TEST_F(zone_files, the_state_capacity_follows_the_zone_kind_its_size_and_its_buildings_chunks) {
  ASSERT_TRUE(stream2_init(true)) << thread_scratch_text();
  const stream2_ext_pair chunk_pairs[] = {{".cchk_pc", ".gchk_pc"}};
  ASSERT_TRUE(stream_type_register(2, "Chunks", 16, 16, load_nothing, unload_nothing, chunk_pairs, 1));
  put("bldg.cchk_pc", std::vector<uint8_t>(45777, 0));  // 45777 / 3e8 x 65536 = 10.0002
  // The container is named bldg.zvkchunkx and holds one file of type 2, the type registered above.
  // The movers below refer to it by this name or by bldg alone.
  ASSERT_TRUE(stream2_set_begin("bldg.zvkchunkx", nullptr, 15, 0));
  ASSERT_TRUE(stream2_set_add("bldg.cchk_pc", 2, 0)) << thread_scratch_text();
  ASSERT_NE(stream2_set_end(), nullptr);

  auto mover = [](uint32_t id, const char* chunk, uint16_t flags = 0) {
    zone_object_record record = make_record({"zvk_mover", level_handle(7, 8, id), {}, OBJECT_HANDLE_NONE, flags});
    EXPECT_TRUE(prop_block_add_string(chunk, &record.properties, pk_chunk_name));
    return record;
  };
  // Builds a zone file in memory and returns its capacity and size. The view points into the
  // sink's bytes, so only numbers leave the lambda; pad adds zero bytes to enlarge the file
  // without adding records.
  auto capacity = [](const std::vector<zone_object_record>& records, uint32_t flags, size_t pad) {
    zone_image image;
    for (const zone_object_record& r : records) zone_image_add(&image, r);
    memory_sink sink;
    zone_image_write(image, flags, 0, sink);
    sink.bytes().resize(sink.bytes().size() + pad, 0);
    zone_stream_view view;
    EXPECT_TRUE(zone_stream_read(&view, sink.bytes().data(), sink.bytes().size(), "c")) << thread_scratch_text();
    return std::pair<int32_t, uint32_t>(zone_state_capacity(&view), view.size);
  };
  std::vector<zone_object_record> none;
  EXPECT_EQ(capacity(none, ZONE_FLAG_SMALL, 0).first, 1024);
  EXPECT_EQ(capacity(none, ZONE_FLAG_NO_INDEX, 0).first, 24576);
  // A fifth of a file of more than 300000 bytes is over 60000, well above the 24576 that the small
  // file gets, so here the size decides.
  auto big = capacity(none, ZONE_FLAG_NO_INDEX, 300000);
  EXPECT_EQ(big.first, static_cast<int32_t>(0.2 * big.second));
  // The world-level flag adds 51200 on top of the base for the zone's kind: 1024 + 51200 = 52224.
  EXPECT_EQ(capacity(none, ZONE_FLAG_SMALL | ZONE_FLAG_CREATE_WORLD_LEVEL, 0).first, 1024 + 51200);

  std::vector<zone_object_record> movers;
  movers.push_back(mover(1, "bldg"));
  movers.push_back(mover(2, "bldg.zvkchunkx"));                 // the same container by its full name
  movers.push_back(mover(3, "bldg", ZONE_RECORD_WORLD_LEVEL));  // world-level movers do not count
  movers.push_back(mover(4, "unknown"));
  // The first two movers add 10 each although they share a container, so the sum goes by mover.
  // The world-level one and the unknown chunk add nothing: 24576 + 20 = 24596.
  EXPECT_EQ(capacity(movers, ZONE_FLAG_NO_INDEX, 0).first, 24576 + 20);
  // With the world-level flag the same movers add nothing, and only the fixed 51200 is added to
  // the base.
  EXPECT_EQ(capacity(movers, ZONE_FLAG_CREATE_WORLD_LEVEL | ZONE_FLAG_NO_INDEX, 0).first, 24576 + 51200);
}

}  // namespace
