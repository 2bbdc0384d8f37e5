/*
 * Turns the head of a waypoint ring into a gentler path: it copies up to four waypoints into a
 * work array, subdivides and relaxes that array, then builds new waypoints from it and hangs the
 * rest of the ring behind them. Subdividing comes first because relaxing only moves points that
 * already exist, and the added ones let a corner spread into a curve. Both steps put their mesh
 * questions to the vehicle_path_mesh table they are given. The caller's ring pointer is replaced,
 * and the waypoints that were copied are freed.
 */
#include "ai/driving/mesh_smoothing.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_walks.h"

namespace {

constexpr float HALF_TURN = 3.14159265f;
constexpr float CLEARANCES[3] = {4.0f, 12.0f, 20.0f};

bool default_walk(const vector3& from, nav_handle from_cell, const vector3& to, nav_handle to_cell, float) {
  return nav_walk_straight_test_points(from, to, from_cell, to_cell);
}

bool default_place(const vector3& from, nav_handle from_cell, const vector3& to, nav_handle to_cell, float clearance,
                   const float* fractions, int count, vector3* points, nav_handle* cells) {
  return default_walk(from, from_cell, to, to_cell, clearance) &&
         nav_line_sample_points(from_cell, from, to_cell, to, fractions, count, points, cells, NAV_AVOID_BLOCKED);
}

// Only the cell is reported. The point on the mesh that the search yields is dropped, so a relaxed
// point keeps the height it was computed with.
nav_handle default_find_cell(const vector3& point, nav_handle hint) {
  nav_handle found = NAV_HANDLE_NONE;
  vector3 on;
  if (!nav_find_cell_from_hint_handle(point, &on, hint, NAV_MESH_VEHICLE, &found, false, false, NAV_AVOID_BLOCKED))
    return NAV_HANDLE_NONE;
  return found;
}

const vehicle_path_mesh DEFAULT_MESH = {default_walk, default_place, default_find_cell};

// Where a leg may take new points: an end kept as it is, both ends carried through, or a carried
// end without a cell refuse it.
bool leg_splittable(const vehicle_path_work_point& a, const vehicle_path_work_point& b) {
  if (a.fixed || b.fixed) return false;
  if (a.carried && b.carried) return false;
  if ((a.carried && a.cell == NAV_HANDLE_NONE) || (b.carried && b.cell == NAV_HANDLE_NONE)) return false;
  return true;
}

// The horizontal normal of a direction: v x up.
vector3 horizontal_normal(const vector3& v) { return vector3_cross(v, vector3{0.0f, 1.0f, 0.0f}); }

}  // namespace

const vehicle_path_mesh& vehicle_path_mesh_default() { return DEFAULT_MESH; }

float vehicle_path_clearance(int size_class) { return CLEARANCES[std::clamp(size_class, 0, 2)]; }

void vehicle_path_subdivide(vehicle_path_work_point* points, int* count, int size_class,
                            const vehicle_path_mesh& mesh) {
  const float clearance = vehicle_path_clearance(size_class);
  for (int i = 0; i + 1 < *count; ++i) {
    const vehicle_path_work_point& a = points[i];
    const vehicle_path_work_point& b = points[i + 1];
    const float length = vector3_distance(a.position, b.position);
    if (length < VEHICLE_PATH_NO_SPLIT) continue;
    const float halves[1] = {0.5f};
    const float thirds[2] = {0.3333f, 0.6667f};
    // A leg from 5 up to 30 long is halved and one of 30 or more is cut in three: 12 gives 6 and
    // 6, 45 gives about 15, 15 and 15.
    const bool long_leg = length >= VEHICLE_PATH_THIRDS;
    const float* fractions = long_leg ? thirds : halves;
    const int added = long_leg ? 2 : 1;
    // Four points with three long legs grow to 4 + 3 x 2 = 10, which just fills the work array. A
    // larger input that would overflow it keeps its remaining legs whole.
    if (*count + added > VEHICLE_PATH_WORK_POINTS) return;
    vehicle_path_work_point fresh[2];
    // A path of two points is cut by plain interpolation without asking the mesh, so the new
    // points have no cell. vehicle_path_smooth does not relax such a path, so no cell is needed as
    // a search hint.
    if (*count < 3) {
      for (int k = 0; k < added; ++k) fresh[k].position = a.position + (b.position - a.position) * fractions[k];
    } else {
      vector3 placed[2];
      nav_handle cells[2] = {NAV_HANDLE_NONE, NAV_HANDLE_NONE};
      if (!leg_splittable(a, b) ||
          !mesh.place(a.position, a.cell, b.position, b.cell, clearance, fractions, added, placed, cells))
        continue;
      for (int k = 0; k < added; ++k) {
        fresh[k].position = placed[k];
        fresh[k].cell = cells[k];
      }
    }
    // a and b refer into this array, so the new points must be complete before the shift changes
    // what they refer to. The copy runs backward because source and target overlap.
    std::move_backward(points + i + 1, points + *count, points + *count + added);
    for (int k = 0; k < added; ++k) points[i + 1 + k] = fresh[k];
    *count += added;
    // Together with the loop's own step this lands on the old end of the leg, so fresh pieces are
    // not cut again: from i = 0 with two points added, the next leg starts at 3.
    i += added;
  }
}

// Each pass first sums the pushes of all corners from the directions at its start, then moves the
// inner points one by one. The first and last points never move.
void vehicle_path_relax(int iterations, vehicle_path_work_point* points, int count, int size_class,
                        const vehicle_path_mesh& mesh) {
  const float clearance = vehicle_path_clearance(size_class);
  for (int pass = 0; pass < iterations; ++pass) {
    vector3 direction[VEHICLE_PATH_WORK_POINTS];
    for (int i = 0; i + 1 < count; ++i)
      direction[i] = vector3_normalized_safe(points[i + 1].position - points[i].position);
    for (int i = 0; i < count; ++i) points[i].work = {};
    for (int i = 1; i + 1 < count; ++i) {
      const vector3& a = direction[i - 1];
      const vector3& b = direction[i];
      const float c = vector3_cross(a, b).y;
      // The sine alone cannot tell 60 degrees from 120, so a negative dot product selects the
      // larger angle. The cap at 1 keeps rounding from handing asin a value outside its range.
      float theta = std::asin(std::min(std::fabs(c), 1.0f));
      if (vector3_dot(a, b) < 0.0f) theta = HALF_TURN - theta;
      if (c < 0.0f) theta = -theta;
      const vector3 na = horizontal_normal(a) * theta;
      const vector3 nb = horizontal_normal(b) * theta;
      // The three pushes of a corner add up to zero: the corner goes inward and its neighbours
      // outward. For a right angle from +x to +z, theta is -1.57 and the corner gets (-1.57, 0,
      // 1.57), of which half is applied below.
      points[i - 1].work = points[i - 1].work + na;
      points[i].work = points[i].work - na - nb;
      points[i + 1].work = points[i + 1].work + nb;
    }
    for (int i = 1; i + 1 < count; ++i) {
      vehicle_path_work_point& p = points[i];
      if (p.carried && points[i + 1].carried) continue;
      if (vector3_length_squared(p.work) == 0.0f) continue;
      const vector3 candidate = p.position + p.work * 0.5f;
      const nav_handle cell = mesh.find_cell(candidate, p.cell);
      if (cell == NAV_HANDLE_NONE) continue;
      const vehicle_path_work_point& previous = points[i - 1];
      const vehicle_path_work_point& next = points[i + 1];
      // The previous point may already have moved in this pass, so both legs are tested against
      // the neighbours as they stand now. A refusal leaves position and cell unchanged, and the
      // next pass tries again with new directions.
      if (!mesh.walk(previous.position, previous.cell, candidate, cell, clearance) ||
          !mesh.walk(candidate, cell, next.position, next.cell, clearance))
        continue;
      p.position = candidate;
      p.cell = cell;
    }
  }
}

void vehicle_path_smooth(nav_path_point** ring, int size_class, const vehicle_path_mesh& mesh) {
  if (!ring || !*ring) return;
  vehicle_path_work_point points[VEHICLE_PATH_WORK_POINTS];
  int count = 0;
  // The first four waypoints become work points; the rest stay on a ring of their own.
  nav_path_point* rest = *ring;
  while (rest && count < VEHICLE_PATH_SMOOTHED) {
    nav_path_point* w = rest;
    points[count].position = w->position;
    points[count].cell = w->cell;
    points[count].fixed = (w->flags & VEHICLE_PATH_KEPT) ? 1 : 0;
    points[count].carried = (w->flags & VEHICLE_PATH_CARRIED) ? 1 : 0;
    ++count;
    // The waypoint is given back once its fields are copied, so no pointer to it may be used after
    // this call.
    rest = nav_path_point_free_next(w, &rest);
  }
  const int copied = count;
  vehicle_path_subdivide(points, &count, size_class, mesh);
  if (copied > 2) vehicle_path_relax(VEHICLE_PATH_RELAX_PASSES, points, count, size_class, mesh);
  nav_path_point* head = nullptr;
  for (int i = 0; i < count; ++i) {
    nav_path_point* w = nav_path_point_alloc(points[i].position, points[i].cell, OBJECT_HANDLE_NONE);
    if (!w) break;
    if (points[i].carried) w->flags |= VEHICLE_PATH_CARRIED;
    nav_path_append(&head, w);
  }
  while (rest) {
    nav_path_point* w = rest;
    // Read before the links are cleared below; a waypoint that is its own next is the last. The
    // tail is relinked and not copied, so these waypoints keep their flags and cells.
    nav_path_point* next = w->next != w ? w->next : nullptr;
    // Unlink from the rest and append in order.
    if (next) {
      w->previous->next = next;
      next->previous = w->previous;
    }
    w->next = w->previous = nullptr;
    nav_path_append(&head, w);
    rest = next;
  }
  *ring = head;
}
