/*
 * Moves a walker's navpoints from the front of its route to the end of a short visited list, both
 * kept in order without gaps.
 */
#include "world/ambient_population.h"

void ambient_route_clear(ambient_route* route) {
  if (route) *route = ambient_route{};
}

bool ambient_route_pop_to_visited(ambient_route* route) {
  if (!route || route->count <= 0) return false;
  if (route->visited_count >= AMBIENT_VISITED_MAX) {
    // With 8 visited, entries 1 to 7 move down one place and the count becomes 7, so the append
    // below writes index 7, the last one.
    for (int i = 1; i < AMBIENT_VISITED_MAX; ++i) route->visited[i - 1] = route->visited[i];
    route->visited_count = AMBIENT_VISITED_MAX - 1;
  }
  route->visited[route->visited_count++] = route->points[0];
  for (int i = 1; i < route->count; ++i) route->points[i - 1] = route->points[i];
  --route->count;
  return true;
}

bool ambient_route_visited(const ambient_route* route, object_handle navpoint) {
  for (int i = 0; route && i < route->visited_count; ++i)
    if (route->visited[i] == navpoint) return true;
  return false;
}
