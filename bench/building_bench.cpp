// A building of 1,000 pieces (10 x 10 x 10 boxes) with every other piece gone streaming in and out:
// the saved state decoded, the shape, its tree and the fixed body made, then the state encoded
// and everything released ("building_stream_in_out"). The anchor ("building_plain_compound")
// builds and releases a plain kit compound of the same 500 present boxes with a fixed body.
// Measured: stream in and out runs at about 0.5 of the anchor's time (about 200 us against 400 us
// on a loaded machine): the destroyable's kit collection hands out the present pieces' prebuilt
// child shapes, where the plain compound makes a shape per box.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/message.h"

#include "bench/bench_chunks.h"
#include "destruction/chunk_registry.h"
#include "destruction/destroyable_shape.h"
#include "destruction/zvk_mover.h"
#include "physics/rigid_body.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "tools/chunk_writer.h"
#include "world/materials.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

constexpr int N = 10;

struct fixture {
  chunk_files files;
  std::vector<uint8_t> cpu, gpu;
  zvk_mover mover;
  std::vector<vector3> present;
  bool ready = false;
  fixture() {
    chunk_desc d;
    d.content_stamp = 0x55;
    d.materials = {"concrete"};
    d.destroyables.push_back(bench::box_grid(N, N, N, "block", bench::grid_order::x_y_z, false));
    d.instances.push_back({0x100, "building", 0, true});
    chunk_write(d, &files);
    kit_system_init(kit_system_info{});
    // One structural concrete so that pieces have mass.
    static destruction_material concrete;
    std::snprintf(concrete.name, sizeof concrete.name, "concrete");
    concrete.name_crc = name_crc("concrete");
    concrete.flags = MATERIAL_STRUCTURAL;
    concrete.link_strength = 4000;
    concrete.density = 2400.0f;
    materials_tables& t = materials_main();
    t.materials = &concrete;
    t.material_count = 1;
    t.default_material_id = 0;
    t.default_material = &concrete;
    shape_registry_init();
    chunk_registry_init();
    cpu = files.cpu;
    gpu = files.gpu;
    if (!chunk_load_callback("bench_building.cchk_pc", nullptr, cpu.data(), static_cast<uint32_t>(cpu.size()),
                             gpu.data(), static_cast<uint32_t>(gpu.size())))
      return;
    prop_block props;
    prop_block_set_transform(&props, pk_op, vector3{}, matrix33());
    prop_block_add_string("bench_building", &props, pk_chunk_name);
    const uint32_t uid = 0x100, shape_uid = 9;
    prop_block_set_value(&props, pk_uid.hash, &uid, sizeof uid);
    prop_block_set_value(&props, pk_shape_uid.hash, &shape_uid, sizeof shape_uid);
    if (!mover.serialize_prop_block(&props, true) || !mover.stream_in_out(true)) {
      fprintf(stderr, "%s\n", thread_message_buffer());
      return;
    }
    const destroyable_base* base = mover.shape->base;
    for (uint32_t i = 0; i < base->piece_count; ++i) {
      if (i % 2) {
        destroyable_shape_set_piece(mover.shape, i, false);
      } else {
        const destroyable_piece& p = base->pieces[i];
        present.push_back((p.box_min + p.box_max) * 0.5f);
      }
    }
    ready = mover.stream_in_out(false);
    if (!ready) fprintf(stderr, "%s\n", thread_message_buffer());
  }
};

fixture& shared() {
  static fixture f;
  return f;
}

void building_stream_in_out(benchmark::State& state) {
  fixture& f = shared();
  if (!f.ready) return state.SkipWithError("no building");
  for (auto _ : state) {
    if (!f.mover.stream_in_out(true)) return state.SkipWithError("stream-in failed");
    benchmark::DoNotOptimize(f.mover.shape->owned_count);
    f.mover.stream_in_out(false);
  }
}

void building_plain_compound(benchmark::State& state) {
  fixture& f = shared();
  if (!f.ready) return state.SkipWithError("no building");
  std::vector<kit_shape*> boxes, lists;
  for (auto _ : state) {
    boxes.clear();
    lists.clear();
    for (const vector3& c : f.present) {
      kit_shape* box = kit_shape_create_box(kit_vec3{0.5f, 0.5f, 0.5f}, 0.0f);
      boxes.push_back(kit_shape_create_translate(box, kit_vec3{c.x, c.y, c.z}));
      kit_shape_remove_reference(box);
    }
    for (size_t at = 0; at < boxes.size(); at += KIT_LIST_CAPACITY) {
      const int count = static_cast<int>(std::min<size_t>(KIT_LIST_CAPACITY, boxes.size() - at));
      lists.push_back(kit_shape_create_list(boxes.data() + at, nullptr, count));
    }
    kit_shape* root = kit_shape_create_list(lists.data(), nullptr, static_cast<int>(lists.size()));
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_GIVEN;
    info.shape = root;
    info.mass = 500.0f;
    info.motion_type = 7;
    info.quality_type = 1;
    const body_handle body = physkit_rigid_body_create(info);
    benchmark::DoNotOptimize(body);
    physkit_rigid_body_release(body);
    kit_shape_remove_reference(root);
    for (kit_shape* s : lists) kit_shape_remove_reference(s);
    for (kit_shape* s : boxes) kit_shape_remove_reference(s);
  }
}

BENCHMARK(building_plain_compound);
BENCHMARK(building_stream_in_out);

}  // namespace
