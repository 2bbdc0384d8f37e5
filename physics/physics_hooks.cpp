/*
 * Keeps one table of optional callbacks that several modules fill in piece by piece. Install and
 * remove both walk it through each_entry, which pairs each installed entry with the given table's
 * entry, so they differ just in the small lambda they pass.
 */
#include "physics/physics_hooks.h"

#include "base/hook_table.h"

namespace {

const physics_world_hooks DEFAULT_HOOKS{};
physics_world_hooks g_hooks = DEFAULT_HOOKS;

// Calls `apply` on each entry of the installed table with the same entry of `table`.
template <typename Apply>
void each_entry(const physics_world_hooks& table, Apply apply) {
  apply(g_hooks.listeners_register, table.listeners_register);
  apply(g_hooks.listeners_unregister, table.listeners_unregister);
  apply(g_hooks.ragdolls_pre_step, table.ragdolls_pre_step);
  apply(g_hooks.ragdolls_post_step, table.ragdolls_post_step);
  apply(g_hooks.contacts_process, table.contacts_process);
  apply(g_hooks.post_collide, table.post_collide);
  // Every entry is a plain function pointer, so the table's size divided by one pointer gives the
  // number of entries the assertion below compares with 14.
  apply(g_hooks.ragdoll_pool_reset, table.ragdoll_pool_reset);
  apply(g_hooks.ragdolls_release, table.ragdolls_release);
  apply(g_hooks.spatial_partitions_create, table.spatial_partitions_create);
  apply(g_hooks.spatial_partitions_release, table.spatial_partitions_release);
  apply(g_hooks.spatial_pair_buffers_free, table.spatial_pair_buffers_free);
  apply(g_hooks.spatial_pair_buffers_release_empty, table.spatial_pair_buffers_release_empty);
  apply(g_hooks.debris_release_all, table.debris_release_all);
  apply(g_hooks.ragdolls_reclaim, table.ragdolls_reclaim);
}

// Every entry is listed in each_entry: a new one must be added there.
static_assert(sizeof(physics_world_hooks) == 14 * sizeof(void (*)()), "each_entry lists every hook");

}  // namespace

HOOK_TABLE_DEFINE(physics_world_hooks, g_hooks, DEFAULT_HOOKS);

void physics_world_hooks_install(const physics_world_hooks* hooks) {
  if (!hooks) return;
  each_entry(*hooks, [](auto& installed, auto given) {
    // When two tables set the same entry, the one installed last wins.
    if (given) installed = given;
  });
}

void physics_world_hooks_remove(const physics_world_hooks* hooks) {
  if (!hooks) return;
  each_entry(*hooks, [](auto& installed, auto given) {
    // The comparison protects later installs: if A set an entry and B then replaced it, removing
    // A's table leaves B's function in place.
    if (given && installed == given) installed = nullptr;
  });
}

void physics_world_hooks_reset() { g_hooks = physics_world_hooks{}; }

const physics_world_hooks& physics_world_hooks_get() { return g_hooks; }
