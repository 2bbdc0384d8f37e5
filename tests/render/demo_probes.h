#pragma once
// The built game's picture of the demo territory, checked at probes placed through the demo camera
// (the tweak table's pose) on the sky, the ground, a wall, the ground in and out of the tower's sun
// shadow, the far landmark and the tower's metal band. Shared by the screenshot test and the window resize test:
// whatever the capture's size, the probes are projected at that size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "render/assets/time_of_day.h"
#include "render/core/camera.h"
#include "render/core/rl_state_manager.h"
#include "render/scene/game_camera.h"
#include "tests/build_paths.h"
#include "tests/render/render_fixture.h"
#include "tools/png_image.h"

namespace demo_probes {

constexpr float GROUND_Y = 10.0f;  // the demo buildings stand on flat ground at this height
constexpr float DEGREES = 0.017453292f;

// A file of the source tree's content folder (the game reads what the content build made of it).
inline std::string content_text(const char* name) {
  std::ifstream file(build_paths::source_dir() + "/content/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A tweak's value in the content's tweak table (the game reads the same file from its data folder).
inline float tweak_value(const std::string& table, const char* name) {
  const size_t at = table.find(std::string("<Name>") + name + "</Name>");
  if (at == std::string::npos) return NAN;
  const size_t value = table.find("<Value>", at);
  return value == std::string::npos ? NAN : std::strtof(table.c_str() + value + 7, nullptr);
}

// The three numbers of <element> in a description; NaNs when it is missing.
inline vector3 xml_vector(const std::string& text, const char* element) {
  const size_t at = text.find(std::string("<") + element + ">");
  vector3 v{NAN, NAN, NAN};
  if (at == std::string::npos) return v;
  std::istringstream numbers(text.substr(at + std::strlen(element) + 2));
  numbers >> v.x >> v.y >> v.z;
  return v;
}

struct rgb {
  float r = 0, g = 0, b = 0;
  float luminance() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  float distance(const rgb& o) const { return std::fabs(r - o.r) + std::fabs(g - o.g) + std::fabs(b - o.b); }
};

// The mean of the 3 x 3 pixels around (x, y).
inline rgb sample(const rgba_image& image, float fx, float fy) {
  rgb sum;
  int n = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int x = int(fx) + dx, y = int(fy) + dy;
      if (x < 0 || y < 0 || x >= int(image.width) || y >= int(image.height)) continue;
      const uint8_t* p = &image.pixels[(size_t(y) * image.width + size_t(x)) * 4];
      sum.r += p[0];
      sum.g += p[1];
      sum.b += p[2];
      ++n;
    }
  if (n > 0) sum = {sum.r / float(n), sum.g / float(n), sum.b / float(n)};
  return sum;
}

// A renderer over the null device bound on this thread while the probes are projected through it.
struct projection_renderer {
  rl_renderer renderer;
  bool bound = false;
  projection_renderer() {
    render_test::g_profile = gfx_null_d3d10_profile();
    renderer.device_creators[0] = render_test::make_null_device;
    bound = rl_bind_thread_context(&renderer);
  }
  ~projection_renderer() {
    rl_camera_make_current(nullptr);
    rl_release_thread_context(&renderer);
    rl_renderer_destroy(&renderer);
  }
};

// The demo camera rows ("Demo_camera_*"): place, yaw about y from +z and pitch down positive in
// degrees, vertical field of view.
struct camera_pose {
  vector3 position;
  float yaw = 0.0f, pitch = 0.0f, fov = 60.0f;
};

// The pose of the content's tweak table.
inline camera_pose demo_camera_pose(const std::string& table) {
  camera_pose pose;
  pose.position = {tweak_value(table, "Demo_camera_x"), tweak_value(table, "Demo_camera_y"),
                   tweak_value(table, "Demo_camera_z")};
  pose.yaw = tweak_value(table, "Demo_camera_yaw");
  pose.pitch = tweak_value(table, "Demo_camera_pitch");
  const float fov = tweak_value(table, "Demo_camera_fov");
  pose.fov = std::isnan(fov) ? 60.0f : fov;
  return pose;
}

// The camera at the pose, as the level start sets the demo camera, made current; false when the
// camera cannot be set.
inline bool pose_camera(rl_camera* camera, const camera_pose& pose) {
  const float yaw = pose.yaw * DEGREES, pitch = pose.pitch * DEGREES;
  matrix33 o;
  matrix33_from_forward_up(o, {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)},
                           {0, 1, 0});
  camera->set_orientation(o);
  camera->set_position(pose.position);
  camera->field_of_view = pose.fov;
  camera->near_distance = 0.5f;
  camera->far_distance = camera->second_far_distance = 2000.0f;
  return rl_camera_set(camera);
}

inline void place_camera(rl_camera* camera, const camera_pose& pose) { ASSERT_TRUE(pose_camera(camera, pose)); }

// A game camera recorded in a run, or a demo camera pose, made current for the projection at a
// capture's size.
struct recorded_view {
  projection_renderer projection;
  rl_camera* camera = nullptr;
  recorded_view(const game_camera_record& record, int width, int height) {
    if (!projection.bound || !rl_state_set_screen_size(width, height)) return;
    camera = rl_camera_new();
    if (!camera) return;
    camera->set_orientation(record.orientation);
    camera->set_position(record.position);
    camera->field_of_view = record.field_of_view;
    camera->near_distance = 0.1f;
    camera->far_distance = camera->second_far_distance = 2000.0f;
    if (!rl_camera_set(camera)) {
      camera->release();
      camera = nullptr;
    }
  }
  recorded_view(const camera_pose& pose, int width, int height) {
    if (!projection.bound || !rl_state_set_screen_size(width, height)) return;
    camera = rl_camera_new();
    if (camera && !pose_camera(camera, pose)) {
      camera->release();
      camera = nullptr;
    }
  }
  ~recorded_view() {
    rl_camera_make_current(nullptr);
    if (camera) camera->release();
  }
  recorded_view(const recorded_view&) = delete;
  recorded_view& operator=(const recorded_view&) = delete;
  // The pixel of a world point; false when it is off the screen.
  bool project(const vector3& point, float* x, float* y) const {
    float depth = 0.0f;
    return camera && rl_project_to_screen(point, false, x, y, &depth);
  }
};

// The demo camera's pose: yaw about y from +z, pitch down positive, as the level start sets it.
inline void place_demo_camera(rl_camera* camera, const std::string& table) {
  place_camera(camera, demo_camera_pose(table));
}

// How much bluer than red and than green the sky probe is at least (0..255 a channel).
constexpr float SKY_BLUE_MARGIN = 20.0f;

// A point on the far landmark: at the middle column of its height map, half way up to the
// highest sample of that column, where the crest is (the ridge's face hides it, so the pixel shows
// the ridge). NaNs when the description or its height map cannot be read.
inline vector3 ridge_probe_point() {
  const std::string ridge = content_text("demo/demo_landmark_ridge.xml");
  const vector3 corner = xml_vector(ridge, "position");
  const float spacing = xml_vector(ridge, "spacing").x, scale = xml_vector(ridge, "height_scale").x;
  const float base = xml_vector(ridge, "height_base").x;
  const size_t at = ridge.find("<heightmap>"), end = ridge.find("</heightmap>");
  grey_image map;
  if (at == std::string::npos || end == std::string::npos) return {NAN, NAN, NAN};
  const std::string png = build_paths::source_dir() + "/content/demo/" + ridge.substr(at + 11, end - at - 11);
  if (!png_read_grey(png.c_str(), map, 4096) || map.width == 0) return {NAN, NAN, NAN};
  const uint32_t column = map.width / 2;
  uint32_t crest = 0;
  for (uint32_t row = 0; row < map.height; ++row)
    if (map.samples[size_t(row) * map.width + column] > map.samples[size_t(crest) * map.width + column]) crest = row;
  const float top = base + scale * float(map.samples[size_t(crest) * map.width + column]) / float(map.max);
  return corner + vector3{float(column) * spacing, 0.5f * (top + GROUND_Y), float(crest) * spacing};
}

// The probe table on a frame placed through `camera` (current, at the frame's size).
inline void check_probes(const rgba_image& frame, const std::string& table, rl_camera* camera) {
  // Not empty: spread of luminance and number of distinct colours (quantised to 4 bits a channel).
  double sum = 0, sum2 = 0;
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4) {
    const rgb c{float(frame.pixels[i]), float(frame.pixels[i + 1]), float(frame.pixels[i + 2])};
    sum += c.luminance();
    sum2 += double(c.luminance()) * c.luminance();
    colours.insert(uint32_t(frame.pixels[i] >> 4) << 8 | uint32_t(frame.pixels[i + 1] >> 4) << 4 |
                   uint32_t(frame.pixels[i + 2] >> 4));
  }
  const double n = double(frame.width) * frame.height, mean = sum / n;
  EXPECT_GT(std::sqrt(sum2 / n - mean * mean), 8.0) << "luminance standard deviation";
  EXPECT_GT(colours.size(), 24u) << "distinct colours";

  // The probes' world points. The sky one lies straight ahead, above the horizon by 0.7 of the
  // angle the view reaches above it.
  const vector3 eye = camera->transform.position;
  const vector3 ahead = camera->transform.orientation.forward;
  const float flat = std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z);
  const float elevation = 0.7f * (camera->field_of_view * 0.5f * DEGREES + std::asin(ahead.y));
  ASSERT_GT(elevation, 0.0f) << "the demo camera sees no sky";
  const vector3 sky_point =
      eye + vector3{ahead.x / flat * std::cos(elevation), std::sin(elevation), ahead.z / flat * std::cos(elevation)} *
                1000.0f;
  // The tower (95, -85, 12.4 m high on the ground) casts its shadow away from the sun of the
  // starting hour; the lit probe lies as far from the tower, turned across the shadow.
  const float start_hour = tweak_value(table, "Clock_start_hour");
  ASSERT_FALSE(std::isnan(start_hour)) << "Clock_start_hour is not in the tweak table";
  tod_clock_hours = start_hour;
  const vector3 sun = tod_sun_direction(0.0f);
  ASSERT_GT(sun.y, 0.5f) << "the sun stands too low at " << start_hour << " h for clear shadows";
  const float reach = 12.4f / sun.y * 0.6f;
  const vector3 along{-sun.x, 0.0f, -sun.z};
  const vector3 tower{95.0f, GROUND_Y, -85.0f};
  const vector3 shadow_point = tower + along * reach;
  const vector3 across{-along.z, 0.0f, along.x};
  const vector3 lit_point = tower + across * (vector3_length(along * reach) / vector3_length(across));
  // The far landmark, past the camera's far plane and drawn in the far slice: half way up the
  // ridge's crest at the middle of its height map.
  const vector3 ridge_point = ridge_probe_point();
  ASSERT_FALSE(std::isnan(ridge_point.x + ridge_point.y + ridge_point.z)) << "the landmark's description";
  // The tower's upper metal band (its eighth level, 1.5 m high under the metal top) on the face
  // towards the camera.
  const vector3 metal_point{95.0f, GROUND_Y + 0.95f + 7.0f * 1.5f, -83.5f};

  struct probe {
    const char* name;
    vector3 point;
    rgb colour;
  } probes[] = {
      {"sky", sky_point, {}},
      {"ground", {45.0f, GROUND_Y, -38.0f}, {}},
      {"wall (the house's west face)", {55.0f, 11.5f, -50.0f}, {}},
      {"ground in the tower's shadow", shadow_point, {}},
      {"ground lit beside it", lit_point, {}},
      {"far landmark (the ridge)", ridge_point, {}},
      {"the tower's metal band", metal_point, {}},
  };
  for (probe& p : probes) {
    float x, y, depth;
    ASSERT_TRUE(rl_project_to_screen(p.point, false, &x, &y, &depth)) << p.name << " is off the screen";
    p.colour = sample(frame, x, y);
    std::printf("probe %-30s at %5.1f %5.1f: %5.1f %5.1f %5.1f\n", p.name, x, y, p.colour.r, p.colour.g, p.colour.b);
  }
  const rgb &sky = probes[0].colour, &ground = probes[1].colour, &wall = probes[2].colour;
  const rgb &shade = probes[3].colour, &lit = probes[4].colour, &landmark = probes[5].colour;
  const rgb& metal = probes[6].colour;
  // A clear blue sky, not a haze grey: blue above red and green by a clear margin.
  EXPECT_GT(sky.b, sky.r + SKY_BLUE_MARGIN) << "the afternoon sky is blue above red";
  EXPECT_GT(sky.b, sky.g + SKY_BLUE_MARGIN) << "the afternoon sky is blue above green";
  // The missing-texture check is magenta and black (and a pink tint looks like it): the textured
  // steel band is a grey, its green within a few steps of its red and its blue.
  EXPECT_LT(std::fabs(metal.g - metal.r), 15.0f) << "the tower's metal band is not steel grey (the check's magenta?)";
  EXPECT_LT(std::fabs(metal.g - metal.b), 15.0f) << "the tower's metal band is not steel grey (the check's magenta?)";
  EXPECT_GT(metal.distance(sky), 30.0f) << "the tower's metal band stands out of the sky";
  EXPECT_GE(ground.g, ground.b) << "the ground material is green-brown";
  EXPECT_GT(wall.distance(ground), 30.0f) << "the wall stands out of the ground";
  EXPECT_GT(wall.distance(sky), 30.0f) << "the wall stands out of the sky";
  EXPECT_GT(landmark.distance(sky), 30.0f) << "the far landmark stands out of the sky behind it";
  EXPECT_GT(landmark.distance(ground), 20.0f) << "the far landmark is not the ground's colour";
  const float shadow_ratio = lit.luminance() > 0.0f ? shade.luminance() / lit.luminance() : 1.0f;
  std::printf("probe shadow/lit luminance ratio %.2f (wanted below 0.85)\n", shadow_ratio);
  EXPECT_LT(shadow_ratio, 0.85f) << "the tower's shadow on the ground";
}

// Checks a captured frame of the demo territory at the frame's own size.
inline void check_demo_frame(const rgba_image& frame) {
  const std::string table = content_text("tweak_table.xtbl");
  projection_renderer projection;
  ASSERT_TRUE(projection.bound);
  ASSERT_TRUE(rl_state_set_screen_size(frame.width, frame.height));
  rl_camera* camera = rl_camera_new();
  ASSERT_NE(camera, nullptr);
  place_demo_camera(camera, table);
  if (!testing::Test::HasFatalFailure()) check_probes(frame, table, camera);
  rl_camera_make_current(nullptr);
  camera->release();
}

}  // namespace demo_probes
