/*
 * Answers questions about a vehicle's seats, driver, motion and flyer claims by combining the
 * character vehicle services with a small status table. Readers go through a lookup that falls
 * back to a default status, so asking about a vehicle never uses up an entry; only taking one
 * does. The driver query hides the driver while the driver timer is set, and the checks built on
 * it inherit that. The flyer search at the end joins the rule book, seat and claim tests.
 */
#include "ai/vehicle_use_rules.h"

#include "ai/civilian/vehicle_use.h"

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/vehicle_services.h"
#include "physics/vehicle_contact.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr uint32_t HUMAN_F3_WAITING_IN_VEHICLE = 1u << 2;
constexpr int VEHICLE_CLASS_TANK = 3;
constexpr int VEHICLE_CLASS_ARTILLERY_TANK = 4;

ai_vehicle_status g_status[AI_VEHICLE_STATUS_MAX];

const ai_vehicle_status& status_of(const object* vehicle) {
  // One shared default entry stands in for a null vehicle or one without an entry, so callers can
  // read fields without a null test. It is const because every such vehicle shares it.
  static const ai_vehicle_status none;
  const ai_vehicle_status* s = vehicle ? ai_vehicle_status_find(vehicle->handle) : nullptr;
  return s ? *s : none;
}

// Accepts null, and has to pass before a human is cast to npc.
bool is_npc(const human* h) { return h && h->subtype == OBJECT_SUBTYPE_NPC; }

// The seat key of a seat index: the services number the seats by their key.
int seat_key_of(int seat) { return seat; }

}  // namespace

// ---- the status table ----

ai_vehicle_status* ai_vehicle_status_take(object_handle vehicle) {
  // The empty handle marks free entries, so looking it up would match a free slot as if it were a
  // vehicle's.
  if (vehicle == OBJECT_HANDLE_NONE) return nullptr;
  ai_vehicle_status* free_entry = nullptr;
  // An existing entry wins over a free slot found earlier, which keeps one entry per vehicle. The
  // first free slot is only remembered until the scan ends.
  for (ai_vehicle_status& s : g_status) {
    if (s.vehicle == vehicle) return &s;
    if (!free_entry && s.vehicle == OBJECT_HANDLE_NONE) free_entry = &s;
  }
  if (!free_entry) return nullptr;
  *free_entry = ai_vehicle_status{};
  // The entry is reset before the handle is written, so nothing of its former vehicle remains. The
  // pointer stays valid memory, but the entry may serve another vehicle after a clear or release.
  free_entry->vehicle = vehicle;
  return free_entry;
}

const ai_vehicle_status* ai_vehicle_status_find(object_handle vehicle) {
  if (vehicle == OBJECT_HANDLE_NONE) return nullptr;
  for (const ai_vehicle_status& s : g_status)
    if (s.vehicle == vehicle) return &s;
  return nullptr;
}

void ai_vehicle_status_clear() {
  for (ai_vehicle_status& s : g_status) s = ai_vehicle_status{};
}

int ai_vehicle_status_release_gone() {
  int freed = 0;
  for (ai_vehicle_status& s : g_status) {
    // Free entries and those whose handle still resolves to an object are kept.
    if (s.vehicle == OBJECT_HANDLE_NONE || object_from_handle(s.vehicle)) continue;
    s = ai_vehicle_status{};
    ++freed;
  }
  return freed;
}

// ---- the vehicle ----

object* ai_vehicle_of(object* o) { return o && o->type == OBJECT_TYPE_VEHICLE ? o : nullptr; }

object* ai_vehicle_from_handle(object_handle handle) {
  return handle == OBJECT_HANDLE_NONE ? nullptr : ai_vehicle_of(object_from_handle(handle));
}

uint32_t ai_vehicle_flags(object* vehicle) {
  if (!vehicle) return 0;
  uint32_t flags = status_of(vehicle).flags;
  // Death is added to the returned copy only; the stored flags do not change, and a dead vehicle
  // without an entry still reports the bit.
  if (vehicle->is_dead()) flags |= AI_VEH_DISABLED;
  return flags;
}

bool ai_vehicle_is_flyer(const object* vehicle) { return vehicle && vehicle->subtype == VEHICLE_SUBTYPE_FLYER; }
bool ai_vehicle_is_walker(const object* vehicle) { return vehicle && vehicle->subtype == VEHICLE_SUBTYPE_WALKER; }

bool ai_vehicle_is_tank(object* vehicle) {
  if (!vehicle) return false;
  const int c = character_vehicle_services_get().vehicle_class(vehicle);
  return c == VEHICLE_CLASS_TANK || c == VEHICLE_CLASS_ARTILLERY_TANK;
}

bool ai_vehicle_driver_timer_set(object* vehicle) { return timestamp_valid(status_of(vehicle).driver_timer); }

human* ai_vehicle_driver(object* vehicle) {
  if (!vehicle || ai_vehicle_driver_timer_set(vehicle)) return nullptr;
  return character_vehicle_services_get().vehicle_get_driver(vehicle);
}

float ai_vehicle_forward_speed(object* vehicle) {
  if (!vehicle) return 0.0f;
  // The dot product is signed: moving backwards gives a negative speed, and sideways motion adds
  // nothing.
  return vector3_dot(character_vehicle_services_get().vehicle_velocity(vehicle), vehicle->orientation.forward);
}

bool vehicle_is_nearly_stopped(object* vehicle) {
  // Both the measured speed and the stored speed input must be low, so a vehicle standing still
  // with an input of 0.5 does not count as stopped. A null vehicle reads as 0 for both and gives
  // true.
  return ai_vehicle_forward_speed(vehicle) <= 1.0f && status_of(vehicle).speed_input < 0.2f;
}

int ai_vehicle_seat_count(object* vehicle) {
  if (!vehicle) return 0;
  const int n = character_vehicle_services_get().vehicle_seat_count(vehicle);
  // The count is held to 0..8: a service answer of -1 becomes 0 and 10 becomes 8. Seat loops and
  // the seat range checks rely on this bound.
  return n < 0 ? 0 : (n > AI_VEHICLE_SEATS ? AI_VEHICLE_SEATS : n);
}

human* ai_vehicle_occupant(object* vehicle, int seat) {
  if (!vehicle || seat < 0 || seat >= ai_vehicle_seat_count(vehicle)) return nullptr;
  return character_vehicle_services_get().vehicle_get_occupant(vehicle, seat);
}

int ai_vehicle_seat_kind(object* vehicle, int seat) {
  // 0 lies outside the seat kinds 1 to 3 and means there is no such seat.
  if (!vehicle || seat < 0 || seat >= ai_vehicle_seat_count(vehicle)) return 0;
  return character_vehicle_services_get().vehicle_seat_kind(vehicle, seat);
}

// ---- seats ----

bool vehicle_occupants_waiting(object* vehicle) {
  const int seats = ai_vehicle_seat_count(vehicle);
  bool waiting = false;
  for (int seat = 0; seat < seats; ++seat) {
    const human* occupant = ai_vehicle_occupant(vehicle, seat);
    if (!occupant) continue;
    // One leaving occupant overrides any waiting one, so the loop cannot stop at the first waiter:
    // with seat 0 waiting and seat 2 leaving, the answer is false.
    if (occupant->movement_state == AI_ACTION_STATE_LEAVING) return false;
    if (occupant->human_flags[3] & HUMAN_F3_WAITING_IN_VEHICLE) waiting = true;
  }
  return waiting;
}

bool vehicle_passengers_want_out(object* vehicle) {
  const int seats = ai_vehicle_seat_count(vehicle);
  for (int seat = 0; seat < seats; ++seat) {
    const human* occupant = ai_vehicle_occupant(vehicle, seat);
    if (!occupant) continue;
    if (occupant->movement_state == AI_ACTION_STATE_LEAVING) return true;
    // The wish to get out counts from seat 1 up, so a driver's flag is ignored, while a driver
    // already leaving was caught by the test above.
    if (seat_key_of(seat) >= 1 && is_npc(occupant) &&
        (static_cast<const npc*>(occupant)->npc_flags[1] & NPC_F1_WANTS_OUT))
      return true;
  }
  return false;
}

bool vehicle_has_flagged_npc_driver(object* vehicle) {
  human* driver = ai_vehicle_driver(vehicle);
  // The driver is null while the driver timer is set, and is_npc turns that into false before
  // movement_state is read.
  if (!is_npc(driver) || driver->movement_state == AI_ACTION_STATE_LEAVING) return false;
  const npc_ai_info* info = static_cast<const npc*>(driver)->ai_info;
  return info && (info->pedestrian.flags & AI_PED_AMBIENT);
}

// ---- flyers ----

bool flyer_is_claimed(object* flyer) {
  const vehicle* v = vehicle_from_object(flyer);
  if (!v) return false;
  // Asked with no particular human, so a seat that is not free counts as claimed whoever holds it.
  if (!vehicle_seat_is_free(nullptr, v, 0)) return true;
  // The stored claimer counts only while its handle still resolves to a human; a leftover handle
  // does not block the flyer.
  return human_from_handle(status_of(flyer).claimer) != nullptr;
}

object* ai_nearest_usable_flyer(const npc* n) {
  world& w = world_main();
  if (!n || !w.objects) return nullptr;
  const world_object_list& list = w.subtype_lists[VEHICLE_SUBTYPE_FLYER];
  object* best = nullptr;
  float best_d = 0.0f;
  for (int i = 0; i < list.count; ++i) {
    // The list holds indices into the world's object array, not objects. The slot's subtype is
    // checked again before it is used as a flyer.
    vehicle* f = vehicle_from_object(w.objects[list.items[i]]);
    if (!f || f->subtype != VEHICLE_SUBTYPE_FLYER) continue;
    // All three tests must pass before distance matters, so a nearer but claimed flyer never hides
    // a usable one further away.
    if (!npc_can_use_vehicle(f, n, VEHICLE_ROLE_DRIVE) || !vehicle_seat_is_free(n, f, 0) || flyer_is_claimed(f))
      continue;
    const float d = vector3_distance_squared(n->position, f->position);
    // Squared distances sort the same as real ones: 3 and 4 units compare as 9 and 16. The null
    // test lets the first candidate in, since best_d starts at 0.
    if (!best || d < best_d) {
      best = f;
      best_d = d;
    }
  }
  return best;
}
