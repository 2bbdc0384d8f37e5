#pragma once
// Loads a demo zone's terrain and sets up its zone object's navigation meshes (the navigation
// benchmarks' scenes).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/message.h"
#include "base/whole_file.h"
#include "tests/build_paths.h"
#include "world/level/level_services.h"
#include "world/level/terrain.h"
#include "world/level_objects/zone_object.h"

// The zone's terrain read from the data folder and its meshes set up; false with a message.
inline bool nav_bench_load_zone(obj_zone& zone, const char* zone_name, object_handle handle) {
  std::vector<uint8_t> cpu, gpu;
  const std::string base = build_paths::data_dir() + "/" + zone_name;
  const std::string name = std::string(zone_name) + ".cterrain_pc";
  if (!read_whole_file((base + ".cterrain_pc").c_str(), cpu) ||
      !read_whole_file((base + ".gterrain_pc").c_str(), gpu) ||
      !terrain_load_terrain(name.c_str(), cpu.data(), cpu.size(), gpu.data(), gpu.size())) {
    std::fprintf(stderr, "nav bench: terrain: %s\n", thread_scratch_text());
    return false;
  }
  zone.handle = handle;
  strcpy(zone.terrain_file_name, name.c_str());
  if (!obj_zone_terrain_set_up(&zone) || !zone.nav.meshes[NAV_MESH_FOOT]) {
    std::fprintf(stderr, "nav bench: zone: %s\n", thread_scratch_text());
    return false;
  }
  return true;
}
