/*
 * Loads convoy definitions from a table and runs the convoys made from them: groups of squads that
 * drive along roads picked from a patrol. Reading a convoy's properties finds its definition and
 * builds its route, so both the table and the patrol must be there first. Spawning then sets the
 * vehicles along the start of the route. The update pass drops dead members, keeps followers
 * behind the lead, and destroys the convoy when no member is fit or the route is done. After
 * spawning, route_index goes forward here only in the next-point queries, and the pass reads it to
 * notice the arrival.
 */
#include "world/level_objects/convoy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/table_check.h"
#include "base/console.h"
#include "base/message.h"
#include "base/string_pool.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/patrol.h"
#include "world/level_objects/squad.h"
#include "world/nav_hooks.h"
#include "world/object_names.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_convoy", CONVOY_TYPE, CONVOY_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_convoy, CONVOY_CAPACITY> g_pool("object_convoy");

// Plain functions, because class registration takes pointers to them and the pool itself is
// private to this code.
object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

// Squared radii, compared with squared distances so that no root is needed: points merge within 1
// m, and a route point counts as reached within 3 m (the close query) or 20 m (the ordinary one).
constexpr float MERGE_SQUARED = 1.0f;
constexpr float CLOSE_SQUARED = 9.0f;
constexpr float NEXT_SQUARED = 400.0f;
constexpr int LOOK_AHEAD = 3;
constexpr float EVADE_SPEED = 0.01f;
constexpr float UPRIGHT = 0.5f;
constexpr int ROAD_STEPS_MAX = 1024;

// ---- the table ----

convoy_definition g_definitions[CONVOY_DEFINITIONS_MAX];
// Only the entries below this count are live. Convoys and their members hold raw pointers into the
// array, which works because it never moves or grows.
int g_definition_count = 0;
char g_string_block[512];
string_pool g_strings;
bool g_strings_ready = false;

// The problems of the load in progress (a debug line each, counted for the table check).
table_problems* g_problems = nullptr;
// Starts again at zero with each load and keeps its value afterwards, so the result can still be
// asked for once the load is over.
int g_problem_count = 0;

// Notes the problem the message buffer holds.
void noted(const xml_node* node) {
  ++g_problem_count;
  if (g_problems) g_problems->note(node);
}

// Attaches the pool to its block on first use, so nothing depends on the order in which globals
// are constructed. The names in the definitions are pointers into this block.
string_pool& strings() {
  if (!g_strings_ready) {
    g_strings.attach(g_string_block, sizeof g_string_block, "Convoy String Pool");
    g_strings_ready = true;
  }
  return g_strings;
}

// The position in the list is stored as the role or type and compared with the CONVOY_ constants,
// so the order here must match those constants. "on-foot escort" gives 3, since case is ignored.
const char* const ROLE_NAMES[] = {"Target", "Defender", "Break and Attack", "On-Foot Escort"};
const char* const TYPE_NAMES[] = {"Capture", "Destroy", "Mission"};
const char* const RADIO_LINE_NAMES[CONVOY_RADIO_LINES] = {"Start_F",
                                                          "Start_M",
                                                          "Captured_Vehicle",
                                                          "Captured_Vehicle_Res_F",
                                                          "Captured_Vehicle_Res_M",
                                                          "Destroyed_Vehicle",
                                                          "Destroyed_Vehicle_Res_F",
                                                          "Destroyed_Vehicle_Res_M",
                                                          "Delivered_Vehicle_F",
                                                          "Delivered_Vehicle_M",
                                                          "Escaping_Vehicle_F",
                                                          "Escaping_Vehicle_M",
                                                          "Fail_F",
                                                          "Fail_M",
                                                          "Distance_25_F",
                                                          "Distance_25_M",
                                                          "Distance_50_F",
                                                          "Distance_50_M",
                                                          "Distance_75_F",
                                                          "Distance_75_M"};

template <size_t N>
int name_index(const char* const (&names)[N], const char* text) {
  // A null text skips the loop and gives -1, the same answer as an unknown name, so callers need
  // one check for both.
  for (size_t i = 0; text && i < N; ++i)
    if (strcasecmp(names[i], text) == 0) return static_cast<int>(i);
  return -1;
}

// One member; false (reported) when it breaks a member rule.
bool read_member(const xml_node* e, const char* convoy, convoy_member_definition* out) {
  const char* squad = xtbl_get_text(e, "Squad");
  const char* role_text = xtbl_get_text(e, "Role");
  const char* group = xtbl_get_text(e, "VehicleGroup");
  out->squad = squad_definition_from_name(squad);
  if (!out->squad) {
    msg_set("Unable to find squad definition for squad \"%s\" in convoy %s.", squad ? squad : "", convoy);
    noted(e);
    return false;
  }
  out->role = name_index(ROLE_NAMES, role_text);
  if (out->role < 0) {
    msg_set("Unable to identify role for squad %s from string \"%s\" in convoy %s.", squad, role_text ? role_text : "",
            convoy);
    noted(e);
    return false;
  }
  // A vehicle group and the on-foot role exclude each other: an escort must have no group and each
  // other role must have one. Spawning relies on this, as it gives a spot of its own to each
  // member that is not an escort. The role is read first because both branches test it.
  if (group && *group) {
    if (out->role == CONVOY_ROLE_ON_FOOT_ESCORT) {
      msg_set("Invalid role %s for squad %s with vehicle in convoy %s.", role_text, squad, convoy);
      noted(e);
      return false;
    }
    out->vehicle_group = spawn_vehicle_group_find(group);
    if (!out->vehicle_group) {
      msg_set("Unable to get vehicle info for squad %s from string \"%s\" in convoy %s.", squad, group, convoy);
      noted(e);
      return false;
    }
  } else if (out->role != CONVOY_ROLE_ON_FOOT_ESCORT) {
    msg_set("Invalid role %s for vehicle-less squad %s in convoy %s.", role_text, squad, convoy);
    noted(e);
    return false;
  }
  return true;
}

void read_members(const xml_node* e, convoy_definition* d) {
  const xml_node* list = xtbl_find(e, "MemberSquads");
  for (const xml_node* m = list ? list->child : nullptr; m; m = m->next) {
    // The members array is fixed, so a list that is too long keeps its first CONVOY_MEMBERS_MAX
    // valid entries and drops the rest with a single report. Rejected members take no slot and
    // don't count towards the limit.
    if (d->member_count >= CONVOY_MEMBERS_MAX) {
      msg_set("Too many squads in convoy %s - limit is %d.", d->name, CONVOY_MEMBERS_MAX);
      noted(m);
      return;
    }
    convoy_member_definition member;
    if (read_member(m, d->name, &member)) d->members[d->member_count++] = member;
  }
}

// A missing field is reported but not fatal: the speed falls back to CONVOY_SPEED_MIN. Values
// outside the range are pulled to its nearer end without a report.
float clamped_speed(const xml_node* e, const char* field, const char* convoy) {
  float speed = CONVOY_SPEED_MIN;
  if (!xtbl_try_read_float(&speed, e, field)) {
    msg_set("Convoy %s has no %s.", convoy, field);
    noted(e);
  }
  return std::clamp(speed, CONVOY_SPEED_MIN, CONVOY_SPEED_MAX);
}

// A definition from its element; false (reported) when it is not kept.
bool read_definition(const xml_node* e, convoy_definition* d) {
  // Members come first because the checks at the end decide on them alone. A missing difficulty,
  // type or speed is only noted and the definition is still kept; having no members, or no target
  // with a vehicle group, is what rejects it.
  read_members(e, d);
  if (!xtbl_try_read_int(&d->difficulty, e, "difficulty")) {
    msg_set("Convoy %s has no difficulty.", d->name);
    noted(e);
  }
  d->difficulty = std::clamp(d->difficulty, 0, 16);
  xtbl_try_read_int(&d->tech_reward, e, "Tech_Reward");
  // MINIMAL: the audio subsystem: the voice line ids of its tables; every radio line is -1.
  for (int32_t& line : d->radio_lines) line = -1;
  const char* type = xtbl_get_text(e, "Type");
  d->type = name_index(TYPE_NAMES, type);
  if (d->type < 0) {
    msg_set("Unable to identify type for convoy %s.", d->name);
    noted(e);
  }
  d->normal_speed = clamped_speed(e, "NormalSpeed", d->name);
  d->evade_speed = clamped_speed(e, "EvadeSpeed", d->name);
  if (const xml_node* tod = xtbl_find(e, "tod_info")) {
    xtbl_try_read_int(&d->spawn_start_time, tod, "spawn_start_time");
    xtbl_try_read_int(&d->spawn_end_time, tod, "spawn_end_time");
  }
  if (d->member_count == 0) {
    msg_set("No squads defined for convoy %s!", d->name);
    noted(e);
    return false;
  }
  for (int i = 0; i < d->member_count; ++i)
    if (d->members[i].role == CONVOY_ROLE_TARGET && d->members[i].vehicle_group) return true;
  msg_set("No target vehicles defined for convoy %s!", d->name);
  noted(e);
  return false;
}

// ---- the route ----

struct route_anchor {
  object_path_road* road;
  int node;
};

// Adds a point and returns false only when the route is full. A point within 1 m of the last one
// counts as added, so the node that two legs share is stored once and neighbouring points are
// always more than 1 m apart, which leaves no zero-length segment to place spots on.
bool route_push(object_convoy* c, const vector3& p) {
  if (c->route_count > 0 && vector3_distance_squared(c->route[c->route_count - 1], p) <= MERGE_SQUARED) return true;
  if (c->route_count >= CONVOY_ROUTE_MAX) return false;
  c->route[c->route_count++] = p;
  return true;
}

// Turns a point into a road node by rounding the position along the nearest road to a whole node.
// On a road of 5 nodes, 2.6 gives node 3, while 4.7 rounds to 5 and is clamped to the last node,
// 4. False means that no road lies within CONVOY_ROAD_RADIUS.
bool anchor_of(const vector3& point, route_anchor* out) {
  vector3 nearest;
  float param = -1.0f;
  out->road = path_road_find_near(point, false, &nearest, &param, CONVOY_ROAD_RADIUS, false, nullptr, nullptr, false);
  if (!out->road || param < 0.0f) return false;
  out->node = std::clamp(static_cast<int>(std::lround(param)), 0, out->road->node_count - 1);
  return true;
}

// The road route from one anchor's node to the next: the points the road network's route passes
// through, else the two nodes.
bool route_append_leg(object_convoy* c, const route_anchor& from, const route_anchor& to) {
  // Static to keep a large array off the stack, so this function must not run on two threads at
  // once.
  static vector3 points[ROAD_STEPS_MAX];
  const vector3 a = path_road_get_node(from.road, from.node)->position;
  const vector3 b = path_road_get_node(to.road, to.node)->position;
  const int n = nav_hooks_get().road_drive_points(a, b, points, ROAD_STEPS_MAX);
  // With no route from the road network the leg becomes a straight line between the two nodes. The
  // first of them usually merges with the point already at the end of the route.
  if (n <= 0) return route_push(c, a) && route_push(c, b);
  for (int i = 0; i < n; ++i)
    if (!route_push(c, points[i])) return false;
  return true;
}

// ---- members ----

object_squad* member_squad(const convoy_member& m) { return squad_from_handle(m.squad); }

bool squad_alive(const object_squad* s) { return s && !squad_is_dead(s); }

bool vehicle_fit(const object_squad* s) {
  level_area_hooks& hooks = level_area_hooks_get();
  level_area_vehicle v;
  if (s->vehicle == OBJECT_HANDLE_NONE || !hooks.vehicle_info(s->vehicle, &v) || v.dead) return false;
  // With a driver in place the answer rests on the driver alone: the vehicle is fit if an NPC of
  // this very squad drives it, and the condition checks below are not reached. They decide only
  // for a vehicle that has no driver, whose driver has left, or whose driver can't be looked up.
  if (!v.driver_left_time_set && v.driver != OBJECT_HANDLE_NONE) {
    level_area_character driver;
    if (hooks.character_info(v.driver, &driver)) return driver.npc && driver.squad == s->handle;
  }
  if (!hooks.vehicle_can_be_entered(s->vehicle) || v.walker) return false;
  if (v.abandon_check && v.hit_points <= v.abandon_hitpoints) return false;
  if (!v.npc_use_timer_passed) return false;
  // A tipped ground vehicle is still accepted while it moves forward at 1.0 or more; flyers skip
  // this test.
  if (!v.flyer && v.up_y < UPRIGHT && v.forward_speed < 1.0f) return false;
  if (v.on_fire && !v.no_damage) return false;
  if (v.smoking && !v.on_fire && !v.flyer) return false;
  return !v.being_destroyed && v.npc_use_timer2_passed;
}

// Despawned members count as fit without a look at their vehicle, so a convoy is not destroyed
// merely because its squads are not present in the world. A squad that is present needs a usable
// vehicle, so one on foot cannot keep the convoy going by itself.
bool member_fit(const convoy_member& m) {
  const object_squad* s = member_squad(m);
  if (!squad_alive(s)) return false;
  return squad_members_despawned(s) || vehicle_fit(s);
}

void destroy_convoy(object_convoy* c) { object_destroy(c, &world_main(), false); }

// Step 3: the members follow the lead squad.
void reorder_followers(object_convoy* c, object_handle lead) {
  level_area_hooks& hooks = level_area_hooks_get();
  // Orders are rebuilt only when the leader changes, which spares a release and a new set on each
  // pass. Whoever releases the group must set order_group to -1, as that is what makes the next
  // pass build it again.
  if (c->order_group >= 0 && hooks.order_group_leader(c->order_group) == lead) return;
  if (c->order_group >= 0) hooks.order_group_release(c->order_group);
  c->order_group = -1;
  for (const convoy_member& m : c->members) {
    if (m.squad == lead || (m.flags & CONVOY_MEMBER_LEFT) || !squad_alive(member_squad(m))) continue;
    // The first call passes -1 and the id it returns becomes the group; later calls pass that id,
    // so the followers share one group. If a call gives -1, the next member tries to start the
    // group instead.
    const int32_t id = hooks.follow_orders_create(m.squad, lead, c->order_group);
    if (c->order_group < 0) c->order_group = id;
  }
}

// Step 4: the convoy stands where its lead is.
void follow_lead(object_convoy* c, object_handle lead) {
  const object_squad* s = squad_from_handle(lead);
  level_area_vehicle v;
  // Only the position follows the lead; the orientation stays as it was. If the lead has neither a
  // known vehicle nor despawned members, the convoy stays where it is.
  if (s && s->vehicle != OBJECT_HANDLE_NONE && level_area_hooks_get().vehicle_info(s->vehicle, &v))
    c->set_transform(v.position, c->orientation, true);
  else if (s && squad_members_despawned(s))
    c->set_transform(s->position, c->orientation, true);
}

// Step 5: a member moving while the player is known to a member squad's leader.
void check_evading(object_convoy* c) {
  // The flag is a latch: this pass sets it and nothing here takes it back, so convoy_speed stays
  // at the evade speed. The two conditions may come from different members: one squad's vehicle
  // may be moving while another squad's leader knows the player.
  if (c->convoy_flags & CONVOY_EVADING) return;
  level_area_hooks& hooks = level_area_hooks_get();
  bool moving = false, known = false;
  const object_handle player = local_player_handle();
  for (const convoy_member& m : c->members) {
    const object_squad* s = member_squad(m);
    if (!s) continue;
    level_area_vehicle v;
    if (s->vehicle != OBJECT_HANDLE_NONE && hooks.vehicle_info(s->vehicle, &v) && v.speed >= EVADE_SPEED) moving = true;
    if (s->leader != OBJECT_HANDLE_NONE && player != OBJECT_HANDLE_NONE && hooks.ai_knows_enemy(s->leader, player))
      known = true;
  }
  if (moving && known) c->convoy_flags |= CONVOY_EVADING;
}

// Step 6: when no member squad is present, every member counts as in the convoy again.
void rejoin_when_none_present(object_convoy* c) {
  for (const convoy_member& m : c->members) {
    const object_squad* s = member_squad(m);
    if (s && !(squad_members_despawned(s) && (m.flags & CONVOY_MEMBER_LEFT))) return;
  }
  for (convoy_member& m : c->members) m.flags &= static_cast<uint8_t>(~CONVOY_MEMBER_LEFT);
}

// Steps 1 to 7 for one convoy; false when it was destroyed.
bool update_convoy(object_convoy* c) {
  // Covers a convoy whose properties were read but whose squads don't exist yet, since reading
  // clears CONVOY_SPAWNED. One made by convoy_create_at has already spawned and skips this.
  if (!(c->convoy_flags & CONVOY_SPAWNED) && !convoy_spawn_squads(c)) {
    destroy_convoy(c);
    return false;
  }
  int fit = 0;
  for (convoy_member& m : c->members) {
    // The slot of a dead squad is emptied but keeps its definition, and the other slots don't
    // move, so the ride_with indices of the escorts stay valid. An escort whose vehicle squad died
    // then finds no handle in that slot.
    if (m.squad != OBJECT_HANDLE_NONE && !squad_alive(member_squad(m))) {
      m.squad = OBJECT_HANDLE_NONE;
      m.ride_with = -1;
      m.flags = 0;
    }
    fit += member_fit(m);
  }
  if (fit == 0) {
    destroy_convoy(c);
    return false;
  }
  const object_handle lead = convoy_lead_squad(c);
  if (lead != OBJECT_HANDLE_NONE) {
    reorder_followers(c, lead);
    follow_lead(c, lead);
    check_evading(c);
    rejoin_when_none_present(c);
  }
  // The index reaches route_count once the last point has been passed. The activity is told before
  // the destruction, while the handle still names a live convoy, and only if this is the
  // activity's current convoy.
  if (c->route_index >= c->route_count) {
    if (activity_services_get().convoy_is_current(c->handle)) activity_services_get().convoy_arrived(c->handle);
    destroy_convoy(c);
    return false;
  }
  return true;
}

// Finds the member slot that holds a squad. The result points into the convoy's own array, so it
// must not be kept past the convoy's life. out_convoy is also written when no convoy is found, and
// then holds null.
const convoy_member* member_of(object_handle squad, object_convoy** out_convoy = nullptr) {
  if (squad == OBJECT_HANDLE_NONE) return nullptr;
  object_convoy* c = convoy_find_by_squad(squad);
  if (out_convoy) *out_convoy = c;
  if (!c) return nullptr;
  for (const convoy_member& m : c->members)
    if (m.squad == squad) return &m;
  return nullptr;
}

// Spawning step 2: n spots 20 m apart along the route, each turned along its segment.
struct convoy_spot {
  vector3 position;
  matrix33 orientation;
};

// Builds an upright orientation by ignoring the height difference. From (0, 0, 0) to (3, 5, 4) the
// flat length is 5, so forward is (0.6, 0, 0.8) and right is (0.8, 0, -0.6). Points straight above
// each other have no flat direction and give the default matrix.
matrix33 facing(const vector3& from, const vector3& to) {
  vector3 forward{to.x - from.x, 0.0f, to.z - from.z};
  const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  matrix33 m;
  if (length <= 0.0f) return m;
  m.forward = {forward.x / length, 0.0f, forward.z / length};
  m.up = {0.0f, 1.0f, 0.0f};
  m.right = {m.forward.z, 0.0f, -m.forward.x};
  return m;
}

int place_spots(object_convoy* c, int n, convoy_spot* spots) {
  // Aims at the end of the first segment; the walk below moves the index on whenever it enters a
  // new segment, so the convoy never heads for a point behind its front spot.
  c->route_index = 1;
  if (n <= 0 || c->route_count < 2) return 0;
  spots[0] = {c->route[0], facing(c->route[0], c->route[1])};
  int placed = 1;
  int segment = 0;  // from route[segment] to route[segment + 1]
  float along = 0.0f;
  while (placed < n) {
    float need = CONVOY_SPOT_SPACING;
    // Uses up one spacing, possibly over several segments. With points at 0, 30 and 100 m, the
    // second spot lies at 20 on the first segment. For the third, 10 m finish that segment and the
    // other 10 fall on the next, so the spot lies at 40 and route_index is 2. If the route ends
    // first, the smaller count returned tells the caller that the convoy doesn't fit.
    while (need > 0.0f) {
      if (segment + 1 >= c->route_count) return placed;
      const vector3 a = c->route[segment], b = c->route[segment + 1];
      const float length = std::sqrt(vector3_distance_squared(a, b));
      if (along + need <= length) {
        along += need;
        need = 0.0f;
      } else {
        need -= length - along;
        along = 0.0f;
        ++segment;
        c->route_index = segment + 1;
      }
    }
    const vector3 a = c->route[segment], b = c->route[segment + 1];
    const float length = std::sqrt(vector3_distance_squared(a, b));
    const float t = length > 0.0f ? along / length : 0.0f;
    spots[placed++] = {a + (b - a) * t, facing(a, b)};
  }
  return placed;
}

bool spawn_member(object_convoy* c, convoy_member& m, const convoy_spot& spot) {
  object_squad* s = squad_get_or_spawn(m.definition->squad, m.definition->vehicle_group, SQUAD_KIND_CONVOY,
                                       spot.position, spot.orientation, c->handle);
  if (!s) return false;
  if (c->definition->type == CONVOY_DESTROY) s->convoy_flags |= SQUAD_DESTROY_CONVOY;
  // Holds the squad for the convoy; detach_all clears this again for squads whose members are
  // present. Storing the handle below is what lets detach_all find the squad, even when a later
  // member fails to spawn.
  s->retained = true;
  s->convoy_flags |= SQUAD_CONVOY_MEMBER | SQUAD_CONVOY;
  m.squad = s->handle;
  return true;
}

object* object_named(const char* text, uint8_t type) {
  if (!text) return nullptr;
  char* end = nullptr;
  const unsigned long number = strtoul(text, &end, 0);
  // Text that is a number to its last character is taken as a handle, with 0x for hexadecimal, and
  // is never tried as a name, even if the handle has the wrong type. Something like "12ab" stops
  // early and goes on to the name search.
  if (end && *end == '\0' && end != text) {
    object* o = object_from_handle(static_cast<object_handle>(number));
    return o && o->type == type ? o : nullptr;
  }
  const world& w = world_main();
  const world_object_list& list = w.type_lists[type];
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    const char* name = object_get_name(o);
    if (name && strcasecmp(name, text) == 0) return o;
  }
  return nullptr;
}

void spawn_command() {
  if (console_current_mode() != console_mode::run || console_arg_count() < 2) {
    msg_set(
        "Usage: convoy_spawn NAME PATROL\nCreates the convoy of that definition at the patrol's start "
        "navpoint (the patrol's name or handle).\n");
    return;
  }
  const convoy_definition* d = convoy_definition_find(console_arg(0));
  object* spawn = object_named(console_arg(1), PATROL_TYPE);
  if (!d || !spawn) {
    msg_set("convoy_spawn: no convoy \"%s\" or patrol \"%s\"\n", console_arg(0), console_arg(1));
    return;
  }
  object_convoy* c = convoy_create_at(spawn, d);
  if (!c) {
    msg_set("convoy_spawn: %s\n", thread_scratch_text());
    return;
  }
  char line[256];
  int at = snprintf(line, sizeof line, "convoy_spawn: %s 0x%08x, %d route points; squads at", d->name, c->handle,
                    c->route_count);
  // snprintf returns the length it wanted, so `at` can pass the end of the line once the text is
  // cut. Testing it before each append keeps the remaining size from wrapping round to a huge
  // number.
  for (const convoy_member& m : c->members) {
    const object_squad* s = member_squad(m);
    if (s && at < static_cast<int>(sizeof line))
      at += snprintf(line + at, sizeof line - static_cast<size_t>(at), " (%.1f %.1f)",
                     static_cast<double>(s->position.x), static_cast<double>(s->position.z));
  }
  msg_set("%s\n", line);
}

}  // namespace

// ---- table ----

int convoy_table_load_from(const xml_node* table) {
  // Appends to the present definitions, so callers clear the table first. Loading stops at the
  // first element whose name can't be read, and also when the array or the string pool is full; a
  // definition that is rejected for its content is skipped and loading goes on.
  table_problems problems("convoy table", CONVOY_TABLE_FILE);
  g_problems = &problems;
  g_problem_count = 0;
  for (const xml_node* e = xml_find_child(table, "Convoy"); e; e = xml_find_next(table, e, "Convoy")) {
    char name[64];
    if (!xtbl_read_string(name, sizeof name, e, "Name")) break;
    if (g_definition_count >= CONVOY_DEFINITIONS_MAX) {
      msg_set("Out of memory in Permanent_mempool allocating convoy definition for convoy \"%s\"!", name);
      noted(e);
      break;
    }
    convoy_definition d;
    d.name = strings().intern(name);
    if (!d.name) {
      msg_set("Out of memory in Convoy String Pool for convoy \"%s\"!", name);
      noted(e);
      break;
    }
    if (read_definition(e, &d)) g_definitions[g_definition_count++] = d;
  }
  // The reporter is a local of this function, so the global pointer must not outlive it.
  g_problems = nullptr;
  // The last problem stays in the message buffer for the caller.
  if (g_problem_count > 0) problems.report();
  return g_definition_count;
}

bool convoy_table_load() {
  convoy_table_clear();
  xml_node* table = nullptr;
  if (!xtbl_open_optional(CONVOY_TABLE_FILE, &table)) return false;
  // An opened result without a table is accepted: the game then simply has no convoys. False is
  // kept for a failed open.
  if (!table) return true;
  convoy_table_load_from(table);
  xtbl_close(table);
  return true;
}

void convoy_table_clear() {
  g_definition_count = 0;
  // The definitions' names live in this pool, so both are emptied together.
  strings().reset();
}

int convoy_definition_count() { return g_definition_count; }

const convoy_definition* convoy_definition_at(int index) {
  return index >= 0 && index < g_definition_count ? &g_definitions[index] : nullptr;
}

const convoy_definition* convoy_definition_find(const char* name) {
  const int i = convoy_definition_index(name);
  return i < 0 ? nullptr : &g_definitions[i];
}

// Case is ignored, and when two definitions share a name the first one loaded wins.
int convoy_definition_index(const char* name) {
  for (int i = 0; name && i < g_definition_count; ++i)
    if (strcasecmp(g_definitions[i].name, name) == 0) return i;
  return -1;
}

// ---- the object ----

void object_convoy::release() { g_pool.release(this); }
object_convoy* convoy_from_object(object* o) { return level_object_cast(o, g_pool, CONVOY_TYPE); }
object_convoy* convoy_from_handle(object_handle handle) { return convoy_from_object(object_from_handle(handle)); }

bool object_convoy::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  // Only the definition's name and the patrol are written besides the base properties. Squads,
  // flags and progress are not, so a convoy that is read back starts its route afresh and spawns
  // its squads again.
  if (!read)
    return level_object_write_string(block, pk_convoy_def, definition ? definition->name : "") &&
           level_object_write_i32(block, pk_convoy_patrol, static_cast<int32_t>(patrol));
  flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
  for (convoy_member& m : members) m = convoy_member{};
  order_group = -1;
  convoy_flags = 0;
  // Must be zero before the route is built, because convoy_build_route takes any points present as
  // a finished route.
  route_count = route_index = 0;
  patrol = OBJECT_HANDLE_NONE;
  char name[64] = "";
  level_object_read_string(block, pk_convoy_def, name, sizeof name);
  definition = convoy_definition_find(name);
  if (!definition) {
    msg_set("convoy 0x%08x: no convoy definition \"%s\"", handle, name);
    return false;
  }
  for (int i = 0; i < definition->member_count; ++i) members[i].definition = &definition->members[i];
  level_object_read_u32(block, pk_convoy_patrol, &patrol);
  vector3 nearest;
  float param = -1.0f;
  // The stored position may lie beside the road, for example at a patrol's navpoint, so it is
  // moved to the nearest road point. Without a road in reach the read fails.
  if (!path_road_find_near(position, false, &nearest, &param, CONVOY_ROAD_RADIUS, false, nullptr, nullptr, false)) {
    msg_set("convoy 0x%08x: no road within %.0f m", handle, static_cast<double>(CONVOY_ROAD_RADIUS));
    return false;
  }
  position = nearest;
  return convoy_build_route(this);
}

void object_convoy::detach_all() {
  interface_services_get().area_map_icon_remove(handle);
  orders_drop_target(handle);
  world& w = world_main();
  for (convoy_member& m : members) {
    object_squad* s = member_squad(m);
    if (!s) continue;
    // A despawned squad has no members in the world and goes with the convoy. A squad that is
    // present lives on, merely no longer held.
    if (squad_members_despawned(s))
      object_destroy(s, &w, false);
    else
      s->retained = false;
  }
  object::detach_all();
}

void object_convoy::get_local_bbox(vector3* min, vector3* max) {
  // Only the position is taken off, not the rotation, so this box keeps the world's axes.
  get_world_bbox(min, max);
  *min = *min - position;
  *max = *max - position;
}

void object_convoy::get_world_bbox(vector3* min, vector3* max) {
  const object_squad* lead = squad_from_handle(convoy_lead_squad(this));
  level_area_vehicle v;
  // The box is that of the lead's vehicle, or a 2 m cube around the convoy's position when there
  // is no lead or its vehicle is unknown.
  if (lead && lead->vehicle != OBJECT_HANDLE_NONE && level_area_hooks_get().vehicle_info(lead->vehicle, &v)) {
    *min = v.box_min;
    *max = v.box_max;
    return;
  }
  *min = position - vector3{1.0f, 1.0f, 1.0f};
  *max = position + vector3{1.0f, 1.0f, 1.0f};
}

bool convoy_build_route(object_convoy* c) {
  if (c->route_count > 0) return true;
  const object_patrol* p = patrol_from_handle(c->patrol);
  if (!p) {
    msg_set("convoy 0x%08x: 0x%08x is no patrol", c->handle, c->patrol);
    return false;
  }
  static patrol_route walked;
  patrol_build_route_from_start(p, &walked);
  route_anchor previous{};
  int anchors = 0;
  bool cut = false;
  for (int i = 0; i < walked.count && !cut; ++i) {
    route_anchor a;
    // A patrol point with no road nearby is left out, and the next leg runs from the last point
    // that had one.
    if (!anchor_of(walked.points[i]->position, &a)) continue;
    if (anchors == 0)
      cut = !route_push(c, path_road_get_node(a.road, a.node)->position);
    else
      cut = !route_append_leg(c, previous, a);
    previous = a;
    ++anchors;
  }
  // A route that fills the array is still used, up to where it was cut; the convoy then arrives at
  // that point.
  if (cut) msg_set("convoy 0x%08x: the route is cut at %d points", c->handle, CONVOY_ROUTE_MAX);
  if (c->route_count < 2) {
    msg_set("convoy 0x%08x: no route along the roads of patrol 0x%08x", c->handle, c->patrol);
    // Back to zero, or a later call would take a single leftover point for a built route.
    c->route_count = 0;
    return false;
  }
  c->route_first = c->route[0];
  c->route_last = c->route[c->route_count - 1];
  return true;
}

bool convoy_spawn_squads(object_convoy* c) {
  if (!c->definition) return false;
  // Counts the members that need a spot of their own. The count can't pass CONVOY_MEMBERS_MAX, so
  // the arrays below are large enough.
  int n = 0;
  for (int i = 0; i < c->definition->member_count; ++i)
    n += c->members[i].definition && c->members[i].definition->role != CONVOY_ROLE_ON_FOOT_ESCORT;
  convoy_spot spots[CONVOY_MEMBERS_MAX];
  const int placed = place_spots(c, n, spots);
  if (n == 0 || placed < n) {
    msg_set("convoy 0x%08x: the route holds %d of %d spots", c->handle, placed, n);
    return false;
  }
  // Each spot's vehicle member: an escort placed at a spot rides with it.
  int spot_member[CONVOY_MEMBERS_MAX];
  // Spots are handed out from the far end, so the first vehicle in the definition stands foremost.
  // convoy_lead_squad also searches in definition order, so the lead starts at the front.
  int next = placed - 1;
  for (int i = 0; i < CONVOY_MEMBERS_MAX; ++i) {
    convoy_member& m = c->members[i];
    if (!m.definition || m.definition->role == CONVOY_ROLE_ON_FOOT_ESCORT) continue;
    spot_member[next] = i;
    if (!spawn_member(c, m, spots[next--])) return false;
  }
  next = placed - 1;
  for (convoy_member& m : c->members)
    if (m.definition && m.definition->role == CONVOY_ROLE_ON_FOOT_ESCORT) {
      // Escorts start again at the front spot and move back one vehicle each; when the vehicles
      // run out, the rest share the rearmost. With vehicles in slots 0 and 1 and three escorts,
      // the spots are 1, 0 and 0, and ride_with is 0, 1 and 1.
      const int spot = std::max(next, 0);
      if (!spawn_member(c, m, spots[spot])) return false;
      m.ride_with = spot_member[spot];
      if (next > 0) --next;
    }
  if (convoy_lead_squad(c) == OBJECT_HANDLE_NONE || !patrol_from_handle(c->patrol)) return false;
  // Set only after all members have spawned. On an earlier false both callers destroy the convoy,
  // which also lets go of the squads spawned so far.
  c->convoy_flags |= CONVOY_SPAWNED;
  return true;
}

object_convoy* convoy_create_at(object* spawn, const convoy_definition* definition) {
  const object_patrol* p = patrol_from_object(spawn);
  const navpoint* start = p ? navpoint_from_handle(p->home_target.to) : nullptr;
  if (!start || !definition) {
    msg_set("convoy: no patrol start navpoint to create \"%s\" at", definition ? definition->name : "");
    return nullptr;
  }
  prop_block block;
  const int32_t patrol = static_cast<int32_t>(spawn->handle);
  world& w = world_main();
  object_convoy* c = nullptr;
  // The object is created only if all three properties went into the block. The block is freed on
  // either path.
  if (prop_block_make_transform(start->position, &block, spawn->orientation, nullptr) &&
      prop_block_add_string(definition->name, &block, pk_convoy_def) &&
      prop_block_set_value(&block, pk_convoy_patrol.hash, &patrol, sizeof patrol))
    c = convoy_from_object(object_create(&w, object_type_id("object_convoy"), &block,
                                         zone_from_handle(spawn->handle, &w), OBJECT_HANDLE_NONE));
  prop_block_free(&block);
  if (!c) return nullptr;
  if (!convoy_spawn_squads(c)) {
    char reason[256];
    // Destroying the convoy may set the message buffer again, so the reason is copied out first
    // and put back afterwards.
    snprintf(reason, sizeof reason, "%s", thread_scratch_text());
    destroy_convoy(c);
    msg_set("%s", reason);
    return nullptr;
  }
  return c;
}

void convoys_update_pass() {
  // Handles are gathered first because an update can destroy its convoy, which would upset a walk
  // over the pool. Each one is looked up again before use, and one that no longer resolves is
  // skipped.
  object_handle handles[CONVOY_CAPACITY];
  int n = 0;
  for (object_convoy* c = g_pool.first(); c && n < CONVOY_CAPACITY; c = g_pool.next(c))
    if (c->handle != OBJECT_HANDLE_NONE && !c->is_being_destroyed()) handles[n++] = c->handle;
  for (int i = 0; i < n; ++i)
    if (object_convoy* c = convoy_from_handle(handles[i])) update_convoy(c);
}

// ---- member queries ----

object_convoy* convoy_find_by_squad(object_handle squad) {
  for (object_convoy* c = g_pool.first(); c; c = g_pool.next(c))
    for (const convoy_member& m : c->members)
      if (squad != OBJECT_HANDLE_NONE && m.squad == squad) return c;
  return nullptr;
}

int convoy_member_role(object_handle squad) {
  const convoy_member* m = member_of(squad);
  return m && m->definition ? m->definition->role : -1;
}

bool convoy_member_in_convoy(object_handle squad) {
  const convoy_member* m = member_of(squad);
  return m && !(m->flags & CONVOY_MEMBER_LEFT);
}

object_handle convoy_member_ride_squad(object_handle squad) {
  object_convoy* c = nullptr;
  const convoy_member* m = member_of(squad, &c);
  if (!m || !m->definition || m->definition->role != CONVOY_ROLE_ON_FOOT_ESCORT || m->ride_with < 0 ||
      m->ride_with >= CONVOY_MEMBERS_MAX)
    return OBJECT_HANDLE_NONE;
  // ride_with is a slot index, so this gives whatever squad the slot holds now: no handle once the
  // squad of that vehicle has died.
  return c->members[m->ride_with].squad;
}

int convoy_member_slot(object_handle squad) {
  object_convoy* c = nullptr;
  const convoy_member* m = member_of(squad, &c);
  return m ? static_cast<int>(m - c->members) : -1;
}

// The first living member that hasn't left, in definition order. When the lead dies or leaves, the
// next member takes its place without further bookkeeping, and the next pass sees the change and
// renews the follow orders.
object_handle convoy_lead_squad(const object_convoy* c) {
  if (!c) return OBJECT_HANDLE_NONE;
  for (const convoy_member& m : c->members)
    if (squad_alive(member_squad(m)) && !(m.flags & CONVOY_MEMBER_LEFT)) return m.squad;
  return OBJECT_HANDLE_NONE;
}

// Unlike the lead, the target need not be alive or still in the convoy; it is enough that its
// squad object exists.
object_handle convoy_target_squad(const object_convoy* c) {
  if (!c) return OBJECT_HANDLE_NONE;
  for (const convoy_member& m : c->members)
    if (m.definition && m.definition->role == CONVOY_ROLE_TARGET && member_squad(m)) return m.squad;
  return OBJECT_HANDLE_NONE;
}

object_handle convoy_member_squad(const object_convoy* c, int index) {
  return c && index >= 0 && index < CONVOY_MEMBERS_MAX ? c->members[index].squad : OBJECT_HANDLE_NONE;
}

int32_t convoy_follow_orders_for(object_convoy* c, object_handle squad) {
  const convoy_member* m = member_of(squad);
  if (!c || !m || !m->definition || m->definition->role == CONVOY_ROLE_ON_FOOT_ESCORT) return -1;
  level_area_hooks& hooks = level_area_hooks_get();
  if (c->order_group >= 0 && hooks.order_group_contains(c->order_group, squad)) return c->order_group;
  const object_handle lead = convoy_lead_squad(c);
  return lead == OBJECT_HANDLE_NONE ? -1 : hooks.follow_orders_create(squad, lead, -1);
}

void convoy_member_left(object_handle squad, object_convoy* c) {
  if (!c) return;
  for (convoy_member& m : c->members) {
    if (m.squad != squad || (m.flags & CONVOY_MEMBER_LEFT)) continue;
    // Set before the orders are touched, so from here on convoy_lead_squad passes over this squad.
    // The flag also makes a second call for the same squad do nothing.
    m.flags |= CONVOY_MEMBER_LEFT;
    object_squad* s = member_squad(m);
    const int32_t orders = squad_orders_id(s);
    if (orders != -1) {
      orders_free_by_id(orders);
      // The id is no longer valid once freed, so both fields that may hold it are cleared.
      if (s->override_orders == orders) s->override_orders = -1;
      if (s->orders == orders) s->orders = -1;
    } else {
      // The lead is ordered again at the next pass: the group no longer names it.
      level_area_hooks& hooks = level_area_hooks_get();
      if (c->order_group >= 0) hooks.order_group_release(c->order_group);
      c->order_group = -1;
      activity_services_get().convoy_member_left(c->handle, squad);
    }
    return;
  }
}

namespace {

// Moves the index past the first of the next three points within the radius.
void advance(object_convoy* c, const vector3& position, float radius_squared) {
  c->set_transform(position, c->orientation, false);
  // Looking three points ahead lets a vehicle that missed a point carry on: at index 4, if only
  // point 6 is in reach, the index becomes 7. The small window also keeps a route that passes near
  // itself from jumping far ahead. The index never goes back.
  for (int i = c->route_index; i < c->route_count && i < c->route_index + LOOK_AHEAD; ++i)
    if (vector3_distance_squared(position, c->route[i]) <= radius_squared) {
      c->route_index = i + 1;
      return;
    }
}

}  // namespace

// Not a plain query: it moves the convoy to the given position and can advance the route. It
// returns false once the route is used up, leaving `out` untouched.
bool convoy_next_point_close(object_convoy* c, const vector3& position, vector3* out) {
  if (!c) return false;
  advance(c, position, CLOSE_SQUARED);
  if (c->route_index >= c->route_count) return false;
  *out = c->route[c->route_index];
  return true;
}

bool convoy_next_point(object_convoy* c, const vector3& position, vector3* out) {
  if (!c || c->route_count == 0) return false;
  // Does the same with the wider radius, but past the end it keeps giving the last point, so the
  // driver has somewhere to go until the update pass sees the arrival.
  advance(c, position, NEXT_SQUARED);
  *out = c->route_index < c->route_count ? c->route[c->route_index] : c->route_last;
  return true;
}

float convoy_speed(const object_convoy* c) {
  if (!c || !c->definition) return CONVOY_SPEED_MIN;
  // An alert raises the convoy to its evade speed only while it lasts, whereas CONVOY_EVADING has
  // a lasting effect.
  return (c->convoy_flags & CONVOY_EVADING) || alert_level() > 0 ? c->definition->evade_speed
                                                                 : c->definition->normal_speed;
}

int convoy_table_problems() { return g_problem_count; }

bool convoy_table_check_register() {
  return table_check_register(CONVOY_TABLE_FILE, [](const xml_node* table, const char* label) {
    // The members name squads and vehicle groups: their tables are read from the table's folder.
    char folder[512];
    // Keeps the path up to and including its last slash: "data/convoy.xtbl" gives "data/", and a
    // bare file name gives an empty folder.
    snprintf(folder, sizeof folder, "%s", label ? label : "");
    char* slash = strrchr(folder, '/');
    if (slash)
      slash[1] = '\0';
    else
      folder[0] = '\0';
    // Has to come before the convoy table, because read_member looks up squads and vehicle groups
    // by name and would reject the members otherwise.
    squad_tables_load(folder);
    convoy_table_clear();
    convoy_table_load_from(table);
    const int problems = g_problem_count;
    // The check leaves no definitions behind; any that were loaded before it are gone as well.
    convoy_table_clear();
    return problems == 0;
  });
}

bool convoy_console_register() {
  // An existing command counts as success, so registering twice does no harm.
  return console_find("convoy_spawn") ||
         console_command_create("convoy_spawn", "convoy_spawn NAME PATROL", 0, spawn_command);
}

bool convoy_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<object_convoy, CONVOY_CAPACITY>::BYTES);
}
