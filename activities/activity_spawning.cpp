/*
 * Chooses when and where an activity is offered, starts one directly from a node, and sends a
 * squad to a player who keeps sprinting. ambient_activity_spawn passes a row of gates and hold
 * timers, then draws candidate types at random until try_candidate loads one at a node.
 * activity_start_at_node skips that choice: the node's object type names the activity, the others
 * are cancelled, and a checkpoint may follow. The squad update runs apart from both, on the timers
 * in g_squad. Part of what they know of the world comes through two replaceable function tables,
 * g_sources and g_squad_sources, which their resets restore.
 */
#include "activities/activity_spawning.h"

#include <cfloat>
#include <cmath>

#include "activities/activity_base.h"
#include "activities/activity_manager.h"
#include "activities/activity_records.h"
#include "ai/campaign/alert_level.h"
#include "ai/campaign/campaign_services.h"
#include "ai/navigation/nav_point_queries.h"
#include "app/difficulty.h"
#include "app/gameflow.h"
#include "app/match_state.h"
#include "app/mission_flow.h"
#include "app/missions.h"
#include "characters/player.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/level/saved_world.h"
#include "world/level_objects/activity_nodes.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/population.h"
#include "world/level_objects/restricted_area.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/level_objects/squad_spawn_service.h"
#include "world/level_objects/start_nodes.h"
#include "world/object_attach.h"
#include "world/world.h"

namespace {

// ---- the spawner's default sources ----

bool local_player_position(vector3* out) {
  // Without a local player the output stays untouched and ambient_activity_spawn does nothing that
  // frame.
  const player* p = local_player_get();
  if (!p) return false;
  *out = p->position;
  return true;
}
bool player_at_safehouse() { return campaign_services_get().player_in_safehouse(); }
bool restricted(const vector3& position) { return restricted_area_find_containing(position, false) != nullptr; }
// The district lists of "activity_spawn.xtbl", and the activity data a node's record names.
const district_activity_list* district_list(uint32_t district) { return district_activity_list_of(district); }
// Null for a node without a record; try_candidate then applies neither the disabled flag nor the
// control limit.
const activity_data* node_data(object* node) {
  const activity_record* record = activity_record_of_node(node);
  return record ? activity_data_at(record->activity) : nullptr;
}

constexpr activity_spawn_sources DEFAULT_SOURCES{local_player_position, player_at_safehouse, restricted, district_list,
                                                 node_data};
activity_spawn_sources g_sources = DEFAULT_SOURCES;

// Filled through activity_node_start_set. A type whose entry is null cannot be started from its
// node, apart from the two that activity_start_at_node exempts.
activity_node_start g_node_starts[ACTIVITY_TYPE_COUNT] = {};

// The object types of the activity nodes, and the activity each one offers.
struct node_kind {
  uint8_t object_type;
  int activity;
};
// Read in both directions: object type to activity for the direct start, activity to object type
// when nodes are collected. The offensive raid has no row because it shares the defensive raid's
// nodes.
constexpr node_kind NODE_KINDS[] = {
    {13, ACTIVITY_CONVOY},       {38, ACTIVITY_RAID_DEFEND},
    {40, ACTIVITY_HOUSE_ARREST}, {41, ACTIVITY_DEMOLITIONS_MASTER},
    {42, ACTIVITY_VEHICLE_RAIL}, {43, ACTIVITY_DELIVERY},
    {47, ACTIVITY_COURIER},      {52, ACTIVITY_AREA_DEFENSE},
};
constexpr uint8_t SPAWN_POINT_TYPE = 8;
constexpr int SPAWN_POINTS_MAX = 10;

bool in_any_state(const activity_base* a, int s0, int s1, int s2) {
  return a->s.state == s0 || a->s.state == s1 || a->s.state == s2;
}

// Some activity is in Shutdown, Starting or Load.
bool any_in_transition() {
  // Starts at 1 because 0 is no activity; types without an object are passed over.
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    const activity_base* a = activity_get(type);
    if (a && in_any_state(a, ACTIVITY_STATE_SHUTDOWN, ACTIVITY_STATE_STARTING, ACTIVITY_STATE_LOAD)) return true;
  }
  return false;
}

// The candidate types, in the order the spawner lists them (no duplicates, at most 17).
struct candidates {
  int types[ACTIVITY_CANDIDATES_MAX];
  int count = 0;
  // A type can come from the ambient pass and again from the district's list; a second entry would
  // double its chance in the draw.
  void add(int type) {
    for (int i = 0; i < count; ++i)
      if (types[i] == type) return;
    if (count < ACTIVITY_CANDIDATES_MAX) types[count++] = type;
  }
};

bool offerable(activity_base* a) { return a && !a->is_current() && a->can_start(); }

void collect_candidates(candidates& out, uint32_t district) {
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    activity_base* a = activity_get(type);
    // Ambient modal types are candidates in any district, or in none; the remaining ones need an
    // entry in the district's list.
    if (a && a->ambient() && a->modal() && offerable(a)) out.add(type);
  }
  const district_activity_list* list = district != DISTRICT_NONE ? g_sources.district_list(district) : nullptr;
  if (!list) return;
  const float fraction = activity_control_fraction(district, false);
  for (int i = 0; i < list->count && i < DISTRICT_ACTIVITY_ENTRIES; ++i) {
    const district_activity_entry& e = list->entries[i];
    // An entry stays on offer while control is at or below its threshold: with a threshold of 0.5,
    // control 30 of 60 passes and 31 of 60 does not.
    if ((e.flags & DISTRICT_ACTIVITY_DONE) || e.threshold < fraction) continue;
    if (offerable(activity_get(e.type))) out.add(e.type);
  }
}

// The first child of the node with the node's object type, null when none.
object* same_type_child(object* node) {
  for (object* c = node->first_child; c; c = object_next_child(node, c))
    if (c->type == node->type) return c;
  return nullptr;
}

// The node nearest the position (a strictly nearer node wins, so ties keep the first listed).
object* nearest_node(const activity_node_list& list, const vector3& position) {
  object* best = nullptr;
  float best_d = FLT_MAX;
  for (int i = 0; i < list.count && i < ACTIVITY_NODE_LIST_CAPACITY; ++i) {
    // A handle that no longer resolves to an object is skipped, so the result can be null even for
    // a list that is not empty.
    object* n = object_from_handle(list.nodes[i]);
    if (!n) continue;
    const float d = vector3_distance_squared(n->position, position);
    if (d < best_d) {
      best = n;
      best_d = d;
    }
  }
  return best;
}

// Past the campaign or on a hard difficulty the node's parent of the same kind offers the
// activity; else its first child of the same kind.
object* node_by_progress(object* node) {
  // Moves one step at most, up or down, and falls back to the node itself, so the result is not
  // null for a valid node.
  if (activity_all_districts_liberated() || difficulty_level() >= 2) {
    object* parent = object_from_handle(node->parent_handle);
    return parent && parent->type == node->type ? parent : node;
  }
  object* child = same_type_child(node);
  return child ? child : node;
}

// Tries one candidate: its nearest node, then the load there. True when it loaded.
bool try_candidate(activity_base* a, const vector3& position, uint32_t player_district_handle) {
  // Asked again although the candidates passed it when collected: an earlier candidate's failed
  // load and cancel may have run since.
  if (!a->can_start() || a->is_current()) return false;
  activity_node_list list;
  a->collect_nodes(&list, position, player_district_handle);
  if (list.count <= 0) return false;
  object* node = nearest_node(list, position);
  if (!node) return false;
  // The swap to a parent or child comes before the data and district lookups, so the flags, the
  // control limit and the load all concern the node really used.
  node = node_by_progress(node);
  const activity_data* data = g_sources.node_data(node);
  if (data && (data->flags & ACTIVITY_DATA_DISABLED)) return false;
  uint32_t district = district_handle_at(node->position);
  // A node lying outside every district is judged by the player's district, which may itself be
  // none.
  if (!district_is_district(district)) district = player_district_handle;
  // Control equal to the limit still passes. The clamped fraction is used, so a limit of 1 refuses
  // nothing.
  if (data && activity_control_fraction(district, true) > data->control_limit) return false;
  if (a->load(node, district)) {
    timestamp_set(activity_manager().hint, ACTIVITY_HINT_MS);
    ++activity_totals_get().offered[a->type()];
    return true;
  }
  // A load that failed is cancelled here, before the caller draws the next candidate.
  a->cancel();
  return false;
}

// ---- the direct start ----

int activity_of_node_type(uint8_t object_type) {
  for (const node_kind& k : NODE_KINDS)
    if (k.object_type == object_type) return k.activity;
  return ACTIVITY_NONE;
}

// A spawn point of the node: a random one of its first ten child spawn points, null when none.
object* node_spawn_point(object* node) {
  object* points[SPAWN_POINTS_MAX];
  int count = 0;
  // Children of other types do not use up the ten places; the walk ends at the tenth spawn point
  // or the last child.
  for (object* c = node->first_child; c && count < SPAWN_POINTS_MAX; c = object_next_child(node, c))
    if (c->type == SPAWN_POINT_TYPE) points[count++] = c;
  return count > 0 ? points[activity_random_int(0, count - 1)] : nullptr;
}

void checkpoint_at_node(object* node) {
  if (player* p = local_player_get(); p && p->vehicle_handle != OBJECT_HANDLE_NONE) {
    // MINIMAL: the activities subsystem: the player's leaving of his vehicle before the
    // checkpoint; he keeps his seat and the checkpoint puts him at the spawn point.
  }
  // The pending node is the activity node itself, even when the player is placed at one of its
  // spawn points. It is set before the checkpoint because activity_save writes it into the saved
  // world.
  activity_manager().pending_node = node->handle;
  const object* at = node_spawn_point(node);
  if (!at) at = node;
  // Nine floats in the order right, up, forward, taken from the spawn point when there is one,
  // else from the node.
  const float orientation[9] = {at->orientation.right.x,   at->orientation.right.y,   at->orientation.right.z,
                                at->orientation.up.x,      at->orientation.up.y,      at->orientation.up.z,
                                at->orientation.forward.x, at->orientation.forward.y, at->orientation.forward.z};
  world_checkpoint_at(at->position, orientation);
  ++activity_manager().checkpoints_asked;
}

// ---- the follower squad's default sources ----

bool local_player_view(korrid_player_view* out) {
  const player* p = local_player_get();
  if (!p) return false;
  out->position = p->position;
  out->facing = p->orientation.forward;
  out->sprinting = (p->player_flags & PLAYER_F_SPRINTING) != 0;
  out->on_foot = p->vehicle_handle == OBJECT_HANDLE_NONE;
  out->at_safehouse = campaign_services_get().player_in_safehouse();
  return true;
}
// MINIMAL: the activities subsystem: the world's reinforcement exclusion list; the world keeps
// none, so nothing is near.
float no_exclusion(const vector3&) { return FLT_MAX; }
// The null output asks just whether a cell exists; spot_near makes the same query for the
// position.
bool free_cell_near(const vector3& position) {
  return nav_find_nearest_cell(position, NAV_MESH_FOOT, nullptr, true, NAV_AVOID_BLOCKED, nullptr) != nullptr;
}
bool spot_near(const vector3& point, vector3* out) {
  vector3 found;
  if (!nav_find_nearest_cell(point, NAV_MESH_FOOT, nullptr, true, NAV_AVOID_BLOCKED, &found)) return false;
  // The nearest cell may lie far from the point asked for, so one beyond the radius is refused.
  // The output is written on success alone.
  if (vector3_distance_squared(found, point) > KORRID_SQUAD_CELL_RADIUS * KORRID_SQUAD_CELL_RADIUS) return false;
  *out = found;
  return true;
}
object_handle spawn_squad(const vector3& at, const vector3& facing) {
  static const squad_definition* definition = squad_definition_from_name(KORRID_SQUAD_DEFINITION);
  // The static initialiser runs once, on the first call. Looking again while the result is null
  // lets a later call succeed when the definitions were not loaded at first.
  if (!definition) definition = squad_definition_from_name(KORRID_SQUAD_DEFINITION);
  const player* p = local_player_get();
  if (!definition || !p) return OBJECT_HANDLE_NONE;
  squad_spawn_info info;
  squad_spawn_info_init(&info);
  info.position = at;
  // A zero facing has no direction to build axes from, so the orientation set by
  // squad_spawn_info_init stays. Otherwise right is up cross forward, which keeps the axes
  // consistent.
  if (vector3_length_squared(facing) > 0.0f) {
    info.orientation.forward = facing;
    info.orientation.right = vector3_normalized_safe(vector3_cross(info.orientation.up, facing));
  }
  info.definition = definition;
  // The orders name the player as target and take his team, so the squad belongs to his side from
  // the start.
  info.orders.kind = KORRID_SQUAD_FOLLOW_ORDERS;
  info.orders.team = p->team;
  info.orders.target = p->handle;
  info.orders.position = p->position;
  object_squad* s = squad_get_or_spawn(&info);
  if (!s) {
    squad_release(&info);
    return OBJECT_HANDLE_NONE;
  }
  return s->handle;
}
// A squad already being destroyed counts as gone, so its handle is dropped at the next poll.
bool squad_exists(object_handle squad) {
  object_squad* s = squad_from_handle(squad);
  return s && !s->is_being_destroyed();
}

constexpr korrid_squad_sources DEFAULT_SQUAD_SOURCES{local_player_view, restricted,  no_exclusion, free_cell_near,
                                                     spot_near,         spawn_squad, squad_exists};
korrid_squad_sources g_squad_sources = DEFAULT_SQUAD_SOURCES;
korrid_squad_state g_squad;

// The point 60 m behind the player in the horizontal plane.
vector3 behind(const korrid_player_view& v) {
  // The height part is dropped and the rest rescaled, so looking up or down does not shorten the
  // distance. Facing (0.6, 0, 0.8) at (100, 5, 100) gives back (-0.6, 0, -0.8) and the point (64,
  // 5, 52). A facing straight up or down leaves length 0, and -z is used instead of dividing by
  // it.
  vector3 back{-v.facing.x, 0.0f, -v.facing.z};
  const float length = std::sqrt(back.x * back.x + back.z * back.z);
  if (length <= 0.0f)
    back = {0.0f, 0.0f, -1.0f};
  else
    back = {back.x / length, 0.0f, back.z / length};
  return {v.position.x + back.x * KORRID_SQUAD_BEHIND, v.position.y, v.position.z + back.z * KORRID_SQUAD_BEHIND};
}

bool squad_may_come(const korrid_player_view& v) {
  if (!timestamp_elapsed(g_squad.cooldown) || mission_flow.running_mission >= 0 || !activity_none_active())
    return false;
  // The sprint stamp restarts on each update in which the player is not sprinting, so the time
  // since it is the length of the current unbroken sprint.
  if (alert_level_get() != 0 || timestamp_time_since(g_squad.sprint) < KORRID_SQUAD_SPRINT_MS) return false;
  if (morale_get_fraction() < KORRID_SQUAD_MORALE || !v.on_foot || v.at_safehouse) return false;
  if (g_squad_sources.in_restricted_area(v.position)) return false;
  // Both sides are squared distances. The default source answers FLT_MAX, which passes.
  if (g_squad_sources.exclusion_distance_squared(v.position) < KORRID_SQUAD_EXCLUSION * KORRID_SQUAD_EXCLUSION)
    return false;
  // The navigation query comes last, so it runs just when every other condition already holds.
  return g_squad_sources.free_cell_near(v.position);
}

// Whether the node may be offered now: the node kinds that keep their progress answer.
bool node_available(object* node) {
  // In each case a node that does not convert to its own class counts as unavailable; types
  // without a case are on offer at any time.
  switch (node->type) {
    case RAID_NODE_TYPE: {
      const object_raid_node* n = raid_node_from_object(node);
      return n && raid_node_is_available(n);
    }
    case RIDING_SHOTGUN_NODE_TYPE: {
      const object_riding_shotgun_node* n = riding_shotgun_node_from_object(node);
      return n && riding_shotgun_node_is_available(n);
    }
    case HOUSE_ARREST_NODE_TYPE: {
      object_house_arrest_node* n = house_arrest_node_from_object(node);
      return n && house_arrest_node_is_available(n);
    }
    case AREA_DEFENSE_NODE_TYPE: {
      object_area_defense_node* n = area_defense_node_from_object(node);
      return n && area_defense_node_is_available(n);
    }
    default: return true;
  }
}

}  // namespace

// Fills the list with handles of the type's valid, available nodes, limited to one district unless
// DISTRICT_NONE is passed. A type without a row in NODE_KINDS gets an empty list, and nodes beyond
// the list's capacity are left out.
void activity_collect_type_nodes(int type, activity_node_list* list, uint32_t district) {
  if (!list) return;
  list->count = 0;
  // Without this mapping the offensive raid would match no row and find no nodes.
  if (type == ACTIVITY_RAID_ATTACK) type = ACTIVITY_RAID_DEFEND;
  world& w = world_main();
  for (const node_kind& k : NODE_KINDS) {
    if (k.activity != type || !w.objects) continue;
    const world_object_list& objects = w.type_lists[k.object_type];
    for (int i = 0; i < objects.count && list->count < ACTIVITY_NODE_LIST_CAPACITY; ++i) {
      // The type list holds indices into the world's object array, not pointers, and a slot may be
      // empty.
      object* n = w.objects[objects.items[i]];
      if (!n || (n->flags_b & OBJECT_B_NOT_VALID) || !node_available(n)) continue;
      if (district != DISTRICT_NONE && district_handle_at(n->position) != district) continue;
      list->nodes[list->count++] = n->handle;
    }
  }
}

activity_spawn_sources& activity_spawn_sources_get() { return g_sources; }
void activity_spawn_sources_reset() { g_sources = DEFAULT_SOURCES; }
// A null start takes the type's start away; a type out of range is ignored without notice.
void activity_node_start_set(int type, activity_node_start start) {
  if (type > 0 && type < ACTIVITY_TYPE_COUNT) g_node_starts[type] = start;
}

bool mission_camp_defense_active() {
  const mission_record* m = mission_from_name(ACTIVITY_CAMP_DEFENSE_MISSION);
  return m && (m->flags & MISSION_FLAG_UNLOCKED) && !(m->flags & MISSION_FLAG_DONE) && !activity_manager().override_on;
}

// Control divided by the district's maximum, 0 when that maximum is not positive. Control 120 of
// 100 gives 1.2 as it is and 1.0 when limited; a negative value becomes 0 when limited.
float activity_control_fraction(uint32_t district, bool limited) {
  const float maximum = district_control_max(district);
  const float f = maximum > 0.0f ? district_control(district) / maximum : 0.0f;
  if (!limited) return f;
  return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

int32_t activity_open_count(uint32_t district) {
  const district_activity_list* list = district != DISTRICT_NONE ? g_sources.district_list(district) : nullptr;
  if (!list) return 0;
  const float fraction = activity_control_fraction(district, true);
  int32_t count = 0;
  for (int i = 0; i < list->count && i < DISTRICT_ACTIVITY_ENTRIES; ++i) {
    const district_activity_entry& e = list->entries[i];
    if ((e.flags & DISTRICT_ACTIVITY_DONE) || e.threshold < fraction) continue;
    activity_base* a = activity_get(e.type);
    // The running activity counts as open itself; another modal one counts when its exclusive
    // group is clear. can_start is not asked here, so the count can be higher than the number of
    // candidates.
    if (a && a->modal() && (a->is_current() || activity_exclusive_group_clear(e.type))) ++count;
  }
  return count;
}

// The gates run in order: match or no player, mission, camp defense, safehouse, hold timers, alert
// and restricted area, then anything active or in transition. At most one activity is loaded per
// call.
void ambient_activity_spawn() {
  activity_manager_state& m = activity_manager();
  vector3 position;
  if (multi_match_active() || !g_sources.player_position(&position)) return;
  if (mission_flow.running_mission >= 0) {
    // Drawn anew on each call during the mission, so the wait runs from the last such call and not
    // from the mission's start. The safehouse hold works the same way.
    activity_timestamp_set_random(m.hold_mission, ACTIVITY_HOLD_MISSION_MIN_MS, ACTIVITY_HOLD_MISSION_MAX_MS);
    return;
  }
  if (mission_camp_defense_active() && !activity_all_districts_liberated()) return;
  if (g_sources.player_at_safehouse()) {
    activity_timestamp_set_random(m.hold_safehouse, ACTIVITY_HOLD_SAFEHOUSE_MIN_MS, ACTIVITY_HOLD_SAFEHOUSE_MAX_MS);
    return;
  }
  if (!timestamp_elapsed(m.hold_mission) || !timestamp_elapsed(m.hold_cooldown) || !timestamp_elapsed(m.hold_safehouse))
    return;
  const int alert = alert_level_get();
  if (alert >= 2 || g_sources.in_restricted_area(position)) return;
  const uint32_t district = district_handle_at(position);
  const uint32_t player_district_handle = district_is_district(district) ? district : DISTRICT_NONE;
  // Refreshed ahead of the test for a running activity, so it stays current while one runs; the
  // returns above leave the previous value.
  m.open_activities = activity_open_count(player_district_handle);
  if (alert >= 3 || !activity_none_active() || any_in_transition()) return;
  candidates c;
  collect_candidates(c, player_district_handle);
  while (c.count > 0) {
    const int drawn = activity_random_int(0, c.count - 1);
    activity_base* a = activity_get(c.types[drawn]);
    // The last type fills the drawn slot and the count shrinks, so no type is tried twice and the
    // loop ends. Types {4, 2, 8} with slot 0 drawn become {8, 2}.
    c.types[drawn] = c.types[--c.count];
    if (a && try_candidate(a, position, player_district_handle)) return;
  }
}

bool activity_start_at_node(object* node, bool checkpoint) {
  if (!node || multi_match_active()) return false;
  activity_manager_state& m = activity_manager();
  // Counted before the type is checked, so a node that offers no activity is included, while a
  // null node or a call in a match is not.
  ++m.nodes_asked;
  m.last_node_asked = node->handle;
  const int type = activity_of_node_type(node->type);
  if (type == ACTIVITY_NONE) return false;
  // The raid node offers the defensive raid; the other node kinds their one activity.
  activity_cancel_others(type);
  // Each type's own start from its node; riding shotgun and the area defense have nothing more
  // to do than the cancel before the checkpoint.
  const bool own_start_needed = type != ACTIVITY_VEHICLE_RAIL && type != ACTIVITY_AREA_DEFENSE;
  // A false from here comes after the other activities were told to cancel, and no checkpoint is
  // asked for.
  if (own_start_needed && (!g_node_starts[type] || !g_node_starts[type](node))) return false;
  if (checkpoint) checkpoint_at_node(node);
  return true;
}

// ---- the follower squad ----

korrid_squad_sources& korrid_squad_sources_get() { return g_squad_sources; }
void korrid_squad_sources_reset() { g_squad_sources = DEFAULT_SQUAD_SOURCES; }
korrid_squad_state& korrid_squad_state_get() { return g_squad; }

// Zero-length stamps make the cooldown and the poll run out at once, while the sprint begins
// counting from now.
void korrid_squad_reset() {
  g_squad = korrid_squad_state{};
  timestamp_set(g_squad.cooldown, 0);
  timestamp_set(g_squad.sprint, 0);
  timestamp_set(g_squad.poll, 0);
}

void activity_korrid_squad_update() {
  if (multi_match_active() || game_is_multiplayer() || game_is_party_mode()) return;
  korrid_player_view v;
  if (!g_squad_sources.player(&v)) return;
  // Done before the poll gate, on every update: a pause in the sprint between two polls would
  // otherwise go unnoticed.
  if (!v.sprinting || !timestamp_valid(g_squad.sprint)) timestamp_set(g_squad.sprint, 0);
  // A poll stamp that was never set lets the first update through. The next wait is drawn before
  // the conditions are tested, so a refusal also waits for the next poll.
  if (timestamp_valid(g_squad.poll) && !timestamp_elapsed(g_squad.poll)) return;
  activity_timestamp_set_random(g_squad.poll, KORRID_SQUAD_POLL_MIN_MS, KORRID_SQUAD_POLL_MAX_MS);
  if (g_squad.squad != OBJECT_HANDLE_NONE && !g_squad_sources.squad_exists(g_squad.squad))
    g_squad.squad = OBJECT_HANDLE_NONE;
  if (!squad_may_come(v)) return;
  vector3 spot = behind(v);
  vector3 found;
  // With no cell close enough, the raw point behind the player is used as it is.
  if (g_squad_sources.spot_near(spot, &found)) spot = found;
  const vector3 to_player{v.position.x - spot.x, 0.0f, v.position.z - spot.z};
  const float length = std::sqrt(to_player.x * to_player.x + to_player.z * to_player.z);
  // Turns the squad toward the player in the horizontal plane. When the spot coincides with him
  // there is no direction, and a default vector avoids dividing by zero.
  const vector3 facing = length > 0.0f ? vector3{to_player.x / length, 0.0f, to_player.z / length} : vector3{};
  const object_handle squad = g_squad_sources.spawn(spot, facing);
  // A failed spawn leaves the cooldown as it was, so the next poll may try again.
  if (squad == OBJECT_HANDLE_NONE) return;
  g_squad.squad = squad;
  ++g_squad.spawned;
  timestamp_set(g_squad.cooldown, KORRID_SQUAD_COOLDOWN_MS);
}
