#pragma once
// What the vehicle actions keep for a character between their calls: the role it is to take, the
// destination of a travel step and the per-step scratch words. The vehicle handle, the speed cap,
// the arrival radius and the two further handles are the plan parameters of npc_ai_info (named by
// the accessors of ai/vehicle_actions/vehicle_catalogue.h).

#include <cstdint>

#include "ai/records/crew_state.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

// Bits of ai_vehicle_task::flags.
constexpr uint8_t VEHICLE_TASK_ROADS = 0x1;         // travel along roads
constexpr uint8_t VEHICLE_TASK_ROAD_AT_ENDS = 0x2;  // the destination lies on a road

struct ai_vehicle_task {
  int32_t role = -1;  // the vehicle role to take (reset with every new plan)
  vector3 destination{0.0f, 0.0f, 0.0f};
  uint8_t flags = 0;
  object_handle scripted_chase_target = OBJECT_HANDLE_NONE;
  timestamp step_timer;  // movement failure, entry time-out, exit delay
  int32_t step_word_a = 0;
  int32_t step_word_b = 0;  // entry line said, delayed exit armed
  int32_t chase_detour_on_road = 0;
  // The chases and the hidden-target steps: the point pursued (zero: unset; the fodder drive and
  // the recoveries head for it too), the side of orbits, circling and angled approaches and whether
  // it was just drawn or changed, the destination of the last update, and the building shelled with
  // its aim point and aim timer.
  vector3 pursuit_point{0.0f, 0.0f, 0.0f};
  uint8_t orbit_side = 0;
  uint8_t orbit_side_changed = 0;
  vector3 chase_destination{0.0f, 0.0f, 0.0f};
  object_handle pwn_building = OBJECT_HANDLE_NONE;
  vector3 pwn_aim_point{0.0f, 0.0f, 0.0f};
  timestamp pwn_aim_timer;
  ai_vehicle_crew_state crew;
};
