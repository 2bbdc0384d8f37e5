// Clone meshes: runs in the shared pool and their compaction, removing clones, spline units,
// packed units, fade constants and level selection.
#include "render/resources/clone_mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/mempool.h"
#include "render/core/draw.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/object_pool.h"
#include "tests/render/render_fixture.h"
#include "tools/mesh_writer.h"

namespace {

rl_clone_record packed(int16_t x) {
  rl_clone_record r;
  r.values[0] = r.values[5] = r.values[10] = 8192;  // identity rows
  r.values[3] = 8192;                               // red 1
  r.values[12] = x;                                 // position x in 1/1024 units
  return r;
}

rl_clone_record point(float x, float y, float z) {
  rl_clone_record r;
  const float p[3] = {x, y, z};
  memcpy(r.values, p, sizeof p);
  return r;
}

struct clone_mesh_test : testing::Test {
  static_mempool memory{1u << 20, "rl factory"};
  rl_clone_record storage[16];
  rl_clone_mesh_pool* pool = nullptr;
  rl_mesh* mesh = nullptr;
  uint32_t handles[1] = {0};
  rl_material_map* map = nullptr;

  void SetUp() override {
    ASSERT_TRUE(rl_clone_mesh_pool_pool().init(&memory));
    ASSERT_TRUE(rl_clone_mesh_instance_pool().init(&memory));
    pool = rl_clone_mesh_pool_new(storage, 16, false);
    ASSERT_NE(pool, nullptr);
    mesh = rl_mesh_new();
    map = rl_material_map_new(handles, 1);
  }
  void TearDown() override {
    pool->release();
    rl_material_map_release(map);
    rl_mesh_release(mesh);
    rl_clone_mesh_instance_pool().reset();
    rl_clone_mesh_pool_pool().reset();
  }
  // An instance of mode 0 with clones at x = first .. first + count - 1 (in 1/1024 units).
  rl_clone_mesh_instance* make(int16_t first, int32_t count) {
    std::vector<rl_clone_record> records;
    for (int32_t i = 0; i < count; ++i) records.push_back(packed(static_cast<int16_t>(first + i)));
    rl_clone_mesh_instance* c = rl_clone_mesh_instance_new();
    EXPECT_TRUE(rl_clone_mesh_instance_init(c, pool, records.data(), count, 0, 0, mesh, map, 0.0f));
    return c;
  }
  static std::vector<int16_t> xs(const rl_clone_mesh_instance* c) {
    std::vector<int16_t> out;
    for (int32_t i = 0; i < c->clone_count; ++i) out.push_back(c->clones[i].values[12]);
    return out;
  }
};

}  // namespace

TEST_F(clone_mesh_test, a_run_given_back_moves_the_runs_below_it_and_their_owners_pointers) {
  rl_clone_mesh_instance* a = make(100, 4);
  rl_clone_mesh_instance* b = make(200, 4);
  rl_clone_mesh_instance* c = make(300, 4);
  EXPECT_EQ(a->clones, storage + 12);
  EXPECT_EQ(b->clones, storage + 8);
  EXPECT_EQ(c->clones, storage + 4);
  EXPECT_EQ(pool->free_count, 4);
  a->release();
  EXPECT_EQ(pool->free_count, 8);
  EXPECT_EQ(b->clones, storage + 12);
  EXPECT_EQ(c->clones, storage + 8);
  EXPECT_EQ(xs(b), (std::vector<int16_t>{200, 201, 202, 203}));
  EXPECT_EQ(xs(c), (std::vector<int16_t>{300, 301, 302, 303}));
  // Too few free records: the init fails and holds nothing.
  std::vector<rl_clone_record> many(9, packed(0));
  rl_clone_mesh_instance* d = rl_clone_mesh_instance_new();
  EXPECT_FALSE(rl_clone_mesh_instance_init(d, pool, many.data(), 9, 0, 0, mesh, map, 0.0f));
  EXPECT_EQ(d->clones, nullptr);
  EXPECT_EQ(pool->free_count, 8);
  d->release();
  c->release();
  b->release();
  EXPECT_EQ(pool->free_count, 16);
  EXPECT_EQ(pool->first, nullptr);
}

TEST_F(clone_mesh_test, removing_clones_swaps_them_to_the_end_and_gives_them_back) {
  rl_clone_mesh_instance* a = make(10, 5);
  rl_clone_mesh_instance* b = make(20, 3);
  const int32_t highest[] = {4};
  rl_clone_mesh_instance_remove_clones(a, highest, 1);
  EXPECT_EQ(xs(a), (std::vector<int16_t>{10, 11, 12, 13})) << "the others keep their places";
  EXPECT_EQ(xs(b), (std::vector<int16_t>{20, 21, 22}));
  const int32_t listed[] = {2, 0};
  rl_clone_mesh_instance_remove_clones(a, listed, 2);
  EXPECT_EQ(xs(a), (std::vector<int16_t>{13, 11})) << "the highest unlisted record fills each place";
  EXPECT_EQ(xs(b), (std::vector<int16_t>{20, 21, 22}));
  EXPECT_EQ(pool->free_count, 16 - 2 - 3);
  EXPECT_EQ(b->clones + 3, a->clones) << "the runs stay packed";
  b->release();
  a->release();
}

TEST_F(clone_mesh_test, units_of_packed_records_and_of_splines) {
  rl_clone_mesh_instance* a = make(2048, 2);
  clone_unit unit;
  ASSERT_TRUE(rl_clone_mesh_unit(a, 1, &unit));
  EXPECT_FLOAT_EQ(unit.position.x, 2049.0f / 1024.0f);
  EXPECT_FLOAT_EQ(unit.orientation.up.y, 1.0f);
  EXPECT_FLOAT_EQ(unit.colour[0], 1.0f);
  EXPECT_FALSE(rl_clone_mesh_unit(a, 2, &unit));
  a->release();

  for (auto [points, units] : {std::pair{3, 0}, {4, 4}, {6, 12}}) {
    std::vector<rl_clone_record> records;
    for (int i = 0; i < points; ++i) records.push_back(point(static_cast<float>(i), 0, 0));
    rl_clone_mesh_instance* s = rl_clone_mesh_instance_new();
    ASSERT_TRUE(rl_clone_mesh_instance_init(s, pool, records.data(), points, 1, 4, mesh, map, 0.0f));
    EXPECT_EQ(rl_clone_mesh_unit_count(s), units) << points;
    if (units > 0) {
      // A straight line of points: units lie on it, one span from P1 to P2, facing along it.
      ASSERT_TRUE(rl_clone_mesh_unit(s, 0, &unit));
      EXPECT_NEAR(unit.position.x, 1.0f, 1e-5f);
      ASSERT_TRUE(rl_clone_mesh_unit(s, 2, &unit));
      EXPECT_NEAR(unit.position.x, 1.5f, 1e-5f);
      EXPECT_NEAR(unit.orientation.forward.x, 1.0f, 1e-5f);
      EXPECT_NEAR(unit.orientation.up.y, 1.0f, 1e-5f);
    }
    s->release();
  }
}

TEST_F(clone_mesh_test, fade_constants_and_levels) {
  rl_clone_mesh_instance* a = make(0, 1);
  const rl_clone_level levels[] = {{0, 0, 50, 60, 0, 0}, {40, 50, 200, 200, 0, 1}};
  rl_clone_mesh_instance_set_levels(a, levels, 2);
  float c[4];
  rl_clone_mesh_fade_constants(a, 0, c);
  EXPECT_NEAR(c[0], 1.0f / 0.0001f, 1.0f) << "equal fade-in start and end: a width of 0.0001";
  EXPECT_EQ(c[1], 0.0f);
  EXPECT_NEAR(c[2], 0.1f, 1e-6f);
  a->fade_out_start = a->fade_out_end = 30.0f;  // the instance's limits
  rl_clone_mesh_fade_constants(a, 1, c);
  EXPECT_NEAR(c[2], 1.0f / 0.0001f, 150.0f) << "both fade-out ends limited to 30: a width of 0.0001 (in float)";

  struct {
    float distance;
    int first, last;
  } cases[] = {{20, 0, 0}, {45, 0, 1}, {100, 1, 1}, {500, 1, 1}};
  a->fade_out_start = a->fade_out_end = 3.4e38f;
  for (const auto& k : cases) {
    const vector3 camera{k.distance, 0, 0};
    rl_clone_mesh_select_levels(a, &camera);
    EXPECT_EQ(a->first_level, k.first) << k.distance;
    EXPECT_EQ(a->last_level, k.last) << k.distance;
  }
  rl_clone_mesh_select_levels(a, nullptr);
  EXPECT_EQ(a->last_level, 0);
  a->release();
}

namespace {

struct clone_draw_test : render_test::renderer_fixture {
  static_mempool memory{1u << 20, "rl factory"};
  void SetUp() override {
    renderer_fixture::SetUp();
    rl_dynamic_rings_create(&renderer);
    ASSERT_TRUE(rl_clone_mesh_pool_pool().init(&memory));
    ASSERT_TRUE(rl_clone_mesh_instance_pool().init(&memory));
  }
  void TearDown() override {
    rl_clone_mesh_instance_pool().reset();
    rl_clone_mesh_pool_pool().reset();
    renderer_fixture::TearDown();
  }
};

}  // namespace

TEST_F(clone_draw_test, each_unit_draws_each_sub_mesh_with_its_colour_from_ring_1) {
  mesh_geometry g;
  g.add_box({0, 0, 0}, {1, 1, 1});
  mesh_record_desc d;
  g.store(&d);
  d.lods.push_back({{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {{0, 0, 18, {0, 8}}, {0, 18, 18, {0, 8}}}});
  memory_sink cpu, gpu;
  byte_writer cw(cpu), gw(gpu);
  ASSERT_TRUE(mesh_record_write(cw, gw, d));
  size_t cpu_pos = 0, gpu_pos = 0;
  rl_mesh_data* data = rl_mesh_read_both(cpu.bytes().data(), cpu.bytes().size(), &cpu_pos, gpu.bytes().data(),
                                         gpu.bytes().size(), &gpu_pos);
  ASSERT_NE(data, nullptr);
  rl_mesh* mesh = rl_mesh_new();
  rl_mesh_create_buffers(mesh, data);
  uint32_t handles[1] = {0};
  rl_material_map* map = rl_material_map_new(handles, 1);
  rl_clone_record storage[8];
  rl_clone_mesh_pool* pool = rl_clone_mesh_pool_new(storage, 8, false);
  rl_clone_record records[3] = {packed(0), packed(1024), packed(2048)};
  rl_clone_mesh_instance* c = rl_clone_mesh_instance_new();
  ASSERT_TRUE(rl_clone_mesh_instance_init(c, pool, records, 3, 0, 0, mesh, map, 0.0f));
  const uint32_t fill = renderer.ring_offsets[1][renderer.parity];
  gfx->clear_log();
  c->draw(nullptr, nullptr, 0);
  EXPECT_EQ(c->colour_offset, static_cast<int32_t>(fill));
  EXPECT_EQ(renderer.ring_offsets[1][renderer.parity], fill + 12) << "4 bytes for each of 3 units";
  EXPECT_EQ(log(gfx_op::draw_indexed).size(), 6u) << "3 units x 2 sub-meshes";
  c->draw(nullptr, nullptr, 0);
  EXPECT_EQ(renderer.ring_offsets[1][renderer.parity], fill + 12) << "colours are written once a frame";
  c->release();
  pool->release();
  rl_material_map_release(map);
  rl_mesh_release(mesh);
}
