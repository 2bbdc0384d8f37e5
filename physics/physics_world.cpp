/*
 * Builds the one physics world, steps it, and takes it down. physics_world_step flushes the
 * pending adds, advances the kit by the frame's time, then tends the islands, runs the shape calls
 * queued meanwhile and copies body transforms to their owners. The physics_in_step flag joins
 * these parts: while it is set, physics_shape_call queues instead of calling. physics_world_init
 * must have succeeded first; without a world the step, the island upkeep and the shut-down return
 * at once. The level functions switch filter pairs and per-level pools within that life cycle.
 */
#include "physics/physics_world.h"

#include <cstdio>

#include "app/gameplay.h"
#include "app/match_state.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "base/frame_timer.h"
#include "base/job_scheduler.h"
#include "base/message.h"
#include "base/sync.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/contact_listeners.h"
#include "physics/physics_hooks.h"
#include "physics/physics_init_steps.h"
#include "physics/physics_kit_view.h"
#include "physics/physics_memory.h"
#include "physics/physics_workers.h"
#include "physics/ragdoll_slots.h"
#include "physics/rigid_body.h"
#include "physics/vehicle_contact.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "world/object.h"
#include "world/world.h"
#include "world/world_box.h"

namespace {

// The world itself is physics_world_state.h's (physics_world_get).
struct world_state {
  bool created = false;  // the once-only flag
  bool made = false;     // a world was made at some point
  bool mp_pairs_disabled = false;
  uint32_t steps = 0;
};
world_state g_state;

physkit_game_filter g_game_filter;
physkit_constraint_filter g_constraint_filter(&g_game_filter);

// ---- shape calls ----
struct shape_call {
  // A handle, not a pointer: the object may be destroyed between the call and its turn.
  object_handle handle;
  int shape_index;
  physics_shape_callback_fn callback;
};
// Pairs beyond the step's 100 wait here for the following steps.
constexpr int SHAPE_CALL_OVERFLOW = 900;
shape_call g_shape_calls[PHYSICS_DEFERRED_SHAPE_CALLS];
int g_shape_call_count = 0;
// Holds entries only while g_shape_calls is full, so calls keep their order across both lists.
shape_call g_shape_call_overflow[SHAPE_CALL_OVERFLOW];
int g_shape_call_overflow_count = 0;

}  // namespace

uint32_t physics_world_step_count() { return g_state.steps; }
bool physics_world_was_created() { return g_state.made; }

void physics_world_exit_line() {
  if (physics_world_was_created()) printf("zvk: physics world created, stepped %u times\n", physics_world_step_count());
  physics_memory_exit_line();
}

// ---- life cycle ----

kit_world* physics_world_init() {
  // Set-up runs once. Later calls give whatever world stands: null after a failed set-up or a
  // shut-down, with no second try.
  if (g_state.created) return physics_world_get();
  g_state.created = true;
  // 1. Kit memory.
  if (!physics_memory_init()) return nullptr;
  // 2. The pending lists.
  physics_pending_lists_clear();
  // 3. The construction values.
  kit_world_info info;
  kit_world_info_apply_solver_preset(&info, 5);
  // This and the values below are set after the preset, so that it cannot overwrite them.
  info.gravity = {0.0f, -9.8f, 0.0f};
  info.border_behaviour = KIT_BORDER_DO_NOTHING;
  info.simulation_type = KIT_SIMULATION_CONTINUOUS;
  const bbox& broad_phase = world_broad_phase_box();
  info.broad_phase_min = {broad_phase.min.x, broad_phase.min.y, broad_phase.min.z};
  info.broad_phase_max = {broad_phase.max.x, broad_phase.max.y, broad_phase.max.z};
  info.collision_tolerance = PHYSICS_COLLISION_TOLERANCE;
  info.contact_resting_velocity = 0.2f;
  info.expected_max_linear_velocity = 100.0f;
  info.expected_min_step_time = physics_step_length;
  // 4. The filters, the convex radius and the cylinders.
  g_game_filter.reset_matrix();
  info.filter = &g_constraint_filter;
  info.default_convex_radius = PHYSICS_DEFAULT_CONVEX_RADIUS;
  info.cylinder_segments = PHYSICS_CYLINDER_SEGMENTS;
  // 5. The world, with the constraint filter hearing of constraints.
  physics_world_set(kit_world_create(info));
  kit_world* world = physics_world_get();
  if (!world) {
    msg_set("The physics world cannot be created: %s", kit_last_error());
    // physics_world_shutdown does nothing without a world, so the kit memory is given back here.
    physics_memory_shutdown();
    return nullptr;
  }
  g_state.made = true;
  kit_world_add_listener(world, &g_constraint_filter);
  physkit_game_filter_set(&g_game_filter);
  // 6. The broad-phase border; 7. Bullet's collision agents are registered by the kit itself.
  game_broad_phase_border_create(world);
  // 8. The layer matrix.
  g_game_filter.build_game_matrix();
  // 9. Listeners and contact callback tables.
  if (physics_world_hooks_get().listeners_register) physics_world_hooks_get().listeners_register(world);
  // 10-12. Query phantoms, shape registry, character shapes.
  if (!physics_query_phantoms_create() || !shape_registry_init() || !character_shapes_init()) {
    // The first failure skips the steps after it, yet the whole shut-down runs, including the
    // releases for steps not reached.
    physics_world_shutdown();
    return nullptr;
  }
  // 13. Kit thread memory for each scheduler worker.
  physics_workers_attach();
  return world;
}

void physics_world_shutdown() {
  kit_world* w = physics_world_get();
  if (!w) return;
  if (physics_memory_failed()) {
    // Ending from inside a failed kit allocation: the kit is not entered again.
    physics_world_set(nullptr);
    return;
  }
  const physics_world_hooks& hooks = physics_world_hooks_get();
  // Set-up is undone while the world still exists: listeners, query phantoms and the border are
  // let go before kit_world_destroy takes the world they were made for.
  if (hooks.listeners_unregister) hooks.listeners_unregister(w);
  physics_query_phantoms_release();
  shape_registry_shutdown();
  if (hooks.spatial_pair_buffers_free) hooks.spatial_pair_buffers_free();
  kit_world_remove_listener(w, &g_constraint_filter);
  game_broad_phase_border_remove(w);
  character_shapes_release();
  // The workers' stacks are kit memory, so they have to go back before physics_memory_shutdown
  // ends the kit.
  physics_workers_detach();
  physics_entity_remove_flush();
  physics_phantom_remove_flush();
  // Bodies still waiting for their add never reached the world.
  physics_pending_adds_drop();
  kit_world_destroy(w);
  physics_world_set(nullptr);
  physkit_game_filter_set(nullptr);
  physics_memory_shutdown();
}

bool physics_world_startup_step() { return physics_world_init() != nullptr; }

bool physics_world_register() {
  ragdoll_pool_init();
  if (!startup_hook_replace(STARTUP_SECOND_INIT, "physics world", physics_world_startup_step)) return false;
  return shutdown_hook_replace("physics world", physics_world_shutdown);
}

void physics_level_start() {
  physics_vehicle_services_get().level_setup();
  const physics_world_hooks& hooks = physics_world_hooks_get();
  if (hooks.ragdoll_pool_reset) hooks.ragdoll_pool_reset();
  touch_pool_init();
  if (multi_match_active() && !g_state.mp_pairs_disabled) {
    physkit_game_filter_disable_pair(44, 7);
    physkit_game_filter_disable_pair(44, 6);
    physkit_game_filter_disable_pair(44, 16);
    g_state.mp_pairs_disabled = true;
  }
  if (hooks.spatial_partitions_create) hooks.spatial_partitions_create();
  kit_memory_garbage_collect();
}

void physics_level_end() {
  const physics_world_hooks& hooks = physics_world_hooks_get();
  if (hooks.ragdolls_release) hooks.ragdolls_release();
  // Enabled again only when this level start disabled them (the match may have ended meanwhile).
  if (g_state.mp_pairs_disabled) {
    physkit_game_filter_enable_pair(44, 7);
    physkit_game_filter_enable_pair(44, 6);
    physkit_game_filter_enable_pair(44, 16);
    g_state.mp_pairs_disabled = false;
  }
  if (hooks.spatial_partitions_release) hooks.spatial_partitions_release();
  kit_memory_garbage_collect();
}

// ---- load warnings ----

void physics_load_monitor() {
  for (physics_load_warning_slot& s : physics_load_warning) {
    if (timestamp_elapsed(s.expiry)) {
      s.level = 0;
      s.expiry = timestamp{};
    }
  }
  int32_t d = physics_step_duration_us;
  // 31,000 microseconds raises level 2, 18,000 level 1, and exactly 15,000 none.
  // physics_world_step calls this before the kit runs, so the figure belongs to an earlier step.
  if (d > 30000) {
    physics_load_warning_raise(2, PHYSICS_WARNING_STEP);
  } else if (d > 15000) {
    physics_load_warning_raise(1, PHYSICS_WARNING_STEP);
  }
  if (kit_memory_out_of_memory(nullptr)) physics_load_warning_raise(2, PHYSICS_WARNING_MEMORY);
  kit_memory_reset_out_of_memory();
}

bool physkit_body_get_interpolated_transform(kit_object_id body, kit_transform* out) {
  return kit_body_get_interpolated_transform(body, physics_interpolation_fraction, out);
}

// ---- the step ----

void physics_world_step() {
  kit_world* w = physics_world_get();
  if (!w) return;
  // No query runs on another thread while the world steps.
  critical_section_guard queries(physics_query_lock());
  const physics_world_hooks& hooks = physics_world_hooks_get();
  // From here until the contacts are processed physics_shape_call only queues, so no shape
  // callback made through it runs in the middle of the step.
  physics_in_step = 1;
  if (hooks.ragdolls_pre_step) hooks.ragdolls_pre_step();
  // Pending bodies and phantoms go in now, after the ragdoll hook, so that whatever it queued
  // takes part in this step too.
  physics_entity_add_flush();
  physics_phantom_add_flush();
  physkit_regions_attach_pending();
  physics_load_monitor();
  float previous = physics_step_accumulator;
  physics_substep_count = 1;
  physics_step_length = frame_timer_get().frame_seconds;
  physics_step_accumulator += physics_step_length;
  // A paused game clock gives no time: the kit takes only steps of some length.
  if (physics_step_length > 0.0f) {
    for (int i = 0; i < physics_substep_count; ++i) {
      physics_substep_index = i;
      kit_world_step(w, physics_step_length);
      physics_step_accumulator -= physics_step_length;
    }
    float count = float(physics_substep_count);
    float below = (count + 1.0f) * physics_step_length - previous;
    // One substep takes off what was added, so the accumulator ends at `previous`, rounding aside.
    // From 0 with a step of 0.02 s that gives (0.02 + 0 - 0) / 0.04 = 0.5. The test keeps out a
    // zero or negative divisor.
    if (below > 0.0f) {
      physics_interpolation_fraction = (count * physics_step_length + physics_step_accumulator - previous) / below;
    }
  }
  physics_island_maintenance();
  if (hooks.ragdolls_post_step) hooks.ragdolls_post_step();
  if (hooks.contacts_process) hooks.contacts_process();
  physics_in_step = 0;
  // The flag is already down, so a callback that asks for another shape call gets it at once, and
  // the queue does not grow while it is being walked.
  physics_deferred_shape_calls_run();
  physics_sync_object_transforms();
  physics_memory_check();
  ++g_state.steps;
}

// ---- islands ----

namespace {

struct island_entry {
  int index;
  int entities;
};

constexpr int ISLAND_LIST_CAPACITY = 4096;
island_entry g_group_f[ISLAND_LIST_CAPACITY];
island_entry g_group_s[ISLAND_LIST_CAPACITY];

}  // namespace

// Sorts the active islands into three: those without constraints (g_group_f), those with
// constraints and fewer than 64 entities (g_group_s), and bigger constrained ones, whose solver
// memory is checked. Then it merges islands of the first group into the second, keeping each
// result under 64 entities.
void physics_island_maintenance() {
  kit_world* w = physics_world_get();
  if (!w) return;
  const physics_kit_view& kit = physics_kit();
  int count = kit.island_count(w, true);
  int f_count = 0, s_count = 0;
  uint64_t total = 0;
  for (int i = 0; i < count; ++i) {
    kit_island_info info;
    if (!kit.island_get(w, true, i, &info)) continue;
    if (info.constraint_count == 0) {
      if (f_count < ISLAND_LIST_CAPACITY) g_group_f[f_count++] = {i, info.entity_count};
      continue;
    }
    if (info.entity_count < 64) {
      if (s_count < ISLAND_LIST_CAPACITY) g_group_s[s_count++] = {i, info.entity_count};
      continue;
    }
    total += info.solver_memory;
    if (info.solver_memory <= physics_largest_solver_block) continue;
    // An island too big for the largest solver block is split; if what then stands at index i is
    // still too big, it is trimmed towards 64 entities. With 100 left, 36 removals are asked for;
    // below 64 the count is negative and physics_trim_island removes nothing.
    kit.island_split(w, true, i);
    if (kit.island_get(w, true, i, &info) && info.solver_memory > physics_largest_solver_block) {
      physics_trim_island(w, info.entity_count - 64, {true, i});
    }
  }
  physics_memory_figures figures;
  physics_memory_get_figures(&figures);
  // The total covers only constrained islands of 64 entities or more, at their size before any
  // split. The free figure is read after the trimming.
  if (total > figures.total_free) physics_watch_dog_free_memory(w);
  if (s_count == 0) return;
  int merges = 0;
  for (int f = 0; f < f_count; ++f) {
    // Starting one further after each merge spreads the load: with three targets and four merges
    // done, the search starts at index 1.
    int start = merges % s_count;
    for (int k = 0; k < s_count; ++k) {
      island_entry& s = g_group_s[(start + k) % s_count];
      // The sum has to stay below 64: 40 and 23 may join, 40 and 24 may not.
      if (g_group_f[f].entities + s.entities >= 64) continue;
      if (kit.island_merge(w, true, g_group_f[f].index, s.index)) {
        s.entities += g_group_f[f].entities;
        ++merges;
      }
      // Reached at the first target with room, whether or not the kit agreed to the merge: a
      // refused island is not tried elsewhere.
      break;
    }
  }
}

// ---- transforms ----

namespace {
kit_object_id g_island_bodies[16384];
}

void physics_sync_object_transforms() {
  kit_world* w = physics_world_get();
  if (!w) return;
  const physics_kit_view& kit = physics_kit();
  int islands = kit.island_count(w, true);
  for (int i = 0; i < islands; ++i) {
    int n = kit.island_bodies(w, true, i, g_island_bodies, 16384);
    if (n > 16384) n = 16384;
    for (int e = 0; e < n; ++e) {
      kit_object_id body = g_island_bodies[e];
      // Being in an active island is not enough: a body that is itself inactive, or marked with
      // the property, leaves its owner's transform alone.
      if (!kit_body_is_active(body) || kit_object_has_property(body, PHYSICS_PROPERTY_NO_TRANSFORM_SYNC)) continue;
      object* owner = kit.owner(body);
      if (!owner || owner->type == 3 || owner->type == 6) continue;
      kit_transform t;
      if (!kit_body_get_transform(body, &t)) continue;
      vector3 position;
      matrix33 orientation;
      kit_vec_to(t.translation, position);
      kit_rotation_to_matrix33(t.rotation, orientation);
      owner->set_transform(position, orientation, false);
    }
  }
}

// ---- shape calls ----

void physics_shape_call(object* obj, int shape_index, physics_shape_callback_fn callback) {
  if (!callback) return;
  if (!physics_in_step) {
    callback(obj, shape_index);
    return;
  }
  shape_call call{obj ? obj->handle : OBJECT_HANDLE_NONE, shape_index, callback};
  // With nothing carried over, calls 1 to 100 of a step land here, 101 to 1000 in the overflow,
  // and later ones are dropped with a message.
  if (g_shape_call_count < PHYSICS_DEFERRED_SHAPE_CALLS) {
    g_shape_calls[g_shape_call_count++] = call;
  } else if (g_shape_call_overflow_count < SHAPE_CALL_OVERFLOW) {
    g_shape_call_overflow[g_shape_call_overflow_count++] = call;
  } else {
    msg_set("More than %d shape calls wait: one is dropped", PHYSICS_DEFERRED_SHAPE_CALLS + SHAPE_CALL_OVERFLOW);
  }
}

void physics_deferred_shape_calls_run() {
  int count = g_shape_call_count;
  for (int i = 0; i < count; ++i) {
    object* obj = object_from_handle(g_shape_calls[i].handle);
    if (obj) g_shape_calls[i].callback(obj, g_shape_calls[i].shape_index);
  }
  // Those that did not fit this step run after the next one.
  int moved = g_shape_call_overflow_count < PHYSICS_DEFERRED_SHAPE_CALLS ? g_shape_call_overflow_count
                                                                         : PHYSICS_DEFERRED_SHAPE_CALLS;
  // With 250 in the overflow, 100 move up to run after the next step and the other 150 close up to
  // the front.
  for (int i = 0; i < moved; ++i) g_shape_calls[i] = g_shape_call_overflow[i];
  // Working upwards in place loses nothing: each entry is read before the copy reaches its slot.
  for (int i = moved; i < g_shape_call_overflow_count; ++i) g_shape_call_overflow[i - moved] = g_shape_call_overflow[i];
  g_shape_call_overflow_count -= moved;
  g_shape_call_count = moved;
}

int physics_deferred_shape_call_count() { return g_shape_call_count + g_shape_call_overflow_count; }
