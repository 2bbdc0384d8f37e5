/*
 * Connects a human's path, cell and avoidance records to the mesh library, which works on rings of
 * pooled waypoints and 64-bit cell handles. Planning and repair follow the same course: load the
 * avoided groups, let the library work on a ring, store the groups back, copy the ring into a path
 * record and return the ring to the pool. The remaining functions translate handles and pass on
 * single questions about cells, straight lines and detours. Callers own the records; a ring never
 * outlives the call that made it.
 */
#include "ai/nav_services.h"

#include "ai/nav_agents.h"
#include "ai/navigation/nav_cell_detours.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_cell_walk.h"
#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_path_repair.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_route_planning.h"
#include "ai/navigation/nav_walks.h"
#include "ai/navigation/nav_waypoints.h"
#include "ai/npc_ai_info.h"
#include "characters/human.h"
#include "characters/human_avoid_state.h"
#include "characters/human_path_state.h"
#include "characters/npc.h"
#include "characters/path_following.h"

namespace {

// Compared with a squared horizontal distance, so it stands for 0.5 units.
constexpr float AT_START_SQUARED = 0.25f;
// The waypoint flags a path record keeps; the mask drops all others before the value is narrowed
// to eight bits.
constexpr uint16_t FOLLOWER_FLAGS = NAV_POINT_TO_JUMP | NAV_POINT_TO_LEAP | NAV_POINT_LADDER_SPAN;

// The words are signed, so each goes through uint32_t before widening. Otherwise a low word of -1
// with a high word of 0 would sign-extend and fill the high half as well, instead of giving
// 0xffffffff.
nav_handle handle_of(int32_t low, int32_t high) {
  return uint64_t{static_cast<uint32_t>(low)} | uint64_t{static_cast<uint32_t>(high)} << 32;
}

// Copies the human's path (from the current waypoint) into a ring behind a head at `position`;
// null when the store runs out.
nav_path_point* ring_from_human(const human_path_state& p, const vector3& position, nav_handle cell) {
  nav_path_point* ring = nullptr;
  nav_path_point* head = nav_path_point_alloc(position, cell, OBJECT_HANDLE_NONE);
  if (!head) return nullptr;
  head->next = head->previous = nullptr;
  nav_path_append(&ring, head);
  // Waypoints before p.first are already behind the human and are left out.
  for (int i = p.first; i < p.count; ++i) {
    const path_waypoint& src = p.points[i];
    nav_path_point* w = nav_path_point_alloc(src.position, nav_handle_from_path_cell(src.cell),
                                             static_cast<object_handle>(src.link_value));
    if (!w) {
      // Gives back the points taken so far, so a failure halfway leaks nothing from the store.
      nav_path_clear(&ring);
      return nullptr;
    }
    w->next = w->previous = nullptr;
    w->detour_group = src.detour_group;
    w->outline_vertex = src.outline_vertex;
    // Bit 0 of repair_flags carries the detour mark; nav_path_copy_to_human writes it back the
    // same way.
    if (src.repair_flags & 1) w->flags |= NAV_POINT_DETOUR_MARK;
    nav_path_append(&ring, w);
  }
  return ring;
}

}  // namespace

nav_handle nav_handle_from_path_cell(const nav_cell_handle& cell) {
  if (!cell.valid()) return NAV_HANDLE_NONE;
  return static_cast<nav_handle>(static_cast<uint32_t>(cell.words[0])) |
         (static_cast<nav_handle>(static_cast<uint32_t>(cell.words[1])) << 32);
}

int nav_path_copy_to_human(const nav_path_point* ring, const vector3& from, human_path_state* out) {
  if (!ring || !out) return 0;
  const nav_path_point* w = ring;
  // Height is ignored here. A first point 0.4 away gives 0.16 and is skipped, while one at 0.5
  // gives exactly 0.25 and is kept. A ring of one point is never skipped, so the path does not end
  // up empty.
  if (ring->next != ring && vector3_distance_squared_xz(ring->position, from) < AT_START_SQUARED) w = ring->next;
  int count = 0;
  do {
    path_waypoint& p = out->points[count++];
    p = path_waypoint{};
    p.position = w->position;
    if (w->cell != NAV_HANDLE_NONE) {
      p.cell.words[0] = static_cast<int32_t>(w->cell & 0xffffffffu);
      p.cell.words[1] = static_cast<int32_t>(w->cell >> 32);
    }
    p.link_value = static_cast<int32_t>(w->navpoint);
    p.flags = static_cast<uint8_t>(w->flags & FOLLOWER_FLAGS);
    p.detour_group = w->detour_group;
    p.outline_vertex = w->outline_vertex;
    p.repair_flags = (w->flags & NAV_POINT_DETOUR_MARK) ? 1 : 0;
    // The walk ends on returning to the head, so a head skipped above is not copied at the end
    // either. Waypoints beyond HUMAN_PATH_MAX are cut off.
    w = w->next;
  } while (w != ring && count < HUMAN_PATH_MAX);
  out->first = 0;
  out->count = count;
  return count;
}

namespace {

// The reason the last route failed, where the NPC's movement reads it.
void note_route_failure(human* h) {
  const nav_agent agent = nav_agent_of(h);
  const nav_route_state* st = nav_route_state_of(&agent);
  npc* n = ai_npc_of(h);
  // Only a nonzero result is written, so a successful route leaves the NPC's earlier value in
  // place.
  if (st && st->move_result != 0 && n && n->ai_info) n->ai_info->move_result = st->move_result;
}

}  // namespace

bool nav_plan_human_path(human* h, const vector3& from, const vector3& to, int, int, human_path_state* out) {
  if (!h || !out || !vector3_is_finite(from) || !vector3_is_finite(to)) return false;
  // The detour groups the human's repair gave up on stay closed while it plans toward the same goal.
  vector3 moved;
  nav_handle start_cell = NAV_HANDLE_NONE;
  nav_find_cell_from_hint_handle(from, &moved, NAV_HANDLE_NONE, NAV_MESH_FOOT, &start_cell, false, false,
                                 NAV_AVOID_BLOCKED);
  // The order matters from here on. The groups are marked before planning so that the search sees
  // them, and the record is stored before the result is known, so its changes survive a failed
  // plan.
  nav_avoided_groups avoided = nav_avoided_groups_of(h->avoid);
  const bool marked = nav_path_request_mark_avoided(&avoided, to, start_cell);
  nav_avoided_groups_store(avoided, &h->avoid);
  const nav_agent agent = nav_agent_of(h);
  nav_path_point* ring = nav_plan_path(&agent, from, to, false);
  // Runs before any return, since marks left on the cells would also affect later searches for
  // other humans.
  if (marked) nav_marked_cells_clear();
  note_route_failure(h);
  if (!ring) return false;
  const int count = nav_path_copy_to_human(ring, from, out);
  nav_path_clear(&ring);
  return count > 0;
}

nav_avoided_groups nav_avoided_groups_of(const human_avoid_state& state) {
  nav_avoided_groups g;
  // Bounded by both array sizes, so the two limits may differ without reading or writing past
  // either array.
  for (int i = 0; i < NAV_AVOIDED_GROUPS_MAX && i < HUMAN_AVOIDED_GROUPS_MAX; ++i)
    g.groups[i] = state.avoided_groups[i];
  g.count = state.avoided_count;
  g.replan_goal = state.replan_goal;
  return g;
}

void nav_avoided_groups_store(const nav_avoided_groups& g, human_avoid_state* state) {
  if (!state) return;
  for (int i = 0; i < NAV_AVOIDED_GROUPS_MAX && i < HUMAN_AVOIDED_GROUPS_MAX; ++i)
    state->avoided_groups[i] = g.groups[i];
  state->avoided_count = g.count;
  state->replan_goal = g.replan_goal;
  // The behaviour flag is only ever raised here; a record without the mark leaves an earlier one
  // set.
  if (g.path_changed) state->behaviour_flags |= HUMAN_BEHAVIOUR_PATH_CHANGED;
}

bool nav_find_mesh_cell(const vector3& point, const nav_cell_handle& hint, nav_cell_handle* out) {
  if (!out || !vector3_is_finite(point)) return false;
  nav_handle found = NAV_HANDLE_NONE;
  if (!nav_find_cell_from_hint_handle(point, nullptr, handle_of(hint.words[0], hint.words[1]), NAV_MESH_FOOT, &found,
                                      false, true, NAV_AVOID_BLOCKED))
    return false;
  // Reached only on success, so a point off the mesh leaves the caller's handle as it was.
  out->words[0] = static_cast<int32_t>(found & 0xffffffffu);
  out->words[1] = static_cast<int32_t>(found >> 32);
  return true;
}

bool nav_straight_reachable(const human*, const vector3& from, const vector3& to) {
  return nav_can_walk_straight(from, to, NAV_HANDLE_NONE, NAV_HANDLE_NONE, nullptr);
}

void nav_human_cells_update(human* h, int32_t cells[3]) {
  if (!h || !cells) return;
  nav_handle handle = handle_of(cells[0], cells[1]);
  // The retry time is carried in and out as a raw value, so the wait between lookups lasts across
  // calls.
  timestamp retry{cells[2]};
  nav_cell_handle_refresh(h->position, &handle, NAV_MESH_FOOT, &retry);
  cells[0] = static_cast<int32_t>(handle & 0xffffffffu);
  cells[1] = static_cast<int32_t>(handle >> 32);
  cells[2] = retry.value;
}

bool nav_waypoint_detour_at(const human*, const path_waypoint& waypoint, vector3* side_point) {
  const nav_handle handle = static_cast<uint32_t>(waypoint.cell.words[0]) |
                            (static_cast<nav_handle>(static_cast<uint32_t>(waypoint.cell.words[1])) << 32);
  const nav_detour_group* g = nav_cell_detour_at_point(nav_cell_from_handle(handle), waypoint.position);
  if (!g) return false;
  // Starts at the waypoint itself, which is what goes out if the outline query writes no point.
  vector3 side = waypoint.position;
  nav_detour_group_nearest_outline_point(waypoint.position, g, &side, nullptr);
  if (side_point) *side_point = side;
  return true;
}

bool nav_path_detour_repair(human* h, uint32_t flags, float look_ahead) {
  if (!h || h->path.first >= h->path.count) return false;
  human_path_state& p = h->path;
  nav_handle cell = NAV_HANDLE_NONE;
  vector3 moved;
  if (!nav_find_cell_from_hint_handle(h->position, &moved, nav_handle_from_path_cell(p.current_cell), NAV_MESH_FOOT,
                                      &cell, false, false, NAV_ALLOW_ALL))
    return false;
  // The human's position becomes the ring's head, so the repair also covers the stretch up to the
  // current waypoint.
  nav_path_point* ring = ring_from_human(p, h->position, cell);
  if (!ring) return false;
  nav_avoided_groups avoided = nav_avoided_groups_of(h->avoid);
  const nav_agent planner = nav_agent_of(h);
  const bool replanned = nav_path_detour_repair_ring(&ring, &avoided, &planner, flags, look_ahead);
  nav_avoided_groups_store(avoided, &h->avoid);
  // The path is installed again only when the repair changed it.
  human_path_state out;
  const int count = nav_path_copy_to_human(ring, h->position, &out);
  // The head lies at the human's position and is dropped again by the copy, so an untouched path
  // gives equal counts. With count 6 and first 2, four waypoints become a ring of five and come
  // back as four.
  bool changed = replanned || count != p.count - p.first;
  for (int i = 0; !changed && i < count; ++i) {
    const path_waypoint& a = out.points[i];
    const path_waypoint& b = p.points[p.first + i];
    // The limit is on a squared distance: a waypoint must have moved by more than 0.001 units to
    // count as changed.
    changed = a.detour_group != b.detour_group || a.repair_flags != b.repair_flags ||
              vector3_distance_squared(a.position, b.position) > 1e-6f;
  }
  if (count > 0 && changed) human_set_path(h, out.points, count);
  nav_path_clear(&ring);
  // Tells whether the repair replanned, not whether a path was installed; smaller changes are
  // installed above and still answer false.
  return replanned;
}

bool nav_human_path_check(human* h) {
  if (!h) return true;
  human_avoid_state& st = h->avoid;
  if (timestamp_valid(st.repair_timer) && !timestamp_elapsed(st.repair_timer)) return true;
  // Set again before the repair runs, so a failed repair waits out a full interval too. An unset
  // timer lets the first check through at once.
  timestamp_set_random(st.repair_timer, NAV_REPAIR_MIN_MS, NAV_REPAIR_MAX_MS);
  const uint32_t flags = (st.behaviour_flags & HUMAN_BEHAVIOUR_LONGER_WAY) ? NAV_REPAIR_LONGER_SIDE : 0;
  nav_path_detour_repair(h, flags, NAV_REPAIR_LOOK_AHEAD);
  // The repair's own result is not passed on; every way out of this function answers true.
  return true;
}
