// The batched pass on GL in a virtual X server: 100 turned cubes reserved by their mesh instances,
// filled into the pass and drawn as one instanced group give the same pixels as the same 100 cubes
// drawn one by one, in the colour pass and in the depth-only pass; so do they when drawn one
// instance at a time (the road of a vertex format without instance rows).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/message.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/core/camera.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_manager.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/light.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/mesh_instance.h"
#include "render/resources/object_pool.h"
#include "render/scene/batched_pass.h"
#include "render/scene/compiled_group.h"
#include "render/scene/instance_stream.h"
#include "render/scene/scene.h"
#include "render/scene/scene_renderer.h"
#include "tests/render/gl_suite.h"
#include "tools/mesh_writer.h"
#include "tools/png_image.h"

namespace {

// Each test builds one mesh, sets out the shared array of cubes with place_cubes, renders that
// array into the same target first through one_by_one and then through batched, and gives both
// images to expect_same. The cubes reach the pass through their scene, whose scene renderer holds
// it while batched runs. That road also leaves its draw and instance counts in two members, which
// the tests read after the call.
constexpr uint32_t WIDTH = 200, HEIGHT = 150;
constexpr int CUBES = 100;

rl_device* make_gl_device() { return render_test::make_gl_device(WIDTH, HEIGHT); }

// The lit box of format 18 widened to format 0 (two more texture coordinates, zero), whose vertex
// declaration carries the per-instance rows.
mesh_record_desc box_of_format_0() {
  mesh_record_desc box;
  mesh_lit_box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0, &box);
  // Each vertex gets 32 zeroed bytes and its old bytes are copied to the front, so vertex 2 lands
  // at byte 64 and whatever lies behind its old stride stays zero.
  std::vector<uint8_t> wide(size_t{box.vertex_count} * 32, 0);
  for (uint32_t v = 0; v < box.vertex_count; ++v)
    std::copy_n(&box.vertices[size_t{v} * box.vertex_stride], box.vertex_stride, &wide[size_t{v} * 32]);
  box.vertices = wide;
  // The stride changes after the copy, because the loop steps through the source by the old one.
  box.vertex_stride = 32;
  box.vertex_format = 0;
  return box;
}

// The GL suite is opened once and shared by the tests, while the pools, target, material, scene
// and cubes are made anew for each test and given back in TearDown.
struct batched_capture : testing::Test {
  static void SetUpTestSuite() { suite.open(make_gl_device, "mat_rigid"); }
  static void TearDownTestSuite() { suite.close(); }

  void SetUp() override {
    if (!suite.skip_reason.empty()) GTEST_SKIP() << suite.skip_reason;
    if (rl_shader_find("mat_rigid") < 0) GTEST_SKIP() << "build the content first";
    // Set after both skips: TearDown runs even when SetUp skipped, and a null device tells it that
    // nothing was made.
    device = suite.device;
    // The pools take their memory from the fixture's own block and must be ready before batched
    // creates a pass.
    ASSERT_TRUE(rl_batched_pass_pool().init(&memory));
    ASSERT_TRUE(rl_mesh_instance_stream_pool().init(&memory));
    ASSERT_TRUE(rl_compiled_render_group_pool().init(&memory));
    rl_dynamic_rings_create(suite.renderer);
    texture = device->create_render_texture(WIDTH, HEIGHT, 1, 8, 1);
    target = device->create_render_target_view(texture);
    white = render_test::white_texture(device);

    // The cubes stand from 0 to 13.5 in x and z, so the camera aims near the middle of the grid.
    camera = render_test::camera_looking_at(WIDTH, HEIGHT, {7.0f, 11.0f, -9.0f}, vector3{7.0f, 0.0f, 7.0f}, 60.0f);
    ASSERT_NE(camera, nullptr);

    material_param_block names;
    material_record_desc d;
    d.shader_crc = name_crc("mat_rigid");
    d.name_crc = name_crc("teal");
    d.textures = {{"white.tga", name_crc("Diffuse_map"), 0, 0}};
    // Names and values pair by position: the first vector is the tint, the second the specular
    // power.
    d.vector_names = {name_crc("Tint"), name_crc("Specular_Power")};
    d.vectors = {{0.25f, 0.75f, 0.6f, 1.0f}, {8.0f, 0.3f, 0.0f, 0.0f}};
    memory_sink material_sink;
    byte_writer mw(material_sink);
    ASSERT_TRUE(material_record_write(mw, d, names));
    // The material takes the road of stored content: its record is written to memory and read
    // back, with the names handed over in their own block.
    std::vector<uint8_t> image = material_sink.bytes();
    size_t pos = 0;
    material = rl_material_new();
    material->params = rl_material_read(image.data(), image.size(), &pos, names.bytes().data(), names.bytes().size());
    ASSERT_NE(material->params, nullptr) << thread_scratch_text();
    handle = static_cast<uint32_t>(rl_material_library_add(material));
    map = rl_material_map_new(&handle, 1);

    scene = rl_scene_new();
    scene_renderer = rl_scene_renderer_new();
    scene->scene_renderer = scene_renderer;
  }

  void TearDown() override {
    if (!suite.skip_reason.empty() || device == nullptr) return;
    // The cubes go first, while the mesh, map and scene they were given still exist.
    cubes.reset();
    // The link is cut before either side is released, so the scene does not go away holding a
    // released renderer.
    scene->scene_renderer = nullptr;
    scene_renderer->release();
    scene->release();
    rl_material_map_release(map);
    for (rl_mesh* mesh : meshes) rl_mesh_release(mesh);
    rl_material_release(material);
    camera->release();
    device->release_texture(white);
    // The device outlives the test, so the target is unbound, and that committed, before the view
    // and its texture are released.
    rl_device_set_render_targets_cached(device, {}, {});
    rl_device_commit_state(device);
    device->release_render_target_view(target);
    device->release_render_texture(texture);
    rl_dynamic_rings_release(suite.renderer);
    // The pools are reached through global functions but live on the fixture's memory, so they are
    // emptied before that memory goes.
    rl_batched_pass_pool().reset();
    rl_mesh_instance_stream_pool().reset();
    rl_compiled_render_group_pool().reset();
  }

  // Each mesh has its own pair of byte buffers, which live as long as the fixture. Null is
  // returned when the upload fails, and such a mesh is not listed for release.
  rl_mesh* make_mesh(const mesh_record_desc& box) {
    cpu.emplace_back();
    gpu.emplace_back();
    rl_mesh* mesh = render_test::upload_mesh(box, &cpu.back(), &gpu.back());
    if (mesh != nullptr) meshes.push_back(mesh);
    return mesh;
  }

  // A 10 x 10 grid of cubes of the mesh, each turned its own way.
  void place_cubes(rl_mesh* mesh) {
    cubes.reset(new rl_mesh_instance[CUBES]);
    for (int i = 0; i < CUBES; ++i) {
      rl_mesh_instance& c = cubes[i];
      c.init(mesh, map, 0);
      matrix33 o;
      const float angle = 0.37f * float(i);
      // The 0.3 tilts each forward vector above the horizontal and the angle turns it about y, so
      // even cube 0 is not aligned with the axes and a mixed-up matrix row would show.
      matrix33_from_forward_up(o, {std::sin(angle), 0.3f, std::cos(angle)}, {0, 1, 0});
      matrix43 t;
      t.orientation = o;
      // Column and row come from the index: cube 37 stands at x = 1.5 * 7 = 10.5 and z = 1.5 * 3 =
      // 4.5.
      t.position = {1.5f * float(i % 10), 0.0f, 1.5f * float(i / 10)};
      c.set_transform(t);
      // Must match the layer that batched asks the pass to render.
      c.layer_mask = 1;
      c.scene = scene;
    }
  }

  void begin_image() {
    rl_device_set_render_targets_cached(device, target, {});
    rl_device_set_viewport(device, {0, 0, int32_t(WIDTH), int32_t(HEIGHT)});
    // The clear goes straight to the device, so the cached target and viewport have to be
    // committed before it.
    rl_device_commit_state(device);
    const float black[4] = {0, 0, 0, 1};
    device->clear(black, 1, 1.0f, 0);
    rl_light sun;
    sun.light_type = RL_LIGHT_DIRECTIONAL;
    sun.direction[0] = 0.4f;
    sun.direction[1] = -1.0f;
    sun.apply();
    rl_device_set_texture_cached(device, 0, white);
  }

  gfx_image capture(const char* name) {
    return render_test::capture_target(suite, target, std::string("batched_") + name);
  }

  gfx_image one_by_one() {
    begin_image();
    for (int i = 0; i < CUBES; ++i) cubes[i].draw(nullptr, nullptr, 0);
    rl_material_handle_unbind();
    return capture("one_by_one");
  }

  // Reservation at visibility, layout, fill, build and the pass's draw of layer 1.
  gfx_image batched() {
    begin_image();
    rl_batched_pass* pass = rl_batched_pass::create();
    // An ASSERT cannot be used in a function that returns a value. The empty image returned
    // instead fails the size check in expect_same.
    EXPECT_NE(pass, nullptr);
    if (pass == nullptr) return {};
    // on_visible is given no pass, so the pass has to hang on the scene renderer before the cubes
    // reserve.
    scene_renderer->batched_pass = pass;
    for (int i = 0; i < CUBES; ++i) cubes[i].on_visible(nullptr);
    // All reservations must be in by now, since prepare lays out the slots from their counts. The
    // cubes then fill those slots, and build makes groups of what was filled.
    pass->prepare();
    for (int i = 0; i < CUBES; ++i) cubes[i].submit_batched(pass, nullptr);
    pass->build();
    // The counters run on from batch to batch, so the differences are taken closely around the one
    // render call.
    calls_before = rl_batch_draw_calls();
    instances_before = rl_batch_instances_drawn();
    pass->render(nullptr, camera, 1, false);
    calls = rl_batch_draw_calls() - calls_before;
    instances = rl_batch_instances_drawn() - instances_before;
    rl_material_handle_unbind();
    // Taken off the scene renderer before the release, so that no pointer to a released pass stays
    // behind.
    scene_renderer->batched_pass = nullptr;
    pass->release();
    return capture("batched");
  }

  // Compares colour and leaves alpha out. The lit count guards against two equally black images:
  // more than 200 * 150 / 20 = 1500 pixels need a channel above 20.
  static void expect_same(const gfx_image& a, const gfx_image& b) {
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    size_t differing = 0, lit = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
      differing += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
      lit += a.rgba[i] > 20 || a.rgba[i + 1] > 20 || a.rgba[i + 2] > 20;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(lit, size_t{WIDTH} * HEIGHT / 20) << "the cubes cover part of the image";
  }

  static inline render_test::gl_suite suite;
  static_mempool memory{1u << 20, "rl factory"};
  rl_device* device = nullptr;
  rl_texture_handle texture, white;
  rl_color_target target;
  rl_camera* camera = nullptr;
  rl_material* material = nullptr;
  uint32_t handle = 0;
  rl_material_map* map = nullptr;
  rl_scene* scene = nullptr;
  rl_scene_renderer* scene_renderer = nullptr;
  std::vector<std::vector<uint8_t>> cpu, gpu;
  std::vector<rl_mesh*> meshes;
  std::unique_ptr<rl_mesh_instance[]> cubes;
  uint64_t calls_before = 0, instances_before = 0, calls = 0, instances = 0;
};

// The cubes share material, mesh and layer mask, so they fall under one key, and format 0 lets
// their group go out in one call.
TEST_F(batched_capture, a_hundred_cubes_drawn_as_one_instanced_group_match_the_cubes_drawn_one_by_one) {
  place_cubes(make_mesh(box_of_format_0()));
  const gfx_image single = one_by_one();
  const gfx_image batch = batched();
  EXPECT_EQ(calls, 1u) << "one instanced draw for the one sub-mesh";
  EXPECT_EQ(instances, uint64_t{CUBES});
  expect_same(single, batch);
}

TEST_F(batched_capture, cubes_of_a_format_without_instance_rows_are_drawn_one_instance_at_a_time_alike) {
  mesh_record_desc box;
  mesh_lit_box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0, &box);
  place_cubes(make_mesh(box));
  const gfx_image single = one_by_one();
  const gfx_image batch = batched();
  EXPECT_EQ(calls, uint64_t{CUBES});
  expect_same(single, batch);
}

TEST_F(batched_capture, in_the_depth_only_pass_the_instanced_group_matches_the_cubes_drawn_one_by_one) {
  place_cubes(make_mesh(box_of_format_0()));
  rl_state_manager* s = rl_context_state_manager();
  // Both roads must run under the flag. It is cleared before the expectations because the state
  // manager is not the test's own.
  s->flags |= RL_STATE_DEPTH_ONLY;  // every material binds the highlight shader
  const gfx_image single = one_by_one();
  const gfx_image batch = batched();
  s->flags &= ~RL_STATE_DEPTH_ONLY;
  EXPECT_EQ(calls, 1u);
  expect_same(single, batch);
}

}  // namespace
