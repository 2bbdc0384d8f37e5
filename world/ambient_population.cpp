#include "world/ambient_population.h"

#include <cmath>

#include "base/message.h"
#include "world/level_objects/navpoint.h"
#include "world/world.h"

namespace {

struct region_table {
  ambient_region regions[AMBIENT_REGIONS_MAX];
  uint16_t networks[AMBIENT_REGIONS_MAX] = {};
  int count = 0;
  bool built = false;
  bool added = false;   // regions were added by hand: the table is not made again from the navpoints
  int built_from = -1;  // the world's navpoint count the table was made from
};

region_table g_table;

int navpoints_in_world() {
  const world& w = world_main();
  return w.objects ? w.type_lists[NAVPOINT_TYPE].count : 0;
}

bool is_ambient_point(const navpoint* n) {
  return n && !n->is_being_destroyed() && n->navpoint_type == NAVPOINT_PEDESTRIAN &&
         n->parent_handle == OBJECT_HANDLE_NONE;
}

bool finite3(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void grow(ambient_region* r, const vector3& p) {
  r->min = {std::fmin(r->min.x, p.x), std::fmin(r->min.y, p.y), std::fmin(r->min.z, p.z)};
  r->max = {std::fmax(r->max.x, p.x), std::fmax(r->max.y, p.y), std::fmax(r->max.z, p.z)};
}

// The table is stale when the loaded navpoints changed or a region's navpoint went.
bool table_stale() {
  if (g_table.added) return false;
  if (!g_table.built || g_table.built_from != navpoints_in_world()) return true;
  for (int i = 0; i < g_table.count; ++i)
    if (!is_ambient_point(navpoint_from_handle(g_table.regions[i].navpoint))) return true;
  return false;
}

void table_ensure() {
  if (table_stale()) ambient_regions_rebuild();
}

bool overlaps(const ambient_region& r, const vector3& min, const vector3& max) {
  return r.min.x <= max.x && r.max.x >= min.x && r.min.y <= max.y && r.max.y >= min.y && r.min.z <= max.z &&
         r.max.z >= min.z;
}

// The navpoints one search has reached: an open-addressed set of AMBIENT_SEARCH_MAX * 2 slots.
struct reached_set {
  static constexpr int SLOTS = AMBIENT_SEARCH_MAX * 2;
  const navpoint* slots[SLOTS] = {};
  int count = 0;
  // True when newly added; false when present or the set holds AMBIENT_SEARCH_MAX.
  bool add(const navpoint* n) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(n);
    int i = static_cast<int>((key >> 4) % SLOTS);
    while (slots[i]) {
      if (slots[i] == n) return false;
      i = (i + 1) % SLOTS;
    }
    if (count >= AMBIENT_SEARCH_MAX) return false;
    slots[i] = n;
    ++count;
    return true;
  }
};

// Walks the pedestrian navpoints linked to `start` (breadth first) and keeps the nearest one to
// `point` within the squared radius.
void nearest_in_network(navpoint* start, const vector3& point, float radius_sq, reached_set* reached, navpoint** best,
                        float* best_sq) {
  navpoint* queue[AMBIENT_SEARCH_MAX];
  int head = 0;
  int tail = 0;
  if (!is_ambient_point(start) || !reached->add(start)) return;
  queue[tail++] = start;
  while (head < tail) {
    navpoint* n = queue[head++];
    const float d = vector3_distance_squared(n->position, point);
    if (d <= radius_sq && d < *best_sq) {
      *best = n;
      *best_sq = d;
    }
    for (int i = 0; i < n->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
      navpoint* next = n->links[i];
      if (is_ambient_point(next) && tail < AMBIENT_SEARCH_MAX && reached->add(next)) queue[tail++] = next;
    }
  }
}

}  // namespace

bool ambient_region_add(const vector3& min, const vector3& max, object_handle navpoint) {
  if (!finite3(min) || !finite3(max) || min.x > max.x || min.y > max.y || min.z > max.z) {
    msg_set("ambient region: the box is empty or not finite");
    return false;
  }
  if (!g_table.added && table_stale()) ambient_regions_rebuild();
  if (g_table.count >= AMBIENT_REGIONS_MAX) {
    msg_set("ambient region: the table of %d regions is full", AMBIENT_REGIONS_MAX);
    return false;
  }
  g_table.added = true;
  g_table.networks[g_table.count] = 0;
  g_table.regions[g_table.count++] = ambient_region{min, max, navpoint};
  return true;
}

void ambient_regions_clear() { g_table = region_table{}; }

int ambient_regions_rebuild() {
  g_table = region_table{};
  g_table.built = true;
  g_table.built_from = navpoints_in_world();
  world& w = world_main();
  if (!w.objects) return 0;
  const world_object_list& list = w.type_lists[NAVPOINT_TYPE];
  for (int i = 0; i < list.count; ++i) {
    navpoint* n = navpoint_from_object(w.objects[list.items[i]]);
    if (!is_ambient_point(n)) continue;
    int r = 0;
    while (r < g_table.count && g_table.networks[r] != n->network_id) ++r;
    if (r == g_table.count) {
      if (g_table.count >= AMBIENT_REGIONS_MAX) continue;  // a full table refuses further networks
      ++g_table.count;
      g_table.networks[r] = n->network_id;
      g_table.regions[r] = ambient_region{n->position, n->position, n->handle};
    }
    grow(&g_table.regions[r], n->position);
  }
  const vector3 m{AMBIENT_REGION_MARGIN, AMBIENT_REGION_MARGIN, AMBIENT_REGION_MARGIN};
  for (int r = 0; r < g_table.count; ++r) {
    g_table.regions[r].min = g_table.regions[r].min - m;
    g_table.regions[r].max = g_table.regions[r].max + m;
  }
  return g_table.count;
}

int ambient_region_count() {
  table_ensure();
  return g_table.count;
}

const ambient_region* ambient_region_at(int index) {
  table_ensure();
  return index >= 0 && index < g_table.count ? &g_table.regions[index] : nullptr;
}

bool ambient_region_exists_in_box(const vector3& min, const vector3& max) {
  table_ensure();
  for (int i = 0; i < g_table.count && i < AMBIENT_REGIONS_MAX; ++i)
    if (overlaps(g_table.regions[i], min, max)) return true;
  return false;
}

object_handle ambient_navpoint_find_nearest(const vector3& point, float radius) {
  if (!(radius >= 0.0f) || !finite3(point)) return OBJECT_HANDLE_NONE;
  table_ensure();
  const vector3 min{point.x - radius, -INFINITY, point.z - radius};
  const vector3 max{point.x + radius, INFINITY, point.z + radius};
  reached_set reached;
  navpoint* best = nullptr;
  float best_sq = INFINITY;
  for (int i = 0; i < g_table.count; ++i)
    if (overlaps(g_table.regions[i], min, max))
      nearest_in_network(navpoint_from_handle(g_table.regions[i].navpoint), point, radius * radius, &reached, &best,
                         &best_sq);
  return best ? best->handle : OBJECT_HANDLE_NONE;
}

void ambient_route_clear(ambient_route* route) {
  if (route) *route = ambient_route{};
}

bool ambient_route_pop_to_visited(ambient_route* route) {
  if (!route || route->count <= 0) return false;
  if (route->visited_count >= AMBIENT_VISITED_MAX) {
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
