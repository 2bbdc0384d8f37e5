#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/random.h"
#include "base/whole_file.h"
#include "render/assets/mesh_libraries.h"
#include "render/assets/time_of_day.h"
#include "render/resources/material.h"
#include "render/resources/mesh_instance.h"
#include "render/resources/object_pool.h"
#include "render/scene/render_callbacks.h"
#include "render/scene/sky.h"
#include "tests/build_paths.h"
#include "tests/render/shader_library_fixture.h"
#include "world/level_objects/sky_layers.h"

namespace {

// Records the order of the sky's draws.
class trace_backend final : public sky_draw_backend {
 public:
  std::vector<std::string> trace;
  float time = 0.0f;
  void sky_begin() override { trace.push_back("begin"); }
  void sky_end() override { trace.push_back("end"); }
  void set_blend_mode(int mode) override { trace.push_back("blend " + std::to_string(mode)); }
  void draw_layer(rl_renderable_instance* layer, const vector3&) override {
    trace.push_back("layer " + name_of(layer));
  }
  void draw_orbital(const tod_orbital_render&, const vector3&, float) override { trace.push_back("orbital"); }
  void draw_stars(const rl_star_field&) override { trace.push_back("stars"); }
  void draw_meteors(const rl_meteor_shower&) override { trace.push_back("meteors"); }
  float now() override { return time; }
  float view_distance() override { return 1000.0f; }

  // Two layers known by their addresses only: the trace never draws them.
  rl_renderable_instance* layers[2] = {reinterpret_cast<rl_renderable_instance*>(&l0_),
                                       reinterpret_cast<rl_renderable_instance*>(&l1_)};

 private:
  int l0_ = 0, l1_ = 0;
  std::string name_of(rl_renderable_instance* layer) { return layer == layers[0] ? "0" : "1"; }
};

TEST(star_field, packs_latitude_limit_and_minimum_size) {
  int16_t out[4];
  EXPECT_FALSE(star_pack({-1.0f, 0.20f, 0.1f}, 1.0f, 0.5f, out));
  ASSERT_TRUE(star_pack({-1.0f, 0.19f, 0.0001f}, 1.0f, 0.5f, out));
  EXPECT_EQ(out[0], static_cast<int16_t>((0.19f - 0.2617994f) * 4096.0f));
  EXPECT_EQ(out[1], -4096);
  EXPECT_EQ(out[2], 6);  // 0.0015 in fixed point
  EXPECT_EQ(out[3], 2048);
  ASSERT_TRUE(star_pack({0.0f, -1.0f, 0.2f}, 0.25f, 0.0f, out));
  EXPECT_EQ(out[2], static_cast<int16_t>(0.05f * 4096.0f));
}

TEST(star_field, catalogue_has_the_stated_form) {
  const star_entry* c = star_catalogue();
  EXPECT_FLOAT_EQ(c[0].brightness, 0.2679f);
  EXPECT_FLOAT_EQ(c[STAR_CATALOGUE_SIZE - 1].brightness, 0.0002f);
  for (int i = 0; i < STAR_CATALOGUE_SIZE; ++i) {
    ASSERT_LE(c[i].longitude, 0.0f);
    ASSERT_GT(c[i].longitude, -6.2832f);
    ASSERT_GE(c[i].latitude, -1.5708f);
    ASSERT_LE(c[i].latitude, 0.2618f);
    if (i > 0) {
      ASSERT_GE(c[i - 1].brightness, c[i].brightness);
    }
  }
}

TEST(star_field, same_seed_builds_the_same_stars) {
  static rl_star_field a, b;
  random_seed(1234);
  star_field_init(a);
  random_seed(1234);
  star_field_init(b);
  EXPECT_EQ(memcmp(a.points, b.points, sizeof a.points), 0);
  EXPECT_EQ(memcmp(a.billboards, b.billboards, sizeof a.billboards), 0);
  // Two triangles per billboard: (0,0) (1,0) (0,1) and (0,1) (1,0) (1,1).
  const int16_t uv[6][2] = {{0, 0}, {4096, 0}, {0, 4096}, {0, 4096}, {4096, 0}, {4096, 4096}};
  for (int v = 0; v < 6; ++v) {
    EXPECT_EQ(a.billboards[v][4], uv[v][0]);
    EXPECT_EQ(a.billboards[v][5], uv[v][1]);
    EXPECT_EQ(a.billboards[v][0], a.billboards[0][0]);
  }
  for (int i = 0; i < STAR_POINTS; ++i) {
    if (a.points[i][2] != 0) {
      ASSERT_LT(a.points[i][0], -0.0698f * 4096.0f + 1.0f);
    }
  }
}

TEST(meteor_shower, clock_steps_at_most_half_a_second_and_spawns_from_the_free_list) {
  rl_meteor_shower s;
  random_seed(99);
  meteor_shower_init(s, 10.0f);
  meteor_shower_update(s, 13.0f, 1000.0f);  // a 3-second gap
  EXPECT_FLOAT_EQ(s.accumulated, 0.5f);
  EXPECT_EQ(s.free_head, 0);
  for (int i = 0; i < 4; ++i) meteor_shower_update(s, 13.5f + 0.5f * static_cast<float>(i), 1000.0f);
  // 2.5 s accumulated passes the 2-second interval once: meteor 0 flies.
  EXPECT_GT(s.meteors[0].lifetime, 2.5f - 1e-6f);
  EXPECT_EQ(s.free_head, 1);
  EXPECT_FLOAT_EQ(s.meteors[0].start.y, 200.0f);
  EXPECT_NEAR(vector3_length(s.meteors[0].velocity), 150.0f, 50.0f);
  float vertices[METEOR_VERTEX_BYTES / 4];
  meteor_shower_write_vertices(s, vertices);
  EXPECT_EQ(METEOR_VERTEX_BYTES, 1152);
  EXPECT_FLOAT_EQ(vertices[3], 0.0f);
  EXPECT_FLOAT_EQ(vertices[9 + 3], 1.0f);
  EXPECT_FLOAT_EQ(vertices[18 + 8], -1.0f);  // meteor 1 is free
  // Long after its lifetime it is free again, at the head of the list.
  float t = 16.0f;
  for (int i = 0; i < 20; ++i) meteor_shower_update(s, t += 0.5f, 1000.0f);
  EXPECT_TRUE(s.meteors[0].lifetime < 0.0f || s.meteors[0].birth > 16.0f);
}

// The sky is built and drawn on the render thread: its meteors and twinkles leave the game's own
// generator alone (a shared one made the game's draws depend on how many frames were drawn), and
// the same start gives the same meteors.
TEST(meteor_shower, the_sky_draws_from_generators_of_its_own) {
  random_seed(7);
  const uint32_t first = random_generator().next();
  random_seed(7);
  static rl_star_field field;
  star_field_init(field);
  rl_meteor_shower a, b;
  meteor_shower_init(a, 0.0f);
  meteor_shower_init(b, 0.0f);
  for (int i = 1; i <= 80; ++i) {
    meteor_shower_update(a, 0.5f * static_cast<float>(i), 1000.0f);
    meteor_shower_update(b, 0.5f * static_cast<float>(i), 1000.0f);
  }
  EXPECT_EQ(random_generator().next(), first) << "the game's generator was drawn from";
  int flying = 0;
  for (int i = 0; i < METEORS; ++i) {
    flying += a.meteors[i].lifetime > 0.0f;
    EXPECT_EQ(a.meteors[i].birth, b.meteors[i].birth) << i;
  }
  EXPECT_GT(flying, 0);
}

// The skybox instances' pool, built from the test's own memory as the factory builds it.
class skybox : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(skybox_instance_pool().init(&memory_)) << thread_scratch_text(); }
  void TearDown() override { skybox_instance_pool().reset(); }
  static_mempool memory_{64u << 10, "rl factory"};
};
using sky_update = skybox;

TEST_F(skybox, draw_order_around_the_insert_index) {
  star_field().strength = 1.0f;
  meteor_shower().strength = 1.0f;
  trace_backend backend;
  rl_skybox_renderable_instance* sky = skybox_instance_new();
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->tag, SKYBOX_CLASS_TAG);
  EXPECT_EQ(sky->insert_index, 0);
  sky->orbital_count = 1;

  skybox_draw(*sky, backend);
  EXPECT_EQ(backend.trace, (std::vector<std::string>{"begin", "orbital", "stars", "meteors", "end"}));

  ASSERT_TRUE(skybox_instance_add_layer(backend.layers[0]));
  ASSERT_TRUE(skybox_instance_add_layer(backend.layers[1]));
  sky->insert_index = 1;
  backend.trace.clear();
  skybox_draw(*sky, backend);
  EXPECT_EQ(backend.trace, (std::vector<std::string>{"begin", "layer 0", "orbital", "stars", "meteors", "blend 13",
                                                     "layer 1", "blend 0", "end"}));

  sky->insert_index = 5;
  star_field().strength = 0.0f;
  meteor_shower().strength = 0.0f;
  backend.trace.clear();
  skybox_draw(*sky, backend);
  EXPECT_EQ(backend.trace,
            (std::vector<std::string>{"begin", "layer 0", "blend 13", "layer 1", "blend 0", "orbital", "end"}));

  ASSERT_TRUE(skybox_instance_add_layer(backend.layers[0]));
  ASSERT_TRUE(skybox_instance_add_layer(backend.layers[1]));
  EXPECT_FALSE(skybox_instance_add_layer(backend.layers[0]));  // a fifth layer
  rl_skybox_renderable_instance* second = skybox_instance_new();
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(skybox_instance_new(), nullptr);  // a pool of two
  EXPECT_TRUE(skybox_instance_pool().contains(sky));
  EXPECT_EQ(skybox_instance_pool().tag(), SKYBOX_CLASS_TAG);
  skybox_instance_release(second);
  skybox_instance_release(sky);
  EXPECT_EQ(skybox_instance_pool().available(), 2u);
  EXPECT_FALSE(skybox_instance_pool().give_back(sky));  // a second release is refused
}

TEST_F(sky_update, strengths_orbitals_and_insert_index) {
  struct {
    float hours, strength;
  } table[] = {{1.0f, 1.0f}, {23.0f, 1.0f}, {5.0f, 0.5f}, {12.0f, 0.0f}, {19.5f, 0.5f}, {22.0f, 1.0f}};
  for (auto& t : table) EXPECT_FLOAT_EQ(sky_star_strength(t.hours), t.strength) << t.hours;

  ASSERT_TRUE(tod_world_init());
  tod_global_clear();
  ASSERT_TRUE(sky_init());
  // Without the sky's meshes the skybox has no layers; its stars and orbitals still draw.
  ASSERT_TRUE(sky_world_load()) << thread_scratch_text();
  ASSERT_NE(sky_instance(), nullptr);
  EXPECT_EQ(sky_instance()->layer_count, 0);
  tod_clock_hours = 5.0f;
  // The time of day's callback runs first and the sky reads what it wrote.
  render_callback_list_run(game_render_callbacks());
  EXPECT_FLOAT_EQ(star_field().strength, 0.5f);
  EXPECT_FLOAT_EQ(meteor_shower().strength, 0.5f);
  EXPECT_EQ(sky_instance()->insert_index, 1);
  EXPECT_EQ(sky_instance()->orbital_count, 0);
  // The default gradient, premultiplied.
  EXPECT_FLOAT_EQ(sky_values().hemisphere[4].x, 0.858f * 3.0f);
  EXPECT_FLOAT_EQ(sky_values().fog[0], 100.0f);
  EXPECT_TRUE(sky_values().mountains.enabled);
  sky_shutdown();
}

}  // namespace

namespace {

// A layer's scale: the sky's size over the half width and depth, the height setting over the half
// height, and the half height; its offset less the camera's height only while it follows.
TEST(sky_layers, layer_fit_from_the_sub_mesh_box) {
  const struct {
    vector3 lo, hi;
    float height, offset, camera;
    bool follow;
    vector4 scale;
    float expected_offset;
  } cases[] = {
      {{-500, -100, -250}, {500, 100, 250}, 100, 100, 30, false, {SKY_SIZE / 500, 1, SKY_SIZE / 250, 100}, 100},
      {{-480, -100, -480}, {480, 12, 480}, 100, 10, 30, true, {SKY_SIZE / 480, 100.0f / 56, SKY_SIZE / 480, 56}, -20},
  };
  for (const auto& c : cases) {
    const sky_layer_fit fit = sky_layer_fit_box(c.lo, c.hi, c.height, c.offset, c.follow, c.camera);
    EXPECT_FLOAT_EQ(fit.scale.x, c.scale.x);
    EXPECT_FLOAT_EQ(fit.scale.y, c.scale.y);
    EXPECT_FLOAT_EQ(fit.scale.z, c.scale.z);
    EXPECT_FLOAT_EQ(fit.scale.w, c.scale.w);
    EXPECT_FLOAT_EQ(fit.offset.x, c.expected_offset);
  }
  // A flat box does not divide by zero.
  const sky_layer_fit flat = sky_layer_fit_box({-1, 0, -1}, {1, 0, 1}, 100, 0, false, 0);
  EXPECT_TRUE(std::isfinite(flat.scale.y));
}

}  // namespace

namespace {

// The sky's layers over the null device: the built sky meshes and shaders, the skybox and
// mesh-instance pools from the test's memory, the built-in time of day.
struct sky_layers_null : render_test::shader_library_fixture {
  static_mempool memory{8u << 20, "rl factory"};
  std::vector<uint8_t> mesh_images[4];  // the meshes are read in place: kept while loaded

  void SetUp() override {
    shader_library_fixture::SetUp();
    ASSERT_TRUE(skybox_instance_pool().init(&memory)) << thread_scratch_text();
    ASSERT_TRUE(rl_mesh_instance_pool().init(&memory)) << thread_scratch_text();
    ASSERT_TRUE(tod_world_init());
    tod_global_clear();
  }
  void TearDown() override {
    sky_shutdown();
    mesh_libraries_clear();
    tod_world_unload();
    tod_global_clear();
    rl_mesh_instance_pool().reset();
    skybox_instance_pool().reset();
    shader_library_fixture::TearDown();
    sky_shader_params_find();  // no library: every handle back to -1
  }

  // Copies the built sky shaders into the library's folder, loads it and the sky's meshes (their
  // materials need their shaders), finds the parameters and makes the layers.
  void start() {
    for (const char* file : {"zvk-skybox-clouds_s.fxo_gl", "zvk-skybox_s.fxo_gl", "zvk-skybox-matte_s.fxo_gl"}) {
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(read_whole_file((build_paths::data_dir() + "/" + file).c_str(), bytes)) << "build the content first";
      write(file, bytes);
    }
    ASSERT_TRUE(library->load()) << thread_scratch_text();
    ASSERT_TRUE(load_mesh(0, "zvk_skybox") && load_mesh(2, "skybox_clouds")) << thread_scratch_text();
    sky_shader_params_find();
    ASSERT_TRUE(sky_world_load()) << thread_scratch_text();
    ASSERT_NE(sky_dome_material(), nullptr);
    for (int which = 0; which < 3; ++which) ASSERT_NE(sky_cloud_material(which), nullptr) << which;
  }
  bool load_mesh(int slot, const char* base) {
    const std::string stem = build_paths::data_dir() + "/" + base;
    std::vector<uint8_t>& cpu = mesh_images[slot];
    std::vector<uint8_t>& gpu = mesh_images[slot + 1];
    return read_whole_file((stem + ".csmesh_pc").c_str(), cpu) && read_whole_file((stem + ".gsmesh_pc").c_str(), gpu) &&
           static_mesh_load((std::string(base) + ".csmesh_pc").c_str(), nullptr, cpu.data(), uint32_t(cpu.size()),
                            gpu.data(), uint32_t(gpu.size()));
  }
  // One frame: the time of day moves on `seconds` (the clouds drift), then the sky runs at `hours`.
  static void frame(float seconds, float hours) {
    tod_update(seconds);
    tod_clock_hours = hours;
    ::sky_update(nullptr);  // the function, not the test fixture above
  }
  // A material's parameter register as the frame left it.
  static std::vector<float> value(const rl_material* m, int32_t handle) {
    const int reg = (handle & 0xff) - RL_MATERIAL_FIRST_REGISTER;
    if (handle < 0 || !m->params || reg < 0 || reg >= m->params->vector_count) return {};
    const float* v = m->params->vectors[reg];
    return {v[0], v[1], v[2], v[3]};
  }
  static std::vector<float> all_values(const rl_material* m) {
    const float* v = m->params->vectors[0];
    return std::vector<float>(v, v + 4 * m->params->vector_count);
  }
};

// Without the dome's shader the look-up stops after the clouds': the dome's and the matte's
// handles stay -1 (though the matte's shader is there) and a frame leaves both materials alone
// while it still feeds the clouds.
TEST_F(sky_layers_null, a_missing_dome_shader_leaves_the_dome_and_matte_unfed) {
  start();
  // Taken out of the library's names: the library answers -1 for it as without its file.
  ASSERT_TRUE(library->names.erase(name_crc("zvk-skybox")));
  ASSERT_EQ(rl_shader_find("zvk-skybox"), -1);
  ASSERT_GE(rl_shader_find("zvk-skybox-matte"), 0);
  sky_shader_params_find();
  const sky_shader_params& p = sky_params();
  for (int32_t h : {p.layer_strengths, p.cloud_fade_height, p.cloud_full_height, p.cloud_u_offset, p.light_color_front,
                    p.light_color_rear, p.cloud_light_dir, p.cloud_position, p.rimlight_scale, p.rimlight_power,
                    p.cloud_scale, p.cloud_offset})
    EXPECT_GE(h, 0);
  for (int32_t h : p.hemisphere_colors) EXPECT_EQ(h, -1);
  for (int32_t h : {p.dome_position, p.dome_scale, p.dome_offset, p.mountain_color_front, p.mountain_color_back,
                    p.mountain_fog_color, p.mountain_fog_density, p.matte_light_dir, p.matte_scale, p.matte_offset})
    EXPECT_EQ(h, -1);

  const std::vector<float> dome = all_values(sky_dome_material());
  const std::vector<float> matte = all_values(sky_cloud_material(2));
  const std::vector<float> drift = value(sky_cloud_material(0), p.cloud_u_offset);
  frame(10.0f, 12.0f);
  EXPECT_EQ(all_values(sky_dome_material()), dome);
  EXPECT_EQ(all_values(sky_cloud_material(2)), matte);
  EXPECT_NE(value(sky_cloud_material(0), p.cloud_u_offset), drift);
}

// Each frame writes the time of day's cloud drift and light direction into both cloud materials:
// two frames at different hours leave different values there, the ones of their own frame.
TEST_F(sky_layers_null, each_frame_feeds_the_cloud_materials) {
  start();
  const sky_shader_params& p = sky_params();
  ASSERT_GE(p.cloud_u_offset, 0);
  ASSERT_GE(p.cloud_light_dir, 0);
  std::vector<float> drift[2], light[2];
  for (int f = 0; f < 2; ++f) {
    frame(10.0f, f == 0 ? 6.0f : 12.0f);
    const sky_frame_values& v = sky_values();
    EXPECT_GT(v.cloud_offset[0], 0.0f);
    const vector3 d = v.clouds.direction;
    for (int which = 0; which < 2; ++which) {
      const rl_material* m = sky_cloud_material(which);
      EXPECT_EQ(value(m, p.cloud_u_offset), (std::vector<float>{v.cloud_offset[0], v.cloud_offset[1], 0, 0})) << which;
      EXPECT_EQ(value(m, p.cloud_light_dir), (std::vector<float>{d.x, d.y, d.z, 0})) << which;
    }
    drift[f] = value(sky_cloud_material(0), p.cloud_u_offset);
    light[f] = value(sky_cloud_material(0), p.cloud_light_dir);
  }
  EXPECT_NE(drift[0], drift[1]);
  EXPECT_NE(light[0], light[1]);
}

}  // namespace
