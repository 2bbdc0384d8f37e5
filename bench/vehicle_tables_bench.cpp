// The vehicle table reload over 163 vehicles in 16 groups (the demo defaults, group and vehicle made
// many), records rebound by display name, against parsing the same three texts with the table reader
// alone (the anchor). Run from the source folder, or with ZVK_SOURCE_DIR naming it.
//
// Closing note (default preset, side by side on the thread's CPU clock, five runs at a load of 24
// to 30): the reload takes 2.3-4.0 ms at best (median 2.9-4.9 ms) against 0.82-1.38 ms for the
// parse, 2.6 to 3.1 times (medians 2.6 to 2.8).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/xtbl.h"
#include "bench/bench_side_by_side.h"
#include "vehicles/tables/vehicle_tables.h"

namespace {

std::string read_text(const char* name) {
  const char* root = getenv("ZVK_SOURCE_DIR");
  std::string path = std::string(root ? root : ".") + "/content/" + name;
  std::string text;
  if (FILE* file = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    fclose(file);
  }
  return text;
}

// The first `element` of `text` with its "<Name>" (and `more` elements) replaced, `count` times.
std::string repeated(const std::string& text, const std::string& element, int count, const char* prefix,
                     bool vehicles) {
  size_t start = text.find("<" + element + ">");
  size_t end = text.find("</" + element + ">", start);
  if (start == std::string::npos || end == std::string::npos) return "";
  std::string record = text.substr(start, end + element.size() + 3 - start);
  std::string out = "<root><Table>";
  for (int i = 0; i < count; ++i) {
    std::string copy = record;
    auto replace = [&](const std::string& tag, const std::string& value) {
      size_t a = copy.find("<" + tag + ">");
      size_t b = copy.find("</" + tag + ">", a);
      if (a != std::string::npos && b != std::string::npos)
        copy.replace(a + tag.size() + 2, b - a - tag.size() - 2, value);
    };
    replace("Name", prefix + std::to_string(i));
    if (vehicles) {
      replace("Display_Name", "Vehicle " + std::to_string(i));
      replace("Group", "g" + std::to_string(i % VEHICLE_GROUP_MAX));
    }
    out += copy;
  }
  return out + "</Table></root>";
}

struct bench_tables {
  std::string defaults = read_text("vehicle_defaults.xtbl");
  std::string groups = repeated(read_text("vehicle_groups.xtbl"), "Vehicle_Group", VEHICLE_GROUP_MAX, "g", false);
  std::string vehicles = repeated(read_text("vehicles.xtbl"), "Vehicle", VEHICLE_INFO_MAX, "v", true);
};

const bench_tables& tables() {
  static bench_tables t;
  return t;
}

template <typename fn>
bool with_text(const std::string& text, fn read) {
  xml_node* table = xtbl_open_text(text.c_str());
  if (!table) return false;
  bool ok = read(table);
  xtbl_close(table);
  return ok;
}

bool load_from_text() {
  const bench_tables& t = tables();
  return with_text(t.defaults, vehicle_table_defaults_read) && with_text(t.groups, vehicle_groups_read) &&
         with_text(t.vehicles, [](const xml_node* table) { return vehicles_table_read(table, -1); });
}

// Loads the tables once and keeps the records a reload rebinds; false (the run skipped) when the
// demo tables do not load.
bool loaded(benchmark::State& state, const vehicle_info** live) {
  vehicle_tables_clear();
  if (!load_from_text() || vehicle_table_count() != VEHICLE_INFO_MAX) {
    state.SkipWithError("the demo vehicle tables do not load (run from the source folder)");
    return false;
  }
  for (int i = 0; i < VEHICLE_INFO_MAX; ++i) live[i] = vehicle_info_at(i);
  return true;
}

// The anchor: the three texts through the XML parser alone.
void parse_only() {
  const bench_tables& t = tables();
  for (const std::string* text : {&t.defaults, &t.groups, &t.vehicles})
    benchmark::DoNotOptimize(with_text(*text, [](const xml_node* table) { return table != nullptr; }));
}

void bm_vehicle_tables_reload(benchmark::State& state) {
  const vehicle_info* live[VEHICLE_INFO_MAX];
  if (!loaded(state, live)) return;
  for (auto _ : state) benchmark::DoNotOptimize(vehicle_tables_reload_with(live, VEHICLE_INFO_MAX, load_from_text));
  vehicle_tables_clear();
}
BENCHMARK(bm_vehicle_tables_reload)->Unit(benchmark::kMillisecond);

void bm_vehicle_tables_parse_only(benchmark::State& state) {
  for (auto _ : state) parse_only();
}
BENCHMARK(bm_vehicle_tables_parse_only)->Unit(benchmark::kMillisecond);

// Both in one round: the reload, then the parse of the same texts.
void bm_vehicle_tables_side_by_side(benchmark::State& state) {
  const vehicle_info* live[VEHICLE_INFO_MAX];
  if (!loaded(state, live)) return;
  bench_side_by_side sides;
  for (auto _ : state)
    sides.round(
        state, [&] { benchmark::DoNotOptimize(vehicle_tables_reload_with(live, VEHICLE_INFO_MAX, load_from_text)); },
        parse_only);
  sides.report(state);
  vehicle_tables_clear();
}
BENCHMARK(bm_vehicle_tables_side_by_side)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
