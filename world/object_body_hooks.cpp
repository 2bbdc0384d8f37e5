/*
 * Holds the functions through which object code reaches the physics bodies, starting with defaults
 * that return zero or do nothing, so callers need no null test.
 */
#include "world/object_body_hooks.h"

#include "base/hook_table.h"

namespace {

uint8_t default_material(body_handle, int) { return 0; }
void place_nothing(body_handle, const vector3&, const matrix33&) {}
float no_mass(body_handle) { return 0.0f; }
void no_contacts(object*) {}

object_body_hooks defaults() { return {default_material, place_nothing, no_mass, no_contacts}; }

const object_body_hooks DEFAULT_HOOKS = defaults();
object_body_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(object_body_hooks, g_hooks, DEFAULT_HOOKS);

const object_body_hooks& object_body_hooks_get() { return g_hooks; }

// Replaces the whole table: a null entry goes back to its default rather than keeping a function
// installed earlier.
void object_body_hooks_install(const object_body_hooks& hooks) {
  const object_body_hooks d = defaults();
  g_hooks.material = hooks.material ? hooks.material : d.material;
  g_hooks.set_transform = hooks.set_transform ? hooks.set_transform : d.set_transform;
  g_hooks.mass = hooks.mass ? hooks.mass : d.mass;
  g_hooks.contacts_drop = hooks.contacts_drop ? hooks.contacts_drop : d.contacts_drop;
}
