// A destroyable building on the GL device in a virtual X server, checked on the pixels: a building
// of 20 box chunks (vertex format 0, two materials) drawn chunk by chunk is pixel-equal to the same
// building drawn from the merged mesh the recompile thread builds and the hand-off installs, both
// before and after 5 chunks are hidden; the hidden chunks leave the image.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/core/camera.h"
#include "render/core/mesh_recompile.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/resources/light.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "tests/render/gl_suite.h"
#include "tools/mesh_writer.h"
#include "tools/png_image.h"

namespace {

constexpr uint32_t WIDTH = 200, HEIGHT = 150;
constexpr int CHUNKS = 20, COLUMNS = 5;
constexpr uint32_t FORMAT_0_STRIDE = 32;  // position, packed normal, four short texture pairs

rl_device* make_gl_device() { return render_test::make_gl_device(WIDTH, HEIGHT); }

// Chunk c's box: half size 0.5 or 0.375, its LOD centre raised by 0.25 on odd chunks.
float half_size(int c) { return c % 3 == 0 ? 0.375f : 0.5f; }
vector3 lod_centre(int c) { return {0, c % 2 ? 0.25f : 0.0f, 0}; }
// Chunk c on a 5 x 4 grid in the x-y plane, 1.5 m apart.
vector3 chunk_position(int c) { return {(c % COLUMNS - 2) * 1.5f, (c / COLUMNS - 1.5f) * 1.5f, 0}; }

// One LOD per chunk, each a lit box whose x and y faces use material 0 and z faces material 1,
// widened from the writer's 24-byte vertices to format 0 (the formats the merge takes).
mesh_record_desc building_record() {
  mesh_record_desc out;
  out.vertex_format = 0;
  out.vertex_stride = FORMAT_0_STRIDE;
  for (int c = 0; c < CHUNKS; ++c) {
    mesh_record_desc box;
    const float h = half_size(c);
    mesh_lit_box({-h, -h, -h}, {h, h, h}, 4, &box);
    const uint32_t first_vertex = out.vertex_count, first_index = out.index_count;
    for (uint32_t v = 0; v < box.vertex_count; ++v) {
      const uint8_t* in = &box.vertices[size_t{v} * box.vertex_stride];
      out.vertices.insert(out.vertices.end(), in, in + box.vertex_stride);
      out.vertices.insert(out.vertices.end(), FORMAT_0_STRIDE - box.vertex_stride, 0);
    }
    for (uint32_t i = 0; i < box.index_count; ++i) {
      uint16_t index;
      std::memcpy(&index, &box.indices[size_t{i} * 2], 2);
      index = static_cast<uint16_t>(index + first_vertex);
      out.indices.insert(out.indices.end(), reinterpret_cast<uint8_t*>(&index), reinterpret_cast<uint8_t*>(&index) + 2);
    }
    mesh_lod_desc lod = box.lods[0];
    lod.centre = lod_centre(c);
    for (mesh_submesh_desc& s : lod.submeshes) {
      s.start_index += first_index;
      s.vertex_range[0] += first_vertex;
      s.vertex_range[1] += first_vertex;
    }
    out.lods.push_back(lod);
    out.vertex_count += box.vertex_count;
    out.index_count += box.index_count;
  }
  return out;
}

class destroyable_capture : public testing::Test {
 protected:
  static void SetUpTestSuite() { suite.open(make_gl_device, "mat_rigid"); }
  static void TearDownTestSuite() { suite.close(); }

  void SetUp() override {
    if (!suite.skip_reason.empty()) GTEST_SKIP() << suite.skip_reason;
    device_ = suite.fresh_device();
    ASSERT_TRUE(rl_destroyable_pools_init(&memory_));
    ASSERT_TRUE(mesh_recompile_start()) << thread_scratch_text();
    mesh_recompile_set_yielding(false);

    // One sample in colour and depth (multisample level 0), so the two make one framebuffer.
    surface_.create(device_, WIDTH, HEIGHT, 0, true);
    white_ = render_test::white_texture(device_);

    // The camera in front of the building (at -z), looking at its middle.
    camera_ = render_test::camera_looking_at(WIDTH, HEIGHT, {1.0f, 1.5f, -12.0f}, vector3{0, 0, 0}, 50.0f);
    ASSERT_NE(camera_, nullptr);

    materials_[0] = add_material("orange", {1.0f, 0.5f, 0.25f, 1.0f});
    materials_[1] = add_material("blue", {0.25f, 0.5f, 1.0f, 1.0f});
    ASSERT_GE(materials_[0], 0);
    ASSERT_GE(materials_[1], 0);
    handles_[0] = uint32_t(materials_[0]);
    handles_[1] = uint32_t(materials_[1]);
    map_ = rl_material_map_new(handles_, 2);  // the map reads the handles from here

    mesh_ = render_test::upload_mesh(building_record(), &cpu_, &gpu_);
    ASSERT_NE(mesh_, nullptr);
  }

  void TearDown() override {
    if (!suite.skip_reason.empty()) return;
    if (building_ != nullptr) building_->release();
    mesh_recompile_stop();
    mesh_recompile_set_yielding(true);
    rl_destroyable_pools_reset();
    if (map_ != nullptr) rl_material_map_release(map_);
    if (mesh_ != nullptr) rl_mesh_release(mesh_);
    for (rl_material* m : owned_materials_) rl_material_release(m);
    if (camera_ != nullptr) camera_->release();
    device_->release_texture(white_);
    surface_.release(device_);
  }

  int32_t add_material(const char* name, const std::array<float, 4>& tint) {
    material_param_block names;
    material_record_desc d;
    d.shader_crc = name_crc("mat_rigid");
    d.name_crc = name_crc(name);
    d.textures = {{"white.tga", name_crc("Diffuse_map"), 0, 0}};
    d.vector_names = {name_crc("Tint"), name_crc("Specular_Power")};
    d.vectors = {tint, {16.0f, 0.0f, 0.0f, 0.0f}};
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

  // The building with every chunk drawn, moved off the origin so the instance transform counts.
  void make_building() {
    std::vector<rl_part_description> d(CHUNKS);
    for (int c = 0; c < CHUNKS; ++c) {
      d[c].position = chunk_position(c);
      d[c].lod = uint32_t(c);
      d[c].flags = RL_PART_DESC_SHOWN;
      d[c].index = uint32_t(c);
    }
    building_ = rl_destroyable_model_instance_new();
    ASSERT_NE(building_, nullptr);
    ASSERT_TRUE(rl_destroyable_model_instance_init(building_, mesh_, map_, nullptr, d.data(), CHUNKS, nullptr, 0));
    building_->transform.position = {0.5f, 0.25f, 1.0f};
  }

  // The thread works through its queue; the hand-off installs what it finished.
  static void hand_off() {
    mesh_recompile_hold();
    mesh_recompile_drain();
    mesh_recompile_release();
  }

  gfx_image capture(const char* name) {
    rl_device_set_render_targets_cached(device_, surface_.colour, surface_.depth);
    rl_device_set_viewport(device_, {0, 0, int32_t(WIDTH), int32_t(HEIGHT)});
    rl_device_commit_state(device_);
    const float black[4] = {0, 0, 0, 1};
    device_->clear(black, RL_CLEAR_COLOR | RL_CLEAR_DEPTH | RL_CLEAR_STENCIL, 1.0f, 0);
    rl_light sun;
    sun.light_type = RL_LIGHT_DIRECTIONAL;
    sun.direction[0] = 0.3f;
    sun.direction[1] = -0.6f;
    sun.direction[2] = 0.7f;
    sun.apply();
    rl_device_set_texture_cached(device_, 0, white_);
    building_->draw(nullptr, nullptr, 0);
    rl_device_commit_state(device_);
    return render_test::capture_target(suite, surface_.colour, std::string("destroyable_") + name);
  }

  // The pixel at the middle of chunk c's front face.
  std::array<int, 3> chunk_pixel(const gfx_image& image, int c) {
    vector3 p = building_->transform.position + chunk_position(c) + lod_centre(c);
    p.z -= half_size(c);
    float x, y, depth;
    if (!rl_project_to_screen(p, false, &x, &y, &depth) || image.rgba.empty()) return {-1, -1, -1};
    const size_t i = (size_t(y) * image.width + size_t(x)) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
  }

  static int differing_pixels(const gfx_image& a, const gfx_image& b) {
    if (a.rgba.size() != b.rgba.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) n += std::memcmp(&a.rgba[i], &b.rgba[i], 3) != 0;
    return n;
  }
  static int lit_pixels(const gfx_image& a) {
    int n = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) n += a.rgba[i] + a.rgba[i + 1] + a.rgba[i + 2] != 0;
    return n;
  }

  static inline render_test::gl_suite suite;
  static_mempool memory_{8u << 20, "rl factory"};
  rl_device* device_ = nullptr;
  render_test::capture_surface surface_;
  rl_texture_handle white_;
  rl_camera* camera_ = nullptr;
  int32_t materials_[2] = {-1, -1};
  uint32_t handles_[2] = {0, 0};
  std::vector<rl_material*> owned_materials_;
  rl_material_map* map_ = nullptr;
  std::vector<uint8_t> cpu_, gpu_;
  rl_mesh* mesh_ = nullptr;
  rl_destroyable_model_instance* building_ = nullptr;
};

TEST_F(destroyable_capture, the_merged_mesh_draws_the_pixels_of_the_chunks_before_and_after_hiding_five) {
  if (getenv("P0")) return;
  make_building();
  if (getenv("P1")) return;
  ASSERT_EQ(building_->merged, nullptr) << "drawn chunk by chunk until the rebuild arrives";
  const gfx_image chunks_all = capture("chunks_all");
  if (getenv("P2")) return;
  hand_off();
  if (getenv("P3")) return;
  ASSERT_NE(building_->merged, nullptr) << "the hand-off installs the rebuild";
  EXPECT_EQ(building_->merged->range_count, 2u) << "one index range per material";
  const gfx_image merged_all = capture("merged_all");
  EXPECT_GT(lit_pixels(chunks_all), int(WIDTH * HEIGHT / 10)) << "the building fills the view";
  EXPECT_EQ(differing_pixels(chunks_all, merged_all), 0);

  const int16_t hidden[] = {0, 6, 12, 13, 19};
  rl_destroyable_model_instance_set_chunk_visibility(building_, false, hidden, 5, false);
  ASSERT_EQ(building_->merged, nullptr) << "a change drops the merged mesh until its rebuild";
  const gfx_image chunks_left = capture("chunks_left");
  hand_off();
  ASSERT_NE(building_->merged, nullptr);
  const gfx_image merged_left = capture("merged_left");
  EXPECT_EQ(differing_pixels(chunks_left, merged_left), 0);

  const std::array<int, 3> black{0, 0, 0};
  for (int c = 0; c < CHUNKS; ++c) {
    const bool gone = c == 0 || c == 6 || c == 12 || c == 13 || c == 19;
    EXPECT_NE(chunk_pixel(merged_all, c), black) << "chunk " << c << " drawn at first";
    if (gone)
      EXPECT_EQ(chunk_pixel(merged_left, c), black) << "hidden chunk " << c;
    else
      EXPECT_EQ(chunk_pixel(merged_left, c), chunk_pixel(merged_all, c)) << "kept chunk " << c;
  }

  // The thread made its buffers on a worker context and gives it back when it ends.
  const uint32_t free_while_running = gfx_gl_free_worker_contexts(suite.gfx);
  mesh_recompile_stop();
  EXPECT_EQ(gfx_gl_free_worker_contexts(suite.gfx), free_while_running + 1);
}

}  // namespace
