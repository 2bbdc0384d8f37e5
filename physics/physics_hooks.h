#pragma once
// What other physics modules plug into the world's set-up, step and shut-down. Every entry is
// optional: a null entry does nothing until its module installs it.

struct kit_world;

struct physics_world_hooks {
  // Step 9 of the set-up: the world's listeners and contact callback tables; undone at shut-down.
  void (*listeners_register)(kit_world* world);
  void (*listeners_unregister)(kit_world* world);
  // Inside the step: before the flushes, and after the kit step.
  void (*ragdolls_pre_step)();
  void (*ragdolls_post_step)();
  // The contact records and touch events gathered during the step.
  void (*contacts_process)();
  // After the kit's collide phase, inside the step: the destruction requests the contacts made.
  void (*post_collide)();
  // Level start and end.
  void (*ragdoll_pool_reset)();
  void (*ragdolls_release)();
  void (*spatial_partitions_create)();
  void (*spatial_partitions_release)();
  // Shut-down: the object spatial index's pair buffers.
  void (*spatial_pair_buffers_free)();
  // Emergency release when the kit memory runs out: the spatial index's empty pair buffers,
  // removable movers and debris, ragdolls.
  void (*spatial_pair_buffers_release_empty)();
  void (*debris_release_all)();
  void (*ragdolls_reclaim)();
};

// Installs every non-null entry of the table; the other installed entries stay, so that modules
// install their own hooks in any order. Null installs nothing.
void physics_world_hooks_install(const physics_world_hooks* hooks);
// Clears every installed entry that equals the table's (a module takes back only its own hooks).
void physics_world_hooks_remove(const physics_world_hooks* hooks);
// Clears every entry.
void physics_world_hooks_reset();
const physics_world_hooks& physics_world_hooks_get();
