// Streaming the model layer of 32 demo cars in and out (parts, chassis body with its filtered list
// shape, light records, render instances on the null device, then everything given back), against
// creating and releasing 32 bare kit bodies with the same list shape (the anchor).
//
// Closing note (default preset, medians of three repetitions on the shared 8-core machine under
// load): the 32 cars stream in and out in 1.75 ms (55 us a car) against 81 us for the 32 bare
// bodies (about 22 times). Most of a car's time is its render instances (the vehicle's own and
// the four wheels') with their kd-trees, then the list shape's wrappers and the filter collection.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/mempool.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "base/xtbl.h"
#include "bench/bench_wiring.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/gfx/gfx_null_device.h"
#include "platform/physics/kit_shape.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/deformable_mesh_instance.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "render/scene/kdtree.h"
#include "tests/build_paths.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle_classes.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"

namespace {

constexpr int CARS = 32;

rl_device* stream_null_device() {
  auto* device = new rl_gfx_device(new gfx_null_device(gfx_null_d3d10_profile()));
  rl_display_settings settings;
  settings.flags = DISPLAY_FLAG_SAVED_OPTIONS;
  device->init(settings);
  return device;
}

bool read_table(const std::string& name, bool (*read)(const xml_node*)) {
  std::vector<uint8_t> text;
  if (!read_whole_file((build_paths::source_dir() + "/content/" + name).c_str(), text)) return false;
  text.push_back(0);
  xml_node* table = xtbl_open_text(reinterpret_cast<const char*>(text.data()));
  if (!table) return false;
  const bool ok = read(table);
  xtbl_close(table);
  return ok;
}

bool read_vehicles(const xml_node* table) { return vehicles_table_read(table, -1); }

struct fixture {
  rl_renderer renderer;
  static_mempool memory{8u << 20, "bench vehicle render pools"};
  std::vector<uint8_t> cpu, gpu;
  std::vector<vehicle*> cars;
  bool ready = false;

  fixture() {
    renderer.device_creators[0] = stream_null_device;
    if (!bench_wiring_install() || !world_module_init() || !physics_world_init() ||
        !rl_bind_thread_context(&renderer) || !rl_morph_container_pool().init(&memory) ||
        !rl_deformable_mesh_instance_pool().init(&memory) || !rl_fp_kdtree_pool().init(&memory))
      return;
    const std::string data = build_paths::build_dir() + "/data/";
    if (!read_whole_file((data + "demo_car.ccar_pc").c_str(), cpu) ||
        !read_whole_file((data + "demo_car.gcar_pc").c_str(), gpu) ||
        !vehicle_mesh_on_load("demo_car", nullptr, cpu.data(), static_cast<uint32_t>(cpu.size()), gpu.data(),
                              static_cast<uint32_t>(gpu.size())))
      return;
    vehicle_tables_clear();
    if (!read_table("vehicle_defaults.xtbl", vehicle_table_defaults_read) ||
        !read_table("vehicle_groups.xtbl", vehicle_groups_read) || !read_table("vehicles.xtbl", read_vehicles))
      return;
    const int row = vehicle_info_index_by_name("demo_car");
    if (row < 0) return;
    // A stand-in container: the cars stream in and out directly.
    static uint8_t container;
    vehicle_table_records()[row].stream_container = reinterpret_cast<stream2_container*>(&container);
    world* w = &world_main();
    world_zone* zone = world_zone_add(w, "bench_08_08");
    for (int i = 0; i < CARS; ++i) {
      prop_block block;
      float xyz[3] = {static_cast<float>(i % 8) * 6.0f, 2.0f, static_cast<float>(i / 8) * 8.0f};
      prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
      prop_block_add_string("demo_car", &block, pk_vehicle_type);
      vehicle* v =
          vehicle_from_object(object_create(w, object_type_id("automobile"), &block, zone, OBJECT_HANDLE_NONE));
      if (!v) return;
      cars.push_back(v);
    }
    ready = true;
  }
};

fixture* shared(benchmark::State& state) {
  static fixture f;
  if (!f.ready) {
    state.SkipWithError(thread_scratch_text());
    return nullptr;
  }
  return &f;
}

void vehicle_stream_in_out(benchmark::State& state) {
  fixture* f = shared(state);
  if (!f) return;
  for (auto _ : state) {
    for (vehicle* v : f->cars) v->stream_in_out(true);
    for (vehicle* v : f->cars) v->stream_in_out(false);
    physics_entity_remove_flush();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * CARS);
}
BENCHMARK(vehicle_stream_in_out)->Unit(benchmark::kMicrosecond);

// The anchor: 32 bodies over the car's own chassis shape, made and released.
void vehicle_bare_bodies(benchmark::State& state) {
  fixture* f = shared(state);
  if (!f) return;
  vehicle* first = f->cars[0];
  first->stream_in_out(true);
  kit_shape* shape = physkit_body_get_shape(first->body);
  if (!shape) {
    state.SkipWithError("the car has no chassis shape");
    return;
  }
  kit_shape_add_reference(shape);
  first->stream_in_out(false);
  physics_entity_remove_flush();
  body_handle bodies[CARS];
  for (auto _ : state) {
    for (int i = 0; i < CARS; ++i) {
      physkit_body_create_info ci;
      physkit_body_init_defaults(&ci);
      ci.shape_kind = PHYSKIT_SHAPE_KIND_GIVEN;
      ci.shape = shape;
      ci.position = f->cars[static_cast<size_t>(i)]->position;
      ci.mass = 1400.0f;
      ci.motion_type = KIT_MOTION_BOX_INERTIA;
      bodies[i] = physkit_rigid_body_create(ci);
    }
    for (body_handle b : bodies) physkit_rigid_body_release(b);
    physics_entity_remove_flush();
  }
  kit_shape_remove_reference(shape);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * CARS);
}
BENCHMARK(vehicle_bare_bodies)->Unit(benchmark::kMicrosecond);

}  // namespace
