#include "physics/physics_world.h"

#include <cmath>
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

physics_load_warning_slot physics_load_warning[2];
uint8_t physics_in_step = 0;
float physics_step_length = 1.0f / 30.0f;
int32_t physics_substep_count = 1;
int32_t physics_substep_index = 0;
float physics_step_accumulator = 0.0f;
float physics_interpolation_fraction = 0.5f;

namespace {

// One pending list: ids, a count, its lock, and for the entity-add list the activate byte.
struct pending_list {
  pending_list(kit_object_id* storage, int size) : items(storage), capacity(size) { critical_section_init(&lock); }
  kit_object_id* items;
  int capacity;
  int count = 0;
  uint8_t activate = 0;
  critical_section lock;
};

kit_object_id g_entity_add_items[PHYSICS_PENDING_ENTITY_ADD_CAPACITY];
kit_object_id g_entity_remove_items[PHYSICS_PENDING_ENTITY_REMOVE_CAPACITY];
kit_object_id g_phantom_add_items[PHYSICS_PENDING_PHANTOM_ADD_CAPACITY];
kit_object_id g_phantom_remove_items[PHYSICS_PENDING_PHANTOM_REMOVE_CAPACITY];

struct pending_lists {
  pending_list entity_add{g_entity_add_items, PHYSICS_PENDING_ENTITY_ADD_CAPACITY};
  pending_list entity_remove{g_entity_remove_items, PHYSICS_PENDING_ENTITY_REMOVE_CAPACITY};
  pending_list phantom_add{g_phantom_add_items, PHYSICS_PENDING_PHANTOM_ADD_CAPACITY};
  pending_list phantom_remove{g_phantom_remove_items, PHYSICS_PENDING_PHANTOM_REMOVE_CAPACITY};
};

pending_lists& lists() {
  static pending_lists l;
  return l;
}

struct world_state {
  kit_world* world = nullptr;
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
  object_handle handle;
  int shape_index;
  physics_shape_callback_fn callback;
};
// Pairs beyond the step's 100 wait here for the following steps.
constexpr int SHAPE_CALL_OVERFLOW = 900;
shape_call g_shape_calls[PHYSICS_DEFERRED_SHAPE_CALLS];
int g_shape_call_count = 0;
shape_call g_shape_call_overflow[SHAPE_CALL_OVERFLOW];
int g_shape_call_overflow_count = 0;

// ---- pending lists ----
int list_find(const pending_list& l, kit_object_id id) {
  for (int i = 0; i < l.count; ++i)
    if (l.items[i] == id) return i;
  return -1;
}

int list_take(pending_list& l, kit_object_id id) {
  critical_section_guard guard(&l.lock);
  int at = list_find(l, id);
  if (at < 0) return -1;
  for (int i = at + 1; i < l.count; ++i) l.items[i - 1] = l.items[i];
  --l.count;
  return at;
}

// The kit refuses membership changes while it steps: a flush from inside the kit's step waits.
bool world_open() { return g_state.world && !kit_world_is_stepping(g_state.world); }

template <class One, class Batch>
void flush_list(pending_list& l, int batch_above, One one, Batch batch) {
  critical_section_guard guard(&l.lock);
  if (!world_open()) return;
  if (l.count > batch_above) {
    batch(l.items, l.count);
  } else {
    for (int i = 0; i < l.count; ++i) one(l.items[i]);
  }
  l.count = 0;
  l.activate = 0;
}

void append(pending_list& l, kit_object_id id, void (*flush)()) {
  critical_section_guard guard(&l.lock);
  if (l.count >= l.capacity) flush();
  // A flush that could not run (no world, or inside the kit's step) leaves the list full: the
  // entry is then refused rather than written past the end.
  if (l.count >= l.capacity) {
    msg_set("The pending physics list is full (%d)", l.capacity);
    return;
  }
  l.items[l.count++] = id;
}

// Bodies one add batch may hold: what the kit memory can take at 3072 bytes a body, and at least
// one, so that a flush always ends.
int add_batch_size() {
  physics_memory_figures figures;
  physics_memory_get_figures(&figures);
  uint64_t chunk = figures.largest_block / PHYSICS_BYTES_PER_ADDED_BODY;
  if (chunk < 1) chunk = 1;
  return chunk > uint64_t(PHYSICS_PENDING_ENTITY_ADD_CAPACITY) ? PHYSICS_PENDING_ENTITY_ADD_CAPACITY : int(chunk);
}

}  // namespace

void physics_world_get_extents(vector3* min, vector3* max) {
  *min = world_broad_phase_box().min;
  *max = world_broad_phase_box().max;
}

kit_world* physics_world_get() { return g_state.world; }
bool physics_world_in_step() { return physics_in_step != 0; }
uint32_t physics_world_step_count() { return g_state.steps; }
bool physics_world_was_created() { return g_state.made; }

void physics_world_exit_line() {
  if (physics_world_was_created()) printf("zvk: physics world created, stepped %u times\n", physics_world_step_count());
}

// ---- life cycle ----

kit_world* physics_world_init() {
  if (g_state.created) return g_state.world;
  g_state.created = true;
  // 1. Kit memory.
  if (!physics_memory_init()) return nullptr;
  // 2. The pending lists.
  for (pending_list* l : {&lists().entity_add, &lists().entity_remove, &lists().phantom_add, &lists().phantom_remove}) {
    l->count = 0;
    l->activate = 0;
  }
  // 3. The construction values.
  kit_world_info info;
  kit_world_info_apply_solver_preset(&info, 5);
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
  g_state.world = kit_world_create(info);
  if (!g_state.world) {
    msg_set("The physics world cannot be created: %s", kit_last_error());
    physics_memory_shutdown();
    return nullptr;
  }
  g_state.made = true;
  kit_world_add_listener(g_state.world, &g_constraint_filter);
  physkit_game_filter_set(&g_game_filter);
  // 6. The broad-phase border; 7. Bullet's collision agents are registered by the kit itself.
  game_broad_phase_border_create(g_state.world);
  // 8. The layer matrix.
  g_game_filter.build_game_matrix();
  // 9. Listeners and contact callback tables.
  if (physics_world_hooks_get().listeners_register) physics_world_hooks_get().listeners_register(g_state.world);
  // 10-12. Query phantoms, shape registry, character shapes.
  if (!physics_query_phantoms_create() || !shape_registry_init() || !character_shapes_init()) {
    physics_world_shutdown();
    return nullptr;
  }
  // 13. Kit thread memory for each scheduler worker.
  physics_workers_attach();
  return g_state.world;
}

void physics_world_shutdown() {
  if (!g_state.world) return;
  kit_world* w = g_state.world;
  if (physics_memory_failed()) {
    // Ending from inside a failed kit allocation: the kit is not entered again.
    g_state.world = nullptr;
    return;
  }
  const physics_world_hooks& hooks = physics_world_hooks_get();
  if (hooks.listeners_unregister) hooks.listeners_unregister(w);
  physics_query_phantoms_release();
  shape_registry_shutdown();
  if (hooks.spatial_pair_buffers_free) hooks.spatial_pair_buffers_free();
  kit_world_remove_listener(w, &g_constraint_filter);
  game_broad_phase_border_remove(w);
  character_shapes_release();
  physics_workers_detach();
  physics_entity_remove_flush();
  physics_phantom_remove_flush();
  // Bodies still waiting for their add never reached the world.
  lists().entity_add.count = 0;
  lists().entity_add.activate = 0;
  lists().phantom_add.count = 0;
  kit_world_destroy(w);
  g_state.world = nullptr;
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

// ---- membership ----

void physics_entity_add(kit_object_id body, bool activate, bool deferred) {
  if (body == KIT_NO_OBJECT) return;
  // Nothing enters the world directly during a step.
  if (deferred || physics_in_step) {
    pending_list& l = lists().entity_add;
    critical_section_guard guard(&l.lock);
    append(l, body, physics_entity_add_flush);
    l.activate |= activate ? 1 : 0;
    return;
  }
  if (g_state.world) kit_world_add_body(g_state.world, body, activate);
}

int physics_entity_list_remove(kit_object_id body) { return list_take(lists().entity_add, body); }

void physics_entity_remove(kit_object_id body, bool deferred) {
  if (body == KIT_NO_OBJECT) return;
  if (physics_entity_list_remove(body) >= 0) return;
  if (deferred || physics_in_step) {
    append(lists().entity_remove, body, physics_entity_remove_flush);
    return;
  }
  if (g_state.world) kit_world_remove_body(g_state.world, body);
}

void physics_phantom_add(kit_object_id phantom) {
  if (phantom == KIT_NO_OBJECT) return;
  append(lists().phantom_add, phantom, physics_phantom_add_flush);
}

int physics_phantom_list_remove(kit_object_id phantom) { return list_take(lists().phantom_add, phantom); }
int physics_phantom_removal_cancel(kit_object_id phantom) { return list_take(lists().phantom_remove, phantom); }

void physics_phantom_remove(kit_object_id phantom, bool deferred) {
  if (phantom == KIT_NO_OBJECT) return;
  if (physics_phantom_list_remove(phantom) >= 0) return;
  if (deferred || physics_in_step) {
    append(lists().phantom_remove, phantom, physics_phantom_remove_flush);
    return;
  }
  if (g_state.world) kit_world_remove_phantom(g_state.world, phantom);
}

void physics_entity_add_flush() {
  pending_list& l = lists().entity_add;
  critical_section_guard guard(&l.lock);
  bool activate = l.activate != 0;
  flush_list(
      l, PHYSICS_ADD_BATCH_ABOVE, [&](kit_object_id id) { kit_world_add_body(g_state.world, id, activate); },
      [&](const kit_object_id* ids, int count) {
        int chunk = add_batch_size();
        for (int at = 0; at < count; at += chunk) {
          int n = count - at < chunk ? count - at : chunk;
          kit_world_add_bodies(g_state.world, ids + at, n, activate);
        }
      });
}

void physics_entity_remove_flush() {
  flush_list(
      lists().entity_remove, PHYSICS_REMOVE_BATCH_ABOVE,
      [](kit_object_id id) { kit_world_remove_body(g_state.world, id); },
      [](const kit_object_id* ids, int count) { kit_world_remove_bodies(g_state.world, ids, count); });
}

// The kit has no batch phantom operations: a batch is the same calls in a row.
void physics_phantom_add_flush() {
  auto one = [](kit_object_id id) { kit_world_add_phantom(g_state.world, id); };
  flush_list(lists().phantom_add, PHYSICS_ADD_BATCH_ABOVE, one, [&](const kit_object_id* ids, int count) {
    for (int i = 0; i < count; ++i) one(ids[i]);
  });
}

void physics_phantom_remove_flush() {
  auto one = [](kit_object_id id) { kit_world_remove_phantom(g_state.world, id); };
  flush_list(lists().phantom_remove, PHYSICS_REMOVE_BATCH_ABOVE, one, [&](const kit_object_id* ids, int count) {
    for (int i = 0; i < count; ++i) one(ids[i]);
  });
}

int physics_pending_entity_add_count() { return lists().entity_add.count; }
int physics_pending_entity_remove_count() { return lists().entity_remove.count; }
int physics_pending_phantom_add_count() { return lists().phantom_add.count; }
int physics_pending_phantom_remove_count() { return lists().phantom_remove.count; }
bool physics_pending_entity_activate() { return lists().entity_add.activate != 0; }

// ---- load warnings ----

void physics_load_warning_raise(int level, int slot) {
  if (slot < 0 || slot > 1) return;
  physics_load_warning_slot& s = physics_load_warning[slot];
  if (level >= s.level) {
    s.level = level;
    int32_t ms = level == 2 ? 10000 : 5000;
    if (!timestamp_valid(s.expiry) || timestamp_time_left(s.expiry) < ms) timestamp_set(s.expiry, ms);
  }
  if (physics_step_length > 0.0f) physics_step_accumulator = std::fmod(physics_step_accumulator, physics_step_length);
}

void physics_load_monitor() {
  for (physics_load_warning_slot& s : physics_load_warning) {
    if (timestamp_elapsed(s.expiry)) {
      s.level = 0;
      s.expiry = timestamp{};
    }
  }
  int32_t d = physics_step_duration_us;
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
  kit_world* w = g_state.world;
  if (!w) return;
  // No query runs on another thread while the world steps.
  critical_section_guard queries(physics_query_lock());
  const physics_world_hooks& hooks = physics_world_hooks_get();
  physics_in_step = 1;
  if (hooks.ragdolls_pre_step) hooks.ragdolls_pre_step();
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
    if (below > 0.0f) {
      physics_interpolation_fraction = (count * physics_step_length + physics_step_accumulator - previous) / below;
    }
  }
  physics_island_maintenance();
  if (hooks.ragdolls_post_step) hooks.ragdolls_post_step();
  if (hooks.contacts_process) hooks.contacts_process();
  physics_in_step = 0;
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

void physics_island_maintenance() {
  kit_world* w = g_state.world;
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
    kit.island_split(w, true, i);
    if (kit.island_get(w, true, i, &info) && info.solver_memory > physics_largest_solver_block) {
      physics_trim_island(w, info.entity_count - 64, {true, i});
    }
  }
  physics_memory_figures figures;
  physics_memory_get_figures(&figures);
  if (total > figures.total_free) physics_watch_dog_free_memory(w);
  if (s_count == 0) return;
  int merges = 0;
  for (int f = 0; f < f_count; ++f) {
    int start = merges % s_count;
    for (int k = 0; k < s_count; ++k) {
      island_entry& s = g_group_s[(start + k) % s_count];
      if (g_group_f[f].entities + s.entities >= 64) continue;
      if (kit.island_merge(w, true, g_group_f[f].index, s.index)) {
        s.entities += g_group_f[f].entities;
        ++merges;
      }
      break;
    }
  }
}

// ---- transforms ----

namespace {
kit_object_id g_island_bodies[16384];
}

void physics_sync_object_transforms() {
  kit_world* w = g_state.world;
  if (!w) return;
  const physics_kit_view& kit = physics_kit();
  int islands = kit.island_count(w, true);
  for (int i = 0; i < islands; ++i) {
    int n = kit.island_bodies(w, true, i, g_island_bodies, 16384);
    if (n > 16384) n = 16384;
    for (int e = 0; e < n; ++e) {
      kit_object_id body = g_island_bodies[e];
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
  for (int i = 0; i < moved; ++i) g_shape_calls[i] = g_shape_call_overflow[i];
  for (int i = moved; i < g_shape_call_overflow_count; ++i) g_shape_call_overflow[i - moved] = g_shape_call_overflow[i];
  g_shape_call_overflow_count -= moved;
  g_shape_call_count = moved;
}

int physics_deferred_shape_call_count() { return g_shape_call_count + g_shape_call_overflow_count; }
