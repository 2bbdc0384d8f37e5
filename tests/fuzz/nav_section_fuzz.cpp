// Navigation sections: both meshes are read; sound ones are attached beside a neighbour zone made
// by the writer (their rims stitched, every link walked) and detached again.
#include <memory>
#include <vector>

#include "ai/navigation/nav_mesh.h"
#include "tests/ai/nav_grid.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/nav_zones.h"

namespace {

void seeds(fuzz_seed_list& out) {
  out.push_back(nav_grid_section({0, 0, 10, 10, 2.5f, 0}, 1));
  out.push_back(nav_grid_section({10, 0, 20, 10, 5, 0.05f}, 2));
  // Described by hand rather than by nav_grid_section, to give kind 0 a mesh and its own flags. If
  // the writer refuses it, no seed is added.
  nav_section_desc one;
  one.present[0] = true;
  one.meshes[0] = nav_grid_mesh({0, 0, 4, 4, 2, 1});
  one.meshes[0].flags = {0x08, 0x18};
  std::vector<uint8_t> section;
  if (nav_section_write(one, &section)) out.push_back(section);
}

void run(const uint8_t* data, size_t size) {
  std::unique_ptr<nav_mesh> meshes[NAV_MESH_KINDS];
  // A refused section ends the run before any zone is attached, so this path has nothing to
  // detach.
  if (!nav_section_read(data, size, 0, "fuzz", meshes)) return;
  // Starts at 10, where the first seed's grid ends, so the two have a common edge to stitch.
  const std::vector<uint8_t> other_bytes = nav_grid_section({10, 0, 20, 10, 2.5f, 0}, 2);
  std::unique_ptr<nav_mesh> other_meshes[NAV_MESH_KINDS];
  nav_section_read(other_bytes.data(), other_bytes.size(), 0, "neighbour", other_meshes);
  nav_zone neighbour, zone;
  neighbour.handle = 2;
  zone.handle = 1;
  // The zones only borrow the meshes, which the unique_ptr arrays own, so both must be detached
  // before this function returns. A kind without a mesh is passed on as null.
  for (int k = 0; k < NAV_MESH_KINDS; ++k) {
    neighbour.meshes[k] = other_meshes[k].get();
    zone.meshes[k] = meshes[k].get();
  }
  nav_zone_attach(&neighbour);
  nav_zone_attach(&zone);
  unsigned sum = 0;
  for (const auto& m : meshes) {
    if (!m) continue;
    for (const nav_cell& c : m->cells) {
      for (const nav_cell* n : c.neighbours) sum += n ? n->zone_index : 0;
      // Adds 1 when a cell's handle leads back to that same cell.
      sum += nav_cell_from_handle(nav_cell_to_handle(&c)) == &c;
    }
  }
  nav_zone_detach(&zone);
  nav_zone_detach(&neighbour);
  nav_zones_clear();
  if (sum == 0xffffffffu) fuzz_scratch_folder();  // keeps the walk
}

}  // namespace

ZVK_FUZZ_TARGET(nav_section, seeds, run, nullptr);
