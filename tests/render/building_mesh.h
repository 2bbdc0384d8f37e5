#pragma once
// A building mesh for the compound and destroyable instances: one LOD record per chunk, each a
// unit quad (four vertices of 16 bytes: position, packed normal) with one triangle-list sub-mesh of
// material 0, and the chunks laid out along x. The record is native and lives in the object.

#include <cstring>
#include <vector>

#include "render/resources/compound_mesh_instance.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"

namespace render_test {

struct building_mesh {
  std::vector<uint8_t> vertices;
  std::vector<uint16_t> indices;
  std::vector<rl_mesh_lod> lods;
  std::vector<rl_submesh> submeshes;
  rl_mesh_data data;
  rl_mesh mesh;
  uint32_t handles[1] = {0x00010001u};
  rl_material_map map;

  explicit building_mesh(int chunks) {
    lods.resize(chunks);
    submeshes.resize(chunks);
    for (int c = 0; c < chunks; ++c) {
      const float corners[4][3] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
      for (const auto& p : corners) {
        uint8_t v[16] = {};
        std::memcpy(v, p, 12);
        v[12] = 127;
        v[13] = 127;
        v[14] = 255;  // normal +z
        vertices.insert(vertices.end(), v, v + 16);
      }
      const uint16_t base = static_cast<uint16_t>(c * 4);
      const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                base, uint16_t(base + 2), uint16_t(base + 3)};
      indices.insert(indices.end(), quad, quad + 6);
      submeshes[c] = {0, uint32_t(c * 6), 6, {uint32_t(c * 4), uint32_t(c * 4 + 3)}};
      lods[c].centre = {0, 0, 0};
      lods[c].box_min = {-0.5f, -0.5f, -0.01f};
      lods[c].box_max = {0.5f, 0.5f, 0.01f};
      lods[c].submesh_count = 1;
    }
    for (int c = 0; c < chunks; ++c) lods[c].submeshes = &submeshes[c];
    data.version = 6;
    data.lod_count = uint32_t(chunks);
    data.vertex_count = uint32_t(chunks * 4);
    data.vertex_stride = 16;
    data.vertex_format = 0;
    data.index_count = uint32_t(indices.size());
    data.index_size = 2;
    data.primitive = RL_MESH_TRIANGLE_LIST;
    data.index_data = reinterpret_cast<const uint8_t*>(indices.data());
    data.vertex_data = vertices.data();
    data.lods = lods.data();
    data.submeshes = submeshes.data();
    data.submesh_total = uint32_t(chunks);
    mesh.data = &data;
    map.handles = handles;
    map.count = 1;
  }
  building_mesh(const building_mesh&) = delete;
  building_mesh& operator=(const building_mesh&) = delete;
};

// Chunk c at (2c, 0, 0), drawn.
inline std::vector<rl_part_description> row_of_chunks(int chunks) {
  std::vector<rl_part_description> d(static_cast<size_t>(chunks));
  for (int c = 0; c < chunks; ++c) {
    d[c].position = {2.0f * c, 0, 0};
    d[c].lod = uint32_t(c);
    d[c].flags = RL_PART_DESC_SHOWN;
    d[c].index = uint32_t(c);
  }
  return d;
}

}  // namespace render_test
