#pragma once
// Buildings placed in a zone file: a chunk and a zone made by the data tool, the chunk loaded into
// the registry, and the zone's three building records (10 m apart along z) streamed in by the world
// update with fixed bodies.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "destruction/chunk_registry.h"
#include "destruction/zvk_mover.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "tests/base/scratch_dir.h"
#include "tests/destruction/chunk_fixture.h"
#include "tests/tools/tool_run.h"
#include "tests/world/stream_fixture.h"

namespace stream_test {

inline constexpr const char* ZONE_NAME = "terr_07_08";

// Three 1 m boxes in a row along x, one destroyable instance under key 0x100.
inline constexpr char CHUNK_DESC[] = R"(<chunk>
  <content_stamp>0x5150</content_stamp>
  <materials><material>concrete</material></materials>
  <destroyable>
    <auto_links>true</auto_links>
    <group><name>wall</name></group>
    <piece><position>0.5 0.5 0.5</position><material>concrete</material></piece>
    <piece><position>1.5 0.5 0.5</position><material>concrete</material></piece>
    <piece><position>2.5 0.5 0.5</position><material>concrete</material></piece>
  </destroyable>
  <instance><key>0x100</key><name>row</name><index>0</index><destroyable>true</destroyable></instance>
</chunk>)";

class building_zone_test : public stream_world {
 protected:
  void SetUp() override {
    // The kit first: the world's spatial index allocates through it.
    ASSERT_TRUE(kit_system_init(kit_system_info{}));
    shape_registry_init();
    chunk_registry_init();
    saved_materials_ = materials_main();
    materials_tables& t = materials_main();
    t.materials = chunk_test_materials();
    t.material_count = 4;
    t.default_material_id = 0;
    t.default_material = &t.materials[0];
    stream_world::SetUp();
    camera_set_world_position(centre_);
  }
  void TearDown() override {
    chunk_registry_unload_all();
    stream_world::TearDown();
    materials_main() = saved_materials_;
    shape_registry_shutdown();
    EXPECT_EQ(kit_system_shutdown(), 0) << "kit objects left behind";
  }

  // The tool's chunk pair, loaded into the registry as the chunk stream type would.
  void load_chunk(const char* name) {
    const std::string desc = dir_.path + name + ".xml", out = dir_.path + name + ".cchk_pc";
    std::ofstream(desc) << CHUNK_DESC;
    const tool_result r = run_command(tool_chunk_main, {"create", out, desc});
    ASSERT_EQ(r.code, 0) << r.output;
    cpu_ = read_all(out);
    gpu_ = read_all(dir_.path + name + ".gchk_pc");
    ASSERT_FALSE(cpu_.empty());
    ASSERT_TRUE(chunk_load_callback((std::string(name) + ".cchk_pc").c_str(), nullptr, cpu_.data(),
                                    static_cast<uint32_t>(cpu_.size()), gpu_.data(),
                                    static_cast<uint32_t>(gpu_.size())))
        << message();
  }

  // A zone of three buildings naming the chunk, 10 m apart along z, through `zvktool zone` (which
  // makes their handles from the zone's cell, ids 1 to 3).
  std::vector<uint8_t> make_zone() {
    std::string text = "<zone>\n";
    for (int i = 0; i < 3; ++i) {
      char object[512];
      std::snprintf(object, sizeof object,
                    "<object><class>zvk_mover</class>"
                    "<prop><key>just_pos</key><vector>%g 0 %g</vector></prop>"
                    "<prop><key>chunk_name</key><text>row</text></prop>"
                    "<prop><key>uid</key><int>0x100</int></prop></object>\n",
                    centre_.x, centre_.z + 10.0f * i);
      text += object;
    }
    text += "</zone>\n";
    const std::string desc = dir_.path + "zone.xml", out = dir_.path + ZONE_NAME + ".zvkzone_pc";
    std::ofstream(desc) << text;
    const tool_result r = run_command(tool_zone_main, {"create", out, desc});
    EXPECT_EQ(r.code, 0) << r.output;
    return read_all(out);
  }

  // The chunk and the zone loaded, the zone's objects made and streamed in by a full update.
  void stream_zone_in() {
    ASSERT_NO_FATAL_FAILURE(load_chunk("row"));
    const zone_file* file = register_zone_file(ZONE_NAME, make_zone());
    ASSERT_NE(file, nullptr);
    zone_ = zone(ZONE_NAME);
    ASSERT_TRUE(zone_load_objects(w_, zone_, file, false)) << message();
    zone_->state = ZONE_STATE_OBJECTS_CREATED;
    world_update(w_, true);
    for (int i = 0; i < 3; ++i) {
      buildings_[i] = dynamic_cast<zvk_mover*>(object_from_handle(w_, zone_test::level_handle(7, 8, i + 1)));
      ASSERT_NE(buildings_[i], nullptr);
      ASSERT_NE(buildings_[i]->shape, nullptr) << message();
    }
  }

  void release_zone() {
    for (int i = w_->object_count - 1; i >= 0; --i) object_destroy(w_->objects[i], w_, false);
    world_run_pending(w_, PENDING_DELETE);
    world_zone_remove(w_, zone_);
  }

  static std::vector<uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  scratch_dir dir_;
  vector3 centre_ = zone_center_from_name(ZONE_NAME);
  std::vector<uint8_t> cpu_, gpu_;
  materials_tables saved_materials_;
  world_zone* zone_ = nullptr;
  zvk_mover* buildings_[3] = {};
};

}  // namespace stream_test
