// 1,000,000 `terrain_height_at` calls on the height-field path (a zone terrain written by the
// project's terrain writer, loaded and attached through its zone object) against bilinear
// sampling of the same height array in plain C++ (the anchor), at the same points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/message.h"
#include "game/world_level_wiring.h"
#include "physics/physics_world.h"
#include "physics/queries.h"
#include "tools/terrain_writer.h"
#include "world/level/level_services.h"
#include "world/level/terrain.h"
#include "world/level_objects/zone_object.h"
#include "world/object_classes.h"

namespace {

// A static scene makes the height array, its terrain and the query points once, outside the timed
// loops. The anchor reads the array directly, while the other benchmark asks the terrain attached
// through the zone, so the scene must load the terrain before it sets up the zone that names it.
// Both sum the heights, which keeps the work from being optimised away.
constexpr int SIDE = 512;
constexpr int CALLS = 1000000;

struct terrain_scene {
  terrain_desc desc;
  terrain_files files;
  obj_zone zone;
  std::vector<float> xs, zs;

  terrain_scene() {
    world_level_wiring_install_hooks();
    if (!physics_world_init()) std::fprintf(stderr, "no physics world: %s\n", thread_scratch_text());
    desc.origin = {0.0f, 0.0f, -511.0f};
    desc.ground.width = desc.ground.depth = SIDE;
    desc.ground.heights.resize(size_t(SIDE) * SIDE);
    // Rows run along z and columns along x: sample i = 100, j = 50 is element 25,700 and holds 30
    // * sin(4), about -22.7.
    for (int j = 0; j < SIDE; ++j)
      for (int i = 0; i < SIDE; ++i)
        desc.ground.heights[size_t(j) * SIDE + i] = 30.0f * std::sin(i * 0.03f + j * 0.02f);
    desc.materials = {terrain_plain_material(1)};
    desc.terrain_material = desc.second_material = desc.materials[0];
    if (!terrain_write(desc, &files) || !terrain_load_terrain("bench.cterrain_pc", files.cpu.data(), files.cpu.size(),
                                                              files.gpu.data(), files.gpu.size()))
      std::fprintf(stderr, "terrain: %s\n", thread_scratch_text());
    strcpy(zone.terrain_file_name, "bench.cterrain_pc");
    if (!obj_zone_terrain_set_up(&zone)) std::fprintf(stderr, "zone: %s\n", thread_scratch_text());
    uint32_t seed = 12345;
    for (int n = 0; n < CALLS; ++n) {
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits fit a float exactly and give a value in [0, 510), so the cell's far
      // corners stay inside the 512 samples. The first draw is 342,300 / 2^24 * 510, about 10.41.
      xs.push_back(float(seed >> 8) / float(1 << 24) * 510.0f);
      seed = seed * 1664525u + 1013904223u;
      zs.push_back(float(seed >> 8) / float(1 << 24) * 510.0f);
    }
  }
};

terrain_scene& scene() {
  static terrain_scene s;
  return s;
}

void terrain_anchor_bilinear_height(benchmark::State& state) {
  terrain_scene& s = scene();
  const std::vector<float>& h = s.desc.ground.heights;
  for (auto _ : state) {
    float sum = 0.0f;
    for (int n = 0; n < CALLS; ++n) {
      const float x = s.xs[n], z = s.zs[n];
      const int i = int(x), j = int(z);
      const float fx = x - i, fz = z - j;
      // For x = 10.25, z = 3.5 this is element 3 * 512 + 10 = 1546, with fx = 0.25 and fz = 0.5;
      // adding SIDE steps to the next row in z.
      const float* row = &h[size_t(j) * SIDE + i];
      const float top = row[0] + fx * (row[1] - row[0]);
      const float bottom = row[SIDE] + fx * (row[SIDE + 1] - row[SIDE]);
      sum += top + fz * (bottom - top);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(terrain_anchor_bilinear_height)->Unit(benchmark::kMillisecond);

void terrain_height_at_height_field(benchmark::State& state) {
  terrain_scene& s = scene();
  for (auto _ : state) {
    float sum = 0.0f;
    for (int n = 0; n < CALLS; ++n) {
      float height = 0.0f;
      // The terrain's origin lies at z = -511, so array row 0 is world z = -511 and the shift
      // makes both benchmarks sample the same spot.
      terrain_height_at(s.xs[n], s.zs[n] - 511.0f, false, &height, nullptr);
      sum += height;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(terrain_height_at_height_field)->Unit(benchmark::kMillisecond);

}  // namespace
