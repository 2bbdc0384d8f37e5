// Queries over a building of 2,000 pieces (20 x 10 x 10 boxes) owned by one shape: segment, sphere
// and oriented-box queries through the box tree against a walk over every owned piece's box
// (the anchor, "piece_brute_*"). Each iteration runs the same 64 query volumes.
// Measured (release, one core, load 19, three runs of each program in turn): the sphere queries
// 58.7-60.3 us (0.11 of the walk over every piece) with each node's 16-bit box turned into metres
// first; 33.9-34.5 us (0.06 of the walk) with the sphere scaled to the boxes' sixteenths instead.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/geometry.h"
#include "base/random.h"
#include "bench/bench_chunks.h"
#include "destruction/chunk_registry.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destroyable_tree.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "tools/chunk_writer.h"

namespace {

constexpr int NX = 20, NY = 10, NZ = 10;
constexpr int QUERIES = 64;

struct query {
  vector3 a, b;
  float radius;
  matrix33 turn;
  vector3 half;
};

struct fixture {
  chunk_files files;
  std::vector<uint8_t> cpu, gpu;
  zvk_destroyable_shape* shape = nullptr;
  std::vector<query> queries;
  fixture() {
    chunk_desc d;
    d.materials = {"concrete"};
    d.destroyables.push_back(bench::box_grid(NX, NY, NZ, "block", bench::grid_order::x_y_z, false));
    chunk_write(d, &files);
    kit_system_init(kit_system_info{});
    shape_registry_init();
    chunk_registry_init();
    cpu = files.cpu;
    gpu = files.gpu;
    if (!chunk_load_callback("tree.cchk_pc", nullptr, cpu.data(), static_cast<uint32_t>(cpu.size()), gpu.data(),
                             static_cast<uint32_t>(gpu.size())))
      return;
    const destroyable_base* base = chunk_find_by_name("tree")->destroyables[0];
    shape = destroyable_shape_create(base, 1);
    if (!shape) return;
    for (uint32_t i = 0; i < base->piece_count; ++i) destroyable_shape_set_piece(shape, i, true);
    mt_random_generator r(99);
    auto f = [&](float lo, float hi) { return lo + (hi - lo) * r.unit_float(); };
    for (int i = 0; i < QUERIES; ++i) {
      query q;
      q.a = {f(0, NX), f(0, NY), f(0, NZ)};
      q.b = q.a + vector3{f(-3, 3), f(-3, 3), f(-3, 3)};
      q.radius = f(0.3f, 2.0f);
      matrix33_from_axis_angle(q.turn, vector3_normalized({f(-1, 1), 1.0f, f(-1, 1)}), f(0, 3));
      q.half = {f(0.3f, 1.5f), f(0.3f, 1.5f), f(0.3f, 1.5f)};
      queries.push_back(q);
    }
  }
};

fixture& shared() {
  static fixture f;
  return f;
}

enum kind { SEGMENT, SPHERE, BOX };

bool brute_hit(const destroyable_piece& p, const query& q, kind k) {
  vector3 at;
  switch (k) {
    case SEGMENT: return segment_intersects_box(q.a, q.b, p.box_min, p.box_max, at);
    case SPHERE: return bbox_intersects_sphere(p.box_min, p.box_max, q.a, q.radius);
    default: return obb_box_overlap(obb{q.a, q.turn, q.half}, bbox{p.box_min, p.box_max});
  }
}

void brute(benchmark::State& state, kind k) {
  fixture& f = shared();
  if (!f.shape) return state.SkipWithError("no shape");
  const destroyable_base* base = f.shape->base;
  kit_array<uint32_t> out;
  for (auto _ : state) {
    for (const query& q : f.queries) {
      out.clear();
      uint16_t piece = f.shape->piece_head;
      do {
        if (brute_hit(base->pieces[piece], q, k)) out.push(piece);
        piece = f.shape->state->pieces[piece].next;
      } while (piece != f.shape->piece_head);
      benchmark::DoNotOptimize(out.count());
    }
  }
}

void tree(benchmark::State& state, kind k) {
  fixture& f = shared();
  if (!f.shape) return state.SkipWithError("no shape");
  kit_array<uint32_t> out;
  for (auto _ : state) {
    for (const query& q : f.queries) {
      out.clear();
      switch (k) {
        case SEGMENT: piece_tree_query_segment(f.shape, q.a, q.b, &out); break;
        case SPHERE: piece_tree_query_sphere(f.shape, q.a, q.radius, &out); break;
        default: piece_tree_query_obb(f.shape, q.a, q.turn, q.half, &out);
      }
      benchmark::DoNotOptimize(out.count());
    }
  }
}

void piece_brute_segment(benchmark::State& s) { brute(s, SEGMENT); }
void piece_tree_segment(benchmark::State& s) { tree(s, SEGMENT); }
void piece_brute_sphere(benchmark::State& s) { brute(s, SPHERE); }
void piece_tree_sphere(benchmark::State& s) { tree(s, SPHERE); }
void piece_brute_obb(benchmark::State& s) { brute(s, BOX); }
void piece_tree_obb(benchmark::State& s) { tree(s, BOX); }
BENCHMARK(piece_brute_segment);
BENCHMARK(piece_tree_segment);
BENCHMARK(piece_brute_sphere);
BENCHMARK(piece_tree_sphere);
BENCHMARK(piece_brute_obb);
BENCHMARK(piece_tree_obb);

}  // namespace
