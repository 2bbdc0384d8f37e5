/*
 * Answers whether an NPC may drive, ride in or man a turret of a vehicle, and carries out the
 * entry. npc_can_use_vehicle applies the general refusals and state_allows, then passes to
 * drive_allowed or ride_allowed; whether a seat is free is a separate question, read from the
 * vehicle's occupant slots. Searches for a vehicle take the first acceptable one on the NPC's
 * awareness list. The entry functions do not consult the rule book, so permission has to be asked
 * beforehand. Refused entries, adoptions and turret releases are remembered on the vehicle or in
 * its AI status entry, where later checks read them.
 */
#include "ai/civilian/vehicle_use.h"

#include <string_view>

#include "ai/campaign/alert_level.h"
#include "ai/civilian/vehicle_driving.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "ai/records/amb_viz_record.h"
#include "ai/vehicle_use_rules.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "services/activity_services.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "weapons/weapon.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"

namespace {

// Entry request flag bits: 0 immediate, 1 an ambient pedestrian, 3 reserve only.
constexpr uint8_t ENTRY_IMMEDIATE = 0x1;
constexpr uint8_t ENTRY_AMBIENT = 0x2;
constexpr uint8_t ENTRY_RESERVE_ONLY = 0x8;
constexpr int OBJECT_TYPE_VEHICLE_SPAWN_NODE = 25;
constexpr int SQUAD_ORDERS_GUARD = 1;
constexpr uint8_t OBJECT_TYPE_BOUNDING_BOX_NODE = 44;

bool timer_passed(const timestamp& t) { return !timestamp_valid(t) || timestamp_elapsed(t); }

bool npc_flag(const npc* n, uint32_t bit) { return n && (n->npc_flags[2] & bit); }
bool ambient_pedestrian(const npc* n) { return n && (n->npc_flags[0] & NPC_F0_AMBIENT_PEDESTRIAN); }
// missing: the ambient roles of the pedestrians and ambient drivers; an ambient pedestrian counts
// as role 1, anybody else as 0.
int ambient_role(const npc* n) { return n && (n->npc_flags[0] & NPC_F0_AMBIENT_PEDESTRIAN) ? 1 : 0; }
bool released_from_squad(const npc* n) { return n && (n->npc_flags[2] & NPC_F2_SQUAD_RELEASED); }
const npc* as_npc(const human* h) {
  return h && h->subtype == OBJECT_SUBTYPE_NPC ? static_cast<const npc*>(h) : nullptr;
}

// A vehicle without a status entry reads as having no flag set.
uint32_t status_flags(const vehicle* v) {
  const ai_vehicle_status* s = v ? ai_vehicle_status_find(v->handle) : nullptr;
  return s ? s->flags : 0;
}

// The chassis velocity; a vehicle without its model keeps its object-layer velocity.
vector3 velocity_of(vehicle* v) {
  if (!v->model_present) return v->linear_velocity;
  vector3 out;
  vehicle_get_chassis_velocity(v, &out);
  return out;
}

// Signed speed along the nose: reversing gives a negative value and sideways sliding adds nothing.
float forward_speed_of(vehicle* v) { return vector3_dot(velocity_of(v), v->orientation.forward); }

const vehicle_mount_info* mount_of(const vehicle_attachment& a) {
  return static_cast<const vehicle_mount_info*>(a.mount);
}

// The turret is active, alive, not disabled and its primary weapon has rounds and is in service.
bool turret_ready(turret* t) {
  if (!t || t->is_dead() || t->is_being_destroyed() || !t->is_streamed_in()) return false;
  weapon* w = weapon_from_object(turret_get_primary_weapon(t));
  return w && turret_is_usable(t, false);
}

// The seat a slot claims: the held seat when seated, the aimed one while reserving or entering.
int claimed_seat(const vehicle_occupant& o) {
  if (o.role == OCCUPANT_SEATED) return o.seat;
  if (o.role == OCCUPANT_RESERVED || o.role == OCCUPANT_ENTERING) return o.claimed_seat;
  // No real seat has key -1, so a slot in any other role blocks nobody in vehicle_seat_is_free.
  return -1;
}

// The slot is returned whatever its role, so callers test the role themselves. The pointer leads
// into the vehicle's own occupant array.
const vehicle_occupant* slot_of(const vehicle* v, const human* h) {
  if (!v || !h) return nullptr;
  for (const vehicle_occupant& o : v->interaction.occupants)
    if (o.human == h->handle) return &o;
  return nullptr;
}

bool entering(const vehicle* v, const human* h) {
  const vehicle_occupant* o = slot_of(v, h);
  return o && o->role == OCCUPANT_ENTERING;
}

human* leader_or_player(const npc* n) {
  return n && n->ai_info ? human_of(ai_get_squad_leader_or_player(n->ai_info, true)) : nullptr;
}

object_squad* squad_of(const npc* n) { return n && n->ai_info ? squad_from_handle(n->ai_info->squad) : nullptr; }

// missing: the squads' vehicle sharing; a squad may use its own vehicle or one that no squad holds.
bool squad_may_use_vehicle(const npc* n, const vehicle* v) {
  object_squad* s = squad_of(n);
  if (!s) return true;
  const object_handle adopter = vehicle_adopting_squad(v);
  // Both ends of the pairing are tested: a squad holding vehicle A is refused vehicle B even when
  // B is unadopted, and a squad without a vehicle is refused one that another squad adopted.
  return (s->vehicle == OBJECT_HANDLE_NONE || s->vehicle == v->handle) &&
         (adopter == OBJECT_HANDLE_NONE || adopter == s->handle);
}

bool event_member(const npc* n) { return amb_viz_member(n); }

object_handle rail_vehicle() {
  object_handle h = OBJECT_HANDLE_NONE;
  // The service callbacks are optional, so each is tested for presence before it is called.
  if (activity_services_get().vrail_running && activity_services_get().vrail_running() &&
      activity_services_get().vrail_vehicle_handle && activity_services_get().vrail_vehicle_handle(&h))
    return h;
  return OBJECT_HANDLE_NONE;
}

// The first member of the running vehicle rail's ride squad when the rail rides in the vehicle.
human* rail_ride_driver(const vehicle* v) {
  if (rail_vehicle() != v->handle) return nullptr;
  object_handle squad = OBJECT_HANDLE_NONE;
  if (!activity_services_get().vrail_squad_handle || !activity_services_get().vrail_squad_handle(&squad))
    return nullptr;
  object_squad* sq = squad_from_handle(squad);
  return sq && sq->member_count > 0 ? human_from_handle(sq->members[0]) : nullptr;
}

bool rail_ride_member(const human* h) {
  return h && activity_services_get().vrail_is_ride_squad_member &&
         activity_services_get().vrail_is_ride_squad_member(h);
}

// Steps 6 and 7 of the rule book.
bool state_allows(vehicle* v, const npc* n, bool leader_aboard, bool aboard) {
  // up.y is the cosine of the tilt, so a value below 0.5 means leaning more than 60 degrees from
  // upright. Such a vehicle is refused unless it still moves forward at 1.0 or faster; one lying
  // still has speed 0 and fails. Flyers are exempt, and so is an NPC sitting in it together with
  // its leader.
  if (!(leader_aboard && aboard) && v->subtype != VEHICLE_SUBTYPE_FLYER && v->orientation.up.y < VEHICLE_TIPPED_UP) {
    if (forward_speed_of(v) < VEHICLE_TIPPED_MIN_SPEED) return false;
  }
  // The order matters: a leader aboard overrides the fire, smoke and team tests below. Fire comes
  // before the test for being aboard, so it also rules out an NPC already inside, unless the
  // vehicle is invulnerable.
  if (leader_aboard) return true;
  if (vehicle_engine_on_fire(v)) return vehicle_mission_invulnerable(v);
  if (aboard) return true;
  if (vehicle_engine_smoking(v) && v->subtype != VEHICLE_SUBTYPE_FLYER && !npc_flag(n, NPC_F2_VEHICLE_CREW))
    return false;
  // A vehicle of an unfriendly team is open only to the squad that has adopted it.
  if (n && human_team_attitude_is_unfriendly(n, v->info ? v->info->default_team : -1)) {
    object_squad* s = squad_of(n);
    return s && vehicle_adopting_squad(v) == s->handle;
  }
  return true;
}

bool drive_allowed(vehicle* v, const npc* n) {
  if (status_flags(v) & AI_VEH_NO_NPC_DRIVERS) return false;
  // Unlike timer_passed, an unset release timer does not count as elapsed here: the refusal needs
  // a timer that was set and has run out.
  if (released_from_squad(n) && timestamp_valid(n->release_timer) && timestamp_elapsed(n->release_timer) &&
      vehicle_has_player_occupant(v))
    return false;
  if (!vehicle_drive_retry_passed(v) && !npc_ignores_vehicle_reuse_delay(n, v)) return false;
  if (!n) return true;
  // Looks at the people in seat keys 1 to 10, not at the driver's seat, whose occupancy is a
  // separate question. Each must be allied with the NPC or a hostage, or else both must be members
  // of an ambient event. A passenger who is not an NPC, such as a player, therefore blocks the
  // drive unless allied.
  for (int key = 1; key <= VEHICLE_DRIVE_TEST_SEATS; ++key) {
    human* o = vehicle_find_occupant_by_seat_key(v, key);
    if (!o || o == n) continue;
    const npc* on = as_npc(o);
    if ((on && npc_flag(on, NPC_F2_VEHICLE_HOSTAGE)) || objects_are_allied(o, n)) continue;
    if (!on || !event_member(on) || !event_member(n)) return false;
  }
  return true;
}

bool ride_allowed(vehicle* v, const npc* n, int role, human* leader, bool aboard) {
  human* d = vehicle_driver_seat_occupant(v);
  // With the driver's seat empty, the expected driver is used instead: the head of the rail's ride
  // squad, or the squad leader on the way to this vehicle. That lets passengers board before the
  // driver has arrived.
  if (!d) {
    d = rail_ride_driver(v);
    if (!d && n) {
      human* target_leader = nullptr;
      if (npc_leader_target_vehicle(n, &target_leader) == v) d = target_leader;
    }
  }
  // A gunner needs an armed turret and not a driver, but a driver who is found still has to pass
  // the tests below.
  if (role == VEHICLE_ROLE_TURRET) {
    if (!vehicle_has_armed_turret(v)) return false;
  } else if (!d || d == n) {
    return false;
  }
  if (!n) return true;
  if (d && !objects_are_allied(d, n) && d != leader) return false;
  // Limits boarding of a moving vehicle driven by a player. The dot product is positive when the
  // vehicle moves away from the NPC; the limit on the squared speed is then 9 (speed 3), otherwise
  // 25 (speed 5). At speed 4 the square is 16: refused when moving away, allowed when approaching.
  // An NPC already boarding is not turned back.
  if (d && d->subtype == OBJECT_SUBTYPE_PLAYER && !aboard && n->movement_state != HUMAN_ACTION_STATE_BOARDING) {
    const vector3 vel = velocity_of(v);
    const float limit = vector3_dot(vel, v->position - n->position) > 0.0f ? VEHICLE_BOARD_AWAY_SPEED_SQ
                                                                           : VEHICLE_BOARD_TOWARD_SPEED_SQ;
    if (vector3_length_squared(vel) > limit) return false;
  }
  const npc* dn = as_npc(d);
  // A player at the wheel, or a turret without a driver, ends here; the rules below concern NPC
  // drivers.
  if (!dn) return true;
  // A driver from the rail's ride squad takes only NPCs whose squad's owning player sits in this
  // vehicle.
  if (rail_ride_member(dn) && !npc_squad_player_in_vehicle(n, v)) return false;
  // Released and unreleased NPCs are kept apart: a released driver takes released NPCs or ambient
  // pedestrians, while an unreleased driver takes a released NPC only if it has an ambient role.
  if (released_from_squad(dn)) return released_from_squad(n) || ambient_pedestrian(n);
  if (released_from_squad(n)) return n->ai_info && ambient_role(n) != 0;
  return true;
}

}  // namespace

// ---- the vehicle's state ----

bool vehicle_is_driverless(const vehicle* v) {
  return !v || timestamp_valid(v->driver_left_time) || !human_from_handle(v->driver_handle);
}

bool vehicle_engine_on_fire(const vehicle* v) { return v && (v->veh_flags & VEH_F_ON_FIRE); }
bool vehicle_engine_smoking(const vehicle* v) { return v && (v->veh_flags & VEH_F_SMOKING); }
bool vehicle_mission_invulnerable(const vehicle* v) {
  return v && ((v->veh_flags & VEH_F_NO_DAMAGE) || (status_flags(v) & AI_VEH_MISSION_INVULNERABLE));
}

bool vehicle_at_abandon_threshold(const vehicle* v) {
  // A negative abandon_hitpoints in the table row switches the threshold off.
  if (!v || !(status_flags(v) & AI_VEH_ABANDON_WHEN_DAMAGED) || !v->info || v->info->abandon_hitpoints < 0)
    return false;
  return v->hit_points <= v->info->abandon_hitpoints;
}

bool vehicle_entry_retry_passed(const vehicle* v) { return !v || timer_passed(v->ai_drive.npc_use_time); }
// This second timer blocks only the drive role, and npc_ignores_vehicle_reuse_delay can lift it.
// The entry timer above blocks every role, but only for NPCs not yet aboard.
bool vehicle_drive_retry_passed(const vehicle* v) { return !v || timer_passed(v->ai_drive.npc_use_time2); }
void vehicle_entry_retry_set(vehicle* v, int32_t ms) {
  if (v) timestamp_set(v->ai_drive.npc_use_time, ms);
}
void vehicle_drive_retry_set(vehicle* v, int32_t ms) {
  if (v) timestamp_set(v->ai_drive.npc_use_time2, ms);
}

object_handle vehicle_adopting_squad(const vehicle* v) {
  const ai_vehicle_status* s = v ? ai_vehicle_status_find(v->handle) : nullptr;
  return s ? s->adopted_squad : OBJECT_HANDLE_NONE;
}

human* vehicle_driver_seat_occupant(const vehicle* v) {
  if (!v) return nullptr;
  for (const vehicle_occupant& o : v->interaction.occupants)
    if (o.human != OBJECT_HANDLE_NONE && o.role == OCCUPANT_SEATED && o.seat == 0) return human_from_handle(o.human);
  // Without a seated slot for seat 0 the driver handle decides, so a driver whose slot has another
  // role is still reported.
  return human_from_handle(v->driver_handle);
}

// ---- the rule book ----

bool npc_can_use_vehicle(vehicle* v, const npc* n, int role) {
  // The null test has to stay ahead of the dereferences below. The no-driving flag refuses the
  // drive role alone; the same NPC may still ride or man a turret.
  if ((npc_flag(n, NPC_F2_NO_DRIVING) && role == VEHICLE_ROLE_DRIVE) || !v) return false;
  if (!vehicle_can_be_entered(v, const_cast<npc*>(n), false, true, nullptr) || v->subtype == VEHICLE_SUBTYPE_WALKER ||
      vehicle_at_abandon_threshold(v))
    return false;
  human* leader = leader_or_player(n);
  if (n && n->team == TEAM_VURUREDO) {
    if (!n->ai_info) return false;
    // Without a leader or the foreign-vehicles flag, this team uses only vehicles whose default
    // team is its own; a vehicle without an info row counts as foreign.
    if (!npc_flag(n, NPC_F2_FOREIGN_VEHICLES) && !leader && (!v->info || v->info->default_team != TEAM_VURUREDO))
      return false;
  }
  bool leader_aboard = false, aboard = false;
  if (n) {
    leader_aboard = leader && leader->vehicle_handle == v->handle;
    aboard = human_is_in_vehicle(n, v);
    if (npc_flag(n, NPC_F2_RIDES_ONLY_WITH_LEADER)) {
      // With no leader the local player is the one to follow. That person must be in this vehicle
      // or entering it; if neither exists the rule does not apply.
      human* x = leader ? leader : local_player_get();
      if (x && x->vehicle_handle != v->handle && !entering(v, x)) return false;
    }
    if (squad_of(n) && !squad_may_use_vehicle(n, v)) return false;
  }
  // These two tests concern getting in. Skipping them for an occupant keeps a retry delay, caused
  // by somebody else's refused entry, from disqualifying an NPC that already has a seat.
  if (!aboard) {
    if (v->subtype == VEHICLE_SUBTYPE_FLYER && n && !npc_flag(n, NPC_F2_MAY_PILOT_FLYERS)) return false;
    if (!vehicle_entry_retry_passed(v)) return false;
  }
  if (!state_allows(v, n, leader_aboard, aboard)) return false;
  if (role == VEHICLE_ROLE_DRIVE) return drive_allowed(v, n);
  return ride_allowed(v, n, role, leader, aboard);
}

bool npc_can_use_vehicle_seat(vehicle* v, const npc* n, int role) {
  return npc_can_use_vehicle(v, n, role) && vehicle_has_free_seat_for_role(n, v, role);
}

// Tests seats only, without the rule book; a role outside 0 to 2 gets false.
bool vehicle_has_free_seat_for_role(const npc* n, vehicle* v, int role) {
  if (!v) return false;
  if (role == VEHICLE_ROLE_DRIVE) return vehicle_seat_is_free(n, v, 0);
  if (role == VEHICLE_ROLE_RIDE) return vehicle_has_free_passenger_seat(v, n);
  if (role == VEHICLE_ROLE_TURRET) return vehicle_find_usable_turret_seat(v, n, false, nullptr) != nullptr;
  return false;
}

bool vehicle_seat_is_free(const human* h, const vehicle* v, int seat_key) {
  if (!v) return false;
  for (const vehicle_occupant& o : v->interaction.occupants) {
    // Skipping the NPC's own slot keeps its own reservation from blocking the seat it reserved.
    if (o.human == OBJECT_HANDLE_NONE || o.role == OCCUPANT_NONE || (h && o.human == h->handle)) continue;
    if (claimed_seat(o) != seat_key) continue;
    // An entering or seated slot blocks the seat even if its handle no longer resolves to a human,
    // whereas a reservation lapses once its holder is dead or gone.
    if (o.role == OCCUPANT_ENTERING || o.role == OCCUPANT_SEATED) return false;
    human* holder = human_from_handle(o.human);
    if (holder && !holder->is_dead()) return false;
  }
  return true;
}

bool vehicle_has_free_passenger_seat(const vehicle* v, const human* h) {
  const int seats = vehicle_get_seat_count(v);
  for (int key = 1; v && key < seats; ++key)
    if (vehicle_seat_is_free(h, v, key)) return true;
  return false;
}

turret* vehicle_find_usable_turret_seat(vehicle* v, const npc* n, bool exclude_driver_seat, int* out_seat) {
  if (out_seat) *out_seat = -1;
  if (!v) return nullptr;
  const human* driver = vehicle_driver_seat_occupant(v);
  for (int i = 0; i < v->attachment_count && i < VEHICLE_ATTACHMENTS; ++i) {
    const vehicle_mount_info* m = mount_of(v->attachments[i]);
    turret* t = turret_from_handle(v->attachments[i].turret);
    if (!m || !turret_ready(t)) continue;
    const int seat = m->seat;
    // A mount with seat -1 belongs to no seat and cannot be manned.
    if (seat == -1 || (seat == 0 && exclude_driver_seat)) continue;
    // A turret whose avoid timer is running is passed over, except by the NPC sitting at that very
    // seat, who may keep it.
    if (ai_timer_running(t->npc_avoid_timer) &&
        !(n && human_is_in_vehicle(n, v) && vehicle_get_human_seat_key(v, n) == seat))
      continue;
    // Without a driver, or when the NPC itself is the driver, a turret away from the driver's seat
    // is dropped once it has been released for 3000 ms. Released 1000 ms ago it is still offered,
    // after 4000 ms it is not; one with no recorded release stays available.
    if (seat != 0 && vehicle_turret_idle_long_enough(t) && (!driver || driver == n)) continue;
    if (!vehicle_seat_is_free(n, v, seat)) continue;
    if (out_seat) *out_seat = seat;
    return t;
  }
  return nullptr;
}

// The preferred role decides only where a seat could serve two roles. Key 0 with a turret gives 2
// if 2 is preferred, otherwise 0; key 3 with a turret gives 1 if 1 is preferred, otherwise 2; key
// 3 without a turret gives 1 whatever is preferred.
int vehicle_seat_role(int seat_key, const vehicle* v, int preferred_role) {
  if (seat_key == -1) return -1;
  const bool has_turret = vehicle_get_turret(v, seat_key) != nullptr;
  if (seat_key == 0) return preferred_role == VEHICLE_ROLE_TURRET && has_turret ? VEHICLE_ROLE_TURRET : 0;
  if (!has_turret) return VEHICLE_ROLE_RIDE;
  return preferred_role == VEHICLE_ROLE_RIDE ? VEHICLE_ROLE_RIDE : VEHICLE_ROLE_TURRET;
}

int npc_vehicle_role(const vehicle* v, const npc* n, int preferred_role) {
  if (!n) return -1;
  if (!v) v = vehicle_from_handle(n->vehicle_handle);
  if (!v || !human_is_in_vehicle(n, v) || !human_uses_vehicle(n, v)) return -1;
  return vehicle_seat_role(vehicle_get_human_seat_key(v, n), v, preferred_role);
}

int npc_pending_vehicle_role(const vehicle* v, const npc* n, int preferred_role) {
  if (!n) return -1;
  // With no vehicle given, the NPC must be in the middle of entering its own. With one given, a
  // mere reservation counts too, since the slot's role is not tested.
  if (!v) {
    v = vehicle_from_handle(n->vehicle_handle);
    if (!entering(v, n)) return -1;
  }
  const vehicle_occupant* o = slot_of(v, n);
  return o ? vehicle_seat_role(o->claimed_seat, v, preferred_role) : -1;
}

namespace {

// The first ready turret on a real seat, with the occupant of that seat.
turret* manned_turret(const vehicle* v, human** gunner, bool driver_seat_counts) {
  for (int i = 0; v && i < v->attachment_count && i < VEHICLE_ATTACHMENTS; ++i) {
    const vehicle_mount_info* m = mount_of(v->attachments[i]);
    turret* t = turret_from_handle(v->attachments[i].turret);
    if (!m || m->seat == -1 || !turret_ready(t)) continue;
    human* occupant = vehicle_get_occupant(v, m->seat);
    // When a gunner is asked for, empty turrets are passed over and `driver_seat_counts` has no
    // effect. The output is written only on success.
    if (gunner) {
      if (occupant) {
        *gunner = occupant;
        return t;
      }
      continue;
    }
    // Without a gunner to report, a ready turret at the driver's seat can count as manned even
    // while nobody sits there.
    if ((driver_seat_counts && m->seat == 0) || occupant) return t;
  }
  return nullptr;
}

}  // namespace

human* vehicle_find_turret_gunner(const vehicle* v) {
  // Must start as null, because manned_turret leaves it untouched when it finds nobody.
  human* gunner = nullptr;
  manned_turret(v, &gunner, false);
  return gunner;
}

bool vehicle_has_manned_turret(const vehicle* v) { return manned_turret(v, nullptr, true) != nullptr; }
turret* vehicle_get_manned_turret(const vehicle* v) { return manned_turret(v, nullptr, true); }

// ---- entering ----

namespace {

// The boarding request of the role; false when role 2 finds no turret.
bool entry_request_of(npc* n, vehicle* v, int role, vehicle_enter_request* out) {
  *out = vehicle_enter_request{};
  if (role == VEHICLE_ROLE_DRIVE) {
    out->seat = 0;
    out->any_seat = 0;
  } else if (role == VEHICLE_ROLE_RIDE) {
    // Seat -1 together with any_seat leaves the choice of the seat to the entry code.
    out->seat = -1;
    out->any_seat = 1;
  } else {
    int seat = -1;
    // The driver's seat is excluded, so a gunner's request cannot claim seat 0 even if a turret is
    // mounted there.
    if (!vehicle_find_usable_turret_seat(v, n, true, &seat)) return false;
    out->seat = seat;
    out->any_seat = 0;
  }
  return true;
}

void end_movement(npc* n) {
  if (n->ai_info) ai_stop_moving(n->ai_info);
}

}  // namespace

int npc_request_vehicle_entry(npc* n, vehicle* v, int role, bool reserve_only) {
  if (!n || !v) return 0;
  // An entry already under way is reported as it stands and not requested a second time.
  if (entering(v, n)) return reserve_only ? 1 : 2;
  vehicle_enter_request request;
  // Finding no turret seat fails before any entry is attempted, so the vehicle's retry time stays
  // as it was.
  if (!entry_request_of(n, v, role, &request)) return 0;
  if (reserve_only) request.flags |= ENTRY_RESERVE_ONLY;
  if (ambient_pedestrian(n)) request.flags |= ENTRY_AMBIENT;
  const bool ok = human_enter_vehicle(n, v, &request);
  // Returning here keeps a failed reservation from starting the retry delay, which would shut out
  // other NPCs as well.
  if (reserve_only) return ok ? 1 : 0;
  if (!ok) {
    vehicle_entry_retry_set(v, VEHICLE_ENTRY_RETRY_MS);
    return 0;
  }
  // The NPC stops walking only once the entry is accepted; after a refusal its current movement
  // goes on.
  end_movement(n);
  return 2;
}

int npc_enter_vehicle_now(npc* n, vehicle* v, int role) {
  if (!n || !v) return 0;
  if (entering(v, n)) return 2;
  vehicle_enter_request request;
  if (!entry_request_of(n, v, role, &request)) return 0;
  request.flags |= ENTRY_IMMEDIATE;
  if (!human_enter_vehicle(n, v, &request)) {
    vehicle_entry_retry_set(v, VEHICLE_ENTRY_RETRY_MS);
    return 0;
  }
  end_movement(n);
  // The result is ignored on purpose of the return value: the entry counts as made even if the
  // squad cannot adopt the vehicle.
  npc_squad_adopt_vehicle(n, v);
  return 1;
}

bool npc_squad_adopt_vehicle(npc* n, vehicle* v) {
  if (!n || !v || npc_flag(n, NPC_F2_ACTIVITY_BOUND)) return false;
  const human* driver = human_from_handle(v->driver_handle);
  // A vehicle driven by a player is not taken over by an NPC squad.
  if (driver && driver->subtype == OBJECT_SUBTYPE_PLAYER) return false;
  ai_vehicle_status* status = ai_vehicle_status_take(v->handle);
  if (!status) return false;
  const object* node = object_from_handle(status->spawn_node);
  // A vehicle still within 5 units of its spawn node cannot be adopted: at 4 units the square is
  // 16, below 25, and it is refused; at 6 units it is 36 and passes.
  if (node && vector3_distance_squared(node->position, v->position) < VEHICLE_ADOPT_SPAWN_NODE_SQ) return false;
  object_squad* s = squad_of(n);
  // Adoption needs both sides unattached. The two writes below belong together, since
  // squad_may_use_vehicle reads the link from both ends.
  if (!s || status->adopted_squad != OBJECT_HANDLE_NONE || s->vehicle != OBJECT_HANDLE_NONE) return false;
  status->adopted_squad = s->handle;
  s->vehicle = v->handle;
  bool any = false;
  for (int i = 0; i < s->member_count && i < SQUAD_MEMBERS_MAX; ++i) {
    npc* member = ai_npc_of(object_from_handle(s->members[i]));
    if (!member) continue;
    member->npc_flags[2] |= NPC_F2_ASSIGNED_VEHICLE;
    any = true;
  }
  // Tells whether at least one member was marked; the link between squad and vehicle stands either
  // way.
  return any;
}

// ---- pickers ----

vehicle* npc_leader_target_vehicle(const npc* n, human** out_leader) {
  if (out_leader) *out_leader = nullptr;
  object_squad* s = squad_of(n);
  if (!s) return nullptr;
  npc* leader = ai_npc_of(object_from_handle(squad_get_leader(s)));
  if (!leader || leader == n) return nullptr;
  // Set before the plan is examined, so a caller can receive a leader together with a null
  // vehicle.
  if (out_leader) *out_leader = leader;
  if (!leader->ai_info) return nullptr;
  const ai_action* step = ai_plan_action_at(&leader->ai_info->planner, 0);
  // The action is recognised by its display name, so changing that text in the planner's data
  // would stop followers from boarding ahead of their leader.
  if (!step || !step->display_name || std::string_view(step->display_name) != "goto vehicle") return nullptr;
  return vehicle_from_handle(leader->ai_info->duty.vehicle_in_use);
}

namespace {

// Walks the NPC's awareness list in its own order and stops at the first match, which need not be
// the nearest vehicle. Entries whose handle no longer names a vehicle are skipped.
template <typename F>
vehicle* first_known_vehicle(const npc* n, F accept) {
  if (!n || !n->ai_info) return nullptr;
  const ai_awareness* a = &n->ai_info->awareness;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_VEHICLE); e; e = ai_awareness_next_entry(a, e)) {
    vehicle* v = vehicle_from_handle(e->handle);
    if (v && accept(v)) return v;
  }
  return nullptr;
}

bool is_tank(const vehicle* v) {
  return v && v->info &&
         (v->info->special_vehicle_type == SPECIAL_VEHICLE_TANK ||
          v->info->special_vehicle_type == SPECIAL_VEHICLE_ARTILLERY_TANK);
}

bool knows_enemy(const npc* n) {
  return n && n->ai_info && ai_awareness_count(&n->ai_info->awareness, AI_AW_ENEMY_LOCATION) > 0;
}

// The vehicle lies near the object the squad's guard orders bind it to.
bool near_bound_object(const npc* n, const vehicle* v) {
  const orders* o = ai_get_squad_orders(n->ai_info);
  // Without guard orders, or when the guarded object is gone, nothing restricts the NPC's
  // position.
  if (!o || o->kind != SQUAD_ORDERS_GUARD) return true;
  object* bound = object_from_handle(o->target);
  if (!bound) return true;
  // For a guarded human the limit is 7 units between the two positions, compared as squares.
  if (human_of(bound)) return vector3_distance_squared(v->position, bound->position) <= VEHICLE_TURRET_GUARD_HUMAN_SQ;
  if (npc_flag(n, NPC_F2_CLAIMED_AREA)) {
    bool answer = true;
    // The claim service's answer is final only if the call reports success; otherwise the box test
    // below decides.
    if (activity_services_get().activity_any_claims &&
        activity_services_get().activity_any_claims(n, v->position, &answer, 0.0f))
      return answer;
  }
  // A bounding box node allows no margin, other objects allow 10 units around their box. A vehicle
  // 8 units outside gives 64: within 100 for an ordinary object, but above 0 for the node.
  const float reach = bound->type == OBJECT_TYPE_BOUNDING_BOX_NODE ? 0.0f : VEHICLE_TURRET_GUARD_OBJECT;
  return object_box_distance_squared(v->position, bound) <= reach * reach;
}

bool needs_driver_passes(bool needs_driver, const vehicle* v) {
  return !needs_driver || (!vehicle_is_driverless(v) && human_from_handle(v->driver_handle));
}

// Projects p onto the segment and clamps to its ends. With a = (0,0,0), b = (10,0,0) and p =
// (4,3,0), t is 40 / 100 = 0.4, the nearest point is (4,0,0) and the result is 9. A segment of
// zero length keeps t at 0, which avoids the division and measures from a.
float segment_point_distance_squared(const vector3& a, const vector3& b, const vector3& p) {
  const vector3 ab = b - a;
  const float len = vector3_length_squared(ab);
  float t = len > 0.0f ? vector3_dot(p - a, ab) / len : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return vector3_distance_squared(a + ab * t, p);
}

}  // namespace

vehicle* npc_find_known_drivable_vehicle(const npc* n) {
  return first_known_vehicle(
      n, [n](vehicle* v) { return npc_can_use_vehicle(v, n, VEHICLE_ROLE_DRIVE) && vehicle_seat_is_free(n, v, 0); });
}

vehicle* npc_find_tank_to_drive(const npc* n) {
  if (!n) return nullptr;
  vehicle* own = vehicle_from_handle(n->vehicle_handle);
  // An NPC already in a tank keeps it, whatever its seat. Other tanks must be within 20 units,
  // driverless and have seat 0 free; the rule book is not consulted, so permission is still to be
  // checked.
  if (is_tank(own)) return own;
  return first_known_vehicle(n, [n](vehicle* v) {
    return is_tank(v) && vector3_distance_squared(n->position, v->position) <= VEHICLE_TANK_NEAR_SQ &&
           vehicle_is_driverless(v) && vehicle_seat_is_free(n, v, 0);
  });
}

bool npc_vehicle_turret_usable(const npc* n, const npc_ai_info* info, vehicle* v) {
  // A vehicle positioned exactly at the world origin counts as unusable.
  if (!n || !v || (v->position.x == 0.0f && v->position.y == 0.0f && v->position.z == 0.0f)) return false;
  // Members of this team who know of an enemy may leave the area their guard orders bind them to.
  if (!(n->team == TEAM_VURUREDO && knows_enemy(n)) && info && !near_bound_object(n, v)) return false;
  human* driver = vehicle_driver_seat_occupant(v);
  if (driver && !objects_are_allied(driver, n)) return false;
  turret* t = vehicle_find_usable_turret_seat(v, n, true, nullptr);
  if (!t) return false;
  object* target = info ? object_from_handle(info->awareness.look.target_handle) : nullptr;
  // The aim test applies only while the NPC has a look target; without one any usable turret will
  // do.
  if (target && !turret_can_aim_at(t, target->position)) return false;
  return npc_can_use_vehicle(v, n, VEHICLE_ROLE_TURRET);
}

vehicle* npc_choose_turret_vehicle(const npc* n) {
  if (!n || n->movement_state == HUMAN_ACTION_STATE_DRIVING) return nullptr;
  // In calm conditions, alert level 0 and no known enemy, a turret is worth manning only in a
  // vehicle that has a driver.
  const bool needs_driver = alert_level_get() == 0 && !knows_enemy(n);
  human* leader = leader_or_player(n);
  vehicle* leader_vehicle = leader ? vehicle_from_handle(leader->vehicle_handle) : nullptr;
  object_squad* s = squad_of(n);
  // While the leader who owns the squad is on foot, its followers do not go off to man turrets.
  if (leader && !leader_vehicle && s && s->owner == leader->handle) return nullptr;
  if (vehicle* own = vehicle_from_handle(n->vehicle_handle)) {
    // An NPC with a vehicle is never sent to another one: it keeps its own if its seat, or the
    // seat it is heading for, can serve as a turret seat.
    const bool turret_role = npc_vehicle_role(own, n, VEHICLE_ROLE_TURRET) == VEHICLE_ROLE_TURRET ||
                             npc_pending_vehicle_role(own, n, VEHICLE_ROLE_TURRET) == VEHICLE_ROLE_TURRET;
    return turret_role && needs_driver_passes(needs_driver, own) ? own : nullptr;
  }
  const npc_ai_info* info = n->ai_info;
  if (!info) return nullptr;
  // The leader's vehicle is preferred and skips the distance, enemy and driver tests of the search
  // below, but the NPC must be aware of it.
  if (leader_vehicle && ai_awareness_find_entry(&info->awareness, leader_vehicle->handle, AI_AW_VEHICLE) &&
      npc_vehicle_turret_usable(n, info, leader_vehicle))
    return leader_vehicle;
  const ai_awareness_entry* enemy = ai_awareness_head(&info->awareness, AI_AW_ENEMY_LOCATION);
  return first_known_vehicle(n, [&](vehicle* v) {
    // Candidates must be within 20 units, and the straight line to them must stay at least 7 units
    // clear of the first enemy location on the awareness list.
    if (vector3_distance_squared(n->position, v->position) > VEHICLE_TURRET_NEAR_SQ) return false;
    if (enemy &&
        segment_point_distance_squared(n->position, v->position, enemy->position) < VEHICLE_TURRET_ENEMY_CLEAR_SQ)
      return false;
    return npc_vehicle_turret_usable(n, info, v) && needs_driver_passes(needs_driver, v);
  });
}

// ---- passengers ----

bool vehicle_passenger_wants_out(vehicle* v) {
  if (!v) return false;
  const int seats = vehicle_get_seat_count(v);
  for (int key = 1; key < seats; ++key) {
    const npc* p = as_npc(vehicle_get_occupant(v, key));
    if (!p) continue;
    // The flag alone is enough, while a planned exit counts only if
    // npc_passenger_has_reason_to_stay does not overrule it.
    if (p->npc_flags[1] & NPC_F1_WANTS_OUT) return true;
    const ai_action* step = p->ai_info ? ai_plan_action_at(&p->ai_info->planner, 0) : nullptr;
    if (step && step->display_name && std::string_view(step->display_name) == "get out of vehicle" &&
        !npc_passenger_has_reason_to_stay(p, v))
      return true;
  }
  // This second pass goes by movement state and takes in every kind of human, so it also notices a
  // leaving player, whom the NPC loop above skips.
  for (const vehicle_occupant& o : v->interaction.occupants) {
    if (o.human == OBJECT_HANDLE_NONE || o.seat == 0 || o.seat == -1) continue;
    const human* h = human_from_handle(o.human);
    if (h && h->movement_state == AI_ACTION_STATE_LEAVING) return true;
  }
  return false;
}

// True makes vehicle_passenger_wants_out disregard the passenger's planned exit; the wants-out
// flag and the leaving state still count. The driverless test comes first, so the driver tests
// concern a handle that resolves.
bool npc_passenger_has_reason_to_stay(const npc* passenger, vehicle* v) {
  if (!v) return false;
  if (vehicle_is_driverless(v)) return true;
  human* driver = human_from_handle(v->driver_handle);
  if (driver && driver->subtype == OBJECT_SUBTYPE_PLAYER) return true;
  if (driver && passenger && objects_are_unfriendly(driver, passenger)) return true;
  return vehicle_engine_on_fire(v) || (status_flags(v) & (AI_VEH_BAILED | AI_VEH_ABANDONED));
}

object_vehicle_spawn_node* vehicle_spawn_node_from_handle(object_handle handle) {
  if (handle == OBJECT_HANDLE_NONE) return nullptr;
  object* o = object_from_handle(handle);
  // The type is checked before the conversion, so a handle to another kind of object gives null.
  return o && o->type == OBJECT_TYPE_VEHICLE_SPAWN_NODE ? vehicle_spawn_node_from_object(o) : nullptr;
}

namespace {

// The status entry and attachment index of a vehicle's turret.
timestamp* release_time_of(const turret* t, bool take) {
  vehicle* v = t ? vehicle_from_object(turret_get_vehicle(const_cast<turret*>(t))) : nullptr;
  if (!v) return nullptr;
  for (int i = 0; i < v->attachment_count && i < VEHICLE_ATTACHMENTS; ++i) {
    if (v->attachments[i].turret != t->handle) continue;
    ai_vehicle_status* s =
        take ? ai_vehicle_status_take(v->handle) : const_cast<ai_vehicle_status*>(ai_vehicle_status_find(v->handle));
    // Release times share the index of the attachments, so slot i must keep describing the turret
    // at attachment i. A turret on no vehicle gives null.
    return s ? &s->turret_release[i] : nullptr;
  }
  return nullptr;
}

}  // namespace

bool vehicle_turret_idle_long_enough(const turret* t) {
  const timestamp* release = release_time_of(t, false);
  return release && timestamp_valid(*release) && timestamp_time_since(*release) >= VEHICLE_TURRET_IDLE_MS;
}

void vehicle_turret_note_release(turret* t) {
  // An offset of 0 stamps the current time, from which vehicle_turret_idle_long_enough counts.
  // Nothing happens for a turret that is on no vehicle or has no status entry.
  if (timestamp* release = release_time_of(t, true)) timestamp_set(*release, 0);
}

bool npc_squad_player_in_vehicle(const npc* n, const vehicle* v) {
  object_squad* s = squad_of(n);
  if (!s || !v) return false;
  const human* owner = human_from_handle(squad_get_owning_player(s));
  // Compares the owner's current vehicle, so a squad without an owning player gets false.
  return owner && owner->vehicle_handle == v->handle;
}
