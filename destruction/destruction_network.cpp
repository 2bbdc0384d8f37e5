#include "destruction/destruction_network.h"

#include "base/hook_table.h"

namespace {

bool no_frame() { return false; }
void nothing() {}
void no_append(int) {}
destruction_frame_lists no_lists() { return {}; }
void copy_raw(const vector3& raw, vector3* used) { *used = raw; }
uint16_t no_network_handle(const object*) { return 0; }
void no_transforms(const object*, const object*) {}
bool vehicles_allowed() { return true; }

destruction_network_hooks defaults() {
  return {.frame_is_open = no_frame,
          .frame_open = nothing,
          .frame_append = no_append,
          .frame_clear_open = nothing,
          .frame_send = nothing,
          .frame_lists = no_lists,
          .frame_lists_clear = nothing,
          .frame_due = no_frame,
          .frame_finish_received = nothing,
          .quantize_event = copy_raw,
          .network_handle = no_network_handle,
          .frame_transforms = no_transforms,
          .vehicle_damage_allowed = vehicles_allowed};
}

const destruction_network_hooks DEFAULT_HOOKS = defaults();
// Must stay below DEFAULT_HOOKS: objects in one source file are initialised in order, and this one
// copies it.
destruction_network_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(destruction_network_hooks, g_hooks, DEFAULT_HOOKS);

destruction_network_hooks& destruction_network_hooks_get() { return g_hooks; }
// Writes into the same table, so references handed out earlier stay valid.
void destruction_network_hooks_reset() { g_hooks = defaults(); }
