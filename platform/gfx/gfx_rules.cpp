/*
 * Turns a draw's primitive count into vertices, then bytes, to test it against the ring.
 */
#include "platform/gfx/gfx_rules.h"

#include <cstdio>

uint64_t gfx_vertex_count(gfx_primitive kind, uint32_t primitives) {
  // Without this exit an empty strip would count 2 vertices.
  if (primitives == 0) return 0;
  switch (kind) {
    case GFX_TRIANGLE_STRIP: return uint64_t(primitives) + 2;
    case GFX_LINE_LIST: return uint64_t(primitives) * 2;
    case GFX_TRIANGLE_LIST: return uint64_t(primitives) * 3;
    case GFX_POINT_LIST: return primitives;
  }
  return 0;
}

bool gfx_user_draw_fits(gfx_primitive kind, uint32_t primitives, uint32_t stride, char* reason, uint32_t room) {
  uint64_t bytes = gfx_vertex_count(kind, primitives) * stride;
  // Filling the ring exactly passes: 17918 strip primitives at stride 32 make 17920 vertices,
  // 573440 bytes.
  if (bytes > GFX_USER_VERTEX_BYTES) {
    snprintf(reason, room, "A user draw of %llu bytes exceeds the %u-byte vertex ring.",
             static_cast<unsigned long long>(bytes), GFX_USER_VERTEX_BYTES);
    return false;
  }
  // `reason` stays unwritten on success.
  return true;
}
