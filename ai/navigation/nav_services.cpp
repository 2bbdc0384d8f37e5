/*
 * Turns planner output into the fixed-size path record that a character follows, and re-registers
 * movers as obstacles. A planning call finds the start cell, marks avoided cells, plans a waypoint
 * ring, notes any failure reason for the NPC, then copies the ring and gives it back. Marks and
 * ring live only within that call; the caller keeps just the record.
 */
#include "ai/navigation/nav_services.h"

#include "ai/navigation/nav_cell_walk.h"
#include "ai/navigation/nav_obstacles.h"
#include "ai/navigation/nav_path_repair.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_route_planning.h"
#include "ai/navigation/nav_waypoints.h"
#include "ai/npc_ai_info.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "destruction/object_mover.h"

namespace {

constexpr float AT_START_SQUARED = 0.25f;
constexpr uint16_t FOLLOWER_FLAGS = NAV_POINT_TO_JUMP | NAV_POINT_TO_LEAP | NAV_POINT_LADDER_SPAN;

}  // namespace

void object_mover_nav_detours_rebuild(object* obj) {
  if (!obj || obj->type != OBJECT_TYPE_MOVER) return;
  auto* mover = static_cast<object_mover*>(obj);
  mover_nav_obstacle_unregister(mover);
  mover_nav_obstacle_register(mover);
}

nav_handle nav_handle_from_path_cell(const nav_cell_handle& cell) {
  if (!cell.valid()) return NAV_HANDLE_NONE;
  // The first word is the low half. Going through uint32_t stops a negative word from
  // sign-extending: -1 in words[0] would otherwise fill the high half too.
  return static_cast<nav_handle>(static_cast<uint32_t>(cell.words[0])) |
         (static_cast<nav_handle>(static_cast<uint32_t>(cell.words[1])) << 32);
}

int nav_path_copy_to_human(const nav_path_point* ring, const vector3& from, human_path_state* out) {
  if (!ring || !out) return 0;
  const nav_path_point* w = ring;
  // 0.25 is a squared distance, so a first waypoint within 0.5 units horizontally is skipped. A
  // one-point ring keeps its point, so the record is not left empty.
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
    // The loop ends on returning to the ring's head, so a skipped head is not copied at the end
    // either.
    w = w->next;
  } while (w != ring && count < HUMAN_PATH_MAX);
  out->first = 0;
  out->count = count;
  return count;
}

namespace {

// The reason the last route failed, where the NPC's movement reads it.
void note_route_failure(human* h) {
  const nav_route_state* st = nav_route_state_of(h);
  npc* n = ai_npc_of(h);
  // Zero is not copied, so a reason noted earlier stays in ai_info.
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
  const bool marked = nav_path_request_mark_avoided(&h->avoid, to, start_cell);
  nav_path_point* ring = nav_plan_path(h, from, to, false);
  // The marks must cover the planning call only. Clearing them before the ring is tested also
  // covers a failed plan.
  if (marked) nav_marked_cells_clear();
  note_route_failure(h);
  if (!ring) return false;
  const int count = nav_path_copy_to_human(ring, from, out);
  nav_path_clear(&ring);
  return count > 0;
}
