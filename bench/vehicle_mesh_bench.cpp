// Loading and unloading vehicle mesh containers through the stream type's callbacks on the null
// render device (the parse, the MOPP codes, the render mesh with its buffers, the materials, the
// morph and the collision model with its box fallbacks, then everything given back): the demo car
// (build/data/demo_car.ccar_pc, 13 parts) and a synthetic car of 66 parts. The anchor is reading
// the same two halves from memory into buffers ("vehicle_mesh_copy_floor").
//
// Closing note (default preset, medians of three runs on the shared 8-core machine): the demo car
// loads and unloads in 182 us against a copy floor of 1.05 us (about 175 times); the 66-part car in
// 250 us against 2.2 us (about 115 times). A third of the time is the renderer's material library
// giving the materials back (its removal scans every bucket and key chain), then the morph's
// offsets packed for its buffer and the kit's shapes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/mempool.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "physics/shape_registry.h"
#include "platform/gfx/gfx_null_device.h"
#include "platform/physics/kit_system.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/material.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "tests/build_paths.h"
#include "tools/vehicle_writer.h"
#include "vehicles/mesh/vehicle_mesh.h"

namespace {

rl_device* vehicle_null_device() {
  auto* device = new rl_gfx_device(new gfx_null_device(gfx_null_d3d10_profile()));
  rl_display_settings settings;
  settings.flags = DISPLAY_FLAG_SAVED_OPTIONS;
  device->init(settings);
  return device;
}

// 66 parts in a tree of two levels, each a box of its own; every third one without a shape of
// its own (a box of its sub-mesh at load).
std::string synthetic_description() {
  std::string text = "material paint mat_rigid 1 0 0\nchassis\nbox -1 0 -3 1 1 3 paint\n";
  for (int i = 0; i < VEHICLE_MESH_MAX_PARTS; ++i) {
    const float x = static_cast<float>(i % 6) * 0.3f - 0.8f, z = static_cast<float>(i / 6) * 0.5f - 2.7f;
    text += "part p" + std::to_string(i) + "\nkind Body\ndamage_class " + std::to_string(1 + i % 3) + "\n";
    if (i >= 6) text += "parent p" + std::to_string(i / 6 - 1) + "\n";
    text += "position " + std::to_string(x) + " 1 " + std::to_string(z) + "\n";
    text += "box -0.1 0 -0.2 0.1 0.3 0.2\n";
    if (i % 3 == 0) text += "collision none\n";
  }
  return text;
}

struct halves {
  std::vector<uint8_t> cpu, gpu;
};

struct fixture {
  rl_renderer renderer;
  halves demo, synthetic;
  bool ready = false;

  fixture() {
    kit_system_init(kit_system_info{});
    shape_registry_init();
    static static_mempool morph_memory{1u << 16, "bench morphs"};
    rl_morph_container_pool().init(&morph_memory);
    renderer.device_creators[0] = vehicle_null_device;
    if (!rl_bind_thread_context(&renderer)) return;
    const std::string data = build_paths::build_dir() + "/data/";
    if (!read_whole_file((data + "demo_car.ccar_pc").c_str(), demo.cpu) ||
        !read_whole_file((data + "demo_car.gcar_pc").c_str(), demo.gpu))
      return;
    vehicle_mesh_desc d;
    std::string error;
    const std::string text = synthetic_description();
    ready = vehicle_desc_build_text(text.c_str(), &d, &error) && vehicle_mesh_write(d, &synthetic.cpu, &synthetic.gpu);
  }
};

fixture& shared() {
  static fixture f;
  return f;
}

const halves* pick(benchmark::State& state) {
  fixture& f = shared();
  if (!f.ready) {
    state.SkipWithError("no null device, no demo car (build the content first) or no synthetic car");
    return nullptr;
  }
  return state.range(0) == 0 ? &f.demo : &f.synthetic;
}

void vehicle_mesh_copy_floor(benchmark::State& state) {
  const halves* h = pick(state);
  if (!h) return;
  std::vector<uint8_t> cpu(h->cpu.size()), gpu(h->gpu.size());
  for (auto _ : state) {
    memcpy(cpu.data(), h->cpu.data(), cpu.size());
    memcpy(gpu.data(), h->gpu.data(), gpu.size());
    benchmark::DoNotOptimize(cpu.data());
    benchmark::DoNotOptimize(gpu.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cpu.size() + gpu.size()));
}
BENCHMARK(vehicle_mesh_copy_floor)->ArgName("synthetic")->Arg(0)->Arg(1);

void vehicle_mesh_load_unload(benchmark::State& state) {
  const halves* h = pick(state);
  if (!h) return;
  std::vector<uint8_t> cpu(h->cpu), gpu(h->gpu);
  for (auto _ : state) {
    if (!vehicle_mesh_on_load("bench.ccar_pc", nullptr, cpu.data(), static_cast<uint32_t>(cpu.size()), gpu.data(),
                              static_cast<uint32_t>(gpu.size()))) {
      state.SkipWithError(thread_scratch_text());
      break;
    }
    vehicle_mesh_on_unload("bench.ccar_pc", nullptr);
    // The frame's hand-off gives the released materials' library places back.
    rl_material_release_queue_drain();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cpu.size() + gpu.size()));
}
BENCHMARK(vehicle_mesh_load_unload)->ArgName("synthetic")->Arg(0)->Arg(1);

}  // namespace
