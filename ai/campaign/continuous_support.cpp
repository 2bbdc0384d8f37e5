/*
 * Keeps one support_record per managed node and respawns its squad after a loss. support_start
 * creates or reuses the record, and the orders and region setters then adjust it. Each frame
 * support_update drops stale records, updates the trackers and either restarts a record's clock,
 * while its squad exists, or calls spawn_squad once the delay has run out. The record list is
 * walked and changed under g_lock.
 */
#include "ai/campaign/continuous_support.h"

#include <algorithm>
#include <cfloat>
#include <mutex>

#include "base/locked_pool.h"
#include "base/matrix.h"
#include "base/message.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/population.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/spawn_region.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_spawn_service.h"
#include "world/object.h"
#include "world/world.h"

namespace {

void reset_record(void* record) {
  support_record* r = static_cast<support_record*>(record);
  *r = support_record{};
  // Gives the clock a starting point, so a record that begins without a squad has something to
  // measure its delay from.
  timestamp_set(r->respawn_time, 0);
}

// The pool lays its records out itself; the lock guards the walks that the list calls alone do not.
locked_pool_of<support_record, SUPPORT_RECORDS_MAX>& pool() {
  static locked_pool_of<support_record, SUPPORT_RECORDS_MAX> records("object pool", reset_record);
  return records;
}
// Recursive because support_start and the setters call support_find while they already hold it; a
// plain mutex would deadlock there.
std::recursive_mutex g_lock;

int g_spawned = 0;
int g_dropped = 0;

bool valid(const object* o) { return o && !(o->flags_b & OBJECT_B_NOT_VALID); }

// Lets the record's squad go and frees the record; answers the next record in use.
support_record* release_record(support_record* r) {
  // The reset needs the record still in use, so it comes before the free. Callers must go on from
  // the returned record, not from the one just freed.
  squad_tracker_reset(&r->tracker);
  return pool().free(r);
}

// The spawn point for a squad of the team: the record's region while the player stands at least
// the minimum distance from it; else the accepting spawn region nearest the player among those at
// least that far. None without a player.
bool spawn_point(const support_record& r, int32_t team, bool vehicles, vector3* out) {
  const object* player = object_from_handle(local_player_handle());
  if (!valid(player)) return false;
  // A region that resolves is the only choice: if the player is too near it, no other is tried and
  // the spawn waits. A handle that resolves to nothing falls through to the search.
  if (const object_spawn_region* region = spawn_region_from_handle(r.spawn_region)) {
    if (vector3_distance_squared(player->position, region->position) < r.min_distance_sq) return false;
    *out = region->position;
    return true;
  }
  world& w = world_main();
  const world_object_list& list = w.type_lists[SPAWN_REGION_TYPE];
  float best = FLT_MAX;
  bool found = false;
  for (int i = 0; w.objects && i < list.count; ++i) {
    const object_spawn_region* region = spawn_region_from_object(w.objects[list.items[i]]);
    if (!valid(region) || !spawn_region_accepts(region, team, vehicles)) continue;
    const float d = vector3_distance_squared(player->position, region->position);
    // Distances are squared. With the default of 900, a region 25 m away (625) is skipped, and one
    // at 35 m (1225) beats one at 50 m (2500). On a tie the first found stays.
    if (d < r.min_distance_sq || d >= best) continue;
    best = d;
    *out = region->position;
    found = true;
  }
  return found;
}

// A new squad of the node sent with the record's orders to its target.
void spawn_squad(support_record* r) {
  squad_spawn_info info;
  squad_spawn_info_init(&info);
  // The old squad is let go even if the spawn then fails. The early returns leave respawn_time
  // alone, so the delay stays elapsed and the next update tries again.
  squad_tracker_reset(&r->tracker);
  object_squad_spawn_node* node = squad_spawn_node_from_handle(r->node);
  const object* target = object_from_handle(r->target);
  if (!node || !valid(target) || !node->definition) return;
  const int32_t team = node->definition->team;
  vector3 at;
  if (!spawn_point(*r, team, node->vehicle_group != nullptr, &at)) return;
  info.orders.kind = r->orders_kind;
  info.orders.team = team;
  // The target's position is taken at the moment of spawning, so each new squad is sent to where
  // the target is then.
  info.orders.position = target->position;
  info.orders.target = r->target;
  info.definition = node->definition;
  info.group = node->vehicle_group;
  info.node = node->handle;
  info.request_flags |= SUPPORT_REQUEST_FLAG;
  info.position = at;
  vector3 facing = target->position - at;
  // Dropping the height keeps the squad upright when the target lies above or below the spawn
  // point.
  facing.y = 0.0f;
  matrix33_from_direction(info.orientation, facing);
  if (!squad_tracker_spawn(&r->tracker, r->target, &info, false, false)) return;
  squad_spawn_node_assign_squad(info.squad, node);
  timestamp_set(r->respawn_time, 0);
  ++g_spawned;
}

// A record goes when its node is no longer a squad spawn node or its target is gone: spawning for
// either would send squads from a stale place.
bool stale(const support_record& r) {
  return !squad_spawn_node_from_handle(r.node) || !valid(object_from_handle(r.target));
}

}  // namespace

support_record* support_find(object_handle node) {
  if (node == OBJECT_HANDLE_NONE) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  for (support_record* r = pool().first(); r; r = pool().next(r))
    if (r->node == node) return r;
  return nullptr;
}

bool support_start(object_squad* squad, object* node, int32_t delay_ms) {
  if (!node) {
    msg_set("continuous support: no node");
    return false;
  }
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  support_record* r = support_find(node->handle);
  // Reusing the node's record keeps its spawn region and minimum distance, and needs no free slot.
  if (!r) r = pool().take();
  if (!r) {
    msg_set("continuous support: all %d records are in use", SUPPORT_RECORDS_MAX);
    return false;
  }
  r->node = node->handle;
  // A negative delay becomes 0, which lets the next update spawn as soon as there is no squad.
  r->respawn_delay = std::max(delay_ms, 0);
  // Until support_set_orders is called, squads are sent to the node itself to wait. Starting again
  // also puts this back, so orders must be set after the start.
  r->target = node->handle;
  r->orders_kind = ORDERS_KIND_WAIT;
  // A squad already tracked is not replaced. An adopted one counts as the record's own, so no
  // second squad is spawned while it exists.
  if (squad && r->tracker.squad == OBJECT_HANDLE_NONE) {
    r->tracker.squad = squad->handle;
    r->tracker.vehicle = squad->vehicle;
    const orders* o = squad_get_orders(squad);
    // -1 stands for a squad without orders.
    r->tracker.orders = o ? o->id : -1;
    r->tracker.anchor = o ? o->target : OBJECT_HANDLE_NONE;
  }
  return true;
}

void support_stop(object_handle node) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  support_record* r = pool().first();
  while (r) r = r->node == node ? release_record(r) : pool().next(r);
}

// Works only on a node already started; otherwise nothing is stored. The record feeds the next
// spawn, while the anchor and the id go to the tracker at once.
void support_set_orders(object* node, object_handle target, int32_t kind, int32_t orders_id) {
  if (!node || target == OBJECT_HANDLE_NONE) return;
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  support_record* r = support_find(node->handle);
  if (!r) return;
  r->orders_kind = kind;
  r->target = target;
  r->tracker.anchor = target;
  if (orders_id != -1) r->tracker.orders = orders_id;
}

void support_set_region(object* node, object_handle region, float min_distance) {
  if (!node) return;
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  support_record* r = support_find(node->handle);
  if (!r) return;
  r->spawn_region = region;
  // Squared here to match the comparisons in spawn_point: 50 m is stored as 2500.
  r->min_distance_sq = min_distance * min_distance;
}

void support_clear_all() {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  support_record* r = pool().first();
  while (r) r = release_record(r);
}

void support_free_all() {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  support_record* r = pool().first();
  while (r) r = pool().free(r);
}

void support_update() {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  support_record* r = pool().first();
  while (r) {
    if (stale(*r)) {
      ++g_dropped;
      // release_record has already moved on to the next record, so the step at the loop's end is
      // skipped.
      r = release_record(r);
      continue;
    }
    // Comes before the squad test so that the test reads the tracker as it stands this frame.
    squad_tracker_update(&r->tracker);
    // Restarting the clock while the squad exists makes the delay count from its loss: with 5000
    // ms, a squad that vanishes after ten minutes is replaced about five seconds later, not at
    // once.
    if (squad_from_handle(r->tracker.squad))
      timestamp_set(r->respawn_time, 0);
    else if (timestamp_time_since(r->respawn_time) >= r->respawn_delay)
      spawn_squad(r);
    r = pool().next(r);
  }
}

int support_records_used() { return pool().used_count(); }
int support_squads_spawned() { return g_spawned; }
int support_records_dropped() { return g_dropped; }
