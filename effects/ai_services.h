#pragma once
// Every question effects/ asks of the AI: a character's reaction to an explosion. The AI's installer
// in game/ fills the table; until the AI is built the default reaction is only counted.

#include "base/matrix.h"

class object;

struct effects_ai_services {
  void (*ai_react)(object* npc, object* owner_human, const vector3& position);
};
effects_ai_services& effects_ai_services_get();
void effects_ai_services_reset();
