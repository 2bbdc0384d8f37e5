#pragma once
// MINIMAL: the navigation mesh is not built. This is only the record its shape reads: vertices
// (x, y, z f32 each), a u16 cell count and 32-byte cells whose three u16 vertex indices lie at
// bytes 20, 22 and 24, with the mesh's bounds. The arrays are owned by the navigation data.

#include <cstdint>

constexpr int NAV_MESH_CELL_SIZE = 32;
constexpr int NAV_MESH_CELL_INDEX_OFFSET = 20;

struct nav_mesh_record {
  const float* vertices = nullptr;
  int vertex_count = 0;
  uint16_t cell_count = 0;
  const uint8_t* cells = nullptr;
  float bounds_min[3] = {};
  float bounds_max[3] = {};
};
