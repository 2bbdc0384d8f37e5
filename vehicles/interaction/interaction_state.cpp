/*
 * Keeps the bookkeeping of who uses a vehicle: occupant entries, the use state and owner of its
 * waypoints, and its door uses, which all live in the vehicle's one vehicle_interaction_state. A
 * character gets an entry from vehicle_occupant_acquire, claims a seat through vehicle_seat_claim
 * and gives everything back through vehicle_occupant_release. Functions pass around the index of
 * the occupant entry, which is not a seat number; seats are tied to waypoints by
 * interaction_find_seat_waypoint. Component and door names must be resolved by
 * vehicle_interaction_resolve_parts, once the model is present, before transforms and doors can
 * follow the parts. Door uses are shared between occupants and expire in
 * vehicle_door_uses_timeout.
 */
#include "vehicles/interaction/interaction_state.h"

#include <strings.h>

#include <cmath>

#include "app/gameflow.h"
#include "app/telemetry.h"
#include "base/hash.h"
#include "base/random.h"
#include "characters/human.h"
#include "physics/rigid_body.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "vehicles/interaction/interaction_hooks.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_audio_hooks.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_part_bodies.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_tweaks.h"
#include "world/script_event_ids.h"

namespace {

// Both values are negative, so interaction_waypoint_transform skips the part lookup for either;
// they only record whether a name was given and not found, or not given at all.
constexpr int COMPONENT_NOT_FOUND = -5;
constexpr int COMPONENT_NONE = -4;
constexpr int32_t STEP_DELAY_ON_RESERVED_MS = 400;
constexpr float DOOR_FOLEY_BELOW = 0.04f;
constexpr int32_t CARAVAN_FIRST_LEAVE_MS = 5000;
constexpr float DEGREES_TO_RADIANS = 3.1415927f / 180.0f;
constexpr uint8_t REQUEST_ON_ENTRY_NODE = 0x20;

bool occupant_index_valid(int index) { return index >= 0 && index < VEHICLE_OCCUPANTS_MAX; }

// The index is checked against the record's count and against the size of waypoint_uses, so a
// waypoint returned here also has a use byte.
const vehicle_interaction_waypoint* waypoint_of(const vehicle_interaction_info* info, int index) {
  return info && index >= 0 && index < info->waypoint_count && index < VEHICLE_WAYPOINT_USES_MAX
             ? &info->waypoints[index]
             : nullptr;
}

// A null waypoint gives -1, which lies outside the outer range and equals no inside type, so
// callers can pass the result of waypoint_of unchecked.
int node_type(const vehicle_interaction_waypoint* w) { return w ? w->node_flags & VEHICLE_NODE_TYPE_MASK : -1; }
bool is_outer_node(const vehicle_interaction_waypoint* w) {
  const int type = node_type(w);
  return type >= VEHICLE_NODE_ENTER && type <= VEHICLE_NODE_EXIT_CORPSE;
}

// Inside: a plain or seat waypoint that is neither "Last Choice" nor "Eject on Explosion".
bool counts_inside(const vehicle_interaction_waypoint* w) {
  const int type = node_type(w);
  return (type == VEHICLE_NODE_PLAIN || type == VEHICLE_NODE_SEAT) &&
         !(w->node_flags & (VEHICLE_NODE_LAST_CHOICE | VEHICLE_NODE_EJECT_ON_EXPLOSION));
}

void set_use_state(vehicle_interaction_state* state, int waypoint, int use) {
  if (waypoint >= 0 && waypoint < VEHICLE_WAYPOINT_USES_MAX)
    state->waypoint_uses[waypoint] = waypoint_use_with_state(state->waypoint_uses[waypoint], use);
}

int use_state(const vehicle_interaction_state* state, int waypoint) {
  return waypoint >= 0 && waypoint < VEHICLE_WAYPOINT_USES_MAX ? waypoint_use_state_of(state->waypoint_uses[waypoint])
                                                               : 0;
}

// The waypoint a transition into the seat waypoint starts from, -1 when none leads there.
int access_waypoint(const vehicle_interaction_info* info, int seat_waypoint) {
  // The first matching transition wins; a seat reached from several waypoints has only that one
  // reserved by vehicle_seat_claim.
  for (int i = 0; info && i < info->transition_count; ++i)
    if (info->transitions[i].to == seat_waypoint && info->transitions[i].from >= 0) return info->transitions[i].from;
  return -1;
}

human* occupant_human(const vehicle_interaction_state* state, int index) {
  return occupant_index_valid(index) ? human_from_handle(state->occupants[index].human) : nullptr;
}

// The occupant holding a claim on the seat, -1 when none.
int claim_holder(const vehicle_interaction_state* state, int seat) {
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i)
    if (state->occupants[i].human != OBJECT_HANDLE_NONE && state->occupants[i].claimed_seat == seat) return i;
  return -1;
}

// Clears the links from occupants as well as the table entry: a stale door_use would point at
// whichever door takes slot k next.
void free_door_use(vehicle_interaction_state* state, int k) {
  state->door_uses[k] = vehicle_door_use{};
  for (vehicle_occupant& o : state->occupants)
    if (o.door_use == k) o.door_use = -1;
}

int free_door_use_index(const vehicle_interaction_state* state) {
  // A negative door_part is what marks a slot as free, so a use must have its door_part set to
  // count as taken.
  for (int k = 0; k < VEHICLE_DOOR_USES_MAX; ++k)
    if (state->door_uses[k].door_part < 0) return k;
  return -1;
}

// Null covers a missing model, an index outside the part list and a part that is not a hinged
// door, so callers need only one test.
vehicle_part* door_part(vehicle* v, int part) {
  if (!v || !v->model_present || part < 0 || static_cast<uint32_t>(part) >= v->model.part_count) return nullptr;
  vehicle_part* p = &v->model.parts[part];
  return vehicle_part_def_is(p->def, VEHICLE_PART_DOOR) && p->def->has_hinge ? p : nullptr;
}

void now(timestamp& t) { timestamp_set(t, 0); }

// How the local player's ride ended: 2 dead, 1 the vehicle flipped, 0 plainly.
uint8_t ride_end_kind(const human* h, vehicle* v) {
  // Death is tested first, so a dead player in an overturned vehicle reports 2, not 1.
  if (const_cast<human*>(h)->is_dead()) return 2;
  float forward = 0.0f;
  vehicle_get_forward_speed(v, &forward);
  // An upright vehicle has up.y near 1 and one on its side near 0, so 0.2 means tipped by roughly
  // 78 degrees or more. Reversing gives a negative forward speed and passes the speed test too.
  return forward <= 1.0f && v->orientation.up.y < 0.2f ? 1 : 0;
}

void report_player_left(vehicle_interaction_state* state, human* h, int seat) {
  vehicle* v = state->owner;
  // The script event is sent in multiplayer as well; only the telemetry below is limited to single
  // player.
  vehicle_interaction_hooks_get().script_event(SCRIPT_EVENT_PLAYER_EXITS_VEHICLE, v->handle);
  if (game_is_multiplayer()) return;
  const float position[3] = {h->position.x, h->position.y, h->position.z};
  const uint32_t name = v->info && v->info->display_name ? checksum_stri(v->info->display_name).value : 0;
  telemetry_vehicle_left(seat, name, position, ride_end_kind(h, v));
}

}  // namespace

void vehicle_occupant_reset(vehicle_occupant* o) {
  // The attached value outlives the reset, so an entry that is emptied or reused keeps it while
  // all other fields return to their defaults.
  const uint8_t attached = o->attached;
  *o = vehicle_occupant{};
  o->attached = attached;
}

void vehicle_interaction_state_init(vehicle_interaction_state* state, vehicle* v) {
  state->owner = v;
  state->occupant_count = 0;
  state->refresh_time = timestamp{};
  state->flags = 0;
  for (vehicle_occupant& o : state->occupants) vehicle_occupant_reset(&o);
  for (uint8_t& use : state->waypoint_uses)
    use = waypoint_use_with_state(waypoint_use_with_owner(use, 0), WAYPOINT_FREE);
  for (vehicle_door_use& d : state->door_uses) d = vehicle_door_use{};
}

const vehicle_interaction_info* vehicle_interaction_info_of(const vehicle* v) {
  return v && v->info ? v->info->vehicle_interaction : nullptr;
}

void vehicle_interaction_resolve_parts(vehicle* v) {
  // The record lives in the interaction table's arena; each vehicle of its kind resolves it again.
  auto* info = const_cast<vehicle_interaction_info*>(vehicle_interaction_info_of(v));
  // Without a model there are no parts to search, so the resolved flag stays as it was and the
  // call has to be repeated once the model is present.
  if (!info || !v->model_present) return;
  // Matching ignores case, skips parts without a definition and takes the first part of that name.
  auto find = [v](const char* name) {
    for (uint32_t i = 0; i < v->model.part_count; ++i)
      if (v->model.parts[i].def && strcasecmp(v->model.parts[i].def->name, name) == 0) return static_cast<int>(i);
    return -1;
  };
  for (int i = 0; i < info->waypoint_count; ++i) {
    vehicle_interaction_waypoint& w = info->waypoints[i];
    const int part = w.parent_component ? find(w.parent_component) : COMPONENT_NONE;
    // A component found as part 3 stores 3, a name with no matching part stores -5, and a waypoint
    // without a name stores -4.
    w.component_index = w.parent_component && part < 0 ? COMPONENT_NOT_FOUND : part;
  }
  for (int i = 0; i < info->transition_count; ++i) {
    vehicle_interaction_transition& t = info->transitions[i];
    t.door_part = static_cast<int8_t>(t.door ? find(t.door) : -1);
  }
  info->flags |= VEHICLE_INTERACTION_PARTS_RESOLVED;
}

// Returns the index of the occupant entry, whatever seat it holds; the seat itself is in the
// entry's seat field, which may still be -1 while the character is entering.
int vehicle_get_seat_index(const human* h, const vehicle_interaction_state* state) {
  if (!h) return -1;
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i)
    if (state->occupants[i].human == h->handle) return i;
  return -1;
}

int vehicle_occupant_acquire(vehicle_interaction_state* state, human* h) {
  if (!h) return -1;
  // Asking twice for the same character returns its existing entry unchanged, so occupant_count is
  // not raised again.
  const int existing = vehicle_get_seat_index(h, state);
  if (existing >= 0) return existing;
  if (state->occupant_count >= VEHICLE_OCCUPANTS_MAX) return -1;
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
    vehicle_occupant& o = state->occupants[i];
    if (o.human != OBJECT_HANDLE_NONE) continue;
    // The entry is reset before the handle is written, because the reset would wipe the handle.
    vehicle_occupant_reset(&o);
    o.human = h->handle;
    ++state->occupant_count;
    return i;
  }
  return -1;
}

// Gives up the reserved door and the waypoint of one occupant, and returns that waypoint or -1.
// The entry itself stays, so the character is still an occupant afterwards.
int interaction_give_up_claims(vehicle_interaction_state* state, int index) {
  if (!occupant_index_valid(index)) return -1;
  vehicle_occupant& o = state->occupants[index];
  // Only a reservation is dropped here; a door already opened stays in the table until it is
  // closed or times out.
  if (o.door_use >= 0 && o.door_use < VEHICLE_DOOR_USES_MAX && state->door_uses[o.door_use].state == DOOR_USE_RESERVED)
    free_door_use(state, o.door_use);
  // An occupant on the move is tied to the waypoint it is heading for, one at rest to the waypoint
  // it stands on.
  const int waypoint = o.moving ? o.to_waypoint : o.from_waypoint;
  if (waypoint < 0 || waypoint >= VEHICLE_WAYPOINT_USES_MAX) return -1;
  uint8_t& use = state->waypoint_uses[waypoint];
  // Owners are stored as index + 1 so that 0 can mean nobody: occupant 3 is owner 4. The test
  // keeps this occupant from clearing a waypoint that belongs to another.
  if (waypoint_use_owner(use) == index + 1)
    use = static_cast<uint8_t>(waypoint_use_with_owner(use, 0) & ~WAYPOINT_USE_CONTESTED);
  state->flags |= INTERACTION_CLAIMS_DIRTY;
  // The seat is vacated only when the waypoint given up is the seat's own; an occupant already
  // moving away from it is left to the caller.
  if (o.seat >= 0 && interaction_find_seat_waypoint(o.seat, state->owner) == waypoint)
    vehicle_seat_vacate(state, index, o.seat);
  return waypoint;
}

void vehicle_occupant_release(vehicle_interaction_state* state, int index) {
  if (!occupant_index_valid(index) || state->occupants[index].human == OBJECT_HANDLE_NONE) return;
  vehicle_occupant& o = state->occupants[index];
  o.placement = 0;
  o.action = 0;
  // Noted now because the calls below set both fields to -1, and the report on the player needs
  // the seat. A claimed seat stands in when the occupant never sat down.
  const int seat = o.seat >= 0 ? o.seat : o.claimed_seat;
  // Must come before the reset, since it reads the door use and the waypoints from the entry.
  interaction_give_up_claims(state, index);
  // Still needed after the call above, which leaves the seat alone when the occupant's current
  // waypoint is not the seat's; if it did vacate, seat is already -1.
  if (o.seat >= 0) vehicle_seat_vacate(state, index, o.seat);
  // A claim on a seat it never sat in is given up too, so its waypoint is free again.
  if (o.claimed_seat >= 0) vehicle_seat_claim(state, index, o.claimed_seat, SEAT_GIVE_UP);
  human* h = human_from_handle(o.human);
  if (h && state->owner && object_is_local_player(h)) report_player_left(state, h, seat);
  if (h) {
    h->vehicle_handle = OBJECT_HANDLE_NONE;
    h->vehicle_held = 0;
  }
  // Count and handle change together: vehicle_occupant_acquire refuses on the count before it
  // looks for an empty handle.
  --state->occupant_count;
  vehicle_occupant_reset(&o);
  // Set again here because interaction_give_up_claims returns before setting it when the occupant
  // has no valid waypoint.
  state->flags |= INTERACTION_CLAIMS_DIRTY;
}

int interaction_find_seat_waypoint(int seat, const vehicle* v) {
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  // Waypoints without a seat carry a negative seat, so a search for -1 would otherwise match one
  // of them.
  if (seat < 0 || !info) return -1;
  for (int i = 0; i < info->waypoint_count && i < VEHICLE_WAYPOINT_USES_MAX; ++i)
    if (info->waypoints[i].seat == seat) return i;
  return -1;
}

const vehicle_interaction_transition* interaction_find_transition(const vehicle_interaction_info* info, int8_t* cache,
                                                                  int from, int to) {
  if (!info) return nullptr;
  // A cached index is used without comparing from and to, so the caller must put the cache back to
  // -1 whenever either end changes. A failed search stores -1 and is therefore repeated on the
  // next call.
  if (cache && *cache >= 0) return *cache < info->transition_count ? &info->transitions[*cache] : nullptr;
  int found = -1;
  for (int i = 0; i < info->transition_count && found < 0; ++i)
    if (info->transitions[i].from == from && info->transitions[i].to == to) found = i;
  if (cache) *cache = static_cast<int8_t>(found);
  return found >= 0 ? &info->transitions[found] : nullptr;
}

void interaction_waypoint_transform(const vehicle_interaction_info* info, vehicle* v, int index, vector3* position,
                                    matrix33* orientation) {
  // The base is chosen in rising priority: the vehicle itself, then a walker's extra body if the
  // waypoint names a component, then the resolved part. An unknown waypoint yields the vehicle's
  // own placement.
  vector3 base_position = v->position;
  matrix33 base = v->orientation;
  const vehicle_interaction_waypoint* w = waypoint_of(info, index);
  if (!w) {
    *position = base_position;
    *orientation = base;
    return;
  }
  const bool names_component = w->parent_component != nullptr;
  if (v->subtype == VEHICLE_SUBTYPE_WALKER && names_component && v->get_extra_body() != BODY_NONE)
    physkit_body_get_transform(v->get_extra_body(), &base_position, &base);
  if (v->model_present && w->component_index >= 0 && static_cast<uint32_t>(w->component_index) < v->model.part_count) {
    base_position = v->model.parts[w->component_index].world_position;
    base = v->model.parts[w->component_index].world_orientation;
  }
  *position = vector3_to_world(vector3{w->position[0], w->position[1], w->position[2]}, base_position, base);
  matrix33_rotate_about_up(base, w->heading * DEGREES_TO_RADIANS);
  // With a model present, a waypoint tied to no component keeps only its heading, so a character
  // there stands level although the vehicle leans. The position above was still taken from the
  // tilted base.
  if (v->model_present && !names_component) base = matrix33_make_euler(0.0f, 0.0f, matrix33_get_heading(base));
  *orientation = base;
}

// Undoes sitting and claiming separately, as an occupant can have either without the other; a seat
// it neither sits in nor claims changes nothing.
void vehicle_seat_vacate(vehicle_interaction_state* state, int index, int seat) {
  if (!occupant_index_valid(index) || seat < 0) return;
  vehicle_occupant& o = state->occupants[index];
  vehicle* v = state->owner;
  if (o.seat == seat) {
    if (v) {
      // Seat 0 is the driver's, so leaving it stamps the moment the driver left.
      if (seat == 0) now(v->driver_left_time);
      if (seat < VEHICLE_SEAT_KEYS) v->seat_occupants[seat] = OBJECT_HANDLE_NONE;
    }
    if (human* h = occupant_human(state, index)) {
      h->vehicle_seat_key = -1;
      h->vehicle_seat_display[0] = h->vehicle_seat_display[1] = 1;
    }
    o.seat = -1;
  }
  // The give-up mode of vehicle_seat_claim does not call back into this function, so the two
  // cannot recurse endlessly.
  if (o.claimed_seat == seat) vehicle_seat_claim(state, index, seat, SEAT_GIVE_UP);
}

// Returns false, with nothing changed, for a player, a held character or an entry without a
// character. Otherwise the claim goes, but the seat field stays until the character really vacates
// it.
bool vehicle_occupant_yield(vehicle_interaction_state* state, int index, int) {
  human* h = occupant_human(state, index);
  if (!h || object_is_player(h) || h->vehicle_held) return false;
  h->vehicle_make_room = 1;
  vehicle_occupant& o = state->occupants[index];
  if (o.claimed_seat >= 0) vehicle_seat_claim(state, index, o.claimed_seat, SEAT_GIVE_UP);
  return true;
}

namespace {

// The player takes a seat over: the others leave (the player's followers stay), the seat's holder
// yields; a caravan bus sends its riders off one after another instead.
void player_takeover(vehicle_interaction_state* state, int index, int seat) {
  vehicle* v = state->owner;
  const bool caravan = v->info && vehicle_is_caravan_bus(v->info);
  int32_t leave_in = 0;
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
    vehicle_occupant& o = state->occupants[i];
    if (i == index || o.human == OBJECT_HANDLE_NONE) continue;
    human* other = human_from_handle(o.human);
    // Followers are passed over before either kind of leaving is set, yet one that holds the
    // wanted seat is still asked to yield at the end.
    if (other && !object_is_player(other) && vehicle_ai_hooks_get().ai_follows_player(o.human)) continue;
    if (!caravan) {
      o.must_leave = 1;
      continue;
    }
    o.exit_flags |= OCCUPANT_EXIT_STAGGERED;
    // Each delay builds on the last. The first rider gets 5000 plus 400 to 1500, so 5400 to 6500
    // ms; the second leaves 200 to 1500 ms later, so 5600 to 8000 ms after the takeover.
    leave_in =
        leave_in == 0 ? CARAVAN_FIRST_LEAVE_MS + random_int_range(400, 1500) : leave_in + random_int_range(200, 1500);
    if (other) {
      other->vehicle_held = 1;
      timestamp_set(other->vehicle_leave_timer, leave_in);
    }
  }
  // On a caravan bus the loop has just marked its riders as held, so vehicle_occupant_yield
  // refuses for them and the seat remains claimed for now.
  const int holder = claim_holder(state, seat);
  if (holder >= 0 && holder != index) vehicle_occupant_yield(state, holder, index);
}

}  // namespace

// One entry point for claiming, giving up and refusing a seat. Any mode but SEAT_CLAIM is handled
// in the first block and returns there, which is why the claim path can call this function again
// to drop an older seat.
bool vehicle_seat_claim(vehicle_interaction_state* state, int index, int seat, int mode) {
  if (!occupant_index_valid(index) || !state->owner) return false;
  vehicle* v = state->owner;
  vehicle_occupant& o = state->occupants[index];
  const int waypoint = interaction_find_seat_waypoint(seat, v);
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  const vehicle_interaction_waypoint* w = waypoint_of(info, waypoint);
  human* h = occupant_human(state, index);
  if (mode != SEAT_CLAIM) {
    if (!w) return false;
    const bool held = o.claimed_seat == seat;
    if (held) {
      o.claimed_seat = -1;
      if (h) h->vehicle_claimed = OBJECT_HANDLE_NONE;
      if (w->node_flags & VEHICLE_NODE_RESTRICT_VERTICAL) {
        const int access = access_waypoint(info, waypoint);
        // The access waypoint was reserved along with the seat. An outer node goes back to
        // untested, since its surroundings may have changed meanwhile; an inner one is simply
        // free.
        set_use_state(state, access, is_outer_node(waypoint_of(info, access)) ? WAYPOINT_UNTESTED : WAYPOINT_FREE);
      }
    }
    // Giving up needs a claim of one's own, so it cannot free a seat claimed by someone else.
    // Refusing works without a claim.
    if (!held && mode == SEAT_GIVE_UP) return false;
    // The mode is written directly as the use state, so the SEAT_ values have to agree with the
    // WAYPOINT_ values.
    set_use_state(state, waypoint, mode);
    // A refresh already running is not restarted, so repeated refusals cannot keep pushing it
    // back.
    if (mode == SEAT_REFUSE && !timestamp_valid(state->refresh_time))
      timestamp_set(state->refresh_time, INTERACTION_REFRESH_MS);
    return true;
  }
  if (seat < 0 || !w) return false;
  const bool is_player = h && object_is_player(h);
  if (is_player) {
    const int holder = claim_holder(state, seat);
    // A seat held only by an occupant in the reserved role gives way to a player even without the
    // takeover flag.
    const bool only_reserved = use_state(state, waypoint) == WAYPOINT_CLAIMED && holder >= 0 && holder != index &&
                               state->occupants[holder].role == OCCUPANT_RESERVED;
    if ((v->veh_flags & VEH_F_PLAYER_TAKEOVER) || only_reserved) player_takeover(state, index, seat);
  }
  // Read after the takeover, because the yielding holder may have freed the waypoint just now.
  if (use_state(state, waypoint) != WAYPOINT_FREE) return false;
  if (w->node_flags & VEHICLE_NODE_RESTRICT_VERTICAL)
    set_use_state(state, access_waypoint(info, waypoint), WAYPOINT_RESERVED_ACCESS);
  // The old claim is dropped only once the new seat is known to be free, so a failed attempt
  // leaves the occupant with the seat it had.
  if (o.claimed_seat >= 0 && o.claimed_seat != seat) vehicle_seat_claim(state, index, o.claimed_seat, SEAT_GIVE_UP);
  if (h) h->vehicle_claimed = v->handle;
  o.claimed_seat = o.wanted_seat = seat;
  // Cleared only on success; after a failed claim the flag stays and the next attempt runs the
  // takeover again.
  if (is_player) v->veh_flags &= ~VEH_F_PLAYER_TAKEOVER;
  set_use_state(state, waypoint, WAYPOINT_CLAIMED);
  return true;
}

// On false neither output has been written, so the caller must not read them.
bool vehicle_driver_seat_position(vehicle* v, vector3* position, matrix33* orientation) {
  const int waypoint = interaction_find_seat_waypoint(0, v);
  if (waypoint < 0) return false;
  interaction_waypoint_transform(vehicle_interaction_info_of(v), v, waypoint, position, orientation);
  return true;
}

int interaction_find_free_seat_near(const vehicle_interaction_info* info, vehicle* v, const vector3& point,
                                    float max_distance) {
  if (!info || !v) return -1;
  const vehicle_interaction_state& state = v->interaction;
  int best = -1;
  // Distances are compared squared: a limit of 3 becomes 9, and a seat exactly 3 away is refused
  // because the test below is strict.
  float best_distance = max_distance * max_distance;
  for (int i = 0; i < info->waypoint_count && i < VEHICLE_WAYPOINT_USES_MAX; ++i) {
    if (info->waypoints[i].seat < 0 || use_state(&state, i) != WAYPOINT_FREE) continue;
    vector3 position;
    matrix33 orientation;
    interaction_waypoint_transform(info, v, i, &position, &orientation);
    const float d = vector3_length_squared(position - point);
    if (d >= best_distance) continue;
    best = i;
    best_distance = d;
  }
  // The last-choice flag is tested on the winner alone: if the nearest free seat is a last choice
  // the result is -1, even with another free seat in range.
  if (best < 0 || (info->waypoints[best].node_flags & VEHICLE_NODE_LAST_CHOICE)) return -1;
  return info->waypoints[best].seat;
}

void interaction_outer_node_markers(vehicle* v, float size) {
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  for (int i = 0; info && i < info->waypoint_count; ++i) {
    const vehicle_interaction_waypoint& w = info->waypoints[i];
    // Entry nodes with the vertical restriction get no marker, and neither do exit nodes.
    if (node_type(&w) != VEHICLE_NODE_ENTER || (w.node_flags & VEHICLE_NODE_RESTRICT_VERTICAL)) continue;
    vector3 position;
    matrix33 orientation;
    interaction_waypoint_transform(info, v, i, &position, &orientation);
    interface_services_get().vehicle_target_marker_add(v->handle, i, position, size);
  }
}

// True means the door use is open or held and the occupant may go on; false means it has to wait
// or there is no usable door.
bool vehicle_door_use_open(vehicle_interaction_state* state, const vehicle_interaction_transition* transition,
                           int index, float seconds) {
  if (!transition || !occupant_index_valid(index) || !state->owner) return false;
  vehicle* v = state->owner;
  vehicle_part* door = door_part(v, transition->door_part);
  if (!door) return false;
  vehicle_occupant& o = state->occupants[index];
  int found = -1;
  // The occupant's own use is tried first, then any use of the same door, so one door does not
  // take two slots.
  if (o.door_use >= 0 && o.door_use < VEHICLE_DOOR_USES_MAX &&
      state->door_uses[o.door_use].door_part == transition->door_part)
    found = o.door_use;
  for (int k = 0; k < VEHICLE_DOOR_USES_MAX && found < 0; ++k)
    if (state->door_uses[k].door_part == transition->door_part) found = k;
  if (found >= 0) {
    vehicle_door_use& use = state->door_uses[found];
    if (use.state == DOOR_USE_RESERVED) {
      o.door_use = -1;
      // Each refused call moves the occupant's timer 400 ms earlier, so three refusals take off
      // 1200 ms.
      if (timestamp_valid(o.timer)) timestamp_shift(o.timer, -STEP_DELAY_ON_RESERVED_MS);
      return false;
    }
    // Using an open door again restarts its timeout, which keeps it from closing on a second
    // occupant passing through.
    now(use.time);
    return true;
  }
  // A full table refuses before the door moves: the occupant waits at its waypoint.
  const int k = free_door_use_index(state);
  if (k < 0) return false;
  // A detached door has nothing to swing, but it still gets a use entry so the occupant can
  // proceed.
  if (!(door->flags & VEHICLE_PART_DETACHED)) {
    vehicle_door_open(door, v, seconds);
    int foley = -1;
    // The sound belongs to a door that is nearly shut; one already further open than 0.04 makes
    // none.
    if (door->door_hinge_value < DOOR_FOLEY_BELOW &&
        audio_services_get().vehicle_foley_get_id("Door_open", &foley) == 0)
      vehicle_interaction_hooks_get().foley_play_3d(foley, v->position);
  }
  vehicle_door_use& use = state->door_uses[k];
  use.door_part = transition->door_part;
  use.state = DOOR_USE_OPEN;
  now(use.time);
  // Remembered so that vehicle_door_uses_timeout can tell whether somebody still owns the waypoint
  // by this door.
  use.waypoint = o.from_waypoint;
  o.door_use = static_cast<int8_t>(k);
  timestamp_set(o.door_timer, DOOR_USE_HOLD_MS);
  return true;
}

// Blocks a door for one occupant without opening it. While the reservation lasts,
// vehicle_door_use_open refuses on this door.
bool vehicle_door_reserve(vehicle_interaction_state* state, const vehicle_interaction_transition* transition,
                          int index) {
  if (!transition || transition->door_part < 0 || !occupant_index_valid(index)) return false;
  for (int k = 0; k < VEHICLE_DOOR_USES_MAX; ++k) {
    vehicle_door_use& use = state->door_uses[k];
    if (use.door_part != transition->door_part) continue;
    if (use.state == DOOR_USE_RESERVED) {
      // Asking for a door already reserved prolongs that reservation and is refused, even if the
      // caller made it.
      timestamp_set(use.time, DOOR_USE_HOLD_MS);
      return false;
    }
    // An open use is closed and its slot freed first, so the search below has at least that slot
    // to find.
    vehicle_door_use_close(state, k, DOOR_USE_TIMEOUT_CLOSE_SECONDS);
  }
  const int k = free_door_use_index(state);
  if (k < 0) return false;
  vehicle_door_use& use = state->door_uses[k];
  use.door_part = transition->door_part;
  use.state = DOOR_USE_RESERVED;
  // Set ahead by the hold time instead of to now as for an open door; the timeout measures from
  // this moment, so a reservation lasts that much longer.
  timestamp_set(use.time, DOOR_USE_HOLD_MS);
  use.waypoint = state->occupants[index].from_waypoint;
  state->occupants[index].door_use = static_cast<int8_t>(k);
  return true;
}

void vehicle_door_use_close(vehicle_interaction_state* state, int k, float seconds) {
  if (k < 0 || k >= VEHICLE_DOOR_USES_MAX) return;
  const vehicle_door_use& use = state->door_uses[k];
  // A door held open is not swung shut, though its entry is freed like the others. The state has
  // to be read before that, because the reference points into the entry being reset.
  if (use.door_part >= 0 && use.state != DOOR_USE_HELD_OPEN)
    if (vehicle_part* door = door_part(state->owner, use.door_part)) vehicle_door_close(door, state->owner, seconds);
  free_door_use(state, k);
}

void vehicle_door_uses_timeout(vehicle_interaction_state* state) {
  if (!state->owner || !state->owner->model_present) return;
  for (int k = 0; k < VEHICLE_DOOR_USES_MAX; ++k) {
    const vehicle_door_use& use = state->door_uses[k];
    if (use.door_part < 0) continue;
    // The limit depends on whether the waypoint by the door has an owner at this moment, so it can
    // change during a use.
    const bool owned = use.waypoint >= 0 && use.waypoint < VEHICLE_WAYPOINT_USES_MAX &&
                       waypoint_use_owner(state->waypoint_uses[use.waypoint]) != 0;
    if (timestamp_time_since(use.time) <= (owned ? DOOR_USE_MAX_MS : DOOR_USE_UNOWNED_MS)) continue;
    // A reservation is dropped without touching the door, an open one is closed, and a use held
    // open matches neither branch and stays.
    if (use.state == DOOR_USE_RESERVED)
      free_door_use(state, k);
    else if (use.state == DOOR_USE_OPEN)
      vehicle_door_use_close(state, k, DOOR_USE_TIMEOUT_CLOSE_SECONDS);
  }
}

bool interaction_inside_during_move(bool from_inside, bool to_inside, float progress) {
  // Entering counts as inside from just above 0.35 and leaving until just below 0.65, so at 0.5 a
  // character is inside in both directions.
  if (from_inside == to_inside) return to_inside;
  return from_inside ? progress < 0.65f : progress > 0.35f;
}

namespace {

// The character's occupant entry in the vehicle it rides, null without one.
const vehicle_occupant* occupant_of(const human* h, vehicle** out) {
  // The vehicle is handed out even when the character has no entry in it, so only the returned
  // pointer tells whether there is an occupant.
  vehicle* v = h ? vehicle_from_handle(h->vehicle_handle) : nullptr;
  const int index = v ? vehicle_get_seat_index(h, &v->interaction) : -1;
  *out = v;
  return index >= 0 ? &v->interaction.occupants[index] : nullptr;
}

}  // namespace

bool human_is_inside_vehicle(const human* h) {
  vehicle* v = nullptr;
  const vehicle_occupant* o = occupant_of(h, &v);
  if (!o) return false;
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  const vehicle_interaction_waypoint* from = waypoint_of(info, o->from_waypoint);
  const vehicle_interaction_waypoint* to = waypoint_of(info, o->to_waypoint);
  // At rest, or when both ends lie on the same side, the target waypoint decides alone; without a
  // valid target the character counts as outside.
  const bool to_inside = to && counts_inside(to);
  if (o->moving && from && to && counts_inside(from) != to_inside)
    return interaction_inside_during_move(counts_inside(from), to_inside, o->move_progress);
  return to_inside;
}

bool human_is_at_outer_node(const human* h) {
  vehicle* v = nullptr;
  const vehicle_occupant* o = occupant_of(h, &v);
  if (!o || (o->request_flags & REQUEST_ON_ENTRY_NODE)) return false;
  const int current = o->moving ? o->to_waypoint : o->from_waypoint;
  // An occupant not yet tied to a waypoint is treated as being at an outer node.
  if (current < 0) return true;
  return is_outer_node(waypoint_of(vehicle_interaction_info_of(v), current));
}
