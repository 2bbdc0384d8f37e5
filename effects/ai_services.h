#pragma once
// Every question effects/ asks of the AI: a character's reaction to an explosion. The AI's installer
// in game/ fills the table; the default reaction (tests without the game's wiring) is only counted.

#include "base/matrix.h"

class object;
struct explosion_info;

struct effects_ai_services {
  // A character within the explosion's AI sound radius hears it (its flinch and sound radii decide).
  void (*ai_react)(object* npc, object* owner_human, const vector3& position, const explosion_info* info);
};
effects_ai_services& effects_ai_services_get();
void effects_ai_services_reset();
