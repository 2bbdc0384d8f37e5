#pragma once
// Navigation sections from plain triangles: each cell's vertices are ordered so its normal points
// up, neighbours are the cells sharing an edge's two vertices, and the unshared edges on the zone's
// rim (or every unshared edge, without a rim box) become the sorted rim array. The section's
// offsets count from its own first byte; the terrain writer moves them to file offsets.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/vector.h"

struct nav_mesh_desc {
  std::vector<vector3> vertices;
  std::vector<std::array<uint16_t, 3>> triangles;
  std::vector<uint8_t> flags;  // per triangle (blocked 0x08, crossable 0x10); empty: none
};

struct nav_section_desc {
  std::string zone = "zone";  // named in refusals
  uint8_t zone_index = 0;     // the zone's grid cell
  bool present[2] = {false, false};
  nav_mesh_desc meshes[2];  // foot, vehicle
  // Unshared edges lying on one of these lines (x or z within 0.05) are rim edges; without a box
  // every unshared edge is.
  bool rim_box = false;
  float rim_min_x = 0, rim_min_z = 0, rim_max_x = 0, rim_max_z = 0;
};

// The section's bytes; false with a reason naming the zone and the mesh for more than 32768 cells,
// more than 65535 vertices or an index past the vertices.
bool nav_section_write(const nav_section_desc& d, std::vector<uint8_t>* out);

// A navigation section's file, whole; false with a reason when it cannot be read.
bool nav_section_file_read(const std::string& path, std::vector<uint8_t>* out);
