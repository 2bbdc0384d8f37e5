#pragma once
// Every question weapons/ asks of the AI: a character's startle, the characters within a blast,
// the snap of a point onto walkable ground, a squad's followers. The AI's installer in game/ fills
// the table; until the AI is built the defaults answer from the world alone.

#include "base/matrix.h"

class object;

struct weapons_ai_services {
  // Whether a non-player character's AI starts or runs its startle reaction (by default none does:
  // every live target of an arc flinches).
  bool (*npc_startle)(object* character);
  // Living characters within a sphere, at most `max`; the count. The default walks the
  // world's list of characters.
  int (*humans_in_sphere)(const vector3& centre, float radius, object** out, int max);
  // The point moved onto the terrain below or above it (by default the terrain's height at x, z,
  // as the AI's snap does).
  vector3 (*point_snap_to_terrain)(const vector3& point);
  // Whether a non-player character follows a squad leader or the player (nobody by default).
  bool (*follows_leader_or_player)(object* human_object);
};
weapons_ai_services& weapons_ai_services_get();
void weapons_ai_services_reset();
