/*
 * Records which cells, navpoints, action nodes and guard nodes a detour group blocks, and undoes
 * that when the group goes. nav_detour_group_block_cells makes the links and
 * nav_detour_group_unlink_all releases them. Four fixed pools hold the records: a cell's links
 * form a ring whose head index is kept in the cell, while the other three name the group by its
 * slot. Several groups may hold the same object, so a mark is cleared only after checking the
 * links that remain, except where one object drops all of its links at once.
 */
#include "ai/navigation/nav_blocked_links.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_detour_group_table.h"
#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_fixed_table.h"
#include "ai/navigation/nav_helpers.h"
#include "base/say_once.h"
#include "physics/casts.h"
#include "physics/queries.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/navpoint.h"

namespace {

nav_fixed_table<nav_detour_cell_link, NAV_DETOUR_CELL_LINKS> g_cells;
nav_fixed_table<nav_detour_navpoint_link, NAV_DETOUR_NAVPOINT_LINKS> g_navpoints;
nav_fixed_table<nav_detour_action_node_link, NAV_DETOUR_ACTION_NODE_LINKS> g_actions;
nav_fixed_table<nav_detour_guard_node_link, NAV_DETOUR_GUARD_NODE_LINKS> g_guards;

constexpr int ACTION_NODE_REASON_DETOUR = 3;
constexpr float REACH_SQUARED = NAV_DETOUR_REACH * NAV_DETOUR_REACH;
constexpr uint32_t OVERHEAD_FILTER = NAV_REQUEST_GROUND_FILTER;
constexpr float TEST_BOX_DROP = 0.95f;

// The cell's ring index of a link record (the ring head lives in the cell).
uint16_t cell_index(const nav_detour_cell_link* l) { return static_cast<uint16_t>(g_cells.index_of(l)); }

// A full link table is said once per group.
void warn_full(const char* table, const nav_detour_group* g) {
  char cause[64];
  std::snprintf(cause, sizeof cause, "detour links full: group %u", static_cast<unsigned>(g->handle));
  say_once(cause, "*** Warning: %s links full: detour group %08x is blocked only in part ***", table,
           static_cast<unsigned>(g->handle));
}

// A cell point clamped into the cell at the group's bottom height; its surface height from the cell.
vector3 on_cell(const nav_cell* cell, float x, float y, float z) {
  vector3 p = nav_cell_move_inside(cell, {x, y, z});
  nav_cell_plane_height(cell, &p);
  return p;
}

struct block_state {
  nav_detour_group* group;
  vector3 test_min, test_max;
  int slot;
};

bool in_test_box(const block_state& s, const vector3& p) {
  return p.x >= s.test_min.x && p.x <= s.test_max.x && p.y >= s.test_min.y && p.y <= s.test_max.y &&
         p.z >= s.test_min.z && p.z <= s.test_max.z && nav_detour_group_contains_point(s.group, p);
}

// Clips the segment's parameter range 0..1 against the box one axis at a time. From x = 0 to 10 a
// box of 2..4 leaves 0.2..0.4; if z then allows only 0.5..0.9, the start passes the end and the
// segment misses.
bool segment_meets_box(const vector3& a, const vector3& b, const vector3& lo, const vector3& hi) {
  float t0 = 0.0f, t1 = 1.0f;
  const float p0[3] = {a.x, a.y, a.z}, d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  const float mn[3] = {lo.x, lo.y, lo.z}, mx[3] = {hi.x, hi.y, hi.z};
  for (int k = 0; k < 3; ++k) {
    // An axis without movement would divide by zero; the segment then lies inside or outside that
    // pair of faces for its whole length.
    if (d[k] == 0.0f) {
      if (p0[k] < mn[k] || p0[k] > mx[k]) return false;
      continue;
    }
    float u = (mn[k] - p0[k]) / d[k], v = (mx[k] - p0[k]) / d[k];
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
    if (t0 > t1) return false;
  }
  return true;
}

// Rebuilds the point's detour marks from the links of all groups that hold it, so releasing one
// group leaves another's marks standing. Call it after the pool has changed. Mask bit 0 stands for
// the point itself and bit i + 1 for its link i.
void navpoint_marks(navpoint* p) {
  bool inside = false;
  uint16_t mask = 0;
  for (uint16_t i = g_navpoints.used_head(); i != NAV_LIST_NONE; i = g_navpoints.next_in(g_navpoints.used_head(), i))
    if (g_navpoints[i].point == p) {
      inside = inside || (g_navpoints[i].mask & 1);
      mask |= g_navpoints[i].mask;
    }
  p->blocked =
      static_cast<uint8_t>(inside ? (p->blocked | NAVPOINT_DETOUR_BLOCKED) : (p->blocked & ~NAVPOINT_DETOUR_BLOCKED));
  // Link 2 is tested with 2u << 2 = 8, since bit 0 is taken. Other bits in the flags are kept.
  for (int k = 0; k < NAVPOINT_LINKS_MAX; ++k) {
    uint8_t& f = p->link_flags[k];
    f = static_cast<uint8_t>((mask & (2u << k)) ? (f | NAVPOINT_DETOUR_BLOCKED) : (f & ~NAVPOINT_DETOUR_BLOCKED));
  }
}

// Does its work while the query offers it each object and returns false on every path, so nothing
// is collected for the caller. A point gets a record only if it lies inside or at least one of its
// links is blocked, which spares the pool.
bool link_navpoint(object* o, int32_t, void* user) {
  const block_state& s = *static_cast<block_state*>(user);
  navpoint* p = navpoint_from_object(o);
  if (!p || p->navpoint_type < NAVPOINT_PATH || p->navpoint_type > NAVPOINT_TRANSITION_LEAP_OVER) return false;
  uint16_t mask = 0;
  for (int i = 0; i < p->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
    const navpoint* q = p->links[i];
    if (!q) continue;
    vector3 d = q->position - p->position;
    const float len = vector3_length(d);
    if (len <= 0.0f) continue;
    d = d * (1.0f / len);
    // The segment runs from rim to rim: points 10 apart with outer radii 1 and 2 are tested from 1
    // to 8 along the line.
    const vector3 a = p->position + d * p->outer_radius, b = q->position - d * q->outer_radius;
    if (segment_meets_box(a, b, s.test_min, s.test_max) && nav_detour_group_blocks_segment(a, b, s.group))
      mask |= static_cast<uint16_t>(2u << i);
  }
  const bool inside = in_test_box(s, p->position);
  if (!inside && !mask) return false;
  const uint16_t l = g_navpoints.take();
  if (l == NAV_LIST_NONE) {
    warn_full("navpoint", s.group);
    return false;
  }
  g_navpoints[l].point = p;
  g_navpoints[l].group = static_cast<uint16_t>(s.slot);
  g_navpoints[l].mask = static_cast<uint16_t>(mask | (inside ? 1 : 0));
  navpoint_marks(p);
  return false;
}

bool link_guard_node(object* o, int32_t, void* user) {
  const block_state& s = *static_cast<block_state*>(user);
  guard_node* n = guard_node_from_object(o);
  if (!n || !in_test_box(s, n->position)) return false;
  const uint16_t l = g_guards.take();
  if (l == NAV_LIST_NONE) {
    warn_full("guard node", s.group);
    return false;
  }
  g_guards[l].node = n;
  g_guards[l].group = static_cast<uint16_t>(s.slot);
  n->guard_flags |= GUARD_NODE_DETOUR_BLOCKED;
  return false;
}

bool link_action_node(object* o, int32_t, void* user) {
  const block_state& s = *static_cast<block_state*>(user);
  action_node* n = action_node_from_object(o);
  if (!n || !in_test_box(s, n->position)) return false;
  const uint16_t l = g_actions.take();
  if (l == NAV_LIST_NONE) {
    warn_full("action node", s.group);
    return false;
  }
  g_actions[l].node = n;
  g_actions[l].group = static_cast<uint16_t>(s.slot);
  // The first mark sends the user away and takes the node's attachment down.
  action_node_disable(n, ACTION_NODE_REASON_DETOUR);
  action_node_remove_attachment(n);
  return false;
}

// Releases the records that match. The next index is read first because release takes the record
// off the used list. The match functions may note what they drop, but marks are recomputed only
// after the walk.
template <typename Table, typename F>
void release_where(Table& table, F match) {
  for (uint16_t i = table.used_head(); i != NAV_LIST_NONE;) {
    const uint16_t next = table.next_in(table.used_head(), i);
    if (match(table[i])) table.release(i);
    i = next;
  }
}

template <typename Table, typename Node>
bool node_still_linked(Table& table, const Node* node) {
  for (uint16_t i = table.used_head(); i != NAV_LIST_NONE; i = table.next_in(table.used_head(), i))
    if (table[i].node == node) return true;
  return false;
}

// On a full pool the cell stays unlinked but remains a candidate, so a later pass may try it
// again.
bool link_candidate(nav_cell* cell, nav_detour_group* g) {
  if (nav_detour_cell_link_add(cell, g)) return true;
  warn_full("cell", g);
  return false;
}

}  // namespace

void nav_blocked_links_init() {
  g_cells.reset();
  g_navpoints.reset();
  g_actions.reset();
  g_guards.reset();
}

nav_detour_cell_link* nav_detour_cell_link_get(uint16_t index) { return g_cells.at(index); }
uint16_t nav_detour_cell_link_index(const nav_detour_cell_link* link) { return cell_index(link); }
nav_detour_cell_link* nav_detour_cell_links_first() {
  return g_cells.used_head() == NAV_LIST_NONE ? nullptr : &g_cells[g_cells.used_head()];
}
// Fetch the next link before removing this one, because removal clears and releases the record.
nav_detour_cell_link* nav_detour_cell_links_next(const nav_detour_cell_link* link) {
  const uint16_t n = g_cells.next_in(g_cells.used_head(), cell_index(link));
  return n == NAV_LIST_NONE ? nullptr : &g_cells[n];
}

nav_detour_cell_link* nav_cell_first_detour_link(const nav_cell* cell) {
  return cell && cell->detour_link != NAV_LIST_NONE ? g_cells.at(cell->detour_link) : nullptr;
}

// The ring has no end marker: reaching the head again ends the walk, so a lone link, whose next is
// itself, returns null at once.
nav_detour_cell_link* nav_cell_next_detour_link(const nav_cell* cell, const nav_detour_cell_link* link) {
  if (!cell || !link || link->cell_next == cell->detour_link) return nullptr;
  return g_cells.at(link->cell_next);
}

int nav_detour_cell_links_in_use() { return NAV_DETOUR_CELL_LINKS - g_cells.free_count(); }
int nav_detour_navpoint_links_in_use() { return NAV_DETOUR_NAVPOINT_LINKS - g_navpoints.free_count(); }
int nav_detour_action_node_links_in_use() { return NAV_DETOUR_ACTION_NODE_LINKS - g_actions.free_count(); }
int nav_detour_guard_node_links_in_use() { return NAV_DETOUR_GUARD_NODE_LINKS - g_guards.free_count(); }

// Does not look for an existing link of the same pair; nav_detour_group_block_cells tests that
// itself. A full pool returns false before anything is changed.
bool nav_detour_cell_link_add(nav_cell* cell, nav_detour_group* group) {
  const uint16_t l = g_cells.take();
  if (l == NAV_LIST_NONE) return false;
  nav_detour_cell_link& r = g_cells[l];
  r.cell = cell;
  r.group = group;
  // The cell's ring: appended at its tail (just before its head).
  if (cell->detour_link == NAV_LIST_NONE) {
    // A lone link points to itself, which is how the removal recognises a cell's last link.
    r.cell_next = r.cell_previous = l;
    cell->detour_link = l;
  } else {
    // With head A and tail B, adding C gives B, C, A around the ring. The head's cell_previous is
    // overwritten last because it names the old tail until then.
    nav_detour_cell_link& head = g_cells[cell->detour_link];
    r.cell_next = cell->detour_link;
    r.cell_previous = head.cell_previous;
    g_cells[head.cell_previous].cell_next = l;
    head.cell_previous = l;
  }
  ++group->cell_links;
  return true;
}

// Ignores null and a link already taken down, whose cell is null. The group's count, the vertices'
// cell handles and the cell's ring are all put right before the record is released.
void nav_detour_cell_link_remove(nav_detour_cell_link* link) {
  if (!link || !link->cell) return;
  const uint16_t l = cell_index(link);
  nav_cell* cell = link->cell;
  nav_detour_group* g = link->group;
  if (g) {
    if (g->cell_links) --g->cell_links;
    const nav_handle handle = nav_cell_to_handle(cell);
    // Outline vertices that had settled on this cell forget it, so the last pass of
    // nav_detour_group_block_cells can choose them another.
    for (uint16_t i = g->outline; i != NAV_LIST_NONE;) {
      nav_detour_vertex* v = nav_detour_vertex_get(i);
      if (v->cell == handle) v->cell = NAV_HANDLE_NONE;
      i = v->next == g->outline ? NAV_LIST_NONE : v->next;
    }
  }
  if (link->cell_next == l) {
    cell->detour_link = NAV_LIST_NONE;
  } else {
    g_cells[link->cell_previous].cell_next = link->cell_next;
    g_cells[link->cell_next].cell_previous = link->cell_previous;
    if (cell->detour_link == l) cell->detour_link = link->cell_next;
  }
  link->cell_next = link->cell_previous = NAV_LIST_NONE;
  link->cell = nullptr;
  link->group = nullptr;
  g_cells.release(l);
}

// Tells whether a ceiling lies between the group and a cell above it: a ray goes up from the
// group's top and a face looking down counts as one. All hits are needed, since the nearest may
// face another way. A cell level with the top or lower counts as not blocked.
bool nav_detour_overhead_blocked(const vector3& top, const vector3& cell_point) {
  if (!(cell_point.y > top.y)) return false;
  physics_ray_request r;
  r.from = top;
  r.to = cell_point;
  r.filter_info = OVERHEAD_FILTER;
  r.hit_mode = PHYSICS_HIT_ALL;
  physics_hit_list hits;
  if (!physics_ray_cast(&r, &hits)) return false;
  for (int i = 0; i < hits.count(); ++i)
    if (hits[i].normal.y < 0.0f) return true;
  return false;
}

// Links objects first, then tries each nearby cell in three passes: under an outline vertex, with
// a corner inside the outline, and with an edge crossing it. A later pass skips cells already
// linked or, set to null, ruled out by an overhead hit. The flag is set even when nothing was
// linked or a pool ran out.
void nav_detour_group_block_cells(nav_detour_group* g) {
  if (!g) return;
  // The reach: the outline's widest pair of points.
  float best = -1.0f;
  vector3 centre;
  // Each vertex is also paired with itself, so a single vertex gives 0 and -1 is left only for an
  // empty outline.
  for (uint16_t i = g->outline; i != NAV_LIST_NONE;
       i = nav_detour_vertex_get(i)->next == g->outline ? NAV_LIST_NONE : nav_detour_vertex_get(i)->next) {
    const nav_detour_vertex* a = nav_detour_vertex_get(i);
    for (uint16_t j = g->outline; j != NAV_LIST_NONE;
         j = nav_detour_vertex_get(j)->next == g->outline ? NAV_LIST_NONE : nav_detour_vertex_get(j)->next) {
      const nav_detour_vertex* b = nav_detour_vertex_get(j);
      const float d = (a->x - b->x) * (a->x - b->x) + (a->z - b->z) * (a->z - b->z);
      if (d > best) {
        best = d;
        centre = {(a->x + b->x) * 0.5f, g->box_min.y, (a->z + b->z) * 0.5f};
      }
    }
  }
  if (best < 0.0f) {
    g->flags |= NAV_GROUP_CELLS_BLOCKED;
    return;
  }
  // The reach is the full width, not half: vertices 6 apart search cells within 6 of their
  // midpoint, if that exceeds the minimum, and objects within 12.
  const float reach = best <= REACH_SQUARED ? NAV_DETOUR_REACH : std::sqrt(best);
  if (g->flags & NAV_GROUP_OBJECT_BITS) {
    block_state s{g, g->box_min, g->box_max, nav_detour_group_index(g)};
    s.test_min.y -= TEST_BOX_DROP;
    object_handle none[1];
    navpoints_in_sphere(centre, 2.0f * reach, none, 1, link_navpoint, &s);
    action_nodes_in_sphere(centre, 2.0f * reach, none, 1, link_action_node, &s);
    guard_node_in_sphere(centre, 2.0f * reach, none, link_guard_node, &s);
  }
  nav_cell* found[NAV_DETOUR_CELL_QUERY_MAX];
  int n = nav_cells_query_sphere(centre, reach, found, NAV_DETOUR_CELL_QUERY_MAX, NAV_MESH_FOOT);
  n = std::min(n, NAV_DETOUR_CELL_QUERY_MAX);
  // Candidates: not yet linked to the group, overlapping its box in x and z.
  nav_cell* cand[NAV_DETOUR_CELL_QUERY_MAX];
  bool linked[NAV_DETOUR_CELL_QUERY_MAX] = {};
  int count = 0;
  for (int k = 0; k < n; ++k) {
    // Keeps a repeated call from linking a cell to the same group twice.
    bool mine = false;
    for (nav_detour_cell_link* l = nav_cell_first_detour_link(found[k]); l && !mine;
         l = nav_cell_next_detour_link(found[k], l))
      mine = l->group == g;
    float x0, z0, x1, z1;
    nav_cell_bounds_xz(found[k], &x0, &z0, &x1, &z1);
    if (mine || x1 < g->box_min.x || x0 > g->box_max.x || z1 < g->box_min.z || z0 > g->box_max.z) continue;
    cand[count++] = found[k];
  }
  const float bottom = g->box_min.y, top = g->box_max.y;
  // Each outline vertex links the cell under it nearest the group's bottom.
  for (uint16_t i = g->outline; i != NAV_LIST_NONE;) {
    const nav_detour_vertex* v = nav_detour_vertex_get(i);
    int chosen = -1;
    float chosen_h = 0.0f;
    for (int c = 0; c < count; ++c) {
      if (!cand[c] || !nav_cell_contains_point_xz(cand[c], v->x, v->z)) continue;
      const vector3 p = on_cell(cand[c], v->x, bottom, v->z);
      const float h = std::fabs(bottom - p.y);
      if (!(h < NAV_DETOUR_REACH)) continue;
      // A ceiling found at one vertex rules the cell out of the tests that follow, not just for
      // this vertex.
      if (nav_detour_overhead_blocked({v->x, top, v->z}, {v->x, p.y, v->z})) {
        cand[c] = nullptr;
      } else if (chosen < 0 || h < chosen_h) {
        chosen = c;
        chosen_h = h;
      }
    }
    // Of stacked cells 0.3 and 0.1 from the bottom, only the second is linked; several vertices
    // may choose the same cell, which gets one link.
    if (chosen >= 0 && !linked[chosen]) linked[chosen] = link_candidate(cand[chosen], g);
    i = v->next == g->outline ? NAV_LIST_NONE : v->next;
  }
  // A cell with a vertex inside the outline.
  for (int c = 0; c < count; ++c) {
    if (!cand[c] || linked[c]) continue;
    vector3 cv[3];
    if (!nav_cell_vertices(cand[c], cv)) continue;
    for (const vector3& w : cv) {
      const vector3 p = on_cell(cand[c], w.x, bottom, w.z);
      if (!(std::fabs(bottom - p.y) < NAV_DETOUR_REACH) || !nav_detour_group_contains_point(g, w)) continue;
      if (nav_detour_overhead_blocked({w.x, top, w.z}, w))
        cand[c] = nullptr;
      else
        linked[c] = link_candidate(cand[c], g);
      break;
    }
  }
  // A cell whose edge crosses the outline.
  for (int c = 0; c < count; ++c) {
    if (!cand[c] || linked[c]) continue;
    bool decided = false;
    for (int e = 0; e < 3 && !decided; ++e) {
      for (uint16_t i = g->outline; i != NAV_LIST_NONE && !decided;) {
        const nav_detour_vertex* a = nav_detour_vertex_get(i);
        // The last vertex's next is the first, so the closing side is tested as well.
        const nav_detour_vertex* b = nav_detour_vertex_get(a->next);
        vector3 x;
        if (segment_intersect_xz_pairs(cand[c], e, {a->x, 0.0f, a->z}, {b->x, 0.0f, b->z}, &x) == NAV_CROSS_BOTH) {
          const vector3 p = on_cell(cand[c], x.x, bottom, x.z);
          if (std::fabs(bottom - p.y) < NAV_DETOUR_REACH) {
            decided = true;
            if (nav_detour_overhead_blocked({x.x, top, x.z}, {x.x, p.y, x.z}))
              cand[c] = nullptr;
            else
              linked[c] = link_candidate(cand[c], g);
          }
        }
        i = a->next == g->outline ? NAV_LIST_NONE : a->next;
      }
    }
  }
  // Outline vertices without a cell take the first linked candidate holding them.
  for (uint16_t i = g->outline; i != NAV_LIST_NONE;) {
    nav_detour_vertex* v = nav_detour_vertex_get(i);
    // A handle that still resolves is kept; one whose cell is gone is cleared first.
    if (v->cell == NAV_HANDLE_NONE || !nav_cell_from_handle(v->cell)) {
      v->cell = NAV_HANDLE_NONE;
      for (int c = 0; c < count; ++c)
        if (cand[c] && linked[c] && nav_cell_contains_point_xz(cand[c], v->x, v->z)) {
          v->cell = nav_cell_to_handle(cand[c]);
          break;
        }
    }
    i = v->next == g->outline ? NAV_LIST_NONE : v->next;
  }
  g->flags |= NAV_GROUP_CELLS_BLOCKED;
}

void nav_detour_group_unlink_all(nav_detour_group* g) {
  if (!g) return;
  if (g->cell_links > 0) {
    // Indexes are gathered first, because removing a link changes the list being walked.
    uint16_t links[NAV_DETOUR_CELL_LINKS];
    int n = 0;
    for (uint16_t i = g_cells.used_head(); i != NAV_LIST_NONE; i = g_cells.next_in(g_cells.used_head(), i))
      if (g_cells[i].group == g) links[n++] = i;
    for (int k = 0; k < n; ++k) nav_detour_cell_link_remove(&g_cells[links[k]]);
  }
  const uint16_t slot = nav_detour_group_index(g);
  navpoint* points[NAV_DETOUR_NAVPOINT_LINKS];
  int np = 0;
  release_where(g_navpoints, [&](const nav_detour_navpoint_link& l) {
    if (l.group != slot) return false;
    points[np++] = l.point;
    return true;
  });
  // Marks are rebuilt once all of the group's links are gone; a point linked to another group
  // keeps what that link sets.
  for (int k = 0; k < np; ++k) navpoint_marks(points[k]);
  guard_node* guards[NAV_DETOUR_GUARD_NODE_LINKS];
  int ng = 0;
  release_where(g_guards, [&](const nav_detour_guard_node_link& l) {
    if (l.group != slot) return false;
    guards[ng++] = l.node;
    return true;
  });
  for (int k = 0; k < ng; ++k)
    if (!node_still_linked(g_guards, guards[k]))
      guards[k]->guard_flags &= static_cast<uint8_t>(~GUARD_NODE_DETOUR_BLOCKED);
  action_node* actions[NAV_DETOUR_ACTION_NODE_LINKS];
  int na = 0;
  release_where(g_actions, [&](const nav_detour_action_node_link& l) {
    if (l.group != slot) return false;
    actions[na++] = l.node;
    return true;
  });
  // Enabled again only when no group holds the node any more; otherwise it stays disabled and
  // without its attachment.
  for (int k = 0; k < na; ++k)
    if (!node_still_linked(g_actions, actions[k])) {
      action_node_enable(actions[k], ACTION_NODE_REASON_DETOUR);
      action_node_restore_attachment(actions[k]);
    }
}

// Only the slot number changes, so the marks on the objects stay as they are. Cell links hold a
// group pointer and are not moved here.
void nav_detour_object_links_move(const nav_detour_group* from, const nav_detour_group* to) {
  const uint16_t a = nav_detour_group_index(from), b = nav_detour_group_index(to);
  for (uint16_t i = g_navpoints.used_head(); i != NAV_LIST_NONE; i = g_navpoints.next_in(g_navpoints.used_head(), i))
    if (g_navpoints[i].group == a) g_navpoints[i].group = b;
  for (uint16_t i = g_actions.used_head(); i != NAV_LIST_NONE; i = g_actions.next_in(g_actions.used_head(), i))
    if (g_actions[i].group == a) g_actions[i].group = b;
  for (uint16_t i = g_guards.used_head(); i != NAV_LIST_NONE; i = g_guards.next_in(g_guards.used_head(), i))
    if (g_guards[i].group == a) g_guards[i].group = b;
}

// Drops the point's links to all groups, so the marks can be cleared without a recount.
void navpoint_nav_detour_links_drop(navpoint* point) {
  if (!point) return;
  release_where(g_navpoints, [&](const nav_detour_navpoint_link& l) { return l.point == point; });
  point->blocked &= static_cast<uint8_t>(~NAVPOINT_DETOUR_BLOCKED);
  for (uint8_t& f : point->link_flags) f &= static_cast<uint8_t>(~NAVPOINT_DETOUR_BLOCKED);
}

void action_node_nav_detour_links_drop(action_node* node) {
  if (!node) return;
  // Only a node that had a link was disabled for this reason, so only then is it enabled.
  bool had = false;
  release_where(g_actions, [&](const nav_detour_action_node_link& l) {
    had = had || l.node == node;
    return l.node == node;
  });
  // The node is leaving the world: no prop is made again for it.
  if (had) action_node_enable(node, ACTION_NODE_REASON_DETOUR);
}

void guard_node_nav_detour_links_drop(guard_node* node) {
  if (!node) return;
  release_where(g_guards, [&](const nav_detour_guard_node_link& l) { return l.node == node; });
  node->guard_flags &= static_cast<uint8_t>(~GUARD_NODE_DETOUR_BLOCKED);
}

void nav_detour_node_links_drop(object* node) {
  if (action_node* a = action_node_from_object(node)) action_node_nav_detour_links_drop(a);
  if (guard_node* g = guard_node_from_object(node)) guard_node_nav_detour_links_drop(g);
}
