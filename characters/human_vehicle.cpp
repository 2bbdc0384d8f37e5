#include "characters/human_vehicle.h"

#include "base/hook_table.h"
#include "characters/character_services.h"
#include "characters/human.h"
#include "world/world.h"

namespace {

constexpr int VEHICLE_SEATS_MAX = 8;

int no_seat_index(const object*, const human*) { return -1; }
human* no_occupant(const object*, int) { return nullptr; }
human* no_driver(const object*) { return nullptr; }
bool not_left_side(const human*) { return false; }
int seat_zero(const object*, int) { return 0; }
bool not_active(const object*) { return false; }
void knock_out_of_seat(human* h, int) {
  if (!h) return;
  character_services_get().human_release_vehicle_seat(h);
  h->vehicle_handle = OBJECT_HANDLE_NONE;
}

constexpr human_vehicle_hooks DEFAULTS{.vehicle_get_seat_index = no_seat_index,
                                       .vehicle_get_occupant = no_occupant,
                                       .vehicle_get_driver = no_driver,
                                       .human_vehicle_seat_is_left_side = not_left_side,
                                       .vehicle_seat_kind = seat_zero,
                                       .vehicle_seat_type = seat_zero,
                                       .vehicle_is_active = not_active,
                                       .human_vehicle_knock_down = knock_out_of_seat};
human_vehicle_hooks g_hooks = DEFAULTS;
const hook_table_registration<human_vehicle_hooks> REGISTERED("human_vehicle_hooks", g_hooks, DEFAULTS);

}  // namespace

human_vehicle_hooks& human_vehicle_hooks_get() { return g_hooks; }
void human_vehicle_hooks_reset() { g_hooks = DEFAULTS; }

object* human_vehicle(const human* h) {
  if (!h || h->vehicle_handle == OBJECT_HANDLE_NONE) return nullptr;
  return object_from_handle(h->vehicle_handle);
}

int human_vehicle_seat(const human* h) {
  const object* vehicle = human_vehicle(h);
  if (!vehicle) return -1;
  const int seat = g_hooks.vehicle_get_seat_index(vehicle, h);
  return seat >= 0 && seat < VEHICLE_SEATS_MAX ? seat : -1;
}

human* human_vehicle_driver(const human* h) {
  const object* vehicle = human_vehicle(h);
  return vehicle ? g_hooks.vehicle_get_driver(vehicle) : nullptr;
}

bool human_is_vehicle_driver(const human* h) { return h && human_vehicle_driver(h) == h; }

human* human_vehicle_occupant(const human* h, int seat) {
  const object* vehicle = human_vehicle(h);
  if (!vehicle || seat < 0 || seat >= VEHICLE_SEATS_MAX) return nullptr;
  return g_hooks.vehicle_get_occupant(vehicle, seat);
}

bool human_vehicle_seat_on_left_side(const human* h) {
  return human_vehicle(h) != nullptr && g_hooks.human_vehicle_seat_is_left_side(h);
}

bool human_shares_vehicle_with_player(const human* h) {
  if (!h || h->vehicle_handle == OBJECT_HANDLE_NONE) return false;
  const human* local = human_from_handle(local_player_handle());
  return local && local->vehicle_handle == h->vehicle_handle;
}
