// The material-effect requests: 1,000 requests posted in one frame (three budget categories and
// three size classes; a quarter repeat an earlier spot with a weaker or stronger scale and merge;
// every 16th is forced and evicts once its budget is full; a tenth of the small ones lie past
// 75 m), then one frame update and the level clear. The anchor ("bm_material_effect_anchor_merge") is
// a naive pairwise merge of the same 1,000 requests: each one against every kept one, the stronger
// of two closer than the larger strength kept. Measured: the request path about 0.5x the anchor
// (the budgets hold the pool near 130 records, so each merge scan is shorter than the anchor's).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <cstdio>
#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "bench/bench_wiring.h"
#include "destruction/effect_record_hooks.h"
#include "destruction/material_effect_requests.h"
#include "effects/effect_records.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "effects/vfx/effect_template.h"
#include "game/effects_wiring.h"
#include "render/scene/render_world.h"
#include "tools/effect_writer.h"
#include "world/camera_position.h"
#include "world/world.h"
#include "world/world_module.h"

namespace {

constexpr int REQUESTS = 1000;
constexpr int32_t ROWS[] = {5, 6, 7};  // budget categories 1, 2 and 3
constexpr float RADII[] = {1.0f, 1.5f, 2.0f};

struct bench_request {
  material_effect_params params;
  float strength = 0.0f;  // the row's radius times the scale: the merge distance
};

uint32_t next_random(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

float random_range(uint32_t& seed, float lo, float hi) {
  return lo + (hi - lo) * static_cast<float>(next_random(seed) & 0xffff) / 65535.0f;
}

const std::vector<bench_request>& requests() {
  static const std::vector<bench_request> list = [] {
    std::vector<bench_request> out(REQUESTS);
    uint32_t seed = 12345;
    for (int i = 0; i < REQUESTS; ++i) {
      bench_request& b = out[i];
      material_effect_params& p = b.params;
      const int row = static_cast<int>(next_random(seed) % 3);
      p.kind = MATERIAL_EFFECT_IMPACT;
      p.effect_id = ROWS[row];
      p.size_class = static_cast<int>(next_random(seed) % 3);
      p.forced = i % 16 == 15;
      if (i % 4 == 3) {
        // A repeat near an earlier spot, weaker or stronger.
        const bench_request& earlier = out[next_random(seed) % static_cast<uint32_t>(i)];
        p.position = earlier.params.position + vector3{0.2f, 0.0f, 0.1f};
        p.strength_scale = random_range(seed, 0.5f, 2.0f);
      } else {
        const float reach = (p.size_class == 0 && i % 10 == 0) ? 90.0f : 60.0f;
        p.position = {random_range(seed, -reach, reach), random_range(seed, -5.0f, 15.0f),
                      random_range(seed, -reach, reach)};
        p.strength_scale = random_range(seed, 0.5f, 1.5f);
      }
      b.strength = RADII[row] * p.strength_scale;
    }
    return out;
  }();
  return list;
}

// The zones around the origin that hold the requests' effect objects.
constexpr const char* ZONES[] = {"terr_07_07", "terr_08_07", "terr_07_08", "terr_08_08"};

bool read_table(const std::string& records, bool (*reader)(const xml_node*, const char*)) {
  xml_node* table = xtbl_open_text(("<root><Table>" + records + "</Table></root>").c_str());
  if (!table) return false;
  const bool ok = reader(table, "bench table");
  xtbl_close(table);
  return ok;
}

bool read_visuals(const xml_node* table, const char* label) { return vfx_table_read(table, label, 0, -1); }

// Rows 0 to 7 of the effect table; rows 5, 6 and 7 play visuals of the three radii whose
// templates count in budget categories 1, 2 and 3.
bool effect_tables_make() {
  std::string visuals, effects;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "bench_" + std::to_string(i);
    visuals += "<Effect><Name>" + name + "</Name><VFX><Filename>" + name +
               ".cefct</Filename></VFX><Singleplayer>True</Singleplayer><Radius>" + std::to_string(RADII[i]) +
               "</Radius></Effect>";
  }
  for (int row = 0; row <= ROWS[2]; ++row) {
    const int visual = row >= ROWS[0] ? row - ROWS[0] : 0;
    effects += "<Effect><Name>row_" + std::to_string(row) + "</Name><visual>bench_" + std::to_string(visual) +
               "</visual></Effect>";
  }
  if (!read_table(visuals, read_visuals) || !read_table(effects, effect_table_read)) return false;
  for (int i = 0; i < 3; ++i) {
    const vfx_info* v = vfx_info_from_index(i);
    static const std::vector<uint8_t> file = effect_file_write(effect_desc{});
    if (!effect_template_on_load(v->file_name, file.data(), static_cast<uint32_t>(file.size()), nullptr, 0))
      return false;
    effect_template_find(v->file_name)->category = i + 1;
  }
  return true;
}

// The effect objects of the main world behind destruction's effect record hooks, as the game has
// them; false with a reason.
bool effects_ready() {
  static const bool ready = [] {
    if (!bench_wiring_install() || !world_module_init() || !effects_wiring_install_hooks()) return false;
    world* w = &world_main();
    for (const char* name : ZONES) {
      world_zone* zone = world_zone_add(w, name);
      if (!zone) return false;
      zone->state = ZONE_STATE_OBJECTS_CREATED;
    }
    effect_renderables_counter_set([] { return 1400; });
    return effect_tables_make();
  }();
  return ready;
}

bool install() {
  if (!effects_ready()) {
    fprintf(stderr, "material effects: %s\n", thread_scratch_text());
    return false;
  }
  material_effect_hooks_reset();
  material_effect_clear();
  effect_records_clear();
  effect_record_hooks e = effect_record_hooks_get();
  e.material_effect_add = material_effect_add;
  e.material_effect_remove = material_effect_remove;
  effect_record_hooks_install(e);
  camera_set_world_position({0.0f, 0.0f, 0.0f});
  camera_view_clear();
  return true;
}

// The effect objects the frame made go again (untimed).
void effects_clear() {
  object_effect_destroy_all();
  world_run_pending(&world_main(), PENDING_DELETE);
}

void bm_material_effect_requests_frame(benchmark::State& state) {
  if (!install()) {
    state.SkipWithError("no effect objects");
    return;
  }
  const std::vector<bench_request>& list = requests();
  int added = 0;
  for (auto _ : state) {
    added = 0;
    for (const bench_request& b : list) added += material_effect_request_add(b.params);
    material_effect_frame();
    benchmark::DoNotOptimize(added);
    material_effect_clear();
    state.PauseTiming();
    effects_clear();
    state.ResumeTiming();
  }
  state.counters["added"] = added;
  effect_records_clear();
  camera_view_reset();
}
BENCHMARK(bm_material_effect_requests_frame);

struct kept_request {
  vector3 position;
  float strength;
};

void bm_material_effect_anchor_merge(benchmark::State& state) {
  const std::vector<bench_request>& list = requests();
  std::vector<kept_request> kept;
  kept.reserve(REQUESTS);
  for (auto _ : state) {
    kept.clear();
    for (const bench_request& b : list) {
      bool merged = false;
      for (kept_request& k : kept) {
        const float reach = k.strength > b.strength ? k.strength : b.strength;
        if (vector3_distance_squared(k.position, b.params.position) >= reach * reach) continue;
        if (k.strength < b.strength) k = {b.params.position, b.strength};
        merged = true;
        break;
      }
      if (!merged) kept.push_back({b.params.position, b.strength});
    }
    benchmark::DoNotOptimize(kept.data());
  }
  state.counters["kept"] = static_cast<double>(kept.size());
}
BENCHMARK(bm_material_effect_anchor_merge);

}  // namespace
