// Render asset files through their stream callbacks: a static mesh pair, a character mesh pair (its
// vertices plain or skinned), a foliage mesh and a material file, each split from one input,
// loaded, looked up and unloaded.
#include <cstring>
#include <memory>
#include <vector>

#include "app/stream2.h"
#include "base/hash.h"
#include "render/assets/material_library.h"
#include "render/assets/mesh_libraries.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/asset_file_writer.h"

namespace {

// The streaming system hands images aligned to 16.
struct aligned_image {
  // Owns the bytes that data points into. Moving the struct when a vector grows keeps the heap
  // block in place, so data stays valid.
  std::unique_ptr<uint8_t[]> storage;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  explicit aligned_image(const fuzz_input& bytes) : storage(new uint8_t[bytes.size() + 16]) {
    // The 16 spare bytes cover the shift, which is at most 15. An address 8 past a boundary moves
    // by 8; one already aligned gives 16 % 16, so 0.
    data = storage.get() + ((16 - reinterpret_cast<uintptr_t>(storage.get()) % 16) % 16);
    size = static_cast<uint32_t>(bytes.size());
    // An empty input may have a null data pointer, so the copy is skipped.
    if (size) memcpy(data, bytes.data(), size);
  }
};

mesh_file_desc seed_desc(mesh_file_kind kind) {
  mesh_file_desc d;
  d.kind = kind;
  mesh_geometry g;
  g.add_box({0, 0, 0}, {1, 1, 1});
  g.store(&d.mesh);
  mesh_lod_desc lod;
  lod.box_max = {1, 1, 1};
  lod.submeshes = {{0, 0, 36, {0, 8}}};
  d.mesh.lods.push_back(lod);
  material_record_desc m;
  m.shader_crc = name_crc("mat");
  m.name_crc = name_crc("wood");
  m.textures = {{"wood_d.tga", name_crc("Diffuse_map"), 0, 0}};
  m.vector_names = {name_crc("Tint")};
  m.vectors = {{1, 1, 1, 1}};
  d.materials = {m};
  d.user_block = {1, 2, 3, 4};
  d.tags = {{"door", matrix43{}}};
  d.bone_map = {0, 1};
  d.records24 = {{0, 0, 0, 0, 0, 10}};
  d.records40 = {{0, 0, 0, 0, 0, 0, 0, 0, 1, 2}};
  return d;
}

// A character mesh of skinned vertices (format 1): the box's eight corners on bones 0 to 3.
void make_skinned(mesh_file_desc* d) {
  // The same box as in seed_desc, so the new vertices still fit the indices stored there.
  mesh_geometry g;
  g.add_box({0, 0, 0}, {1, 1, 1});
  const std::vector<vector3> normals = g.vertex_normals();
  memory_sink v;
  byte_writer vw(v);
  for (size_t i = 0; i < g.positions.size(); ++i) {
    // Corner 5, for example, gets bones 1 and 63, with weights that add up to 1.
    const uint8_t bones[2] = {static_cast<uint8_t>(i % 4), 63};
    const float weights[2] = {0.75f, 0.25f};
    mesh_write_skinned_vertex(vw, g.positions[i], normals[i], mesh_weights_quantize(bones, weights, 2), 0, 0);
  }
  // Format, stride and bytes describe one layout and have to change together.
  d->mesh.vertex_format = MESH_SKINNED_FORMAT;
  d->mesh.vertex_stride = MESH_SKINNED_STRIDE;
  d->mesh.vertices = v.bytes();
}

void seeds(fuzz_seed_list& out) {
  for (bool skinned : {false, true}) {
    std::vector<fuzz_input> parts;
    for (mesh_file_kind kind : {MESH_FILE_STATIC, MESH_FILE_CHARACTER, MESH_FILE_FOLIAGE}) {
      mesh_file_desc d = seed_desc(kind);
      if (skinned && kind == MESH_FILE_CHARACTER) make_skinned(&d);
      fuzz_input cpu, gpu;
      mesh_file_write(d, &cpu, &gpu);
      parts.push_back(cpu);
      // Foliage adds no GPU part, so a seed has 2 + 2 + 1 mesh parts and one material part. This
      // order must match the six image indices in run.
      if (kind != MESH_FILE_FOLIAGE) parts.push_back(gpu);
    }
    fuzz_input material;
    material_file_write(seed_desc(MESH_FILE_STATIC).materials, &material);
    parts.push_back(material);
    out.push_back(fuzz_join(parts));
  }
}

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> parts = fuzz_split(data, size, 6);
  // The images live until run returns, past the unloads and clears below.
  std::vector<aligned_image> images;
  for (const fuzz_input& p : parts) images.emplace_back(p);
  static stream2_category each{nullptr, nullptr, "each", STREAM2_CATEGORY_PER_INSTANCE, true};
  static stream2_container container{};
  container.category = &each;
  if (static_mesh_load("f.csmesh_pc", nullptr, images[0].data, images[0].size, images[1].data, images[1].size)) {
    static_mesh* m = static_mesh_find("f", nullptr);
    // The seed holds a single door tag, so asking for number 2 searches past it.
    if (m) static_mesh_tag_find_nth("door", &m->tag_list, 2);
  }
  if (character_mesh_load("f.ccmesh_pc", &container, images[2].data, images[2].size, images[3].data, images[3].size)) {
    const float colour[4] = {1, 0, 0, 1};
    character_mesh_set_rim_color(character_mesh_find("f", &container), colour);
  }
  foliage_mesh_load("f.cfmesh_pc", nullptr, images[4].data, images[4].size, nullptr, 0);
  material_library_load("f.mat_pc", &container, images[5].data, images[5].size, nullptr, 0);
  // Unloads run even when the matching load failed, with the same name and container the load was
  // given.
  static_mesh_unload("f.csmesh_pc", nullptr);
  character_mesh_unload("f.ccmesh_pc", &container);
  foliage_mesh_unload("f.cfmesh_pc", nullptr);
  material_library_unload("f.mat_pc", &container);
  // Both libraries are emptied so that nothing carries over into the next input.
  mesh_libraries_clear();
  material_library_clear();
}

}  // namespace

ZVK_FUZZ_TARGET(mesh_files, seeds, run, nullptr);
