/*
 * Plans how an occupant gets into or out of a vehicle as a path over the interaction record's
 * waypoints, and decides which occupant owns which waypoint meanwhile. A search starts at the seat
 * when entering, or at the occupant's node when leaving, and spreads along the transitions; step
 * and end costs pick the cheapest end, which a goal test may turn down after probing the world
 * there. The entry and exit planners then fit the found path to a move already in progress and
 * start the occupant moving. Waypoint use states and owners live in the shared vehicle interaction
 * state: probe results last until a refresh timer runs out, and owners are rebuilt from the
 * occupants' paths when the claims are marked dirty. Planning rebuilds dirty claims first, because
 * step costs depend on the owners.
 */
#include "vehicles/interaction/interaction_paths.h"

#include <cmath>

#include "base/message.h"
#include "camera/controls/control_actions.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "physics/casts.h"
#include "physics/queries.h"
#include "vehicles/interaction/interaction_pass.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "weapons/item.h"

namespace {

// Price of an ordinary step. Two free steps cost 1.4, so an end lying 2 m from the character at
// the far side of them totals 3.4.
constexpr float STEP_FREE = 0.7f;
constexpr float REJECTED = 1001.0f;
constexpr float LAST_CHOICE_COST = 150.0f;
constexpr float PROBE_PENALTY = 150.0f;
// This and the next two limits are squared distances: 3.2 is about 1.79 m, 1.2 about 1.10 m and
// 1.5 about 1.22 m. Compare them with squared lengths.
constexpr float SHORT_RANGE_MAX_D2 = 3.2f;
constexpr float SHORT_RANGE_NEAR_D2 = 1.2f;
constexpr float TURRET_NEAR_D2 = 1.5f;
// Square of a 0.7 deflection. A stick at strafe 0.5 and move 0.5 gives 0.5 and just counts as
// deflected.
constexpr float STICK_DEFLECTED_D2 = 0.49f;
constexpr float STICK_WEIGHT = 0.7f * 3.0f;
// Multiplies one minus the upward part of the node's forward vector: 0.7 for a level node, 0 for
// one pointing straight up, 1.4 for one pointing straight down.
constexpr float DIVE_WEIGHT = 0.7f;
// Cosine of 75 degrees: a vehicle whose up vector leans less than that from the world's up counts
// as upright.
constexpr float UPRIGHT_UP_Y = 0.25881904f;  // 75 degrees
constexpr float EXIT_SPEED_D2 = 156.67828f;  // 28 miles per hour, squared
constexpr int OWNERSHIP_ROUNDS = 6;
constexpr uint8_t EXIT_FLAG_IN_PLACE = 0x02;
constexpr uint8_t EXIT_FLAG_STAGGERED = 0x10;
constexpr int RESTRICT_DEPTH_MAX = 4;  // a chain of restricted seats ends here (the record may loop)

struct open_entry {
  int32_t waypoint;
  int32_t parent;
  float cost;
  float total;
};

// Null for a null state. The helpers below accept a null record and then treat each waypoint as
// invalid.
const vehicle_interaction_info* info_of(const vehicle_interaction_state* state) {
  return state ? vehicle_interaction_info_of(state->owner) : nullptr;
}

// Clamped to the size limit of the use table, so a record with more waypoints cannot lead to an
// index past that limit. The waypoints beyond it are ignored.
int waypoint_count(const vehicle_interaction_info* info) {
  if (!info) return 0;
  return info->waypoint_count < VEHICLE_WAYPOINT_USES_MAX ? info->waypoint_count : VEHICLE_WAYPOINT_USES_MAX;
}

bool waypoint_valid(const vehicle_interaction_info* info, int waypoint) {
  return waypoint >= 0 && waypoint < waypoint_count(info);
}

bool index_valid(int index) { return index >= 0 && index < VEHICLE_OCCUPANTS_MAX; }

// Both range tests rely on the order of the node type values: the entry type comes first and the
// exit types follow it without a gap. The -1 given for an invalid waypoint falls outside both
// ranges.
bool is_outer(int type) { return type >= VEHICLE_NODE_ENTER && type <= VEHICLE_NODE_EXIT_CORPSE; }
bool is_exit(int type) { return type > VEHICLE_NODE_ENTER && type <= VEHICLE_NODE_EXIT_CORPSE; }

// No bounds check here or in the two helpers below: callers must have validated the waypoint
// first.
int use_state_at(const vehicle_interaction_state* state, int waypoint) {
  return waypoint_use_state_of(state->waypoint_uses[waypoint]);
}
void set_use_state(vehicle_interaction_state* state, int waypoint, int use) {
  state->waypoint_uses[waypoint] = waypoint_use_with_state(state->waypoint_uses[waypoint], use);
}
// The owning occupant's index, -1 when none.
int owner_at(const vehicle_interaction_state* state, int waypoint) {
  // The use byte stores the occupant index plus one, so that zero can mean nobody: a stored 3 is
  // occupant 2.
  return waypoint_use_owner(state->waypoint_uses[waypoint]) - 1;
}

human* occupant_human(const vehicle_interaction_state* state, int index) {
  return index_valid(index) ? human_from_handle(state->occupants[index].human) : nullptr;
}

vector3 waypoint_position(const vehicle_interaction_state* state, int waypoint, matrix33* orientation = nullptr) {
  vector3 position;
  matrix33 m;
  interaction_waypoint_transform(info_of(state), state->owner, waypoint, &position, &m);
  if (orientation) *orientation = m;
  return position;
}

// The waypoint a transition into the seat waypoint starts from, -1 when none leads there.
int access_waypoint(const vehicle_interaction_info* info, int seat_waypoint) {
  // The first matching transition in record order wins, so a seat reachable from several waypoints
  // has one fixed access waypoint.
  for (int i = 0; i < info->transition_count; ++i)
    if (info->transitions[i].to == seat_waypoint && waypoint_valid(info, info->transitions[i].from))
      return info->transitions[i].from;
  return -1;
}

bool restricted_seat(const vehicle_interaction_info* info, int waypoint) {
  return interaction_node_type(info, waypoint) == VEHICLE_NODE_SEAT &&
         (interaction_node_flags(info, waypoint) & VEHICLE_NODE_RESTRICT_VERTICAL);
}

// The occupant's node on its path (+1 while it moves), -1 without one.
int current_node(const vehicle_interaction_state* state, int index) {
  // While a move runs, path_pos still names the node being left, so the node being approached is
  // one further. On path 5, 8, 3 at position 0 the result is 5 when standing and 8 when moving.
  const vehicle_occupant& o = state->occupants[index];
  if (o.path_pos < 0) return -1;
  return interaction_path_node(state, index, o.path_pos + (o.moving ? 1 : 0));
}

// Step cost of a node owned by someone else, by what the owner does.
float owned_step_cost(vehicle_interaction_state* state, int owner) {
  // The tests run from role to action to path position and the first match decides. A seated owner
  // is therefore priced as seated whatever its action says.
  const vehicle_occupant& o = state->occupants[owner];
  // An owner slot without a human is a stale claim. The node is priced as free and the claims are
  // marked for a rebuild, which happens at the next recompute and not within this search.
  if (o.human == OBJECT_HANDLE_NONE) {
    state->flags |= INTERACTION_CLAIMS_DIRTY;
    return STEP_FREE;
  }
  human* h = human_from_handle(o.human);
  // A handle that no longer resolves to a human counts as neither player nor held, which gives the
  // lower of the two prices.
  const bool held_or_player = h && (object_is_player(h) || h->vehicle_held);
  if (o.role == OCCUPANT_RESERVED || o.role == OCCUPANT_LEAVING) return 5.0f;
  if (o.role == OCCUPANT_SEATED) return held_or_player ? 1000.0f : 100.0f;
  if (o.action == OCCUPANT_ACTION_RESERVED) return 1.7f;
  if (o.action == OCCUPANT_ACTION_APPROACH) return 10.0f;
  if (o.action == OCCUPANT_ACTION_GET_IN) return 25.0f;
  if (o.path_pos < 0) return 50.0f;
  return held_or_player ? 1000.0f : 100.0f;
}

bool g_stick_overridden = false;
float g_stick[2] = {};

// The local player's stick term: how far the node lies from where the move stick points, both
// taken in the character's frame.
float stick_term(const human* h, const vector3& node) {
  // Other characters get no stick term, so the choice of exit follows the stick for the local
  // player alone.
  if (!object_is_local_player(h)) return 0.0f;
  float strafe = 0.0f, move = 0.0f;
  interaction_move_stick(&strafe, &move);
  if (strafe * strafe + move * move <= STICK_DEFLECTED_D2) return 0.0f;
  const vector3 to = node - h->position;
  const float x = vector3_dot(to, h->orientation.right), z = vector3_dot(to, h->orientation.forward);
  const float to_length = std::sqrt(x * x + z * z), stick_length = std::sqrt(strafe * strafe + move * move);
  // A node straight above or below the character has no horizontal direction to compare, and the
  // division below would be by zero.
  if (to_length <= 0.0f) return 0.0f;
  const float cosine = (x * strafe + z * move) / (to_length * stick_length);
  // Ranges from 0 when the node lies where the stick points, through 2.1 at a right angle, to 4.2
  // in the opposite direction. That is enough to choose between similar exits but small beside a
  // poor exit rank or a last-choice penalty.
  return (1.0f - cosine) * STICK_WEIGHT;
}

// Cost of starting the entry at this node, from the character's current position. Distance is the
// base; the node flags and, for seats, a tight box around the node can rule it out altogether.
float entry_end_cost(vehicle_interaction_state* state, int index, int waypoint, int type, int flags) {
  const human* h = occupant_human(state, index);
  if (!h) return INTERACTION_COST_IMPASSABLE;
  matrix33 frame;
  const vector3 node = waypoint_position(state, waypoint, &frame);
  const float d2 = vector3_length_squared(h->position - node);
  if ((flags & VEHICLE_NODE_SHORT_RANGE) && d2 > SHORT_RANGE_MAX_D2) return INTERACTION_COST_IMPASSABLE;
  if (type == VEHICLE_NODE_SEAT || (flags & VEHICLE_NODE_RESTRICT_VERTICAL)) {
    vector3 local = h->position;
    // Turns the character's position into the node's own frame, so the height and radius limits
    // below tilt with the vehicle.
    vector3_to_local(local, node, frame);
    if (local.y < -0.7f) return INTERACTION_COST_IMPASSABLE;
    // Starting directly at a seat needs the character between 0.7 below and 0.2 above it and less
    // than about 0.71 m away sideways. Otherwise the path has to begin at another node.
    if (type == VEHICLE_NODE_SEAT && (local.y > 0.2f || local.x * local.x + local.z * local.z >= 0.5f))
      return INTERACTION_COST_IMPASSABLE;
  }
  // A flat price in place of the distance: a last-choice entry costs 150 even when the character
  // stands beside it, so an ordinary entry several metres away still wins.
  if (type == VEHICLE_NODE_ENTER && (flags & VEHICLE_NODE_LAST_CHOICE)) return LAST_CHOICE_COST;
  // Close nodes share a floor of 0.5, so small differences in distance do not decide between them.
  // A squared distance of 0.36 costs 0.5, and one of 4 costs 2.
  return d2 < 0.5f ? 0.5f : std::sqrt(d2);
}

float exit_end_cost(vehicle_interaction_state* state, int index, int waypoint, int type, int flags) {
  const human* h = occupant_human(state, index);
  if (!h) return INTERACTION_COST_IMPASSABLE;
  const bool corpse_exit = h->vehicle_exit_through_corpse;
  // A corpse exit skips ranks, stick and flags: the matching node type costs the same wherever it
  // lies, and other types are ruled out.
  if (corpse_exit) return type == VEHICLE_NODE_EXIT_CORPSE ? STEP_FREE : INTERACTION_COST_IMPASSABLE;
  // Spreads the ranking byte of the exit kind over 0 to 1000: a byte of 51 becomes 200. The stick
  // term and step prices then separate nodes of the same kind.
  float cost = static_cast<float>(state->exit_costs[type]) * 1000.0f / 255.0f;
  matrix33 frame;
  const vector3 node = waypoint_position(state, waypoint, &frame);
  cost += stick_term(h, node);
  if (type == VEHICLE_NODE_EXIT_DIVE) {
    // The record leaves open which vector of the node's transform the dive term measures: the
    // node's forward vector, so a dive pointing up or down costs more than a level one.
    cost += DIVE_WEIGHT * (1.0f - vector3_dot(frame.forward, vector3{0.0f, 1.0f, 0.0f}));
  } else if (state->occupants[index].exit_flags & EXIT_FLAG_STAGGERED) {
    // With the staggered bit set, an exit that is not a dive cannot be chosen.
    return INTERACTION_COST_IMPASSABLE;
  }
  return cost + ((flags & VEHICLE_NODE_LAST_CHOICE) ? LAST_CHOICE_COST : STEP_FREE);
}

// ---- the search ----

struct search {
  // Entries are appended and walked in index order, never removed or moved. Parents are therefore
  // plain indices that stay valid, and entries past the one being walked are those still waiting.
  open_entry entries[INTERACTION_OPEN_LIST_MAX];
  int count = 0;
  bool overflow = false;
};

// The node's latest entry, -1 when none.
int find_entry(const search& s, int waypoint) {
  // Backwards, because a reopened node has several entries and the newest carries its lowest cost.
  for (int i = s.count - 1; i >= 0; --i)
    if (s.entries[i].waypoint == waypoint) return i;
  return -1;
}

// Adds the node or lowers the cost of its entry still waiting to be walked; a node already walked
// and now reached more cheaply is opened again, so the lower cost reaches the nodes past it. A
// 51st entry ends the search.
void offer(search& s, int waypoint, int parent, float cost) {
  const int existing = find_entry(s, waypoint);
  // The parent is the entry being walked, so a higher index has not been walked yet and can be
  // changed in place. Its total is worked out when its turn comes and picks up the lower cost.
  if (existing > parent) {
    if (cost < s.entries[existing].cost) {
      s.entries[existing].cost = cost;
      s.entries[existing].parent = parent;
    }
    return;
  }
  // Only a strictly cheaper route reopens a walked node, so a loop of transitions dies out: going
  // round it adds cost at each step.
  if (existing >= 0 && cost >= s.entries[existing].cost) return;
  if (s.count >= INTERACTION_OPEN_LIST_MAX) {
    s.overflow = true;
    return;
  }
  // The total starts as impassable and is filled in when the entry is walked.
  s.entries[s.count++] = {waypoint, parent, cost, INTERACTION_COST_IMPASSABLE};
}

// Entering, after an "Enter Node": the current node of a turret-placed gunner close by, else the
// first plain "Short Range" node near the entry.
void offer_extra_entry(vehicle_interaction_state* state, int index, search& s, int at, int current) {
  const vehicle_interaction_info* info = info_of(state);
  const int node = s.entries[at].waypoint;
  if (interaction_node_type(info, node) != VEHICLE_NODE_ENTER) return;
  const human* h = occupant_human(state, index);
  if (!h) return;
  const vehicle_occupant& o = state->occupants[index];
  const float d2 = vector3_length_squared(h->position - waypoint_position(state, node));
  if (o.turret_placed && d2 < TURRET_NEAR_D2) {
    // The node joins as the step before the entry node although no transition needs to link them;
    // the squared distance serves as the price of that link. Without a current node nothing is
    // offered, and the short-range search below is skipped too.
    if (current >= 0) offer(s, current, at, s.entries[at].cost + d2);
    return;
  }
  vector3 local = h->position;  // the record's positions are in the vehicle's space
  vector3_to_local(local, state->owner->position, state->owner->orientation);
  for (int other = 0; other < waypoint_count(info); ++other) {
    if (other == node || !interaction_short_range_near_entry(info, node, other, local)) continue;
    // One match is enough, in waypoint order, at a fixed price of 1. The accepted path then runs
    // from the short-range node through the entry node to the seat.
    offer(s, other, at, s.entries[at].cost + 1.0f);
    return;
  }
}

// Which nodes may end the search. An entering occupant already on a node must start from that
// node. One without a node may first start anywhere with a passable end cost, a seat right beside
// it included, but after a candidate is turned down the choice narrows to entry nodes.
bool qualifies(const vehicle_interaction_info* info, bool leaving, int current, int waypoint, bool rechoosing) {
  if (leaving) return !rechoosing || is_exit(interaction_node_type(info, waypoint));
  if (current < 0) return !rechoosing || interaction_node_type(info, waypoint) == VEHICLE_NODE_ENTER;
  return waypoint == current;
}

// Chooses again over the stored totals, which the goal test has raised for candidates it turned
// down. On a tie the earlier entry wins. Returns -1 when nothing passable qualifies.
int best_entry(const vehicle_interaction_info* info, const search& s, bool leaving, int current) {
  int best = -1;
  for (int i = 0; i < s.count; ++i) {
    const open_entry& e = s.entries[i];
    if (e.total >= INTERACTION_COST_IMPASSABLE || !qualifies(info, leaving, current, e.waypoint, true)) continue;
    if (best < 0 || e.total < s.entries[best].total) best = i;
  }
  return best;
}

// The goal test of one candidate: 1 accepted, 0 rejected or penalised (choose again).
bool accept_candidate(vehicle_interaction_state* state, int index, search& s, int candidate, int current) {
  const vehicle_interaction_info* info = info_of(state);
  open_entry& e = s.entries[candidate];
  const int node = e.waypoint;
  // A character already standing at the node, within 0.6 m sideways and between 0.3 below and 0.9
  // above it, is accepted before any probe or ownership test.
  if (const human* h = occupant_human(state, index)) {
    const vector3 position = waypoint_position(state, node);
    const vector3 d = h->position - position;
    if (d.x * d.x + d.z * d.z < 0.36f && std::fabs(h->position.y - (position.y + 0.3f)) < 0.6f) return true;
  }
  // Probing is put off until a node is the best candidate, so the world is swept for the few nodes
  // that matter and not for each one the search visits.
  if (is_outer(interaction_node_type(info, node)) && use_state_at(state, node) == WAYPOINT_UNTESTED) {
    interaction_probe_outer_node(state, node);
    const int probed = use_state_at(state, node);
    if (probed == WAYPOINT_FREE || probed == WAYPOINT_PLACE_ONLY) return true;
    // A refused node stays in the running with 150 added: a total of 2 becomes 152. If it is still
    // the cheapest when chosen again, it is no longer untested, passes the tests below and is
    // accepted.
    e.total = probed == WAYPOINT_REFUSED ? e.total + PROBE_PENALTY : REJECTED;
    return false;
  }
  const int use = use_state_at(state, node);
  if (use == WAYPOINT_RESERVED_ACCESS || use == WAYPOINT_CLAIMED || use == WAYPOINT_BLOCKED) {
    // The occupant's own claim must not turn down its own path, nor may the state of the node it
    // already stands on.
    if (node == current || owner_at(state, node) == index) return true;
    e.total = REJECTED;
    return false;
  }
  return true;
}

// Writes the accepted entry and its parents into the path (index 0 = the accepted node).
bool write_path(vehicle_interaction_state* state, int index, const search& s, int accepted) {
  vehicle_occupant& o = state->occupants[index];
  // Collected in a local buffer first, so a path that proves too long leaves the occupant's old
  // path untouched.
  int8_t path[VEHICLE_OCCUPANT_PATH_MAX];
  int n = 0;
  // Parents lead back to where the search began. When entering, this gives start to seat; when
  // leaving, it gives exit to start, which the exit planner reverses.
  for (int e = accepted; e >= 0; e = s.entries[e].parent) {
    if (n >= VEHICLE_OCCUPANT_PATH_MAX) {
      msg_set("vehicle path: more than %d nodes", VEHICLE_OCCUPANT_PATH_MAX);
      return false;
    }
    path[n++] = static_cast<int8_t>(s.entries[e].waypoint);
  }
  // Unused slots are set to -1, so no node of a longer old path is left behind.
  for (int i = 0; i < VEHICLE_OCCUPANT_PATH_MAX; ++i) o.path[i] = i < n ? path[i] : -1;
  o.path_end = static_cast<int8_t>(n - 1);
  // Claims are derived from the paths, so a new path makes them stale.
  state->flags |= INTERACTION_CLAIMS_DIRTY;
  return true;
}

void expand(vehicle_interaction_state* state, int index, search& s, int at, bool leaving) {
  const vehicle_interaction_info* info = info_of(state);
  const int node = s.entries[at].waypoint;
  for (int t = 0; t < info->transition_count && !s.overflow; ++t) {
    const vehicle_interaction_transition& tr = info->transitions[t];
    // Leaving follows transitions in their own direction. Entering began at the seat and follows
    // them backwards, so that the parent links run forwards along the real moves.
    const int neighbour = leaving ? (tr.from == node ? tr.to : -1) : (tr.to == node ? tr.from : -1);
    if (!waypoint_valid(info, neighbour)) continue;
    // The step is charged for the neighbour, not for the node being left, so the node the search
    // began at costs nothing.
    const float cost = s.entries[at].cost + interaction_node_step_cost(state, index, neighbour);
    if (cost < INTERACTION_COST_IMPASSABLE) offer(s, neighbour, at, cost);
  }
}

// The vehicle's speed squared (its body's when it has one).
float vehicle_speed_squared(vehicle* v) {
  vector3 velocity;
  vehicle_get_chassis_velocity(v, &velocity);
  return vector3_length_squared(velocity);
}

// ---- the probes ----

struct probe_filter {
  const object* vehicle;
  bool skip_vehicle;
  bool skip_items;
};

bool probe_keeps(object* obj, void* data) {
  const auto* f = static_cast<const probe_filter*>(data);
  // A hit that belongs to no object counts as an obstacle.
  if (!obj) return true;
  // Characters do not block a probe, which also keeps the occupant itself from blocking its own
  // node.
  if (obj->type == OBJECT_TYPE_HUMAN) return false;
  if (f->skip_items && obj->type == OBJECT_TYPE_ITEM) return false;
  // Skipping the vehicle skips the objects attached directly to it as well.
  if (f->skip_vehicle && (obj == f->vehicle || obj->parent_handle == f->vehicle->handle)) return false;
  return true;
}

bool sweep(const vector3& from, const vector3& to, float radius, probe_filter* filter, physics_hit_list* hits) {
  physics_ray_request r;
  r.from = from;
  r.to = to;
  r.radius = radius;
  r.filter_info = COLLISION_INFO_HUMAN;
  r.filter_callback = probe_keeps;
  r.filter_data = filter;
  return physics_linear_cast(&r, hits);
}

// The test point: 0.5 m above the node, kept 0.5 to 0.9 above the base of an upright vehicle and
// 0.5 above the terrain; false when the terrain lies above it.
bool probe_point(vehicle_interaction_state* state, int waypoint, int type, vector3* point, matrix33* frame) {
  vehicle* v = state->owner;
  const vector3 world_up{0.0f, 1.0f, 0.0f};
  const vector3 node = waypoint_position(state, waypoint, frame);
  *point = node + (type == VEHICLE_NODE_EXIT_UPSIDE_DOWN ? world_up : v->orientation.up) * 0.5f;
  // The height is measured along the vehicle's own up vector. A point 1.5 above the base is
  // brought down to 0.9, and one at 0.6 stays. A vehicle tilted 75 degrees or more keeps the plain
  // offset.
  if (v->orientation.up.y > UPRIGHT_UP_Y) {
    const float above = vector3_dot(*point - v->position, v->orientation.up);
    const float kept = above < 0.5f ? 0.5f : (above > 0.9f ? 0.9f : above);
    *point = *point + v->orientation.up * (kept - above);
  }
  float terrain = 0.0f;
  vector3 normal;
  if (terrain_height_at(point->x, point->z, false, &terrain, &normal)) {
    // Tested before the lift below: a point under the ground means a buried node, while one less
    // than 0.5 above the ground is raised to make room for the sweeps.
    if (terrain > point->y) return false;
    if (point->y < terrain + 0.5f) point->y = terrain + 0.5f;
  }
  return true;
}

// Probes the node now; the use state it leaves.
int probe_now(vehicle_interaction_state* state, int waypoint, int type) {
  vehicle* v = state->owner;
  // The first probe after a refresh starts the timer and later ones leave it running, so frequent
  // probing cannot keep postponing the refresh.
  if (!timestamp_valid(state->refresh_time)) timestamp_set(state->refresh_time, INTERACTION_REFRESH_MS);
  vector3 point;
  matrix33 frame;
  if (!probe_point(state, waypoint, type, &point, &frame)) return WAYPOINT_BLOCKED;
  // Above about 12.5 m/s an exit is not swept at all, since the surroundings pass too quickly for
  // the result to hold. 13 m/s gives 169 and skips the sweeps; 12 m/s gives 144 and does not.
  if (is_exit(type) && vehicle_speed_squared(v) > EXIT_SPEED_D2) return WAYPOINT_PLACE_ONLY;
  physics_hit_list hits;
  // A dive needs room in front and no standing spot: a 0.5 m sphere is swept half a metre forward,
  // ignoring the vehicle being left.
  if (type == VEHICLE_NODE_EXIT_DIVE) {
    probe_filter f{v, true, false};
    return sweep(point, point + frame.forward * 0.5f, 0.5f, &f, &hits) ? WAYPOINT_BLOCKED : WAYPOINT_PLACE_ONLY;
  }
  // The way in: from 0.76 m behind the point towards it; a hit short of its end obstructs.
  bool obstructed = false;
  // Here the vehicle itself does count as an obstacle and loose items do not; the sweeps after it
  // use the opposite choice.
  probe_filter way_in{v, false, true};
  if (sweep(point - frame.forward * (1.9f * 0.4f), point, 0.15f, &way_in, &hits)) {
    const vector3 d = hits[0].position - point;
    // A hit practically at the test point, with the coordinate differences adding up to less than
    // 0.01, is not treated as an obstruction.
    obstructed = std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) >= 0.01f;
  }
  probe_filter way_out{v, true, false};
  if (sweep(point + frame.forward * 0.77f, point + frame.forward * 1.4f, 0.3f, &way_out, &hits))
    return WAYPOINT_BLOCKED;
  // The standing spot: the node itself, with the sphere resting on it.
  if (is_exit(type)) {
    // The sphere's radius is 0.35 and it ends 0.4 above the node, so it stops 0.05 clear of it and
    // does not hit the floor the node lies on.
    const vector3 spot = waypoint_position(state, waypoint) + vector3{0.0f, 0.4f, 0.0f};
    if (sweep(point, spot, 0.35f, &way_out, &hits)) return WAYPOINT_BLOCKED;
  }
  return obstructed ? WAYPOINT_PLACE_ONLY : WAYPOINT_REFUSED;
}

}  // namespace

// ---- helpers ----

void interaction_move_stick(float* strafe, float* move) {
  *strafe = g_stick_overridden ? g_stick[0] : control_action_get_value(0, control_axis_action::strafe);
  *move = g_stick_overridden ? g_stick[1] : control_action_get_value(0, control_axis_action::move);
}

// Replaces both stick axes until called again with `on` false, which brings the control actions
// back.
void interaction_move_stick_override(bool on, float strafe, float move) {
  g_stick_overridden = on;
  g_stick[0] = strafe;
  g_stick[1] = move;
}

// Sets the direction of the whole planner: path search, end costs and claims ask it. The role or
// action must therefore already say leaving when an exit is planned.
bool interaction_occupant_leaving(const vehicle_interaction_state* state, int index) {
  if (!index_valid(index)) return false;
  const vehicle_occupant& o = state->occupants[index];
  return o.role == OCCUPANT_LEAVING || o.action == OCCUPANT_ACTION_BEGIN_LEAVING || o.action == OCCUPANT_ACTION_EJECT ||
         o.action == OCCUPANT_ACTION_FINISH_LEAVING;
}

// The -1 for an invalid waypoint differs from a plain node's type 0, so callers can compare types
// without checking the waypoint first.
int interaction_node_type(const vehicle_interaction_info* info, int waypoint) {
  return waypoint_valid(info, waypoint) ? info->waypoints[waypoint].node_flags & VEHICLE_NODE_TYPE_MASK : -1;
}

int interaction_node_flags(const vehicle_interaction_info* info, int waypoint) {
  return waypoint_valid(info, waypoint) ? info->waypoints[waypoint].node_flags : 0;
}

// The checked way to read a path: positions outside the array or past the path's end, and nodes
// the record does not have, give -1. Callers use this to look one node ahead without testing for
// the end.
int interaction_path_node(const vehicle_interaction_state* state, int index, int position) {
  if (!index_valid(index) || position < 0 || position >= VEHICLE_OCCUPANT_PATH_MAX) return -1;
  const vehicle_occupant& o = state->occupants[index];
  if (position > o.path_end) return -1;
  const int node = o.path[position];
  return waypoint_valid(info_of(state), node) ? node : -1;
}

// ---- costs ----

float interaction_node_step_cost(vehicle_interaction_state* state, int index, int waypoint) {
  const vehicle_interaction_info* info = info_of(state);
  if (!waypoint_valid(info, waypoint) || !index_valid(index)) return INTERACTION_COST_IMPASSABLE;
  // The use state is looked at before the owner. Free, untested and probed nodes are priced by
  // state alone; the owner matters for the remaining states, such as claimed ones.
  switch (use_state_at(state, waypoint)) {
    case WAYPOINT_FREE:
    case WAYPOINT_UNTESTED:
    case WAYPOINT_PLACE_ONLY: return STEP_FREE;
    // A refused seat costs far more than another refused node, which can still serve as a detour.
    case WAYPOINT_REFUSED: return interaction_node_type(info, waypoint) == VEHICLE_NODE_SEAT ? 1000.0f : 150.0f;
    case WAYPOINT_BLOCKED: return 1000.0f;
    default: break;
  }
  const int owner = owner_at(state, waypoint);
  if (owner < 0 || owner == index) return STEP_FREE;
  return owned_step_cost(state, owner);
}

float interaction_node_end_cost(vehicle_interaction_state* state, int index, int waypoint) {
  const vehicle_interaction_info* info = info_of(state);
  if (!waypoint_valid(info, waypoint) || !index_valid(index)) return INTERACTION_COST_IMPASSABLE;
  const bool leaving = interaction_occupant_leaving(state, index);
  const int type = interaction_node_type(info, waypoint);
  const int flags = interaction_node_flags(info, waypoint);
  // Zero, so an occupant already on a node starts from it without being charged for the distance
  // to it.
  if (!leaving && waypoint == current_node(state, index)) return 0.0f;
  if (!leaving && (type == VEHICLE_NODE_SEAT || type == VEHICLE_NODE_ENTER))
    return entry_end_cost(state, index, waypoint, type, flags);
  if (leaving && is_exit(type)) return exit_end_cost(state, index, waypoint, type, flags);
  return INTERACTION_COST_IMPASSABLE;
}

// ---- the search ----

bool interaction_plan_path(vehicle_interaction_state* state, int index, int target) {
  const vehicle_interaction_info* info = info_of(state);
  if (!info || !index_valid(index)) {
    msg_set("vehicle path: no interaction record");
    return false;
  }
  if (!waypoint_valid(info, target)) {
    msg_set("vehicle path: no waypoint %d", target);
    return false;
  }
  // Must come before the search: step costs and the goal test read the owners, which may still
  // reflect old paths.
  if (state->flags & INTERACTION_CLAIMS_DIRTY) interaction_recompute_claims(state);
  vehicle_occupant& o = state->occupants[index];
  const bool leaving = interaction_occupant_leaving(state, index);
  const int current = current_node(state, index);
  // Already at the goal when entering: the path is that single node, without a search. When
  // leaving, the target is where the occupant starts, so a match there is no arrival.
  if (!leaving && current == target) {
    search s;
    s.entries[s.count++] = {target, -1, 0.0f, 0.0f};
    return write_path(state, index, s, 0);
  }
  // An occupant off the path cannot be at a turret node, and a leftover mark would lead the extra
  // entry step to look for one.
  if (current < 0) o.turret_placed = 0;
  search s;
  offer(s, target, -1, 0.0f);
  int best = -1;
  // The count grows while the loop runs, as walked entries append their neighbours. Entries are
  // not taken in cost order, so the loop has to run to the end before the best one is known.
  for (int i = 0; i < s.count; ++i) {
    open_entry& e = s.entries[i];
    if (e.cost >= INTERACTION_COST_IMPASSABLE) continue;
    e.total = e.cost + interaction_node_end_cost(state, index, e.waypoint);
    if (e.total < INTERACTION_COST_IMPASSABLE && (best < 0 || e.total < s.entries[best].total) &&
        qualifies(info, leaving, current, e.waypoint, false))
      best = i;
    expand(state, index, s, i, leaving);
    if (!leaving && !s.overflow) offer_extra_entry(state, index, s, i, current);
    // Running out of entries fails the whole plan, even with a candidate in hand, because a
    // cheaper route may not have been reached.
    if (s.overflow) {
      msg_set("vehicle path: more than %d open entries", INTERACTION_OPEN_LIST_MAX);
      return false;
    }
  }
  // The goal loop: probes and ownership may turn the best candidate down.
  for (int rounds = 0; best >= 0 && rounds <= 2 * INTERACTION_OPEN_LIST_MAX; ++rounds) {
    if (accept_candidate(state, index, s, best, current)) return write_path(state, index, s, best);
    best = best_entry(info, s, leaving, current);
  }
  msg_set("vehicle path: no way to waypoint %d", target);
  return false;
}

// Plans towards the seat and starts the first step. When planning fails, the occupant keeps its
// old path.
bool interaction_plan_entry(vehicle_interaction_state* state, int index, int seat) {
  if (!state || !index_valid(index)) return false;
  const int target = interaction_find_seat_waypoint(seat, state->owner);
  if (target < 0) {
    msg_set("vehicle path: seat %d has no waypoint", seat);
    return false;
  }
  vehicle_occupant& o = state->occupants[index];
  // Both nodes are read now because a successful plan overwrites the path they come from.
  const int old_current = o.path_pos >= 0 ? interaction_path_node(state, index, o.path_pos) : -1;
  const int old_next = o.path_pos >= 0 ? interaction_path_node(state, index, o.path_pos + 1) : -1;
  if (!interaction_plan_path(state, index, target)) {
    // Without a path yet, the character was still on its way to the vehicle, so its move request
    // is dropped along with the plan.
    if (o.path_pos < 0)
      if (human* h = occupant_human(state, index)) human_clear_move_request(h, OBJECT_HANDLE_NONE);
    return false;
  }
  if (old_next >= 0 && (o.state == OCCUPANT_STATE_MOVE || o.path_end == 0)) {
    if (!o.moving) {
      // Standing, but with a move animation prepared for the old next node: it is stopped at once
      // unless the new path goes on to the same node.
      if (o.path_end < 1 || o.path[1] != old_next) vehicle_occupant_stop_move_anim(state, index, 0);
    } else if (old_current >= 0 && o.path_end + 1 < VEHICLE_OCCUPANT_PATH_MAX) {
      // The new path begins at the node the running move is heading for. Putting the node being
      // left in front keeps position 0 as the move in progress: moving from 5 to 8 with a new path
      // 8, 2 gives 5, 8, 2.
      for (int i = o.path_end + 1; i > 0; --i) o.path[i] = o.path[i - 1];
      o.path[0] = static_cast<int8_t>(old_current);
      ++o.path_end;
    }
  }
  o.path_pos = 0;
  timestamp_set(o.timer, INTERACTION_STEP_MS);
  vehicle_occupant_begin_moving(state, index);
  return true;
}

// Picks between getting out on the spot and walking a path to an exit node. An occupant already
// being ejected is refused.
bool interaction_plan_exit(vehicle_interaction_state* state, int index) {
  if (!state || !index_valid(index)) return false;
  vehicle_occupant& o = state->occupants[index];
  if (o.action == OCCUPANT_ACTION_EJECT) return false;
  human* h = occupant_human(state, index);
  // The in-place bit is worked out afresh on each call; the other exit flags are kept.
  o.exit_flags = static_cast<uint8_t>((o.exit_flags & ~EXIT_FLAG_IN_PLACE) |
                                      (h && human_is_at_outer_node(h) ? EXIT_FLAG_IN_PLACE : 0));
  vehicle_rank_exit_kinds(state);
  // Tested after the ranking above. With no flag set from bit 4 upwards, no path is searched and
  // the occupant leaves at once.
  if ((state->flags >> 4) == 0) {
    o.exit_flags &= ~EXIT_FLAG_IN_PLACE;
    vehicle_occupant_pop_out(state, index);
    return true;
  }
  if (!(o.exit_flags & EXIT_FLAG_IN_PLACE) && o.action != OCCUPANT_ACTION_GET_IN) {
    // A running move cannot be dropped halfway, so the search starts from the node it is going to
    // land on.
    const int from = o.moving ? o.to_waypoint : o.from_waypoint;
    if (!interaction_plan_path(state, index, from)) return false;
    // The search wrote the exit node first, back to the start.
    if (o.path[o.path_end] == o.from_waypoint && !o.moving) {
      vehicle_occupant_stop_move_anim(state, index, 0);
    } else if (o.from_waypoint >= 0 && o.path_end + 1 < VEHICLE_OCCUPANT_PATH_MAX) {
      // The node being left goes at the end, which the reversal turns into the front. Moving from
      // 3 to 5 with a found path 9, 7, 5 gives 9, 7, 5, 3 and then 3, 5, 7, 9.
      o.path[++o.path_end] = o.from_waypoint;
    }
    // Has to follow the append above and precede the start of the move, which expects the path to
    // run from the occupant to the exit.
    for (int i = 0, j = o.path_end; i < j; ++i, --j) {
      const int8_t swap = o.path[i];
      o.path[i] = o.path[j];
      o.path[j] = swap;
    }
    o.path_pos = 0;
    timestamp_set(o.timer, INTERACTION_STEP_MS);
    vehicle_occupant_begin_moving(state, index);
  }
  if (o.exit_flags & EXIT_FLAG_IN_PLACE) vehicle_occupant_pop_out(state, index);
  return true;
}

// ---- probes ----

bool interaction_probe_outer_node(vehicle_interaction_state* state, int waypoint) {
  const vehicle_interaction_info* info = info_of(state);
  const int type = interaction_node_type(info, waypoint);
  // Plain nodes, and the -1 for an invalid waypoint, are never probed and count as not blocked.
  if (type < VEHICLE_NODE_ENTER) return false;
  switch (use_state_at(state, waypoint)) {
    // Earlier results are reused until the refresh resets them, so repeated calls cost no new
    // sweeps.
    case WAYPOINT_REFUSED:
    case WAYPOINT_PLACE_ONLY: return false;
    case WAYPOINT_BLOCKED: return true;
    case WAYPOINT_RESERVED_ACCESS:
    case WAYPOINT_FREE:
    case WAYPOINT_UNTESTED: break;
    default: set_use_state(state, waypoint, WAYPOINT_UNTESTED); break;
  }
  const int result = probe_now(state, waypoint, type);
  set_use_state(state, waypoint, result);
  return result == WAYPOINT_BLOCKED;
}

void interaction_refresh_outer_nodes(vehicle_interaction_state* state) {
  const vehicle_interaction_info* info = info_of(state);
  if (!info || !timestamp_valid(state->refresh_time) || !timestamp_elapsed(state->refresh_time)) return;
  // Cleared so that the next probe starts a new interval; until one happens there is nothing to
  // expire.
  state->refresh_time = timestamp{};
  for (int i = 0; i < waypoint_count(info); ++i) {
    if (is_outer(interaction_node_type(info, i))) {
      // Outer nodes lose their result because the vehicle or its surroundings may have moved; the
      // next search that favours one probes it again.
      set_use_state(state, i, WAYPOINT_UNTESTED);
      continue;
    }
    const int use = use_state_at(state, i);
    if (use != WAYPOINT_REFUSED && use != WAYPOINT_PLACE_ONLY && use != WAYPOINT_BLOCKED) continue;
    const int owner = owner_at(state, i);
    // An inner node returns to claimed when its owner is staying and has claimed exactly that
    // seat. In other cases it becomes free.
    const bool seat_of_owner = index_valid(owner) && !interaction_occupant_leaving(state, owner) &&
                               interaction_find_seat_waypoint(state->occupants[owner].claimed_seat, state->owner) == i;
    set_use_state(state, i, seat_of_owner ? WAYPOINT_CLAIMED : WAYPOINT_FREE);
  }
}

// ---- ownership ----

namespace {

// Unowned or already the occupant's own. A restricted seat also needs the waypoint leading into it
// to be free for the same occupant, and so on down the chain until the depth limit, where the
// answer is taken as yes.
bool free_for(const vehicle_interaction_state* state, const vehicle_interaction_info* info, int waypoint, int index,
              int depth) {
  if (!waypoint_valid(info, waypoint)) return false;
  const int owner = owner_at(state, waypoint);
  if (owner >= 0 && owner != index) return false;
  if (!restricted_seat(info, waypoint) || depth >= RESTRICT_DEPTH_MAX) return true;
  const int access = access_waypoint(info, waypoint);
  return access < 0 || free_for(state, info, access, index, depth + 1);
}

// Ownership passes to the occupant even when someone else holds the node, which is then marked
// contested. Callers that must not displace anyone have to check the owner beforehand.
void take(vehicle_interaction_state* state, const vehicle_interaction_info* info, int index, int waypoint, int depth) {
  // Also ends the recursion for a restricted seat that no transition leads into.
  if (!waypoint_valid(info, waypoint)) return;
  uint8_t& use = state->waypoint_uses[waypoint];
  const int owner = waypoint_use_owner(use) - 1;
  if (owner >= 0 && owner != index) use |= WAYPOINT_USE_CONTESTED;
  use = waypoint_use_with_owner(use, index + 1);
  if (restricted_seat(info, waypoint) && depth < RESTRICT_DEPTH_MAX)
    take(state, info, index, access_waypoint(info, waypoint), depth + 1);
}

// Path positions in the claims: before the path's first node (walking up to it), or taking no part.
constexpr int BEFORE_PATH = -1, NO_POSITION = -2;

bool in_use(const vehicle_interaction_state* state, int index) {
  return state->occupants[index].human != OBJECT_HANDLE_NONE;
}

// Phase 1: the nodes the occupant has walked up to where it stands; its path position, -1 when
// it stands on no node of its path.
int take_walked(vehicle_interaction_state* state, const vehicle_interaction_info* info, int index) {
  const vehicle_occupant& o = state->occupants[index];
  // Returned unchanged when to_waypoint is not met on the path.
  int position = -1;
  bool walking = o.moving != 0;
  for (int k = 0; k <= o.path_end && k < VEHICLE_OCCUPANT_PATH_MAX; ++k) {
    const int node = interaction_path_node(state, index, k);
    if (node < 0) break;
    // A standing occupant's nodes count from from_waypoint on; a moving one counts from the start
    // of the path. With path 4, 6, 9 and both waypoints at 6, node 4 is skipped, 6 is taken and
    // the position is 1.
    if (!walking && node == o.from_waypoint) walking = true;
    if (!walking) continue;
    take(state, info, index, node, 0);
    if (node == o.to_waypoint) {
      position = k;
      break;
    }
  }
  // Off its path, the occupant still holds the nodes it is physically at or between. A -1 among
  // them is ignored.
  if (position < 0) {
    take(state, info, index, o.from_waypoint, 0);
    take(state, info, index, o.to_waypoint, 0);
  }
  return position;
}

// Marks the node contested and asks a seated owner to make room.
void contest(vehicle_interaction_state* state, int index, int waypoint) {
  state->waypoint_uses[waypoint] |= WAYPOINT_USE_CONTESTED;
  const int owner = owner_at(state, waypoint);
  if (index_valid(owner) && state->occupants[owner].role == OCCUPANT_SEATED)
    vehicle_occupant_yield(state, owner, index);
}

// Whether the occupant's next move uses a "Transition Closed Door" interaction.
bool next_move_closed_door(vehicle_interaction_state* state, const vehicle_interaction_info* info, int index,
                           int next) {
  // Looks up the transition from where the current move ends to the given node; without one there
  // is no door to wait for.
  const vehicle_occupant& o = state->occupants[index];
  int8_t cache = -1;
  const vehicle_interaction_transition* t = interaction_find_transition(info, &cache, o.to_waypoint, next);
  for (int i = 0; t && i < t->interaction_count; ++i)
    if (t->interactions[i].action == 7) return true;
  return false;
}

// One occupant's step of a round: true when it took a node.
bool take_next(vehicle_interaction_state* state, const vehicle_interaction_info* info, int index, int position,
               bool* stopped) {
  const int next = position >= BEFORE_PATH ? interaction_path_node(state, index, position + 1) : -1;
  if (next < 0 || *stopped) return false;
  const int owner = owner_at(state, next);
  // The position does not advance between rounds, so an occupant that still owns its next node
  // reports no change and the rounds can end.
  if (owner == index) return false;
  if (interaction_occupant_leaving(state, index)) {
    if (owner >= 0) {
      // A leaving occupant asks the owner to make room once and then sits out the remaining
      // rounds; an entering one simply waits.
      contest(state, index, next);
      *stopped = true;
      return false;
    }
  } else if (next == state->occupants[index].to_waypoint || owner >= 0) {
    return false;
  }
  take(state, info, index, next, 0);
  return true;
}

}  // namespace

bool interaction_node_free_for(const vehicle_interaction_state* state, int waypoint, int index) {
  return state && free_for(state, info_of(state), waypoint, index, 0);
}

void interaction_take_node(vehicle_interaction_state* state, int index, int waypoint) {
  if (state && index_valid(index)) take(state, info_of(state), index, waypoint, 0);
}

// Rebuilds the owners from nothing. Nodes occupants stand on are settled for everybody first, then
// the nodes ahead of those entering, then one next node each, so a planned claim never gets in
// before an occupied node.
void interaction_recompute_claims(vehicle_interaction_state* state) {
  if (!state || !(state->flags & INTERACTION_CLAIMS_DIRTY)) return;
  // Cleared before the work, so a change that marks the claims dirty during the rebuild is kept
  // for the next call.
  state->flags &= ~INTERACTION_CLAIMS_DIRTY;
  const vehicle_interaction_info* info = info_of(state);
  // Wipes owner and contested mark but not the use state, so probe results survive a rebuild.
  for (uint8_t& use : state->waypoint_uses)
    use = static_cast<uint8_t>(waypoint_use_with_owner(use, 0) & ~WAYPOINT_USE_CONTESTED);
  if (!info) return;
  int position[VEHICLE_OCCUPANTS_MAX];
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
    position[i] = NO_POSITION;
    if (!in_use(state, i) || state->occupants[i].action == OCCUPANT_ACTION_PUT_IN) continue;
    position[i] = take_walked(state, info, i);
    // A boarder still walking up to the vehicle stands before its path: the entry node it walks
    // to is the first it takes, so nobody else claims it meanwhile.
    const vehicle_occupant& o = state->occupants[i];
    if (position[i] < 0)
      position[i] = o.from_waypoint < 0 && !interaction_occupant_leaving(state, i) ? BEFORE_PATH : NO_POSITION;
  }
  // Phase 2: entering occupants claim the nodes ahead until one is someone else's.
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
    if (!in_use(state, i) || position[i] < BEFORE_PATH || interaction_occupant_leaving(state, i)) continue;
    // Starts just past the node already reached; for a boarder still before its path that is
    // position 0. Lower occupant indices claim first, and the first node held by someone else ends
    // the claim there.
    for (int k = position[i] + 1; k <= state->occupants[i].path_end; ++k) {
      const int node = interaction_path_node(state, i, k);
      if (node < 0) break;
      const int owner = owner_at(state, node);
      if (owner >= 0 && owner != i) {
        contest(state, i, node);
        break;
      }
      take(state, info, i, node, 0);
    }
  }
  // Phase 3: the next node of each, in rounds, an APC's closed-door movers first.
  const bool apc = state->owner && state->owner->info && vehicle_is_apc(state->owner->info);
  bool stopped[VEHICLE_OCCUPANTS_MAX] = {};
  for (int round = 0; round < OWNERSHIP_ROUNDS; ++round) {
    bool changed = false;
    // An APC makes two passes per round, closed-door movers and then the rest. Other vehicles
    // start at the second pass, which then takes everyone.
    for (int pass = apc ? 0 : 1; pass < 2; ++pass)
      for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
        if (!in_use(state, i) || position[i] < BEFORE_PATH) continue;
        const int next = interaction_path_node(state, i, position[i] + 1);
        if (apc && (pass == 0) != (next >= 0 && next_move_closed_door(state, info, i, next))) continue;
        changed |= take_next(state, info, i, position[i], &stopped[i]);
      }
    // A round without a new claim would repeat itself, so the remaining ones are skipped.
    if (!changed) break;
  }
}

// The point must be in the vehicle's space, like the record's positions. Either the two nodes lie
// within about 1.1 m of each other, or the point lies that close to the entry node; the point's
// distance to the short-range node is not looked at.
bool interaction_short_range_near_entry(const vehicle_interaction_info* info, int entry, int node,
                                        const vector3& point) {
  if (interaction_node_type(info, entry) != VEHICLE_NODE_ENTER || interaction_node_type(info, node) != 0 ||
      !(interaction_node_flags(info, node) & VEHICLE_NODE_SHORT_RANGE))
    return false;
  const float* e = info->waypoints[entry].position;
  const float* n = info->waypoints[node].position;
  const vector3 entry_position{e[0], e[1], e[2]};
  const float between = vector3_length_squared(entry_position - vector3{n[0], n[1], n[2]});
  return between < SHORT_RANGE_NEAR_D2 || vector3_length_squared(entry_position - point) < SHORT_RANGE_NEAR_D2;
}
