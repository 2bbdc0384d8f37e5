#pragma once
// The demo cars of the vehicle benchmarks: a null render device, the world and its physics, the
// demo car's mesh from the data folder and the vehicle tables from content/, and 28 cars of the
// row "demo_car" created in a zone of their own (a stand-in container: the benchmarks stream them
// in and out directly). Beside them 4 tracked vehicles: the tests' tracked mesh under the demo
// car's row renamed "bench_tank".

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/mempool.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "base/xtbl.h"
#include "bench/bench_wiring.h"
#include "physics/physics_world.h"
#include "platform/gfx/gfx_null_device.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/deformable_mesh_instance.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "render/scene/kdtree.h"
#include "tests/build_paths.h"
#include "tests/vehicles/object/tracked_vehicle_text.h"
#include "tools/vehicle_writer.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle_classes.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"

namespace vehicle_bench {

// The tanks are automobiles too: with the cars they fill the class's pool of 32 and no more.
constexpr int CARS = 28;
constexpr int TANKS = 4;

inline rl_device* stream_null_device() {
  auto* device = new rl_gfx_device(new gfx_null_device(gfx_null_d3d10_profile()));
  rl_display_settings settings;
  settings.flags = DISPLAY_FLAG_SAVED_OPTIONS;
  device->init(settings);
  return device;
}

inline bool read_table(const std::string& name, bool (*read)(const xml_node*)) {
  std::vector<uint8_t> text;
  if (!read_whole_file((build_paths::source_dir() + "/content/" + name).c_str(), text)) return false;
  text.push_back(0);
  xml_node* table = xtbl_open_text(reinterpret_cast<const char*>(text.data()));
  if (!table) return false;
  const bool ok = read(table);
  xtbl_close(table);
  return ok;
}

inline bool read_vehicles(const xml_node* table) { return vehicles_table_read(table, -1); }

// The vehicle table with a copy of the demo car's row named "bench_tank" on the mesh "benchtank".
inline bool read_vehicles_with_tank() {
  std::vector<uint8_t> file;
  if (!read_whole_file((build_paths::source_dir() + "/content/vehicles.xtbl").c_str(), file)) return false;
  std::string text(file.begin(), file.end());
  const size_t start = text.find("<Vehicle>"), end = text.find("</Vehicle>", start);
  const size_t table_end = text.rfind("</Table>");
  if (start == std::string::npos || end == std::string::npos || table_end == std::string::npos) return false;
  std::string row = text.substr(start, end + 10 - start);
  const auto swap = [&row](const std::string& from, const std::string& to) {
    const size_t at = row.find(from);
    if (at != std::string::npos) row.replace(at, from.size(), to);
  };
  swap("<Name>demo_car</Name>", "<Name>bench_tank</Name>");
  swap("demo_car.cmesh", "benchtank.cmesh");
  text.insert(table_end, row);
  xml_node* table = xtbl_open_text(text.c_str());
  if (!table) return false;
  const bool ok = read_vehicles(table);
  xtbl_close(table);
  return ok;
}

struct fixture {
  rl_renderer renderer;
  static_mempool memory{8u << 20, "bench vehicle render pools"};
  std::vector<uint8_t> cpu, gpu, tank_cpu, tank_gpu;
  std::vector<vehicle*> cars;
  std::vector<vehicle*> tanks;
  bool ready = false;

  fixture() {
    renderer.device_creators[0] = stream_null_device;
    if (!bench_wiring_install() || !world_module_init() || !physics_world_init() ||
        !rl_bind_thread_context(&renderer) || !rl_morph_container_pool().init(&memory) ||
        !rl_deformable_mesh_instance_pool().init(&memory) || !rl_morph_instance_pool().init(&memory) ||
        !rl_fp_kdtree_pool().init(&memory))
      return;
    const std::string data = build_paths::build_dir() + "/data/";
    if (!read_whole_file((data + "demo_car.ccar_pc").c_str(), cpu) ||
        !read_whole_file((data + "demo_car.gcar_pc").c_str(), gpu) ||
        !vehicle_mesh_on_load("demo_car", nullptr, cpu.data(), static_cast<uint32_t>(cpu.size()), gpu.data(),
                              static_cast<uint32_t>(gpu.size())))
      return;
    vehicle_mesh_desc tank;
    std::string error;
    if (!vehicle_desc_build_text(TRACKED_VEHICLE_TEXT, &tank, &error) ||
        !vehicle_mesh_write(tank, &tank_cpu, &tank_gpu) ||
        !vehicle_mesh_on_load("benchtank", nullptr, tank_cpu.data(), static_cast<uint32_t>(tank_cpu.size()),
                              tank_gpu.data(), static_cast<uint32_t>(tank_gpu.size())))
      return;
    vehicle_tables_clear();
    if (!read_table("vehicle_defaults.xtbl", vehicle_table_defaults_read) ||
        !read_table("vehicle_groups.xtbl", vehicle_groups_read) || !read_vehicles_with_tank())
      return;
    world* w = &world_main();
    world_zone* zone = world_zone_add(w, "bench_08_08");
    for (int i = 0; i < CARS; ++i)
      if (!add(w, zone, "demo_car", {static_cast<float>(i % 8) * 6.0f, 2.0f, static_cast<float>(i / 8) * 8.0f}, &cars))
        return;
    // The tanks share the automobile pool with the cars: only as many as it still has room for
    // (the 32 cars fill it today).
    for (int i = 0; i < TANKS && vehicle_class_objects_used("automobile") < AUTOMOBILE_POOL_SIZE; ++i)
      if (!add(w, zone, "bench_tank", {static_cast<float>(i) * 8.0f, 2.0f, 40.0f}, &tanks)) return;
    ready = true;
  }

  // A vehicle of the row in the zone, on a stand-in container: the benchmarks stream it directly.
  static bool add(world* w, world_zone* zone, const char* row_name, const vector3& at, std::vector<vehicle*>* out) {
    const int row = vehicle_info_index_by_name(row_name);
    if (row < 0) return false;
    static uint8_t container;
    vehicle_table_records()[row].stream_container = reinterpret_cast<stream2_container*>(&container);
    prop_block block;
    float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    prop_block_add_string(row_name, &block, pk_vehicle_type);
    // Not streamed by the world on creation: its stand-in container cannot be requested, and a car
    // in streaming range whose request fails would be destroyed at once.
    const uint8_t defer = w->defer_stream;
    w->defer_stream = 1;
    vehicle* v = vehicle_from_object(object_create(w, object_type_id("automobile"), &block, zone, OBJECT_HANDLE_NONE));
    w->defer_stream = defer;
    if (!v) return false;
    out->push_back(v);
    return true;
  }
};

inline fixture* shared(benchmark::State& state) {
  static fixture f;
  if (!f.ready) {
    state.SkipWithError(thread_scratch_text());
    return nullptr;
  }
  return &f;
}

}  // namespace vehicle_bench
