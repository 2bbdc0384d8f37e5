/*
 * Finds a free place on the foot navigation mesh and uses it to bring a character back behind the
 * camera unseen. The search spreads from the cell nearest a point over neighbour links and keeps
 * the closest centre that is neither blocked nor crowded. The teleport runs that search between
 * two view tests, one where the character stands and one where it would arrive, and moves it only
 * when both pass.
 */
#include "ai/squads/nav_free_cell.h"

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "base/matrix.h"
#include "camera/camera_controller.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "world/nav_mesh_records.h"

namespace {

struct crowd_check {
  vector3 centre;
  object_handle ignore;
  bool crowded = false;
};

void check_npc(npc* n, void* user) {
  crowd_check* c = static_cast<crowd_check*>(user);
  if (c->crowded || n->handle == c->ignore || n->is_dead()) return;
  if (vector3_distance_squared(n->position, c->centre) < NAV_FREE_CELL_CLEARANCE * NAV_FREE_CELL_CLEARANCE)
    c->crowded = true;
}

bool crowded(const vector3& centre, object_handle ignore) {
  crowd_check c{centre, ignore};
  npcs_for_each(check_npc, &c);
  return c.crowded;
}

}  // namespace

bool nav_nearest_free_cell(const vector3& point, float limit_squared, object_handle ignore, vector3* out) {
  nav_cell* start = nav_find_nearest_cell(point, NAV_MESH_FOOT, nullptr, true, NAV_ALLOW_ALL, nullptr);
  if (!start) return false;
  nav_cell* queue[NAV_FREE_CELL_VISITS];
  int count = 0;
  queue[count++] = start;
  bool found = false;
  // Starting from the limit lets one comparison test both range and nearness: with a limit of 25,
  // a centre at 16 is taken and a later one at 20 is refused.
  float best = limit_squared;
  for (int at = 0; at < count; ++at) {
    nav_cell* cell = queue[at];
    const vector3 c = nav_cell_center(cell);
    const float d = vector3_distance_squared(c, point);
    if (!(cell->flags & NAV_CELL_BLOCKED) && d <= best && !crowded(c, ignore)) {
      best = d;
      *out = c;
      found = true;
    }
    // Neighbours are queued from blocked and crowded cells too, so the search can reach free cells
    // behind them.
    for (nav_cell* next : cell->neighbours) {
      if (!next || count >= NAV_FREE_CELL_VISITS) continue;
      bool seen = false;
      // Entries are not removed from the queue, so it doubles as the list of visited cells.
      for (int k = 0; k < count && !seen; ++k) seen = queue[k] == next;
      if (!seen && vector3_distance_squared(nav_cell_center(next), point) <= NAV_FREE_CELL_REACH * NAV_FREE_CELL_REACH)
        queue[count++] = next;
    }
  }
  return found;
}

bool nav_sphere_out_of_view(const vector3& centre, float radius) {
  const view_frustum& f = camera_frustum();
  for (int i = 0; i < f.plane_count; ++i)
    if (vector3_dot(f.planes[i].normal, centre) + f.planes[i].d > radius) return true;
  return false;
}

bool nav_npc_out_of_view(const npc* n) {
  return n && nav_sphere_out_of_view(n->position + vector3{0.0f, NAV_VIEW_SPHERE_HEIGHT, 0.0f}, NAV_VIEW_SPHERE);
}

bool nav_teleport_behind_camera(npc* n) {
  if (!nav_npc_out_of_view(n)) return false;
  const vector3 forward = camera_flat_forward();
  const vector3 behind = camera_record().published_position - forward * NAV_BEHIND_CAMERA;
  vector3 spot;
  if (!nav_nearest_free_cell(behind, NAV_BEHIND_CAMERA_LIMIT, n->handle, &spot)) return false;
  // Raised before the view test, so the sphere is tested at the height of arrival.
  spot.y += NAV_TELEPORT_RAISE;
  if (!nav_sphere_out_of_view(spot, NAV_VIEW_SPHERE)) return false;
  matrix33 facing;
  matrix33_from_direction(facing, forward);
  human_teleport(n, spot, facing, NAV_TELEPORT_RADIUS, false);
  return true;
}
