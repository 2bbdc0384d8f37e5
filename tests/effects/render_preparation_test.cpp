#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "base/mempool.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/filters.h"
#include "effects/vfx/particle_manager.h"
#include "effects/vfx/render_preparation.h"
#include "effects/vfx/renderable_filter.h"
#include "render/core/frustum.h"
#include "render/core/rl_render_command.h"
#include "render/resources/light.h"
#include "render/resources/mesh_instance.h"
#include "render/resources/object_pool.h"
#include "render/scene/particle_group.h"
#include "render/scene/particle_passes.h"
#include "render/scene/particle_renderer.h"
#include "render/scene/particles_instance.h"
#include "render/scene/quadtree.h"
#include "render/scene/render_world.h"
#include "render/scene/scene.h"
#include "tests/effects/particle_fixture.h"

namespace {

class render_preparation : public particle_test {
 protected:
  // The emitters' particle renderables come from their pool, as the renderer's start-up makes it.
  std::unique_ptr<uint8_t[]> block_;
  mempool memory_;

  // Every effect counts as in view unless a case sets a view of its own.
  void SetUp() override {
    const size_t size = size_t(RL_PARTICLES_INSTANCE_CAPACITY) * (sizeof(rl_renderable_particles_instance) + 16) + 4096;
    block_.reset(new uint8_t[size]);
    memory_.attach(block_.get(), size, "rl factory", 16);
    ASSERT_TRUE(rl_particles_instance_pool_setup(&memory_)) << thread_scratch_text();
    particle_test::SetUp();
    camera_view_clear();
  }
  void TearDown() override {
    particle_test::TearDown();
    rl_particles_instance_pool_reset();
    camera_view_reset();
    vfx_template_hooks_reset();
    vfx_object_hooks_reset();
    rl_particle_renderer_shutdown();
  }
  // The scene renderer's part after a hand-off: the particle renderer's lists emptied, then every
  // effect's group that is shown in the scene drawn (the scene's own culling left aside).
  static void scene_draw() {
    rl_particle_renderer* pr = rl_particle_renderer::get();
    ASSERT_NE(pr, nullptr);
    rl_particle_renderer_clear_lists(pr);
    for (int32_t k = 0; k < effect_instances_used(); ++k) {
      const effect_instance* e = effect_instance_at(k);
      if (e != nullptr && e->group != nullptr && !e->group->hidden()) rl_particles_group_draw(e->group);
    }
  }
};

// A fade below 1 marks the effect's group and every mesh translucent; a full fade clears it.
TEST_F(render_preparation, a_fade_below_one_marks_the_group_and_the_meshes_translucent) {
  effect_desc desc;
  desc.emitters.push_back(particle_emitter(false, 10.0f, 1.0f));
  desc.meshes.resize(2);
  effect_instance* i = make(load(desc));
  ASSERT_NE(i, nullptr) << thread_scratch_text();
  ASSERT_EQ(i->meshes.count, 2);
  struct fade_case {
    float fade;
    bool translucent;
  };
  for (const fade_case c : {fade_case{0.5f, true}, fade_case{1.0f, false}, fade_case{0.25f, true}}) {
    i->fade_enabled = true;
    i->fade = c.fade;
    effect_instance_prepare_render(i);
    EXPECT_EQ(i->translucent, c.translucent) << c.fade;
    for (const vfx_mesh_slot* m = i->meshes.head; m; m = m->next) EXPECT_EQ(m->translucent, c.translucent) << c.fade;
    ASSERT_NE(i->group, nullptr);
    EXPECT_FLOAT_EQ(i->group->fade, c.fade);
  }
}

// A light whose intensity falls below 0.001 leaves the partition and comes back when it rises.
TEST_F(render_preparation, a_faint_light_leaves_the_partition_and_comes_back) {
  effect_desc desc;
  desc.duration = 2.0f;
  desc.emitters.push_back(particle_emitter(false, 10.0f, 1.0f));
  effect_desc_light light;
  light.intensity.values = {0.0f, 0.0005f, 1.0f, 2.0f};  // 0.0005 at the start, 2 at the end
  light.radius = 6.0f;
  desc.lights.push_back(light);
  effect_instance* i = make(load(desc));
  ASSERT_NE(i, nullptr) << thread_scratch_text();
  ASSERT_EQ(i->light_count, 1);
  const float times[] = {0.0f, 2.0f, 0.0f};
  const bool inside[] = {false, true, false};
  for (int k = 0; k < 3; ++k) {
    i->time = times[k];
    effect_instance_prepare_render(i);
    EXPECT_EQ(i->lights[0].in_partition, inside[k]) << "at " << times[k];
  }
  i->time = 2.0f;
  effect_instance_prepare_render(i);
  EXPECT_FLOAT_EQ(i->lights[0].radius, 6.0f);
  EXPECT_FALSE(i->lights[0].spot) << "type 1 is a point light";
}

// A scene with a light partition and the pools of lights and quadtree sectors, made default for
// the case; the program's default scene comes back afterwards.
struct light_scene {
  static_mempool memory{1u << 20, "effect lights"};
  rl_scene* kept = rl_scene_default();
  rl_scene* scene = nullptr;

  bool build() {
    if (!rl_light_pool().init(&memory) || !rl_quadtree_sector_pool().init(&memory)) return false;
    rl_scene_install_command_handlers();
    scene = rl_scene_new();
    if (scene == nullptr) return false;
    scene->partitions[RL_SCENE_PARTITION_LIGHTS] = rl_quadtree_new();
    rl_scene_set_default(scene);
    return scene->partitions[RL_SCENE_PARTITION_LIGHTS] != nullptr;
  }
  ~light_scene() {
    rl_run_render_commands();
    if (scene != nullptr) scene->release();
    rl_scene_set_default(kept);
    rl_light_pool().reset();
    rl_quadtree_sector_pool().reset();
  }
};

// Each light record gives the instance a renderer light in the scene's light partition: placed,
// coloured (its colour keys read as the loader checked them: time and three floats) and sized by
// the preparation, out of the partition while faint (also when the render
// thread owns it: through the command queue), and back in its pool when the instance goes.
TEST_F(render_preparation, an_effect_light_joins_the_scene_lights_where_the_effect_is) {
  light_scene lights;
  ASSERT_TRUE(lights.build()) << thread_scratch_text();
  rl_partition_system* partition = lights.scene->partitions[RL_SCENE_PARTITION_LIGHTS];
  effect_desc desc;
  desc.duration = 2.0f;
  desc.emitters.push_back(particle_emitter(false, 10.0f, 1.0f));
  effect_desc_light light;
  light.intensity.values = {0.0f, 2.0f, 1.0f, 0.0f};  // 2 at the start, none at the end
  light.colour.values = {0.0f, 1.0f, 0.5f, 0.25f};
  light.position.values = {0.0f, 0.0f, 1.0f, 0.0f};  // a metre above the effect
  light.radius = 9.0f;
  desc.lights.push_back(light);
  const int32_t live = rl_light_live_count();
  effect_instance* i = make(load(desc));
  ASSERT_NE(i, nullptr) << thread_scratch_text();
  rl_light* lamp = i->lights[0].light;
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->partition, partition);
  i->position = {10.0f, 0.0f, -4.0f};
  i->time = 0.0f;
  effect_instance_prepare_render(i);
  EXPECT_EQ(lamp->light_type, RL_LIGHT_POINT);
  EXPECT_EQ(lamp->transform.position.x, 10.0f);
  EXPECT_EQ(lamp->transform.position.y, 1.0f);
  EXPECT_EQ(lamp->transform.position.z, -4.0f);
  EXPECT_EQ(lamp->far_range, 9.0f);
  EXPECT_EQ(lamp->world_bounds.half_extents.x, 9.0f) << "its box reaches the radius";
  EXPECT_EQ(lamp->colour[0], 2.0f);
  EXPECT_EQ(lamp->colour[1], 1.0f);
  EXPECT_EQ(lamp->colour[2], 0.5f);
  EXPECT_EQ(lights.scene->light_count, 1);
  for (const bool deferred : {false, true}) {
    rl_render_commands_set_deferred(deferred);
    i->time = 2.0f;  // faint: out
    effect_instance_prepare_render(i);
    rl_render_commands_set_deferred(false);
    rl_run_render_commands();
    EXPECT_EQ(lamp->partition, nullptr) << "deferred " << deferred;
    EXPECT_EQ(lights.scene->light_count, 0);
    rl_render_commands_set_deferred(deferred);
    i->time = 0.5f;  // lit again: in
    effect_instance_prepare_render(i);
    rl_render_commands_set_deferred(false);
    rl_run_render_commands();
    EXPECT_EQ(lamp->partition, partition) << "deferred " << deferred;
    EXPECT_EQ(lights.scene->light_count, 1);
  }
  destroy(i);
  rl_run_render_commands();
  EXPECT_EQ(rl_light_live_count(), live);
  EXPECT_EQ(lights.scene->light_count, 0);
}

// The parameter block is filled whole only when the emitter instance changed; otherwise only its
// local time and texture animation rate move.
TEST_F(render_preparation, an_unchanged_emitter_keeps_its_parameter_block) {
  effect_desc desc;
  desc.emitters.push_back(particle_emitter(false, 10.0f, 1.0f));
  effect_instance* i = make(load(desc));
  ASSERT_NE(i, nullptr) << thread_scratch_text();
  vfx_emitter_instance* ei = i->emitters.head;
  ASSERT_NE(ei, nullptr);
  ASSERT_TRUE(ei->changed) << "set when the instance is made";
  effect_instance_prepare_render(i);
  EXPECT_FALSE(ei->changed);
  EXPECT_EQ(ei->draw.parameters, &ei->parameters);
  ei->parameters[0][0] = 42.0f;  // a value of the last fill
  ei->local_time = 3.0f;
  ei->texture_anim_rate = 7.0f;
  effect_instance_prepare_render(i);
  EXPECT_EQ(ei->parameters[0][0], 42.0f) << "kept";
  EXPECT_EQ(ei->parameters[VFX_BLOCK_LOCAL_TIME][0], 3.0f);
  EXPECT_EQ(ei->parameters[VFX_BLOCK_ANIMATION][2], 7.0f);
  ei->changed = true;
  effect_instance_prepare_render(i);
  EXPECT_NE(ei->parameters[0][0], 42.0f) << "filled again";
}

// The world wind enters the accelerations only for emitters with weight.
TEST_F(render_preparation, the_world_wind_pushes_only_weighted_parametric_emitters) {
  vfx_filter_instance* wind = vfx_world_wind();
  ASSERT_NE(wind, nullptr);
  wind->orientation = matrix33();  // forward +Z
  wind->parameter1 = 5.0f;
  wind->parameter2 = 0.0f;
  struct wind_case {
    float weight_birth, weight_death;
    float birth_z, death_z;
  };
  for (const wind_case c : {wind_case{0, 0, 1, 2}, wind_case{1, 0, 6, 2}, wind_case{0, 2, 1, 12}}) {
    effect_desc desc;
    effect_desc_emitter e = particle_emitter(false, 10.0f, 1.0f);
    effect_emitter_set(&e, "acceleration_birth", {0, 0, 1});
    effect_emitter_set(&e, "acceleration_death", {0, 0, 2});
    effect_emitter_set(&e, "weight_birth", {c.weight_birth});
    effect_emitter_set(&e, "weight_death", {c.weight_death});
    desc.emitters.push_back(e);
    effect_instance* i = make(load(desc));
    ASSERT_NE(i, nullptr) << thread_scratch_text();
    particle_parameter_block block = {};
    vfx_parameter_block_fill(i->emitters.head, block);
    EXPECT_NEAR(block[4][2], c.birth_z, 1e-5f) << c.weight_birth << " " << c.weight_death;
    EXPECT_NEAR(block[6][2], c.death_z, 1e-5f) << c.weight_birth << " " << c.weight_death;
    EXPECT_EQ(block[4][0], 0.0f);
    destroy(i);
  }
  wind->parameter1 = 0.0f;
}

// The records handed to the renderer: 16 words a parametric particle, one less for ribbons.
TEST_F(render_preparation, the_renderer_receives_one_record_a_particle) {
  for (int type : {0, 2}) {
    effect_desc desc;
    effect_desc_emitter e = particle_emitter(false, 40.0f, 5.0f);
    effect_emitter_set(&e, "render_type", {double(type)});
    desc.emitters.push_back(e);
    effect_instance* i = make(load(desc));
    ASSERT_NE(i, nullptr) << thread_scratch_text();
    for (int k = 0; k < 5; ++k) {
      i->time += 0.1f;
      effect_instance_advance(i, 0.1f);
    }
    vfx_emitter_instance* ei = i->emitters.head;
    ASSERT_GT(ei->parametric.count, 2);
    effect_instance_prepare_render(i);
    EXPECT_EQ(ei->draw.prebuilt_count, ei->parametric.count - (type == 2 ? 1 : 0)) << type;
    ASSERT_NE(ei->draw.prebuilt, nullptr);
    float x = 0.0f, birth = 0.0f;
    std::memcpy(&x, &ei->draw.prebuilt[0][0], 4);
    std::memcpy(&birth, &ei->draw.prebuilt[0][7], 4);
    EXPECT_EQ(x, ei->parametric.head->position.x);
    EXPECT_EQ(birth, ei->parametric.head->birth);
    EXPECT_EQ(ei->draw.templ->blend, 1) << "effect particles composite over the scene, not additively";
    rl_particle_renderer_reset_frame_pools();
    destroy(i);
  }
}

int g_spawns = 0;
int32_t packfile_seven(const char*) { return 7; }
object_handle spawn_counted(const vfx_spawn_request&) {
  ++g_spawns;
  return object_handle(1234);
}
int g_bodies = 0;
void body_counted(vfx_object_request* request) {
  ++g_bodies;
  request->position = {1, 2, 3};
  request->orientation = matrix33();
}

// A renderable filter's game object is made on the first preparation and kept afterwards; the
// body's transform moves the mesh.
TEST_F(render_preparation, a_renderable_filter_makes_its_object_once) {
  vfx_template_hooks_install({packfile_seven, nullptr});
  vfx_object_hooks_install({body_counted, spawn_counted, nullptr});
  g_spawns = g_bodies = 0;
  effect_desc desc;
  desc.emitters.push_back(particle_emitter(false, 10.0f, 1.0f));
  effect_desc_mesh mesh;
  mesh.packfile = "crate.cpf";
  desc.meshes.push_back(mesh);
  effect_desc_filter filter;
  filter.class_id = 0x12345678;  // no particle filter class: only the renderable filter uses it
  filter.mesh = 0;
  filter.properties.resize(4);
  filter.properties[0].values = {0, 1};  // linear strength
  desc.filters.push_back(filter);
  effect_instance* i = make(load(desc));
  ASSERT_NE(i, nullptr) << thread_scratch_text();
  ASSERT_EQ(i->renderable_filters.count, 1);
  for (int k = 0; k < 3; ++k) {
    i->time += 0.1f;
    effect_instance_advance(i, 0.1f);
    effect_instance_prepare_render(i);
  }
  EXPECT_EQ(g_spawns, 1);
  EXPECT_EQ(g_bodies, 3);
  EXPECT_EQ(i->renderable_filters.head->object, object_handle(1234));
  EXPECT_EQ(i->meshes.head->position.z, 3.0f) << "the body's transform";
}

// A mesh record with a built mesh draws through a mesh instance of its own: where the effect puts
// it, scaled by its curve (its own size without one), faded, out of its partition while the effect is
// hidden, and back in the instances' pool with the effect. A record without a mesh has none.
TEST_F(render_preparation, a_template_mesh_is_drawn_by_a_mesh_instance_that_follows_it) {
  static_mempool memory{1u << 22, "effect meshes"};
  ASSERT_TRUE(rl_mesh_instance_pool().init(&memory)) << thread_scratch_text();
  const uint32_t free_instances = rl_mesh_instance_pool().available();
  effect_desc desc;
  desc.emitters.push_back(particle_emitter(false, 10.0f, 1.0f));
  effect_desc_mesh scaled;
  scaled.data = effect_mesh_box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  effect_desc_material paint;
  paint.shader = "mat_rigid";
  paint.params.push_back({"Tint", {1.0f, 0.0f, 1.0f, 1.0f}});
  scaled.materials = {paint};
  scaled.position.values = {0, 0, 1, 0};  // a metre above the effect
  scaled.scale.values = {0, 2, 3, 4};
  scaled.opacity.values = {0, 0.5f};
  effect_desc_mesh plain = scaled;
  plain.scale.values.clear();
  effect_desc_mesh none;
  desc.meshes = {scaled, plain, none};
  effect_instance* i = make(load(desc));
  ASSERT_NE(i, nullptr) << thread_scratch_text();
  ASSERT_EQ(i->meshes.count, 3);
  const vfx_mesh_slot* slots[3] = {i->meshes.head, i->meshes.head->next, i->meshes.head->next->next};
  ASSERT_NE(slots[0]->instance, nullptr);
  ASSERT_NE(slots[1]->instance, nullptr);
  EXPECT_EQ(slots[2]->instance, nullptr) << "no mesh, nothing drawn";
  EXPECT_EQ(rl_mesh_instance_pool().available(), free_instances - 2);
  EXPECT_NE(slots[0]->instance->mesh, nullptr);
  EXPECT_NE(slots[0]->instance->material_map, nullptr);

  i->position = {10.0f, 0.0f, -4.0f};
  effect_instance_prepare_render(i);
  const matrix43& t = slots[0]->instance->transform;
  EXPECT_FLOAT_EQ(t.position.x, 10.0f);
  EXPECT_FLOAT_EQ(t.position.y, 1.0f);
  EXPECT_FLOAT_EQ(t.position.z, -4.0f);
  EXPECT_FLOAT_EQ(t.orientation.right.x, 2.0f);
  EXPECT_FLOAT_EQ(t.orientation.up.y, 3.0f);
  EXPECT_FLOAT_EQ(t.orientation.forward.z, 4.0f);
  EXPECT_FLOAT_EQ(slots[0]->instance->opacity, 0.5f);
  EXPECT_FLOAT_EQ(slots[1]->instance->transform.orientation.up.y, 1.0f) << "no scale curve: its own size";
  EXPECT_FALSE(slots[0]->instance->hidden());

  i->visible = false;
  effect_instance_prepare_render(i);
  EXPECT_TRUE(slots[0]->instance->hidden()) << "hidden with the effect";
  i->visible = true;
  effect_instance_prepare_render(i);
  EXPECT_FALSE(slots[0]->instance->hidden());

  destroy(i);
  rl_run_render_commands();
  EXPECT_EQ(rl_mesh_instance_pool().available(), free_instances);
  rl_mesh_instance_pool().reset();
}

}  // namespace

namespace {

// The hand-off files a copy of every prepared draw record, its parameter block included: what
// the main thread writes afterwards does not reach the render thread's copy.
TEST_F(render_preparation, the_hand_off_files_copies_of_the_draw_records) {
  effect_desc desc;
  desc.emitters.push_back(particle_emitter(false, 40.0f, 5.0f));
  effect_instance* i = make(load(desc));
  ASSERT_NE(i, nullptr) << thread_scratch_text();
  for (int k = 0; k < 3; ++k) {
    i->time += 0.1f;
    effect_instance_advance(i, 0.1f);
  }
  effect_instance_prepare_render(i);
  vfx_render_handoff();
  scene_draw();
  rl_particle_renderer* pr = rl_particle_renderer::instance();
  ASSERT_NE(pr, nullptr);
  ASSERT_EQ(vfx_render_snapshots(), 1);
  ASSERT_EQ(pr->lists[PARTICLE_LIST_D].count, 1) << "render flags 0 file into list D";
  const particle_system_record* filed = pr->lists[PARTICLE_LIST_D].items[0];
  vfx_emitter_instance* ei = i->emitters.head;
  EXPECT_NE(filed, &ei->draw);
  EXPECT_EQ(filed->prebuilt_count, ei->draw.prebuilt_count);
  ASSERT_NE(filed->parameters, nullptr);
  const float before = (*filed->parameters)[VFX_BLOCK_LOCAL_TIME][0];
  ei->parameters[VFX_BLOCK_LOCAL_TIME][0] = before + 10.0f;
  EXPECT_EQ((*filed->parameters)[VFX_BLOCK_LOCAL_TIME][0], before);
  i->visible = false;
  vfx_render_handoff();
  scene_draw();
  EXPECT_EQ(pr->lists[PARTICLE_LIST_D].count, 0) << "a hidden effect is not filed";
}

}  // namespace

namespace {

// The hand-off files only the effects whose render group's bounding sphere reaches into the main
// camera's view: a camera at the origin looking along +Z, effects in front of it, behind it, beside
// the view and touching its edge.
TEST_F(render_preparation, the_hand_off_leaves_out_effects_outside_the_view) {
  view_frustum view;
  view_frustum_build_fov(view, matrix33(), vector3{}, 90.0f, 90.0f, 0.1f, 100.0f);
  camera_view_set(view);
  effect_desc desc;
  desc.emitters.push_back(particle_emitter(false, 40.0f, 5.0f));
  effect_instance* i = make(load(desc));
  ASSERT_NE(i, nullptr) << thread_scratch_text();
  for (int k = 0; k < 3; ++k) {
    i->time += 0.1f;
    effect_instance_advance(i, 0.1f);
  }
  struct cull_case {
    const char* where;
    vector3 centre;
    float radius;
    bool filed;
  };
  const cull_case cases[] = {
      {"ahead", {0.0f, 0.0f, 20.0f}, 1.0f, true},
      {"behind", {0.0f, 0.0f, -20.0f}, 1.0f, false},
      {"beside the view", {40.0f, 0.0f, 20.0f}, 1.0f, false},
      {"beside, its sphere reaching in", {40.0f, 0.0f, 20.0f}, 15.0f, true},
      {"beyond the far plane", {0.0f, 0.0f, 130.0f}, 10.0f, false},
  };
  for (const cull_case& c : cases) {
    i->sphere_centre = c.centre;
    i->sphere_radius = c.radius;
    effect_instance_prepare_render(i);
    vfx_render_handoff();
    scene_draw();
    EXPECT_EQ(vfx_render_snapshots(), c.filed ? 1 : 0) << c.where;
    EXPECT_EQ(vfx_render_culled(), c.filed ? 0 : 1) << c.where;
    EXPECT_EQ(rl_particle_renderer::instance()->lists[PARTICLE_LIST_D].count, c.filed ? 1 : 0) << c.where;
  }
  camera_view_reset();
}

}  // namespace

namespace {

// An effect's corona reaches the particle renderer's corona list through a draw record it keeps
// from hand-off to hand-off, so the visibility the render thread smoothed there stays; while the
// effect is out of view the record is given up, and one made again starts unseen.
TEST_F(render_preparation, a_corona_keeps_its_draw_record_while_it_is_filed) {
  effect_desc desc;
  desc.emitters.push_back(particle_emitter(false, 10.0f, 1.0f));
  effect_desc_corona corona;
  corona.curves[3].values = {0.0f, 2.5f};   // size
  corona.curves[4].values = {0.0f, 0.75f};  // intensity
  desc.coronas.push_back(corona);
  effect_instance* i = make(load(desc));
  ASSERT_NE(i, nullptr) << thread_scratch_text();
  ASSERT_EQ(i->corona_count, 1);
  i->position = {1.0f, 2.0f, 3.0f};
  effect_instance_prepare_render(i);
  vfx_render_handoff();
  scene_draw();
  rl_particle_renderer* pr = rl_particle_renderer::instance();
  ASSERT_NE(pr, nullptr);
  ASSERT_EQ(vfx_render_coronas(), 1);
  ASSERT_EQ(pr->corona_count, 1);
  particle_corona* filed = pr->coronas[0];
  ASSERT_EQ(filed, vfx_render_corona_of(i, 0));
  EXPECT_NE(filed, &i->coronas[0].corona) << "the render thread never reads the main thread's values";
  EXPECT_FLOAT_EQ(filed->size, 2.5f);
  EXPECT_FLOAT_EQ(filed->intensity, 0.75f);
  EXPECT_EQ(filed->position.y, 2.0f);

  filed->visibility = 0.6f;  // as the render thread's queries leave it
  i->position = {1.0f, 5.0f, 3.0f};
  effect_instance_prepare_render(i);
  vfx_render_handoff();
  scene_draw();
  ASSERT_EQ(pr->corona_count, 1);
  EXPECT_EQ(pr->coronas[0], filed) << "the same record";
  EXPECT_FLOAT_EQ(filed->visibility, 0.6f) << "its visibility kept";
  EXPECT_EQ(filed->position.y, 5.0f) << "its placement refreshed";

  view_frustum view;
  view_frustum_build_fov(view, matrix33(), vector3{}, 90.0f, 90.0f, 0.1f, 100.0f);
  camera_view_set(view);
  i->sphere_centre = {0.0f, 0.0f, -50.0f};
  i->sphere_radius = 1.0f;
  effect_instance_prepare_render(i);
  vfx_render_handoff();
  scene_draw();
  EXPECT_EQ(pr->corona_count, 0) << "out of view: not filed";
  EXPECT_EQ(vfx_render_corona_of(i, 0), nullptr) << "and its record given up";
  camera_view_clear();
  vfx_render_handoff();
  scene_draw();
  const particle_corona* again = vfx_render_corona_of(i, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_FLOAT_EQ(again->visibility, 0.0f) << "a record made again starts unseen";
  EXPECT_LT(again->queries[0].index, 0);
}

}  // namespace
