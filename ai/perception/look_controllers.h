#pragma once
// The per-frame controllers of the look states: a remembered fact (1 and 4), an object (2 and 5),
// the alert look that picks things worth watching (6), the sweeps to either side (7 and 8) and the
// watch of the target's believed location (9). Each ends in the human's look target: a point or
// an object, aiming or only looking, with a hold time. Also the civilian's look away from a corpse.

#include <cstdint>

#include "base/vector.h"

class human;
class object;
struct ai_awareness;
struct ai_awareness_entry;

// Runs the controller of the current look state (0 and 3 have none).
void ai_look_controllers_run(ai_awareness* a);

void ai_look_fact(ai_awareness* a);
void ai_look_object(ai_awareness* a);
void ai_look_alert(ai_awareness* a);
void ai_look_sweep(ai_awareness* a);
void ai_look_watch_target(ai_awareness* a);

// The thing worth looking at, the first rule that applies; `ahead` once the rules of things ahead
// are reached. `facing` null: the look facing.
void ai_find_look_candidate(ai_awareness* a, bool* ahead, ai_awareness_entry** entry, object** obj,
                            const vector3* facing);
// Runs the candidate search and keeps the choice; true when it changed.
bool ai_choose_look(ai_awareness* a, ai_awareness_entry** entry, object** obj, const vector3* facing);
// The body's forward direction (or the alternate facing), flat and unit.
vector3 ai_look_facing(ai_awareness* a);
bool ai_look_in_cone(ai_awareness* a, object* o, const vector3& facing);
// A 3 m ray from the eye along the direction hits nothing.
bool ai_side_is_open(human* n, const vector3& direction);
void ai_look_away_from_corpse(ai_awareness* a);
// Pushes a handle onto the two recent looks (slot 0, then 1, then the older in turn).
void ai_look_push_recent(ai_awareness* a, int32_t handle);
