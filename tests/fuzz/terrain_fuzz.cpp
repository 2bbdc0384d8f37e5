// Terrain, terrain subzone and landmark LOD file pairs (the CPU and GPU files split from one
// input), told apart by their magic: each is loaded (a terrain also attached to nothing and its
// header lists read) and unloaded.
#include <vector>

#include "ai/navigation/nav_mesh.h"
#include "game/world_level_wiring.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "tests/ai/nav_grid.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/terrain_writer.h"
#include "world/level/landmark_lod.h"
#include "world/level/terrain.h"
#include "world/nav_hooks.h"

namespace {

terrain_desc sample_terrain() {
  terrain_desc d;
  // The ground is 12 x 12 samples, which is why 144 heights are assigned. All are 1 except index
  // 13 = 1 * 12 + 1, the sample one in from the corner on both axes, so the surface is not flat.
  d.ground.width = d.ground.depth = 12;
  d.ground.heights.assign(144, 1.0f);
  d.ground.heights[13] = 4.0f;
  d.patch_step = 4;
  d.materials = {terrain_plain_material(1)};
  d.terrain_material = d.second_material = terrain_plain_material(2);
  d.material_names = {"Stone"};
  d.textures = {"grass"};
  d.foliage_meshes = {"fern"};
  d.stitches = {{{1, 2, 3, 4}, "bridge"}};
  d.static_objects = {{"rock", {1, 2, 3}, matrix33{}}};
  foliage_layer layer;
  layer.density = 4.0f;
  layer.radius = 8.0f;
  layer.entries.resize(2);
  layer.entries[0].name = "fern";
  layer.entries[1].name = "moss";
  d.foliage_layers = {layer};
  // One map for the one layer, all zero but for a single cell; index 65 needs the square of
  // FOLIAGE_CELLS to be at least 66.
  d.foliage_density = {std::vector<uint8_t>(FOLIAGE_CELLS * FOLIAGE_CELLS, 0)};
  d.foliage_density[0][65] = 200;
  d.foliage_fixed = {{0, 2, 0, {{1, {1, 2, 3}, 1.0f, 0.5f}}}};
  return d;
}

void seeds(fuzz_seed_list& out) {
  const terrain_desc t = sample_terrain();
  // This pair of files is reused by every write below, so each result is joined into a seed before
  // the next write. A write that fails just adds no seed.
  terrain_files f;
  if (terrain_write(t, &f)) out.push_back(fuzz_join({f.cpu, f.gpu}));
  terrain_desc with_meshes = t;
  with_meshes.navigation = nav_grid_section({0, 0, 11, 11, 5.5f, 1}, 0);
  if (terrain_write(with_meshes, &f)) out.push_back(fuzz_join({f.cpu, f.gpu}));
  // A ground collision model and two further collision entries.
  terrain_desc with_collision = t;
  collision_shape_desc box;
  box.half_extents = {2.0f, 3.0f, 4.0f};
  with_collision.collision_models = {box};
  with_collision.collision_entries = {box, box};
  if (terrain_write(with_collision, &f)) out.push_back(fuzz_join({f.cpu, f.gpu}));
  std::vector<subzone_desc> subzones;
  // Only the subzone at index 1 is dressed up and written; the one at index 0 lends its main mesh
  // to the extra meshes.
  if (terrain_subzones_from(t, 2, &subzones)) {
    subzones[1].with_skirt = true;
    subzones[1].skirt_mesh = subzones[1].main_mesh;
    subzones[1].stitches = {{"_Road", 2, {{1, {1, 2, 3}}}, {}, matrix33{}}};
    subzone_mesh_desc m;
    m.instance_count = 2;
    m.mesh = subzones[0].main_mesh;
    m.material = terrain_plain_material(5);
    subzones[1].meshes = {m, m};
    if (subzone_write(subzones[1], &f)) out.push_back(fuzz_join({f.cpu, f.gpu}));
  }
  landmark_desc l;
  mesh_geometry g;
  g.add_box({0, 0, 0}, {1, 1, 1});
  g.store(&l.mesh);
  mesh_lod_desc lod;
  // One submesh spans the whole index list, so its count is taken from the geometry after the box
  // has been added.
  lod.submeshes.push_back({0, 0, uint32_t(g.indices.size()), {0, 7}});
  l.mesh.lods.push_back(lod);
  l.material = terrain_plain_material(3);
  if (landmark_write(l, &f)) out.push_back(fuzz_join({f.cpu, f.gpu}));
}

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> parts = fuzz_split(data, size, 2);
  const uint8_t* cpu = parts[0].data();
  const size_t cpu_size = parts[0].size();
  // Inputs under four bytes get 0 instead of a read past their end.
  const uint32_t magic = cpu_size >= 4 ? load_le32(cpu) : 0;
  // The landmark loader is the last branch and has no magic test here, so whatever matches neither
  // constant reaches it.
  if (magic == TERRAIN_MAGIC) {
    terrain_header_lists lists;
    // The lists are read whether or not the load below succeeds, so headers that the loader
    // refuses are exercised as well.
    terrain_header_lists_read("f.cterrain_pc", cpu, cpu_size, &lists);
    if (terrain_load_terrain("f.cterrain_pc", cpu, cpu_size, parts[1].data(), parts[1].size()))
      terrain_unload("f.cterrain_pc");
  } else if (magic == SUBZONE_MAGIC) {
    if (terrain_subzone_load("f.ctmesh_pc", cpu, cpu_size, parts[1].data(), parts[1].size()))
      terrain_subzone_unload("f.ctmesh_pc");
  } else if (landmark_lod_load("f.clandmark_pc", cpu, cpu_size, parts[1].data(), parts[1].size())) {
    landmark_lod_unload("f.clandmark_pc");
  }
}

// These hooks and systems stay up across inputs, so run has to unload whatever it managed to load.
void init() {
  world_level_wiring_install_hooks();
  nav_hooks_get().mesh_prepare = nav_mesh_prepare;
  kit_system_init(kit_system_info{});
  shape_registry_init();
}

}  // namespace

ZVK_FUZZ_TARGET(terrain, seeds, run, init);
