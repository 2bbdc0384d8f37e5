#pragma once
// The blocked check of AI drivers: a car held up on its way (it yields to someone, or it presses on
// and does not move) names who holds it up and starts its blocked timer, which the traffic's
// reactions read (the horn, the shout at the blocker, waiting, fleeing). The blockers are the
// car's yield target and the nearest people and vehicles of its obstacle memory that lie in its
// way ahead. The timings are this game's own: 1.5 s held up before it counts, so a car that stops
// for a moment does not honk, and 5 s of waiting before the driver tries again.

#include <cstdint>

#include "world/object_handle.h"

class vehicle;

constexpr float DRIVE_BLOCKED_SPEED = 1.0f;       // a held car slower than this is held up
constexpr int32_t DRIVE_BLOCKED_AFTER_MS = 1500;  // held up this long: the car is blocked
constexpr int32_t DRIVE_BLOCKED_MS = 5000;        // how long a blocked car waits for its blocker
// Blockers lie ahead of the car's centre by at most the obstacle probe's reach, and across its way:
// within its half width, their own half size and this margin of its centre line.
constexpr float DRIVE_BLOCKER_AHEAD = 22.0f;
constexpr float DRIVE_BLOCKER_SIDE_MARGIN = 1.0f;
constexpr int DRIVE_BLOCKERS = 2;

// Whether something holds the car: it yields, or its stuck detection runs.
bool drive_blocked_held(const vehicle* v);
// The people and vehicles holding the car up, at most two: its yield target first, then the
// nearest obstacles of its memory that lie in its way ahead. Writes `out` and returns the count.
int drive_blockers_ahead(vehicle* v, object_handle out[DRIVE_BLOCKERS]);
// One frame of the check: a car held up for the blocked time names its blockers and starts the
// blocked timer; a running timer is not started again; nothing in its way names no one.
void drive_blocked_update(vehicle* v);
