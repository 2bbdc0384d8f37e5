/*
 * Runs at most one ambient army scene near the player at a time. Each frame amb_viz_update either
 * tests the current scene for its end or, when the poll timer is due and the start conditions
 * hold, draws a kind and calls its try function. That function passes its own gates, picks a
 * place, spawns through spawn_whole and finishes in start_event, which fills the shared record
 * g_event. amb_viz_end releases squads and reservation, then clears the record. amb_viz_reset must
 * run at level start: it seeds the generator, arms the cool-downs and makes the name lookups
 * pending again.
 */
#include "ai/civilian/amb_viz_events.h"

#include <cmath>
#include <cstring>

#include "ai/behaviour_hooks.h"
#include "ai/campaign/alert_level.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/behaviour_counts.h"
#include "ai/population/navpoint_regions.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_reservations.h"
#include "ai/road_spawn_points.h"
#include "app/gameflow.h"
#include "base/clock.h"
#include "base/math_scalar.h"
#include "base/message.h"
#include "base/random.h"
#include "characters/anim/anim_files_table.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "services/activity_services.h"
#include "services/script_services.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "weapons/item_table.h"
#include "world/districts.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/safehouse.h"
#include "world/level_objects/spawn_node_hooks.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_spawn_service.h"
#include "world/territories.h"
#include "world/zone_flags.h"

namespace {

// The spawner draws from a generator of its own (seeded from the game clock at each level start),
// so that its polls leave the game's stream, and with it every other system's draws, as they were.
constexpr uint32_t SPAWNER_SEED = 0x5eed0a12u;
mt_random_generator g_rng;

// Callers count on both ends being included: they ask for 0..7 to index eight directions and for
// 0..count - 1 to index a list.
int32_t draw_range(int32_t min, int32_t max) { return mt_random_int_range(g_rng, min, max); }
float draw_unit() { return mt_random_unit_float(g_rng); }
bool draw_bool() { return mt_random_bool(g_rng); }
void timer_set_random(timestamp& t, int32_t min_ms, int32_t max_ms) { timestamp_set(t, draw_range(min_ms, max_ms)); }

// A reference to the shared record, not a copy, so whatever is written here is what other users of
// amb_viz_event_get see.
amb_viz_event& g_event = amb_viz_event_get();
amb_viz_cooldowns g_cooldowns;
int32_t g_idcard_item = -1;
int32_t g_impact_end_trigger = -1;
// Runs on across levels: lookups_reset makes the names pending again but leaves this count alone.
int32_t g_missing_reports = 0;
bool g_enabled = true;

// A table lookup by name. A name whose table is not loaded yet is looked up again at the next
// attempt; a name missing from a loaded table is reported once and not looked up again until the
// next level start.
enum lookup_state { LOOKUP_PENDING, LOOKUP_FOUND, LOOKUP_MISSING };
struct lookup {
  const char* name;
  lookup_state state;
};
lookup g_basic_squad_1{"basic_squad_1", LOOKUP_PENDING};
lookup g_basic_squad_2{"basic_squad_2", LOOKUP_PENDING};
lookup g_civilian_squad_1{"civilian_squad_1", LOOKUP_PENDING};
lookup g_flyer_group{"VIZ_flyer", LOOKUP_PENDING};
lookup g_no_turret_group{"Default VIZ NoTurret", LOOKUP_PENDING};
constexpr const char* TEAM_1_FALLBACK_GROUP = "Default VIZ";
constexpr int TEAM_VIZ = 1;

// A new lookup has to be added to this list as well, or a name once marked missing would stay
// missing for the rest of the program.
void lookups_reset() {
  for (lookup* l : {&g_basic_squad_1, &g_basic_squad_2, &g_civilian_squad_1, &g_flyer_group, &g_no_turret_group})
    l->state = LOOKUP_PENDING;
}

// The outcome of one lookup: found, not there while its table is loaded (reported once), or not
// there because the table is not loaded yet (left pending).
template <typename T>
T* resolve(lookup& l, T* found, bool table_loaded, const char* table) {
  // LOOKUP_MISSING is the only state that stops a search. A found name is searched for again on
  // each call, so no pointer into a table is kept between attempts.
  if (l.state == LOOKUP_MISSING) return nullptr;
  if (found) {
    l.state = LOOKUP_FOUND;
    return found;
  }
  if (table_loaded) {
    l.state = LOOKUP_MISSING;
    ++g_missing_reports;
    msg_set("ambient army events: \"%s\" is not in the %s", l.name, table);
  }
  return nullptr;
}

const squad_definition* find_definition(lookup& l) {
  // Tested here as well as in resolve, because the search by name is an argument of that call and
  // would run before resolve could refuse it.
  if (l.state == LOOKUP_MISSING) return nullptr;
  return resolve(l, squad_definition_from_name(l.name), squad_definitions_used() > 0, "squad table");
}

const spawn_vehicle_group* find_group(lookup& l) {
  if (l.state == LOOKUP_MISSING) return nullptr;
  // The list counts as loaded once it has a first entry; until then a failed search leaves the
  // name pending and reports nothing.
  return resolve(l, spawn_vehicle_group_find(l.name), spawn_vehicle_group_at(0) != nullptr, "vehicle group list");
}

// Team 1's default vehicle group: the population's default group of the team when the squads'
// group list has it, else the group named "Default VIZ".
const spawn_vehicle_group* team_default_group() {
  // The default comes from the population's table, while the squads need an entry of the spawn
  // vehicle group list, so the two are joined by name. The result is null when the fallback name
  // is not in the list either.
  const spawn_group_vehicle* d = spawn_group_vehicle_default(TEAM_VIZ);
  if (d && d->name)
    if (const spawn_vehicle_group* g = spawn_vehicle_group_find(d->name)) return g;
  return spawn_vehicle_group_find(TEAM_1_FALLBACK_GROUP);
}

// On false the output is left untouched, so a caller may read it only after a true result.
bool player_at(vector3* out) {
  const player* p = local_player_get();
  if (!p) return false;
  *out = p->position;
  return true;
}

object_handle player_handle() {
  const player* p = local_player_get();
  return p ? p->handle : OBJECT_HANDLE_NONE;
}

// A service hook that is not installed counts as no mission running.
bool mission_running() { return script_services_get().mission_running && script_services_get().mission_running(); }

// The look-direction matrix of the horizontal part of a direction (+z when it has none).
matrix33 heading_of(const vector3& direction) {
  // Dropping the height keeps a squad level when its road climbs or falls between the spawn point
  // and the target node.
  vector3 flat{direction.x, 0.0f, direction.z};
  if (vector3_is_zero(flat)) flat = vector3{0.0f, 0.0f, 1.0f};
  matrix33 m;
  matrix33_from_direction(m, flat);
  return m;
}

// A squad has been emptied when it spawned and every member was removed since.
bool squad_emptied(const object_squad* s) { return !(s->squad_flags & SQUAD_VIRTUAL) && s->member_count == 0; }

// Spawns the squad and accepts it only when its orders exist too, since a squad without orders
// would not head for the player. On failure the squad is released through the same info and *out
// is not written. On success the caller keeps the info if it may still have to undo the spawn.
bool spawn_whole(squad_spawn_info* info, object_squad** out) {
  object_squad* s = squad_get_or_spawn(info);
  if (s && orders_from_id(info->orders_id)) {
    *out = s;
    return true;
  }
  squad_release(info);
  return false;
}

// Called once all squads of the scene exist. amb_viz_clear wipes the whole record, flags included,
// so the fields are written after it, and the fly-by has to pass AMB_VIZ_RESERVED again to keep
// its claim on record.
void start_event(int32_t kind, object_handle squad_a, object_handle squad_b, object_handle anchor,
                 const vector3& anchor_position, uint32_t flags) {
  amb_viz_clear();
  ai_behaviour_count_army_event();
  g_event.kind = kind;
  g_event.squad_a = squad_a;
  g_event.squad_b = squad_b;
  g_event.anchor = anchor;
  g_event.anchor_position = anchor_position;
  g_event.flags = flags;
}

// ---- the fly-by ----

bool try_fly_by(const vector3& player) {
  if (!timestamp_elapsed(g_cooldowns.fly_by)) return false;
  // Armed before the other gates, so an attempt that fails further down still uses up the whole
  // wait of two to four minutes.
  timer_set_random(g_cooldowns.fly_by, AMB_VIZ_FLY_BY_COOLDOWN_MIN_MS, AMB_VIZ_FLY_BY_COOLDOWN_MAX_MS);
  const squad_definition* definition = find_definition(g_basic_squad_1);
  const spawn_vehicle_group* group = find_group(g_flyer_group);
  if (!definition || !group || alert_level_get() > 0 ||
      spawn_reservation_available(AMB_VIZ_RESERVATION_GROUP, AMB_VIZ_RESERVATION_OWNER) <= 0)
    return false;
  // The direction is horizontal and of unit length, so the squad starts 300 m away at the player's
  // own height.
  const vector3 spawn = player + compass_direction_random() * AMB_VIZ_FLY_BY_DISTANCE;
  if (position_in_flagged_zone(spawn)) return false;
  // The vehicle types to reserve are listed in another table than the squad's group; the group's
  // name links the two.
  const spawn_group_vehicle* types = spawn_group_vehicle_find(group->name);
  if (!types || types->members.count <= 0 ||
      !spawn_reservation_claim_vehicle_from_list(types->members.items, types->members.count, AMB_VIZ_RESERVATION_OWNER,
                                                 AMB_VIZ_RESERVATION_GROUP))
    return false;
  // From here on a failure has to leave through amb_viz_end, which gives the claim back only when
  // it finds this flag.
  g_event.flags |= AMB_VIZ_RESERVED;
  // Aiming at a jittered point makes the path pass near the player instead of straight over him.
  const vector3 target = point_jitter_xz(player);
  vector3 direction = target - spawn;
  if (vector3_is_zero(direction))
    direction = vector3{0.0f, 0.0f, 1.0f};
  else
    vector3_normalize(direction);
  squad_spawn_info info;
  squad_spawn_info_init(&info);
  info.position = spawn;
  info.definition = definition;
  info.group = group;
  info.orders.kind = AMB_VIZ_ORDERS_FLY_BY;
  // The goal lies 1000 m along the path while the player is about 300 m along it. Without jitter
  // the squad would fly on for 700 m beyond him, so it passes by and does not stop overhead.
  info.orders.position = spawn + direction * AMB_VIZ_FLY_BY_REACH;
  info.orders.target = player_handle();
  info.npc_flags[1] |= AMB_VIZ_FLY_BY_NPC_FLAGS1;
  info.human_flags[3] |= AMB_VIZ_HUMAN_FLAGS3;
  info.orientation = heading_of(direction);
  object_squad* s = nullptr;
  if (!spawn_whole(&info, &s)) {
    // No squad is on record yet, so this only returns the reservation and clears the record.
    amb_viz_end();
    return false;
  }
  start_event(AMB_VIZ_FLY_BY, s->handle, OBJECT_HANDLE_NONE, player_handle(), player, AMB_VIZ_RESERVED);
  return true;
}

// ---- the ground kinds ----

struct ground_place {
  object_path_road* near_road = nullptr;
  vector3 node;      // N: the road node near the player the squad drives to
  vector3 spawn;     // P: the spawn point's node
  matrix33 heading;  // along P -> N
};

// The road within 60 m of the player (an ambient road that is not kept from reinforcements).
bool ground_road(const vector3& player, ground_place* out) {
  vector3 nearest;
  float param = -1.0f;
  object_path_road* r =
      path_road_find_near(player, false, &nearest, &param, AMB_VIZ_ROAD_RADIUS, false, nullptr, nullptr, false);
  // A negative parameter is refused along with a missing or unsuitable road, because it would not
  // give a usable node index.
  if (!r || !(r->flags & ROAD_FLAG_AMBIENT) || (r->flags & ROAD_FLAG_NO_REINFORCEMENTS) || param < 0.0f) return false;
  out->near_road = r;
  int node = float_round(param);
  // The rounded parameter can land one past the last node: on a road of 4 nodes a value of 4
  // becomes 3.
  if (node > r->node_count - 1) node = r->node_count - 1;
  out->node = path_road_get_node(r, node)->position;
  return true;
}

// The road search reaches 60 m, but the chosen node has to lie within 30 m. With nodes far apart a
// road can pass close by and still be refused here.
bool ground_node_near(const vector3& player, const ground_place& place) {
  return vector3_distance_squared_xz(place.node, player) <= AMB_VIZ_NODE_NEAR_SQUARED;
}

// Needs place->node from ground_road, since the heading runs from the spawn point to that node.
// The spawn point may be on a different road.
bool ground_spawn_point(const vector3& player, ground_place* place) {
  object_path_road* road = nullptr;
  int node = -1;
  if (!road_spawn_point_pick(player, &road, &node)) return false;
  place->spawn = path_road_get_node(road, node)->position;
  place->heading = heading_of(place->node - place->spawn);
  return true;
}

// Shared by the three ground kinds. The definition must not be null; the group may be, as callers
// test only the definition. The info belongs to the caller, so that a later step can still release
// the squad with it.
bool spawn_army_squad(const ground_place& place, const squad_definition* definition, const spawn_vehicle_group* group,
                      squad_spawn_info* info, object_squad** out) {
  squad_spawn_info_init(info);
  info->position = place.spawn;
  info->orientation = place.heading;
  info->definition = definition;
  info->group = group;
  info->orders.kind = AMB_VIZ_ORDERS_DRIVE_BY;
  info->orders.position = place.node;
  info->orders.target = place.near_road->handle;
  info->human_flags[3] |= AMB_VIZ_HUMAN_FLAGS3;
  return spawn_whole(info, out);
}

// The one kind without a cool-down: the poll, the draw of the kind and the placement tests are
// what limit it.
bool try_drive_by(const vector3& player) {
  const squad_definition* definition = find_definition(g_basic_squad_2);
  ground_place place;
  if (!definition || !ground_road(player, &place) || !ground_node_near(player, place) ||
      !ground_spawn_point(player, &place))
    return false;
  squad_spawn_info info;
  object_squad* s = nullptr;
  if (!spawn_army_squad(place, definition, team_default_group(), &info, &s)) return false;
  start_event(AMB_VIZ_DRIVE_BY, s->handle, OBJECT_HANDLE_NONE, place.near_road->handle, place.node, 0);
  return true;
}

// A player outside all districts gets no such scene, although amb_viz_start_allowed lets the other
// kinds start there.
bool district_allows_dump(const vector3& player) {
  const uint32_t d = district_handle_at(player);
  return d != DISTRICT_NONE && (district_flags_of(d) & DISTRICT_ALLOW_AMB_VIZ_CIVILIAN_DUMP);
}

bool region_near(const vector3& player) {
  // The huge half height takes altitude out of the test, leaving a column 100 m by 100 m around
  // the player.
  const vector3 half{AMB_VIZ_REGION_HALF_WIDTH, 1.0e6f, AMB_VIZ_REGION_HALF_WIDTH};
  return navpoint_regions_any(player - half, player + half);
}

bool try_dump_civilian(const vector3& player) {
  const squad_definition* definition = find_definition(g_basic_squad_1);
  // The definition is tested before the cool-down is armed, so waiting for the squad table to load
  // costs no cool-down.
  if (!definition || !timestamp_elapsed(g_cooldowns.dump_civilian)) return false;
  timer_set_random(g_cooldowns.dump_civilian, AMB_VIZ_DUMP_COOLDOWN_MIN_MS, AMB_VIZ_DUMP_COOLDOWN_MAX_MS);
  ground_place place;
  if (!district_allows_dump(player) || !ground_road(player, &place) || !region_near(player) ||
      !ground_node_near(player, place) || !ground_spawn_point(player, &place))
    return false;
  squad_spawn_info army;
  object_squad* s = nullptr;
  if (!spawn_army_squad(place, definition, find_group(g_no_turret_group), &army, &s)) return false;
  // Looked up only after the army squad has spawned, so a missing name is handled below together
  // with a failed spawn.
  const squad_definition* civilians = find_definition(g_civilian_squad_1);
  squad_spawn_info info;
  squad_spawn_info_init(&info);
  info.position = place.spawn;
  info.definition = civilians;
  info.orders.kind = AMB_VIZ_ORDERS_DRIVE_BY;
  info.orders.position = place.node;
  // The civilians' orders point at the army squad, not at the road, which is why the army squad
  // has to be spawned first.
  info.orders.target = s->handle;
  object_squad* c = nullptr;
  if (!civilians || !spawn_whole(&info, &c)) {
    // The scene needs both squads, so the army squad is taken back when the civilians could not be
    // had. Nothing has been written to g_event by then.
    squad_release(&army);
    return false;
  }
  start_event(AMB_VIZ_DUMP_CIVILIAN, s->handle, c->handle, place.near_road->handle, place.node, 0);
  return true;
}

bool try_harass_player(const vector3& player) {
  if (!timestamp_elapsed(g_cooldowns.harass_player)) return false;
  // Spent even when the definition or the placement fails below, unlike the dump, which tests its
  // definition first.
  timer_set_random(g_cooldowns.harass_player, AMB_VIZ_HARASS_COOLDOWN_MIN_MS, AMB_VIZ_HARASS_COOLDOWN_MAX_MS);
  const squad_definition* definition = find_definition(g_basic_squad_2);
  ground_place place;
  if (!definition || !ground_road(player, &place) || !ground_node_near(player, place) ||
      !ground_spawn_point(player, &place))
    return false;
  squad_spawn_info info;
  object_squad* s = nullptr;
  if (!spawn_army_squad(place, definition, find_group(g_no_turret_group), &info, &s)) return false;
  start_event(AMB_VIZ_HARASS_PLAYER, s->handle, OBJECT_HANDLE_NONE, place.near_road->handle, place.node, 0);
  return true;
}

// ---- the end test ----

bool fly_by_over(const object_squad* s, const vector3& player) {
  if (alert_level_get() >= 1 || !s) return true;
  const float d = vector3_distance_squared_xz(s->position, player);
  if (!(g_event.flags & AMB_VIZ_SEEN_OR_ARRIVED)) {
    if (!squad_emptied(s)) g_event.flags |= AMB_VIZ_SEEN_OR_ARRIVED;
    return d > AMB_VIZ_FLY_BY_LOST_SQUARED;
  }
  return squad_emptied(s) || d > AMB_VIZ_FLY_BY_GONE_SQUARED;
}

bool vehicle_in_view(object* v) { return !object_is_off_screen(v); }

object_handle player_last_vehicle() {
  const spawn_node_hooks& hooks = spawn_node_hooks_get();
  return hooks.player_last_vehicle ? hooks.player_last_vehicle() : OBJECT_HANDLE_NONE;
}

bool ground_over(object_squad* s, const vector3& player) {
  if (!s) return true;
  // Until the squad comes within 20 m of its node only the 350 m limit applies. The 200 m limit
  // below cannot be used yet: squads spawn 150 to 250 m out, and one at 230 m (52900 against
  // 40000) would be ended at once.
  if (!(g_event.flags & AMB_VIZ_SEEN_OR_ARRIVED)) {
    if (vector3_distance_squared_xz(s->position, g_event.anchor_position) < AMB_VIZ_ARRIVED_SQUARED)
      g_event.flags |= AMB_VIZ_SEEN_OR_ARRIVED;
    return vector3_distance_squared(s->position, player) > AMB_VIZ_GROUND_LOST_SQUARED;
  }
  const float d = vector3_distance_squared_xz(s->position, player);
  if (squad_emptied(s) || d > AMB_VIZ_GROUND_GONE_SQUARED) return true;
  // Within 60 m the scene goes on whatever has become of the vehicle, as long as the squad is not
  // emptied.
  if (d < AMB_VIZ_GROUND_NEAR_SQUARED) return false;
  object* v = squad_get_vehicle(s);
  return !v || v->handle == player_last_vehicle() || vehicle_in_view(v);
}

}  // namespace

amb_viz_cooldowns& amb_viz_cooldowns_get() { return g_cooldowns; }

void amb_viz_clear() {
  // The poll timer is part of the record and is wiped with it, so it has to be armed again right
  // after.
  g_event = amb_viz_event{};
  timer_set_random(g_event.poll_timer, AMB_VIZ_POLL_MIN_MS, AMB_VIZ_POLL_MAX_MS);
  g_event.anchor_position = vector3{0.0f, 0.0f, 0.0f};
}

void amb_viz_reset() {
  // Comes first because the timers armed below already draw from this generator.
  g_rng.seed_with(SPAWNER_SEED ^ static_cast<uint32_t>(game_clock_ms()));
  amb_viz_clear();
  // Has to follow amb_viz_clear, which has just armed the short poll of 500..1000 ms; this
  // replaces it with the long first wait.
  timestamp_set(g_event.poll_timer, AMB_VIZ_FIRST_POLL_MS);
  timer_set_random(g_cooldowns.dump_civilian, AMB_VIZ_DUMP_COOLDOWN_MIN_MS, AMB_VIZ_DUMP_COOLDOWN_MAX_MS);
  timer_set_random(g_cooldowns.harass_player, AMB_VIZ_HARASS_COOLDOWN_MIN_MS, AMB_VIZ_HARASS_COOLDOWN_MAX_MS);
  timer_set_random(g_cooldowns.fly_by, AMB_VIZ_FLY_BY_COOLDOWN_MIN_MS, AMB_VIZ_FLY_BY_COOLDOWN_MAX_MS);
  lookups_reset();
  g_idcard_item = item_info_index("amb_idcard");
  // Cleared before the search so that an index from an earlier level cannot survive when the
  // marker is not found.
  g_impact_end_trigger = -1;
  for (int i = 0; i < ANIM_STANDARD_MARKER_COUNT; ++i)
    if (std::strcmp(ANIM_STANDARD_MARKER_NAMES[i], "impact end") == 0) g_impact_end_trigger = i;
}

bool amb_viz_start_allowed() {
  if (alert_level_get() > 0 || player_in_safehouse()) return false;
  // An activity service without this hook counts as no activity, so the start is allowed.
  if (activity_services_get().activity_none_active && !activity_services_get().activity_none_active()) return false;
  vector3 player;
  if (!player_at(&player)) return false;
  const uint32_t district = district_handle_at(player);
  return district == DISTRICT_NONE || !district_is_liberated(district);
}

// Returns the result of the kind's own function; a number outside the four kinds starts nothing.
// It does not look for a running event, so the caller has to, or start_event would overwrite the
// record and its squads would no longer be released.
bool amb_viz_try_start(int32_t kind) {
  vector3 player;
  if (!player_at(&player)) return false;
  switch (kind) {
    case AMB_VIZ_FLY_BY: return try_fly_by(player);
    case AMB_VIZ_DRIVE_BY: return try_drive_by(player);
    case AMB_VIZ_DUMP_CIVILIAN: return try_dump_civilian(player);
    case AMB_VIZ_HARASS_PLAYER: return try_harass_player(player);
    default: return false;
  }
}

void amb_viz_set_enabled(bool enabled) { g_enabled = enabled; }
bool amb_viz_enabled() { return g_enabled; }

void amb_viz_update() {
  if (!g_enabled) return;
  // These gates come before the end test as well, so an event still on record when a mission
  // begins is neither ended nor watched until the mission is over.
  if (game_is_multiplayer() || game_is_party_mode() || mission_running()) return;
  if (g_event.kind != AMB_VIZ_NONE) {
    amb_viz_end_test();
    return;
  }
  if (!timestamp_elapsed(g_event.poll_timer)) return;
  if (amb_viz_start_allowed()) amb_viz_try_start(draw_range(AMB_VIZ_FLY_BY, AMB_VIZ_HARASS_PLAYER));
  // Armed after the attempt whether it worked or not, so a refused start is not tried again on the
  // next frame.
  timer_set_random(g_event.poll_timer, AMB_VIZ_POLL_MIN_MS, AMB_VIZ_POLL_MAX_MS);
}

bool amb_viz_end_test() {
  if (g_event.kind == AMB_VIZ_NONE) return false;
  vector3 player;
  const bool has_player = player_at(&player);
  object_squad* s = squad_from_handle(g_event.squad_a);
  // Without a player the position was never filled in; over is then already true, and the distance
  // tests that would read it are skipped.
  bool over = !has_player || alert_level_get() >= 2 || player_in_safehouse();
  if (!over) over = g_event.kind == AMB_VIZ_FLY_BY ? fly_by_over(s, player) : ground_over(s, player);
  if (over) amb_viz_end();
  return over;
}

void amb_viz_end() {
  // A kind with one squad leaves squad_b at OBJECT_HANDLE_NONE, and squads that no longer exist
  // are passed over.
  for (object_handle h : {g_event.squad_a, g_event.squad_b})
    // The event's orders go with the release: the squad lives on under its ordinary behaviour.
    if (object_squad* s = squad_from_handle(h)) squad_release_members(s, 0, OBJECT_HANDLE_NONE, true);
  if (g_event.flags & AMB_VIZ_RESERVED) {
    const spawn_reservation_group* g = spawn_reservation_group_get(AMB_VIZ_RESERVATION_GROUP);
    // The claim is returned only if the group has no owner or is still held under this spawner's
    // number, so a group that has since gone to another owner is left alone.
    if (g->owner == 0 || g->owner == AMB_VIZ_RESERVATION_OWNER)
      spawn_reservation_release(AMB_VIZ_RESERVATION_OWNER, AMB_VIZ_RESERVATION_GROUP);
  }
  // Has to be last, since the squads and the reservation flag above are read from the record.
  amb_viz_clear();
}

int32_t amb_viz_idcard_item() { return g_idcard_item; }
int32_t amb_viz_impact_end_trigger() { return g_impact_end_trigger; }
int32_t amb_viz_missing_reports() { return g_missing_reports; }

// ---- placement ----

vector3 compass_direction_random() {
  // One over the square root of two: 0.7071 along both axes gives the diagonals the same unit
  // length as the straight directions.
  constexpr float D = 0.70710678f;
  static const vector3 directions[8] = {{0, 0, 1},  {D, 0, D},   {1, 0, 0},  {D, 0, -D},
                                        {0, 0, -1}, {-D, 0, -D}, {-1, 0, 0}, {-D, 0, D}};
  return directions[draw_range(0, 7)];
}

// Size and sign are drawn apart for each axis, so the point falls in a square of 200 m by 200 m
// around the centre.
vector3 point_jitter_xz(const vector3& centre) {
  vector3 p = centre;
  const float dx = AMB_VIZ_JITTER * draw_unit();
  p.x += draw_bool() ? dx : -dx;
  const float dz = AMB_VIZ_JITTER * draw_unit();
  p.z += draw_bool() ? dz : -dz;
  return p;
}

bool road_spawn_point_pick(const vector3& player, object_path_road** road, int* node) {
  // Refreshes the list around this player position first; the loop below would otherwise judge
  // points gathered for an earlier one.
  road_spawn_points_update_at(player);
  struct candidate {
    object_path_road* road;
    float distance;
    int node;
  };
  candidate kept[AMB_VIZ_CANDIDATES_MAX];
  int count = 0;
  const road_spawn_point_list& list = road_spawn_points();
  for (int i = 0; i < list.count; ++i) {
    const road_spawn_point& p = list.items[i];
    object_path_road* r = path_road_from_handle(p.road);
    const path_road_node* n = r && (r->flags & ROAD_FLAG_AMBIENT) ? path_road_get_node(r, p.node) : nullptr;
    if (!n) continue;
    // This is the straight squared distance from the player, used only for the range test: 200 m
    // gives 40000 and passes, 100 m gives 10000 and does not. The stored p.distance decides
    // between points of the same road.
    const float d = vector3_distance_squared(n->position, player);
    if (d < AMB_VIZ_SPAWN_MIN_SQUARED || d > AMB_VIZ_SPAWN_MAX_SQUARED) continue;
    const int clamped = p.node < r->node_count ? p.node : r->node_count - 1;
    int at = 0;
    while (at < count && kept[at].road != r) ++at;
    if (at < count) {
      if (p.distance < kept[at].distance) kept[at] = {r, p.distance, clamped};
    } else if (count < AMB_VIZ_CANDIDATES_MAX) {
      kept[count++] = {r, p.distance, clamped};
    }
  }
  if (count == 0) return false;
  // A single candidate is taken without a draw, so it uses up no random number.
  const candidate& c = kept[count == 1 ? 0 : draw_range(0, count - 1)];
  *road = c.road;
  *node = c.node;
  return true;
}
