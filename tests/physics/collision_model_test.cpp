/*
 * Builds blocks of collision shapes in memory, sends them through parsing and loading, and checks
 * what reaches the shape registry. A load is all or nothing: either every shape gets an index or
 * the registry's free count stays as it was. The fixture sets up the registry anew for each test
 * with just the default box in it, which is why an untouched registry has SHAPE_REGISTRY_CAPACITY
 * - 1 free places. The last test leaves the registry alone and covers MOPP code blocks, whose
 * version decides how the header is read.
 */
#include "physics/collision_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/byte_stream.h"
#include "physics/mesh_shape.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "tests/physics/collision_fixture.h"
#include "tools/collision_writer.h"

namespace {

using collision_model_test = physics_shape_test;

// With no shapes the block is its 16-byte header alone, without the list that otherwise starts at
// byte 16. The count begins at 99 so that a 0 afterwards proves the loader wrote it.
TEST_F(collision_model_test, block_without_shapes_loads_and_registers_nothing) {
  std::vector<uint8_t> block = collision_block_bytes({});
  ASSERT_EQ(block.size(), 16u);
  uint32_t size = 0, count = 99;
  EXPECT_TRUE(physkit_packfile_load(block.data(), block.size(), nullptr, 0, &size, &count));
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(shape_registry_free_count(), SHAPE_REGISTRY_CAPACITY - 1);
}

TEST_F(collision_model_test, written_block_parses_back_to_the_same_records) {
  std::vector<collision_shape_desc> shapes = sample_collision_shapes();
  std::vector<uint8_t> block = collision_block_bytes(shapes);
  ASSERT_FALSE(block.empty());
  collision_model model;
  ASSERT_TRUE(collision_model_parse(block.data(), block.size(), &model));
  EXPECT_EQ(model.total_size, block.size());
  // Sizes are asserted, not just expected, because the loops below index both sides and would run
  // past the shorter one.
  ASSERT_EQ(model.shapes.size(), shapes.size());
  for (size_t i = 0; i < shapes.size(); ++i) {
    const collision_shape_desc& a = shapes[i];
    const collision_shape_desc& b = model.shapes[i];
    EXPECT_EQ(a.kind, b.kind);
    // Floats are compared exactly: writing and parsing must hand them back unchanged, with no
    // rounding allowed.
    EXPECT_EQ(a.radius, b.radius);
    EXPECT_EQ(a.half_extents.y, b.half_extents.y);
    EXPECT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(a.triangles, b.triangles);
    EXPECT_EQ(a.heights, b.heights);
    EXPECT_EQ(a.planes.size(), b.planes.size());
    ASSERT_EQ(a.children.size(), b.children.size());
    for (size_t c = 0; c < a.children.size(); ++c) {
      EXPECT_EQ(a.children[c].filter_info, b.children[c].filter_info);
      EXPECT_EQ(a.children[c].position.x, b.children[c].position.x);
      EXPECT_EQ(a.children[c].shape.kind, b.children[c].shape.kind);
    }
  }
}

TEST_F(collision_model_test, loaded_shapes_keep_kinds_and_boxes_and_a_ray_hits_the_mesh) {
  std::vector<collision_shape_desc> shapes = sample_collision_shapes();
  std::vector<uint8_t> block = collision_block_bytes(shapes);
  int indices[16];
  uint32_t size = 0, count = 0;
  ASSERT_TRUE(physkit_packfile_load(block.data(), block.size(), indices, 16, &size, &count)) << thread_message();
  ASSERT_EQ(count, shapes.size());
  // Follows the order of the sample shapes and is read once per loaded shape, so a new sample
  // needs an entry here too. The mesh, at index 5, arrives as a KIT_SHAPE_BV_TREE.
  const int expected_types[] = {KIT_SHAPE_BOX,          KIT_SHAPE_SPHERE,  KIT_SHAPE_CAPSULE,
                                KIT_SHAPE_CYLINDER,     KIT_SHAPE_CONVEX_VERTICES, KIT_SHAPE_BV_TREE,
                                KIT_SHAPE_HEIGHT_FIELD, KIT_SHAPE_LIST};
  for (uint32_t i = 0; i < count; ++i) {
    // The default box is registered first, so the eight samples get 1 to 8.
    EXPECT_EQ(indices[i], static_cast<int>(i) + 1);
    kit_shape* shape = shape_registry_get(indices[i]);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(kit_shape_type(shape), expected_types[i]) << collision_shape_kind_name(shapes[i].kind);
  }
  kit_vec3 min, max;
  ASSERT_TRUE(kit_shape_get_aabb(shape_registry_get(indices[0]), kit_transform{}, 0.0f, &min, &max));
  // The convex radius lies outside the half extents, so the box reaches up by the sum of both.
  EXPECT_NEAR(max.y, shapes[0].half_extents.y + shapes[0].convex_radius, 1e-3f);
  // The mesh: a 10 x 10 floor at y = 0 made of two triangles.
  kit_shape* mesh = shape_registry_get(indices[5]);
  EXPECT_EQ(physkit_mesh_shape_child_count(mesh), 2);
  // There are two children, yet no first key, so the triangles cannot be walked by starting from
  // it.
  EXPECT_EQ(physkit_mesh_shape_first_key(mesh), KIT_KEY_NONE);
  ASSERT_TRUE(kit_shape_get_aabb(mesh, kit_transform{}, 0.0f, &min, &max));
  EXPECT_NEAR(min.x, -5.0f, 0.05f);
  EXPECT_NEAR(max.z, 5.0f, 0.05f);
  kit_body_info info;
  info.shape = mesh;
  info.motion_type = KIT_MOTION_FIXED;
  kit_object_id body = kit_body_create(info);
  ASSERT_NE(body, KIT_NO_OBJECT) << kit_last_error();
  kit_closest_ray_collector hit;
  kit_ray_input ray;
  ray.from = {2.0f, 5.0f, 1.0f};
  ray.to = {2.0f, -5.0f, 1.0f};
  ASSERT_TRUE(kit_body_ray_cast(body, ray, &hit));
  ASSERT_TRUE(hit.has_hit());
  // The ray falls from y = 5 to y = -5 and meets the floor at y = 0, after 5 of its 10 units.
  EXPECT_NEAR(hit.hit.fraction, 0.5f, 0.01f);
  ray.from = {20.0f, 5.0f, 1.0f};  // beside the floor
  ray.to = {20.0f, -5.0f, 1.0f};
  // Drops the first ray's hit; has_hit then speaks for the second ray alone.
  hit.reset();
  kit_body_ray_cast(body, ray, &hit);
  EXPECT_FALSE(hit.has_hit());
  kit_object_remove_reference(body);
}

// Damaged blocks: each is refused whole, without a crash, and registers nothing.
TEST_F(collision_model_test, damaged_blocks_are_refused_whole) {
  std::vector<collision_shape_desc> shapes = sample_collision_shapes();
  const std::vector<uint8_t> good = collision_block_bytes(shapes);
  // Counted from 0, so this is the sixth shape, with five intact ones before it.
  const size_t mesh_at = collision_shape_offset(good, 5);
  struct damage {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture; the mesh offset is passed to all of
    // them, though only the mesh cases use it. Offsets from 32 on lie in the shapes: the box
    // starts at 32 and takes 24 bytes, which puts the sphere at 56 and its radius at 64. The mesh
    // has 4 vertices, so index 4 is the first one out of range. The first case sets both counts to
    // 40, so that they agree and the data itself runs out.
    void (*apply)(std::vector<uint8_t>& block, size_t mesh_at);
  } damages[] = {
      {"count past the data", [](std::vector<uint8_t>& b, size_t) { store_u32(b, 12, 40); store_u32(b, 24, 40); }},
      {"header count differs from list", [](std::vector<uint8_t>& b, size_t) { store_u32(b, 12, 7); }},
      {"triangle index past the vertices",
       // The mesh's first index: kind, size, counts and radius, then 4 vertices.
       [](std::vector<uint8_t>& b, size_t at) { b[at + 8 + 12 + 48] = 4; }},
      {"mesh vertex count past its data", [](std::vector<uint8_t>& b, size_t at) { store_u32(b, at + 8, 5000); }},
      {"NaN in a box", [](std::vector<uint8_t>& b, size_t) { store_f32(b, 32 + 8, std::nanf("")); }},
      {"infinite radius",
       [](std::vector<uint8_t>& b, size_t) { store_f32(b, 32 + 24 + 8, std::numeric_limits<float>::infinity()); }},
      {"total size past the block", [](std::vector<uint8_t>& b, size_t) { store_u32(b, 8, uint32_t(b.size() + 1)); }},
      {"total size below the header", [](std::vector<uint8_t>& b, size_t) { store_u32(b, 8, 8); }},
      {"shape size past the block", [](std::vector<uint8_t>& b, size_t) { store_u32(b, 32 + 4, 0x7ffffff0u); }},
      {"shape size not its contents", [](std::vector<uint8_t>& b, size_t) { store_u32(b, 32 + 4, 20); }},
      {"unknown kind", [](std::vector<uint8_t>& b, size_t) { store_u32(b, 32, 99); }},
      {"wrong list magic", [](std::vector<uint8_t>& b, size_t) { store_u32(b, 16, 0); }},
      {"cut short", [](std::vector<uint8_t>& b, size_t) { b.resize(b.size() - 10); }},
  };
  for (const damage& d : damages) {
    // A new copy for each case, so that damages do not add up and hide one another.
    std::vector<uint8_t> block = good;
    d.apply(block, mesh_at);
    int indices[16] = {};
    uint32_t size = 0;
    EXPECT_FALSE(physkit_packfile_load(block.data(), block.size(), indices, 16, &size, nullptr)) << d.name;
    EXPECT_STRNE(thread_message(), "") << d.name;
    // Shapes ahead of the damaged one must not stay registered either, which matters most for the
    // mesh cases.
    EXPECT_EQ(shape_registry_free_count(), SHAPE_REGISTRY_CAPACITY - 1) << d.name;
  }
  // Eight bytes are less than the header, so the sizes in it cannot all be read.
  EXPECT_FALSE(physkit_packfile_load(good.data(), 8, nullptr, 0, nullptr, nullptr));
  EXPECT_FALSE(physkit_packfile_load(nullptr, 0, nullptr, 0, nullptr, nullptr));
}

TEST_F(collision_model_test, shapes_the_kit_refuses_or_no_room_register_nothing) {
  std::vector<collision_shape_desc> shapes = sample_collision_shapes();
  // A sphere of radius 0 passes the block's checks; the kit refuses it after the box was built.
  shapes[1].radius = 0.0f;
  std::vector<uint8_t> block = collision_block_bytes(shapes);
  EXPECT_FALSE(physkit_packfile_load(block.data(), block.size(), nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(shape_registry_free_count(), SHAPE_REGISTRY_CAPACITY - 1);

  block = collision_block_bytes(sample_collision_shapes());
  int few[3];
  // Eight shapes do not fit three indices, and the load fails instead of filling in the first
  // three.
  EXPECT_FALSE(physkit_packfile_load(block.data(), block.size(), few, 3, nullptr, nullptr));
  kit_shape* sphere = physics_sphere_shape_create(1.0f);
  // One sphere fills the registry down to three free places, too few for eight shapes. A reference
  // is added for each entry, so the final release gives up only the one from its creation.
  while (shape_registry_free_count() > 3) {
    kit_shape_add_reference(sphere);
    shape_registry_add(sphere);
  }
  EXPECT_FALSE(physkit_packfile_load(block.data(), block.size(), nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(shape_registry_free_count(), 3);
  kit_shape_remove_reference(sphere);
}

// Version 300 has its code at byte 28 and reports build type 1, even though 7 was passed in;
// version 301 has it at byte 32 and reports the 7.
TEST_F(collision_model_test, version_decides_code_offset_and_build_type) {
  std::vector<uint8_t> block = mopp_block(300, 1000, 7);
  physkit_mopp_code* code = mopp_code_from_block(block.data(), block.size());
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->size, 1000u);
  // The code is not copied but points into the block, so the block has to outlive it. That is why
  // the code is released before block is assigned again.
  EXPECT_EQ(code->code, block.data() + 28);
  EXPECT_EQ(code->build_type, 1);
  EXPECT_EQ(code->offset[3], 2.0f);
  mopp_code_remove_reference(code);
  EXPECT_EQ(block[28], 0xab);  // the block's bytes are untouched

  block = mopp_block(301, 1000, 7);
  code = mopp_code_from_block(block.data(), block.size());
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->code, block.data() + 32);
  EXPECT_EQ(code->build_type, 7);
  // Two references now exist, the one from creation and this one, hence two removals.
  mopp_code_add_reference(code);
  mopp_code_remove_reference(code);
  mopp_code_remove_reference(code);

  std::vector<uint8_t> refused[] = {mopp_block(299, 1000, 7), mopp_block(300, 0, 7), mopp_block(301, 1000, 7)};
  // Version 301 needs 32 + 1000 = 1032 bytes; cut to 1000, the block holds only 968 bytes of code.
  refused[2].resize(1000);  // code past the block
  for (const auto& b : refused) EXPECT_EQ(mopp_code_from_block(b.data(), b.size()), nullptr);
  std::vector<uint8_t> wrong = mopp_block(300, 10, 0);
  // Only the first byte is changed, so the refusal comes from the check of the block's opening
  // bytes.
  wrong[0] = 'X';
  EXPECT_EQ(mopp_code_from_block(wrong.data(), wrong.size()), nullptr);
}

}  // namespace
