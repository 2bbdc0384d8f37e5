/*
 * Maintains the shared pool of orders from the frame update and chooses buildings for tank squads
 * to attack. Two timers with random intervals drive the upkeep, one ending orders whose target is
 * lost and one moving attack orders to where their target now is, while the pool's fill level is
 * tested on each update. The building choice is made on request and shares only the replaceable
 * sources with the upkeep.
 */
#include "ai/campaign/orders_upkeep.h"

#include <cfloat>

#include "ai/campaign/tank_attacks.h"
#include "ai/campaign/viz_reinforcements.h"
#include "base/timestamp.h"
#include "world/level_objects/orders.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr orders_upkeep_sources DEFAULT_UPKEEP_SOURCES = {player_reinforcement_point, tank_building_claimed};
orders_upkeep_sources g_upkeep_sources = DEFAULT_UPKEEP_SOURCES;

timestamp g_target_check;
timestamp g_follow;

bool valid(const object* o) { return o && !(o->flags_b & OBJECT_B_NOT_VALID); }

// Defend and follow orders end with their target; a dead player keeps them.
bool target_lost(const orders* o) {
  if (o->kind != ORDERS_KIND_DEFEND && o->kind != ORDERS_KIND_FOLLOW) return false;
  object* target = object_from_handle(o->target);
  if (!valid(target)) return true;
  return target->is_dead() && !object_is_player(target);
}

void drop_lost_targets() {
  // Freeing an order returns the next one to visit, so the walk never asks a freed order for its
  // successor.
  orders* o = orders_first();
  while (o) o = target_lost(o) ? locked_pool_free_112(o) : orders_next(o);
}

void follow_targets() {
  for (orders* o = orders_first(); o; o = orders_next(o)) {
    if (o->kind != ORDERS_KIND_ATTACK) continue;
    object* target = object_from_handle(o->target);
    vector3 at;
    // The player is matched by handle and the order goes to the reinforcement point, not to where
    // he stands. When there is no such point, or another target is no longer valid, the last
    // position stays.
    if (target && o->target == local_player_handle()) {
      if (g_upkeep_sources.player_reinforcement_point(&at)) orders_set_position(o, at);
    } else if (valid(target)) {
      orders_set_position(o, target->position);
    }
  }
}

float distance_squared(const object* a, const object* b) {
  const vector3 d = a->position - b->position;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

}  // namespace

orders_upkeep_sources& orders_upkeep_sources_get() { return g_upkeep_sources; }
void orders_upkeep_sources_reset() { g_upkeep_sources = DEFAULT_UPKEEP_SOURCES; }

void orders_upkeep_reset() {
  timestamp_set(g_target_check, 0);
  timestamp_set(g_follow, 0);
}

void orders_update() {
  // An unset timer counts as due. It is set again before the work, and the random span keeps the
  // checks from settling into a fixed rhythm.
  if (!timestamp_valid(g_target_check) || timestamp_elapsed(g_target_check)) {
    timestamp_set_random(g_target_check, ORDERS_TARGET_CHECK_MIN_MS, ORDERS_TARGET_CHECK_MAX_MS);
    drop_lost_targets();
  }
  if (!timestamp_valid(g_follow) || timestamp_elapsed(g_follow)) {
    timestamp_set_random(g_follow, ORDERS_FOLLOW_MIN_MS, ORDERS_FOLLOW_MAX_MS);
    follow_targets();
  }
  if (orders_used() > ORDERS_COLLECT_ABOVE) orders_collect_unused();
}

bool orders_building_qualifies(object_handle handle) {
  object* b = object_from_handle(handle);
  if (!valid(b) || b->type != OBJECT_TYPE_MOVER || b->subtype != OBJECT_SUBTYPE_BUILDING_MOVER) return false;
  if (b->parent_handle != OBJECT_HANDLE_NONE || b->is_dead()) return false;
  vector3 lo, hi;
  // The local box ignores how the building is turned. Every side needs at least 3, so a slab of 20
  // by 20 by 2.5 fails however heavy it is.
  b->get_local_bbox(&lo, &hi);
  const vector3 size = hi - lo;
  if (size.x < ORDERS_BUILDING_MIN_SIZE || size.y < ORDERS_BUILDING_MIN_SIZE || size.z < ORDERS_BUILDING_MIN_SIZE)
    return false;
  return b->get_mass() > ORDERS_BUILDING_MIN_MASS;
}

bool orders_has_target_building(const orders* o) {
  if (!o) return false;
  for (int i = 0; i < o->target_count; ++i)
    if (orders_building_qualifies(o->target_list[i])) return true;
  return false;
}

object* orders_pick_target_building(const orders* o, const object* character) {
  if (!o || !character) return nullptr;
  object* nearest = nullptr;
  object* unclaimed = nullptr;
  float nearest_d = FLT_MAX, unclaimed_d = FLT_MAX;
  for (int i = 0; i < o->target_count; ++i) {
    if (!orders_building_qualifies(o->target_list[i])) continue;
    // Cannot be null here, since the handle has just qualified.
    object* b = object_from_handle(o->target_list[i]);
    const float d = distance_squared(b, character);
    if (d < nearest_d) {
      nearest_d = d;
      nearest = b;
    }
    // The distance is compared first, so claims are asked about only for a building that would
    // become the best. With a claimed building at 5 and a free one at 10, the free one is
    // returned; the nearer wins only if all are claimed.
    if (d < unclaimed_d && !g_upkeep_sources.tank_building_claimed(b->handle, o)) {
      unclaimed_d = d;
      unclaimed = b;
    }
  }
  return unclaimed ? unclaimed : nearest;
}
