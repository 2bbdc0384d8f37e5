#pragma once
// Working free when stuck: the NPC waits 1.0 to 2.5 s between attempts that grow bolder (a step
// back along its path, the nearest walkable cell, the centre of its own cell, then random points
// around it, at last without a path); after more than three an NPC nobody sees is despawned.

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"

class npc;
struct nav_cell;

constexpr int UNSTICK_ATTEMPTS_BEFORE_DESPAWN = 3;
constexpr int32_t UNSTICK_SETTLE_MS = 3000;

// How attempt k moves the NPC.
enum unstick_kind : int { UNSTICK_BACK = 0, UNSTICK_NEAREST_CELL, UNSTICK_CELL_CENTRE, UNSTICK_RANDOM_POINT };
struct unstick_plan {
  int kind;
  bool snap_to_mesh;    // the random point is moved onto the nearest cell within 50 m
  bool skip_request;    // no movement request: straight to the point
  bool allow_straight;  // a refused request becomes a straight leg
};
// The attempt index: the counter, plus 3 when the NPC stands inside its own navigation cell.
int unstick_attempt_index(int counter, bool inside_own_cell);
unstick_plan unstick_attempt_plan(int k);

// A movement to the point (walk, or run while in danger); a refused request moves straight when
// allowed. True when the NPC moves.
bool unstick_move_to(npc* n, const vector3& point, bool skip_request, bool allow_straight);
// A request back toward the destination of the NPC's current path.
bool unstick_move_back(npc* n);

class unstick_action : public civilian_row_action {
 public:
  unstick_action() : civilian_row_action("unstick_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};
