/*
 * Wraps the fixed-size name table with null checks and byte-sized slot numbers, and answers three
 * geometry questions for placing things in the world. Both navigation searches gather foot cells
 * into a fixed local array, judge them by their centres and write the result only when a cell
 * qualifies, so the caller's point keeps its value on failure. Nothing is kept between calls.
 */
#include "ai/campaign/world_state_helpers.h"

#include <cfloat>
#include <cmath>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "base/geometry.h"
#include "base/message.h"
#include "physics/queries.h"
#include "world/nav_mesh_records.h"
#include "world/object.h"

namespace {

float distance_squared(const vector3& a, const vector3& b) {
  const vector3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

bool cell_blocked(const nav_cell* c) { return (c->flags & NAV_CELL_BLOCKED) != 0; }

bool seen(nav_cell* const* walk, int n, const nav_cell* c) {
  for (int i = 0; i < n; ++i)
    if (walk[i] == c) return true;
  return false;
}

nav_cell* cell_at(const vector3& point, bool allow_outside) {
  return nav_find_nearest_cell(point, NAV_MESH_FOOT, nullptr, allow_outside, NAV_ALLOW_ALL, nullptr);
}

}  // namespace

void hash_table_init(world_state_name_table* table) { table->clear(); }

uint8_t world_state_name_find_slot(const world_state_name_table* table, uint32_t bucket, const char* key) {
  if (!table || !key) return WORLD_STATE_NAME_NONE;
  return static_cast<uint8_t>(table->find_in_bucket(bucket, key));
}

uint8_t hash_table_insert_key(const char* key, world_state_name_table* table) {
  if (!table || !key) return WORLD_STATE_NAME_NONE;
  return static_cast<uint8_t>(table->insert(key, 0u));
}

bool world_state_name_add(world_state_name_table* table, const char* key) {
  return hash_table_insert_key(key, table) != WORLD_STATE_NAME_NONE;
}

bool world_state_name_insert(world_state_name_table* table, const char* key, const uint32_t* value) {
  if (!table || !key || !value) {
    msg_set("a name table insert needs a table, a key and a value");
    return false;
  }
  return table->insert(key, *value) != world_state_name_table::NONE;
}

int world_state_name_table_build(world_state_name_table* table, const world_state_name_pair* pairs) {
  table->clear();
  int kept = 0;
  // The first pair with a key wins: the list a=1, a=2, b=3 stores a=1 and b=3 and returns 2.
  for (const world_state_name_pair* p = pairs; p && p->key && !table->full(); ++p)
    if (!table->contains(p->key)) kept += table->insert(p->key, p->value) != world_state_name_table::NONE;
  return kept;
}

int fixed_array_push_vec3(fixed_array<vector3>* array, const vector3& element) {
  return bounded_array_push(array, element);
}

bool object_box_contains_point(object* o, const vector3& point) {
  if (!o) return false;
  vector3 lo, hi;
  o->get_local_bbox(&lo, &hi);
  return obb_contains_point(point, o->position, o->orientation, lo, hi);
}

bool nav_free_point_near_object(object* o, vector3* out) {
  if (!o) return false;
  vector3 lo, hi;
  o->get_local_bbox(&lo, &hi);
  // The radius is the whole diagonal of the local box, not half: sides of 2, 2 and 1 give 3, which
  // leaves room for cells outside the box.
  const float radius = sqrtf(distance_squared(hi, lo));
  vector3 p = o->position;
  if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) return false;
  // Replaces the height by the terrain's, so the sphere and the distances are measured from the
  // ground and not from the object's own height.
  if (!terrain_height_at(p.x, p.z, false, &p.y, nullptr)) return false;
  nav_cell* cells[NAV_FREE_POINT_CELLS];
  const int n = nav_cells_query_sphere(p, radius, cells, NAV_FREE_POINT_CELLS, NAV_MESH_FOOT);
  float best = FLT_MAX;
  bool found = false;
  for (int i = 0; i < n; ++i) {
    if (cell_blocked(cells[i])) continue;
    const vector3 c = nav_cell_center(cells[i]);
    const float d = distance_squared(c, p);
    // With >= the first of two equally near cells is kept, where nav_open_point_near keeps the
    // later.
    if (d >= best || object_box_contains_point(o, c)) continue;
    best = d;
    *out = c;
    found = true;
  }
  return found;
}

bool nav_open_point_near(const vector3& target, const vector3& reference, vector3* out) {
  nav_cell* start = cell_at(target, true);
  if (!start) return false;
  nav_cell* walk[NAV_OPEN_POINT_WALK];
  int count = 0;
  walk[count++] = start;
  float best = FLT_MAX;
  bool found = false;
  // The array is both the queue and the list of visited cells, so a cell is examined at most once
  // and the loop ends even where neighbours link back.
  for (int next = 0; next < count; ++next) {
    nav_cell* c = walk[next];
    const vector3 centre = nav_cell_center(c);
    if (!cell_blocked(c) && cell_at(centre, false)) {
      const float d = distance_squared(centre, reference);
      if (d <= best) {
        best = d;
        *out = centre;
        found = true;
      }
      // Open cells are not expanded. An open start cell therefore ends the walk at once with its
      // own centre, however far the reference is.
      continue;
    }
    for (nav_cell* n : c->neighbours)
      if (n && count < NAV_OPEN_POINT_WALK && !seen(walk, count, n)) walk[count++] = n;
  }
  return found;
}
