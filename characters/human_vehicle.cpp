#include "characters/human_vehicle.h"

#include "characters/human.h"
#include "characters/vehicle_services.h"
#include "world/world.h"

namespace {

constexpr int VEHICLE_SEATS_MAX = 8;

}  // namespace

void human_vehicle_stand_in_knock_down(human* h, int) {
  if (!h) return;
  // The seat is given back while the handle still names the vehicle; the handle is cleared after
  // it.
  character_vehicle_services_get().human_release_vehicle_seat(h);
  h->vehicle_handle = OBJECT_HANDLE_NONE;
}

void human_vehicle_stand_in_exit(human* h, int) {
  if (h) h->vehicle_handle = OBJECT_HANDLE_NONE;
}

object_handle human_vehicle_stand_in_last_driver(object* vehicle) {
  human* driver = character_vehicle_services_get().vehicle_get_driver(vehicle);
  return driver ? driver->handle : OBJECT_HANDLE_NONE;
}

object* human_vehicle(const human* h) {
  if (!h || h->vehicle_handle == OBJECT_HANDLE_NONE) return nullptr;
  return object_from_handle(h->vehicle_handle);
}

int human_vehicle_seat(const human* h) {
  const object* vehicle = human_vehicle(h);
  if (!vehicle) return -1;
  const int seat = character_vehicle_services_get().vehicle_get_seat_index(vehicle, h);
  return seat >= 0 && seat < VEHICLE_SEATS_MAX ? seat : -1;
}

human* human_vehicle_driver(const human* h) {
  const object* vehicle = human_vehicle(h);
  return vehicle ? character_vehicle_services_get().vehicle_get_driver(vehicle) : nullptr;
}

// The null test is needed: a null human has a null driver, and the comparison alone would call
// them equal.
bool human_is_vehicle_driver(const human* h) { return h && human_vehicle_driver(h) == h; }

human* human_vehicle_occupant(const human* h, int seat) {
  const object* vehicle = human_vehicle(h);
  if (!vehicle || seat < 0 || seat >= VEHICLE_SEATS_MAX) return nullptr;
  return character_vehicle_services_get().vehicle_get_occupant(vehicle, seat);
}

bool human_vehicle_seat_on_left_side(const human* h) {
  return human_vehicle(h) != nullptr && character_vehicle_services_get().human_vehicle_seat_is_left_side(h);
}

bool human_shares_vehicle_with_player(const human* h) {
  if (!h || h->vehicle_handle == OBJECT_HANDLE_NONE) return false;
  const human* local = human_from_handle(local_player_handle());
  // The handles are compared unresolved, and a local player in a vehicle shares it with itself.
  return local && local->vehicle_handle == h->vehicle_handle;
}
