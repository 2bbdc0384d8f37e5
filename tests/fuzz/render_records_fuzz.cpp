// Render records embedded in asset files: a split mesh record (CPU and GPU parts), a material
// record with its shared parameter block and a single-block mesh record (plain or skinned
// vertices), each split from one input.
#include <vector>

#include "base/hash.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/mesh_writer.h"

namespace {

// The mesh as both forms of record beside a material record with its names.
void add_seed(fuzz_seed_list& out, const mesh_record_desc& mesh) {
  memory_sink cpu, gpu, material, single;
  byte_writer cw(cpu), gw(gpu), mw(material), sw(single);
  mesh_record_write(cw, gw, mesh);
  mesh_record_write_single(sw, mesh);
  material_param_block names;
  material_record_desc m;
  m.name_crc = name_crc("brick");
  m.textures = {{"brick_d.tga", 1, 0, 0}, {"", 2, 1, 0}};
  m.vector_names = {3};
  m.vectors = {{1, 2, 3, 4}};
  material_record_write(mw, m, names);
  out.push_back(fuzz_join({cpu.bytes(), gpu.bytes(), material.bytes(), names.bytes(), single.bytes()}));
}

// The box's vertices skinned (format 1): each corner on two bones of the palette.
void make_skinned(const mesh_geometry& g, mesh_record_desc* mesh) {
  const std::vector<vector3> normals = g.vertex_normals();
  memory_sink v;
  byte_writer vw(v);
  for (size_t i = 0; i < g.positions.size(); ++i) {
    const uint8_t bones[2] = {static_cast<uint8_t>(i), 63};
    const float weights[2] = {0.5f, 0.5f};
    mesh_write_skinned_vertex(vw, g.positions[i], normals[i], mesh_weights_quantize(bones, weights, 2), 0, 0);
  }
  mesh->vertex_format = MESH_SKINNED_FORMAT;
  mesh->vertex_stride = MESH_SKINNED_STRIDE;
  mesh->vertices = v.bytes();
}

void seeds(fuzz_seed_list& out) {
  for (bool skinned : {false, true}) {
    mesh_geometry g;
    g.add_box({0, 0, 0}, {1, 1, 1});
    mesh_record_desc mesh;
    g.store(&mesh);
    if (skinned) make_skinned(g, &mesh);
    mesh.lods.push_back({{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {{0, 0, 36, {0, 8}}}});
    add_seed(out, mesh);
  }
}

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> parts = fuzz_split(data, size, 5);
  size_t cpu_pos = 0, gpu_pos = 0;
  rl_mesh_data* mesh =
      rl_mesh_load_pair(parts[0].data(), parts[0].size(), parts[1].data(), parts[1].size(), &cpu_pos, &gpu_pos);
  if (mesh) {
    rl_mesh* object = rl_mesh_new();
    rl_mesh_create_buffers(object, mesh);
    rl_mesh_release(object);
  }
  size_t single_pos = 0;
  rl_mesh_data_free(rl_mesh_read_single(parts[4].data(), parts[4].size(), &single_pos));
  size_t pos = 0;
  rl_material_params_free(rl_material_read(parts[2].data(), parts[2].size(), &pos, parts[3].data(), parts[3].size()));
}

}  // namespace

ZVK_FUZZ_TARGET(render_records, seeds, run, nullptr);
