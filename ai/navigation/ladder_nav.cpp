/*
 * Finds the ladder navpoint closest to a ladder and its linked partner, then retypes the higher
 * one as top and the lower as bottom and lines them up vertically. The pair is changed only when
 * both are of kind NAVPOINT_LADDER; otherwise the call just raises the counter.
 */
#include "ai/navigation/ladder_nav.h"

#include "world/level_objects/navpoint.h"
#include "world/world.h"

namespace {

constexpr uint8_t LADDER_TOP = 19;
constexpr uint8_t LADDER_BOTTOM = 20;

int g_fixes = 0;

bool ladder_kind(const navpoint* n) {
  return n && (n->navpoint_type == NAVPOINT_LADDER_TRANSITION || n->navpoint_type == NAVPOINT_LADDER);
}

// The ladder navpoint nearest the position within the reach, or null.
navpoint* ladder_point_at(const vector3& position) {
  world& w = world_main();
  if (!w.objects) return nullptr;
  const world_object_list& list = w.type_lists[NAVPOINT_TYPE];
  navpoint* best = nullptr;
  float best_distance = LADDER_NAVPOINT_REACH * LADDER_NAVPOINT_REACH;
  for (int i = 0; i < list.count; ++i) {
    navpoint* n = navpoint_from_object(w.objects[list.items[i]]);
    if (!ladder_kind(n)) continue;
    const float d = vector3_distance_squared(n->position, position);
    // Compared squared, with the reach itself included; of two equally near points the later in
    // the list wins.
    if (d <= best_distance) {
      best = n;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace

void nav_ladder_points_fix(const vector3& ladder_position) {
  ++g_fixes;
  navpoint* n = ladder_point_at(ladder_position);
  if (!n || n->navpoint_type != NAVPOINT_LADDER) return;
  navpoint* partner = nullptr;
  // Stops at the first linked ladder point, even if its kind then rules the pair out.
  for (int i = 0; i < n->link_count && !partner; ++i)
    if (ladder_kind(n->links[i])) partner = n->links[i];
  if (!partner || partner->navpoint_type != NAVPOINT_LADDER) return;
  navpoint* top = n->position.y >= partner->position.y ? n : partner;
  navpoint* bottom = top == n ? partner : n;
  top->navpoint_type = LADDER_TOP;
  // Only x and z are copied, so a top at (2, 6, 3) over a bottom at (2.4, 0, 3.1) moves to (2.4,
  // 6, 3.1).
  top->position.x = bottom->position.x;
  top->position.z = bottom->position.z;
  bottom->navpoint_type = LADDER_BOTTOM;
}

int nav_ladder_fix_count() { return g_fixes; }
