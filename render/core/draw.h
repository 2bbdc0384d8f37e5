#pragma once
// Immediate drawing: flat shapes in pixels and wire shapes in the world, written through the
// calling thread's primitive batch in its draw state (colour, texture, state word); the draw of a
// batch from memory with the pixel-to-clip conversion of format 12; and the dynamic-ring lock.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "render/core/rl_base_object.h"
#include "render/core/rl_singleton.h"
#include "render/core/rl_state_word.h"

struct rl_renderer;

// The drawing API's singleton; it holds no state (the operations act on the calling thread's).
class rl_draw final : public rl_base_object, public rl_singleton<rl_draw> {
 public:
  static rl_draw* create();
  void release() override;

 private:
  rl_draw() : rl_singleton<rl_draw>(this) {}
  ~rl_draw() override = default;
};

// {bitmap handle, sampler slot} and {four values, register} of a draw from memory.
struct rl_texture_record {
  int32_t bitmap;
  uint32_t slot;
};
struct rl_constant_record {
  float value[4];
  uint32_t reg;
};

// Binds a caller's material (kinds 9 and 10); the primitive renderer installs the material
// library's bind. Without it, or with material -1, no material is bound and the draw uses
// whatever shader is bound.
using rl_material_bind_fn = void (*)(int32_t material, rl_renderer* renderer);
void rl_draw_set_material_bind_hook(rl_material_bind_fn bind);

// A draw from caller memory through a shader-library entry (-1: the bound shader): vertex
// format, textures and constants, then the 2D conversion for format 12, the pre-draw sequence and
// one draw (line list for kinds 0..3, strip otherwise).
void rl_draw_shader_user(int32_t shader, rl_renderer* renderer, int32_t kind, int32_t primitives, uint32_t format,
                         uint32_t stride, void* vertices, int32_t texture_count, const rl_texture_record* textures,
                         int32_t constant_count, const rl_constant_record* constants);
// One batch of the primitive renderer: the kind's shader (or the thread's custom material), its
// textures and texel-offset constants.
void rl_draw_prim_batch(rl_renderer* renderer, int32_t kind, int32_t primitives, void* vertices);
// Pixels to clip space in place: x / (width / 2) - 1, 1 - y / (height / 2), with width and height
// halved by a shift.
void rl_convert_2d_positions(void* vertices, uint32_t stride, int32_t count, uint32_t width, uint32_t height);
// Draw calls issued since start-up.
uint32_t rl_draw_call_count();

// Locks `size` bytes of dynamic ring 0..2 of the current frame parity, restarting the ring at
// offset 0 with a discard lock when it would reach its end (no-overwrite otherwise). The offset
// locked is written to *offset; the caller unlocks and adds what it used. Null for a request
// larger than the ring or a thread without a context.
void* rl_ring_lock(rl_renderer* renderer, int32_t ring, uint32_t size, uint32_t* offset);
void rl_ring_unlock(rl_renderer* renderer, int32_t ring);

// ---- 2D (pixels of the current target, origin top left, y down) ----
void rl_draw_rect(float x, float y, float w, float h, const rl_state_word* word);
void rl_draw_solid_rect(int32_t x, int32_t y, int32_t w, int32_t h);
void rl_draw_solid_rect_f(float x, float y, float w, float h);
void rl_draw_quad_rotated(float cx, float cy, float w, float h, float angle, const rl_state_word* word);
void rl_draw_bitmap_rotated(int32_t bitmap, float cx, float cy, float angle, float scale, const rl_state_word* word);
void rl_draw_line(float x0, float y0, float x1, float y1, const rl_state_word* word);
void rl_draw_solid_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void rl_draw_solid_line_f(float x0, float y0, float x1, float y1);
// Appends one line to the open batch.
void rl_draw_line_add(float x0, float y0, float x1, float y1);

// ---- 3D (world space, drawn with the thread's camera) ----
void rl_prim_begin_3d();
void rl_draw_line_3d_add(const vector3& a, const vector3& b);
void rl_draw_arrow_3d(const vector3& from, const vector3& to, float head, const matrix33& orientation);
void rl_draw_arrow_3d_solid(const vector3& from, const vector3& to);
// Full extents along the orientation's rows.
void rl_draw_box_3d(const matrix33& orientation, const vector3& extents, const vector3& centre);
void rl_draw_box_3d_corners(const vector3& a, const vector3& b, const matrix33& orientation);
void rl_draw_bbox_3d(const vector3& minimum, const vector3& maximum);
void rl_draw_sphere_3d(const vector3& centre, float radius);
bool rl_draw_sphere_3d_solid(const vector3& centre, float radius);
void rl_draw_cylinder_3d(const matrix43& transform, float radius, float height);
void rl_draw_axes_3d(const matrix43& transform, float length);
void rl_draw_sphere_filled_3d(const vector3& centre, float radius);
