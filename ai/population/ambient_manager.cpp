/*
 * Runs the ambient population frame by frame: it refreshes the viewer snapshot, starts the timed
 * steps, and hands alternate frames to the pedestrian and the vehicle spawner. Calls into the rest
 * of the game mostly go through a table of function pointers that can be swapped. The static
 * record `g` holds the timers, the switches and the type lists; a character type passes from
 * current to retiring and drops out once no ambient character carries it. Departures are worked
 * out by comparing one frame's totals with the next. The reset has to come before the start of
 * play, because it seeds the generator the start draws from.
 */
#include "ai/population/ambient_manager.h"

#include <type_traits>

#include "ai/civilian/vehicle_use.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/population/ambient_culling.h"
#include "ai/population/ambient_pedestrians.h"
#include "ai/population/ambient_spawn_info.h"
#include "ai/population/ambient_vehicles.h"
#include "ai/population/ambient_viewer.h"
#include "ai/population/elevated_roads.h"
#include "ai/population/navpoint_regions.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_helpers.h"
#include "ai/population/spawn_policies.h"
#include "ai/population/spawn_types.h"
#include "ai/records/ambient_vehicle_task.h"
#include "ai/vehicle_use_rules.h"
#include "app/match_state.h"
#include "base/profile_zone.h"
#include "characters/character_table.h"
#include "characters/npc.h"
#include "services/script_services.h"
#include "vehicles/vehicle.h"
#include "world/player_services.h"
#include "world/world.h"

namespace {

bool single_player() { return !multi_match_active() && !multi_party_mode_active(); }
bool mission_running() { return script_services_get().mission_running(); }

constexpr ambient_population_services DEFAULT_SERVICES{single_player,
                                                       mission_running,
                                                       ambient_spawn_info_current,
                                                       spawn_types_locked,
                                                       spawn_types_preload_ambient_humans,
                                                       spawn_types_preload_ambient_vehicles,
                                                       ambient_viewer_update,
                                                       ambient_despawn_pass,
                                                       walk_distances_update,
                                                       ambient_culling_update,
                                                       ambient_peds_update,
                                                       ambient_vehicles_update,
                                                       ambient_peds_initial_spawn};
// A writable copy of the constant defaults, so that single entries can be replaced and
// `ambient_population_services_reset` can put the whole table back.
ambient_population_services g_services = DEFAULT_SERVICES;
ambient_population_services& svc() { return g_services; }

// The list is set up over the storage beside it in the same object. To carry contents from one
// list to another use `fixed_array_assign`, as the code below does, rather than copying the
// struct.
template <typename T, int N>
struct type_list {
  T storage[N] = {};
  fixed_array<T> list{storage, N};
};

struct manager_state {
  timestamp despawn_timer, kinds_timer, walk_timer;
  // True gives the next full update to the pedestrian spawner, false to the vehicle spawner.
  bool alternate = true;
  bool vehicles_disabled = false;
  bool enabled = true;
  type_list<const character_info*, AMBIENT_CURRENT_TYPES_MAX> current;
  type_list<const character_info*, AMBIENT_RETIRING_TYPES_MAX> retiring;
  type_list<const vehicle_info*, AMBIENT_VEHICLE_TYPES_MAX> vehicle_types;
  type_list<const vehicle_info*, AMBIENT_SKIPPED_VEHICLE_TYPES_MAX> skipped;
  // Compared by address in `ambient_kinds_update`; a difference means that the district's types
  // have to be chosen anew.
  const spawn_group_human* human_group = nullptr;
  const spawn_group_vehicle* vehicle_group = nullptr;
  // The slot the next rotation tries first. The start of play draws it at random; the reset leaves
  // it alone.
  int rotation_cursor = 0;
  int type_cursor = 0;
};
manager_state g;
ambient_population_counts g_counts;

// `type_identity_t` keeps the second argument out of the deduction: T comes from the list alone,
// so a pointer to a non-const type converts instead of clashing.
template <typename T>
bool holds(const fixed_array<T>& list, std::type_identity_t<T> item) {
  for (int i = 0; i < list.count; ++i)
    if (list.items[i] == item) return true;
  return false;
}

// Refuses null, a duplicate and an item beyond the capacity, all with the same false. Callers that
// ignore the result rely on a full list simply dropping the rest.
template <typename T>
bool add_unique(fixed_array<T>* list, std::type_identity_t<T> item) {
  if (!item || holds(*list, item) || list->count >= list->capacity) return false;
  list->items[list->count++] = item;
  return true;
}

// The members in a random order (a shuffle from the population's generator), at most `max`.
template <typename T>
int shuffled(const fixed_array<T>& members, T* out, int max) {
  int n = 0;
  for (int i = 0; i < members.count && n < max; ++i) out[n++] = members.items[i];
  // Each place from the end swaps with a random place at or before it: for three members the first
  // draw is from 0..2, the second from 0..1. Members beyond `max` were not copied and cannot turn
  // up.
  for (int i = n - 1; i > 0; --i) {
    const int k = ambient_random_range(0, i);
    T t = out[i];
    out[i] = out[k];
    out[k] = t;
  }
  return n;
}

const object* player_object() { return object_from_handle(local_player_handle()); }

// Walks the world's own list by index, so a visitor must not add or remove humans. The visitors
// here count, collect types or set a flag.
template <typename F>
void for_each_npc(F visit) {
  world& w = world_main();
  const world_object_list& humans = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; w.objects && i < humans.count; ++i) {
    npc* n = npc_from_handle(w.objects[humans.items[i]]->handle);
    if (n && !n->is_being_destroyed()) visit(n);
  }
}

template <typename F>
void for_each_vehicle(F visit) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
  for (int i = 0; w.objects && i < list.count; ++i) {
    vehicle* v = vehicle_from_object(w.objects[list.items[i]]);
    if (v && !v->is_being_destroyed()) visit(v);
  }
}

int npc_count() {
  int n = 0;
  for_each_npc([&](npc*) { ++n; });
  return n;
}

// Looks at npcs of a retiring type whether ambient or not, dead ones included; one of them is
// enough to hold up the next rotation.
bool retiring_npc_remains() {
  bool found = false;
  for_each_npc([&](npc* n) { found = found || (n->info && holds(g.retiring.list, n->info)); });
  return found;
}

// Another member of the group can take the slot's place: one neither current nor retiring.
bool slot_has_replacement(const spawn_group_human* group, int slot) {
  // A null group gives false, so without a group no type retires by rotation.
  for (int i = 0; group && i < group->members.count; ++i) {
    const character_info* m = group->members.items[i];
    if (ambient_group_slot(m) == slot && !holds(g.current.list, m) && !holds(g.retiring.list, m)) return true;
  }
  return false;
}

// One slot's first current type retires. A slot whose group offers no other type keeps its types:
// retiring the only one would leave the slot, and with it the streets, empty for good.
bool rotate(const spawn_group_human* group) {
  const object* player = player_object();
  // One retirement at a time: until the characters of the last retired type are gone, no further
  // type leaves.
  if (!player || npc_count() < 1 || retiring_npc_remains()) return false;
  const vector3 h{AMBIENT_ROTATION_HALF, AMBIENT_ROTATION_HALF, AMBIENT_ROTATION_HALF};
  if (!navpoint_regions_any(player->position - h, player->position + h)) return false;
  for (int k = 0; k < AMBIENT_GROUP_SLOTS; ++k) {
    // Goes once round the slots from the cursor: from 14 it tries 14, 15, 0, 1 and so on up to 13.
    const int slot = (g.rotation_cursor + k) % AMBIENT_GROUP_SLOTS;
    for (int i = 0; i < g.current.list.count; ++i) {
      const character_info* t = g.current.list.items[i];
      if (ambient_group_slot(t) != slot) continue;
      // Leaves the inner loop alone; the next slot still gets its turn.
      if (!slot_has_replacement(group, slot)) break;
      // The type has to be on the retiring list before `rebuild_current` runs, since that list is
      // what keeps it from being drawn straight back into its slot.
      add_unique(&g.retiring.list, t);
      fixed_array_remove_at(&g.current.list, i);
      g.rotation_cursor = (slot + 1) % AMBIENT_GROUP_SLOTS;
      ++g_counts.rotations;
      return true;
    }
  }
  return false;
}

using bucket = type_list<const character_info*, AMBIENT_SLOT_BUCKET_MAX>;

// Fills one bucket per slot with the types current now and another with the group's shuffled
// types, then merges them into a fresh list. Types already current stand ahead of new draws in the
// district slots, so they keep their place first when room runs short.
void rebuild_current(const spawn_group_human* group) {
  bucket current[AMBIENT_GROUP_SLOTS];
  bucket candidates[AMBIENT_GROUP_SLOTS];
  for (int i = 0; i < g.current.list.count; ++i) {
    const int slot = ambient_group_slot(g.current.list.items[i]);
    if (slot >= 0) add_unique(&current[slot].list, g.current.list.items[i]);
  }
  const character_info* drawn[AMBIENT_GROUP_DRAW_MAX];
  const int n = group ? shuffled(group->members, drawn, AMBIENT_GROUP_DRAW_MAX) : 0;
  for (int i = 0; i < n; ++i) {
    const int slot = ambient_group_slot(drawn[i]);
    if (slot >= 0 && !holds(g.retiring.list, drawn[i])) add_unique(&candidates[slot].list, drawn[i]);
  }
  // Of the retiring common types only the last one found stays.
  int last_common = -1;
  for (int i = 0; i < g.retiring.list.count; ++i)
    if (ambient_group_slot(g.retiring.list.items[i]) == 0) last_common = i;
  // Counting down keeps `last_common` valid, because removals happen below it after it has been
  // passed. The candidates were drawn earlier, so a common type dropped here cannot return in this
  // same rebuild.
  for (int i = g.retiring.list.count - 1; i >= 0; --i)
    if (i != last_common && ambient_group_slot(g.retiring.list.items[i]) == 0)
      fixed_array_remove_at(&g.retiring.list, i);
  for (int slot = 1; slot < AMBIENT_GROUP_SLOTS; ++slot) {
    // A slot for which the group offers nothing new loses its current types too; they retire
    // further down.
    if (candidates[slot].list.count == 0) current[slot].list.count = 0;
    for (int i = 0; i < candidates[slot].list.count; ++i)
      add_unique(&current[slot].list, candidates[slot].list.items[i]);
  }
  type_list<const character_info*, AMBIENT_CURRENT_TYPES_MAX> fresh;
  // The two common places are filled as a pair or not at all, and from the shuffled candidates, so
  // the pair can change at each rebuild.
  if (candidates[0].list.count >= 2)
    for (int i = 0; i < 2; ++i) add_unique(&fresh.list, candidates[0].list.items[i]);
  // Deals round by round, so that one slot with many types cannot crowd out the others. With slots
  // A, B and C holding 2, 1 and 1 types the order is A1, B1, C1, A2. `add_unique` stops the
  // additions when the list fills in the middle of a round.
  for (int r = 0; r < AMBIENT_SLOT_BUCKET_MAX && fresh.list.count < fresh.list.capacity; ++r)
    for (int slot = 1; slot < AMBIENT_GROUP_SLOTS; ++slot)
      if (r < current[slot].list.count) add_unique(&fresh.list, current[slot].list.items[r]);
  // Types that lost their place become retiring. The comparison needs the old list, so it must
  // come before the assignment below.
  for (int i = 0; i < g.current.list.count; ++i) {
    const character_info* old = g.current.list.items[i];
    if (!holds(fresh.list, old) && !holds(g.retiring.list, old)) add_unique(&g.retiring.list, old);
  }
  fixed_array_assign(&g.current.list, fresh.list);
}

bool type_record_held(const vehicle_info* type) {
  const spawn_type_record* r = type ? spawn_type_record_vehicle(type) : nullptr;
  return r && spawn_type_record_held(r);
}

void choose_vehicle_types(const spawn_group_vehicle* group) {
  g.vehicle_group = group;
  // Refilled only when empty; otherwise `refresh_skipped` has been shrinking it, and the types
  // left on it stay out of the draw.
  if (g.skipped.list.count == 0)
    for_each_vehicle([](vehicle* v) {
      if (v->info && !type_record_held(v->info)) add_unique(&g.skipped.list, v->info);
    });
  // Cleared before the null test, so that no group means no vehicle types rather than those of the
  // last district.
  g.vehicle_types.list.count = 0;
  if (!group) return;
  const vehicle_info* drawn[AMBIENT_VEHICLE_DRAW_MAX];
  const int n = shuffled(group->members, drawn, AMBIENT_VEHICLE_DRAW_MAX);
  for (int i = 0; i < n && g.vehicle_types.list.count < g.vehicle_types.list.capacity; ++i)
    if (!holds(g.skipped.list, drawn[i])) add_unique(&g.vehicle_types.list, drawn[i]);
}

// Builds the retiring list again from the characters in the world: a type whose last ambient
// character has gone falls off, which lets the next rotation proceed. The type is listed even when
// its character is kept or in a squad and gets no request. The request count counts requests, not
// characters: one still present at the next pass is counted again.
void mark_retiring() {
  g.retiring.list.count = 0;
  for_each_npc([](npc* n) {
    if (!ambient_npc(n) || !n->info || ambient_group_slot(n->info) < 0 || holds(g.current.list, n->info)) return;
    add_unique(&g.retiring.list, n->info);
    if (!ambient_npc_kept(n) && !ambient_npc_in_squad(n) && ambient_npc_request_despawn(n)) ++g_counts.despawn_requests;
  });
}

// Collects into a second list because the test still reads the old one. A type stays while a car
// of it is in the world and its record is not held; nothing is added here.
void refresh_skipped() {
  type_list<const vehicle_info*, AMBIENT_SKIPPED_VEHICLE_TYPES_MAX> still;
  for_each_vehicle([&](vehicle* v) {
    if (v->info && !type_record_held(v->info) && holds(g.skipped.list, v->info)) add_unique(&still.list, v->info);
  });
  fixed_array_assign(&g.skipped.list, still.list);
}

// A timer that was not set yet counts as due, so its step runs at the first chance.
bool due(const timestamp& t) { return !timestamp_valid(t) || timestamp_elapsed(t); }

// The ambient characters and cars that left the world since the last frame: those seen then and
// made since, less those there now.
struct departures {
  int peds = 0, cars = 0, peds_spawned = 0, cars_spawned = 0;
};
departures g_seen;

// An ambient character on foot: the occupants of the ambient cars carry the mark too, but they come
// and go with their cars.
bool ambient_pedestrian(const npc* p) {
  // A character without `ai_info` cannot carry the rider flag and counts as on foot.
  return ambient_npc(p) && !(p->ai_info && (p->ai_info->pedestrian.flags & AI_PED_VEHICLE_RIDER));
}

bool made_on_foot(const npc* p) { return p->ai_info && (p->ai_info->pedestrian.flags & AI_PED_MADE_ON_FOOT); }

// The pedestrians the spawner made that are still in the world, riding or dead too: a rider who
// gets out, a pedestrian who boards a car or one who dies neither comes nor goes.
int ambient_peds_present() {
  int n = 0;
  for_each_npc([&](npc* p) { n += made_on_foot(p); });
  return n;
}

// Gone is what was seen, plus what was spawned since, less what is there now: 10 seen, a spawn
// count risen from 40 to 42 and 9 present make 10 + 2 - 9 = 3. A negative result adds nothing.
// While the population is switched off this does not run, and the losses of that time are counted
// at the next full update.
void count_departures() {
  const int peds = ambient_peds_present();
  const int cars = ambient_cars_live();
  const int ped_gone = g_seen.peds + (g_counts.peds_spawned - g_seen.peds_spawned) - peds;
  const int car_gone = g_seen.cars + (g_counts.cars_spawned - g_seen.cars_spawned) - cars;
  if (ped_gone > 0) g_counts.peds_culled += ped_gone;
  if (car_gone > 0) g_counts.cars_culled += car_gone;
  g_seen = {peds, cars, g_counts.peds_spawned, g_counts.cars_spawned};
}

}  // namespace

ambient_population_services& ambient_population_services_get() { return g_services; }
void ambient_population_services_reset() { g_services = DEFAULT_SERVICES; }

void ambient_timer_rearm(timestamp& t, int32_t min_ms, int32_t max_ms) {
  timestamp_set(t, ambient_random_range(min_ms, max_ms));
}

void ambient_population_set_enabled(bool enabled) { g.enabled = enabled; }
bool ambient_population_enabled() { return g.enabled; }
void ambient_vehicles_set_disabled(bool disabled) { g.vehicles_disabled = disabled; }
bool ambient_vehicles_disabled() { return g.vehicles_disabled; }

void ambient_population_update() {
  const profile_zone zone("ambient_population_update");
  if (!svc().active()) return;
  // Comes first because the pedestrian spawner below takes the player's position from this
  // snapshot.
  svc().viewer_update();
  if (!g.enabled) {
    // Switched off: only what other code reads, the viewer and the walking distances.
    if (due(g.walk_timer)) {
      svc().walk_distances_update();
      ambient_timer_rearm(g.walk_timer, AMBIENT_PERIOD_MIN_MS, AMBIENT_PERIOD_MAX_MS);
    }
    return;
  }
  // Requests made later in this frame, by the type bookkeeping for instance, wait for a later
  // despawn pass.
  if (due(g.despawn_timer)) {
    svc().despawn_pass();
    ambient_timer_rearm(g.despawn_timer, AMBIENT_PERIOD_MIN_MS, AMBIENT_PERIOD_MAX_MS);
  }
  if (due(g.kinds_timer)) {
    ambient_kinds_update();
    ambient_timer_rearm(g.kinds_timer, AMBIENT_KINDS_MIN_MS, AMBIENT_KINDS_MAX_MS);
  }
  if (due(g.walk_timer)) {
    svc().walk_distances_update();
    ambient_timer_rearm(g.walk_timer, AMBIENT_PERIOD_MIN_MS, AMBIENT_PERIOD_MAX_MS);
  }
  if (!g.vehicles_disabled && !svc().types_locked()) {
    svc().preload_humans();
    svc().preload_vehicles();
  }
  svc().culling_update();
  if (g.alternate)
    svc().peds_update();
  else
    svc().vehicles_update();
  g.alternate = !g.alternate;
  // Last, so that the characters and cars made by this frame's spawner are in the spawn counts and
  // in the world alike.
  count_departures();
}

void ambient_population_reset() {
  const profile_zone zone("ambient_population_reset");
  elevated_segments_clear();
  ambient_viewer_reset();
  // Must precede the draws of the reset, such as the type cursor below; otherwise they would
  // depend on what the previous world had drawn.
  ambient_random_seed(AMBIENT_RANDOM_SEED);
  ambient_vehicles_reset();
  ambient_culling_reset();
  g.despawn_timer = g.kinds_timer = g.walk_timer = timestamp{};
  ambient_peds_reset();
  walk_distances_clear();
  g.vehicles_disabled = false;
  navpoint_regions_clear();
  ambient_spawn_locks_reset();
  g.alternate = true;
  const int types = character_info_count();
  g.type_cursor = types > 0 ? ambient_random_range(0, types - 1) : 0;
  // The lists name types and groups of the tables: a new world starts without them.
  g.current.list.count = g.retiring.list.count = g.vehicle_types.list.count = g.skipped.list.count = 0;
  g.human_group = nullptr;
  g.vehicle_group = nullptr;
  g_counts = ambient_population_counts{};
  // Cleared together with the counts: if 10 pedestrians of the old world were still remembered
  // here, the first update of the new one would report them as culled.
  g_seen = departures{};
}

void ambient_population_start() {
  const profile_zone zone("ambient_population_start");
  if (!svc().active() || !g.enabled) return;
  g.rotation_cursor = ambient_random_range(0, AMBIENT_GROUP_SLOTS - 1);
  // Forgetting the group makes the update below see a change and fill the lists at once, instead
  // of trying a rotation.
  g.human_group = nullptr;
  g.current.list.count = g.retiring.list.count = g.skipped.list.count = 0;
  // Has to precede the first spawn, which accepts current types only. During a mission it returns
  // at once, the lists stay empty and the first pedestrians find no type.
  ambient_kinds_update();
  if (!svc().types_locked()) {
    svc().preload_humans();
    svc().preload_vehicles();
  }
  svc().peds_initial_spawn();
}

void ambient_kinds_update() {
  // A running mission freezes the lists as they are; the rotation and the requests to retiring
  // types stop with them.
  if (svc().mission_running()) return;
  const ambient_spawn_info* record = svc().district();
  const spawn_group_human* group =
      record && record->npc_spawn_group ? record->npc_spawn_group : spawn_group_human_default(0);
  // The order matters: a changed group rebuilds the list without a rotation, and `rotate` is tried
  // only while the group stays the same.
  if (group != g.human_group || rotate(group)) {
    g.human_group = group;
    rebuild_current(group);
  }
  if (const human* player = human_from_handle(local_player_handle())) {
    // The district's own vehicle group comes first, then the default of the player's team if that
    // is 0 to 3, else none.
    const spawn_group_vehicle* vehicles = record && record->vehicle_spawn_group ? record->vehicle_spawn_group
                                          : player->team >= 0 && player->team <= 3
                                              ? spawn_group_vehicle_default(player->team)
                                              : nullptr;
    // An empty skipped list also leads here, so with nothing to skip the vehicle types are drawn
    // afresh at each pass.
    if (g.skipped.list.count == 0 || vehicles != g.vehicle_group) choose_vehicle_types(vehicles);
  }
  // Needs the finished current list, since a type is retiring exactly because it is missing there.
  mark_retiring();
  refresh_skipped();
}

// Callers use the result as an array index and must test for -1 first: district 3 gives slot 3,
// district 16 gives -1.
int ambient_group_slot(const character_info* type) {
  if (!type || type->origin_district < 0 || type->origin_district >= AMBIENT_GROUP_SLOTS) return -1;
  return type->origin_district;
}
const fixed_array<const character_info*>& ambient_current_types() { return g.current.list; }
const fixed_array<const character_info*>& ambient_retiring_types() { return g.retiring.list; }
const fixed_array<const vehicle_info*>& ambient_vehicle_types() { return g.vehicle_types.list; }
const fixed_array<const vehicle_info*>& ambient_skipped_vehicle_types() { return g.skipped.list; }
const spawn_group_human* ambient_current_human_group() { return g.human_group; }
const spawn_group_vehicle* ambient_current_vehicle_group() { return g.vehicle_group; }
bool ambient_type_is_current(const character_info* type) { return holds(g.current.list, type); }
bool ambient_type_is_retiring(const character_info* type) { return holds(g.retiring.list, type); }
int ambient_rotation_cursor() { return g.rotation_cursor; }
int& ambient_type_cursor() { return g.type_cursor; }

// Unlike the type bookkeeping it has no default group to fall back on: no record or no vehicle
// flag gives null.
const spawn_group_vehicle* ambient_district_vehicle_group() {
  const ambient_spawn_info* record = svc().district();
  return record && (record->flags & AMBIENT_VEHICLES_ENABLED) ? record->vehicle_spawn_group : nullptr;
}

bool ambient_npc(const npc* n) { return n && (n->npc_flags[0] & NPC_F0_AMBIENT_PEDESTRIAN); }
// Null counts as kept, so code that asks before sending a character away leaves null alone.
bool ambient_npc_kept(const npc* n) { return !n || !(n->flags_d & OBJECT_D_DESPAWNABLE); }

bool ambient_npc_in_squad(const npc* n) {
  const object* squad = n && n->ai_info ? object_from_handle(n->ai_info->squad) : nullptr;
  return squad && squad->type == AMBIENT_SQUAD_OBJECT_TYPE;
}

// Sets a flag and removes nothing; the despawn pass acts on it later. It does not look at the keep
// flag or the squad, so callers test those first.
bool ambient_npc_request_despawn(npc* n) {
  if (!n) return false;
  ai_npc_flag_set(n, AI_NF_DESPAWN_REQUESTED, true);
  return true;
}

ambient_population_counts& ambient_population_counts_get() { return g_counts; }

int ambient_peds_live() {
  int n = 0;
  for_each_npc([&](npc* p) { n += ambient_pedestrian(p) && !p->is_dead(); });
  return n;
}

int ambient_peds_made_live() {
  int n = 0;
  for_each_npc([&](npc* p) { n += made_on_foot(p) && !p->is_dead(); });
  return n;
}

// A car counts by the traffic mark in its AI status; one without a status record is left out.
int ambient_cars_live() {
  int n = 0;
  for_each_vehicle([&](vehicle* v) {
    const ai_vehicle_status* s = ai_vehicle_status_find(v->handle);
    n += s && s->ambient_traffic;
  });
  return n;
}
