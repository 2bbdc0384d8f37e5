#pragma once
// Every question destruction/ asks of the AI: the navigation obstacles of movers and buildings, a
// building's registration with the AI at stream-in and stream-out, the navigation and cover that
// let go of a destroyed building, and the pieces broken off buildings for the navigation's repair.
// The AI's installer in game/ fills the table; the defaults register nothing.

#include <cstdint>

class object_mover;
class zvk_mover;

struct destruction_ai_services {
  // Navigation and cover let go of the building.
  void (*nav_drop)(zvk_mover* mover);
  // A building without world anchors becomes a navigation obstacle.
  void (*building_nav_obstacle_add)(zvk_mover* mover);
  // The AI layer's registration at stream-in and stream-out (navigation points, restricted area).
  void (*ai_register)(zvk_mover* mover, bool in);
  // A mover's navigation obstacle: registration (-1 none) and release.
  int32_t (*nav_obstacle_add)(object_mover* mover);
  void (*nav_obstacle_remove)(int32_t obstacle);
  // A finished destroyed volume (destruction/destroyed_volumes.h) for the navigation's repair
  // queue; called with the volume pool's lock released.
  void (*nav_repair_enqueue)(int32_t volume);
};
destruction_ai_services& destruction_ai_services_get();
void destruction_ai_services_reset();
