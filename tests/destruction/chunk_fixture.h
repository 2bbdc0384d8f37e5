#pragma once
// Chunk tests: the physics kit and shape registry started, an empty chunk registry and a small
// set of destruction materials in the program's tables; sample buildings written with the
// project's chunk writer. Every test must leave no shape, mesh or material behind.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/message.h"
#include "destruction/chunk_file.h"
#include "destruction/chunk_registry.h"
#include "destruction/destroyable_base.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "tools/chunk_writer.h"
#include "world/materials.h"

// Materials: 0 "default" (structural, strength 1000), 1 "concrete" (structural, 4000, density
// 2400), 2 "steel" (indestructible, structural), 3 "glass" (shatter, not structural, density 2500).
inline destruction_material* chunk_test_materials() {
  static destruction_material m[4];
  const char* names[4] = {"default", "concrete", "steel", "glass"};
  const uint32_t flags[4] = {MATERIAL_STRUCTURAL, MATERIAL_STRUCTURAL, MATERIAL_STRUCTURAL | MATERIAL_INDESTRUCTIBLE,
                             MATERIAL_SHATTER};
  const uint32_t strength[4] = {1000, 4000, 9000, 500};
  const float density[4] = {1000.0f, 2400.0f, 7800.0f, 2500.0f};
  for (int i = 0; i < 4; ++i) {
    m[i] = destruction_material();
    strncpy(m[i].name, names[i], sizeof m[i].name - 1);
    m[i].name_crc = name_crc(names[i]);
    m[i].flags = flags[i];
    m[i].link_strength = strength[i];
    m[i].density = density[i];
  }
  return m;
}

class chunk_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit_system_init(kit_system_info{}));
    shape_registry_init();
    chunk_registry_init();
    saved_ = materials_main();
    materials_tables& t = materials_main();
    t.materials = chunk_test_materials();
    t.material_count = 4;
    t.default_material_id = 0;
    t.default_material = &t.materials[0];
    free_shapes_ = shape_registry_free_count();
    live_materials_ = rl_material_live_count();
    live_meshes_ = rl_mesh_live_count();
  }
  void TearDown() override {
    chunk_registry_unload_all();
    EXPECT_EQ(shape_registry_free_count(), free_shapes_) << "shapes left registered";
    EXPECT_EQ(rl_material_live_count(), live_materials_) << "materials left behind";
    EXPECT_EQ(rl_mesh_live_count(), live_meshes_) << "meshes left behind";
    materials_main() = saved_;
    shape_registry_shutdown();
    EXPECT_EQ(kit_system_shutdown(), 0) << "kit objects left behind";
  }

  // A wall of `columns` x `rows` 1 m concrete boxes, touching, linked automatically, in one group;
  // a general object with a box, two instances (the wall and the object), a tag and a light.
  static chunk_desc sample_building(int columns = 3, int rows = 2) {
    chunk_desc d;
    d.content_stamp = 0x1234;
    d.materials = {"concrete", "glass"};
    chunk_destroyable_desc wall;
    wall.groups.push_back({"wall", matrix33()});
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        chunk_piece_desc p;
        p.position = {c + 0.5f, r + 0.5f, 0.0f};
        p.material = (r == rows - 1 && c == 0) ? "glass" : "concrete";
        wall.pieces.push_back(p);
      }
    wall.auto_links = true;
    d.destroyables.push_back(wall);
    chunk_general_object_desc crate;
    crate.name = "crate";
    crate.has_box = true;
    crate.submesh = 0;
    d.general_objects.push_back(crate);
    d.instances.push_back({0x100, "wall_a", 0, true});
    d.instances.push_back({0x200, "crate_a", 0, false});
    chunk_tag_desc tag;
    tag.name = "door";
    tag.parent = "wall";
    tag.transform.position = {1.0f, 2.0f, 3.0f};
    d.tags.push_back(tag);
    d.lights.push_back({"lamp"});
    d.static_shape = 0;
    return d;
  }

  static chunk_files write(const chunk_desc& d) {
    chunk_files f;
    EXPECT_TRUE(chunk_write(d, &f)) << thread_scratch_text();
    return f;
  }

  // Loads through the stream type's callback, from 16-aligned copies kept by the test.
  bool load(const char* name, const chunk_files& f) {
    blocks_.push_back(aligned_copy(f.cpu));
    blocks_.push_back(aligned_copy(f.gpu));
    std::vector<uint8_t>& gpu = blocks_.back();
    std::vector<uint8_t>& cpu = blocks_[blocks_.size() - 2];
    return chunk_load_callback(name, nullptr, cpu.data(), static_cast<uint32_t>(f.cpu.size()), gpu.data(),
                               static_cast<uint32_t>(f.gpu.size()));
  }

  static std::vector<uint8_t> aligned_copy(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> copy(bytes);
    copy.reserve(copy.size() + 16);
    return copy;
  }

  std::vector<std::vector<uint8_t>> blocks_;

 private:
  materials_tables saved_;
  int free_shapes_ = 0;
  int live_materials_ = 0;
  int live_meshes_ = 0;
};

// Where the parts of a destroyable block lie in its file (the writer's layout).
struct destroyable_layout {
  size_t pieces, shapes, links, groups, hierarchy, state;
};
inline size_t align_to(size_t v, size_t a) { return (v + a - 1) / a * a; }
inline destroyable_layout layout_of(const destroyable_base* b) {
  destroyable_layout l;
  l.pieces = align_to(b->block_offset + DESTROYABLE_HEAD_SIZE, 128);
  l.shapes = l.pieces + DESTROYABLE_PIECE_SIZE * b->piece_count;
  l.links = align_to(l.shapes + DESTROYABLE_PIECE_SHAPE_SIZE * b->piece_count + 2 * b->link_list_size, 4);
  l.groups = align_to(l.links + DESTROYABLE_LINK_SIZE * b->link_count, 4);
  l.hierarchy = align_to(l.groups + DESTROYABLE_GROUP_SIZE * b->group_count, 4);
  l.state = align_to(l.hierarchy + DESTROYABLE_NODE_SIZE * b->node_count + 4 * b->item_count, 4);
  return l;
}

inline void put_le32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
inline void put_le16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) {
  bytes[at] = static_cast<uint8_t>(v);
  bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}
