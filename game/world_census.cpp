/*
 * Counts the entries in use in the AI's and the level's pools, and reports where two such counts
 * differ. One table pairs each pool's name with its counting function, and a pool's row number is
 * also its index in a census, so taking, naming and comparing all follow the same order. Once
 * world_census_watch has added its hook, each world load stores a census that later ones can be
 * compared with.
 */
#include "game/world_census.h"

#include <cstdio>

#include "ai/campaign/alert_events.h"
#include "ai/campaign/continuous_support.h"
#include "ai/campaign/reinforcement_tables.h"
#include "ai/campaign/squad_tracker.h"
#include "ai/driving/junctions.h"
#include "ai/driving/route_nodes.h"
#include "ai/population/ambient_props.h"
#include "ai/population/navpoint_regions.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_reservations.h"
#include "ai/population/spawn_resources.h"
#include "ai/population/spawn_types.h"
#include "ai/reactions/investigation.h"
#include "ai/search/search_groups.h"
#include "ai/squads/follow_groups.h"
#include "app/gameplay_tables.h"
#include "characters/stimuli.h"
#include "world/level_objects/orders.h"

namespace {

// Slots without a group are skipped; a group counts once its owner is nonzero.
int reservation_groups_owned() {
  int owned = 0;
  for (int i = 0; i < SPAWN_RESERVATION_GROUPS; ++i)
    if (const spawn_reservation_group* g = spawn_reservation_group_get(i)) owned += g->owner != 0;
  return owned;
}

// Counts the records that hold a reference, one for each flagged record.
int type_references(const spawn_type_set* set) {
  int held = 0;
  for (int i = 0; i < set->records.count; ++i) held += (set->records.items[i].state & SPAWN_TYPE_HOLDS_REFERENCE) != 0;
  return held;
}

struct pool {
  const char* name;
  int (*count)();
};

// The rows must fill the array exactly: a missing one would leave a null count function for
// world_census_take to call.
const pool POOLS[WORLD_CENSUS_POOLS] = {
    {"orders", orders_used},
    {"squad trackers", squad_trackers_in_use},
    {"continuous support", support_records_used},
    {"reinforcement profiles", reinforcement_profiles_used},
    {"alert buildings", alert_structures_used},
    {"reservation groups owned", reservation_groups_owned},
    {"character spawn groups", spawn_groups_human_used},
    {"vehicle spawn groups", spawn_groups_vehicle_used},
    {"spawn resources", spawn_resources_used},
    {"character type records", [] { return spawn_type_set_human()->records.count; }},
    {"vehicle type records", [] { return spawn_type_set_vehicle()->records.count; }},
    {"character types loaded", [] { return spawn_type_set_human()->loaded.count; }},
    {"vehicle types loaded", [] { return spawn_type_set_vehicle()->loaded.count; }},
    {"character type references", [] { return type_references(spawn_type_set_human()); }},
    {"vehicle type references", [] { return type_references(spawn_type_set_vehicle()); }},
    {"route nodes", [] { return ROUTE_NODES - route_node_free_count(); }},
    {"planning turn queue", path_turn_queue_count},
    {"junctions", road_junction_used_count},
    {"follow groups", follow_groups_used},
    {"follow group members", follow_group_members_used},
    {"search groups", search_groups_used},
    {"search points", search_points_used},
    {"search participants", search_participants_used},
    {"corpse claims", corpse_claims_used},
    {"shout bytes", [] { return static_cast<int>(npc_sound_info_pool_used()); }},
    {"navpoint regions", navpoint_regions_count},
    {"prop kinds", ambient_prop_count},
    {"prop effects", ambient_prop_effects_used},
};

// Overwritten at every world load.
world_census g_at_load;

bool world_loaded(int) {
  g_at_load = world_census_take();
  return true;
}

}  // namespace

const char* world_census_pool_name(int pool) {
  return pool >= 0 && pool < WORLD_CENSUS_POOLS ? POOLS[pool].name : nullptr;
}

world_census world_census_take() {
  world_census c;
  for (int i = 0; i < WORLD_CENSUS_POOLS; ++i) c.counts[i] = POOLS[i].count();
  return c;
}

bool world_census_watch() { return gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "world census", world_loaded); }

// The reference follows the stored census, so a caller that needs the old counts after another
// load must copy them.
const world_census& world_census_at_world_load() { return g_at_load; }

// Returns the number of differing pools, even when out is null or too small for the text. Orders
// going from 3 to 5 and junctions from 2 to 1 give "orders 3 -> 5, junctions 2 -> 1" and the
// result 2.
int world_census_differences(const world_census& a, const world_census& b, char* out, size_t size) {
  int differ = 0;
  size_t used = 0;
  if (out && size > 0) out[0] = '\0';
  for (int i = 0; i < WORLD_CENSUS_POOLS; ++i) {
    if (a.counts[i] == b.counts[i]) continue;
    if (out && used < size) {
      const int n = snprintf(out + used, size - used, "%s%s %d -> %d", differ ? ", " : "", POOLS[i].name, a.counts[i],
                             b.counts[i]);
      // snprintf returns the full length even when it cuts the text, so used can pass size; the
      // test above then stops further writing and keeps size - used from wrapping. With size 16,
      // the first 13 characters fit, the next 18 are cut, and used becomes 31.
      if (n > 0) used += static_cast<size_t>(n);
    }
    ++differ;
  }
  return differ;
}
