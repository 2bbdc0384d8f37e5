#include "render/scene/sky_draw.h"

#include <algorithm>
#include <cmath>

#include "render/core/camera.h"
#include "render/core/draw.h"
#include "render/core/primitive_renderer.h"
#include "render/core/rl_context.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_frame_clock.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/device/rl_device.h"
#include "render/resources/material.h"
#include "render/resources/mesh_instance.h"
#include "render/scene/scene_renderer_state.h"
#include "render/scene/sky.h"

namespace {

constexpr int QUADS_PER_BATCH = 1024;
constexpr int STRIP_VERTICES = QUADS_PER_BATCH * 6;
constexpr int METEOR_LINE_VERTICES = METEORS * 2;
constexpr float PROJECT_DISTANCE = 100.0f;
constexpr float ORBITAL_ANGLE_PER_SCALE = 0.1f;  // radians of half-size per unit of render scale
constexpr float METEOR_TAIL_SECONDS = 0.25f;
constexpr uint32_t SKY_DEPTH_VARIANT = 1;  // test less-equal, no write: only where nothing stands
constexpr uint32_t SKY_BLEND_VARIANT = 4;  // colour channels only
constexpr uint32_t STENCIL_MARK_MODE = 1;
// The register of the star and meteor strength and of an orbital's tint.
constexpr uint32_t REG_STRENGTH = 20;

// The orbital shader and the register of its tint, found once at the renderer's start-up.
struct orbital_shader {
  int32_t shader = -1;
  uint32_t tint_register = REG_STRENGTH;
};
orbital_shader g_orbital;

rl_skybox_renderable_instance* g_skybox = nullptr;
float g_time = -1.0f;
sky_draw_counts g_counts;
rl_vertex_2d g_strip[STRIP_VERTICES];
rl_vertex_2d g_lines[METEOR_LINE_VERTICES];

uint32_t grey(float value) {
  auto c = static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
  return 0xFF000000u | (c << 16) | (c << 8) | c;
}

rl_vertex_2d vertex(float x, float y, float u, float v, uint32_t colour) { return {x, y, 0.0f, 0.0f, u, v, colour}; }

// Quads joined into one strip by repeating the last corner of one and the first of the next.
struct quad_strip {
  int quads = 0;
  int used = 0;
  void add(float cx, float cy, float half, uint32_t colour) {
    if (quads > 0) {
      g_strip[used] = g_strip[used - 1];
      g_strip[used + 1] = vertex(cx - half, cy - half, 0.0f, 0.0f, colour);
      used += 2;
    }
    g_strip[used++] = vertex(cx - half, cy - half, 0.0f, 0.0f, colour);
    g_strip[used++] = vertex(cx + half, cy - half, 1.0f, 0.0f, colour);
    g_strip[used++] = vertex(cx - half, cy + half, 0.0f, 1.0f, colour);
    g_strip[used++] = vertex(cx + half, cy + half, 1.0f, 1.0f, colour);
    quads++;
  }
  bool full() const { return quads >= QUADS_PER_BATCH; }
};

// The stars as the drawer reads them: direction, brightness and half size, worked out once for
// each build of the field (their trigonometry never changes; the render thread draws them every
// frame of the evening and the night), in the field's order: the points, then the billboards.
struct star_view {
  vector3 direction;
  float light = 0.0f;
  float half = 0.0f;
};
struct star_views {
  const rl_star_field* field = nullptr;
  uint32_t generation = 0;
  int count = 0;
  star_view stars[STAR_POINTS + STAR_BILLBOARDS];
};
star_views g_star_views;

void add_star_view(star_views& views, const int16_t packed[4], float half) {
  const float size = float(packed[2]) / STAR_FIXED_SCALE;
  if (size <= 0.0f) return;  // an unused slot
  const float latitude = float(packed[0]) / STAR_FIXED_SCALE, longitude = float(packed[1]) / STAR_FIXED_SCALE;
  const float phase = float(packed[3]) / STAR_FIXED_SCALE;
  star_view& v = views.stars[views.count++];
  v.direction = {std::cos(latitude) * std::cos(longitude), -std::sin(latitude),
                 std::cos(latitude) * std::sin(longitude)};
  v.light = std::min(1.0f, 0.4f + size * 6.0f) * (0.8f + 0.2f * std::sin(phase * PI2));
  v.half = half;
}

const star_views& star_views_of(const rl_star_field& field) {
  star_views& views = g_star_views;
  if (views.field == &field && views.generation == field.generation) return views;
  views.field = &field;
  views.generation = field.generation;
  views.count = 0;
  for (const auto& p : field.points) add_star_view(views, p, 0.5f);
  for (int i = 0; i < STAR_BILLBOARD_VERTICES; i += 6) {
    const int16_t* p = field.billboards[i];
    add_star_view(views, p, 1.0f + float(p[2]) / STAR_FIXED_SCALE * 4.0f);
  }
  return views;
}

// The cosine of the widest angle from the view's axis at which a direction can still land in the
// picture (its corner, with a few degrees to spare); -1 for an orthographic view.
float view_cone_cosine(const rl_camera& camera, float width, float height) {
  if (camera.orthographic != 0 || height <= 0.0f) return -1.0f;
  const float tan_y = std::tan(camera.field_of_view * 0.5f * PI / 180.0f);
  const float aspect = width / height;
  const float corner = std::atan(tan_y * std::sqrt(1.0f + aspect * aspect)) + 5.0f * PI / 180.0f;
  return corner >= PI ? -1.0f : std::cos(corner);
}

float sky_clock() { return g_time >= 0.0f ? g_time : float(rl_frame_time_ms()) * 0.001f; }

// The sky's part of the renderer's start-up: the stars built, the meteors resting at the clock's
// time and the orbital shader found. Nothing here can stop the start-up: a shader the library
// lacks leaves its bodies undrawn.
bool start_step() {
  star_field_init(star_field());
  meteor_shower_init(meteor_shower(), sky_clock());
  orbital_shader_init();
  return true;
}

[[maybe_unused]] const bool STEP_INSTALLED = (rl_factory_step_get(RL_STEP_SKY).start = start_step, true);

class sky_gl_backend final : public sky_draw_backend {
 public:
  sky_gl_backend(rl_renderer* renderer, rl_camera* camera, bool mark)
      : renderer_(renderer), camera_(camera), mark_(mark) {}

  void sky_begin() override {
    rl_device* device = nullptr;
    if (!rl_context_get(&device, &state_)) return;
    saved_word_ = state_->state_word;
    saved_in_force_ = (state_->flags & RL_STATE_IN_FORCE) != 0;
    width_ = float(device->width());
    height_ = float(device->height());
    set_blend_mode(0);
  }
  void sky_end() override {
    if (state_ != nullptr) rl_draw_set_state(&saved_word_, saved_in_force_);
  }
  void set_blend_mode(int mode) override {
    rl_state_word word =
        uint32_t(mode) | (SKY_DEPTH_VARIANT << 6) | ((mark_ ? STENCIL_MARK_MODE : 0u) << 9) | (SKY_BLEND_VARIANT << 15);
    rl_draw_set_state(&word, true);
  }
  // The layer's materials bind their sky shaders; the draw leaves no material bound behind it.
  void draw_layer(rl_renderable_instance* layer, const vector3&) override {
    if (layer == nullptr) return;
    layer->draw(nullptr, nullptr, RL_DRAW_KEEP_MATERIAL);
    rl_material_handle_unbind();
    g_counts.layers++;
  }
  void draw_orbital(const tod_orbital_render& orbital, const vector3&, float half_size) override {
    const int32_t shader = g_orbital.shader;
    float x, y;
    if (shader < 0 || !project(orbital.direction, &x, &y)) return;
    float tan_y = std::tan(camera_->field_of_view * 0.5f * PI / 180.0f);
    float half = std::tan(half_size * ORBITAL_ANGLE_PER_SCALE) / std::max(tan_y, 0.0001f) * height_ * 0.5f;
    quad_strip strip;
    strip.add(x, y, std::max(half, 1.0f), 0xFFFFFFFFu);
    const vector4& c = orbital.color;
    rl_constant_record tint = {{c.x, c.y, c.z, c.w}, g_orbital.tint_register};
    rl_draw_shader_user(shader, renderer_, 4, strip.used - 2, 12, RL_PRIM_STRIDE_2D, g_strip, 0, nullptr, 1, &tint);
    g_counts.orbitals++;
  }
  void draw_stars(const rl_star_field& field) override {
    int32_t shader = rl_shader_find("zvk-skybox-stars");
    if (shader < 0 || camera_ == nullptr) return;
    rl_constant_record strength = {{field.strength, 0.0f, 0.0f, 0.0f}, REG_STRENGTH};
    quad_strip strip;
    const star_views& views = star_views_of(field);
    // Stars well outside the view's cone are not projected: none of them lands in the picture.
    const vector3& axis = camera_->transform.orientation.forward;
    const float cone = view_cone_cosine(*camera_, width_, height_);
    for (int i = 0; i < views.count; ++i) {
      const star_view& v = views.stars[i];
      if (vector3_dot(v.direction, axis) < cone) continue;
      float x, y;
      if (!project(v.direction, &x, &y) || x < 0.0f || y < 0.0f || x >= width_ || y >= height_) continue;
      strip.add(x, y, v.half, grey(v.light));
      if (strip.full()) flush(shader, strip, strength);
    }
    flush(shader, strip, strength);
  }
  void draw_meteors(const rl_meteor_shower& shower) override {
    int32_t shader = rl_shader_find("zvk-skybox-meteors");
    if (shader < 0 || camera_ == nullptr) return;
    float t = now();
    int used = 0;
    for (const meteor& m : shower.meteors) {
      float age = t - m.birth;
      if (m.lifetime <= 0.0f || age < 0.0f || age > m.lifetime) continue;
      vector3 head = m.start + m.velocity * age;
      vector3 tail = m.start + m.velocity * std::max(age - METEOR_TAIL_SECONDS, 0.0f);
      float hx, hy, tx, ty;
      if (!project_point(head, &hx, &hy) || !project_point(tail, &tx, &ty)) continue;
      uint32_t colour = grey(1.0f - age / m.lifetime);
      g_lines[used++] = vertex(tx, ty, 0.0f, 0.0f, colour);
      g_lines[used++] = vertex(hx, hy, 1.0f, 0.0f, colour);
    }
    if (used == 0) return;
    rl_constant_record strength = {{shower.strength, 0.0f, 0.0f, 0.0f}, REG_STRENGTH};
    rl_draw_shader_user(shader, renderer_, 0, used / 2, 12, RL_PRIM_STRIDE_2D, g_lines, 0, nullptr, 1, &strength);
    g_counts.meteor_batches++;
  }
  float now() override { return sky_clock(); }
  float view_distance() override { return camera_ != nullptr ? camera_->far_distance : 1000.0f; }

 private:
  // A direction from the viewer, in pixels of the target; false behind the camera.
  bool project(const vector3& direction, float* x, float* y) {
    return project_point(direction * PROJECT_DISTANCE, x, y);
  }
  bool project_point(const vector3& offset, float* x, float* y) {
    float depth;
    return camera_ != nullptr && rl_project_to_screen(camera_->transform.position + offset, true, x, y, &depth);
  }
  void flush(int32_t shader, quad_strip& strip, const rl_constant_record& constant) {
    if (strip.quads == 0) return;
    rl_draw_shader_user(shader, renderer_, 4, strip.used - 2, 12, RL_PRIM_STRIDE_2D, g_strip, 0, nullptr, 1, &constant);
    g_counts.star_batches++;
    strip = quad_strip{};
  }

  rl_renderer* renderer_;
  rl_camera* camera_;
  bool mark_;
  rl_state_manager* state_ = nullptr;
  rl_state_word saved_word_ = 0;
  bool saved_in_force_ = false;
  float width_ = 1.0f, height_ = 1.0f;
};

}  // namespace

bool orbital_shader_init() {
  g_orbital = orbital_shader{};
  g_orbital.shader = rl_shader_find("zvk-orbital");
  if (g_orbital.shader < 0) return false;
  const int32_t tint = rl_shader_find_param(g_orbital.shader, name_crc("orbital_tint"));
  if (tint >= 0) g_orbital.tint_register = uint32_t(tint) & 0xFF;
  return true;
}

bool orbital_shader_known() { return g_orbital.shader >= 0; }

void sky_draw_set_skybox(rl_skybox_renderable_instance* skybox) { g_skybox = skybox; }
rl_skybox_renderable_instance* sky_draw_skybox() { return g_skybox; }
sky_step_fn sky_draw_hook() { return g_skybox != nullptr ? sky_draw_step : nullptr; }
void sky_draw_set_time(float seconds) { g_time = seconds; }
sky_draw_counts sky_draw_last_counts() { return g_counts; }

void sky_draw_step(rl_scene_renderer*, rl_scene_frame& frame, bool mark_stencil) {
  g_counts = {};
  rl_renderer* renderer = rl_renderer::instance();
  if (g_skybox == nullptr || renderer == nullptr || frame.camera == nullptr) return;
  sky_gl_backend backend(renderer, frame.camera, mark_stencil);
  skybox_draw(*g_skybox, backend);
}
