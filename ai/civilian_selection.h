#pragma once
// Whom a soldier threatens, oppresses or taunts: the selection rules the confrontation and taunt
// goals ask, with the global taunt timers and the switch that turns civilian confrontations off.
// The rules read the asking character's awareness ("unfriendly" and "first contact" facts), its
// squad's orders and the local player.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"

class human;
class npc;
class object;
class object_squad;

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

// False when the candidate stands 10 m or more away horizontally, is not in sight as an unfriendly
// of the character's awareness, is dead, rides a vehicle, or is a character exempt from restricted
// areas; with `near`, true within 12 m; patrolling squads (kind 3) take a candidate ahead on the
// patrol's way of the character or a squad mate (`patrol_dir`, null when unknown); defending squads
// (kind 1) refuse a candidate clear of the squad target's keep-out area; then true within 5 m.
bool civilian_threat_test(npc* n, object_squad* squad, human* candidate, bool near, int orders_kind,
                          const vector3* patrol_dir);
// The civilian a soldier of the army's side threatens; with `current` (the threaten goal runs) the
// present target while it is alive and still passes the test. Null when none.
human* civilian_to_threaten(npc* n, bool current);
// The civilian a patrolling or defending soldier taunts near the player; null when none.
human* civilian_to_taunt(npc* n);
// The first living enemy of the character's first contacts on foot near it and the player.
human* enemy_to_taunt(npc* n);
// The enemy-taunt timer of the character's team is unset or has run out.
bool taunt_enemy_timer_free(const npc* n);
// A soldier notices the player carrying an obvious weapon close by, or the civilian-threat test
// passes for the candidate.
bool oppress_test(npc* n, human* candidate);
