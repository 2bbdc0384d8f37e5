#pragma once
// A loaded zone of navigation cells for the tests: meshes made by the writer from triangles (or a
// grid of squares), parsed back, given their shapes and added to the loaded zones, so the cell
// queries find them. No terrain is loaded: heights from the terrain are 0.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_mesh.h"
#include "physics/navmesh_shape.h"
#include "physics/shape_registry.h"
#include "tests/ai/nav_grid.h"
#include "world/nav_zones.h"

struct nav_test_zone {
  std::unique_ptr<nav_mesh> meshes[NAV_MESH_KINDS];
  nav_zone zone;
  // The same cells in both meshes.
  explicit nav_test_zone(const nav_mesh_desc& cells, object_handle handle = 0x01ff0001, uint8_t index = 1) {
    nav_section_desc d;
    d.zone_index = index;
    d.present[0] = d.present[1] = true;
    d.meshes[0] = d.meshes[1] = cells;
    std::vector<uint8_t> section;
    EXPECT_TRUE(nav_section_write(d, &section));
    EXPECT_EQ(nav_section_read(section.data(), section.size(), 0, "test", meshes), section.size());
    zone.handle = handle;
    zone.zone_index = index;
    // The registry is set up with the world, which these tests do not make.
    own_registry_ = shape_registry_free_count() == SHAPE_REGISTRY_CAPACITY;
    if (own_registry_) shape_registry_init();
    for (int k = 0; k < NAV_MESH_KINDS; ++k) {
      zone.meshes[k] = meshes[k].get();
      zone.shapes[k] = nav_mesh_shape_create(meshes[k].get());
    }
    nav_zones_add(&zone);
  }
  explicit nav_test_zone(const nav_grid& grid) : nav_test_zone(nav_grid_mesh(grid)) {}
  ~nav_test_zone() {
    nav_zones_remove(&zone);
    for (int shape : zone.shapes) nav_mesh_shape_release(shape);
    if (own_registry_) shape_registry_shutdown();
  }
  nav_test_zone(const nav_test_zone&) = delete;
  nav_test_zone& operator=(const nav_test_zone&) = delete;

  bool own_registry_ = false;

  nav_mesh& foot() { return *meshes[NAV_MESH_FOOT]; }
  nav_cell* cell(int i) { return &foot().cells[i]; }
  // The foot cell holding the point strictly inside, or null.
  nav_cell* cell_at(float x, float z) {
    for (nav_cell& c : foot().cells) {
      bool inside = true;
      for (int e = 0; e < 3; ++e) inside = inside && nav_cell_edge_side(&c, e, x, z) == NAV_SIDE_INSIDE;
      if (inside) return &c;
    }
    return nullptr;
  }
};
