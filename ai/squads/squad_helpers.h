#pragma once
// Small helpers of the squad and guard behaviours that other subsystems call as well.

#include "ai/squads/follow_groups.h"

// float_sign is base/math_scalar.h's.
// Appends a sample to a ring of FOLLOW_TRAIL_SAMPLES: an empty ring takes it at index 0; a ring
// that is not full moves its head on and grows; a full ring overwrites its oldest. The new head.
int trail_ring_append(const trail_sample& sample, trail_ring& ring);
// The sample `back` places before the newest (0 newest); the ring must hold more than `back`.
const trail_sample& trail_ring_at(const trail_ring& ring, int back);
// Zero position, steer and heading, speed 0, no reference, not in an obstacle, not solved.
follow_slot follow_slot_reset();
// While the human's aiming timer is set and has not elapsed.
bool human_aiming_timer_running(const human* h);
