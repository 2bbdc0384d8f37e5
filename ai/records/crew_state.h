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
