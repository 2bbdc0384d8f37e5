#pragma once
// Flat square grids of navigation cells for the tests: both meshes over the same squares, two
// cells a square, the rim on the grid's bounds.

#include <cstdint>
#include <vector>

#include "tools/nav_writer.h"

struct nav_grid {
  float x0, z0, x1, z1, step, y;
};

inline nav_mesh_desc nav_grid_mesh(const nav_grid& g) {
  nav_mesh_desc m;
  const int columns = static_cast<int>((g.x1 - g.x0) / g.step + 0.5f);
  const int rows = static_cast<int>((g.z1 - g.z0) / g.step + 0.5f);
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= columns; ++i) m.vertices.push_back({g.x0 + g.step * i, g.y, g.z0 + g.step * j});
  auto at = [columns](int i, int j) { return static_cast<uint16_t>(j * (columns + 1) + i); };
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      m.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      m.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return m;
}

inline std::vector<uint8_t> nav_grid_section(const nav_grid& g, uint8_t zone_index) {
  nav_section_desc d;
  d.zone_index = zone_index;
  d.present[0] = d.present[1] = true;
  d.meshes[0] = d.meshes[1] = nav_grid_mesh(g);
  d.rim_box = true;
  d.rim_min_x = g.x0;
  d.rim_min_z = g.z0;
  d.rim_max_x = g.x1;
  d.rim_max_z = g.z1;
  std::vector<uint8_t> out;
  nav_section_write(d, &out);
  return out;
}
