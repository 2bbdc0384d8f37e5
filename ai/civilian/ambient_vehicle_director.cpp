/*
 * Runs one small car scene at a time around the local player. On each elapsed tick
 * ambient_vehicle_director_frame() calls the update, which cancels the scene on an alert or
 * mission, watches a running one through monitor(), or draws a new kind and passes it to the
 * matching try_ function. Those functions search the world's type lists first, and call
 * start_event() and assign() when every member has been found. The director and the ambient
 * actions communicate through the task in each NPC's AI record, while g_director keeps the roles
 * it handed out for comparison. ambient_vehicle_director_reset() has to arm the timers before the
 * frame call does anything.
 */
#include "ai/civilian/ambient_vehicle_director.h"

#include <cmath>
#include <cstring>

#include "ai/campaign/alert_level.h"
#include "ai/civilian/roaming.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_helpers.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/behaviour_counts.h"
#include "ai/planner/planner.h"
#include "ai/population/navpoint_regions.h"
#include "ai/vehicle_use_rules.h"
#include "base/clock.h"
#include "base/random.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/vehicle_contact.h"
#include "services/script_services.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/population.h"
#include "world/level_objects/safehouse.h"
#include "world/level_objects/spawn_node_hooks.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/world.h"

namespace {

// The director draws from a generator of its own (seeded from the game clock at each level start),
// so that its ticks leave the game's stream, and with it every other system's draws, as they were.
constexpr uint32_t DIRECTOR_SEED = 0x5eed0a11u;
mt_random_generator g_rng;

int32_t draw_range(int32_t min, int32_t max) { return mt_random_int_range(g_rng, min, max); }

void timer_set_random(timestamp& t, int32_t min_ms, int32_t max_ms) { timestamp_set(t, draw_range(min_ms, max_ms)); }

// Indexed by a draw from 0 to 3 in the update. Each entry is the main role of its scene and also
// serves as the event kind.
constexpr int EVENT_KINDS[4] = {AMBIENT_ROLE_TAKE_VEHICLE, AMBIENT_ROLE_PARK_VEHICLE, AMBIENT_ROLE_PICK_UP_DRIVER,
                                AMBIENT_ROLE_DROP_OFF_DRIVER};
constexpr int TEAM_KORRID = 0;
constexpr int TEAM_CIVILIAN = 2;
// With the driver added, a pick-up group reaches six members, so AMBIENT_GROUP_MAX must not be
// smaller than that.
constexpr int FREE_SEATS_MAX = 5;

ambient_vehicle_director_state g_director;

// The zero vector returned without a player is also a valid place, so callers must read *has
// before using the result.
vector3 player_position(bool* has) {
  const player* p = local_player_get();
  *has = p != nullptr;
  return p ? p->position : vector3{0.0f, 0.0f, 0.0f};
}

// Every object of a type list, in list order.
template <typename Visit>
void each_of_type(uint8_t type, Visit&& visit) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[type];
  for (int i = 0; i < list.count; ++i) {
    // Empty slots and objects being destroyed are passed over. The visitor cannot stop the walk,
    // which is why visitors that fill an array test its capacity on every call.
    object* o = w.objects[list.items[i]];
    if (o && !o->is_being_destroyed()) visit(o);
  }
}

bool is_automobile(const object* o) {
  return o && o->type == OBJECT_TYPE_VEHICLE && o->subtype == VEHICLE_SUBTYPE_AUTOMOBILE;
}

int occupant_count(const vehicle* v) {
  int n = 0;
  for (object_handle h : v->seat_occupants) n += h != OBJECT_HANDLE_NONE ? 1 : 0;
  return n;
}

// The occupant of the lowest seat key, or null.
human* first_occupant(const vehicle* v) {
  // Stops at the first seat that holds a handle, even if that handle gives no human; later seats
  // are not tried.
  for (object_handle h : v->seat_occupants)
    if (h != OBJECT_HANDLE_NONE) return human_from_handle(h);
  return nullptr;
}

// The -1 stands for a null NPC or one without an AI record, which keeps such an NPC from passing
// as free.
int32_t role_of(npc* n) {
  const ambient_vehicle_task* t = ambient_vehicle_task_of(n);
  return t ? t->role : -1;
}

// An NPC released from an earlier scene keeps the role AMBIENT_ROLE_RELEASED, so it fails this
// test and is not chosen again on that account.
bool free_npc(npc* n) { return role_of(n) == AMBIENT_ROLE_NONE; }

bool vehicle_ambient_traffic(const vehicle* v) {
  const ai_vehicle_status* s = ai_vehicle_status_find(v->handle);
  return s && s->ambient_traffic;
}

// The driver's occupancy slot is leaving.
bool driver_leaving(const vehicle* v) {
  // The test against OBJECT_HANDLE_NONE keeps an empty slot from matching a car that has no
  // driver.
  for (const vehicle_occupant& o : v->interaction.occupants)
    if (o.human == v->driver_handle && o.human != OBJECT_HANDLE_NONE) return o.role == OCCUPANT_LEAVING;
  return false;
}

// The state bits, the zone-data handle byte and a safehouse parent.
bool node_usable(const object_vehicle_spawn_node* node) {
  if (node->flags & AMBIENT_NODE_EXCLUDED_BITS) return false;
  // Takes bits 16 to 23 of the handle. A handle of 0x00850012 gives 0x85, or 133, and the node is
  // refused; 0x00050012 gives 5 and passes.
  if (((node->handle >> 16) & 0xff) >= 128) return false;
  object* parent = object_from_handle(node->parent_handle);
  return !(parent && parent->type == SAFEHOUSE_TYPE);
}

bool group_lists_type(const object_vehicle_spawn_node* node, const vehicle* car) {
  return car->info && vehicle_group_has_type(node->group, car->info->name);
}

// Forgets the scene but leaves the members' tasks and the timers alone. Ending a scene whose
// members still hold tasks is the work of cancel().
void clear_state() {
  g_director.event_kind = -1;
  g_director.second_role = -1;
  g_director.second_required = false;
  g_director.participant_count = 0;
}

// The members are released before the state is cleared, since clearing sets the count to zero and
// would lose them. Members that monitor() has already dropped in the same pass are released again,
// which restarts their cool-down.
void cancel() {
  for (int i = 0; i < g_director.participant_count; ++i)
    if (npc* n = npc_from_handle(g_director.participants[i].npc)) ambient_vehicle_task_release(n);
  clear_state();
}

// Works in two passes: the first judges each member and counts those still in a main or second
// role, the second removes the dropped ones. The decision to cancel lies between them, while all
// members are still listed.
void monitor() {
  int main_count = 0, second_count = 0;
  for (int i = 0; i < g_director.participant_count; ++i) {
    ambient_participant& p = g_director.participants[i];
    if (p.state == AMBIENT_ROLE_RELEASED) continue;
    npc* n = npc_from_handle(p.npc);
    ambient_vehicle_task* t = ambient_vehicle_task_of(n);
    // No task means that the NPC or its AI record is gone, so there is nothing to release but the
    // entry itself. A task that is found proves both pointers non-null for the lines below.
    if (!t) {
      p.state = AMBIENT_ROLE_RELEASED;
      continue;
    }
    // The role in the task is compared with the one the director assigned, so a member whose task
    // was released or given another role elsewhere drops out here. An elapsed role timer does the
    // same for one that takes too long.
    const bool broken =
        n->is_dead() || t->role != p.state || (timestamp_valid(t->role_timer) && timestamp_elapsed(t->role_timer));
    if (!broken && t->role == g_director.event_kind) {
      ++main_count;
    } else if (!broken && t->role == g_director.second_role) {
      ++second_count;
    } else {
      p.state = AMBIENT_ROLE_RELEASED;
      ambient_vehicle_task_release(n);
    }
  }
  // Without a main role the scene ends for everybody. In a pick-up with two passengers, losing one
  // leaves second_count at 1 and the scene goes on; losing both cancels it and releases the driver
  // too. A drop-off goes on with no passengers left.
  if (main_count == 0 || (g_director.second_required && second_count == 0)) {
    cancel();
    return;
  }
  // Fills each gap with the last entry and does not advance, so that the moved entry is examined
  // as well. With B dropped, A, B, C becomes A, C.
  for (int i = 0; i < g_director.participant_count;) {
    if (g_director.participants[i].state == AMBIENT_ROLE_RELEASED)
      g_director.participants[i] = g_director.participants[--g_director.participant_count];
    else
      ++i;
  }
  if (g_director.participant_count == 0) cancel();
}

// The part of a task that can differ between members of one scene; the car and the group are
// passed to assign() separately.
struct member_task {
  int32_t role;
  object_handle target;
  vector3 target_position;
};

// Empties the participant list, so it has to run before the first assign() of a scene.
void start_event(int kind, int second_role, bool required) {
  g_director.event_kind = kind;
  g_director.second_role = second_role;
  g_director.second_required = required;
  g_director.participant_count = 0;
}

void assign(npc* n, object_handle car, const member_task& m, const object_handle* group, int count) {
  ambient_vehicle_task* t = ambient_vehicle_task_of(n);
  if (!t) return;
  *t = ambient_vehicle_task{};
  t->vehicle = car;
  t->target = m.target;
  t->target_position = m.target_position;
  // Comes after the task was reset, because the length of the timer depends on whether role_timer
  // is already valid.
  ambient_vehicle_task_start_timer(t);
  t->role = m.role;
  if (g_director.participant_count < AMBIENT_GROUP_MAX)
    g_director.participants[g_director.participant_count++] = {n->handle, m.role};
  ambient_vehicle_task_set_companions(t, n->handle, group, count);
  // The NPC's present plan was made without this task, so the planner is asked for a new one.
  ai_planner_request_replan(&n->ai_info->planner);
}

// The occupants in seat order; false when a seat holds a human that is not an NPC.
bool seat_group(const vehicle* car, object_handle* group, int* count) {
  *count = 0;
  // Bounded by both the group array and the seat array. When the function answers false the group
  // is partly filled and must not be used.
  for (int seat = 0; seat < AMBIENT_GROUP_MAX && seat < VEHICLE_SEAT_KEYS; ++seat) {
    const object_handle h = car->seat_occupants[seat];
    if (h == OBJECT_HANDLE_NONE) continue;
    if (!npc_from_handle(h)) return false;
    group[(*count)++] = h;
  }
  return true;
}

npc* find_taker_in_world(const vehicle* car) {
  npc* best = nullptr;
  float best_d = AMBIENT_TAKER_SQUARED;
  each_of_type(OBJECT_TYPE_HUMAN, [&](object* o) {
    npc* n = object_as_npc(o);
    if (!n || !ambient_npc_is_pedestrian(n) || ambient_npc_is_rider(n) || !free_npc(n)) return;
    if (n->ai_info->squad != OBJECT_HANDLE_NONE) return;
    const vector3 away = n->position - car->position;
    const float d = vector3_length_squared(away);
    // best_d is both the limit and the best distance so far: after a hit at 6 m it is 36, and a
    // pedestrian at 8 m (64) is refused. The zero test protects the division by the square root
    // below.
    if (d == 0.0f || d > best_d) return;
    // Positive when the pedestrian looks away from the car. Standing 5 m along +z from it, one
    // facing +z gives 1 and passes, one facing -z gives -1 and is refused.
    if (!(vector3_dot(n->orientation.forward, away * (1.0f / std::sqrt(d))) > 0.0f)) return;
    best_d = d;
    best = n;
  });
  return best;
}

// Gathers the empty cars still standing at their spawn nodes near the player, then tries them in
// random order until one has a pedestrian to take it.
bool try_take_vehicle(const vector3& player_at) {
  vehicle* cars[AMBIENT_CANDIDATE_CARS];
  int count = 0;
  const spawn_node_hooks& hooks = spawn_node_hooks_get();
  const object_handle last = hooks.player_last_vehicle ? hooks.player_last_vehicle() : OBJECT_HANDLE_NONE;
  each_of_type(VEHICLE_SPAWN_NODE_TYPE, [&](object* o) {
    auto* node = static_cast<object_vehicle_spawn_node*>(o);
    if (count >= AMBIENT_CANDIDATE_CARS || !node_usable(node)) return;
    if (vector3_distance_squared(node->position, player_at) > AMBIENT_NEAR_PLAYER_SQUARED) return;
    vehicle* car = vehicle_from_handle(node->vehicle);
    if (!car || !is_automobile(car) || car->handle == last || car->is_dead() || !car->info) return;
    if (car->info->default_team != TEAM_CIVILIAN && car->info->default_team != TEAM_KORRID) return;
    // Both records must be empty, as the interaction list also has entries for people who are
    // still leaving.
    if (occupant_count(car) > 0 || car->interaction.occupant_count > 0) return;
    if (vector3_distance_squared(car->position, node->position) > AMBIENT_PARKED_SQUARED) return;
    cars[count++] = car;
  });
  while (count > 0) {
    const int i = count == 1 ? 0 : draw_range(0, count - 1);
    vehicle* car = cars[i];
    // The last car takes the place of the drawn one, so no entry is tried twice and the loop ends
    // after at most count draws.
    cars[i] = cars[--count];
    npc* taker = find_taker_in_world(car);
    if (!taker) continue;
    start_event(AMBIENT_ROLE_TAKE_VEHICLE, -1, false);
    const object_handle group[1] = {taker->handle};
    assign(taker, car->handle, {AMBIENT_ROLE_TAKE_VEHICLE, OBJECT_HANDLE_NONE, {}}, group, 1);
    return true;
  }
  return false;
}

// The nearest automobile within `best_d` of the player that passes the test (ties to the later).
template <typename Test>
vehicle* nearest_car(const vector3& player_at, float best_d, Test&& test) {
  vehicle* best = nullptr;
  each_of_type(OBJECT_TYPE_VEHICLE, [&](object* o) {
    if (!is_automobile(o)) return;
    vehicle* car = static_cast<vehicle*>(o);
    const float d = vector3_distance_squared(car->position, player_at);
    // The caller's test comes last, so its lookups are spent on living cars no farther away than
    // the best so far.
    if (d > best_d || car->is_dead() || !test(car)) return;
    best_d = d;
    best = car;
  });
  return best;
}

vehicle* park_car(const vector3& player_at) {
  return nearest_car(player_at, AMBIENT_NEAR_PLAYER_SQUARED, [](vehicle* c) {
    npc* first = object_as_npc(first_occupant(c));
    return first && free_npc(first);
  });
}

// Settles on one car before looking at nodes. If that car has no suitable node the attempt fails,
// without trying the next nearest car.
bool try_park(const vector3& player_at) {
  vehicle* car = park_car(player_at);
  if (!car) return false;
  object_vehicle_spawn_node* nodes[AMBIENT_PARKING_NODES];
  int count = 0;
  each_of_type(VEHICLE_SPAWN_NODE_TYPE, [&](object* o) {
    auto* node = static_cast<object_vehicle_spawn_node*>(o);
    if (count >= AMBIENT_PARKING_NODES || !node_usable(node) || !group_lists_type(node, car)) return;
    const vehicle* parked = vehicle_from_handle(node->vehicle);
    // A node counts as occupied while its own car stands within 10 m of it; the limit is shared
    // with the taker search.
    if (parked && vector3_distance_squared(parked->position, node->position) <= AMBIENT_TAKER_SQUARED) return;
    const vector3 to = node->position - car->position;
    const float d = vector3_length_squared(to);
    // Accepts nodes 10 to 50 m from the car. The lower bound also keeps d away from zero for the
    // division below, and the navpoint search runs just for nodes in range.
    if (d < 100.0f || d > 2500.0f || !point_near_free_navpoint(node->position)) return;
    if (vector3_dot(car->orientation.forward, to * (1.0f / std::sqrt(d))) < 0.0f) return;
    nodes[count++] = node;
  });
  if (count == 0) return false;
  object_handle group[AMBIENT_GROUP_MAX];
  int members = 0;
  if (!seat_group(car, group, &members) || members == 0) return false;
  const object_vehicle_spawn_node* node = nodes[count == 1 ? 0 : draw_range(0, count - 1)];
  start_event(AMBIENT_ROLE_PARK_VEHICLE, -1, false);
  // Every occupant gets the main role, so monitor() keeps the scene going as long as one of them
  // is still at it.
  for (int i = 0; i < members; ++i)
    assign(npc_from_handle(group[i]), car->handle, {AMBIENT_ROLE_PARK_VEHICLE, node->handle, node->position}, group,
           members);
  return true;
}

int free_seats(const vehicle* car) { return vehicle_get_seat_count(car) - occupant_count(car); }

bool try_pick_up(const vector3& player_at) {
  vehicle* car = nearest_car(player_at, AMBIENT_NEAR_PLAYER_SQUARED, [](vehicle* c) {
    if (!vehicle_ambient_traffic(c) || occupant_count(c) == 0 || free_seats(c) <= 0 || driver_leaving(c)) return false;
    npc* driver = npc_from_handle(c->driver_handle);
    return driver && free_npc(driver) && !point_near_road_junction(c->position);
  });
  if (!car) return false;
  npc* riders[AMBIENT_RIDERS_MAX];
  int count = 0;
  each_of_type(OBJECT_TYPE_HUMAN, [&](object* o) {
    npc* n = object_as_npc(o);
    if (!n || count >= AMBIENT_RIDERS_MAX || !ambient_npc_is_pedestrian(n) || !free_npc(n)) return;
    // The height limit works apart from the 15 m radius: somebody 6 m above the car on a bridge is
    // near enough but is still left out.
    if (n->vehicle_handle != OBJECT_HANDLE_NONE || std::fabs(n->position.y - car->position.y) > AMBIENT_RIDER_HEIGHT)
      return;
    if (vector3_distance_squared(n->position, car->position) <= AMBIENT_RIDER_SQUARED) riders[count++] = n;
  });
  if (count == 0) return false;
  int seats = free_seats(car);
  seats = seats < 1 ? 1 : (seats > FREE_SEATS_MAX ? FREE_SEATS_MAX : seats);
  // Drops the farthest candidate until the rest fit. With seven pedestrians and three free seats,
  // four rounds leave the three nearest.
  while (count > seats) {
    int far = 0;
    for (int i = 1; i < count; ++i)
      if (vector3_distance_squared(riders[i]->position, car->position) >
          vector3_distance_squared(riders[far]->position, car->position))
        far = i;
    riders[far] = riders[--count];
  }
  object_handle group[AMBIENT_GROUP_MAX];
  for (int i = 0; i < count; ++i) group[i] = riders[i]->handle;
  // The driver goes in last, at index count, and the loop below relies on that to tell the
  // driver's role from the passengers'.
  group[count] = car->driver_handle;
  const int members = count + 1;
  start_event(AMBIENT_ROLE_PICK_UP_DRIVER, AMBIENT_ROLE_PICK_UP_PASSENGER, true);
  for (int i = 0; i < members; ++i) {
    const int32_t role = i == count ? AMBIENT_ROLE_PICK_UP_DRIVER : AMBIENT_ROLE_PICK_UP_PASSENGER;
    assign(npc_from_handle(group[i]), car->handle, {role, OBJECT_HANDLE_NONE, {}}, group, members);
  }
  return true;
}

bool try_drop_off(const vector3& player_at) {
  vehicle* car = nearest_car(player_at, AMBIENT_DROP_OFF_SQUARED, [](vehicle* c) {
    if (!vehicle_ambient_traffic(c) || occupant_count(c) < 2) return false;
    npc* first = object_as_npc(first_occupant(c));
    // Tests the occupant of the lowest taken seat, who becomes group[0] below and so receives the
    // driver's role.
    return first && ambient_npc_is_pedestrian(first) && free_npc(first) && !point_near_road_junction(c->position);
  });
  if (!car) return false;
  const navpoint* spot = navpoint_nearest_free(car->position, AMBIENT_DROP_NAVPOINT_RADIUS);
  if (!spot) return false;
  object_handle group[AMBIENT_GROUP_MAX];
  int members = 0;
  if (!seat_group(car, group, &members) || members < 2) return false;
  start_event(AMBIENT_ROLE_DROP_OFF_DRIVER, AMBIENT_ROLE_DROP_OFF_PASSENGER, false);
  for (int i = 0; i < members; ++i) {
    // All members share the navpoint as target, but the driver's position is where the car is now.
    // The drive speed for that task is therefore 5 while the car is within 20 m of this place.
    const member_task m = i == 0 ? member_task{AMBIENT_ROLE_DROP_OFF_DRIVER, spot->handle, car->position}
                                 : member_task{AMBIENT_ROLE_DROP_OFF_PASSENGER, spot->handle, spot->position};
    assign(npc_from_handle(group[i]), car->handle, m, group, members);
  }
  return true;
}

}  // namespace

ambient_vehicle_director_state& ambient_vehicle_director() { return g_director; }

npc* ambient_vehicle_find_taker(const vehicle* car) { return car ? find_taker_in_world(car) : nullptr; }
vehicle* ambient_vehicle_park_car(const vector3& player) { return park_car(player); }

void ambient_vehicle_director_reset() {
  // Seeding comes before the timers, which already draw from this generator.
  g_rng.seed_with(DIRECTOR_SEED ^ game_clock_ms());
  clear_state();
  timer_set_random(g_director.tick_timer, AMBIENT_TICK_MIN_MS, AMBIENT_TICK_MAX_MS);
  timer_set_random(g_director.cooldown_pass_timer, AMBIENT_COOLDOWN_PASS_MIN_MS, AMBIENT_COOLDOWN_PASS_MAX_MS);
  timestamp_set(g_director.next_event_timer, AMBIENT_NEXT_EVENT_MS);
}

void ambient_vehicle_director_frame() {
  // A timer that is not valid stops the director altogether until a reset arms it.
  if (!timestamp_valid(g_director.tick_timer) || !timestamp_elapsed(g_director.tick_timer)) return;
  timer_set_random(g_director.tick_timer, AMBIENT_TICK_MIN_MS, AMBIENT_TICK_MAX_MS);
  ambient_vehicle_director_update();
  ambient_vehicle_cooldown_pass();
}

bool ambient_vehicle_event_running() {
  const int k = g_director.event_kind;
  return k == AMBIENT_ROLE_TAKE_VEHICLE || k == AMBIENT_ROLE_PARK_VEHICLE || k == AMBIENT_ROLE_PICK_UP_DRIVER ||
         k == AMBIENT_ROLE_DROP_OFF_DRIVER;
}

void ambient_vehicle_next_event_arm() { timestamp_set(g_director.next_event_timer, AMBIENT_NEXT_EVENT_MS); }

void ambient_vehicle_director_update() {
  const bool mission = script_services_get().mission_running && script_services_get().mission_running();
  // The mission hook is optional; when it is not set, no mission is taken to be running.
  if (alert_level_get() > 0 || mission) {
    if (g_director.event_kind != -1) cancel();
    return;
  }
  if (g_director.participant_count > 0 && ambient_vehicle_event_running()) {
    monitor();
    return;
  }
  clear_state();
  // The timer is not armed again here, so a draw that finds nobody is followed by another draw on
  // the next tick.
  if (!timestamp_valid(g_director.next_event_timer) || !timestamp_elapsed(g_director.next_event_timer)) return;
  ambient_vehicle_event_try(EVENT_KINDS[draw_range(0, 3)]);
}

// Checks neither the timer nor the alert level, and clears the state without releasing members. It
// must therefore be called with no scene running, as the update does.
bool ambient_vehicle_event_try(int kind) {
  clear_state();
  bool has_player = false;
  const vector3 at = player_position(&has_player);
  if (!has_player) return false;
  bool started = false;
  switch (kind) {
    case AMBIENT_ROLE_TAKE_VEHICLE: started = try_take_vehicle(at); break;
    case AMBIENT_ROLE_PARK_VEHICLE: started = try_park(at); break;
    case AMBIENT_ROLE_PICK_UP_DRIVER: started = try_pick_up(at); break;
    case AMBIENT_ROLE_DROP_OFF_DRIVER: started = try_drop_off(at); break;
    default: break;
  }
  if (!started) clear_state();
  if (started) ai_behaviour_count_director_scene();
  return started;
}

void ambient_vehicle_cooldown_pass() {
  if (!timestamp_valid(g_director.cooldown_pass_timer) || !timestamp_elapsed(g_director.cooldown_pass_timer)) return;
  timer_set_random(g_director.cooldown_pass_timer, AMBIENT_COOLDOWN_PASS_MIN_MS, AMBIENT_COOLDOWN_PASS_MAX_MS);
  each_of_type(OBJECT_TYPE_HUMAN, [](object* o) {
    npc* n = object_as_npc(o);
    const ambient_vehicle_task* t = ambient_vehicle_task_of(n);
    if (!t || !ambient_npc_is_pedestrian(n) || t->role != AMBIENT_ROLE_RELEASED) return;
    if (!timestamp_valid(t->cooldown_timer) || !timestamp_elapsed(t->cooldown_timer)) return;
    // The role stays released, so later passes come back to the same NPC; one whose despawn is
    // blocked now gets the flag once the block is lifted.
    if (!ai_npc_flag_get(n, AI_NF_DESPAWN_BLOCKED)) ai_npc_flag_set(n, AI_NF_IDLE_DESPAWN_ALLOWED, true);
  });
}

// Points into the NPC's own AI record, so the pointer must not outlive it. Null covers both a null
// NPC and a missing record, and callers use it as their check for both.
ambient_vehicle_task* ambient_vehicle_task_of(npc* n) { return n && n->ai_info ? &n->ai_info->ambient_task : nullptr; }

void ambient_vehicle_task_release(npc* n) {
  ambient_vehicle_task* t = ambient_vehicle_task_of(n);
  if (!t) return;
  *t = ambient_vehicle_task{};
  // Set after the reset, which wipes the car, the target, the companions and the role timer. This
  // role is also what the cool-down pass looks for.
  t->role = AMBIENT_ROLE_RELEASED;
  timestamp_set(t->cooldown_timer, AMBIENT_RELEASE_COOLDOWN_MS);
}

void ambient_vehicle_task_start_timer(ambient_vehicle_task* t) {
  if (!t) return;
  // A timer not yet valid gets 6 s; calling this again on a valid one, even if it has elapsed,
  // gives 20 s from now.
  timestamp_set(t->role_timer, timestamp_valid(t->role_timer) ? AMBIENT_ROLE_TIMER_MS : AMBIENT_ROLE_TIMER_FIRST_MS);
}

float ambient_vehicle_task_drive_speed(const ambient_vehicle_task* t, const object* car) {
  if (!t || !car) return 9.0f;
  // At 15 m from the target the square is 225 and the speed is 5; at exactly 20 m it is still 9.
  return vector3_distance_squared(car->position, t->target_position) < 400.0f ? 5.0f : 9.0f;
}

void ambient_vehicle_task_set_companions(ambient_vehicle_task* t, object_handle self, const object_handle* group,
                                         int count) {
  if (!t) return;
  t->companion_count = 0;
  // Leaves out the NPC itself: for the group A, B, C and self B the companions are A and C.
  // Handles beyond AMBIENT_COMPANIONS_MAX are dropped.
  for (int i = 0; i < count && t->companion_count < AMBIENT_COMPANIONS_MAX; ++i)
    if (group[i] != self) t->companions[t->companion_count++] = group[i];
}

bool ambient_npc_is_pedestrian(const npc* n) {
  return n && ((n->npc_flags[0] & NPC_F0_AMBIENT_PEDESTRIAN) ||
               (n->ai_info && (n->ai_info->pedestrian.flags & AI_PED_AMBIENT)));
}

bool ambient_npc_is_rider(const npc* n) {
  return n && n->ai_info && (n->ai_info->pedestrian.flags & AI_PED_VEHICLE_RIDER);
}

bool point_near_road_junction(const vector3& point) {
  // Looks at the junctions of the nearest road alone, and answers false when no road is found
  // within the radius.
  const object_path_road* r = path_road_find_nearest(point, false, AMBIENT_JUNCTION_RADIUS);
  if (!r) return false;
  for (int j = 0; j < r->junction_count; ++j) {
    const path_road_node* node = path_road_get_node(r, r->junctions[j].node_a);
    if (node && vector3_distance_squared(node->position, point) < AMBIENT_JUNCTION_RADIUS * AMBIENT_JUNCTION_RADIUS)
      return true;
  }
  return false;
}

bool point_near_free_navpoint(const vector3& point) {
  return navpoint_nearest_free(point, AMBIENT_FREE_NAVPOINT_RADIUS) != nullptr;
}

npc* object_as_npc(object* o) { return ai_npc_of(o); }

int navpoint_query_sphere(const vector3& centre, float radius, object_handle* out, int capacity,
                          bool (*filter)(object* navpoint, int32_t reserved, void* user), void* user) {
  return navpoints_in_sphere(centre, radius, out, capacity, filter, user);
}
