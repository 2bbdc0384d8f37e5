#pragma once
// What the crew, passenger, recovery and fodder actions keep for a character between their calls:
// the loiter centre of a hovering flyer, the drop point of a drop-off hop, the cells of the point a
// recovery or fodder drive heads for (the point is the task's pursuit point, which the chases share),
// and the stuck check's timer and last position.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"

struct ai_vehicle_crew_state {
  vector3 loiter_center{0.0f, 0.0f, 0.0f};
  vector3 drop_point{0.0f, 0.0f, 0.0f};  // zero: unset
  int32_t pursuit_cells[2] = {-1, -1};
  int32_t vehicle_cells[2] = {-1, -1};  // the last cell the recovering vehicle stood in
  timestamp stuck_check_timer;
  vector3 stuck_check_position{0.0f, 0.0f, 0.0f};
};

// What the crew, passenger and recovery steps did in the run, for the exit line: turrets left as
// useless, flyers lifted clear, drop-offs finished, vehicles back on the mesh or pulled off the road.
struct vehicle_crew_stats {
  int32_t turret_shifts = 0;
  int32_t flyer_takeoffs = 0;
  int32_t drop_offs = 0;
  int32_t recoveries = 0;
};
vehicle_crew_stats& vehicle_crew_stats_get();
