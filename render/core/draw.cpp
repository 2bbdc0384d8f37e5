/*
 * Shapes are turned into vertices here and batches of vertices into device draws. A shape call
 * begins a primitive batch in a state word, reserves vertices, fills them in the thread's current
 * colour and flushes; the line-adding calls need a batch that is already open. A batch comes back
 * through `rl_draw_prim_batch`, which picks shader, textures and vertex format from its kind, and
 * `rl_draw_shader_user` then binds those, applies the state and draws. Colour, texture, custom
 * material and state word live in the calling thread's state manager, so they have to be set
 * before the shape call. The ring functions are separate: they hand out space in the renderer's
 * dynamic buffers.
 */
#include "render/core/draw.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "base/bitmap.h"
#include "render/core/bitmap_texture.h"
#include "render/core/camera.h"
#include "render/core/primitive_renderer.h"
#include "render/core/rl_context.h"
#include "render/core/rl_draw_state.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"

namespace {

// Counted with relaxed order: the total is exact, but reading it says nothing about other memory
// the drawing thread has written.
std::atomic<uint32_t> g_draw_calls{0};
// Stays null until a hook is installed, so `rl_draw_shader_user` tests it before calling.
rl_material_bind_fn g_material_bind = nullptr;

// The register the texel-offset constants of a textured primitive go to.
constexpr uint32_t TEXEL_OFFSET_REGISTER = 13;
constexpr int32_t CIRCLE_SEGMENTS = 32;
// Serves both as the longitude step of circles and, with the same value, as pi / 16 in the filled
// sphere.
constexpr float CIRCLE_STEP = 0.19634955f;  // 2 pi / 32
// Used twice by `arrow_lines`: as half the head's length in fractions of the line, and as the
// ratio of the head's half width to the distance from `to` to the tip.
constexpr float ARROW_HEAD = 0.0625f;

rl_renderer* renderer() { return rl_renderer::instance(); }

rl_state_manager* state() { return rl_context_state_manager(); }

// Without a state manager the colour is 0; callers fetch it once per shape and write it into every
// vertex.
uint32_t current_color() {
  rl_state_manager* s = state();
  return s != nullptr ? rl_draw_vertex_color(s->draw_color) : 0;
}

// `row` indexes the state description table unchecked; callers pass the RL_STATE_DESC constants.
rl_state_word packed(int row) { return rl_render_state_pack(RL_STATE_DESCS[row]); }

// Binds a shader entry in its own type and variant with the material bind's default group.
void bind_shader(int32_t entry) {
  rl_shader_library* library = rl_shader_library::instance();
  rl_state_manager* s = state();
  // An index outside the library leaves the bound shader as it was.
  if (library == nullptr || s == nullptr || entry < 0 || entry >= library->entry_count) return;
  const rl_shader_library_entry& e = library->entries[entry];
  // The entry names its own type and variant here; the pair stored in the state manager is not
  // consulted.
  const rl_shader* shader = e.shaders[e.type][e.variant];
  // The depth-only flag wins over the group-0 flag: with both set the group is 2, with only the
  // latter 0, with neither 1.
  int32_t group = (s->flags & RL_STATE_DEPTH_ONLY) != 0 ? 2 : ((s->flags & RL_STATE_DEFAULT_GROUP_0) != 0 ? 0 : 1);
  rl_shader_bind(rl_shader_technique_index(shader, group, -1), shader);
}

void set_2d(rl_vertex_2d* v, float x, float y, float u, float t, uint32_t color) {
  v->x = x;
  v->y = y;
  v->u = u;
  v->v = t;
  v->color = color;
}

void set_3d(rl_vertex_3d* v, const vector3& p, float u, float t, uint32_t color) {
  v->x = p.x;
  v->y = p.y;
  v->z = p.z;
  v->u = u;
  v->v = t;
  v->color = color;
}

// Begins a 3D wire batch in the given word: kind 3 with a texture, else 2.
void begin_wire(const rl_state_word* word) {
  rl_state_manager* s = state();
  rl_prim_begin(word, s != nullptr && s->texture != -1 ? 3 : 2);
}

// A circle of 32 lines about `centre` in the plane of the unit vectors a and b.
void circle(const vector3& centre, const vector3& a, const vector3& b, float radius) {
  // Both ends are computed from the segment number, so neighbouring lines meet exactly. The last
  // segment ends at 32 steps, a full turn, which closes the circle up to float rounding.
  for (int32_t i = 0; i < CIRCLE_SEGMENTS; ++i) {
    float t0 = CIRCLE_STEP * float(i), t1 = CIRCLE_STEP * float(i + 1);
    vector3 p0 = centre + a * (std::cos(t0) * radius) + b * (std::sin(t0) * radius);
    vector3 p1 = centre + a * (std::cos(t1) * radius) + b * (std::sin(t1) * radius);
    rl_draw_line_3d_add(p0, p1);
  }
}

void arrow_lines(const vector3& from, const vector3& to, float head, const matrix33& orientation) {
  vector3 d = from - to;
  vector3 base = to + d * (head - ARROW_HEAD);
  vector3 tip = to + d * (head + ARROW_HEAD);
  vector3 side = vector3_cross(d, orientation.forward);
  float length = vector3_length(side);
  // The cross product vanishes when the line is parallel to the orientation's forward row or has
  // no length; the x axis then stands in, which avoids a division by zero.
  side = length > 1e-7f ? side * (1.0f / length) : vector3{1.0f, 0.0f, 0.0f};
  float half = vector3_length(tip - to) * ARROW_HEAD;
  rl_draw_line_3d_add(from, to);
  rl_draw_line_3d_add(tip, base + side * half);
  rl_draw_line_3d_add(tip, base - side * half);
}

}  // namespace

rl_draw* rl_draw::create() {
  // A second call returns null, not the existing object; use `instance()` to reach that one.
  if (instance() != nullptr) return nullptr;
  return new (std::nothrow) rl_draw();
}

// The object frees itself, so the pointer is dead after this call.
void rl_draw::release() { delete this; }

void rl_draw_set_material_bind_hook(rl_material_bind_fn bind) { g_material_bind = bind; }

uint32_t rl_draw_call_count() { return g_draw_calls.load(); }

// Only the first two floats of each vertex change. On a 1280 x 720 target, pixel (320, 180)
// becomes 320 / 640 - 1 = -0.5 and 1 - 180 / 360 = 0.5. The result overwrites the input, so a
// second pass over the same vertices would convert them again.
void rl_convert_2d_positions(void* vertices, uint32_t stride, int32_t count, uint32_t width, uint32_t height) {
  float half_w = float(width >> 1), half_h = float(height >> 1);
  // A width or height below 2 halves to 0; the vertices then stay in pixels instead of being
  // divided by zero.
  if (half_w == 0.0f || half_h == 0.0f) return;
  uint8_t* at = static_cast<uint8_t*>(vertices);
  for (int32_t i = 0; i < count; ++i, at += stride) {
    float xy[2];
    memcpy(xy, at, sizeof(xy));
    xy[0] = xy[0] / half_w - 1.0f;
    xy[1] = 1.0f - xy[1] / half_h;
    memcpy(at, xy, sizeof(xy));
  }
}

void rl_draw_shader_user(int32_t shader, rl_renderer* renderer, int32_t kind, int32_t primitives, uint32_t format,
                         uint32_t stride, void* vertices, int32_t texture_count, const rl_texture_record* textures,
                         int32_t constant_count, const rl_constant_record* constants) {
  rl_device* device = nullptr;
  rl_state_manager* s = nullptr;
  // Leaves before any state is touched when there is nothing to draw or the thread has no context.
  if (renderer == nullptr || primitives <= 0 || !rl_context_get(&device, &s)) return;
  rl_state_set_vertex_format(format, renderer);
  s->shader_type = 1;
  s->shader_variant = 0;
  // Kinds 9 and 10 bind the thread's custom material in the shader type and variant just set.
  if (shader >= 0) {
    bind_shader(shader);
  } else if (kind >= 9 && g_material_bind != nullptr && s->custom_material != -1) {
    g_material_bind(s->custom_material, renderer);
  }
  for (int32_t i = 0; i < texture_count; ++i) {
    rl_device_set_texture_cached(device, textures[i].slot, rl_bitmap_texture_handle(textures[i].bitmap));
  }
  for (int32_t i = 0; i < constant_count; ++i) {
    // Each constant goes to the same register number in both the vertex and the pixel stage.
    device->set_vs_float_constants(constants[i].reg, constants[i].value, 1);
    device->set_ps_float_constants(constants[i].reg, constants[i].value, 1);
  }
  // Format 12 rewrites the caller's memory, so its positions are in clip space after the call and
  // must be refilled before another draw.
  if (format == 12)
    rl_convert_2d_positions(vertices, stride, rl_prim_vertex_count(kind, primitives), device->width(),
                            device->height());
  uint32_t device_kind = rl_prim_is_lines(kind) ? 1 : 0;
  // State is applied from a local copy of the word, then committed; the commit has to precede the
  // draw so that the draw runs with everything set above.
  rl_state_word word = s->state_word;
  rl_state_apply(&word, renderer, (s->flags & RL_STATE_IN_FORCE) != 0);
  rl_state_select_rasterizer(renderer);
  rl_device_set_first_instance(device, 0);
  rl_device_commit_state(device);
  device->draw_user(device_kind, uint32_t(primitives), vertices, stride);
  g_draw_calls.fetch_add(1, std::memory_order_relaxed);
}

void rl_draw_prim_batch(rl_renderer* renderer, int32_t kind, int32_t primitives, void* vertices) {
  rl_device* device = nullptr;
  rl_state_manager* s = nullptr;
  if (!rl_context_get(&device, &s)) return;
  int32_t shader = rl_prim_kind_shader(kind);
  if (shader < 0 && kind < 9) return;  // a primitive shader the library lacks: nothing drawn
  // Three places, because kind 8 binds three video planes; the other textured kinds use one.
  rl_texture_record textures[3];
  int32_t texture_count = 0;
  if (kind == 1 || kind == 3 || kind == 5 || kind == 7) {
    textures[texture_count++] = {s->texture, 0};
  } else if (kind == 8) {
    for (uint32_t i = 0; i < 3; ++i) textures[texture_count++] = {s->video_planes[i], i};
  }
  // The first texture's offset fills values 0 and 1, the second's values 2 and 3, so a third plane
  // gets none. With a half-pixel offset of 0.5 and a 256 x 128 bitmap the pair is 0.001953125 and
  // 0.00390625.
  rl_constant_record offsets = {{0.0f, 0.0f, 0.0f, 0.0f}, TEXEL_OFFSET_REGISTER};
  float h = device->half_pixel_offset();
  for (int32_t i = 0; i < texture_count && i < 2 && h != 0.0f; ++i) {
    int w = 0, t = 0;
    // A bitmap without a usable size keeps a zero offset, and the other texture is still handled.
    if (!bitmap_get_size(textures[i].bitmap, &w, &t) || w <= 0 || t <= 0) continue;
    offsets.value[i * 2] = h / float(w);
    offsets.value[i * 2 + 1] = h / float(t);
  }
  // Format 12 is what makes `rl_draw_shader_user` convert pixels to clip space; 3D kinds take 11
  // and keep their positions.
  uint32_t format = rl_prim_is_3d(kind) ? 11 : 12;
  rl_draw_shader_user(shader, renderer, kind, primitives, format, uint32_t(rl_prim_stride(kind)), vertices,
                      texture_count, textures, texture_count > 0 ? 1 : 0, &offsets);
}

// ---- dynamic rings ----

void* rl_ring_lock(rl_renderer* renderer, int32_t ring, uint32_t size, uint32_t* offset) {
  rl_device* device = nullptr;
  if (renderer == nullptr || ring < 0 || ring >= RL_RING_COUNT || size > RL_RING_SIZES[ring] ||
      !rl_context_get_device(&device)) {
    return nullptr;
  }
  // A reference into the renderer: a restart is stored at once, while the advance past the locked
  // bytes is left to the caller. Without that advance the next lock returns the same range.
  uint32_t& fill = renderer->ring_offsets[ring][renderer->parity];
  // The sum is 64-bit so it cannot wrap. A request that ends exactly at the ring's end restarts
  // too: in a ring of 1000 bytes filled to 900, 100 more go to offset 0.
  if (uint64_t(fill) + size >= RL_RING_SIZES[ring]) fill = 0;
  *offset = fill;
  return device->lock_buffer(renderer->rings[ring][renderer->parity], fill, size, fill == 0 ? 0 : 1);
}

// The buffer is chosen by the current parity, so unlock before the parity changes or a different
// buffer is unlocked than was locked.
void rl_ring_unlock(rl_renderer* renderer, int32_t ring) {
  rl_device* device = nullptr;
  if (renderer == nullptr || ring < 0 || ring >= RL_RING_COUNT || !rl_context_get_device(&device)) return;
  device->unlock_buffer(renderer->rings[ring][renderer->parity]);
}

// ---- 2D ----

void rl_draw_rect(float x, float y, float w, float h, const rl_state_word* word) {
  rl_prim_begin_auto(word);
  auto* v = static_cast<rl_vertex_2d*>(rl_prim_reserve(renderer(), 4));
  if (v != nullptr) {
    uint32_t c = current_color();
    // Strip order: top right, bottom right, top left, bottom left. The two triangles share the
    // diagonal from bottom right to top left.
    set_2d(&v[0], x + w, y, 1.0f, 0.0f, c);
    set_2d(&v[1], x + w, y + h, 1.0f, 1.0f, c);
    set_2d(&v[2], x, y, 0.0f, 0.0f, c);
    set_2d(&v[3], x, y + h, 0.0f, 1.0f, c);
  }
  // Flushed even when the reservation failed, so the batch begun above does not stay open.
  rl_prim_flush(renderer());
}

void rl_draw_solid_rect_f(float x, float y, float w, float h) {
  // The thread's texture is left at -1 afterwards; callers that need theirs must set it again.
  rl_draw_set_texture(-1);
  rl_state_word word = packed(RL_STATE_DESC_2D_DEFAULT);
  rl_draw_rect(x, y, w, h, &word);
}

void rl_draw_solid_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
  rl_draw_solid_rect_f(float(x), float(y), float(w), float(h));
}

// The angle is in radians and, as y points down, positive turns clockwise on screen. A 100 x 50
// quad at (200, 200) turned by pi / 2 moves its top right corner from (250, 175) to (225, 250).
void rl_draw_quad_rotated(float cx, float cy, float w, float h, float angle, const rl_state_word* word) {
  rl_prim_begin_auto(word);
  auto* v = static_cast<rl_vertex_2d*>(rl_prim_reserve(renderer(), 4));
  if (v != nullptr) {
    float s = std::sin(angle), c = std::cos(angle), hw = w * 0.5f, hh = h * 0.5f;
    const float corners[4][4] = {{hw, -hh, 1, 0}, {hw, hh, 1, 1}, {-hw, -hh, 0, 0}, {-hw, hh, 0, 1}};
    uint32_t color = current_color();
    for (int i = 0; i < 4; ++i) {
      float x = corners[i][0], y = corners[i][1];
      set_2d(&v[i], cx + x * c - y * s, cy + x * s + y * c, corners[i][2], corners[i][3], color);
    }
  }
  rl_prim_flush(renderer());
}

void rl_draw_bitmap_rotated(int32_t bitmap, float cx, float cy, float angle, float scale, const rl_state_word* word) {
  rl_draw_set_texture(bitmap);
  // Starting from zero, a size lookup that writes nothing gives a quad without area.
  int w = 0, h = 0;
  bitmap_get_size(bitmap, &w, &h);
  rl_draw_quad_rotated(cx, cy, float(w) * scale, float(h) * scale, angle, word);
}

void rl_draw_line_add(float x0, float y0, float x1, float y1) {
  auto* v = static_cast<rl_vertex_2d*>(rl_prim_reserve(renderer(), 2));
  // When no room can be reserved the line is dropped silently.
  if (v == nullptr) return;
  uint32_t c = current_color();
  set_2d(&v[0], x0, y0, 0.0f, 0.0f, c);
  set_2d(&v[1], x1, y1, 1.0f, 1.0f, c);
}

void rl_draw_line(float x0, float y0, float x1, float y1, const rl_state_word* word) {
  // Kind 0 is given no texture by `rl_draw_prim_batch`, so the line is untextured even if the
  // thread has a texture set.
  rl_prim_begin(word, 0);
  rl_draw_line_add(x0, y0, x1, y1);
  rl_prim_flush(renderer());
}

void rl_draw_solid_line_f(float x0, float y0, float x1, float y1) {
  rl_state_word word = packed(RL_STATE_DESC_2D_DEFAULT);
  rl_draw_line(x0, y0, x1, y1, &word);
}

void rl_draw_solid_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  rl_draw_solid_line_f(float(x0), float(y0), float(x1), float(y1));
}

// ---- 3D ----

void rl_prim_begin_3d() {
  rl_state_manager* s = state();
  if (s == nullptr) return;
  rl_state_word word = RL_STATE_WORD_3D_LINES;
  rl_prim_begin(&word, s->texture != -1 ? 7 : (s->custom_material != -1 ? 10 : 6));
}

void rl_draw_line_3d_add(const vector3& a, const vector3& b) {
  auto* v = static_cast<rl_vertex_3d*>(rl_prim_reserve(renderer(), 2));
  if (v == nullptr) return;
  uint32_t c = current_color();
  // `b` is written first, with texture coordinates (0, 0), and `a` second with (1, 1), the reverse
  // of the 2D version.
  set_3d(&v[0], b, 0.0f, 0.0f, c);
  set_3d(&v[1], a, 1.0f, 1.0f, c);
}

void rl_draw_arrow_3d(const vector3& from, const vector3& to, float head, const matrix33& orientation) {
  rl_state_manager* s = state();
  if (s == nullptr) return;
  rl_state_word word = s->state_word;
  begin_wire(&word);
  arrow_lines(from, to, head, orientation);
  rl_prim_flush(renderer());
}

void rl_draw_arrow_3d_solid(const vector3& from, const vector3& to) {
  rl_draw_set_texture(-1);
  rl_state_word word = packed(RL_STATE_DESC_2D_DEFAULT);
  rl_camera* camera = rl_camera_current();
  // With the camera's orientation the head's sides spread at right angles to the viewing
  // direction, so the head is seen flat; without a camera a default matrix is used.
  matrix33 orientation = camera != nullptr ? camera->transform.orientation : matrix33{};
  begin_wire(&word);
  arrow_lines(from, to, 1.0f, orientation);
  rl_prim_flush(renderer());
}

void rl_draw_box_3d(const matrix33& orientation, const vector3& extents, const vector3& centre) {
  rl_state_manager* s = state();
  if (s == nullptr) return;
  rl_state_word word = s->state_word;
  begin_wire(&word);
  vector3 r = orientation.right * (extents.x * 0.5f), u = orientation.up * (extents.y * 0.5f),
          f = orientation.forward * (extents.z * 0.5f);
  vector3 corner[8];
  for (int i = 0; i < 8; ++i) {
    // Bit 0 picks the side along right, bit 1 along up, bit 2 along forward: corner 5 is +r, -u,
    // +f.
    corner[i] = centre + ((i & 1) ? r : -r) + ((i & 2) ? u : -u) + ((i & 4) ? f : -f);
  }
  // Edges join corners that differ in one bit.
  for (int i = 0; i < 8; ++i) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      // Starting only from the corner whose bit is clear takes each edge once, 12 lines in all.
      if ((i & bit) == 0) rl_draw_line_3d_add(corner[i], corner[i | bit]);
    }
  }
  rl_prim_flush(renderer());
}

void rl_draw_box_3d_corners(const vector3& a, const vector3& b, const matrix33& orientation) {
  vector3 d = b - a;
  // The diagonal is taken into the box's own axes to get its extents, and the absolute values make
  // the order of the two corners irrelevant. A diagonal of (-3, 2, 2) in those axes gives extents
  // (3, 2, 2).
  vector3 extents = vector3_unrotated(d, orientation);
  extents = {std::fabs(extents.x), std::fabs(extents.y), std::fabs(extents.z)};
  rl_draw_box_3d(orientation, extents, (a + b) * 0.5f);
}

void rl_draw_bbox_3d(const vector3& minimum, const vector3& maximum) {
  rl_draw_set_texture(-1);
  rl_state_word word = packed(RL_STATE_DESC_3D_DEFAULT);
  // `rl_draw_box_3d` takes its word from the thread's state, so the state has to be set before
  // that call.
  rl_draw_set_state(&word, true);
  rl_draw_box_3d(matrix33{}, maximum - minimum, (minimum + maximum) * 0.5f);
}

void rl_draw_sphere_3d(const vector3& centre, float radius) {
  rl_state_manager* s = state();
  if (s == nullptr) return;
  rl_state_word word = s->state_word;
  begin_wire(&word);
  const vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  // One circle in each coordinate plane, 96 lines in a single batch.
  circle(centre, y, z, radius);
  circle(centre, z, x, radius);
  circle(centre, x, y, radius);
  rl_prim_flush(renderer());
}

bool rl_draw_sphere_3d_solid(const vector3& centre, float radius) {
  rl_draw_set_texture(-1);
  rl_state_word word = packed(RL_STATE_DESC_3D_DEFAULT);
  rl_draw_set_state(&word, true);
  rl_draw_sphere_3d(centre, radius);
  return true;
}

void rl_draw_cylinder_3d(const matrix43& transform, float radius, float height) {
  rl_state_manager* s = state();
  if (s == nullptr) return;
  rl_state_word word = s->state_word;
  begin_wire(&word);
  const matrix33& m = transform.orientation;
  // A rim point at angle step `i` and height `y` along the up row; the transform's position is the
  // cylinder's middle, so the rims lie half the height above and below.
  auto point = [&](int32_t i, float y) {
    float t = CIRCLE_STEP * float(i);
    return transform.position + m.right * (std::cos(t) * radius) + m.up * y + m.forward * (std::sin(t) * radius);
  };
  for (int32_t i = 0; i < CIRCLE_SEGMENTS; ++i) {
    vector3 top0 = point(i, height * 0.5f), top1 = point(i + 1, height * 0.5f);
    vector3 bottom0 = point(i, -height * 0.5f), bottom1 = point(i + 1, -height * 0.5f);
    rl_draw_line_3d_add(top0, top1);
    rl_draw_line_3d_add(bottom0, bottom1);
    rl_draw_line_3d_add(top0, bottom0);
  }
  rl_prim_flush(renderer());
}

void rl_draw_axes_3d(const matrix43& transform, float length) {
  rl_state_manager* s = state();
  if (s == nullptr) return;
  float saved[4];
  // The arrows below change the thread's colour, so it is kept as floats and put back at the end.
  memcpy(saved, s->draw_color, sizeof(saved));
  const vector3 rows[3] = {transform.orientation.right, transform.orientation.up, transform.orientation.forward};
  const uint32_t colors[3] = {RL_COLORS[RL_RED], RL_COLORS[RL_GREEN], RL_COLORS[RL_BLUE]};
  for (int i = 0; i < 3; ++i) {
    // The table colours hold alpha in the top byte, then red, green and blue.
    rl_draw_set_color(int32_t((colors[i] >> 16) & 0xFF), int32_t((colors[i] >> 8) & 0xFF), int32_t(colors[i] & 0xFF),
                      int32_t(colors[i] >> 24));
    rl_draw_arrow_3d(transform.position, transform.position + rows[i] * length, 1.0f, transform.orientation);
  }
  rl_draw_set_color_float(saved[0], saved[1], saved[2], saved[3]);
}

void rl_draw_sphere_filled_3d(const vector3& centre, float radius) {
  rl_state_manager* s = state();
  if (s == nullptr) return;
  rl_state_word word = s->state_word;
  rl_prim_begin(&word, 6);
  constexpr int32_t RINGS = 16;            // latitude bands of pi / 16
  constexpr float LATITUDE = 0.19634955f;  // pi / 16
  uint32_t c = current_color();
  // Each band between two latitudes is one strip of 33 vertex pairs; the poles close it.
  for (int32_t band = 0; band < RINGS; ++band) {
    // Angles run from the +y pole: band 0 starts at the top, band 8 at the equator, and band 15
    // ends at the lower pole.
    float a0 = LATITUDE * float(band), a1 = LATITUDE * float(band + 1);
    auto* v = static_cast<rl_vertex_3d*>(rl_prim_reserve(renderer(), (CIRCLE_SEGMENTS + 1) * 2));
    // Leaves the loop rather than the function, so the flush still draws the bands already
    // written.
    if (v == nullptr) break;
    // The bound is inclusive: pair 32 repeats pair 0 a full turn later and closes the seam, hence
    // 66 vertices reserved per band.
    for (int32_t i = 0; i <= CIRCLE_SEGMENTS; ++i) {
      float t = CIRCLE_STEP * float(i);
      for (int k = 0; k < 2; ++k) {
        float a = k == 0 ? a0 : a1;
        vector3 p = centre + vector3{std::sin(a) * std::cos(t), std::cos(a), std::sin(a) * std::sin(t)} * radius;
        set_3d(&v[i * 2 + k], p, 0.0f, 0.0f, c);
      }
    }
  }
  rl_prim_flush(renderer());
}
