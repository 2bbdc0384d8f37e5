// The decal library over the streaming system: rows of "decal_info.xtbl", their containers and
// material binding, requests filled from a row, table order and the row limit, and the decal
// textures' container.
#include "render/assets/decal_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "base/bitmap.h"
#include "base/cfile.h"
#include "base/hash.h"
#include "base/message.h"
#include "render/assets/material_library.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/scene/decal_request.h"
#include "tests/base/scratch_dir.h"
#include "tools/asset_file_writer.h"
#include "tools/peg_writer.h"

namespace {

std::string row(const std::string& name, bool preload, bool double_sided, int slope_start = 90) {
  return "<Decal_Info><Name>" + name + "</Name><Material><Filename>" + name + ".tga</Filename></Material><Preload>" +
         (preload ? "true" : "false") + "</Preload><Double_sided>" + (double_sided ? "yes" : "no") +
         "</Double_sided><Life_Time>3000</Life_Time><Fade_Time>500</Fade_Time><Width>2</Width><Length>3</Length>"
         "<Depth>0.5</Depth><Depth_Fade_Start>0.1</Depth_Fade_Start><Depth_Fade_End>0.2</Depth_Fade_End>"
         "<Slope_Fade_Start>" +
         std::to_string(slope_start) + "</Slope_Fade_Start><Slope_Fade_End>0</Slope_Fade_End></Decal_Info>";
}

std::string table(const std::string& rows) { return "<root><Table>" + rows + "</Table></root>"; }

struct decal_library_test : testing::Test {
  scratch_dir dir;
  std::vector<std::string> warnings;
  // The message sink below is a lambda without captures, so it reaches the running fixture through
  // this static pointer.
  static inline decal_library_test* current = nullptr;

  void SetUp() override {
    // Set before the sink is installed, because the sink dereferences it on the first message.
    current = this;
    debug_set_sink([](const char* line) { current->warnings.push_back(line); });
    cf_init(dir.path.c_str());
    // Shutting down first gives each test a fresh streaming system, whatever state the previous
    // user of it left behind.
    stream2_shutdown();
    ASSERT_TRUE(stream2_init(true));
    ASSERT_TRUE(stream_categories_register());
    ASSERT_TRUE(material_stream_type_register());
    decal_library_clear();
  }
  // The library is cleared while the streaming system still exists, since its rows point at stream
  // containers. The sink has to be gone before the fixture is destroyed: it writes into this
  // object's warnings through a pointer that is not reset.
  void TearDown() override {
    decal_library_clear();
    stream2_shutdown();
    material_library_clear();
    cf_shutdown();
    debug_set_sink(nullptr);
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next call reads it.
  void put(const std::string& file, const std::string& text) const { std::ofstream(dir.path + file) << text; }
  // Writes a material file with a single record, so the handle a request should carry is the set's
  // handle 0. A failed ASSERT leaves only this helper, not the calling test.
  void put_material(const std::string& name) const {
    material_record_desc m;
    m.shader_crc = name_crc("decal");
    m.name_crc = name_crc(name.c_str());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(material_file_write({m}, &bytes));
    std::ofstream(dir.path + name + ".mat_pc", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

}  // namespace

// Slope angles are given in degrees and kept as cosines: 90 becomes cos 90 = 0, compared with a
// tolerance because the float result need not be exactly zero, and 0 becomes 1.
TEST_F(decal_library_test, rows_keep_the_table_values_and_slope_cosines) {
  ASSERT_TRUE(decal_info_read_text(table(row("scorch", false, true, 90) + row("hole", false, false, 0)).c_str(), false))
      << thread_scratch_text();
  ASSERT_EQ(decal_info_count(), 2);
  // Found in capitals although the row is written in lower case: name lookups ignore case.
  const decal_info* scorch = decal_info_get(decal_info_index("SCORCH"));
  ASSERT_NE(scorch, nullptr);
  EXPECT_NEAR(scorch->slope_fade_start, 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(decal_info_get(1)->slope_fade_start, 1.0f);
  EXPECT_STREQ(scorch->material_file_name, "scorch.mat_pc");
  // An exact comparison, so it also proves that a row with Preload false sets no other flag.
  EXPECT_EQ(scorch->flags, DECAL_FLAG_DOUBLE_SIDED);
  EXPECT_EQ(decal_info_index_by_checksum(name_crc("hole")), 1);
  EXPECT_EQ(decal_info_index(nullptr), -1);
  EXPECT_EQ(decal_info_index_by_name("missing"), -1);

  decal_request request;
  decal_request_from_info(0, &request);
  EXPECT_EQ(request.kind, 0);
  EXPECT_EQ(request.lifetime_ms, 3000);
  EXPECT_EQ(request.fade_ms, 500);
  EXPECT_TRUE(request.double_sided);
  EXPECT_EQ(request.size_x, 2.0f);
  EXPECT_EQ(request.size_y, 3.0f);
  EXPECT_EQ(request.size_z, 0.5f);
  // Only the text was read and no material container has loaded, so the request carries -1 instead
  // of a handle.
  EXPECT_EQ(request.material, -1);
  decal_request untouched;
  // A row index of -1 leaves the request as it was constructed, and a null request must simply be
  // tolerated.
  decal_request_from_info(-1, &untouched);
  EXPECT_EQ(untouched.kind, -1);
  decal_request_from_info(0, nullptr);

  int walked = 0;
  // The walk continues from a row's name, not from its pointer or index, so it depends on each row
  // having its own name.
  for (const decal_info* r = decal_info_first(); r; r = decal_info_next(r->name)) ++walked;
  EXPECT_EQ(walked, 2);
}

TEST_F(decal_library_test, a_33rd_row_is_refused_with_the_table_named) {
  std::string rows;
  // The bound is inclusive: it builds decal0 to decal32, one row more than the table holds.
  for (int i = 0; i <= DECAL_INFO_CAPACITY; ++i) rows += row("decal" + std::to_string(i), false, false);
  EXPECT_FALSE(decal_info_read_text(table(rows).c_str(), false));
  EXPECT_NE(std::string(thread_scratch_text()).find("decal_info.xtbl holds more than 32 decal rows"), std::string::npos)
      << thread_scratch_text();
  // Refusing the extra row does not empty the table. The 32 rows that fitted stay, and the walk
  // below still ends after them.
  EXPECT_EQ(decal_info_count(), DECAL_INFO_CAPACITY);
  int walked = 0;
  for (const decal_info* r = decal_info_first(); r; r = decal_info_next(r->name)) ++walked;
  EXPECT_EQ(walked, DECAL_INFO_CAPACITY);
}

TEST_F(decal_library_test, a_row_that_does_not_read_names_the_table) {
  std::string bad = row("scorch", false, false);
  // 16 is the length of the whole Width element, so the row loses a required value while the XML
  // stays well formed.
  bad.replace(bad.find("<Width>2</Width>"), 16, "");
  put("decal_info.xtbl", table(bad));
  EXPECT_FALSE(decal_library_init());
  EXPECT_NE(std::string(thread_scratch_text()).find("decal_info.xtbl"), std::string::npos) << thread_scratch_text();
}

TEST_F(decal_library_test, materials_bind_as_their_containers_load_and_unload) {
  put("decal_info.xtbl", table(row("scorch", true, false) + row("hole", false, true)));
  put_material("scorch");
  put_material("hole");
  ASSERT_TRUE(decal_library_init()) << thread_scratch_text();
  ASSERT_EQ(decal_info_count(), 2);
  // The file on disk is replaced while the library is loaded. The second init succeeds but must
  // keep the old rows, which is why later tests clear the library before they init again.
  put("decal_info.xtbl", table(row("other", true, false)));
  ASSERT_TRUE(decal_library_init());
  EXPECT_EQ(decal_info_index("other"), -1) << "a second init reads nothing";

  // The preloaded decal's material is bound; the other waits for its container.
  decal_request request;
  decal_request_from_info(decal_info_index("scorch"), &request);
  const material_file* scorch = decal_info_get(decal_info_index("scorch"))->material;
  ASSERT_NE(scorch, nullptr);
  // A request carries the first handle of the row's material set, stored as a signed number so
  // that -1 can mean no material.
  EXPECT_EQ(request.material, static_cast<int32_t>(scorch->set.handles[0]));
  const int hole = decal_info_index("hole");
  decal_request_from_info(hole, &request);
  EXPECT_EQ(request.material, -1);

  // A row that is not preloaded still has a container. Once that has loaded, a new request picks
  // up the handle without the table being read again.
  stream2_container* c = decal_info_get(hole)->container;
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(stream2_container_wait(c)) << stream2_container_error(c);
  decal_request_from_info(hole, &request);
  EXPECT_NE(request.material, -1);
  EXPECT_EQ(request.material, static_cast<int32_t>(decal_info_get(hole)->material->set.handles[0]));
  stream2_container_release(c);
  stream2_container_unload_now(c);
  // The row outlives its material, so the binding has to be undone on unload. A handle left behind
  // would refer to a material that no longer exists.
  decal_request_from_info(hole, &request);
  EXPECT_EQ(request.material, -1);
  EXPECT_TRUE(request.double_sided) << "the row keeps its flag across the unload";
}

TEST_F(decal_library_test, the_decal_textures_come_from_the_cache_folder_container_until_the_library_is_cleared) {
  put("decal_info.xtbl", table(row("scorch", false, false)));
  // Without the container the decals still load; a warning names the missing file.
  ASSERT_TRUE(decal_library_init()) << thread_scratch_text();
  EXPECT_FALSE(peg_is_registered("decal_containers"));
  // An ASSERT, because calling back() on an empty vector is undefined.
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings.back().find("decal_containers.cpeg_pc"), std::string::npos) << warnings.back();
  // Without this clear the next init would return early and never look for the container written
  // below.
  decal_library_clear();

  std::filesystem::create_directories(dir.path + "build/pc/cache");
  peg_source source;
  source.name = "scorch.tga";
  // 2 by 2 pixels at four bytes each make the 16 bytes.
  source.image = {2, 2, std::vector<uint8_t>(16, 90)};
  const std::string stem = dir.path + "build/pc/cache/decal_containers";
  ASSERT_TRUE(peg_write_files((stem + ".cpeg_pc").c_str(), (stem + ".gpeg_pc").c_str(), {source}))
      << thread_scratch_text();
  ASSERT_TRUE(decal_library_init()) << thread_scratch_text();
  EXPECT_TRUE(peg_is_registered("decal_containers"));
  EXPECT_TRUE(bitmap_is_loaded(bitmap_find_or_create("scorch.tga")));
  decal_library_clear();
  EXPECT_FALSE(peg_is_registered("decal_containers"));
  // The lookup creates a missing entry, so only the loaded state, not the existence of the bitmap,
  // shows that the textures went away.
  EXPECT_FALSE(bitmap_is_loaded(bitmap_find_or_create("scorch.tga")));
}

TEST_F(decal_library_test, a_buildings_saved_decal_record_becomes_a_request_of_its_row) {
  ASSERT_TRUE(decal_info_read_text(table(row("scorch", false, true, 90) + row("hole", false, false, 0)).c_str(), false))
      << thread_scratch_text();
  // key, position, quaternion x y z w, a, b
  auto record = [](const char* name, float x, float qz, float qw, uint16_t a, uint16_t b) {
    // 4 bytes of key, 7 floats and two 16-bit numbers: 4 + 28 + 4 = 36. The fields are copied in
    // with memcpy, so no alignment is assumed.
    std::vector<uint8_t> r(36);
    const uint32_t key = name_crc(name);
    const float values[7] = {x, 2.0f, 3.0f, 0.0f, 0.0f, qz, qw};
    std::memcpy(r.data(), &key, 4);
    std::memcpy(r.data() + 4, values, sizeof values);
    std::memcpy(r.data() + 32, &a, 2);
    std::memcpy(r.data() + 34, &b, 2);
    return r;
  };
  // A quaternion holds the sine and cosine of half its angle. With z and w both sqrt(0.5), the
  // half angle is 45 degrees and the turn is 90.
  const float half_turn = std::sqrt(0.5f);
  const struct {
    std::vector<uint8_t> bytes;
    bool ok;
    // The width is a * 100 / 65535, so 655 gives about 0.9995, and the depth is b * 100 / 65525,
    // so 65525 gives 100. An all-zero quaternion has no direction to normalise and counts as no
    // turn.
    float width, depth, up_x;  // the turned up axis's x: a quarter turn about z takes it to -x
  } cases[] = {
      {record("hole", 1.0f, 0.0f, 1.0f, 65535, 65525), true, 100.0f, 100.0f, 0.0f},
      {record("SCORCH", 1.0f, half_turn, half_turn, 655, 0), true, 655 * 100.0f / 65535.0f, 0.0f, -1.0f},
      {record("hole", 1.0f, 0.0f, 0.0f, 1, 1), true, 100.0f / 65535.0f, 100.0f / 65525.0f, 0.0f},  // no turn
      {record("missing", 1.0f, 0.0f, 1.0f, 100, 100), false, 0.0f, 0.0f, 0.0f},
      {record("hole", NAN, 0.0f, 1.0f, 100, 100), false, 0.0f, 0.0f, 0.0f},
      {record("hole", 1.0f, INFINITY, 1.0f, 100, 100), false, 0.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    decal_request request;
    ASSERT_EQ(rl_destroyable_model_decal_decode(c.bytes.data(), &request), c.ok) << thread_scratch_text();
    // A refused record has no expected request, so its zeros in the table are not compared.
    if (!c.ok) continue;
    // The kind is 0 for "hole" as well as for "scorch", so it is not the row's index.
    EXPECT_EQ(request.kind, 0);
    EXPECT_FLOAT_EQ(request.position.x, 1.0f);
    EXPECT_FLOAT_EQ(request.position.z, 3.0f);
    // Both sides come from the record's one width, not from the row's Width 2 and Length 3.
    EXPECT_NEAR(request.size_x, c.width, 1e-4f);
    EXPECT_NEAR(request.size_y, c.width, 1e-4f);
    EXPECT_NEAR(request.size_z, c.depth, 1e-4f);
    EXPECT_NEAR(request.orientation.up.x, c.up_x, 1e-5f);
    EXPECT_EQ(request.decal_flag, 1) << "a saved decal is marked as applied";
  }
}
