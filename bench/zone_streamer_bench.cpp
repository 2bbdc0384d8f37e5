// The zone streamer: zone_streamer_update while the stream position crosses the whole grid (a
// territory of all 256 zones, fake containers and hold regions), against testing every cell of
// both layers against the stream box each frame (the anchor).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "app/stream2.h"
#include "world/level/zone_streamer.h"

namespace {

std::map<std::string, stream2_container> g_containers;
stream2_container* find(const char* name) {
  auto it = g_containers.find(name);
  return it == g_containers.end() ? nullptr : &it->second;
}
void request(stream2_container* c, uint8_t) { ++c->ref_count; }
void release(stream2_container* c) { --c->ref_count; }
void unload(stream2_container* c) { c->ref_count = 0; }
int g_holds = 0;
spatial_entry* hold(int, const vector3&, const vector3&) { return reinterpret_cast<spatial_entry*>(++g_holds); }
void unhold(spatial_entry*) {}
int64_t now() { return 0; }

std::unique_ptr<zone_streamer> make() {
  static char names[256][64];
  for (int i = 0; i < 256; ++i) std::snprintf(names[i], 64, "b_%02d_%02d", i % 16, i / 16);
  g_containers.clear();
  for (int layer = 0; layer < 2; ++layer)
    for (int i = 0; i < (layer ? ZONE_STREAM_COARSE_CELLS : ZONE_STREAM_FINE_CELLS); ++i) {
      const int width = layer ? ZONE_STREAM_COARSE_WIDTH : ZONE_STREAM_FINE_WIDTH;
      char name[32];
      std::snprintf(name, sizeof name, "%d_c%02d%02d", layer, i % width, i / width);
      std::snprintf(g_containers[name].name, sizeof(stream2_container::name), "%s", name);
    }
  auto s = zone_streamer_create(256, names, {find, request, release, unload, hold, unhold, now});
  zone_streamer_fill_containers(s.get(), false);
  return s;
}

// A diagonal walk over the grid, one step of 20 m a frame.
vector3 position_at(int frame) {
  const float t = static_cast<float>(frame % 400) * 20.0f - 4000.0f;
  return {t, 0.0f, t * 0.5f};
}

void bm_zone_streamer_update(benchmark::State& state) {
  auto s = make();
  int frame = 0;
  for (auto _ : state) {
    zone_streamer_update(s.get(), position_at(frame++));
    benchmark::DoNotOptimize(s->layers[0].wanted_count);
  }
  zone_streamer_release(s.get());
}
BENCHMARK(bm_zone_streamer_update);

// The anchor: every cell of both layers tested against the stream box each frame.
void bm_every_cell_against_the_box(benchmark::State& state) {
  auto s = make();
  int frame = 0;
  for (auto _ : state) {
    const vector3 p = position_at(frame++);
    int inside = 0;
    for (const zone_stream_layer& layer : s->layers) {
      const float r = layer.radius;
      for (int i = 0; i < layer.cell_count; ++i) {
        const zone_stream_cell* cell = layer.cells[i];
        if (!cell) continue;
        const float x0 = layer.grid_min.x + cell->column * layer.cell_size.x;
        const float z0 = layer.grid_min.z + cell->row * layer.cell_size.z;
        inside += x0 < p.x + r && x0 + layer.cell_size.x > p.x - r && z0 < p.z + r && z0 + layer.cell_size.z > p.z - r;
      }
    }
    benchmark::DoNotOptimize(inside);
  }
}
BENCHMARK(bm_every_cell_against_the_box);

}  // namespace
