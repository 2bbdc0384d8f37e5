// Terrain drawing over the null device: distance bands and level-of-detail selectors, the zone-cell
// register, the material choices of height-mesh pieces and skirts, the terrain passes of the frame
// (far landmarks in the far depth slice, the extra pass without the Direct3D 10 features, nothing
// of the low-detail list before the render world is ready) and the terrain occluders' hidden
// volumes, usefulness and their effect on the frame's visible list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/core/frustum_tests.h"
#include "render/core/rl_render_command.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/object_pool.h"
#include "render/resources/skirt_mesh_instance.h"
#include "render/scene/scene.h"
#include "render/scene/scene_membership.h"
#include "render/scene/terrain_meshes.h"
#include "render/scene/terrain_occluder.h"
#include "render/scene/terrain_renderer.h"
#include "render/terrain/rl_instance.h"
#include "tests/render/render_world_fixture.h"
#include "tools/mesh_writer.h"

namespace {

using render_test::render_world_fixture;

// A lit box mesh of one LOD with buffers on the null device.
rl_mesh* box_mesh(const vector3& min, const vector3& max) {
  mesh_record_desc box;
  mesh_lit_box(min, max, 0, &box);
  memory_sink cpu, gpu;
  byte_writer cw(cpu), gw(gpu);
  if (!mesh_record_write(cw, gw, box)) return nullptr;
  std::vector<uint8_t> c = cpu.bytes(), g = gpu.bytes();
  size_t cp = 0, gp = 0;
  rl_mesh* mesh = rl_mesh_new();
  rl_mesh_create_buffers(mesh, rl_mesh_read_both(c.data(), c.size(), &cp, g.data(), g.size(), &gp));
  return mesh;
}

struct terrain : render_world_fixture {
  bool d3d9 = false;
  rl_terrain_renderer* t = nullptr;
  rl_mesh* mesh = nullptr;
  uint32_t handles[2] = {0xFFFF0FFFu, 0xFFFF0FFEu};
  rl_material_map* map = nullptr;
  std::vector<rl_base_object*> made;

  void SetUp() override {
    render_world_fixture::SetUp();
    t = rl_terrain_renderer_get();
    ASSERT_NE(t, nullptr);
    mesh = box_mesh({-5, -1, -5}, {5, 1, 5});
    map = rl_material_map_new(handles, 2);
    ASSERT_NE(map, nullptr);
  }
  void TearDown() override {
    for (rl_base_object* o : made) o->release();
    rl_material_map_release(map);
    rl_mesh_release(mesh);
    render_world_fixture::TearDown();
  }

  rl_height_mesh_instance* height_piece(const vector3& at) {
    rl_height_mesh_instance* p = rl_height_mesh_instance::create();
    p->set_mesh(mesh);
    p->set_material_map(map);
    bounding_volume b;
    bbox_to_bounding_volume({-1, -1, -1}, {1, 1, 1}, b);
    p->set_local_bounds(b);
    p->set_position(at);
    rl_scene_entity_moved(p);
    made.push_back(p);
    return p;
  }
  template <typename T>
  T* lod_piece(const vector3& at) {
    T* p = T::create();
    p->init(mesh, map, 0);
    p->set_mesh_bounds(mesh);
    p->set_position(at);
    rl_scene_entity_moved(p);
    made.push_back(p);
    return p;
  }
  // Indexed draws, the visibility query boxes (one draw under each query) aside.
  int draws() const {
    return int(gfx->log_text(gfx_op::draw_indexed).size()) - int(gfx->log_text(gfx_op::begin_query).size());
  }
};

bool in(const rl_terrain_band<RL_TERRAIN_BAND_CAPACITY>& band, const rl_scene_entity* e) {
  return std::find(band.entries, band.entries + band.count, e) != band.entries + band.count;
}

TEST_F(terrain, pieces_fall_in_distance_bands_with_their_selectors) {
  struct {
    float distance;
    int band;
    int selector;
  } cases[] = {{100, 0, 0}, {200, 1, 1}, {300, 2, 2}, {139, 0, 0}, {250, 1, 1}};
  std::vector<rl_height_mesh_instance*> pieces;
  t->begin_frame();
  for (const auto& c : cases) {
    pieces.push_back(height_piece({0, 0, c.distance + 1.0f}));  // the box's near face at the distance
    t->height_input.add(pieces.back());
  }
  t->classify({0, 0, 0});
  for (size_t i = 0; i < pieces.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(pieces[i]->material_variant, c.selector) << c.distance;
    EXPECT_EQ(in(t->near_band, pieces[i]), c.band == 0) << c.distance;
    EXPECT_EQ(in(t->middle_band, pieces[i]), c.band == 1) << c.distance;
    EXPECT_EQ(in(t->far_band, pieces[i]), c.band == 2) << c.distance;
  }
  // Nearest first within each band.
  EXPECT_EQ(t->near_band.entries[0], pieces[0]);

  // A full band drops the piece but still sets its selector.
  t->band_capacity = 1;
  rl_height_mesh_instance* extra = height_piece({0, 0, 90});
  rl_height_mesh_instance* dropped = height_piece({0, 0, 120});
  t->begin_frame();
  t->height_input.add(extra);
  t->height_input.add(dropped);
  dropped->material_variant = 2;
  t->classify({0, 0, 0});
  EXPECT_EQ(t->near_band.count, 1);
  EXPECT_EQ(t->near_band.entries[0], extra);
  EXPECT_EQ(dropped->material_variant, 0);
  t->band_capacity = RL_TERRAIN_BAND_CAPACITY;
}

TEST(terrain_values, zone_cells_and_map_entries) {
  const struct {
    float x;
    float cell;
  } cells[] = {{1022, 10}, {-1, 7}, {511, 9}, {0, 8}, {-4088, 0}};
  for (const auto& c : cells) {
    float out[4];
    rl_zone_cell_constant({c.x, c.x, c.x}, out);
    EXPECT_EQ(out[0], c.cell) << c.x;
    EXPECT_EQ(out[2], c.cell) << c.x;
    EXPECT_EQ(out[3], 0.0f);
  }
  const struct {
    int material, selector, entry;
  } entries[] = {{2, 0, 0}, {2, 1, 1}, {2, 2, 1}, {0, 0, 0}, {1, 2, 1}, {4, 0, 4}, {4, 1, 4}, {4, 2, 4}, {3, 2, 3}};
  for (const auto& e : entries)
    EXPECT_EQ(rl_height_mesh_map_entry(e.material, e.selector), e.entry) << e.material << " " << e.selector;
}

TEST_F(terrain, skirts_pick_their_material_refuse_bad_lists_and_submit_one_entry) {
  const uint32_t three[3] = {1, 2, 3};
  const rl_terrain_material_list list{three, 3}, empty{three, 0}, none{nullptr, 2};
  rl_skirt_mesh_instance* skirt = rl_skirt_mesh_instance::create();
  ASSERT_NE(skirt, nullptr);
  made.push_back(skirt);
  skirt->init(mesh, nullptr, 0);
  EXPECT_FALSE(rl_skirt_mesh_instance_configure(skirt, &empty, false));
  EXPECT_FALSE(rl_skirt_mesh_instance_configure(skirt, &none, false));
  EXPECT_FALSE(rl_skirt_mesh_instance_configure(skirt, nullptr, false));
  skirt->material_variant = -1;
  EXPECT_FALSE(rl_skirt_mesh_instance_configure(skirt, &list, false));
  EXPECT_EQ(skirt->terrain_materials, nullptr);
  EXPECT_EQ(skirt->material_entry(), -1);

  skirt->material_variant = 0;
  rl_terrain_material_list record = list;
  ASSERT_TRUE(rl_skirt_mesh_instance_configure(skirt, &record, false));
  // The creator's record is cleared when its terrain piece goes, while the skirt waits for the
  // render thread's hand-off: the skirt's list stays whole.
  record = rl_terrain_material_list{};
  EXPECT_EQ(skirt->material_entry(), 0);
  ASSERT_NE(skirt->terrain_materials->handles, nullptr);
  EXPECT_EQ(skirt->flags & RL_ENTITY_BATCHABLE, 0);
  skirt->material_variant = 7;
  EXPECT_EQ(skirt->material_entry(), 2);
  ASSERT_TRUE(rl_skirt_mesh_instance_configure(skirt, &list, true));
  EXPECT_NE(skirt->flags & RL_ENTITY_BATCHABLE, 0);

  rl_draw_entry entries[2];
  rl_draw_entry_buffer buffer{entries, 2, 1};
  skirt->submit_batched(nullptr, &buffer);
  EXPECT_EQ(buffer.count, 2);
  EXPECT_EQ(entries[1].argument, 0);
  EXPECT_EQ(entries[1].depth, RL_SKIRT_ENTRY_DEPTH);
  skirt->submit_batched(nullptr, &buffer);  // full: dropped, the count stays within the buffer
  EXPECT_EQ(buffer.count, 2);

  // The skirt draws its geometry with the skirt shaders and the zone-cell register.
  skirt->set_position({-1, 0, 1022});
  gfx->clear_log();
  skirt->draw_default(nullptr, nullptr, 0, 0);
  EXPECT_EQ(draws(), 1);
  std::vector<std::string> constants = gfx->log_text(gfx_op::set_vs_float_constants);
  EXPECT_NE(std::find_if(constants.begin(), constants.end(),
                         [](const std::string& s) { return s.find(" 52 1 7 8 10 0") != std::string::npos; }),
            constants.end());
}

// The landmarks come from the visibility manager's landmark pass, culled by the far frustum.
TEST_F(terrain, landmarks_beyond_the_far_frustum_are_not_drawn) {
  switches_off();
  lod_piece<rl_landmark_lod_mesh_instance>({0, 0, 3000});
  frame();
  EXPECT_EQ(t->last_far_pass.drawn, 0);
}

TEST_F(terrain, far_landmarks_draw_in_the_far_slice_with_near_at_far_minus_twenty) {
  switches_off();
  // Beyond the far plane, inside the far frustum (second far) the landmark pass culls with.
  lod_piece<rl_landmark_lod_mesh_instance>({0, 0, 800});
  frame();
  rl_camera* camera = render_world_main_camera();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(t->last_far_pass.drawn, 1);
  EXPECT_FLOAT_EQ(t->last_far_pass.near_distance, camera->far_distance - 20.0f);
  EXPECT_FLOAT_EQ(t->last_far_pass.far_distance, 8192.0f);
  EXPECT_FLOAT_EQ(t->last_far_pass.depth_min, 0.9921875f);
  EXPECT_FLOAT_EQ(t->last_far_pass.depth_max, 1.0f);
  EXPECT_LT(camera->near_distance, camera->far_distance - 20.0f);  // restored
}

TEST_F(terrain, the_low_detail_list_waits_for_the_render_world) {
  switches_off();
  lod_piece<rl_low_lod_mesh_instance>({0, 0, 60});
  rl_render_world_ready = 0;
  frame();
  EXPECT_EQ(draws(), 0);
  rl_render_world_ready = 1;
  gfx->clear_log();
  frame();
  EXPECT_EQ(draws(), 1);  // the opaque pass only, not the depth pre-pass
}

TEST_F(terrain, near_pieces_draw_in_the_depth_and_opaque_passes) {
  switches_off();
  rl_height_mesh_instance* p = height_piece({0, 0, 60});
  frame();
  EXPECT_EQ(t->near_band.count, 1);
  EXPECT_EQ(p->material_variant, 0);
  EXPECT_EQ(draws(), 2);
}

struct terrain_d3d9 : terrain {
  void SetUp() override {
    cf_init(build_paths::data_dir().c_str());
    rl_device_choice& choice = rl_device_choice_get();
    choice = rl_device_choice{};
    choice.null_device = true;
    choice.d3d10_enabled = false;
    ASSERT_TRUE(render_world_init(rl_display_settings{})) << thread_scratch_text();
    renderer = rl_renderer::instance();
    device = renderer->main_device;
    ASSERT_FALSE(device->supports_d3d10_features());
    gfx = static_cast<gfx_null_device*>(static_cast<rl_gfx_device*>(device)->gfx());
    scene = render_world_scene();
    scene_renderer = rl_scene_renderer_of(scene);
    rl_state_set_screen_size(device->width(), device->height());
    game_camera() = game_camera_record{};
    game_camera().far_distance = 200.0f;
    render_world_reset_requests();
    gfx->set_logging(true);
    gfx->clear_log();
    t = rl_terrain_renderer_get();
    mesh = box_mesh({-5, -1, -5}, {5, 1, 5});
    map = rl_material_map_new(handles, 2);
  }
};

TEST_F(terrain_d3d9, the_extra_pass_draws_the_low_detail_list) {
  switches_off();
  lod_piece<rl_low_lod_mesh_instance>({0, 0, 60});
  rl_height_mesh_instance* p = height_piece({0, 0, 40});
  frame();
  std::vector<std::string> s = steps();
  EXPECT_NE(std::find(s.begin(), s.end(), "terrain 2"), s.end());
  // The height piece in the depth and opaque passes; the low-detail piece in the extra pass only.
  EXPECT_EQ(draws(), 3);
  EXPECT_EQ(p->material_variant, 0);
}

TEST_F(terrain, a_low_detail_piece_hidden_and_shown_while_the_render_thread_draws_moves_at_the_hand_off) {
  rl_scene_install_command_handlers();
  rl_instance* record = rl_instance_create(RL_INSTANCE_LOW_LOD, mesh, map, {0, 0, 40}, matrix33{});
  ASSERT_NE(record, nullptr);
  record->box_min = {-5, -1, -5};
  record->box_max = {5, 1, 5};
  rl_instance_commit(record);
  rl_scene_entity* piece = dynamic_cast<rl_low_lod_mesh_instance*>(record->drawn);
  ASSERT_NE(piece, nullptr);
  rl_partition_system* low_detail = scene->partitions[RL_SCENE_PARTITION_LOW_LOD];
  EXPECT_EQ(piece->partition, low_detail);

  rl_render_commands_set_deferred(true);
  rl_instance_set_hidden(record, true);
  EXPECT_EQ(piece->partition, low_detail) << "the render thread may be walking the partition";
  EXPECT_EQ(piece->flags & RL_ENTITY_NOT_DRAWN, 0) << "nor is its flag word written under it";
  rl_run_render_commands();
  EXPECT_EQ(piece->partition, nullptr);

  rl_render_commands_set_deferred(true);
  rl_instance_set_hidden(record, false);
  EXPECT_EQ(piece->partition, nullptr);
  rl_run_render_commands();
  EXPECT_EQ(piece->partition, low_detail);

  // Hidden, then released within one frame: out of the partition and back in its pool.
  const uint32_t free_before = rl_low_lod_mesh_instance_pool().available();
  rl_render_commands_set_deferred(true);
  rl_instance_set_hidden(record, true);
  rl_instance_destroy(record);
  EXPECT_EQ(rl_low_lod_mesh_instance_pool().available(), free_before);
  rl_run_render_commands();
  EXPECT_EQ(rl_low_lod_mesh_instance_pool().available(), free_before + 1);
}

// ---- occluders ----

rl_terrain_occluder* wall(std::vector<rl_base_object*>& made, float bottom, float top, float x0, float z0, float x1,
                          float z1) {
  rl_terrain_occluder* o = rl_terrain_occluder::create();
  if (o == nullptr) return nullptr;
  const float record[6] = {bottom, top, x0, z0, x1, z1};
  rl_terrain_occluder_setup(o, record);
  made.push_back(o);
  return o;
}

TEST_F(terrain, an_occluder_hides_the_volume_behind_it_from_the_viewpoint) {
  // The rectangle stands in the plane z = 0 from x 0 to 10, y 0 to 10.
  rl_terrain_occluder* o = wall(made, 0, 10, 0, 0, 10, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(scene->occluder_count, 1);
  o->update({5, 5, 20});
  const struct {
    vector3 p;
    bool hidden;
  } front[] = {{{5, 5, -10}, true},   {{5, -50, -10}, true},  // no plane along the lower edge
               {{5, 30, -10}, false}, {{-20, 5, -10}, false}, {{30, 5, -10}, false}, {{5, 5, 10}, false}};
  for (const auto& c : front)
    EXPECT_EQ(view_frustum_contains_point(c.p, o->hidden), c.hidden) << c.p.x << " " << c.p.y << " " << c.p.z;
  o->update({5, 5, -20});
  EXPECT_TRUE(view_frustum_contains_point({5, 5, 10}, o->hidden));
  EXPECT_FALSE(view_frustum_contains_point({5, 5, -10}, o->hidden));
}

TEST_F(terrain, another_rectangle_is_hidden_by_its_upper_corners_through_the_occluder_slots) {
  rl_terrain_occluder* o = wall(made, 0, 10, 0, 0, 10, 0);
  ASSERT_NE(o, nullptr);
  o->update({5, 5, 20});
  // The others are never updated: their corners come from their shape fields.
  const struct {
    float bottom, top, x0, z0, x1, z1;
    bool hides, partly;
  } cases[] = {{-100, 2, 2, -10, 8, -10, true, false},    // both upper corners behind it
               {0, 2, 5, -10, 40, -10, false, true},      // one beyond the side plane
               {0, 2, -40, -10, 5, -10, false, true},     // the other one beyond the other side
               {0, 30, 2, -10, 8, -10, false, false},     // lower corners hidden, upper ones above
               {0, 2, 2, 10, 8, 10, false, false},        // in front of it
               {0, 2, -40, -10, 40, -10, false, false}};  // wider than the volume on both sides
  for (const auto& c : cases) {
    const rl_occluder* other = wall(made, c.bottom, c.top, c.x0, c.z0, c.x1, c.z1);
    ASSERT_NE(other, nullptr);
    const rl_occluder& slots = *o;
    EXPECT_EQ(slots.hides_other_occluder(*other), c.hides) << c.x0 << " " << c.x1 << " " << c.top << " " << c.z0;
    EXPECT_EQ(slots.partly_hides_other_occluder(*other), c.partly)
        << c.x0 << " " << c.x1 << " " << c.top << " " << c.z0;
  }
}

TEST_F(terrain, occluders_made_cloned_and_released_while_the_render_thread_draws_change_the_list_at_the_hand_off) {
  rl_scene_install_command_handlers();
  rl_render_commands_set_deferred(true);
  rl_terrain_occluder* o = wall(made, 0, 10, 0, 0, 10, 0);
  ASSERT_NE(o, nullptr);
  rl_terrain_occluder* copy = o->clone(nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(scene->occluder_count, 0) << "the render thread may be walking the list";
  EXPECT_EQ(o->list_index, -1);
  rl_run_render_commands();
  ASSERT_EQ(scene->occluder_count, 2);
  EXPECT_EQ(scene->occluders[o->list_index], o);
  EXPECT_EQ(scene->occluders[copy->list_index], copy);

  // Released while deferred: still listed and whole until the hand-off.
  rl_render_commands_set_deferred(true);
  copy->release();
  EXPECT_EQ(scene->occluder_count, 2);
  EXPECT_EQ(copy->x1, 10.0f);
  rl_run_render_commands();
  ASSERT_EQ(scene->occluder_count, 1);
  EXPECT_EQ(scene->occluders[0], o);
  EXPECT_EQ(o->list_index, 0);

  // Made and released within one frame: never left in the list.
  rl_render_commands_set_deferred(true);
  rl_terrain_occluder* brief = rl_terrain_occluder::create();
  ASSERT_NE(brief, nullptr);
  brief->release();
  rl_run_render_commands();
  EXPECT_EQ(scene->occluder_count, 1);
}

TEST_F(terrain, sectors_by_their_bounds_refine_changes_nothing_and_a_clone_hides_the_same) {
  rl_terrain_occluder* o = wall(made, 0, 10, 0, 0, 10, 0);
  o->update({5, 5, 20});
  // A sector's bounds: centre and radius with the box of its half extents.
  auto sector = [](const vector3& centre, float half) {
    bounding_volume b;
    bbox_to_bounding_volume(centre - vector3{half, half, half}, centre + vector3{half, half, half}, b);
    return b;
  };
  const struct {
    bounding_volume bounds;
    bool hides, may_hide;
  } cases[] = {{sector({5, 4, -10}, 1), true, true},       // wholly behind
               {sector({0, 5, -10}, 3), false, true},      // across the edge plane
               {sector({5, 5, 10}, 1), false, false},      // in front
               {sector({-30, 5, -10}, 2), false, false}};  // beside it
  for (const auto& c : cases) {
    EXPECT_EQ(o->hides_sector(c.bounds), c.hides) << c.bounds.centre.x << " " << c.bounds.centre.z;
    EXPECT_EQ(o->may_hide_sector(c.bounds), c.may_hide) << c.bounds.centre.x << " " << c.bounds.centre.z;
  }

  rl_terrain_occluder* other = wall(made, 0, 30, -5, -20, 40, -20);
  const view_frustum before = o->hidden;
  o->refine_against(*other);
  EXPECT_EQ(std::memcmp(&before, &o->hidden, sizeof before), 0);

  const int32_t listed = scene->occluder_count;
  rl_terrain_occluder* copy = o->clone(other);
  ASSERT_NE(copy, nullptr);
  made.push_back(copy);
  EXPECT_EQ(scene->occluder_count, listed + 1);
  EXPECT_FALSE(copy->built);
  EXPECT_EQ(copy->x1, 10.0f);
  EXPECT_EQ(copy->top, 10.0f);
  EXPECT_EQ(copy->world_bounds.centre.x, o->world_bounds.centre.x);
  EXPECT_EQ(copy->world_bounds.radius, o->world_bounds.radius);
  EXPECT_EQ(copy->flags & RL_ENTITY_BOUNDS_DIRTY, 0);
  copy->update({5, 5, 20});
  for (const auto& c : cases) EXPECT_EQ(copy->hides_sector(c.bounds), c.hides);

  // With the pool empty a clone is null.
  while (rl_terrain_occluder* more = rl_terrain_occluder::create()) made.push_back(more);
  EXPECT_EQ(o->clone(nullptr), nullptr);
}

TEST_F(terrain, usefulness_needs_five_hundred_square_units_facing_the_camera) {
  rl_terrain_occluder* small = wall(made, 0, 10, 0, 0, 10, 0);
  small->update({5, 10, 20});
  EXPECT_FALSE(small->is_useful({5, 10, 20}));                // area 100 head on
  rl_terrain_occluder* big = wall(made, 0, 20, 0, 0, 30, 0);  // area 600
  big->update({0, 0, 0});
  // The camera in the plane y = 20 of the upper edge, at angle a from the normal: |n . d| = cos a.
  const struct {
    float cosine;
    bool useful;
  } cases[] = {{1.0f, true}, {0.84f, true}, {0.83f, false}, {0.2f, false}};
  for (const auto& c : cases) {
    const float s = std::sqrt(1.0f - c.cosine * c.cosine);
    const vector3 eye{15.0f + 50.0f * s, 20.0f, 50.0f * c.cosine};
    EXPECT_EQ(big->is_useful(eye), c.useful) << c.cosine;
  }
}

TEST_F(terrain, an_entity_behind_a_useful_occluder_leaves_the_visible_list_in_the_same_frame) {
  switches_off();
  wall(made, -10, 20, -30, 50, 30, 50);
  render_test::probe* hidden = add_probe(1, {0, 2, 100});
  render_test::probe* shown = add_probe(2, {0, 2, 30});
  frame();
  rl_scene_entity** begin = scene_renderer->visible.entities;
  rl_scene_entity** end = begin + scene_renderer->visible.count;
  EXPECT_EQ(std::find(begin, end, hidden), end);
  EXPECT_NE(std::find(begin, end, shown), end);
}

}  // namespace
