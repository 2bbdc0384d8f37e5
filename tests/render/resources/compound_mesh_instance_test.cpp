// Compound and deformable mesh instances: bounds without a valid part, visibility index checks,
// filtered part queries, material effects made per touched part in one decal group, and the
// deformation hits painting vertex weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/core/rl_renderer.h"
#include "render/resources/deformable_mesh_instance.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "render/scene/decal_request.h"
#include "render/scene/kdtree.h"
#include "tests/render/destroyable_fixture.h"
#include "tools/morph_writer.h"

namespace {

using render_test::building_mesh;
using render_test::row_of_chunks;

// Each test starts with fresh compound, deformable and kd-tree pools carved from one 4 MiB arena.
// A test makes its instance from those pools and has to release it before TearDown resets them.
struct compounds : render_test::renderer_fixture {
  static_mempool memory{4u << 20, "rl factory"};
  building_mesh shape{6};

  void SetUp() override {
    renderer_fixture::SetUp();
    ASSERT_TRUE(rl_compound_mesh_instance_pool().init(&memory));
    ASSERT_TRUE(rl_deformable_mesh_instance_pool().init(&memory));
    ASSERT_TRUE(rl_fp_kdtree_pool().init(&memory));
  }
  // The hooks are global, so a decal maker installed by one test would still be called in the next
  // if they were not set back here. The pools are reset while the arena behind them is still
  // alive, since members are destroyed only after TearDown.
  void TearDown() override {
    rl_compound_render_hooks_get() = rl_compound_render_hooks{};
    rl_decal_hooks_get() = rl_decal_hooks{};
    rl_compound_mesh_instance_pool().reset();
    rl_deformable_mesh_instance_pool().reset();
    rl_fp_kdtree_pool().reset();
    renderer_fixture::TearDown();
  }
};

// Init accepts parts whose LOD the mesh does not have. With no part left to measure, the refresh
// falls back to centre 0 and half extents 1 instead of an empty or inverted box.
TEST_F(compounds, without_a_valid_part_the_bounds_are_the_unit_box_and_bad_indices_are_ignored) {
  rl_compound_mesh_instance* c = rl_compound_mesh_instance::create();
  std::vector<rl_part_description> d = row_of_chunks(3);
  for (rl_part_description& p : d) p.lod = 40;  // not in the mesh
  ASSERT_TRUE(rl_compound_mesh_instance_init(c, &shape.mesh, &shape.map, d.data(), 3));
  rl_compound_mesh_instance_refresh_bounds(c);
  EXPECT_FLOAT_EQ(c->local_bounds.centre.x, 0.0f);
  EXPECT_FLOAT_EQ(c->local_bounds.half_extents.x, 1.0f);
  EXPECT_FLOAT_EQ(c->local_bounds.half_extents.z, 1.0f);

  // With three parts the valid indices are 0 to 2. The list has one below, one equal to the count
  // and one good index last, so a bad entry must be skipped and not end the walk.
  const int16_t bad[] = {-1, 3, 1};
  rl_compound_mesh_instance_set_part_visibility(c, bad, 3, false);
  EXPECT_TRUE(c->parts[0].flags & RL_PART_SHOWN);
  EXPECT_FALSE(c->parts[1].flags & RL_PART_SHOWN);
  EXPECT_TRUE(c->parts[2].flags & RL_PART_SHOWN);
  c->release();
}

TEST_F(compounds, queries_keep_only_filtered_parts_up_to_the_maximum) {
  rl_compound_mesh_instance* c = rl_compound_mesh_instance::create();
  std::vector<rl_part_description> d = row_of_chunks(6);
  ASSERT_TRUE(rl_compound_mesh_instance_init(c, &shape.mesh, &shape.map, d.data(), 6));
  c->set_position({100, 0, 0});  // the query is placed in the world
  rl_part_query q;
  q.position = {100, 0, 0};
  // The box is relative to the query's position. Parts stand 2 apart, so the six lie at x = 0 to
  // 10 from the instance and -1 to 11 takes in them all.
  q.box_min = {-1, -1, -1};
  q.box_max = {11, 1, 1};
  int32_t out[8];
  EXPECT_EQ(c->query_parts(out, 8, q), 6);
  // The return value is the number written, not the number found: six parts match but only two
  // fit.
  EXPECT_EQ(c->query_parts(out, 2, q), 2);
  // A part is kept when the function's result equals filter_value. Here it returns 1 for parts 4
  // and 5 and 0 for the others, so two of the six remain.
  q.filter_value = 1;
  q.function = [](void*, int32_t part) { return int32_t(part >= 4); };
  ASSERT_EQ(c->query_parts(out, 8, q), 2);
  EXPECT_GE(out[0], 4);
  EXPECT_GE(out[1], 4);
  c->release();
}

// Decals made by the test's maker.
std::vector<rl_decal*> g_made;
// The decal deletes itself on release, so it has to come from new, and pointers left in g_made
// must not be followed after that.
struct test_decal final : rl_decal {
  void release() override { delete this; }
};

TEST_F(compounds, an_effect_touching_three_parts_makes_three_decals_in_one_group) {
  rl_compound_mesh_instance* c = rl_compound_mesh_instance::create();
  std::vector<rl_part_description> d = row_of_chunks(6);
  ASSERT_TRUE(rl_compound_mesh_instance_init(c, &shape.mesh, &shape.map, d.data(), 6));
  // The maker captures nothing and hands its decals to the test through g_made, which is why that
  // list sits at namespace scope.
  rl_decal_hooks_get().make = [](const decal_request*, const vector3&, const matrix43&) -> rl_decal* {
    g_made.push_back(new test_decal);
    return g_made.back();
  };
  // The request's box covers the parts at x = 2, 4 and 6 and no other.
  decal_request request;
  decal_request_init(&request);
  request.kind = 0;
  request.position = {4, 0, 0};
  // Taken as a full width, 4.4 around x = 4 spans 1.8 to 6.2. That reaches the parts at 2, 4 and 6
  // and stops short of those at 0 and 8.
  request.size_x = 4.4f;
  request.size_y = request.size_z = 0.4f;
  g_made.clear();
  const int32_t group = c->add_material_effect(&request, -1);
  EXPECT_NE(group, -1);
  ASSERT_EQ(g_made.size(), 3u);
  std::vector<int32_t> parts;
  for (rl_decal* decal : g_made) {
    EXPECT_EQ(decal->group_id, group) << "one group";
    EXPECT_EQ(decal->owner, c);
    parts.push_back(decal->effect_id);
  }
  // The order in which parts are visited is not part of the check, so the ids are sorted before
  // comparing. Positions 2, 4 and 6 belong to parts 1, 2 and 3.
  std::sort(parts.begin(), parts.end());
  EXPECT_EQ(parts, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(c->effect_count(), 3);
  c->release();
}

// Adds a one-part deformable instance whose morph covers the whole mesh. Hits are queued with
// add_hit and change the morph's weights only when process_hits runs, so a test reads the weights
// after that call.
struct deformables : compounds {
  rl_deformable_mesh_instance* instance = nullptr;
  rl_morph_instance* morph = nullptr;
  rl_morph_container* container = nullptr;

  void SetUp() override {
    compounds::SetUp();
    instance = rl_deformable_mesh_instance_new();
    ASSERT_NE(instance, nullptr);
    std::vector<rl_part_description> d = row_of_chunks(1);
    ASSERT_TRUE(rl_compound_mesh_instance_init(instance, &shape.mesh, &shape.map, d.data(), 1));
    ASSERT_TRUE(rl_morph_container_pool().init(&memory));
    ASSERT_TRUE(rl_morph_instance_pool().init(&memory));
    container = static_morph(shape.data.vertex_count);  // every vertex of the mesh
    ASSERT_NE(container, nullptr);
    morph = rl_morph_instance_new();
    ASSERT_NE(morph, nullptr);
    morph->container = container;
    instance->set_morph_instance(morph);  // the instance holds the only reference
  }
  void TearDown() override {
    // The instance goes first because it holds the morph, and the morph points at the container.
    // The pools can be reset only once all three are given back.
    if (instance != nullptr) instance->release();
    if (container != nullptr) container->release();
    rl_morph_container_pool().reset();
    rl_morph_instance_pool().reset();
    EXPECT_EQ(rl_deformation_hits_in_use(), 0);
    compounds::TearDown();
  }
  // These are the four corners of the first part's quad, the only part the instance has. The mesh
  // has 24 vertices in all, four for each of its six chunks.
  std::vector<int> weights() const { return {morph->weights, morph->weights + 4}; }

  // Builds a one-target morph by writing it with the tool and reading it back, so the container
  // has the layout the loader produces. The vertex count is a parameter so that a test can make a
  // morph too short for the mesh.
  static rl_morph_container* static_morph(uint32_t vertices) {
    morph_desc desc;
    desc.targets.resize(1);
    desc.targets[0].offsets.assign(vertices, vector3{0, 0, 1});
    std::vector<uint8_t> cpu, gpu;
    morph_write(desc, &cpu, &gpu);
    size_t cpu_at = 0, gpu_at = 0;
    rl_morph_record* record = rl_morph_read(cpu.data(), cpu.size(), &cpu_at, gpu.data(), gpu.size(), &gpu_at);
    rl_morph_container* c = record ? rl_morph_container_new() : nullptr;
    rl_morph_container_attach(c, record);
    return c;
  }
};

TEST_F(deformables, hits_paint_weights_towards_the_cap_and_never_lower_them) {
  // The first part's quad: corners at (+-0.5, +-0.5, 0); a hit at (-0.5, -0.5) reaching 2 covers all four.
  ASSERT_TRUE(rl_deformable_mesh_instance_add_hit(instance, {-0.5f, -0.5f, 0}, 2.0f, 1.0f, 200, -1));
  // The weight is strength times the linear falloff, scaled to 255. At distance 0 that is 255,
  // capped to 200; at distance 1 of 2 it is 127.5, rounded to 128; at the far corner, 1.414 away,
  // it is 0.293 * 255, or 75.
  rl_deformable_mesh_instances_process_hits();
  EXPECT_EQ(weights(), (std::vector<int>{200, 128, 75, 128})) << "the centre corner capped, the rest by distance";
  EXPECT_FALSE(instance->flags & RL_ENTITY_BATCHABLE) << "a dented instance is drawn on its own";
  // A second hit adds to each weight; none goes down.
  const std::vector<int> before = weights();
  ASSERT_TRUE(rl_deformable_mesh_instance_add_hit(instance, {-0.5f, -0.5f, 0}, 2.0f, 0.2f, 255, 0));
  rl_deformable_mesh_instances_process_hits();
  // Strength 0.2 adds 51 at the centre, and 200 + 51 = 251 stays below the cap of 255.
  EXPECT_EQ(weights()[0], 251);
  for (int v = 0; v < 4; ++v) EXPECT_GE(weights()[v], before[v]);
}

TEST_F(deformables, a_cap_of_zero_and_a_vertex_exactly_at_the_radius_leave_the_weights) {
  ASSERT_TRUE(rl_deformable_mesh_instance_add_hit(instance, {-0.5f, -0.5f, 0}, 1.0f, 1.0f, 0, -1));
  // A cap of 0 leaves no room to rise, even at the centre of a full-strength hit.
  rl_deformable_mesh_instances_process_hits();
  EXPECT_EQ(weights(), (std::vector<int>{0, 0, 0, 0}));
  // Corners (0.5, -0.5) and (-0.5, 0.5) lie exactly 1 from the hit.
  ASSERT_TRUE(rl_deformable_mesh_instance_add_hit(instance, {-0.5f, -0.5f, 0}, 1.0f, 1.0f, 255, -1));
  rl_deformable_mesh_instances_process_hits();
  EXPECT_EQ(weights(), (std::vector<int>{255, 0, 0, 0}));
}

TEST_F(deformables, only_a_morph_covering_every_vertex_of_the_mesh_is_uploaded) {
  rl_dynamic_rings_create(&renderer);
  // No hit has been processed in this test, so the weights have to be made before the draw can
  // upload them.
  ASSERT_TRUE(rl_morph_instance_ensure_weights(morph));
  // Moving to a new frame before each draw makes upload_frame tell whether this very draw
  // uploaded.
  ++renderer.frame_count;
  instance->draw(nullptr, nullptr, 0);
  EXPECT_EQ(morph->upload_frame, int64_t{renderer.frame_count});
  EXPECT_NE(morph->upload_offset, -1);

  // One vertex short: its streams would end before the mesh's last vertex.
  rl_morph_container* short_one = static_morph(shape.data.vertex_count - 1);
  morph->container = short_one;
  ++renderer.frame_count;
  instance->draw(nullptr, nullptr, 0);
  EXPECT_NE(morph->upload_frame, int64_t{renderer.frame_count}) << "not uploaded, drawn without its morph";
  // The full container goes back before the short one is released, so the morph never points at a
  // released container.
  morph->container = container;
  short_one->release();
}

TEST_F(deformables, a_vertex_index_past_the_vertex_count_is_refused_and_the_pool_holds_500) {
  shape.indices[0] = 60000;  // past the 24 vertices
  ASSERT_TRUE(rl_deformable_mesh_instance_add_hit(instance, {-0.5f, -0.5f, 0}, 5.0f, 1.0f, 255, -1));
  // With radius 5 the falloff is 0.8 at distance 1, giving 204, and 0.717 at distance 1.414,
  // giving 183.
  rl_deformable_mesh_instances_process_hits();
  EXPECT_EQ(weights(), (std::vector<int>{255, 204, 183, 204})) << "the other indices still reach every corner";

  int added = 0;
  while (rl_deformable_mesh_instance_add_hit(instance, {0, 0, 0}, 1.0f, 0.5f, 255, 0)) ++added;
  // The count reaches the full pool only because processing gave the first hit's record back. A
  // record kept by mistake would make it one less.
  EXPECT_EQ(added, RL_DEFORMATION_HITS);
  rl_deformable_mesh_instances_process_hits();
  EXPECT_EQ(rl_deformation_hits_in_use(), 0);
}

}  // namespace
