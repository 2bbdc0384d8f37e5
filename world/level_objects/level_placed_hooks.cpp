#include "world/level_objects/level_placed_hooks.h"

#include "base/hook_table.h"
#include "base/message.h"

namespace {

// The default until the game installs destruction's: without it no barricade can be built.
object_handle no_mover(const char* chunk_file_name, const vector3&, const matrix33&, object_handle) {
  msg_set("no mover can be made from \"%s\": the destruction subsystem is not installed", chunk_file_name);
  return OBJECT_HANDLE_NONE;
}
// Until the game installs destruction's answer no mover is dynamic.
bool never_dynamic(object*) { return false; }
// Until the game installs the turrets' spawned-by-node flag no turret was made by a node.
bool not_by_node(object*) { return false; }

constexpr level_placed_hooks DEFAULT_HOOKS = {no_mover, never_dynamic, not_by_node};
level_placed_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(level_placed_hooks, g_hooks, DEFAULT_HOOKS);

level_placed_hooks& level_placed_hooks_get() { return g_hooks; }
void level_placed_hooks_reset() { g_hooks = DEFAULT_HOOKS; }
