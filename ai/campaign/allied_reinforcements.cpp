/*
 * Tracks one squad of helpers in a single record that holds its handle, the entry it came from and
 * the cooldown. Each run resolves the handle: a squad that still exists gets its upkeep, which
 * renews the cooldown, announces the squad once and releases it at green. Otherwise the spawn
 * check goes through its conditions and may fill the record anew. Answers about activities,
 * packages, morale and district control come through g_sources, whose functions can be replaced.
 */
#include "ai/campaign/allied_reinforcements.h"

#include "ai/campaign/campaign_services.h"
#include "ai/campaign/morale_control.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/population/spawn_groups.h"
#include "ai/road_spawn_points.h"
#include "app/content.h"
#include "characters/human.h"
#include "characters/player.h"
#include "services/interface_services.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/level_objects/squad_spawn_service.h"
#include "world/world.h"

namespace {

allied_reinforcement_state g_state;
// Blocks new squads only; one that is already out keeps its upkeep and its release.
bool g_disabled = false;

bool allow_always() { return true; }
bool district_control_default(float* control, float* maximum) {
  *control = viz_control_get(DISTRICT_NONE);
  *maximum = viz_control_max_get(DISTRICT_NONE);
  return true;
}

const allied_reinforcement_sources DEFAULT_SOURCES = {allow_always, current_package_id, morale_get_fraction,
                                                      district_control_default};
allied_reinforcement_sources g_sources = DEFAULT_SOURCES;

// Folds a handle that finds nobody, an object marked not valid and a dead character into one null,
// so callers need a single test.
human* living_human(object_handle h) {
  human* c = human_from_handle(h);
  return c && !(c->flags_b & OBJECT_B_NOT_VALID) && !c->is_dead() ? c : nullptr;
}

// Where the squad is: its leader, else its first living member, else the squad object's place
// (which stays where the squad spawned).
vector3 squad_place(object_squad* s) {
  if (const human* leader = living_human(squad_get_leader(s))) return leader->position;
  for (int i = 0; i < s->member_count; ++i)
    if (const human* m = living_human(s->members[i])) return m->position;
  return s->position;
}

void record_clear() {
  g_state.entry = {};
  g_state.respawn_delay = 0;
  g_state.squad = OBJECT_HANDLE_NONE;
  // Sets a cooldown that is already over rather than an empty timestamp, because the spawn check
  // refuses an invalid one. A caller that wants a delay must set it after this call. The three
  // counters are left alone, as they run across squads.
  timestamp_set(g_state.cooldown, 0);
  g_state.message_shown = false;
}

// The road point 150..250 m from the player with the smallest road distance (the later of equal
// ones); in a package's world only its own roads.
bool road_point(const vector3& player, vector3* out) {
  // The list is brought up to date around the player first, as the distances compared below come
  // from it.
  road_spawn_points_update_at(player);
  const bool package_world = g_sources.active_package() >= 0;
  const road_spawn_point_list& list = road_spawn_points();
  float best = 0.0f;
  bool found = false;
  for (int i = 0; i < list.count; ++i) {
    const road_spawn_point& p = list.items[i];
    const object_path_road* road = path_road_from_handle(p.road);
    if (!road || (package_world && !(road->flags & ROAD_FLAG_AMBIENT))) continue;
    const path_road_node* node = path_road_get_node(road, p.node);
    if (!node) continue;
    const float d = vector3_distance_squared(node->position, player);
    // Both sides are squared metres: a node 200 m away gives 40000 and passes, while one at
    // exactly 150 m or 250 m is left out.
    if (d <= ALLIED_SPAWN_MIN_SQUARED || d >= ALLIED_SPAWN_MAX_SQUARED) continue;
    if (found && p.distance > best) continue;
    best = p.distance;
    *out = node->position;
    found = true;
  }
  return found;
}

const spawn_vehicle_group* team_vehicle_group(int team) {
  const spawn_group_vehicle* g = team >= 0 && team <= 3 ? spawn_group_vehicle_default(team) : nullptr;
  return g && g->name ? spawn_vehicle_group_find(g->name) : nullptr;
}

// A failed attempt leaves the record and the elapsed cooldown as they were, so the next run may
// try again.
void spawn(const player* p, korrid_reinforcement_ref ref) {
  const korrid_reinforcement_info* e = reinforcement_allied_resolve(ref);
  const squad_definition* definition = e ? squad_definition_at(e->squad_def) : nullptr;
  vector3 at;
  if (!definition || !road_point(p->position, &at)) return;
  squad_spawn_info info;
  squad_spawn_info_init(&info);
  info.position = at;
  info.definition = definition;
  info.group = team_vehicle_group(p->team);
  info.request_flags |= ALLIED_SPAWN_FLAG;
  info.orders.kind = ALLIED_ORDERS_DEFEND;
  info.orders.target = p->handle;
  info.orders.position = p->position;
  object_squad* s = squad_get_or_spawn(&info);
  // A squad without its orders would not defend anyone, so it counts as a failure and the request
  // is released.
  if (!s || !orders_from_id(info.orders_id)) {
    squad_release(&info);
    return;
  }
  // Clearing comes before filling, since it would wipe the new handle, entry and delay. It waits
  // for success so that a failure costs nothing.
  record_clear();
  g_state.squad = s->handle;
  g_state.entry = ref;
  g_state.respawn_delay = e->respawn_delay;
  ++g_state.sent;
}

}  // namespace

allied_reinforcement_sources& allied_reinforcement_sources_get() { return g_sources; }
void allied_reinforcement_sources_reset() { g_sources = DEFAULT_SOURCES; }

float korrid_support_level() {
  const player* p = local_player_get();
  if (p && p->team == ALLIED_VURUREDO_TEAM) {
    float control = 0.0f, maximum = 0.0f;
    // No district or a maximum of 0 means no support, which also keeps the division below from a
    // zero divisor.
    if (!g_sources.district_viz_control(&control, &maximum) || maximum <= 0.0f) return 0.0f;
    // A control of 30 out of 120 gives 1 - 0.25 = 0.75; control above its maximum would go
    // negative and is returned as 0.
    const float s = 1.0f - control / maximum;
    return s < 0.0f ? 0.0f : s;
  }
  return g_sources.morale_fraction();
}

// A dead body is no VIZ troop close by: only living characters count.
int32_t viz_allies_near_player() {
  const player* p = local_player_get();
  if (!p) return 0;
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  int32_t count = 0;
  for (int i = 0; w.objects && i < list.count; ++i) {
    const human* h = living_human(w.objects[list.items[i]]->handle);
    if (!h || !team_allied_to_viz(h->team)) continue;
    if (vector3_distance_squared(h->position, p->position) < ALLIED_VIZ_NEAR_SQUARED) ++count;
  }
  return count;
}

// Each condition that fails simply returns without starting a cooldown, so the whole check repeats
// on the next run. The scan over all humans is left until the entry has been picked.
void korrid_reinforcement_check(int32_t alert_level) {
  const player* p = local_player_get();
  if (g_disabled || alert_level <= 1 || !p) return;
  if (!timestamp_valid(g_state.cooldown) || !timestamp_elapsed(g_state.cooldown)) return;
  if (p->vehicle_handle != OBJECT_HANDLE_NONE || !g_sources.activities_allow()) return;
  korrid_reinforcement_ref ref;
  if (!reinforcement_allied_pick(korrid_support_level(), &ref)) return;
  if (viz_allies_near_player() < ALLIED_VIZ_NEEDED) return;
  spawn(p, ref);
}

void korrid_reinforcement_update(object_squad* squad, int32_t alert_level) {
  if (!squad) return;
  const bool has_entry = g_state.entry.index >= 0;
  // Renewed on each run while the squad exists, so the delay counts from the last run that saw it.
  // With a delay of 60000 ms, a squad that is wiped out blocks new help for a minute from then.
  if (has_entry) timestamp_set(g_state.cooldown, g_state.respawn_delay);
  // Only green ends the help: at yellow the squad stays, although a new one would not be sent.
  // This comes before the player test, so the release works without a player.
  if (alert_level <= 0) {
    // The squad keeps Defend orders: they go with the release, or the members would stay bound.
    squad_release_members(squad, 0, OBJECT_HANDLE_NONE, true);
    // Taken before record_clear, which zeroes the delay, and applied after it, because
    // record_clear also ends the cooldown.
    const int32_t delay = has_entry ? g_state.respawn_delay : 0;
    record_clear();
    timestamp_set(g_state.cooldown, delay);
    ++g_state.released;
    return;
  }
  const player* p = local_player_get();
  // The flag is cleared with the record, so each new squad is announced once.
  if (g_state.message_shown || !p) return;
  if (vector3_distance_squared(squad_place(squad), p->position) >= ALLIED_MESSAGE_SQUARED) return;
  interface_services_get().hud_message(g_sources.active_package() == 1 ? ALLIED_MESSAGE_PACKAGE : ALLIED_MESSAGE,
                                       nullptr);
  g_state.message_shown = true;
  ++g_state.messages;
}

void korrid_reinforcements_run(int32_t alert_level) {
  object_squad* s = g_state.squad != OBJECT_HANDLE_NONE ? squad_from_handle(g_state.squad) : nullptr;
  // A squad on its way to destruction counts as gone, and its cooldown then decides when the next
  // may come.
  if (s && !s->is_being_destroyed())
    korrid_reinforcement_update(s, alert_level);
  else
    korrid_reinforcement_check(alert_level);
}

// A squad still out is forgotten here, not released. The replaced sources stay in place.
void korrid_reinforcements_reset() {
  record_clear();
  g_state.sent = g_state.released = g_state.messages = 0;
  g_disabled = false;
}

void korrid_reinforcements_set_disabled(bool disabled) { g_disabled = disabled; }
bool korrid_reinforcements_disabled() { return g_disabled; }
const allied_reinforcement_state& korrid_reinforcement_state() { return g_state; }
