// The merged-mesh rebuild of a building of 500 chunks after 50 are hidden, against copying the
// same vertex and index bytes with memcpy (the anchor, "rebuild_floor_memcpy"). The rebuild runs
// on the calling thread with a null device, so buffer creation costs nearly nothing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/mempool.h"
#include "platform/gfx/gfx_null_device.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/destroyable_model_instance.h"
#include "tests/render/building_mesh.h"

namespace {

// HIDDEN should divide CHUNKS: the fixture hides every (CHUNKS / HIDDEN)th chunk, here 0, 10, up
// to 490, which makes 50. With 60 the step would be 8 and 63 chunks would be hidden, no longer
// matching the byte counts of the memcpy anchor.
constexpr int CHUNKS = 500, HIDDEN = 50;

rl_device* null_device() {
  auto* device = new rl_gfx_device(new gfx_null_device(gfx_null_d3d10_profile()));
  device->init(rl_display_settings{});
  return device;
}

struct fixture {
  rl_renderer renderer;
  static_mempool memory{8u << 20, "rl factory"};
  render_test::building_mesh building{CHUNKS};
  rl_destroyable_model_instance* instance = nullptr;
  fixture() {
    renderer.device_creators[0] = null_device;
    rl_bind_thread_context(&renderer);
    rl_destroyable_pools_init(&memory);
    instance = rl_destroyable_model_instance_new();
    std::vector<rl_part_description> d = render_test::row_of_chunks(CHUNKS);
    rl_destroyable_model_instance_init(instance, &building.mesh, &building.map, nullptr, d.data(), CHUNKS, nullptr, 0);
    std::vector<int16_t> hide;
    for (int c = 0; c < CHUNKS; c += CHUNKS / HIDDEN) hide.push_back(int16_t(c));
    rl_destroyable_model_instance_set_chunk_visibility(instance, false, hide.data(), int32_t(hide.size()), false);
  }
  // This body runs before the members are destroyed, so `building` and `memory` still exist while
  // the instance is released and the pools that were given `memory` are reset.
  ~fixture() {
    instance->release();
    rl_destroyable_pools_reset();
    rl_release_thread_context(&renderer);
    rl_renderer_destroy(&renderer);
  }
};

// The fixture is built outside the loop, so its setup is not timed. Releasing the merged mesh is
// inside it and counts towards the result, and it pairs each rebuild with a release.
void rebuild_merged_mesh(benchmark::State& state) {
  fixture f;
  for (auto _ : state) {
    rl_destroyable_merged_mesh* merged = rl_destroyable_model_instance_rebuild(f.instance, nullptr);
    benchmark::DoNotOptimize(merged);
    rl_destroyable_merged_mesh_release(merged);
  }
}
BENCHMARK(rebuild_merged_mesh);

void rebuild_floor_memcpy(benchmark::State& state) {
  render_test::building_mesh building{CHUNKS};
  // 450 visible chunks make 450 * 4 * 16 = 28800 vertex bytes and 450 * 6 * 2 = 5400 index bytes.
  // They are copied as one run each from the front of the arrays, without skipping the hidden
  // chunks.
  const size_t vertex_bytes = size_t(CHUNKS - HIDDEN) * 4 * 16, index_bytes = size_t(CHUNKS - HIDDEN) * 6 * 2;
  std::vector<uint8_t> vertices(vertex_bytes), indices(index_bytes);
  for (auto _ : state) {
    std::memcpy(vertices.data(), building.vertices.data(), vertex_bytes);
    std::memcpy(indices.data(), building.indices.data(), index_bytes);
    // Makes the copied bytes count as used, so the optimiser cannot drop the memcpy calls.
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
  }
}
BENCHMARK(rebuild_floor_memcpy);

}  // namespace
