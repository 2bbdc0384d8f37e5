// A planar decal on the GL device in a virtual X server, checked on the pixels: a box decal
// projected onto a plane instance through the shipped decal shader tints the plane only inside the
// decal's projected scissor rectangle, and there only where its box meets the plane; a box decal
// on a terrain piece (positions only, given from a zone origin) shows where it was placed.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/core/camera.h"
#include "render/resources/light.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/mesh_instance.h"
#include "render/resources/object_pool.h"
#include "render/scene/decal_request.h"
#include "render/scene/decals.h"
#include "render/scene/terrain_meshes.h"
#include "tests/render/gl_suite.h"
#include "tools/mesh_writer.h"
#include "tools/png_image.h"
#include "tools/terrain_writer.h"

namespace {

constexpr uint32_t WIDTH = 160, HEIGHT = 120;

rl_device* make_gl_device() { return render_test::make_gl_device(WIDTH, HEIGHT); }

class decal_capture : public testing::Test {
 protected:
  static void SetUpTestSuite() { suite.open(make_gl_device, "mat_decal"); }
  static void TearDownTestSuite() { suite.close(); }

  void SetUp() override {
    if (!suite.skip_reason.empty()) GTEST_SKIP() << suite.skip_reason;
    device_ = suite.fresh_device();
    ASSERT_TRUE(rl_planar_decal_pool().init(&memory_));
    rl_decal_registry_reset();
    surface_.create(device_, WIDTH, HEIGHT, 1, false);
    white_ = render_test::white_texture(device_);

    // Above the plane and behind it, looking down at its middle.
    camera_ = render_test::camera_looking_at(WIDTH, HEIGHT, {1.0f, 4.0f, -4.0f}, vector3{0, 0, 0}, 50.0f);
    ASSERT_NE(camera_, nullptr);

    const int32_t ground = add_material("ground", "mat_rigid", {0.5f, 0.5f, 0.5f, 1.0f}, true);
    decal_material_ = add_material("mark", "mat_decal", {1.0f, 1.0f, 1.0f, 1.0f}, false);
    ASSERT_GE(ground, 0) << thread_scratch_text();
    ASSERT_GE(decal_material_, 0) << thread_scratch_text();
    handles_[0] = handles_[1] = uint32_t(ground);
    map_ = rl_material_map_new(handles_, 2);

    // An 8 m square plate, 0.1 m thick, its top at y = 0.05.
    mesh_record_desc plate;
    mesh_lit_box({-4.0f, -0.05f, -4.0f}, {4.0f, 0.05f, 4.0f}, 1, &plate);
    mesh_ = render_test::upload_mesh(plate, &cpu_, &gpu_);
    ASSERT_NE(mesh_, nullptr);
  }

  void TearDown() override {
    if (!suite.skip_reason.empty()) return;
    rl_decal_registry_reset();
    rl_planar_decal_pool().reset();
    if (map_ != nullptr) rl_material_map_release(map_);
    if (mesh_ != nullptr) rl_mesh_release(mesh_);
    for (rl_material* m : owned_materials_) rl_material_release(m);
    if (camera_ != nullptr) camera_->release();
    device_->release_texture(white_);
    surface_.release(device_);
  }

  int32_t add_material(const char* name, const char* shader, const std::array<float, 4>& tint, bool specular) {
    material_param_block names;
    material_record_desc d;
    d.shader_crc = name_crc(shader);
    d.name_crc = name_crc(name);
    d.textures = {{"white.tga", name_crc("Diffuse_map"), 0, 0}};
    d.vector_names = {name_crc("Tint")};
    d.vectors = {tint};
    if (specular) {
      d.vector_names.push_back(name_crc("Specular_Power"));
      d.vectors.push_back({16.0f, 0.0f, 0.0f, 0.0f});
    }
    memory_sink sink;
    byte_writer w(sink);
    if (!material_record_write(w, d, names)) return -1;
    std::vector<uint8_t> image = sink.bytes();
    size_t pos = 0;
    rl_material* material = rl_material_new();
    owned_materials_.push_back(material);
    material->params = rl_material_read(image.data(), image.size(), &pos, names.bytes().data(), names.bytes().size());
    return material->params != nullptr ? rl_material_library_add(material) : -1;
  }

  // A red 1 m box decal at (0.75, 0.05, 0.5), projecting straight down.
  decal_request red_box_decal() const {
    decal_request r;
    decal_request_init(&r);
    r.kind = 0;
    r.position = {0.75f, 0.05f, 0.5f};
    r.orientation.right = {1, 0, 0};
    r.orientation.up = {0, 0, 1};
    r.orientation.forward = {0, -1, 0};
    r.size_x = r.size_y = r.size_z = 1.0f;
    r.tint[1] = r.tint[2] = 0.0f;
    r.depth_fade_start = 0.45f;
    r.depth_fade_end = 0.5f;
    r.slope_fade_start = 60.0f;
    r.slope_fade_end = 80.0f;
    r.material = decal_material_;
    return r;
  }

  gfx_image capture(rl_mesh_instance& plate, const char* name) {
    return capture_drawn([&] { plate.draw(nullptr, nullptr, 0); }, name);
  }

  template <typename F>
  gfx_image capture_drawn(F draw, const char* name) {
    rl_device_reset_state(device_);  // the capture itself changes bindings behind the cache
    rl_device_set_render_targets_cached(device_, surface_.colour, {});
    rl_device_set_viewport(device_, {0, 0, int32_t(WIDTH), int32_t(HEIGHT)});
    rl_device_commit_state(device_);
    const float black[4] = {0, 0, 0, 1};
    device_->clear(black, 1, 1.0f, 0);
    rl_light sun;
    sun.light_type = RL_LIGHT_DIRECTIONAL;
    sun.direction[1] = -1.0f;
    sun.apply();
    rl_device_set_texture_cached(device_, 0, white_);
    draw();
    rl_device_commit_state(device_);
    return render_test::capture_target(suite, surface_.colour, std::string("decal_") + name);
  }

  static inline render_test::gl_suite suite;
  static_mempool memory_{1u << 20, "rl factory"};
  rl_device* device_ = nullptr;
  render_test::capture_surface surface_;
  rl_texture_handle white_;
  rl_camera* camera_ = nullptr;
  int32_t decal_material_ = -1;
  uint32_t handles_[2] = {0, 0};
  std::vector<rl_material*> owned_materials_;
  rl_material_map* map_ = nullptr;
  std::vector<uint8_t> cpu_, gpu_;
  rl_mesh* mesh_ = nullptr;
};

TEST_F(decal_capture, a_box_decal_tints_the_plane_only_inside_its_projected_rectangle) {
  rl_mesh_instance plate;
  plate.init(mesh_, map_, 0);
  plate.transform.position = {0.5f, 0.0f, 0.25f};  // the decal is kept relative to the plate
  const gfx_image before = capture(plate, "before");

  const decal_request r = red_box_decal();
  ASSERT_GE(plate.add_material_effect(&r, -1), 0) << thread_scratch_text();
  const gfx_image after = capture(plate, "after");

  // The decal's box in the world and its rectangle on the screen.
  const auto* decal = plate.effects->as_planar_decal();
  ASSERT_NE(decal, nullptr);
  vector3 min, max;
  bbox_transform_min_max(min, max, decal->box_min, decal->box_max, r.orientation, r.position);
  float x, y, w, h;
  ASSERT_EQ(rl_project_box_to_viewport(min, max, &x, &y, &w, &h), 1);

  ASSERT_EQ(before.rgba.size(), after.rgba.size());
  int changed = 0, outside = 0, reddened = 0;
  for (uint32_t py = 0; py < HEIGHT; ++py)
    for (uint32_t px = 0; px < WIDTH; ++px) {
      const size_t i = (size_t(py) * WIDTH + px) * 4;
      if (before.rgba[i] == after.rgba[i] && before.rgba[i + 1] == after.rgba[i + 1] &&
          before.rgba[i + 2] == after.rgba[i + 2])
        continue;
      ++changed;
      const bool inside = px + 1 >= x && px <= x + w && py + 1 >= y && py <= y + h;
      outside += !inside;
      reddened += after.rgba[i] > after.rgba[i + 1] + 40;
    }
  EXPECT_GT(changed, 50) << "the decal shows";
  EXPECT_EQ(outside, 0) << "nothing changes outside the rectangle";
  EXPECT_EQ(reddened, changed) << "every changed pixel is tinted red";

  // The centre of the decal is red; a point of the plate 1.5 m away keeps its grey.
  float cx, cy, depth;
  ASSERT_TRUE(rl_project_to_screen(r.position, false, &cx, &cy, &depth));
  const size_t centre = (size_t(cy) * WIDTH + size_t(cx)) * 4;
  EXPECT_GT(after.rgba[centre], after.rgba[centre + 1] + 40);
  ASSERT_TRUE(rl_project_to_screen({-1.0f, 0.05f, 1.0f}, false, &cx, &cy, &depth));
  const size_t away = (size_t(cy) * WIDTH + size_t(cx)) * 4;
  EXPECT_EQ(after.rgba[away], before.rgba[away]);
  EXPECT_EQ(after.rgba[away + 1], before.rgba[away + 1]);
}

// A red box decal on a flat terrain piece: its vertices have no normal and are given from the zone
// origin, while the decal is kept relative to the piece's own position. Only the piece's effects are
// drawn, so the mark shows red on black where it was placed, and nothing elsewhere.
TEST_F(decal_capture, a_box_decal_on_a_terrain_piece_shows_where_it_was_placed) {
  terrain_height_map flat;
  flat.width = flat.depth = 9;
  flat.heights.assign(81, 0.05f);
  mesh_record_desc ground;
  // Samples 0..8 in x and z; the piece's zone origin (-4, 0, -4) puts them at -4..4 in the world.
  ASSERT_TRUE(terrain_mesh_from_heights(flat, 0, 0, 8, 8, 1, {}, &ground));
  std::vector<uint8_t> cpu, gpu;
  rl_mesh* mesh = render_test::upload_mesh(ground, &cpu, &gpu);
  ASSERT_NE(mesh, nullptr);
  rl_height_mesh_instance piece;
  piece.set_mesh(mesh);
  piece.set_material_map(map_);
  piece.origin = {-4.0f, 0.0f, -4.0f};
  piece.transform.position = {2.0f, 0.0f, 1.0f};

  const decal_request r = red_box_decal();
  ASSERT_GE(piece.add_material_effect(&r, -1), 0) << thread_scratch_text();
  rl_decal* sorted[RL_MAX_SORTED_EFFECTS];
  const int32_t n = piece.sort_effects(sorted);
  ASSERT_EQ(n, 1);
  const gfx_image image = capture_drawn([&] { piece.draw_material_effects(nullptr, n, sorted); }, "terrain");

  auto red_at = [&](const vector3& point) {
    float x, y, depth;
    if (!rl_project_to_screen(point, false, &x, &y, &depth)) return -1;
    const size_t i = (size_t(y) * WIDTH + size_t(x)) * 4;
    return image.rgba[i] - image.rgba[i + 1];
  };
  EXPECT_GT(red_at(r.position), 100) << "the mark at its centre";
  EXPECT_GT(red_at(r.position + vector3{0.3f, 0.0f, 0.3f}), 100) << "the mark inside its box";
  EXPECT_EQ(red_at({-1.0f, 0.05f, 1.0f}), 0) << "the ground away from the mark";
  EXPECT_EQ(red_at(r.position + vector3{0.8f, 0.0f, 0.0f}), 0) << "just outside the box";
  piece.clear_material_effects();
  rl_mesh_release(mesh);
}

}  // namespace
