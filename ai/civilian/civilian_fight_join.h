#pragma once
// Civilians who turn on a soldier of the army: one who stood up to a soldier may join a fight
// against it, and then the civilians around it may follow, by the morale of the player's district.
// The civilian who joins holds the soldier as an enemy and the soldier it.
//
// MINIMAL: the population's world state is not built: these live beside their caller, over the
// district morale the AI reads and the world's alert level.

#include <cstdint>

#include "base/vector.h"

class npc;

constexpr int32_t CIVILIAN_JOIN_FIGHT_COOLDOWN_MS = 30000;  // between two civilians' decisions
constexpr int CIVILIANS_JOIN_FIGHT_MAX = 20;
constexpr float JOINED_NEAR_RADIUS = 15.0f;
constexpr float JOINED_NEAR_BONUS = 0.25f;

// True when the civilian turns against the soldier: outside multiplayer, at alert level 0, once the
// global cool-down has run out, at most once per civilian, for a soldier allied with the army and a
// living civilian on foot; for a chance of 0 or more the player's district morale must be at least
// half its maximum and a draw below the chance must succeed.
bool civilian_try_join_fight(npc* civilian, npc* soldier, float chance);
// Up to 20 civilians within the radius of the point each join with the probability morale ratio
// times the chance, raised by 0.25 for every civilian that already joined within 15 m of it; the
// number that joined.
int civilians_join_fight_near(npc* soldier, const vector3& point, float radius, float chance);
// The global cool-down unset and every civilian's mark forgotten.
void civilian_join_fight_reset();
