/*
 * Points navigation's service table at the functions that answer for characters and vehicles; each
 * one fits its slot directly, so no adapters are needed.
 */
#include "game/nav_agent_wiring.h"

#include "ai/nav_agents.h"
#include "ai/nav_obstacle_agents.h"
#include "ai/navigation/nav_ai_services.h"

bool nav_agent_wiring_install() {
  nav_ai_services& s = nav_ai_services_get();
  s.agents_in_cell = nav_agents_in_cell;
  s.agent_obstacle_exempt = nav_agent_obstacle_exempt;
  s.agent_obstacle_moving = nav_agent_obstacle_moving;
  s.vehicle_footprint = nav_vehicle_footprint;
  s.vehicle_footprint_rows_find = nav_vehicle_footprint_rows_find;
  return true;
}
