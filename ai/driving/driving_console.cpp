/*
 * Parses the drive_to console command and turns it into a drive order for the named vehicle.
 */
#include "ai/driving/driving_console.h"

#include <cstdlib>

#include "ai/driving/drive_request.h"
#include "base/console.h"
#include "base/message.h"
#include "vehicles/interaction/vehicle_interaction.h"

namespace {

void drive_to_command() {
  const char* usage =
      "Usage: drive_to VEHICLE X Y Z [ROADS]\nThe vehicle's seated non-player driver drives it to the point, "
      "along the roads when ROADS is 1.\n";
  // ROADS is optional, so the vehicle and three coordinates are enough.
  if (console_arg_count() < 4) {
    msg_set("%s", usage);
    return;
  }
  float xyz[3];
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    xyz[i] = std::strtof(console_arg(i + 1), &end);
    // The number must fill the whole argument: "12.5" passes, while "12x" stops at the x and shows
    // the usage.
    if (!end || *end != '\0') {
      msg_set("%s", usage);
      return;
    }
  }
  const char* roads = console_arg(4);
  vehicle* v = vehicle_console_find(console_arg(0));
  if (!v) {
    msg_set("drive_to: no vehicle \"%s\"\n", console_arg(0));
    return;
  }
  const bool ok = drive_order_give(v, {xyz[0], xyz[1], xyz[2]}, roads && std::atoi(roads) != 0);
  msg_set("drive_to: %s\n", ok ? "driving" : "refused (no non-player driver)");
}

}  // namespace

bool driving_console_register() {
  // Looking the command up first keeps a repeated call from creating it twice, and still returns
  // true.
  return console_find("drive_to") ||
         console_command_create("drive_to", "drive_to VEHICLE X Y Z [ROADS]", 0, drive_to_command);
}
