#include "vehicles/vehicle_seats.h"

namespace {
int g_releases = 0;
const human* g_last = nullptr;
}  // namespace

void human_release_vehicle_seat(human* h) {
  ++g_releases;
  g_last = h;
}

int vehicle_seat_releases() { return g_releases; }
const human* vehicle_seat_last_released() { return g_last; }

void vehicle_seat_releases_clear() {
  g_releases = 0;
  g_last = nullptr;
}

bool human_escape_from_under_vehicle(human*, object*) { return false; }
