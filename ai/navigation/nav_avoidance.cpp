/*
 * Turns nearby obstacles into sideways pushes on a walker's move. Contact groups are first merged,
 * which also gives each its circle; the player's group may then grow to the walls, and
 * nav_contact_push reads the finished circle. Merging must come before the wall step, because it
 * recomputes the circles from the items and would undo the growth. The walls live in one shared
 * list that nav_player_walls_update refills and the wall step reads.
 */
#include "ai/navigation/nav_avoidance.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/breach_navpoints.h"
#include "ai/navigation/nav_agent.h"
#include "ai/navigation/nav_helpers.h"
#include "base/geometry.h"
#include "physics/collision_filter.h"
#include "world/level_objects/navpoint.h"
#include "world/object.h"
#include "world/object_stream.h"

namespace {

constexpr float ENCLOSE_EPSILON = 1e-7f;

bool starts_no_merge(const object* o) {
  return o->type == OBJECT_TYPE_NAVPOINT || (o->type == OBJECT_TYPE_MOVER && o->subtype == OBJECT_SUBTYPE_ZVK_MOVER);
}

bool items_touch(const nav_contact_item& a, const nav_contact_item& b) {
  // Sizes are full extents, so each box grows by 0.5 on every side: two aligned boxes less than
  // 1.0 apart count as touching.
  const vector3 grow{NAV_CONTACT_MERGE_GROWTH, NAV_CONTACT_MERGE_GROWTH, NAV_CONTACT_MERGE_GROWTH};
  return obstacle_shapes_overlap(a.shape.size + grow, a.shape.centre, a.shape.orientation, b.shape.size + grow,
                                 b.shape.centre, b.shape.orientation);
}

bool groups_touch(const nav_contact_group& i, const nav_contact_group& j) {
  for (int a = 0; a < i.count; ++a) {
    if (starts_no_merge(i.items[a].obj)) continue;
    for (int b = 0; b < j.count; ++b)
      if (items_touch(i.items[a], j.items[b])) return true;
  }
  return false;
}

nav_player_walls g_walls;

}  // namespace

bool collision_filter_pair_enabled(uint32_t a, uint32_t b, const physkit_game_filter* filter) {
  const uint32_t group = collision_filter_group(a);
  if (group != 0 && group == collision_filter_group(b)) return false;
  if (!filter) return true;
  return filter->layers_collide(collision_filter_layer(a), collision_filter_layer(b));
}

bool object_is_attached(const object* obj) {
  return obj && (obj->attach != nullptr || obj->parent_handle != OBJECT_HANDLE_NONE);
}

bool obstacle_shapes_overlap(const vector3& size_a, const vector3& centre_a, const matrix33& orientation_a,
                             const vector3& size_b, const vector3& centre_b, const matrix33& orientation_b) {
  const obb a{centre_a, orientation_a, size_a * 0.5f};
  const obb b{centre_b, orientation_b, size_b * 0.5f};
  return obb_overlap(a, b);
}

bool avoid_navpoint_filter(object* obj, int32_t, void*) {
  if (!obj) return true;
  const navpoint* n = navpoint_from_object(obj);
  return n && n->navpoint_type == NAVPOINT_BREACH_FLOOR;
}

// Grows the sphere c, r to the smallest one holding both, by spanning the far ends of the line
// through the centres. With radius 1 at x = 0 and radius 2 at x = 4 the ends are -1 and 6, giving
// centre 2.5 and radius 3.5.
void sphere_enclose_sphere(vector3* c, float* r, const vector3& d, float s) {
  vector3 v = d - *c;
  float a = vector3_length(v);
  if (a < ENCLOSE_EPSILON) {
    // Coinciding centres have no direction; any unit vector does, since with a distance of 0 one
    // of the two containment tests below returns.
    v = {1.0f, 0.0f, 0.0f};
    a = 0.0f;
  } else {
    v *= 1.0f / a;
  }
  if (*r >= a + s) return;
  if (s >= a + *r) {
    *c = d;
    *r = s;
    return;
  }
  const vector3 p1 = *c - v * *r;
  const vector3 p2 = d + v * s;
  *c = (p1 + p2) * 0.5f;
  *r = vector3_length(p2 - p1) * 0.5f;
}

void nav_contact_group_circle(nav_contact_group* group, const nav_agent* agent) {
  if (!group || group->count <= 0) return;
  const float height = agent ? agent->position.y : 0.0f;
  auto at = [height](const nav_contact_item& item) {
    return vector3{item.shape.centre.x, height, item.shape.centre.z};
  };
  group->circle_centre = at(group->items[0]);
  group->circle_radius = group->items[0].radius;
  for (int i = 1; i < group->count; ++i)
    sphere_enclose_sphere(&group->circle_centre, &group->circle_radius, at(group->items[i]), group->items[i].radius);
}

int nav_contact_groups_merge(nav_contact_group* groups, int count, const nav_agent* agent) {
  for (int i = 0; i < count - 1; ++i)
    for (int j = i + 1; j < count;) {
      if (!groups_touch(groups[i], groups[j]) || groups[i].count + groups[j].count > NAV_CONTACT_ITEMS_MAX) {
        ++j;
        continue;
      }
      for (int k = 0; k < groups[j].count; ++k) groups[i].items[groups[i].count++] = groups[j].items[k];
      // The later groups shift down, so j stays put to test the group that has just moved into its
      // place.
      for (int k = j; k < count - 1; ++k) groups[k] = groups[k + 1];
      --count;
    }
  for (int i = 0; i < count; ++i) nav_contact_group_circle(&groups[i], agent);
  return count;
}

// Moves the circle's centre to the nearest edge point and adds the distance moved to the radius,
// so the old circle stays inside the new one. A centre 1.2 from the wall with radius 0.5 leaves a
// gap of 0.7, within reach, and becomes radius 1.7 on the wall. A zero-length edge uses its start
// point.
bool nav_contact_group_extend_to_edge(nav_contact_group* group, const nav_wall_edge& edge) {
  const float ax = edge.start_x, az = edge.start_z;
  const float ex = edge.end_x - ax, ez = edge.end_z - az;
  const float length_squared = ex * ex + ez * ez;
  float t = 0.0f;
  if (length_squared > 0.0f)
    t = std::clamp(((group->circle_centre.x - ax) * ex + (group->circle_centre.z - az) * ez) / length_squared, 0.0f,
                   1.0f);
  const float qx = ax + ex * t, qz = az + ez * t;
  const float wx = group->circle_centre.x - qx, wz = group->circle_centre.z - qz;
  const float dist = std::sqrt(wx * wx + wz * wz);
  if (dist - group->circle_radius > NAV_CONTACT_EDGE_REACH) return false;
  // A centre on the edge or behind its normal is left alone.
  if (wx * edge.normal_x + wz * edge.normal_z <= 0.0f) return false;
  group->circle_centre.x = qx;
  group->circle_centre.z = qz;
  group->circle_radius += dist;
  return true;
}

void nav_contact_groups_extend_to_walls(nav_contact_group* groups, int count, const object* player) {
  if (g_walls.count <= 0) return;
  if (!player) return;
  for (int g = 0; g < count; ++g) {
    bool holds = false;
    for (int i = 0; i < groups[g].count; ++i) holds = holds || groups[g].items[i].obj == player;
    if (!holds) continue;
    for (int e = 0; e < g_walls.count; ++e) nav_contact_group_extend_to_edge(&groups[g], g_walls.edges[e]);
    return;
  }
}

bool nav_contact_push(const vector3& start, const vector3& u, const nav_agent* agent, const nav_contact_group& group,
                      vector3* push) {
  *push = {};
  vector3 w = group.circle_centre - start;
  w.y = 0.0f;
  const float dist = vector3_length(w);
  if (dist == 0.0f) return false;
  w *= 1.0f / dist;
  float gap = dist - (agent ? agent->radius : NAV_CONTACT_HUMAN_RADIUS) - group.circle_radius;
  const bool blocked = gap < 0.0f;
  if (gap > NAV_CONTACT_FAR_GAP) return false;
  if (gap <= 0.0f) gap = 0.0f;
  // A group behind the move neither pushes nor blocks, even when it overlaps the agent.
  if (vector3_dot(u, w) < 0.0f) return false;
  float k = 0.0f;
  const vector3 to_centre = group.circle_centre - start;
  const float along = vector3_dot(to_centre, u);
  const vector3 nearest = start + u * along;
  const vector3 off = group.circle_centre - nearest;
  if (vector3_length_squared(off) < group.circle_radius * group.circle_radius) {
    k = 1.0f;
  } else {
    vector3 side{nearest.x - start.x, 0.0f, nearest.z - start.z};
    const float length = vector3_length(side);
    if (length > 0.0f) k = std::max(vector3_dot(side * (1.0f / length), u), 0.0f);
  }
  const float m = agent ? agent->speed : 0.0f;
  float f = group.circle_radius * m * k / gap;
  // A gap of 0 makes the quotient infinite, or not a number at speed 0; both become the maximum.
  // Otherwise radius 1, speed 2, factor 1 and gap 0.5 give 4.
  if (!std::isfinite(f) || f > NAV_CONTACT_PUSH_MAX) f = NAV_CONTACT_PUSH_MAX;
  vector3 p{w.z, 0.0f, -w.x};
  p *= f;
  // The y of this cross product has the sign of the push along u, so flipping a negative one turns
  // the push to the side the move already leans to.
  if (vector3_cross(w, u).y < 0.0f) p = p * -1.0f;
  *push = p;
  return blocked;
}

nav_player_walls& nav_player_wall_list() { return g_walls; }

void nav_player_walls_update(const vector3& position) {
  uint64_t& cached = nav_frame_remembered_cell();
  nav_handle handle = NAV_HANDLE_NONE;
  vector3 point = position;
  nav_cell* cell = nav_find_cell_from_hint(position, &point, nav_cell_from_handle(cached), NAV_MESH_FOOT, &handle,
                                           false, false, NAV_AVOID_BLOCKED);
  if (!cell) return;
  cached = handle;
  // The caller's height is kept; only x and z come from the mesh.
  g_walls.mesh_point = {point.x, position.y, point.z};
  g_walls.count = nav_collect_border_edges(g_walls.mesh_point, cell, NAV_PLAYER_WALL_RADIUS, g_walls.edges);
}

int32_t nav_avoid_requery_ms(float speed, float spread) {
  // The negated test also catches a speed that is not a number. A spread of 1200 gives 300 ms at
  // speed 4, and at 0.5 the 2400 ms is cut to 1500.
  if (!(speed > 0.0f)) return NAV_REQUERY_MAX_MS;
  const float ms = spread / speed;
  return static_cast<int32_t>(
      std::clamp(ms, static_cast<float>(NAV_REQUERY_MIN_MS), static_cast<float>(NAV_REQUERY_MAX_MS)));
}
