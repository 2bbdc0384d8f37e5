#pragma once
// The global taunt timers and the switch that turns civilian confrontations off, which the
// confrontation and taunt goals read beside their selection rules (ai/civilian/threaten_actions.h).

#include <cstdint>

#include "base/timestamp.h"

constexpr int AI_TAUNT_TEAMS = 4;

// The timers every character shares (game clock): civilian taunts, player taunts and one enemy
// taunt timer per team of the taunting character.
struct ai_taunt_timers {
  timestamp civilian;
  timestamp player;
  timestamp enemy[AI_TAUNT_TEAMS];
};
ai_taunt_timers& ai_taunt_timers_get();

// The threaten-actions switch of the mission state (app/mission_flow.h): while set no soldier
// confronts, threatens or oppresses a civilian. Scripts set it; the mission-state resets clear it
// (among them the one at every world load).
void ai_threaten_actions_set_disabled(bool disabled);
bool ai_threaten_actions_disabled();
// Every shared taunt timer unset.
void ai_taunt_timers_reset();
