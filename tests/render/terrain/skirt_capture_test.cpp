// Terrain pieces of different detail meeting along a shared edge, drawn on GL in a virtual X server
// through the terrain renderer and the skirt instances as the terrain writer makes them: a detailed
// piece (every sample) between two low-detail pieces (every fourth sample) over a rippled hill,
// seen from above its south edge. Without skirts the clear colour shows through the cracks along
// both seams; with them (the detailed piece's skirt mesh, one skirt instance per edge, and the
// low-detail pieces' own skirts) no pixel of the clear colour is left inside the terrain's outline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/message.h"
#include "render/core/camera.h"
#include "render/resources/light.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/skirt_mesh_instance.h"
#include "render/scene/terrain_meshes.h"
#include "render/scene/terrain_renderer.h"
#include "tests/render/gl_suite.h"
#include "tools/mesh_writer.h"
#include "tools/terrain_writer.h"

namespace {

constexpr uint32_t WIDTH = 240, HEIGHT = 180;
constexpr int FINE = 1, COARSE = 4;
constexpr uint8_t CLEAR[3] = {255, 0, 255};

rl_device* make_gl_device() { return render_test::make_gl_device(WIDTH, HEIGHT); }

// 33 x 25 samples at 1 m: a round hill with ripples across it, so that between two coarse samples
// the ground both rises above and sinks below the straight line the coarse pieces draw.
terrain_height_map rippled_hill() {
  terrain_height_map map;
  map.width = 33;
  map.depth = 25;
  for (int j = 0; j < map.depth; ++j)
    for (int i = 0; i < map.width; ++i) {
      const float dx = float(i) - 16.0f, dz = float(j) - 12.0f;
      map.heights.push_back(4.0f * std::exp(-(dx * dx + dz * dz) / 80.0f) +
                            1.2f * std::sin(1.3f * float(i) + 0.4f * float(j)));
    }
  return map;
}

// Rows [j0, j1] of the map: the low-detail pieces south and north, the detailed one between.
struct band_of_rows {
  int j0, j1;
  bool detailed;
};
constexpr band_of_rows BANDS[3] = {{0, 8, false}, {8, 16, true}, {16, 24, false}};

struct point2 {
  float x, y;
};

// Even-odd test of a pixel centre against the polygon, and its distance to the polygon's edges.
bool inside(const std::vector<point2>& poly, float x, float y) {
  bool in = false;
  for (size_t a = 0, b = poly.size() - 1; a < poly.size(); b = a++) {
    if ((poly[a].y > y) != (poly[b].y > y) &&
        x < (poly[b].x - poly[a].x) * (y - poly[a].y) / (poly[b].y - poly[a].y) + poly[a].x)
      in = !in;
  }
  return in;
}

float distance_to_edges(const std::vector<point2>& poly, float x, float y) {
  float best = 1e30f;
  for (size_t a = 0, b = poly.size() - 1; a < poly.size(); b = a++) {
    const float ex = poly[a].x - poly[b].x, ey = poly[a].y - poly[b].y;
    const float length2 = ex * ex + ey * ey;
    float t = length2 > 0.0f ? ((x - poly[b].x) * ex + (y - poly[b].y) * ey) / length2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float dx = poly[b].x + t * ex - x, dy = poly[b].y + t * ey - y;
    best = std::fmin(best, std::sqrt(dx * dx + dy * dy));
  }
  return best;
}

class skirt_capture : public testing::Test {
 protected:
  static void SetUpTestSuite() { suite.open(make_gl_device, "mat_terrain"); }
  static void TearDownTestSuite() { suite.close(); }

  void SetUp() override {
    if (!suite.skip_reason.empty()) GTEST_SKIP() << suite.skip_reason;
    device_ = suite.fresh_device();
    surface_.create(device_, WIDTH, HEIGHT, 0, true);
    camera_ = render_test::camera_looking_at(WIDTH, HEIGHT, eye_, vector3{16.0f, 0.0f, 13.0f}, 200.0f);
    ASSERT_NE(camera_, nullptr);

    material_param_block names;
    const material_record_desc d = terrain_plain_material(name_crc("ground"));
    memory_sink sink;
    byte_writer w(sink);
    ASSERT_TRUE(material_record_write(w, d, names));
    material_image_ = sink.bytes();
    size_t pos = 0;
    material_ = rl_material_new();
    material_->params = rl_material_read(material_image_.data(), material_image_.size(), &pos, names.bytes().data(),
                                         names.bytes().size());
    ASSERT_NE(material_->params, nullptr) << thread_scratch_text();
    const int32_t handle = rl_material_library_add(material_);
    ASSERT_GE(handle, 0);
    handles_[0] = handles_[1] = uint32_t(handle);
    map_ = rl_material_map_new(handles_, 2);
    terrain_materials_ = {handles_, 2};
    ready_before_ = rl_render_world_ready;
    rl_render_world_ready = 1;
    // The ground material names no texture: slot 0 holds white so its colour shows as it is.
    white_ = render_test::white_texture(device_);
    rl_device_set_texture_cached(device_, 0, white_);
  }

  void TearDown() override {
    if (!suite.skip_reason.empty()) return;
    rl_render_world_ready = ready_before_;
    rl_device_set_texture_cached(device_, 0, {});
    rl_device_release_texture(device_, white_);
    for (rl_mesh* m : meshes_) rl_mesh_release(m);
    if (map_ != nullptr) rl_material_map_release(map_);
    if (material_ != nullptr) rl_material_release(material_);
    if (camera_ != nullptr) camera_->release();
    surface_.release(device_);
  }

  rl_mesh* upload(const mesh_record_desc& desc) {
    cpu_.emplace_back();
    gpu_.emplace_back();
    rl_mesh* mesh = render_test::upload_mesh(desc, &cpu_.back(), &gpu_.back());
    if (mesh != nullptr) meshes_.push_back(mesh);
    return mesh;
  }

  // The three pieces drawn by the terrain renderer (the detailed one in the near band, the others
  // from the low-detail list), then, with skirts, the detailed piece's four skirt instances as the
  // batched pass's extras draw them.
  gfx_image capture(bool skirts, const char* name) {
    rl_device_set_render_targets_cached(device_, surface_.colour, surface_.depth);
    rl_device_set_viewport(device_, {0, 0, int32_t(WIDTH), int32_t(HEIGHT)});
    rl_device_commit_state(device_);
    const float clear[4] = {CLEAR[0] / 255.0f, CLEAR[1] / 255.0f, CLEAR[2] / 255.0f, 1.0f};
    device_->clear(clear, RL_CLEAR_COLOR | RL_CLEAR_DEPTH | RL_CLEAR_STENCIL, 1.0f, 0);
    rl_light sun;
    sun.light_type = RL_LIGHT_DIRECTIONAL;
    sun.direction[0] = 0.3f;
    sun.direction[1] = -1.0f;
    sun.apply();

    const vector3 base_of[3] = {{0, 0, 0}, {0, 0, 8}, {0, 0, 16}};
    rl_height_mesh_instance detailed;
    rl_low_lod_mesh_instance coarse[2];
    rl_skirt_mesh_instance edges[TERRAIN_SKIRT_EDGES];
    rl_terrain_renderer* t = rl_terrain_renderer_new();
    EXPECT_TRUE(t->init());
    t->begin_frame();
    int low = 0;
    for (int b = 0; b < 3; ++b) {
      const band_of_rows& band = BANDS[b];
      mesh_record_desc desc;
      EXPECT_TRUE(terrain_mesh_from_heights(ground_, 0, band.j0, 32, band.j1, band.detailed ? FINE : COARSE, base_of[b],
                                            &desc, !band.detailed && skirts ? COARSE : 0));
      rl_mesh* mesh = upload(desc);
      if (mesh == nullptr) return {};
      bounding_volume bounds;
      bbox_to_bounding_volume(desc.lods[0].box_min + base_of[b], desc.lods[0].box_max + base_of[b], bounds);
      if (band.detailed) {
        detailed.set_mesh(mesh);
        detailed.set_material_map(map_);
        detailed.origin = base_of[b];
        detailed.set_local_bounds(bounds);
        detailed.layer_mask = 1;
        t->height_input.add(&detailed);
        continue;
      }
      rl_low_lod_mesh_instance& piece = coarse[low++];
      piece.tag = RL_LOW_LOD_MESH_TAG;  // written by the pool for pooled pieces
      piece.init(mesh, map_, 0);
      piece.set_local_bounds(bounds);
      piece.set_position(base_of[b]);
      piece.layer_mask = 1;
      t->low_detail_input.add(&piece);
    }
    t->classify(eye_);
    EXPECT_EQ(t->near_band.count, 1);
    EXPECT_EQ(t->low_detail.count, 2);
    t->draw(1, 0, false);
    t->release();

    if (skirts) {
      mesh_record_desc desc;
      EXPECT_TRUE(terrain_skirt_mesh(ground_, 0, 8, 32, 16, FINE, COARSE, base_of[1], &desc));
      rl_mesh* mesh = upload(desc);
      if (mesh == nullptr) return {};
      for (int e = 0; e < TERRAIN_SKIRT_EDGES; ++e) {
        edges[e].init(mesh, nullptr, e);
        EXPECT_TRUE(rl_skirt_mesh_instance_configure(&edges[e], &terrain_materials_, false));
        edges[e].set_transform(matrix43{matrix33{}, base_of[1]});
        edges[e].draw(nullptr, nullptr, RL_DRAW_KEEP_MATERIAL);
      }
    }
    rl_device_commit_state(device_);
    return render_test::capture_target(suite, surface_.colour, std::string("skirt_") + name);
  }

  // The terrain's outline on screen: its perimeter through the pieces' own edge vertices, projected.
  std::vector<point2> outline() const {
    std::vector<int> side_rows;  // the rows of the east and west edges the pieces have vertices on
    for (const band_of_rows& band : BANDS)
      for (int j = band.j0; j < band.j1; j += band.detailed ? FINE : COARSE) side_rows.push_back(j);
    side_rows.push_back(BANDS[2].j1);
    std::vector<std::pair<int, int>> perimeter;
    for (int i = 0; i < 32; i += COARSE) perimeter.push_back({i, 0});
    for (size_t k = 0; k + 1 < side_rows.size(); ++k) perimeter.push_back({32, side_rows[k]});
    for (int i = 32; i > 0; i -= COARSE) perimeter.push_back({i, 24});
    for (size_t k = side_rows.size() - 1; k > 0; --k) perimeter.push_back({0, side_rows[k]});
    std::vector<point2> poly;
    for (const auto& [i, j] : perimeter) {
      float x, y, depth;
      if (!rl_project_to_screen({float(i), ground_.at(i, j), float(j)}, false, &x, &y, &depth)) return {};
      poly.push_back({x, y});
    }
    return poly;
  }

  // Pixels of the clear colour at least two pixels inside the outline; -1 when the outline is not
  // wholly on screen.
  int gaps(const gfx_image& image) const {
    const std::vector<point2> poly = outline();
    if (poly.empty() || image.rgba.empty()) return -1;
    int count = 0, covered = 0;
    for (uint32_t y = 0; y < image.height; ++y)
      for (uint32_t x = 0; x < image.width; ++x) {
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        if (!inside(poly, px, py) || distance_to_edges(poly, px, py) < 2.0f) continue;
        ++covered;
        const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
        if (p[0] == CLEAR[0] && p[1] == CLEAR[1] && p[2] == CLEAR[2]) ++count;
      }
    return covered > int(WIDTH * HEIGHT / 8) ? count : -1;
  }

  static inline render_test::gl_suite suite;
  rl_device* device_ = nullptr;
  render_test::capture_surface surface_;
  rl_texture_handle white_{};
  rl_camera* camera_ = nullptr;
  const vector3 eye_{16.0f, 30.0f, -26.0f};
  const terrain_height_map ground_ = rippled_hill();
  std::vector<uint8_t> material_image_;
  rl_material* material_ = nullptr;
  uint32_t handles_[2] = {};
  rl_material_map* map_ = nullptr;
  rl_terrain_material_list terrain_materials_;
  std::vector<std::vector<uint8_t>> cpu_, gpu_;
  std::vector<rl_mesh*> meshes_;
  uint8_t ready_before_ = 0;
};

TEST_F(skirt_capture, skirts_close_the_cracks_between_pieces_of_different_detail) {
  const gfx_image bare = capture(false, "bare");
  const int bare_gaps = gaps(bare);
  ASSERT_GE(bare_gaps, 0) << "the terrain's outline leaves the screen";
  EXPECT_GT(bare_gaps, 0) << "without skirts the seams must show cracks, or the fixture proves nothing";

  const gfx_image skirted = capture(true, "skirted");
  EXPECT_EQ(gaps(skirted), 0) << "clear-colour pixels inside the terrain's outline";
  // Lit ground, not the clear colour, on the seams themselves.
  for (const vector3& p : {vector3{10.0f, ground_.at(10, 8), 8.0f}, vector3{21.0f, ground_.at(21, 16), 16.0f}}) {
    float x, y, depth;
    ASSERT_TRUE(rl_project_to_screen(p, false, &x, &y, &depth));
    const uint8_t* px = &skirted.rgba[(size_t(y) * skirted.width + size_t(x)) * 4];
    EXPECT_GT(px[1], px[2]) << "green ground at " << p.x << ", " << p.z;
  }
}

}  // namespace
