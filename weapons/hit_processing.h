#pragma once
// The processing of one hit of a shot: damage, effects and the target's own bullet-hit operation.

#include "weapons/shot_record.h"

class object;

// One hit of a shot (or a bullet hit from another player); called nearest first.
void weapon_process_hit(object* shooter, const shot_record* hit);

// The hits processed since the last clear, oldest first (at most HIT_RECORDS_MAX kept).
constexpr int HIT_RECORDS_MAX = 64;
int weapon_hits_processed();
const shot_record* weapon_hit_processed(int index);
void weapon_hits_clear();
