#include "ai/navigation/nav_cell_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/navigation/nav_ai_services.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_path_smooth.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/navpoint_graph.h"
#include "base/message.h"
#include "world/level_objects/navpoint.h"

namespace {

int g_chain_repairs = 0;

struct search_ends {
  nav_cell* start_cell = nullptr;
  vector3 start;
  vector3 goal;
};
// The ends of the running search (the shortcut and the relaxation read them).
search_ends g_ends;

float distance(const vector3& a, const vector3& b) { return vector3_distance(a, b); }

// The midpoints of the cell's edges that have a neighbour (read from one lookup of its vertices);
// how many.
struct edge_midpoints {
  vector3 points[3];
  int count = 0;
};
edge_midpoints open_edge_midpoints(const nav_cell* cell) {
  edge_midpoints out;
  vector3 v[3];
  if (!nav_cell_vertices(cell, v)) return out;
  for (int e = 0; e < 3; ++e) {
    if (!cell->neighbours[e]) continue;
    out.points[out.count++] = nav_midpoint(v[e], v[(e + 1) % 3]);
  }
  return out;
}

// The largest squared distance from the point to a midpoint of an edge that has a neighbour.
float farthest_midpoint_squared(const edge_midpoints& m, const vector3& point) {
  float best = 0.0f;
  for (int i = 0; i < m.count; ++i) best = std::max(best, vector3_distance_squared(point, m.points[i]));
  return best;
}

float farthest_midpoints_squared(const edge_midpoints& a, const edge_midpoints& b) {
  float best = 0.0f;
  for (int i = 0; i < a.count; ++i)
    for (int j = 0; j < b.count; ++j) best = std::max(best, vector3_distance_squared(a.points[i], b.points[j]));
  return best;
}

bool cell_closed_or_blocked(const nav_cell* cell) { return (cell->flags & (NAV_CELL_CLOSED | NAV_CELL_BLOCKED)) != 0; }

// The vertices of the mesh of a run of cells, looked up once for the cells that lie in it: the
// inner loop reads every cell's vertices without asking the loaded zones again. A cell counts as in
// the remembered mesh when it lies in its cell array with the same zone index and mesh bit, which
// is exactly when the zones' lookup would answer that mesh.
class mesh_view {
 public:
  // The cell's mesh made current; false for a cell no loaded zone holds.
  bool take(const nav_cell* cell) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(cell);
    const uint8_t kind = cell->flags & NAV_CELL_VEHICLE_MESH;
    if (vertices_ && at >= first_ && at < last_ && cell->zone_index == zone_index_ && kind == kind_) return true;
    const nav_mesh* mesh = nav_cell_mesh(cell, nullptr);
    if (!mesh) return false;
    first_ = reinterpret_cast<uintptr_t>(mesh->cells.data());
    last_ = reinterpret_cast<uintptr_t>(mesh->cells.data() + mesh->cells.size());
    zone_index_ = cell->zone_index;
    kind_ = kind;
    vertices_ = mesh->vertices.data();
    return true;
  }
  const vector3* vertices() const { return vertices_; }
  // The cell's plane, worked out (and kept in the cell) the first time a search reaches it.
  void keep_plane(nav_cell* cell) const {
    if (cell->plane_state != NAV_PLANE_UNKNOWN) return;
    const vector3* v = vertices_;
    cell->plane_state =
        nav_triangle_kept_plane(v[cell->vertices[0]], v[cell->vertices[1]], v[cell->vertices[2]], &cell->plane);
  }
  // Asks the memory for what expanding a pushed cell will read (its neighbours and vertices) while
  // the search works on other cells: a search spends most of its time waiting for cells far apart
  // in memory.
  void prefetch_around(const nav_cell* cell) const {
    for (int i = 0; i < 3; ++i) {
      __builtin_prefetch(&vertices_[cell->vertices[i]]);
      if (cell->neighbours[i]) __builtin_prefetch(cell->neighbours[i]);
    }
  }

 private:
  uintptr_t first_ = 0, last_ = 0;
  uint8_t zone_index_ = 0, kind_ = 0;
  const vector3* vertices_ = nullptr;
};

// The point with its height put on the cell's plane (unchanged for a cell no zone holds).
vector3 on_plane(nav_cell* cell, vector3 p, mesh_view* meshes) {
  if (!meshes->take(cell)) return p;
  meshes->keep_plane(cell);
  nav_plane_height(cell->plane_state, cell->plane, &p);
  return p;
}

// The relaxation of `nav_cell_search_relax` with the entry edge known.
bool relax(nav_cell* cell, int entry, const vector3& point, const vector3& goal, float cost, mesh_view* meshes) {
  nav_search_node* node = nav_search_node_of(cell);
  if (node) {
    if (node->open && node->cost > cost) {
      node->cost = cost;
      node->entry_point = on_plane(cell, point, meshes);
      node->heuristic = distance(node->entry_point, goal);
      node->entry_edge = static_cast<int8_t>(entry);
      nav_search_sift_up(node->heap_index);
    }
    return true;
  }
  const vector3 entry_point = on_plane(cell, point, meshes);
  if (meshes->take(cell)) meshes->prefetch_around(cell);
  return nav_search_push(cell, entry_point, cost, distance(entry_point, goal), entry);
}

// The index of `previous` among the cell's neighbours (the last that matches), else the root's.
int entry_edge_from(const nav_cell* cell, const nav_cell* previous) {
  int entry = NAV_ENTRY_ROOT;
  if (previous)
    for (int i = 0; i < 3; ++i)
      if (cell->neighbours[i] == previous) entry = i;
  return entry;
}

// Step 4 of the A*: the neighbours across the edges other than the entry edge.
void expand_edges(nav_cell* c, const nav_search_node& node, float budget, const nav_cell_search_options& options,
                  mesh_view* meshes) {
  const nav_search_scratch& scratch = nav_search_scratch_get();
  if (!meshes->take(c)) return;
  const vector3* v = meshes->vertices();
  const vector3 p = node.entry_point;
  for (int i = 0; i < 3; ++i) {
    if (i == node.entry_edge) continue;
    nav_cell* n = c->neighbours[i];
    if (!n || cell_closed_or_blocked(n)) continue;
    const nav_search_node* seen = nav_search_node_in(scratch, n);
    if (seen && !seen->open) continue;
    const vector3 m = nav_midpoint(v[c->vertices[i]], v[c->vertices[(i + 1) % 3]]);
    float step = distance(p, m);
    if (n == g_ends.start_cell) step += distance(m, g_ends.start);
    if (options.crowd_cost && n != g_ends.start_cell) step += nav_cell_crowd_cost(n);
    const float cost = node.cost + step;
    if (cost + NAV_SEARCH_HEURISTIC_WEIGHT * node.heuristic <= budget)
      relax(n, entry_edge_from(n, c), m, g_ends.start, cost, meshes);
  }
}

// Step 5 of the A*: the shortcuts from the navpoints of the cell's chain.
void expand_navpoints(nav_cell* c, const nav_search_node& node, const nav_cell_search_options& options) {
  for (int k = 0; k < NAV_CELL_NAVPOINTS_MAX; ++k) {
    navpoint* v = nav_cell_chain_navpoint(c, k);
    if (!v) return;
    if (options.excluded_network != 0 && v->network_id == options.excluded_network) continue;
    if (node.entry_edge == NAV_ENTRY_NAVPOINT + k || v->handle == options.excluded_navpoint) continue;
    const nav_search_node copy = node;
    nav_cell_search_navpoint_shortcut(v, c, copy.cost + distance(copy.entry_point, v->position), g_ends.start,
                                      options.restricted_links);
  }
}

// Whether the point lies outside navpoint u and all of its links.
bool outside_navpoint_and_links(const vector3& p, const navpoint* u) {
  float nearest = distance(p, u->position) - u->outer_radius;
  for (int i = 0; i < u->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
    const navpoint* w = u->links[i];
    if (!w) continue;
    const vector3 c = nav_segment_closest_point(u->position, w->position, p);
    nearest = std::min(nearest, distance(p, c) - std::min(u->outer_radius, w->outer_radius));
  }
  return nearest > 0.0f;
}

bool append_point(nav_path_point** ring, const vector3& p, nav_handle cell, object_handle navpoint_handle) {
  nav_path_point* w = nav_path_point_alloc(p, cell, navpoint_handle);
  if (!w) return false;
  nav_path_append(ring, w);
  return true;
}

bool kind_in(int kind, std::initializer_list<int> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Step 3 of the ring: the navpoint shortcut that the route takes from this cell.
void append_shortcut(nav_path_point** ring, navpoint* u) {
  nav_path_point* last = (*ring)->previous;
  if (outside_navpoint_and_links(last->position, u))
    append_point(ring, u->position, NAV_HANDLE_NONE, u->handle);
  else
    last->navpoint = u->handle;
  if (u->link_count == 1 && u->links[0] && u->links[0]->navpoint_type == NAVPOINT_TRANSITION) {
    append_point(ring, u->links[0]->position, NAV_HANDLE_NONE, u->links[0]->handle);
    return;
  }
  for (int i = 0; i < u->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
    const navpoint* w = u->links[i];
    if (w && kind_in(w->navpoint_type, {10, 14, 17, 18, 19})) {
      append_point(ring, w->position, NAV_HANDLE_NONE, w->handle);
      return;
    }
  }
}

// Places the start: in its cell, else on the mesh's border within 2.
nav_cell* place_start(vector3* start, nav_handle hint) {
  nav_handle found = NAV_HANDLE_NONE;
  vector3 placed = *start;
  nav_cell* cell =
      nav_find_cell_from_hint_handle(*start, &placed, hint, NAV_MESH_FOOT, &found, false, false, NAV_AVOID_BLOCKED);
  if (cell) {
    *start = placed;
    return cell;
  }
  vector3 border;
  nav_cell* border_cell = nullptr;
  if (!nav_find_nearest_border_point(*start, NAV_MESH_FOOT, &border, &border_cell) || !border_cell) return nullptr;
  if (vector3_distance_squared_xz(border, *start) >= NAV_SEARCH_START_BORDER_SQUARED) return nullptr;
  *start = border;
  return border_cell;
}

}  // namespace

bool nav_cell_edge_midpoint(const nav_cell* cell, int edge, vector3* out) {
  vector3 a, b;
  if (!out || edge < 0 || edge > 2 || !nav_cell_edge_points(cell, edge, &a, &b)) return false;
  *out = nav_midpoint(a, b);
  return true;
}

navpoint* nav_cell_chain_navpoint(const nav_cell* cell, int k) {
  if (!cell || k < 0) return nullptr;
  object_handle at = static_cast<object_handle>(cell->navpoint);
  for (int i = 0; i < NAV_CELL_NAVPOINTS_MAX && at != OBJECT_HANDLE_NONE; ++i) {
    navpoint* v = navpoint_from_handle(at);
    if (!v) return nullptr;
    if (i == k) return v;
    if (v->chain_next == v->handle) {
      // Data the navpoint code should never make: the chain is cut here.
      v->chain_next = OBJECT_HANDLE_NONE;
      if (g_chain_repairs++ == 0)
        debug_printf("*** Warning: navpoint %08x names itself as the next in its cell's chain ***\n", v->handle);
      return nullptr;
    }
    at = v->chain_next;
  }
  return nullptr;
}

int nav_cell_chain_index(const nav_cell* cell, const navpoint* find) {
  for (int k = 0; k < NAV_CELL_NAVPOINTS_MAX; ++k) {
    const navpoint* v = nav_cell_chain_navpoint(cell, k);
    if (!v) return -1;
    if (v == find) return k;
  }
  return -1;
}

int nav_cell_chain_repairs() { return g_chain_repairs; }

float nav_cell_search_budget(const nav_cell* start_cell, const vector3& start, const nav_cell* end_cell,
                             const vector3& end, bool vehicle, bool fixed) {
  if (fixed && !vehicle) return NAV_SEARCH_BUDGET_MAX;
  const edge_midpoints at_start = open_edge_midpoints(start_cell), at_end = open_edge_midpoints(end_cell);
  const float d1 = farthest_midpoint_squared(at_start, start);
  const float d2 = farthest_midpoint_squared(at_end, end);
  const float d3 = farthest_midpoints_squared(at_start, at_end);
  const float budget =
      (std::sqrt(d3) + (std::sqrt(d1) + std::sqrt(d2))) * NAV_SEARCH_BUDGET_SPAN + NAV_SEARCH_BUDGET_BASE;
  return std::min(budget, vehicle ? NAV_SEARCH_BUDGET_VEHICLE_MAX : NAV_SEARCH_BUDGET_MAX);
}

float nav_cell_crowd_cost(const nav_cell* cell) {
  const nav_handle handle = nav_cell_to_handle(cell);
  if (handle == NAV_HANDLE_NONE) return 0.0f;
  const int count = nav_ai_services_get().agents_in_cell(handle, NAV_CROWD_TEAM);
  if (count == 0) return 0.0f;
  const float area = nav_cell_area_xz(cell);
  return area > 0.0f ? NAV_CROWD_COST * static_cast<float>(count) / area : std::numeric_limits<float>::max();
}

bool nav_cell_search_relax(nav_cell* cell, const nav_cell* previous, const vector3& point, const vector3& goal,
                           float cost, bool navpoint_entry, int navpoint_index) {
  const int entry = navpoint_entry ? NAV_ENTRY_NAVPOINT + navpoint_index : entry_edge_from(cell, previous);
  mesh_view meshes;
  return relax(cell, entry, point, goal, cost, &meshes);
}

void nav_cell_search_navpoint_shortcut(navpoint* v, nav_cell* cell, float cost, const vector3& goal,
                                       bool restricted_links) {
  float graph_cost = 0.0f;
  navpoint* e = navpoint_find_exit(v, goal, &graph_cost, false, restricted_links, v->handle);
  if (!e || e == v || !navpoint_usable(e)) return;
  // missing: a navpoint flag that keeps a navpoint out of cell-search shortcuts; every one is
  // usable.
  nav_handle found = NAV_HANDLE_NONE;
  nav_cell* exit_cell = nav_find_cell_from_hint_handle(e->position, nullptr, static_cast<nav_handle>(e->nav_cell),
                                                       NAV_MESH_FOOT, &found, false, false, NAV_AVOID_BLOCKED);
  if (!exit_cell || (exit_cell->flags & NAV_CELL_BLOCKED) || exit_cell == cell) return;
  const int k = nav_cell_chain_index(exit_cell, e);
  if (k < 0) return;
  nav_cell_search_relax(exit_cell, cell, v->position, goal, NAV_SHORTCUT_COST_SCALE * graph_cost + cost, true, k);
}

bool nav_cell_astar(nav_cell_search_record* record, float budget, const nav_cell_search_options& options) {
  g_ends = search_ends{record->start_cell, record->start, record->end};
  mesh_view meshes;
  if (!relax(record->end_cell, NAV_ENTRY_ROOT, record->end, record->start, 0.0f, &meshes)) return false;
  for (;;) {
    nav_cell* c = nav_search_pop();
    if (!c) return false;
    if (c == record->start_cell) return true;
    if (cell_closed_or_blocked(c)) continue;
    const nav_search_node* node = nav_search_node_of(c);
    if (!node) continue;
    const nav_search_node copy = *node;  // the store stays put, but relaxations may reorder the heap
    expand_edges(c, copy, budget, options, &meshes);
    if (static_cast<object_handle>(c->navpoint) != OBJECT_HANDLE_NONE) expand_navpoints(c, copy, options);
  }
}

void nav_cell_path_build(nav_cell_search_record* record, nav_cell* start_cell, const vector3& start) {
  nav_path_point** ring = &record->ring;
  if (!append_point(ring, start, nav_cell_to_handle(start_cell), OBJECT_HANDLE_NONE)) return;
  nav_cell* p = start_cell;
  for (int guard = 0; p && guard < NAV_SEARCH_NODES_MAX; ++guard) {
    const nav_search_node* node = nav_search_node_of(p);
    if (!node) return;
    if (!append_point(ring, nav_cell_clamp_point(p, node->entry_point), nav_cell_to_handle(p), OBJECT_HANDLE_NONE))
      return;
    const int entry = static_cast<uint8_t>(node->entry_edge);
    if (entry == NAV_ENTRY_ROOT) return;
    if (entry < NAV_ENTRY_NAVPOINT) {
      p = p->neighbours[entry];
      continue;
    }
    navpoint* u = nav_cell_chain_navpoint(p, entry - NAV_ENTRY_NAVPOINT);
    if (u) append_shortcut(ring, u);
    return;
  }
}

void nav_path_direct(const vector3& start, nav_cell_search_record* record, const vector3& end) {
  record->direct = true;
  record->start = start;
  record->end = end;
  nav_path_clear(&record->ring);
  append_point(&record->ring, start, NAV_HANDLE_NONE, OBJECT_HANDLE_NONE);
  append_point(&record->ring, end, NAV_HANDLE_NONE, OBJECT_HANDLE_NONE);
}

void nav_cell_search(nav_cell_search_record* record, const vector3& start, const vector3& end, nav_handle start_handle,
                     nav_handle end_handle, const nav_cell_search_options& options) {
  *record = nav_cell_search_record{};
  record->start = start;
  record->end = end;
  if (vector3_distance_squared(start, end) < NAV_SEARCH_SAME_SQUARED) return;
  vector3 s = start;
  record->start_cell = place_start(&s, start_handle);
  auto off_mesh = [&](int status) {
    record->status = status;
    if (!options.allow_direct) return;
    nav_path_direct(start, record, end);
    record->status = NAV_SEARCH_DIRECT;
  };
  if (!record->start_cell) return off_mesh(NAV_SEARCH_NO_START);
  record->start = s;
  vector3 e = end;
  nav_handle found = NAV_HANDLE_NONE;
  record->end_cell =
      nav_find_cell_from_hint_handle(end, &e, end_handle, NAV_MESH_FOOT, &found, false, false, NAV_AVOID_BLOCKED);
  if (!record->end_cell) return off_mesh(NAV_SEARCH_NO_END);
  record->end = e;
  if (record->start.x == record->end.x && record->start.y == record->end.y && record->start.z == record->end.z) {
    record->status = NAV_SEARCH_SAME_POINT;
    return;
  }
  const float budget = nav_cell_search_budget(record->start_cell, record->start, record->end_cell, record->end, false,
                                              options.fixed_budget);
  nav_search_begin();
  if (nav_cell_astar(record, budget, options)) {
    nav_cell_path_build(record, record->start_cell, record->start);
    record->status = NAV_SEARCH_FOUND;
  }
  nav_search_end();
}

nav_path_point* nav_cell_path_find_record(nav_cell_search_record* record, const vector3& start, const vector3& end,
                                          nav_handle start_handle, nav_handle end_handle,
                                          const nav_cell_search_options& options) {
  nav_cell_search(record, start, end, start_handle, end_handle, options);
  if (!record->ring) return nullptr;
  if (!record->direct) {
    nav_path_options smooth;
    smooth.bytes[1] = NAV_PATH_OPT_IGNORE_DETOURS | NAV_PATH_OPT_PROBE;
    nav_path_postprocess(smooth, &record->ring, false, std::numeric_limits<float>::max());
  }
  return record->ring;
}

nav_path_point* nav_cell_path_find(const vector3& start, const vector3& end, nav_handle start_handle,
                                   nav_handle end_handle, const nav_cell_search_options& options) {
  nav_cell_search_record record;
  return nav_cell_path_find_record(&record, start, end, start_handle, end_handle, options);
}
