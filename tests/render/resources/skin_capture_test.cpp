// The demo humanoid's skinned mesh (built by the content build) drawn through a skin instance on
// the GL device in a virtual X server, with the skinned material and its texture container: in
// the bind pose its left forearm shows its colour where the mesh puts it; with the forearm's bones
// turned 90 degrees up about the elbow by the palette, the colour shows at the bent place
// (projected through the camera) and no longer at the straight one. A morph that raises every
// vertex draws through the skinned material's morph variant and raises the forearm with it. The
// depth-only passes (the shadow maps among them) see the bent forearm where the bones put it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "base/bitmap.h"
#include "base/matrix.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "render/assets/material_library.h"
#include "render/assets/mesh_libraries.h"
#include "render/core/bitmap_texture.h"
#include "render/core/camera.h"
#include "render/resources/light.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "render/resources/skin_instance.h"
#include "tests/build_paths.h"
#include "tests/render/gl_suite.h"
#include "tools/morph_writer.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 240;
constexpr int BONES = 29;
// The demo skeleton's left forearm chain (bone numbers of content/characters/demo_human) and the
// elbow it turns about: the left forearm's bind position.
constexpr int L_FOREARM = 20, L_FORETWIST = 27, L_HAND = 23;
const vector3 ELBOW{-0.48f, 1.52f, 0.0f};
// Points on the forearm's axis, half-way along it: at rest (the arm out to the side) and turned
// 90 degrees up about the elbow.
const vector3 STRAIGHT{-0.61f, 1.52f, 0.0f};
const vector3 BENT{-0.48f, 1.65f, 0.0f};

rl_device* make_gl_device() { return render_test::make_gl_device(WIDTH, HEIGHT); }

// A file of the data folder in a 16-aligned block, as the streaming system hands images over.
struct aligned_file {
  std::unique_ptr<uint8_t[]> storage;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  bool read(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!read_whole_file(path.c_str(), bytes)) return false;
    storage.reset(new uint8_t[bytes.size() + 16]);
    data = storage.get() + (16 - reinterpret_cast<uintptr_t>(storage.get()) % 16) % 16;
    size = static_cast<uint32_t>(bytes.size());
    memcpy(data, bytes.data(), bytes.size());
    return true;
  }
};

struct pixel {
  int r = -1, g = -1, b = -1;
};

pixel at(const gfx_image& image, const vector3& point) {
  float x, y, depth;
  if (!rl_project_to_screen(point, false, &x, &y, &depth) || x < 0 || y < 0 || x >= float(image.width) ||
      y >= float(image.height))
    return {};
  const size_t i = (size_t(y) * image.width + size_t(x)) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

// The forearms' green: well lit and far above red and blue (no other part of the mesh is).
bool forearm_colour(const pixel& p) { return p.g > 100 && p.g > 2 * p.r && p.g > 2 * p.b; }

std::string text(const pixel& p) {
  return "(" + std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b) + ")";
}

class skin_capture : public testing::Test {
 protected:
  static void SetUpTestSuite() { suite.open(make_gl_device, "mat_rigid"); }
  static void TearDownTestSuite() { suite.close(); }

  void SetUp() override {
    if (!suite.skip_reason.empty()) GTEST_SKIP() << suite.skip_reason;
    device_ = suite.fresh_device();
    ASSERT_TRUE(rl_skin_bone_pools_create());
    ASSERT_TRUE(rl_skin_instance_pool().init(&memory_));
    ASSERT_TRUE(rl_morph_container_pool().init(&memory_));
    ASSERT_TRUE(rl_dynamic_morph_instance_pool().init(&memory_));
    rl_dynamic_rings_create(suite.renderer);
    surface_.create(device_, WIDTH, HEIGHT, 0, true);
    // In front of the character (it faces +z), level with its shoulders, the left arm in view.
    camera_ = render_test::camera_looking_at(WIDTH, HEIGHT, {-0.3f, 1.5f, 2.5f}, vector3{-0.3f, 1.5f, 0.0f}, 50.0f);
    ASSERT_NE(camera_, nullptr);

    bitmap_init();
    rl_bitmap_install_texture_hooks(true);
    const std::string data = build_paths::data_dir() + "/";
    ASSERT_TRUE(peg_load((data + "demo_human.cpeg_pc").c_str(), nullptr, 0)) << thread_scratch_text();
    ASSERT_TRUE(cpu_.read(data + "demo_human.ccmesh_pc") && gpu_.read(data + "demo_human.gcmesh_pc"))
        << "build the content first: " << thread_scratch_text();
    stream_container_.category = &category_;
    ASSERT_TRUE(
        character_mesh_load("demo_human.ccmesh_pc", &stream_container_, cpu_.data, cpu_.size, gpu_.data, gpu_.size))
        << thread_scratch_text();
    mesh_ = character_mesh_find("demo_human", &stream_container_);
    ASSERT_NE(mesh_, nullptr);

    skin_ = rl_skin_instance_new();
    ASSERT_NE(skin_, nullptr);
    skin_->init(mesh_->block.mesh, mesh_->block.materials.map, 0);
    ASSERT_TRUE(rl_skin_instance_alloc_bones(skin_, BONES));
  }

  void TearDown() override {
    if (!suite.skip_reason.empty()) return;
    if (skin_ != nullptr) skin_->release();
    if (container_ != nullptr) container_->release();
    rl_skin_instance_pool().reset();
    rl_dynamic_morph_instance_pool().reset();
    rl_morph_container_pool().reset();
    rl_dynamic_rings_release(suite.renderer);
    rl_skin_bone_pools_destroy();
    mesh_libraries_clear();
    material_library_clear();
    bitmap_shutdown();
    rl_bitmap_install_texture_hooks(false);
    if (camera_ != nullptr) camera_->release();
    surface_.release(device_);
  }

  // The bind pose, the left forearm, its twist bone and the hand turned by `angle` about the
  // elbow (towards +y), drawn (depth only when asked) and read back.
  gfx_image capture(float angle, const char* name, bool depth_only = false) {
    matrix43 palette[BONES];
    matrix43 bend;
    matrix33_rotation_z(bend.orientation, angle);
    bend.position = ELBOW - vector3_rotated(ELBOW, bend.orientation);
    for (int b : {L_FOREARM, L_FORETWIST, L_HAND}) palette[b] = bend;
    rl_skin_instance_set_bones(skin_, BONES, palette);
    ++suite.renderer->frame_count;
    skin_->on_visible(nullptr);  // this frame's morph deltas, when the skin has a morph

    rl_device_set_render_targets_cached(device_, surface_.colour, surface_.depth);
    rl_device_set_viewport(device_, {0, 0, int32_t(WIDTH), int32_t(HEIGHT)});
    rl_device_commit_state(device_);
    const float black[4] = {0, 0, 0, 1};
    device_->clear(black, 3, 1.0f, 0);
    rl_light sun;  // shining from the camera's side
    sun.light_type = RL_LIGHT_DIRECTIONAL;
    sun.direction[2] = -1.0f;
    sun.apply();
    rl_device_set_texture_cached(device_, 0, {});  // the material binds its own texture here
    rl_state_manager* state = rl_context_state_manager();
    if (depth_only) state->flags |= RL_STATE_DEPTH_ONLY;
    skin_->draw(nullptr, nullptr, 0);
    state->flags &= ~RL_STATE_DEPTH_ONLY;
    rl_device_commit_state(device_);
    return render_test::capture_target(suite, surface_.colour, std::string("skin_") + name);
  }

  static inline render_test::gl_suite suite;
  static_mempool memory_{1u << 20, "rl factory"};
  rl_device* device_ = nullptr;
  render_test::capture_surface surface_;
  rl_camera* camera_ = nullptr;
  aligned_file cpu_, gpu_;
  stream2_category category_{nullptr, nullptr, "each", STREAM2_CATEGORY_PER_INSTANCE, true};
  stream2_container stream_container_{};
  character_mesh* mesh_ = nullptr;
  rl_morph_container* container_ = nullptr;
  rl_skin_instance* skin_ = nullptr;
};

TEST_F(skin_capture, the_bent_left_forearm_shows_its_colour_at_the_bent_place_only) {
  // The turn that takes the forearm from pointing along -x to pointing along +y.
  matrix33 quarter;
  const float angle = -1.5707963f;
  matrix33_rotation_z(quarter, angle);
  const vector3 turned = ELBOW + vector3_rotated(STRAIGHT - ELBOW, quarter);
  ASSERT_NEAR(turned.x, BENT.x, 1e-4f);
  ASSERT_NEAR(turned.y, BENT.y, 1e-4f);

  const gfx_image rest = capture(0.0f, "rest");
  EXPECT_TRUE(forearm_colour(at(rest, STRAIGHT))) << "at rest, straight: " << text(at(rest, STRAIGHT));
  EXPECT_FALSE(forearm_colour(at(rest, BENT))) << "at rest, bent: " << text(at(rest, BENT));

  const gfx_image bent = capture(angle, "bent");
  EXPECT_TRUE(forearm_colour(at(bent, BENT))) << "bent, at the bent place: " << text(at(bent, BENT));
  EXPECT_FALSE(forearm_colour(at(bent, STRAIGHT))) << "bent, at the straight place: " << text(at(bent, STRAIGHT));
  // The rest of the body stays where it was: the red chest in the middle of both pictures.
  const vector3 chest{0.0f, 1.47f, 0.11f};
  EXPECT_GT(at(rest, chest).r, 2 * at(rest, chest).g) << text(at(rest, chest));
  EXPECT_GT(at(bent, chest).r, 2 * at(bent, chest).g) << text(at(bent, chest));
}

TEST_F(skin_capture, the_depth_only_passes_see_the_bent_forearm_where_its_bones_put_it) {
  // The depth passes write the depth (z / w) in red and nothing in green.
  const gfx_image depth = capture(-1.5707963f, "depth", true);
  const pixel bent = at(depth, BENT), straight = at(depth, STRAIGHT);
  EXPECT_GT(bent.r, 0) << "bent: " << text(bent);
  EXPECT_EQ(bent.g, 0) << "bent: " << text(bent);
  EXPECT_EQ(straight.r, 0) << "straight: " << text(straight);
}

TEST_F(skin_capture, a_morph_raising_every_vertex_draws_through_the_morph_variant) {
  // One sparse target moving each of the mesh's vertices up by RAISE.
  constexpr float RAISE = 0.2f;
  const uint32_t vertices = mesh_->block.mesh->data->vertex_count;
  ASSERT_LE(vertices, 0x10000u);
  morph_desc desc;
  desc.kind = RL_MORPH_KIND_TARGETS;
  desc.targets.resize(1);
  for (uint32_t v = 0; v < vertices; ++v)
    desc.targets[0].entries.push_back(morph_entry_make(uint16_t(v), {0, RAISE, 0}, {1, 1, 1}, {0, 0, 0}));
  std::vector<uint8_t> cpu, gpu;
  morph_write(desc, &cpu, &gpu);
  size_t cpu_at = 0, gpu_at = 0;
  rl_morph_record* record = rl_morph_read(cpu.data(), cpu.size(), &cpu_at, nullptr, 0, &gpu_at);
  ASSERT_NE(record, nullptr) << thread_scratch_text();
  container_ = rl_morph_container_new();
  rl_morph_container_attach(container_, record);
  ASSERT_TRUE(rl_skin_instance_set_morph(skin_, container_, 0, 1.0f)) << thread_scratch_text();

  const vector3 raised = STRAIGHT + vector3{0, RAISE, 0};
  const gfx_image image = capture(0.0f, "morph");
  ASSERT_NE(skin_->morph->upload_offset, -1) << "the deltas were uploaded";
  skin_->select_shader_variant();
  EXPECT_EQ(rl_context_state_manager()->shader_variant, 2u);
  EXPECT_TRUE(forearm_colour(at(image, raised))) << "raised: " << text(at(image, raised));
  EXPECT_FALSE(forearm_colour(at(image, STRAIGHT))) << "where it was: " << text(at(image, STRAIGHT));
}

}  // namespace
