/*
 * Puts navigation's shared state back to its starting values by calling its owners' resets in turn
 * and clearing the remembered cell handle.
 */
#include "ai/navigation/nav_state_reset.h"

#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_helpers.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_route_planning.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/nav_waypoints.h"

void nav_state_reset() {
  nav_waypoints_reset();
  nav_search_state_reset();
  nav_route_states_reset();
  nav_detours_init();
  nav_frame_remembered_cell() = NAV_HANDLE_NONE;
}
