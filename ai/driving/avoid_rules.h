#pragma once
// The rules by which an AI driver's avoidance judges the people in its way: whom it passes by,
// when it waits for them, and how wide a berth it gives them, by the kind of driver it has.

class vehicle;
class human;
class npc;

constexpr int DRIVE_YIELD_PERSON_MS = 1000;
constexpr float DRIVE_YIELD_PERSON_RANGE = 10.0f;
constexpr int DRIVE_YIELD_PLAYER_MS = 1500;
constexpr float DRIVE_YIELD_PLAYER_RANGE = 20.0f;
constexpr float DRIVE_ROADSIDE_MARGIN = 1.5f;
constexpr float DRIVE_PLAYER_BERTH_FLEEING = 10.0f;
constexpr float DRIVE_PERSON_BERTH = 3.0f;

// Whether a non-player driver has a danger to flee from; the danger goals install it (none: no
// driver has).
using drive_flee_test = bool (*)(npc* driver);
void drive_avoid_set_flee_test(drive_flee_test test);

// The human rules of the ignore test, for a person inside the probe corridor who does not move
// away: true to pass the person by. An ambient driver is a non-player one. A driver within its road ignores a person
// farther from the road than itself by more than half its width and 1.5 m; it waits 1000 ms for a person within 10 m,
// and an ambient driver waits 1500 ms for the player within 20 m and marks the player near. Off the roads only an
// ambient driver whose route stops where the road is blocked waits, 1000 ms for a person within 10 m.
bool drive_avoid_human_ignored(vehicle* v, human* h);
// How many times its radius a person counts: the player 10 times when the driver is a non-player
// character with a danger to flee from, else 3 times; another person 3 times when driver and
// person are friendly; anyone else once.
float drive_avoid_human_radius_scale(const vehicle* v, const human* h);
