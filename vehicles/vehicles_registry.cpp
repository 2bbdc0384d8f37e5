#include "vehicles/vehicles_registry.h"

#include "vehicles/vehicle_tweaks.h"

bool vehicles_register() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  vehicle_tweaks_register();
  return true;
}
