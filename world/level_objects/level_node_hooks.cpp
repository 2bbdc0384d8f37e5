#include "world/level_objects/level_node_hooks.h"

#include "base/hook_table.h"
#include "base/timestamp.h"
#include "world/level_objects/guard_node.h"
#include "world/world.h"

namespace {

bool no_name(const char*, int32_t*) { return false; }
int32_t no_effect_row(const char*) { return -1; }
object_handle no_user(object_handle) { return OBJECT_HANDLE_NONE; }
void no_release(object_handle, object_handle) {}
bool no_human(object_handle, node_human_info*) { return false; }
object_handle no_cover_user(object_handle, object_handle, float) { return OBJECT_HANDLE_NONE; }
void no_cover_leave(object_handle) {}
bool no_terrain(const vector3&, float*) { return false; }
// No navigation mesh: no node meets the mesh.
bool no_mesh_point(const vector3&, float, vector3*, int64_t*) { return false; }
// Without navigation a node that streams out has nothing to forget.
void no_nav_object(object*) {}
// Without the AI's guard behaviour a claim makes the NPC the holder for 5000 ms, and every point
// counts as clear of a squad's target.
void claim_guard_node(object_handle npc, object* node) {
  guard_node* g = guard_node_from_object(node);
  if (!g) return;
  g->holder = npc;
  timestamp_set(g->hold_timer, GUARD_NODE_HOLD_MS);
}
bool guard_spot_allowed(object_handle, const vector3&) { return true; }
bool no_npc_near(object_handle, const vector3&, float) { return false; }
object_handle no_effect(int32_t, const vector3&, const matrix33&) { return OBJECT_HANDLE_NONE; }
void no_stop(object_handle) {}
// Without the population's ambient props no prop is made.
object_handle no_prop(const char*, const vector3&, const matrix33&) { return OBJECT_HANDLE_NONE; }
void no_event(int, object_handle, object_handle, int) {}

constexpr level_node_hooks DEFAULT_HOOKS = {
    no_name,       no_name,        no_name,    no_effect_row, no_user,       no_release,       no_human,
    no_cover_user, no_cover_leave, no_terrain, no_mesh_point, no_nav_object, claim_guard_node, guard_spot_allowed,
    no_npc_near,   no_effect,      no_stop,    no_prop,       no_event};
level_node_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(level_node_hooks, g_hooks, DEFAULT_HOOKS);

level_node_hooks& level_node_hooks_get() { return g_hooks; }
void level_node_hooks_reset() { g_hooks = DEFAULT_HOOKS; }
