#pragma once
// A navigation section loaded as one zone's meshes for the AI benches (kept for the whole run).

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/navigation/nav_mesh.h"
#include "physics/navmesh_shape.h"
#include "tools/nav_writer.h"
#include "world/nav_zones.h"

struct ai_bench_nav_zone {
  std::unique_ptr<nav_mesh> meshes[NAV_MESH_KINDS];
  nav_zone zone;
  bool load(const std::vector<uint8_t>& section, const char* what) {
    if (nav_section_read(section.data(), section.size(), 0, what, meshes) != section.size()) return false;
    zone.handle = 0x01ff0001;
    zone.zone_index = 1;
    for (int k = 0; k < NAV_MESH_KINDS; ++k) {
      zone.meshes[k] = meshes[k].get();
      zone.shapes[k] = nav_mesh_shape_create(meshes[k].get());
    }
    nav_zones_add(&zone);
    return true;
  }
};
