/*
 * Holds the one table of functions through which the level reaches physics and destruction. It
 * starts as a set of defaults that do nothing, so callers can call an entry without testing it.
 * Installing or resetting copies a whole table over it.
 */
#include "world/level/level_physics_hooks.h"

#include "base/hook_table.h"
#include "base/message.h"

namespace {

// Both outputs may be null; where given, they are zeroed even though the call fails.
bool no_collision_block(const uint8_t*, size_t, int*, int, uint32_t* out_size, uint32_t* out_count) {
  if (out_size) *out_size = 0;
  if (out_count) *out_count = 0;
  msg_set("collision block: no physics layer is installed");
  return false;
}
void no_shape_release(int) {}
body_handle no_terrain_body(int, const vector3&, object*) { return BODY_NONE; }
body_handle no_static_body(int, const vector3&, const matrix33&, object*, uint8_t, uint8_t) { return BODY_NONE; }
void no_ground_mark(body_handle, uintptr_t) {}
void no_body_release(body_handle) {}
// The height pointer must be valid; only the normal is optional.
bool no_ground_height(float, float, bool, float* height, vector3* normal) {
  *height = 0.0f;
  if (normal) *normal = {0.0f, 1.0f, 0.0f};
  return false;
}
bool no_chunk(const char*, level_chunk*) { return false; }

void no_shape_reference(int) {}

const level_physics_hooks DEFAULT_HOOKS = {no_collision_block, no_shape_release, no_terrain_body,
                                           no_static_body,     no_ground_mark,   no_body_release,
                                           no_ground_height,   no_chunk,         no_shape_reference};
level_physics_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(level_physics_hooks, g_hooks, DEFAULT_HOOKS);

level_physics_hooks& level_physics_hooks_get() { return g_hooks; }
// Nothing is merged: an entry left null replaces its default and stays null.
void level_physics_hooks_install(const level_physics_hooks& hooks) { g_hooks = hooks; }
void level_physics_hooks_reset() { g_hooks = DEFAULT_HOOKS; }
