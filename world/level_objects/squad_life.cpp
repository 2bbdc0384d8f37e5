/*
 * Carries squads through their two states: virtual, where the squad object alone travels as its
 * orders say, and spawned, where it has characters and perhaps a vehicle. squad_virtual_update
 * moves a virtual squad until squad_should_spawn accepts it; squad_spawn then makes the vehicle
 * first and the members second, and squad_despawn_members turns the squad back. SQUAD_VIRTUAL,
 * member_count and spawn_status hold the state and have to agree, because the tests for both
 * directions read them. While members live, squad_sync_to_leader draws the squad object after its
 * leader, except between squad_place_at and squad_relocate, when the squad's new place leads and
 * the members follow.
 */
#include "world/level_objects/squad_life.h"

#include <cmath>

#include "base/random.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/patrol.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/player_services.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr float ARRIVE_RADIUS = 5.0f;
constexpr float PATROL_RADIUS = 2.0f;
constexpr float AHEAD_DISTANCE = 225.0f;
constexpr float PLACE_SPEED = 30.0f;

// True just while squads_spawn_near_player runs. The spawn requests copy it into bit 23 of the
// vehicle's second flag word and bit 8 of the characters' third, so what that pass makes can be
// told apart.
bool g_spawn_pass_marker = false;

bool finite(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float length(const vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float distance_squared(const vector3& a, const vector3& b) {
  const vector3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}
float horizontal_distance_squared(const vector3& a, const vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

const object* local_player_object() { return object_from_handle(local_player_handle()); }

// Without a local player nothing counts as near, so callers need no test of their own. A point
// exactly at the range is inside.
bool player_within(const vector3& p, float range) {
  const object* pl = local_player_object();
  return pl && distance_squared(pl->position, p) <= range * range;
}

int subtype_count(uint8_t subtype) { return world_main().subtype_lists[subtype].count; }

constexpr uint8_t SUBTYPE_AUTOMOBILE = 4;

// An orientation whose forward axis is the horizontal direction `d` (unchanged when it has none).
bool facing(const vector3& d, matrix33* out) {
  // Height is ignored: d = (3, 5, 4) has h = 5 and gives forward (0.6, 0, 0.8) and right (0.8, 0,
  // -0.6).
  const float h = std::sqrt(d.x * d.x + d.z * d.z);
  // The false return leaves *out alone, so callers load it with the orientation to fall back on.
  if (h <= 0.0f) return false;
  out->forward = vector3{d.x / h, 0.0f, d.z / h};
  out->up = vector3{0.0f, 1.0f, 0.0f};
  out->right = vector3{out->forward.z, 0.0f, -out->forward.x};
  return true;
}

const orders* orders_of(const object_squad* s) { return squad_get_orders(s); }

// The handle may name an object of another type, so the type is checked too; callers treat null as
// having no node.
object* spawn_node_of(const object_squad* s) {
  object* node = object_from_handle(s->node_handle);
  return node && node->type == SQUAD_SPAWN_NODE_TYPE ? node : nullptr;
}

int move_straight(object_squad* s, float dt) {
  const orders* o = orders_of(s);
  return o ? squad_move_toward(s, o->position, ARRIVE_RADIUS, false, 0.0f, dt) : SQUAD_MOVE_FAILED;
}

void move_to_spawn_node(object_squad* s, float dt) {
  if (const object* node = spawn_node_of(s)) squad_move_toward(s, node->position, ARRIVE_RADIUS, false, 0.0f, dt);
}

void move_by_road(object_squad* s, float dt) {
  const orders* o = orders_of(s);
  if (!o) return;
  // A new search is made only when no points are left, so a route is followed to its end even if
  // the orders' position changes meanwhile.
  if (s->road_path_count == 0) {
    if (distance_squared(s->position, o->position) <= ARRIVE_RADIUS * ARRIVE_RADIUS ||
        !squad_object_hooks_get().road_route(s->position, o->position, s->road_path, SQUAD_ROAD_PATH_MAX,
                                             &s->road_path_count)) {
      // The search may have written a count before it failed; zero makes sure that no half-filled
      // path is followed and that the next update searches again.
      s->road_path_count = 0;
      move_straight(s, dt);
      return;
    }
  }
  // Leading points already reached are dropped.
  int first = 0;
  // With 4 points and the first two within 5 m, first becomes 2; points 2 and 3 move to places 0
  // and 1, the count drops to 2 and the squad heads for place 0.
  while (first < s->road_path_count &&
         distance_squared(s->position, s->road_path[first]) <= ARRIVE_RADIUS * ARRIVE_RADIUS)
    ++first;
  for (int i = first; i < s->road_path_count; ++i) s->road_path[i - first] = s->road_path[i];
  s->road_path_count -= first;
  // A last remaining point is not steered for: the squad goes straight to the orders' position.
  // The point stays in the path until it is reached, which holds off another search.
  if (s->road_path_count < 2) {
    move_straight(s, dt);
    return;
  }
  squad_move_toward(s, s->road_path[0], ARRIVE_RADIUS, false, 0.0f, dt);
}

void move_home(object_squad* s, float dt) {
  const object* node = spawn_node_of(s);
  // Close to its node the squad snaps onto it and takes its orientation. Bits 13 and 14 of the
  // first human flag word prevent this, and such a squad keeps heading for the orders' position,
  // as does one still far away.
  if (node && !(s->human_flags[0] & 0x6000u) &&
      distance_squared(s->position, node->position) <= ARRIVE_RADIUS * ARRIVE_RADIUS) {
    s->velocity = vector3{0.0f, 0.0f, 0.0f};
    s->set_transform(node->position, node->orientation, false);
    return;
  }
  move_by_road(s, dt);
}

void move_along_patrol(object_squad* s, float dt) {
  const orders* o = orders_of(s);
  const object_patrol* patrol = o ? patrol_from_handle(o->target) : nullptr;
  // MINIMAL: the activities subsystem: the vehicle rail; none runs, so no rail's ride squad is left
  // out.
  if (!patrol || (patrol->patrol_flags & PATROL_PAUSED)) return;
  // The squad joins when it has no point yet or when its orders now name another patrol. Otherwise
  // it goes on from the stored point, so a break in travel does not send it back to the start.
  if (s->patrol_route != patrol->handle || s->patrol_point == OBJECT_HANDLE_NONE) {
    patrol_target t;
    patrol_join_target(patrol, &t, s->position);
    s->patrol_route = patrol->handle;
    s->patrol_point = t.to;
    s->patrol_link_flags = t.flags;
  }
  const navpoint* point = navpoint_from_handle(s->patrol_point);
  if (!point) return;
  // An air squad keeps its own height, so measuring in three dimensions could stop it from ever
  // reaching a point far below it.
  const bool air = s->squad_flags & SQUAD_AIR;
  const float d =
      air ? horizontal_distance_squared(s->position, point->position) : distance_squared(s->position, point->position);
  if (d <= PATROL_RADIUS * PATROL_RADIUS) {
    // The event goes out before the advance, while patrol_point still names the point that was
    // reached.
    squad_raise_patrol_node_reached(s, s->patrol_point);
    patrol_target current{patrol->handle, s->patrol_point, s->patrol_link_flags}, next;
    patrol_advance(patrol, &next, current, s->position);
    s->patrol_point = next.to;
    s->patrol_link_flags = next.flags;
    point = navpoint_from_handle(s->patrol_point);
    if (!point) return;
  }
  // The point's speed limit counts just for squads with a vehicle group, where 0 means the usual
  // road speed; squads on foot ignore it. A step that lands on the point is noticed by the next
  // update, which then advances the patrol.
  squad_move_toward(s, point->position, PATROL_RADIUS, false, point->speed_limit, dt);
}

void move_with_convoy(object_squad* s, float dt) {
  const orders* o = orders_of(s);
  object_convoy* c = o ? convoy_from_handle(o->target) : nullptr;
  // Orders naming a convoy are not enough: the convoy also has to be the one found for this squad,
  // or the squad stays where it is.
  if (!c || convoy_find_by_squad(s->handle) != c) return;
  // missing: the convoy route records of the squad behaviours; every squad of the convoy heads for
  // the convoy's next route point.
  vector3 next;
  // Scaling is on here, so a squad that has fallen behind its point moves up to half as fast again
  // and catches up.
  if (convoy_next_point(c, s->position, &next)) squad_move_toward(s, next, PATROL_RADIUS, true, 0.0f, dt);
}

}  // namespace

bool squad_spawn_pass_marker() { return g_spawn_pass_marker; }

// ---- travel ----

float squad_move_speed(const object_squad* s, float distance, bool scaling, float speed_override) {
  const int32_t kind = squad_orders_kind(s);
  float speed;
  // The first case that fits decides: a living convoy, then a vehicle group, then no orders, then
  // walking. A squad whose convoy is gone therefore falls through to the vehicle or walking speed.
  const object_convoy* convoy = kind == ORDERS_KIND_CONVOY ? convoy_from_handle(orders_of(s)->target) : nullptr;
  if (convoy) {
    speed = convoy_speed(convoy);
  } else if (s->vehicle_group) {
    // MINIMAL: the activities subsystem: the courier chase; none runs, so kind 6 takes the vehicle
    // speed.
    speed = speed_override != 0.0f ? speed_override : SQUAD_ROAD_SPEED;
  } else if (kind < 0) {
    speed = SQUAD_IDLE_SPEED;
  } else {
    speed = kind == ORDERS_KIND_PATROL ? SQUAD_PATROL_SPEED : SQUAD_WALK_SPEED;
  }
  if (scaling) {
    // The factor is 1 up to a distance of 2 and grows to 1.5 at 10 and beyond; at 6, t is 0.5 and
    // the speed is multiplied by 1.25.
    float t = (distance - 2.0f) / 8.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    speed *= 1.0f + 0.5f * t;
  }
  return speed;
}

// Makes one frame's step towards the point, turning the squad to its direction of travel and
// storing the matching velocity. SQUAD_MOVE_ARRIVED is the answer both for a squad already within
// the radius, which is not moved, and for one whose step reaches the point.
int squad_move_toward(object_squad* s, const vector3& point, float arrival_radius, bool scaling, float speed_override,
                      float frame_seconds) {
  // The frame time has to be positive because the landing step below divides by it.
  if (!finite(point) || frame_seconds <= 0.0f) return SQUAD_MOVE_FAILED;
  const bool air = s->squad_flags & SQUAD_AIR;
  vector3 d = point - s->position;
  // Without a vertical part the direction is level, so an air squad holds its height on the way,
  // and distance means ground distance.
  if (air) d.y = 0.0f;
  const float l = length(d);
  // This return also protects the division by l: with a radius of 0, a squad exactly on the point
  // leaves here.
  if (l <= arrival_radius) return SQUAD_MOVE_ARRIVED;
  const vector3 dir = d * (1.0f / l);
  const float speed = squad_move_speed(s, l, scaling, speed_override);
  const float step = frame_seconds * speed;
  vector3 next;
  vector3 velocity;
  int answer;
  // A step that would overshoot ends on the point, and the velocity is what that shorter move
  // took: with l = 6, a speed of 30 and a frame of 0.25 s the step would be 7.5, so the velocity
  // becomes 6 / 0.25 = 24.
  if (step >= l) {
    next = air ? vector3{point.x, s->position.y, point.z} : point;
    velocity = dir * (l / frame_seconds);
    answer = SQUAD_MOVE_ARRIVED;
  } else {
    next = s->position + dir * step;
    velocity = dir * speed;
    answer = SQUAD_MOVE_MOVING;
  }
  s->velocity = velocity;
  if (finite(next) && finite(velocity)) {
    // Starting from the present orientation keeps the heading when the velocity is purely vertical
    // and facing has no direction to use.
    matrix33 orientation = s->orientation;
    facing(velocity, &orientation);
    s->set_transform(next, orientation, false);
  }
  return answer;
}

// Bit 0 of the third npc flag word asks for the placing; without it the squad stays put. With bit
// 1 set, or with no local player, the squad travels towards its orders' target instead of being
// put ahead of the player.
void squad_place_ahead_of_player(object_squad* s, float dt) {
  if (!(s->npc_flags[2] & 0x1u)) return;
  const object* pl = local_player_object();
  const orders* o = orders_of(s);
  if (!pl || (s->npc_flags[2] & 0x2u)) {
    const object* target = o ? object_from_handle(o->target) : nullptr;
    if (!target) return;
    vector3 goal = target->position;
    // Within 25 m of the target the goal moves 100 m along the squad's own heading from the
    // target, so the squad drives past instead of stopping there.
    if (distance_squared(goal, s->position) <= 25.0f * 25.0f) goal = goal + s->orientation.forward * 100.0f;
    squad_move_toward(s, goal, ARRIVE_RADIUS, true, PLACE_SPEED, dt);
    return;
  }
  // The squad is put 225 m ahead of the player, within 45 degrees of its heading, facing it.
  const object* v = object_from_handle(local_player_vehicle_handle());
  // A player in a vehicle is judged by the vehicle's heading, which may differ from that of the
  // player object.
  const vector3 base = (v ? v : pl)->orientation.forward;
  // A random 0 to 1 becomes -0.5 to 0.5 and, times a quarter turn, an angle between -45 and 45
  // degrees. It is drawn anew on each call that gets this far.
  const float angle = (random_unit_float() - 0.5f) * 1.5707964f;
  const float c = std::cos(angle), sn = std::sin(angle);
  // Turns the heading about the vertical axis; an angle of 0 leaves its x and z as they are. The
  // zero y keeps the spot at the player's height.
  const vector3 dir{base.x * c + base.z * sn, 0.0f, -base.x * sn + base.z * c};
  // missing: the road network's nearest road path for the candidate; the candidate stays where it
  // is.
  const vector3 spot = pl->position + dir * AHEAD_DISTANCE;
  matrix33 orientation = s->orientation;
  facing(pl->position - spot, &orientation);
  if (finite(spot)) s->set_transform(spot, orientation, false);
}

void squad_virtual_update(object_squad* s, float frame_seconds) {
  // Cleared first, so a squad that one of the returns or a paused patrol leaves in place reads as
  // standing still.
  s->velocity = vector3{0.0f, 0.0f, 0.0f};
  const orders* o = orders_of(s);
  if (!o || (s->squad_flags & SQUAD_NOT_PLACED) || (s->npc_flags[0] & (1u << 29))) return;
  // A squad that is ready to spawn is not moved any more, so it spawns at the place that passed
  // the test.
  if (squad_should_spawn(s)) return;
  const int32_t kind = o->kind;
  // A squad without members to spawn, or with a kind outside 1 to 15, just heads straight for its
  // orders' position.
  if (!s->definition || s->definition->member_count < 1 || kind < 1 || kind > 15) {
    move_straight(s, frame_seconds);
    return;
  }
  switch (kind) {
    case ORDERS_KIND_DEFEND: move_home(s, frame_seconds); break;
    case ORDERS_KIND_ATTACK:
      // Attackers follow roads only if they have a vehicle group; on foot they cut straight
      // across.
      if (s->vehicle_group)
        move_by_road(s, frame_seconds);
      else
        move_straight(s, frame_seconds);
      break;
    case ORDERS_KIND_PATROL:
    case ORDERS_KIND_COURIER: move_along_patrol(s, frame_seconds); break;
    case ORDERS_KIND_CONVOY: move_with_convoy(s, frame_seconds); break;
    case ORDERS_KIND_FODDER: squad_place_ahead_of_player(s, frame_seconds); break;
    case ORDERS_KIND_WAIT:
    case ORDERS_KIND_ROADBLOCK:
    case ORDERS_KIND_TRAPPED:
    case ORDERS_KIND_TRAPPED_JAIL: move_to_spawn_node(s, frame_seconds); break;
    case ORDERS_KIND_DRIVE_BY: move_by_road(s, frame_seconds); break;
    default: move_straight(s, frame_seconds); break;
  }
}

// ---- spawning ----

bool squad_should_spawn(object_squad* s) {
  if (!s || s->is_being_destroyed() || !s->definition || s->definition->member_count <= 0) return false;
  // Besides being virtual and empty, the squad needs a status from 0 to 6. adopt_spawned_members
  // stores 7 or 8 after an incomplete spawn, and these values keep both this test and
  // squad_should_despawn from acting on the squad.
  if (s->member_count > 0 || s->spawn_status < 0 || s->spawn_status > 6 || !(s->squad_flags & SQUAD_VIRTUAL))
    return false;
  // missing: the active flags of spawn nodes and their parents; they count as active.
  if (!(s->squad_flags & SQUAD_AIR) && !(s->squad_flags & (SQUAD_IN_RANGE | SQUAD_SPAWN_DEMANDED))) return false;
  // Even a demanded spawn waits until the zone at the squad's position is loaded.
  if (!zone_is_loaded_at(&world_main(), s->position)) return false;
  const orders* o = orders_of(s);
  if (o && o->kind == ORDERS_KIND_FODDER) {
    if (!(s->npc_flags[2] & 0x1u)) return false;
    // The wait applies only if a valid retry time was set, so the first attempt is not held back.
    if (timestamp_valid(s->retry_time) && timestamp_time_since(s->retry_time) < SQUAD_FODDER_RETRY_MS) return false;
  }
  if (s->vehicle_group || !o) return true;
  // A patrol on foot that has already joined its route spawns only while its next point still
  // exists. One that has not joined yet passes, as does a squad with a vehicle group, which left
  // above.
  if (o->kind == ORDERS_KIND_PATROL && s->patrol_route == o->target && s->patrol_point != OBJECT_HANDLE_NONE)
    return navpoint_from_handle(s->patrol_point) != nullptr;
  return true;
}

// A none handle can mean no group, too many automobiles, no type ready, a missing node or a failed
// request. squad_spawn then stops before the members, so a crew is not made without its car and a
// later call can try again.
object_handle squad_spawn_vehicle(object_squad* s, int32_t reason) {
  if (!s->vehicle_group) return OBJECT_HANDLE_NONE;
  // missing: the kind of a vehicle group's entry (flyers and walkers are not told apart); a group's
  // entry is an automobile.
  if (subtype_count(SUBTYPE_AUTOMOBILE) >= SQUAD_AUTOMOBILE_LIMIT) return OBJECT_HANDLE_NONE;
  squad_vehicle_request r;
  r.group = s->vehicle_group;
  // The type the squad's team takes from the group; none ready yet: the squad waits for it.
  r.vehicle_type = squad_vehicle_type_for(squad_get_team(s), s->vehicle_group);
  if (!r.vehicle_type) return OBJECT_HANDLE_NONE;
  r.position = s->position;
  r.orientation = s->orientation;
  r.reason = reason;
  r.vehicle_flags[0] = s->vehicle_flags[0];
  // Bit 23 is replaced, not added, so a value left in the squad's own flags cannot pass for the
  // marker.
  r.vehicle_flags[1] = (s->vehicle_flags[1] & ~(1u << 23)) | (g_spawn_pass_marker ? 1u << 23 : 0u);
  r.flags = 0x1u | ((s->squad_flags & SQUAD_VEHICLE_REQUEST_11) ? 1u << 11 : 0u);
  const int32_t kind = squad_orders_kind(s);
  if (kind == ORDERS_KIND_WAIT || kind == ORDERS_KIND_ROADBLOCK) {
    r.flags = (r.flags & ~((1u << 3) | (1u << 8) | (1u << 10))) | (1u << 8);
  } else {
    r.flags |= 1u << 10;
    // An attack squad with reason 0 and neither request flag ends with bits 0, 3 and 10 set,
    // 0x409. With another reason, or with SQUAD_VEHICLE_REQUEST_KEEP, bit 3 stays off and the
    // flags are 0x401.
    if (!(s->squad_flags & SQUAD_VEHICLE_REQUEST_KEEP) && reason == 0 && kind != ORDERS_KIND_DEFEND &&
        kind != ORDERS_KIND_FODDER)
      r.flags |= 1u << 3;
  }
  const object* node = spawn_node_of(s);
  switch (kind) {
    case ORDERS_KIND_DEFEND:
      // A defender close to its node starts exactly on it and loses bit 10; farther away it starts
      // where the squad stands.
      if (node && distance_squared(node->position, s->position) <= ARRIVE_RADIUS * ARRIVE_RADIUS) {
        r.position = node->position;
        r.start_node = node->handle;
        r.flags &= ~(1u << 10);
      }
      // Has to follow the node case, because it puts back the bit 10 cleared there.
      if (s->human_flags[0] & 0x6000u) r.flags |= (1u << 3) | (1u << 10);
      break;
    case ORDERS_KIND_ATTACK:
    case 4:
    case ORDERS_KIND_PATROL: r.start_speed = 5.0f; break;
    case ORDERS_KIND_CONVOY:
      if (const object_convoy* c = convoy_from_handle(orders_of(s)->target)) {
        r.start_speed = convoy_speed(c);
        r.flags |= (1u << 4) | (1u << 9);
      }
      break;
    case ORDERS_KIND_FODDER:
      if (s->npc_flags[2] & 0x1u) r.start_speed = 30.0f;
      break;
    case ORDERS_KIND_WAIT:
    case ORDERS_KIND_ROADBLOCK:
      // These squads belong at their node, so without one there is no place for the vehicle.
      if (!node) return OBJECT_HANDLE_NONE;
      r.position = node->position;
      r.orientation = node->orientation;
      break;
    case ORDERS_KIND_DRIVE_BY:
      // Sets bits 3 and 10 whatever the reason or the keep flag decided above.
      r.flags = (r.flags | (1u << 3) | (1u << 10)) & ~(1u << 8);
      r.start_speed = 9.0f;
      break;
    default: break;
  }
  return squad_vehicle_request_run(&r) == 0 ? r.vehicle : OBJECT_HANDLE_NONE;
}

namespace {

// Enrols the characters a request made: the result for spawn_status.
int32_t adopt_spawned_members(object_squad* s, const character_spawn_request& r, int answer) {
  // Answer 1 enrols nobody and leaves the status at 0, so the squad stays virtual and may be tried
  // again.
  if (answer == 1) return 0;
  squad_object_hooks& hooks = squad_object_hooks_get();
  world& w = world_main();
  bool missing = false;
  const int32_t team = squad_get_team(s);
  for (int i = 0; i < r.count; ++i) {
    object* o = object_from_handle(r.created[i]);
    if (!o) {
      missing = true;
      continue;
    }
    if (!squad_add_member(s, o->handle)) {
      // A character the squad cannot take is destroyed at once, or it would stand in the world
      // belonging to no squad. It does not count as missing.
      object_destroy(o, &w, false);
      continue;
    }
    o->flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
    hooks.set_ai_squad(o->handle, s->handle);
    // Members get the squad's team, whatever team their own character belongs to.
    hooks.set_team(o->handle, team);
  }
  // A missing character outranks answer 2: the status is 8 even when both apply.
  if (missing) return 8;
  return answer == 2 ? 7 : 0;
}

// A drive-by squad's car starts on its road at speed, so its crew spawns seated in it: the leader
// at the wheel, the others in the next free seats; a member no seat takes stays on foot.
void seat_crew(object_squad* s) {
  const object_handle car = s->vehicle;
  if (!object_from_handle(car)) return;
  squad_object_hooks& hooks = squad_object_hooks_get();
  constexpr int32_t SEATS = 8;
  // Seat 0 is kept for the leader, so the others start at 1 even if the leader could not be
  // seated.
  int32_t next = 1;
  if (s->leader != OBJECT_HANDLE_NONE) hooks.seat_member(s->leader, car, 0);
  for (int i = 0; i < s->member_count; ++i) {
    if (s->members[i] == s->leader) continue;
    while (next < SEATS && !hooks.seat_member(s->members[i], car, next)) ++next;
    // Moves past the seat just taken. If seat 1 refuses the first member and seat 2 accepts, the
    // next one starts at 3. Once the seats run out the hook is no longer called, and the remaining
    // members stay on foot.
    ++next;
  }
}

}  // namespace

bool squad_spawn_members(object_squad* s, int32_t reason) {
  // A squad that already has members counts as spawned, so a repeated call adds nobody.
  if (s->member_count > 0) return true;
  character_spawn_request r;
  r.position = s->position;
  r.orientation = s->orientation;
  for (int i = 0; i < 3; ++i) r.npc_flags[i] = s->npc_flags[i];
  r.npc_flags[2] = (r.npc_flags[2] & ~(1u << 8)) | (g_spawn_pass_marker ? 1u << 8 : 0u);
  for (int i = 0; i < 4; ++i) r.human_flags[i] = s->human_flags[i];
  r.reason = reason;
  const int32_t kind = squad_orders_kind(s);
  // The anchor: a squad tied to its spawn node spawns at the node; terrorizers at the request's
  // own spot.
  // missing: the other anchors (the target's root, a patrol point's object, a follow target),
  // through the navigation and object hosts; the members spawn at the squad's position.
  if (kind == ORDERS_KIND_TERRORIZE) {
    r.flags |= 1u << 5;
  } else if (kind == ORDERS_KIND_WAIT || kind == ORDERS_KIND_TRAPPED || kind == ORDERS_KIND_TRAPPED_JAIL ||
             kind == ORDERS_KIND_TIED_UP) {
    // If the node is gone, the squad spawns at its own position with the request's flags
    // unchanged.
    if (const object* node = spawn_node_of(s)) {
      r.anchor = node->handle;
      r.position = node->position;
      r.orientation = node->orientation;
      r.flags = (r.flags & ~0xfu) | (1u << 5);
    }
  }
  // One character per member of the definition.
  const int32_t team = squad_get_team(s);
  // Characters are all chosen before any is made, so a failed choice can return without anything
  // to undo.
  for (int i = 0; i < s->definition->member_count && i < CHARACTER_REQUEST_MAX; ++i) {
    const void* c = nullptr;
    // Bit 12 of the first human flag word draws all the members from this group, ahead of any
    // special character. If the group has none the squad is destroyed, so after a false answer a
    // caller must not count on the squad.
    if (s->human_flags[0] & (1u << 12)) {
      c = population_group_character("Radio Operator");
      if (!c) {
        squad_destroy(s);
        return false;
      }
    } else if (i == 0 && s->definition->special_character) {
      c = s->definition->special_character;
    } else {
      // The loadout goes into the slot numbered r.count, the same one the character takes below,
      // so the two arrays stay in step.
      c = population_character_for_team(team, (s->squad_flags & SQUAD_CHARACTER_CHOICE) != 0, &r.loadouts[r.count]);
    }
    // missing: the spawn delay of a flyer; the spawn simply fails.
    if (!c) return false;
    r.characters[r.count++] = c;
  }
  if (r.count == 0) return false;
  // The stored road points belong to the virtual journey. The squad will move with its leader from
  // now on, so its next virtual spell has to search from wherever it then stands.
  s->road_path_count = 0;
  const int answer = character_spawn_request_run(&r);
  s->spawn_status = adopt_spawned_members(s, r, answer);
  if (s->member_count == 0)
    s->squad_flags |= SQUAD_VIRTUAL;
  else
    s->squad_flags &= ~SQUAD_VIRTUAL;
  // The leader has to be chosen before seat_crew, which puts s->leader at the wheel.
  if (s->member_count > 0) squad_elect_leader(s);
  if (kind == ORDERS_KIND_DRIVE_BY) seat_crew(s);
  // The icons go on the members (squad_add_member showed them) and leave the squad object.
  // missing: the weapons' choice of the members' fire-sound variants, and the seating of every
  // squad's crew at the spawn (only a drive-by squad's crew starts seated, the others board through
  // their AI).
  script_services_get().raise_event(SCRIPT_EVENT_SQUAD_MEMBERS_SPAWNED, s->handle, OBJECT_HANDLE_NONE);
  return true;
}

bool squad_spawn(object_squad* s, bool forced, int32_t reason) {
  if (!s || subtype_count(OBJECT_SUBTYPE_NPC) > SQUAD_NPC_LIMIT) return false;
  // The demand flag stays set after the spawn: it replaces the range test in squad_should_spawn
  // and keeps squad_should_despawn from sending the squad away.
  if (forced) s->squad_flags |= SQUAD_SPAWN_DEMANDED;
  s->squad_flags &= ~SQUAD_NOT_PLACED;
  // Anything tilted more than about 0.8 degrees is set upright with its heading kept. If forward
  // points straight up or down there is no heading to keep, and a default matrix is used.
  if (s->orientation.up.y < 0.9999f) {
    matrix33 upright = s->orientation;
    if (!facing(s->orientation.forward, &upright)) upright = matrix33{};
    s->set_transform(s->position, upright, false);
  }
  // A vehicle from an earlier call whose members failed to spawn is used again, so a retry does
  // not make a second one.
  if (s->vehicle_group && !squad_get_vehicle(s)) {
    const object_handle v = squad_spawn_vehicle(s, reason);
    if (v == OBJECT_HANDLE_NONE) return false;
    s->vehicle = v;
    squad_object_hooks& hooks = squad_object_hooks_get();
    hooks.vehicle_set_flag(v, 1u << 15, (s->squad_flags & SQUAD_PRIORITY_TARGET) != 0);
    if (s->vehicle_hp_mult != 1.0f) hooks.vehicle_scale_hit_points(v, s->vehicle_hp_mult);
    hooks.vehicle_set_flag(v, 1u << 0, (s->squad_flags & SQUAD_VEHICLE_FLAG0) != 0);
    // The saved hit points go back last, on top of the scaled maximum; restored earlier, they
    // would be changed by the scaling.
    if (s->squad_flags & SQUAD_SAVED_DAMAGE) hooks.vehicle_restore_hit_points(v, s->saved_damage);
  }
  return squad_spawn_members(s, reason);
}

// ---- despawning ----

bool squad_should_despawn(object_squad* s) {
  if (!s || (s->squad_flags & SQUAD_PLAYER_ALLY) || s->spawn_status < 0 || s->spawn_status > 6 ||
      s->member_count == 0 || (s->squad_flags & SQUAD_VIRTUAL))
    return false;
  if (s->squad_flags & SQUAD_STAY_NEAR_PLAYER) {
    squad_object_hooks& hooks = squad_object_hooks_get();
    for (int i = 0; i < s->member_count; ++i) {
      squad_member_view v;
      // One member within range of the player is enough to keep the whole squad.
      if (hooks.member(s->members[i], &v) && player_within(v.position, SQUAD_STAY_NEAR_PLAYER_RANGE)) return false;
    }
  }
  return (s->squad_flags & SQUAD_OUT_OF_RANGE) && !(s->squad_flags & SQUAD_SPAWN_DEMANDED);
}

void squad_despawn_vehicle(object_squad* s) {
  const object_handle handle = s->vehicle;
  // The squad lets go of the vehicle whatever happens next, so one that is left standing is no
  // longer the squad's and the next spawn makes another.
  s->vehicle = OBJECT_HANDLE_NONE;
  object* v = object_from_handle(handle);
  squad_object_hooks& hooks = squad_object_hooks_get();
  squad_vehicle_view view;
  if (!v || !hooks.vehicle(handle, &view) || view.kept || handle == local_player_vehicle_handle()) return;
  for (object_handle occupant : view.occupants) {
    if (occupant == OBJECT_HANDLE_NONE || squad_has_member(s, occupant)) continue;
    squad_member_view m;
    // A living occupant from outside the squad keeps the vehicle in the world. The squad's own
    // members were passed over above, as they are going too.
    if (hooks.member(occupant, &m) && m.alive && !m.being_destroyed) return;
  }
  // A vehicle close to the player is left only if it is in view; out of sight it may vanish even
  // at short range.
  if (player_within(v->position, SQUAD_STAY_NEAR_PLAYER_RANGE) && hooks.player_sees(handle)) return;
  // Kept so that squad_spawn can give the next vehicle the damage of this one.
  for (int i = 0; i < 5; ++i) s->saved_damage[i] = view.hit_points[i];
  s->squad_flags |= SQUAD_SAVED_DAMAGE;
  object_destroy(v, &world_main(), false);
}

bool squad_despawn_members(object_squad* s) {
  squad_object_hooks& hooks = squad_object_hooks_get();
  world& w = world_main();
  for (int i = 0; i < s->member_count; ++i) {
    const object_handle m = s->members[i];
    squad_member_view v;
    // Dead members and those already being destroyed are skipped, so a body is not removed here.
    if (!hooks.member(m, &v) || !v.alive || v.being_destroyed) continue;
    if (s->objective_row >= 0)
      interface_services_get().objective_icon_remove(m, s->objective_row);
    else
      interface_services_get().squad_map_icon_remove(m);
    hooks.set_ai_squad(m, OBJECT_HANDLE_NONE);
    object_destroy_by_handle(m, &w, false);
  }
  // Has to run before member_count is cleared: squad_has_member must still recognise the crew, or
  // a living member in a seat would look like an outsider and save the vehicle.
  squad_despawn_vehicle(s);
  s->squad_flags |= SQUAD_VIRTUAL;
  s->member_count = 0;
  s->leader = OBJECT_HANDLE_NONE;
  // A squad with orders lives on as a virtual one, and its icon moves from the members to the
  // squad object. Without orders it has nothing left to do and is destroyed.
  if (squad_get_orders(s))
    squad_show_icon(s, s->handle);
  else
    squad_destroy(s);
  script_services_get().raise_event(SCRIPT_EVENT_SQUAD_MEMBERS_DESPAWNED, s->handle, OBJECT_HANDLE_NONE);
  return true;
}

void squad_destroy_with_members(object_squad* s) {
  if (!s) return;
  const int32_t default_orders = s->orders, override_orders = s->override_orders;
  squad_despawn_members(s);
  // The orders are dropped after the despawn, since squad_despawn_members destroys a squad it
  // finds without any. An id of -1 means there are none to drop.
  if (default_orders != -1) squad_drop_orders(s, default_orders);
  if (override_orders != -1) squad_drop_orders(s, override_orders);
  squad_destroy(s);
}

void squad_sync_to_leader(object_squad* s) {
  // A new place waiting for its relocation is not overwritten by the leader's.
  if (s->relocation_pending) return;
  const object_handle leader = squad_get_leader(s);
  const object* l = object_from_handle(leader);
  if (!l) return;
  squad_object_hooks& hooks = squad_object_hooks_get();
  squad_member_view view;
  hooks.member(leader, &view);
  // The vehicle stands for the squad only when the leader rides in the squad's own. In another
  // vehicle or on foot, the leader's own transform and velocity are used.
  const object* v =
      view.vehicle != OBJECT_HANDLE_NONE && view.vehicle == s->vehicle ? object_from_handle(s->vehicle) : nullptr;
  if (v) {
    squad_vehicle_view vv;
    s->velocity = hooks.vehicle(v->handle, &vv) ? vv.velocity : vector3{0.0f, 0.0f, 0.0f};
    s->set_transform(v->position, v->orientation, false);
    return;
  }
  s->velocity = view.velocity;
  s->set_transform(l->position, l->orientation, false);
}

// ---- relocation ----

void squad_place_at(object_squad* s, const vector3& position, const matrix33& orientation) {
  if (!s) return;
  s->set_transform(position, orientation, false);
  // Only the squad object has moved so far. The flag keeps squad_sync_to_leader from pulling it
  // back to the leader until squad_relocate brings the members and the vehicle along.
  s->relocation_pending = true;
}

bool squad_wants_relocation(const object_squad* s) { return s && s->relocation_pending; }

void squad_relocate(object_squad* s) {
  if (!s) return;
  s->relocation_pending = false;
  // A virtual squad has nobody to bring along, so clearing the flag completes its move.
  if (s->squad_flags & SQUAD_VIRTUAL) return;
  object* vehicle = object_from_handle(s->vehicle);
  if (vehicle) vehicle->set_transform(s->position, s->orientation, true);
  object_handle walkers[SQUAD_MEMBERS_MAX];
  int count = 0;
  squad_object_hooks& hooks = squad_object_hooks_get();
  for (int i = 0; i < s->member_count; ++i) {
    squad_member_view view;
    if (!hooks.member(s->members[i], &view) || !view.npc || !view.alive || view.being_destroyed) continue;
    // Riders of the squad's vehicle are carried along with it. A member in any other vehicle is
    // placed like one on foot.
    if (vehicle && view.vehicle == s->vehicle) continue;
    walkers[count++] = s->members[i];
  }
  // With a vehicle the row forms behind it, so members are not put inside the car that now stands
  // at the squad's position.
  const vector3 base = vehicle ? s->position - s->orientation.forward * SQUAD_RELOCATE_BEHIND_VEHICLE : s->position;
  for (int i = 0; i < count; ++i) {
    object* m = object_from_handle(walkers[i]);
    // Centres the row on the base: three walkers stand at -1, 0 and 1 spacings, two at -0.5 and
    // 0.5.
    const float across = (static_cast<float>(i) - 0.5f * static_cast<float>(count - 1)) * SQUAD_RELOCATE_SPACING;
    if (m) m->set_transform(base + s->orientation.right * across, s->orientation, true);
  }
}

// ---- clean-ups ----

void squads_spawn_near_player() {
  g_spawn_pass_marker = true;
  squads_each([](object_squad* s) {
    if (!player_within(s->position, POPULATION_RANGE)) return;
    // The range flags have to be set before the test below, which turns away a ground squad that
    // is neither in range nor demanded.
    s->squad_flags = (s->squad_flags | SQUAD_IN_RANGE) & ~SQUAD_OUT_OF_RANGE;
    if (squad_should_spawn(s)) squad_spawn(s, false, 0);
  });
  g_spawn_pass_marker = false;
}

void squads_clear_for_mission() {
  // MINIMAL: the multiplayer modes subsystem: the team rules of a match; those of single player
  // apply.
  squads_each([](object_squad* s) {
    if (!s->definition) return;
    const int32_t team = squad_get_team(s);
    // The attitude is asked only for teams 0 to 3; a team outside that range counts as foreign
    // straight away, and so does any attitude other than 4.
    const bool foreign = team < 0 || team > 3 || level_area_hooks_get().team_attitude(0, team) != 4;
    if (foreign && (s->squad_flags & (SQUAD_NO_NODE | SQUAD_NODE_HIGH_TAG))) squad_destroy_with_vehicle(s);
  });
}

void squads_clear_after_mission() {
  // missing: the characters' clearing of the VIP characters and of the hostile npcs near the
  // player; here the squads of special characters and the hostile mission squads near the player
  // go.
  squads_each([](object_squad* s) {
    if (!s->definition) return;
    const bool special = s->definition->special_character != nullptr;
    const bool hostile = level_area_hooks_get().team_attitude(0, s->definition->team) == 0;
    // Nearness counts only for spawned squads: a virtual hostile squad 50 m away stays unless it
    // is a mission squad, while a spawned one at that distance goes.
    const bool near = !(s->squad_flags & SQUAD_VIRTUAL) && player_within(s->position, 100.0f);
    // A special character's squad goes wherever it is and whatever its attitude.
    if (special || (hostile && ((s->squad_flags & SQUAD_MISSION) || near))) squad_destroy_with_vehicle(s);
  });
}
