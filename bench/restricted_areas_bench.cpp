// Restricted areas against plain polygon tests on the same data.
// "restricted_areas_find_containing": restricted_area_find_containing with warnings at 10,000
// points over 64 areas of 64 points each (star-shaped polygons scattered over a zone); the anchor
// ("polygon_contains_point") runs polygon_contains_point over every area's restricted and warning
// polygons at every point, without the box tests. "restricted_areas_update_pass": the per-frame
// pass for a player walking the same points, one a pass.
// Measured (side by side, load about 19): find_containing answers the 10,000 points in about 5.3 ms
// against 105 ms for the plain tests (ratio about 20; both find 4,482 points in an area): the boxes
// leave most polygons out before a point is tested. The pass takes about 11 us of CPU a frame for
// the 64 areas (the player is tested against every restricted polygon without the box).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/message.h"
#include "bench/bench_side_by_side.h"
#include "bench/bench_wiring.h"
#include "world/level_objects/restricted_area.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"
#include "world/zone_grid.h"

namespace {

constexpr int AREAS = RESTRICTED_AREA_CAPACITY;
constexpr int POINTS_PER_POLYGON = RESTRICTED_AREA_POINTS;
constexpr int QUERIES = 10000;

uint32_t next(uint32_t* state) { return *state = *state * 1664525u + 1013904223u; }
float unit(uint32_t* state) { return static_cast<float>(next(state) >> 8) / 16777216.0f; }

void put_points(prop_block* block, const prop_key& key, const std::vector<vector2>& points) {
  std::vector<uint8_t> bytes;
  for (const vector2& p : points)
    for (float f : {p.x, p.y}) {
      uint32_t v;
      memcpy(&v, &f, 4);
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
  prop_record* r = prop_block_add(block, key, static_cast<uint16_t>(bytes.size()), PROP_TYPE_BUFFER);
  if (r) memcpy(prop_record_value(r), bytes.data(), bytes.size());
}

struct area_world {
  std::vector<object_restricted_area*> areas;
  std::vector<vector3> points;
  object* player = nullptr;
  bool ready = false;

  area_world() {
    if (!bench_wiring_install() || !world_module_init()) {
      fprintf(stderr, "restricted areas: %s\n", thread_scratch_text());
      return;
    }
    // The pass's enter and exit lines are not the measure.
    debug_set_sink([](const char*) {});
    world* w = &world_main();
    world_zone* zone = world_zone_add(w, "bench_07_07");
    const vector3 centre = zone_center_from_name("bench_07_07");
    uint32_t state = 4242;
    for (int a = 0; a < AREAS; ++a) {
      const vector3 at = centre + vector3{(unit(&state) - 0.5f) * 440.0f, 0.0f, (unit(&state) - 0.5f) * 440.0f};
      const float radius = 10.0f + unit(&state) * 15.0f;
      std::vector<vector2> restricted, warning;
      for (int i = 0; i < POINTS_PER_POLYGON; ++i) {
        const float angle = 6.2832f * static_cast<float>(i) / POINTS_PER_POLYGON;
        const float r = radius * (0.7f + 0.3f * unit(&state));
        restricted.push_back({at.x + std::cos(angle) * r, at.z + std::sin(angle) * r});
        warning.push_back({at.x + std::cos(angle) * (r + 10.0f), at.z + std::sin(angle) * (r + 10.0f)});
      }
      prop_block block;
      const float xyz[3] = {at.x, at.y, at.z};
      const int32_t count = POINTS_PER_POLYGON;
      prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
      prop_block_set_value(&block, pk_yellow_num_points.hash, &count, 4);
      prop_block_set_value(&block, pk_warning_num_points.hash, &count, 4);
      put_points(&block, pk_yellow_polygon, restricted);
      put_points(&block, pk_warning_polygon, warning);
      object_restricted_area* area = restricted_area_from_object(
          object_create(w, object_type_id("object_restricted_area"), &block, zone, OBJECT_HANDLE_NONE));
      if (!area) {
        fprintf(stderr, "restricted areas: %s\n", thread_scratch_text());
        return;
      }
      areas.push_back(area);
    }
    for (int i = 0; i < QUERIES; ++i)
      points.push_back(centre + vector3{(unit(&state) - 0.5f) * 480.0f, 0.0f, (unit(&state) - 0.5f) * 480.0f});
    const float xyz[3] = {centre.x, centre.y, centre.z};
    prop_block block;
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    player = object_create(w, object_type_id("object_dummy"), &block, zone, OBJECT_HANDLE_NONE);
    ready = player != nullptr;
  }
};

area_world& fixture() {
  static area_world instance;
  return instance;
}

size_t find_all(const area_world& f) {
  size_t found = 0;
  for (const vector3& p : f.points) found += restricted_area_find_containing(p, true) != nullptr;
  return found;
}

size_t plain_all(const area_world& f) {
  size_t found = 0;
  for (const vector3& p : f.points) {
    const vector2 flat{p.x, p.z};
    for (const object_restricted_area* a : f.areas) {
      const restricted_area_polygons* poly = a->polygons;
      if (polygon_contains_point(poly->restricted_count, poly->restricted, flat) ||
          polygon_contains_point(poly->warning_count, poly->warning, flat)) {
        ++found;
        break;
      }
    }
  }
  return found;
}

void bm_restricted_areas_find_containing(benchmark::State& state) {
  area_world& f = fixture();
  if (!f.ready) return state.SkipWithError("no areas");
  bench_side_by_side sides;
  size_t ours = 0, peer = 0;
  for (auto _ : state)
    sides.round(
        state, [&] { ours = find_all(f); }, [&] { peer = plain_all(f); });
  sides.report(state);
  state.counters["found"] = static_cast<double>(ours);
  state.counters["found_plain"] = static_cast<double>(peer);
}

void bm_restricted_areas_update_pass(benchmark::State& state) {
  area_world& f = fixture();
  if (!f.ready) return state.SkipWithError("no areas");
  local_player_set_handle(f.player->handle);
  size_t i = 0;
  for (auto _ : state) {
    f.player->position = f.points[i++ % f.points.size()];
    restricted_areas_update_pass();
  }
  state.counters["player_count"] = restricted_area_player_count();
  local_player_set_handle(OBJECT_HANDLE_NONE);
}

BENCHMARK(bm_restricted_areas_find_containing)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_restricted_areas_update_pass)->Unit(benchmark::kMicrosecond);

}  // namespace
