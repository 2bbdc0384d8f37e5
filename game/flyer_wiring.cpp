/*
 * Prints a one-line summary of the flyer's flight, read from the report that the flyer code fills.
 */
#include "game/flyer_wiring.h"

#include <cstdio>

#include "vehicles/flyer/flyer.h"

void flyer_exit_line() {
  const flyer_flight_report& r = flyer_flight_report_get();
  // Stays silent unless a flyer was seen and received at least one goto.
  if (!r.seen || r.gotos == 0) return;
  printf(
      "zvk: flyer: %s at (%.3f, %.3f, %.3f) after %d gotos, farthest %.2f m from its start at (%.3f, %.3f, %.3f), "
      "top speed %.2f m/s, up %.3f (lowest %.3f), engine %s\n",
      r.name, r.last.x, r.last.y, r.last.z, r.gotos, r.farthest, r.farthest_point.x, r.farthest_point.y,
      r.farthest_point.z, r.top_speed, r.up_y, r.lowest_up_y, r.engine_running ? "running" : "off");
}
