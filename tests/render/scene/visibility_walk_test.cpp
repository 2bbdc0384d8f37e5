// The visibility pass's walk against brute force on random scenes: every entity's view mask and the
// output list must be what testing each entity against every view gives, with the tree's plane
// masks, its containment and the sectors' entity arrays in play, before and after entities move
// and leave (their buckets stale, then packed again) and after their flags change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/matrix.h"
#include "render/core/camera.h"
#include "render/core/frustum.h"
#include "render/core/frustum_tests.h"
#include "render/scene/scene.h"
#include "render/scene/scene_renderer.h"
#include "render/scene/visibility.h"
#include "tests/render/partition_fixture.h"

namespace {

struct scene_case {
  uint32_t seed;
  int count;
  int32_t depth_limit;
  bool shadow_view;
  // The camera stands inside the root square's east edge looking out, where entities outside the
  // square sit in the root sector.
  bool at_the_edge;
  // Views derived from the main one: an outline layer (mask only) and the overlay pair (spheres).
  bool outline_layer;
  bool overlay;
  // Dense enough that whole subtrees lie inside every view: their cells share one plane-mask record.
  bool shares_masks;
};

constexpr scene_case CASES[] = {
    {11, 1500, RL_QUADTREE_DEPTH_LIMIT, false, false, false, false, false},
    {12, 1500, RL_QUADTREE_DEPTH_LIMIT, true, false, false, false, false},
    {13, 2500, 7, true, false, false, false, false},
    {14, 800, 4, false, false, false, false, false},
    {15, 1200, RL_QUADTREE_DEPTH_LIMIT, true, true, false, false, false},
    {21, 3000, RL_QUADTREE_DEPTH_LIMIT, false, false, false, false, true},
    {22, 3000, RL_QUADTREE_DEPTH_LIMIT, false, false, true, false, true},
    {23, 3000, RL_QUADTREE_DEPTH_LIMIT, true, false, true, false, true},
    {24, 3000, RL_QUADTREE_DEPTH_LIMIT, false, false, true, true, false},
    {25, 2000, 6, true, false, false, true, false},
};

struct random_numbers {
  uint32_t state;
  float unit() {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
  }
  float range(float low, float high) { return low + (high - low) * unit(); }
};

int sectors_holding_entities(const rl_quadtree_sector* s) {
  if (s == nullptr) return 0;
  int count = s->ring != nullptr ? 1 : 0;
  for (const rl_quadtree_sector* child : s->children) count += sectors_holding_entities(child);
  return count;
}

struct visibility_walk : render_test::partition_fixture {
  rl_scene* scene = nullptr;
  rl_camera* camera = nullptr;
  std::vector<rl_scene_entity*> storage;
  rl_entity_list output;

  void release_partitions() override {
    if (scene != nullptr) scene->release();
    scene = nullptr;
    if (camera != nullptr) camera->release();
    camera = nullptr;
  }

  void build(const scene_case& c) {
    scene = rl_scene_new();
    ASSERT_NE(scene, nullptr);
    for (rl_partition_system*& p : scene->partitions) p = rl_quadtree_new();
    static_cast<rl_quadtree*>(scene->partitions[RL_SCENE_PARTITION_ENTITIES])->depth_limit = c.depth_limit;
    random_numbers r{c.seed};
    const float centre_x = c.at_the_edge ? RL_QUADTREE_HALF_SIZE : 0.0f;
    for (int i = 0; i < c.count; ++i) {
      // Mostly small entities, some large enough to stay in the upper sectors.
      const float half = r.unit() < 0.1f ? r.range(5.0f, 60.0f) : r.range(0.2f, 3.0f);
      const vector3 at{centre_x + r.range(-700.0f, 700.0f), r.range(-20.0f, 60.0f), r.range(-700.0f, 700.0f)};
      rl_scene_entity* e = entity(at, half);
      e->kind = RL_KIND_INSTANCE;
      if (r.unit() < 0.5f) e->set_flags(uint16_t(e->flags | RL_ENTITY_INSTANCE_A));  // seen by the shadow view
      if (r.unit() < 0.3f)
        e->set_render_flags(uint16_t(e->render_flags | 0x01));  // seen by the view derived from the main one
      if (c.outline_layer && r.unit() < 0.3f)
        e->set_render_flags(uint16_t(e->render_flags | 0x20));  // in outline layer 1
      if (c.overlay && r.unit() < 0.3f)
        e->set_render_flags(uint16_t(e->render_flags | 0x100));  // seen by the first overlay view
      rl_scene_add_entity(scene, e);
    }
    camera = rl_camera_new();
    ASSERT_NE(camera, nullptr);
    const vector3 eye{centre_x + (c.at_the_edge ? -300.0f : r.range(-300.0f, 300.0f)), r.range(2.0f, 80.0f),
                      r.range(-300.0f, 300.0f)};
    const float heading = c.at_the_edge ? 0.0f : r.range(0.0f, 6.2831853f);
    const vector3 forward{c.at_the_edge ? 1.0f : std::sin(heading), r.range(-0.4f, 0.1f),
                          c.at_the_edge ? 0.0f : std::cos(heading)};
    matrix33 orientation;
    matrix33_from_forward_up(orientation, vector3_normalized(forward), vector3{0.0f, 1.0f, 0.0f});
    camera->set_position(eye);
    camera->transform.orientation = orientation;
    camera->near_distance = 0.1f;
    camera->far_distance = 600.0f;
    view_frustum_build_fov(camera->frustum, orientation, eye, 90.0f, 60.0f, 0.1f, 600.0f);
    view_frustum_build_fov(camera->far_frustum, orientation, eye, 90.0f, 60.0f, 0.1f, 1500.0f);
    rl_visibility_manager* m = rl_visibility_manager_of(scene);
    ASSERT_NE(m, nullptr);
    rl_visibility_set_frustums(m, camera);
    if (c.shadow_view) {
      // A box-shaped caster volume looking down on part of the scene.
      view_frustum volume;
      matrix33 down;
      matrix33_from_forward_up(down, vector3{0.0f, -1.0f, 0.0f}, vector3{0.0f, 0.0f, 1.0f});
      view_frustum_build_ortho(volume, eye + vector3{100.0f, 200.0f, 50.0f}, down, 0.0f, 400.0f, 250.0f, 150.0f);
      plane planes[VIEW_FRUSTUM_MAX_PLANES];
      for (int32_t i = 0; i < volume.plane_count; ++i) planes[i] = {volume.planes[i].normal, volume.planes[i].d};
      rl_visibility_set_shadow_volume(m, 0, planes, volume.plane_count);
    }
    if (c.outline_layer) scene->outline_layers[1] = 1;
    if (c.overlay) {
      scene->overlay = rl_scene_overlay{};
      scene->overlay.enabled = 1;
      scene->overlay.first = 150.0f;
    }
    storage.assign(size_t(c.count) + 16, nullptr);
    output.entities = storage.data();
    output.capacity = int32_t(storage.size());
    m->outputs[RL_LIST_INSTANCES] = &output;
  }

  rl_quadtree* tree(int slot) const { return dynamic_cast<rl_quadtree*>(scene->partitions[slot]); }

  std::vector<const rl_partition_item*> all_record_arrays() const {
    std::vector<const rl_partition_item*> out;
    for (int slot = 0; slot < RL_SCENE_PARTITION_COUNT; ++slot) render_test::record_arrays(tree(slot)->root, out);
    return out;
  }

  // The hand-off's step: the out-of-date buckets packed again.
  void pack() {
    for (int slot = 0; slot < RL_SCENE_PARTITION_COUNT; ++slot) rl_quadtree_pack_stale(tree(slot));
  }

  // Runs the pass and compares it with brute force over the entities still in the scene. The walk
  // runs while the main thread writes into the records: it must leave every array where it was.
  void expect_brute_force(const char* when) {
    rl_visibility_manager* m = rl_visibility_manager_of(scene);
    output.count = 0;
    const std::vector<const rl_partition_item*> arrays = all_record_arrays();
    m->compute(scene, camera);
    EXPECT_EQ(all_record_arrays(), arrays) << when << ": the walk moved a record array";
    ASSERT_NE(m->main_view, RL_VIEW_ABSENT);
    const uint32_t all = (1u << m->view_count) - 1u;
    const uint32_t main_bit = m->views[m->main_view].bit;
    std::vector<const rl_scene_entity*> expected;
    int mismatched = 0;
    for (const auto& owned : entities) {
      rl_scene_entity* e = owned.get();
      if (e->partition == nullptr) continue;
      rl_scene_entity_refresh_world_bounds(e);
      const uint32_t mask = rl_visibility_test_views(m, e->world_bounds, all, e->flags, e->render_flags, 0);
      const bool in_frustum = !view_frustum_sphere_box_outside(e->world_bounds, camera->frustum);
      ASSERT_EQ((mask & main_bit) != 0, in_frustum);
      if (mask != 0) expected.push_back(e);
      // Entities of sectors the walk did not reach keep the mask of the frame that last saw them.
      const uint32_t got = e->visible_stamp == m->frame_stamp ? e->layer_mask : 0u;
      if (got != mask && ++mismatched <= 5)
        ADD_FAILURE() << when << ": entity at (" << e->transform.position.x << ", " << e->transform.position.y << ", "
                      << e->transform.position.z << ") got mask " << got << ", brute force " << mask;
    }
    EXPECT_EQ(mismatched, 0) << when;
    std::vector<const rl_scene_entity*> listed(output.entities, output.entities + output.count);
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected) << when << ": " << listed.size() << " listed, " << expected.size() << " expected";
    EXPECT_GT(expected.size(), 20u) << "the scene puts something in view";
  }
};

TEST_F(visibility_walk, random_scenes_see_what_brute_force_sees) {
  for (const scene_case& c : CASES) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed);
    build(c);
    pack();
    expect_brute_force("first frame");
    if (c.shares_masks) {
      // A cell of more records than its sector holds is a subtree's packed run: count its sectors.
      const rl_visibility_manager* m = rl_visibility_manager_of(scene);
      int packed = 0, sectors = 0;
      for (int32_t i = 0; i < m->cell_count; ++i) {
        const rl_vis_cell& cell = m->cells[i];
        const bool run = cell.items != nullptr && cell.item_count > cell.node->entity_count;
        packed += run ? 1 : 0;
        sectors += run ? sectors_holding_entities(cell.node) : 1;
      }
      EXPECT_LT(m->plane_used, sectors) << "sectors below a sector inside every view share their masks";
      EXPECT_GT(packed, 0) << "subtrees inside every view are listed from their buckets' packed records";
    }
    if (c.depth_limit > RL_QUADTREE_PACK_DEPTH + 1) {
      // Small subtrees that a plane cuts are listed whole, their records tested against the open planes.
      const rl_visibility_manager* m = rl_visibility_manager_of(scene);
      int cut_runs = 0;
      for (int32_t i = 0; i < m->cell_count; ++i) {
        const rl_vis_cell& cell = m->cells[i];
        const bool run = cell.items != nullptr && cell.item_count > cell.node->entity_count;
        bool cut = false;
        for (int32_t v = 0; v < m->view_count; ++v)
          cut = cut || ((cell.to_test >> v & 1u) != 0 && cell.planes->bits[v] != 0);
        cut_runs += run && cut ? 1 : 0;
      }
      EXPECT_GT(cut_runs, 0) << "cut subtrees of few records are one cell";
    }
    // A third of the entities move (refiled), a tenth leave the scene; a quarter change the flags
    // the derived and shadow views read (not refiled: their notices keep the sectors' records in step).
    random_numbers flips{c.seed * 5u};
    for (const auto& owned : entities) {
      if (flips.unit() < 0.25f) owned->set_render_flags(uint16_t(owned->render_flags ^ 0x21));
      if (flips.unit() < 0.1f) owned->set_flags(uint16_t(owned->flags ^ RL_ENTITY_INSTANCE_A));
    }
    random_numbers r{c.seed * 7u};
    for (const auto& owned : entities) {
      rl_scene_entity* e = owned.get();
      const float pick = r.unit();
      if (pick < 0.33f) {
        e->set_position(e->transform.position + vector3{r.range(-80.0f, 80.0f), 0.0f, r.range(-80.0f, 80.0f)});
        rl_scene_entity_moved(e);
      } else if (pick < 0.43f) {
        rl_scene_remove_entity(scene, e);
      }
    }
    // Before the hand-off packs them, the stale buckets are walked sector by sector.
    const bool has_buckets = c.depth_limit > RL_QUADTREE_PACK_DEPTH;  // sectors reach depth limit - 1
    EXPECT_EQ(render_test::any_bucket_stale(tree(RL_SCENE_PARTITION_ENTITIES)->root), has_buckets);
    expect_brute_force("after moves and removals, the buckets stale");
    pack();
    EXPECT_FALSE(render_test::any_bucket_stale(tree(RL_SCENE_PARTITION_ENTITIES)->root));
    expect_brute_force("after moves and removals, packed again");
    // Flags changed in the packed records.
    for (const auto& owned : entities)
      if (flips.unit() < 0.25f) owned->set_render_flags(uint16_t(owned->render_flags ^ 0x21));
    expect_brute_force("after flag changes in packed records");
    release_partitions();  // the sectors go back to the pool for the next scene
    entities.clear();
  }
}

// Entities whose spheres or boxes touch the camera's planes to within a few steps of float
// precision, where a plane's value rounds either way: the pass must decide each as brute force does.
TEST_F(visibility_walk, entities_touching_the_planes_see_what_brute_force_sees) {
  constexpr scene_case C{31, 300, RL_QUADTREE_DEPTH_LIMIT, true, false, false, false, false};
  build(C);
  const view_frustum f = camera->frustum;
  const vector3 eye = camera->transform.position;
  const vector3 ahead = vector3_normalized(camera->transform.orientation.forward);
  constexpr float OFFSETS[] = {-1e-3f, -1e-4f, -2e-5f, -4e-6f, 0.0f, 4e-6f, 2e-5f, 1e-4f, 1e-3f};
  random_numbers r{C.seed * 3u};
  for (int32_t p = 0; p < f.plane_count; ++p) {
    const view_frustum_plane& pl = f.planes[p];
    for (int k = 0; k < 30; ++k) {
      // A point ahead of the eye, moved onto the plane.
      const vector3 point = eye + ahead * r.range(2.0f, 580.0f) +
                            vector3{r.range(-150.0f, 150.0f), r.range(-60.0f, 60.0f), r.range(-150.0f, 150.0f)};
      const vector3 on = point - pl.normal * (vector3_dot(pl.normal, point) + pl.d);
      const float half = r.range(0.2f, 4.0f);
      // Out along the normal by the sphere's radius or by the box's reach towards the plane.
      const float box_reach = (std::fabs(pl.normal.x) + std::fabs(pl.normal.y) + std::fabs(pl.normal.z)) * half;
      const float reach = (k % 2) == 0 ? half * std::sqrt(3.0f) : box_reach;
      for (float offset : OFFSETS) {
        rl_scene_entity* e =
            entity(on + pl.normal * (reach + offset * (1.0f + std::fabs(on.x) + std::fabs(on.z))), half);
        e->kind = RL_KIND_INSTANCE;
        rl_scene_add_entity(scene, e);
      }
    }
  }
  storage.assign(entities.size() + 16, nullptr);
  output.entities = storage.data();
  output.capacity = int32_t(storage.size());
  expect_brute_force("entities touching the planes");
  expect_brute_force("the frame after");
}

}  // namespace
