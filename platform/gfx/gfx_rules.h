#pragma once
// Rules every render device applies the same way: vertex counts of the draw kinds, the size of the
// user-vertex ring and the constant blocks' extents. A call that breaks one is refused with a
// reason in `failure()` by every device alike.

#include <cstdint>

#include "platform/gfx/gfx_types.h"

// Bytes of the streaming buffer behind `draw_user`; a larger draw is refused.
constexpr uint32_t GFX_USER_VERTEX_BYTES = 573440;
// Four-float registers of the vertex and pixel float blocks, and registers of the integer
// (boolean) blocks.
constexpr uint32_t GFX_FLOAT_REGISTERS = 256;
constexpr uint32_t GFX_INT_REGISTERS = 16;
// Texture and sampler slots, vertex streams.
constexpr uint32_t GFX_SLOT_COUNT = 16;
constexpr uint32_t GFX_STREAM_COUNT = 16;

// Vertices a draw of `primitives` primitives of the kind reads: a strip primitives + 2, a line
// list 2 per primitive, a triangle list 3, points 1; 0 for no primitives or an unknown kind.
uint64_t gfx_vertex_count(gfx_primitive kind, uint32_t primitives);

// Whether registers first .. first + count - 1 lie within a block of `registers`.
inline bool gfx_constants_fit(uint32_t first, uint32_t count, uint32_t registers) {
  return first <= registers && count <= registers - first;
}

// Whether the vertices of a `draw_user` call fit the ring; false with the reason written into
// `reason` (size `room`). A draw of no vertices fits (and draws nothing).
bool gfx_user_draw_fits(gfx_primitive kind, uint32_t primitives, uint32_t stride, char* reason, uint32_t room);
