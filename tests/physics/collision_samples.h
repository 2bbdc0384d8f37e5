#pragma once
// Collision-model samples for tests and the fuzz harness: one shape of every kind, and helpers
// that damage or inspect written blocks.

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/byte_stream.h"
#include "physics/collision_model.h"

// Box, sphere, capsule, cylinder, convex, mesh (a 10 x 10 floor at y = 0), height field, list.
inline std::vector<collision_shape_desc> sample_collision_shapes() {
  std::vector<collision_shape_desc> s(8);
  s[0].kind = COLLISION_SHAPE_BOX;
  s[0].half_extents = {1.0f, 2.0f, 3.0f};
  s[1].kind = COLLISION_SHAPE_SPHERE;
  s[1].radius = 0.75f;
  s[2].kind = COLLISION_SHAPE_CAPSULE;
  s[2].b = {0.0f, 2.0f, 0.0f};
  s[2].radius = 0.5f;
  s[3].kind = COLLISION_SHAPE_CYLINDER;
  s[3].b = {0.0f, 1.0f, 0.0f};
  s[3].radius = 0.5f;
  s[4].kind = COLLISION_SHAPE_CONVEX;
  s[4].vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  s[4].planes = {{0, -1, 0, 0}, {-1, 0, 0, 0}, {0, 0, -1, 0}, {0.57735f, 0.57735f, 0.57735f, -0.57735f}};
  s[5].kind = COLLISION_SHAPE_MESH;
  s[5].vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
  s[5].triangles = {0, 1, 2, 0, 2, 3};
  s[6].kind = COLLISION_SHAPE_HEIGHT_FIELD;
  s[6].width = 3;
  s[6].depth = 3;
  s[6].heights = {0, 1, 0, 1, 2, 1, 0, 1, 0};
  s[7].kind = COLLISION_SHAPE_LIST;
  s[7].children.resize(2);
  s[7].children[0].position = {0.0f, 1.0f, 0.0f};
  s[7].children[0].filter_info = 0x60016;
  s[7].children[0].shape = s[0];
  s[7].children[1].position = {2.0f, 0.0f, 0.0f};
  matrix33_rotation_y(s[7].children[1].orientation, 0.5f);
  s[7].children[1].shape = s[1];
  return s;
}

// The byte offset of top-level shape `index` of a written block.
inline size_t collision_shape_offset(const std::vector<uint8_t>& block, int index) {
  size_t at = 32;
  for (int i = 0; i < index && at + 8 <= block.size(); ++i) at += 8 + load_le32(block.data() + at + 4);
  return at;
}

inline void store_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void store_f32(std::vector<uint8_t>& b, size_t at, float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  store_u32(b, at, v);
}

// A "MOPP" block: header (offset 1, 2, 3, scale 2), build type byte at 28, code bytes 0xab...
inline std::vector<uint8_t> mopp_block(uint32_t version, uint32_t code_size, uint8_t build_type) {
  std::vector<uint8_t> b(32 + code_size, 0xab);
  store_u32(b, 0, 0x50504F4Du);
  store_u32(b, 4, version);
  store_f32(b, 8, 1.0f);
  store_f32(b, 12, 2.0f);
  store_f32(b, 16, 3.0f);
  store_f32(b, 20, 2.0f);
  store_u32(b, 24, code_size);
  if (version > 300) b[28] = build_type;
  return b;
}
