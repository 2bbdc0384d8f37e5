// A deformable box with a static morph on the GL device in a virtual X server: at weight 0 the
// box's silhouette is where the mesh puts it; with every vertex weight at 255 the morph variant of
// the rigid material moves the whole silhouette by the morph's offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/core/camera.h"
#include "render/resources/deformable_mesh_instance.h"
#include "render/resources/light.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "render/scene/kdtree.h"
#include "tests/render/gl_suite.h"
#include "tools/mesh_writer.h"
#include "tools/morph_writer.h"
#include "tools/png_image.h"

namespace {

constexpr uint32_t WIDTH = 160, HEIGHT = 120;
constexpr uint32_t FORMAT_0_STRIDE = 32;  // position, packed normal, four short texture pairs
const vector3 OFFSET{1.0f, 0.5f, 0.0f};   // the morph moves every vertex by this

rl_device* make_gl_device() { return render_test::make_gl_device(WIDTH, HEIGHT); }

// A 1 m box widened from the writer's 24-byte vertices to format 0, whose streams 1 and 2 carry
// the morph.
mesh_record_desc box_record() {
  mesh_record_desc box;
  mesh_lit_box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 6, &box);
  std::vector<uint8_t> wide;
  for (uint32_t v = 0; v < box.vertex_count; ++v) {
    const uint8_t* in = &box.vertices[size_t{v} * box.vertex_stride];
    wide.insert(wide.end(), in, in + box.vertex_stride);
    wide.insert(wide.end(), FORMAT_0_STRIDE - box.vertex_stride, 0);
  }
  box.vertices = wide;
  box.vertex_format = 0;
  box.vertex_stride = FORMAT_0_STRIDE;
  return box;
}

struct extent {
  int min_x = 1 << 30, max_x = -1, min_y = 1 << 30, max_y = -1;
};

extent silhouette(const gfx_image& image) {
  extent e;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
      if (p[0] + p[1] + p[2] == 0) continue;
      e.min_x = std::min(e.min_x, int(x));
      e.max_x = std::max(e.max_x, int(x));
      e.min_y = std::min(e.min_y, int(y));
      e.max_y = std::max(e.max_y, int(y));
    }
  }
  return e;
}

// The pixel extent of the projected corners of the 1 m box around `centre`.
extent projected_box(const vector3& centre) {
  extent e;
  for (int c = 0; c < 8; ++c) {
    const vector3 corner = centre + vector3{c & 1 ? 0.5f : -0.5f, c & 2 ? 0.5f : -0.5f, c & 4 ? 0.5f : -0.5f};
    float x, y, depth;
    if (!rl_project_to_screen(corner, false, &x, &y, &depth)) continue;
    e.min_x = std::min(e.min_x, int(std::lround(x)));
    e.max_x = std::max(e.max_x, int(std::lround(x)) - 1);
    e.min_y = std::min(e.min_y, int(std::lround(y)));
    e.max_y = std::max(e.max_y, int(std::lround(y)) - 1);
  }
  return e;
}

class morph_capture : public testing::Test {
 protected:
  static void SetUpTestSuite() { suite.open(make_gl_device, "mat_rigid"); }
  static void TearDownTestSuite() { suite.close(); }

  void SetUp() override {
    if (!suite.skip_reason.empty()) GTEST_SKIP() << suite.skip_reason;
    device_ = suite.fresh_device();
    rl_dynamic_rings_create(suite.renderer);
    ASSERT_TRUE(rl_compound_mesh_instance_pool().init(&memory_));
    ASSERT_TRUE(rl_deformable_mesh_instance_pool().init(&memory_));
    ASSERT_TRUE(rl_fp_kdtree_pool().init(&memory_));
    ASSERT_TRUE(rl_morph_container_pool().init(&memory_));
    ASSERT_TRUE(rl_morph_instance_pool().init(&memory_));

    surface_.create(device_, WIDTH, HEIGHT, 1, false);
    white_ = render_test::white_texture(device_);

    // The camera straight in front of the box (at -z).
    camera_ = render_test::camera_looking_at(WIDTH, HEIGHT, {0.0f, 0.0f, -6.0f}, vector3{0.0f, 0.0f, -5.0f}, 50.0f);
    ASSERT_NE(camera_, nullptr);

    // A white material: every face of the box shows, lit or not.
    material_param_block names;
    material_record_desc d;
    d.shader_crc = name_crc("mat_rigid");
    d.name_crc = name_crc("white");
    d.textures = {{"white.tga", name_crc("Diffuse_map"), 0, 0}};
    d.vector_names = {name_crc("Tint"), name_crc("Specular_Power")};
    d.vectors = {{1.0f, 1.0f, 1.0f, 1.0f}, {16.0f, 0.0f, 0.0f, 0.0f}};
    memory_sink sink;
    byte_writer w(sink);
    ASSERT_TRUE(material_record_write(w, d, names));
    material_image_ = sink.bytes();
    size_t pos = 0;
    material_ = rl_material_new();
    material_->params = rl_material_read(material_image_.data(), material_image_.size(), &pos, names.bytes().data(),
                                         names.bytes().size());
    ASSERT_NE(material_->params, nullptr) << thread_scratch_text();
    handle_ = uint32_t(rl_material_library_add(material_));
    map_ = rl_material_map_new(&handle_, 1);

    mesh_ = render_test::upload_mesh(box_record(), &cpu_, &gpu_);
    ASSERT_NE(mesh_, nullptr);

    // The static morph: every vertex of the mesh moved by OFFSET.
    morph_desc desc;
    desc.targets.resize(1);
    desc.targets[0].offsets.assign(mesh_->data->vertex_count, OFFSET);
    std::vector<uint8_t> mcpu, mgpu;
    morph_write(desc, &mcpu, &mgpu);
    size_t mcpu_at = 0, mgpu_at = 0;
    rl_morph_record* record = rl_morph_read(mcpu.data(), mcpu.size(), &mcpu_at, mgpu.data(), mgpu.size(), &mgpu_at);
    ASSERT_NE(record, nullptr) << thread_scratch_text();
    container_ = rl_morph_container_new();
    rl_morph_container_attach(container_, record);
    ASSERT_NE(container_->offsets_buffer.buffer, 0u);

    instance_ = rl_deformable_mesh_instance_new();
    ASSERT_NE(instance_, nullptr);
    rl_part_description part;
    part.lod = 0;
    part.flags = RL_PART_DESC_SHOWN;
    ASSERT_TRUE(rl_compound_mesh_instance_init(instance_, mesh_, map_, &part, 1));
    morph_ = rl_morph_instance_new();
    morph_->container = container_;
    instance_->set_morph_instance(morph_);
    ASSERT_TRUE(rl_morph_instance_ensure_weights(morph_));
  }

  void TearDown() override {
    if (!suite.skip_reason.empty()) return;
    if (instance_ != nullptr) instance_->release();
    if (container_ != nullptr) container_->release();
    rl_morph_container_pool().reset();
    rl_morph_instance_pool().reset();
    rl_compound_mesh_instance_pool().reset();
    rl_deformable_mesh_instance_pool().reset();
    rl_fp_kdtree_pool().reset();
    if (map_ != nullptr) rl_material_map_release(map_);
    if (mesh_ != nullptr) rl_mesh_release(mesh_);
    if (material_ != nullptr) rl_material_release(material_);
    if (camera_ != nullptr) camera_->release();
    device_->release_texture(white_);
    surface_.release(device_);
    rl_dynamic_rings_release(suite.renderer);
  }

  gfx_image capture(const char* name) {
    ++suite.renderer->frame_count;  // the weights go up once a frame
    // After a capture is read back, GL's unit 0 no longer holds the texture the device cache
    // believes bound: the cache forgets the binding so that it is sent again.
    rl_device_unbind_texture(device_, white_);
    rl_device_set_render_targets_cached(device_, surface_.colour, {});
    rl_device_set_viewport(device_, {0, 0, int32_t(WIDTH), int32_t(HEIGHT)});
    rl_device_commit_state(device_);
    const float black[4] = {0, 0, 0, 1};
    device_->clear(black, 1, 1.0f, 0);
    rl_light sun;
    sun.light_type = RL_LIGHT_DIRECTIONAL;
    sun.direction[2] = 1.0f;
    sun.apply();
    rl_device_set_texture_cached(device_, 0, white_);
    instance_->draw(nullptr, nullptr, 0);
    rl_device_commit_state(device_);
    return render_test::capture_target(suite, surface_.colour, std::string("morph_") + name);
  }

  static inline render_test::gl_suite suite;
  static_mempool memory_{4u << 20, "rl factory"};
  rl_device* device_ = nullptr;
  render_test::capture_surface surface_;
  rl_texture_handle white_;
  rl_camera* camera_ = nullptr;
  std::vector<uint8_t> material_image_, cpu_, gpu_;
  rl_material* material_ = nullptr;
  uint32_t handle_ = 0;
  rl_material_map* map_ = nullptr;
  rl_mesh* mesh_ = nullptr;
  rl_morph_container* container_ = nullptr;
  rl_morph_instance* morph_ = nullptr;
  rl_deformable_mesh_instance* instance_ = nullptr;
};

TEST_F(morph_capture, a_static_morph_at_full_weight_moves_the_silhouette_by_its_offset) {
  const extent rest = silhouette(capture("rest"));
  ASSERT_GT(rest.max_x, rest.min_x) << "the box is drawn at rest";

  memset(morph_->weights, 255, morph_->weight_count);
  const extent moved = silhouette(capture("moved"));
  ASSERT_GT(moved.max_x, moved.min_x) << "the morphed box is drawn";

  // Each silhouette spans the projected corners of its box, the moved one those of the box
  // shifted by the offset (pixel centres: within a pixel and a half).
  const extent want_rest = projected_box({0, 0, 0}), want_moved = projected_box(OFFSET);
  ASSERT_GT(want_moved.min_x - want_rest.min_x, 10) << "the offset is plainly visible";
  for (const auto& [got, want, what] : {std::tuple{rest, want_rest, "rest"}, std::tuple{moved, want_moved, "moved"}}) {
    EXPECT_NEAR(got.min_x, want.min_x, 1.5) << what;
    EXPECT_NEAR(got.max_x, want.max_x, 1.5) << what;
    EXPECT_NEAR(got.min_y, want.min_y, 1.5) << what;
    EXPECT_NEAR(got.max_y, want.max_y, 1.5) << what;
  }

  // Weights back at rest: the box returns.
  memset(morph_->weights, 0, morph_->weight_count);
  const extent back = silhouette(capture("back"));
  EXPECT_EQ(back.min_x, rest.min_x);
  EXPECT_EQ(back.max_x, rest.max_x);
}

}  // namespace
