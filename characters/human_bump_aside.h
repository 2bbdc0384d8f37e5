#pragma once
// Bumping aside: a human on the move may walk through a non-player character that idles in its
// way instead of steering round it; the idler is asked to step aside (its move request, which the
// AI's make-way step carries out at a walk onto the navigation mesh) and goes back to idling.

#include "base/vector.h"

class human;

// The mover's least speed for bumping anyone aside (m/s; a purposeful walk, above a shuffle).
constexpr float HUMAN_BUMP_ASIDE_SPEED_MIN = 1.0f;
// An idler is asked once it stands this close ahead of the mover (metres, between the centres;
// the make-way goal answers an asker within 2 m) and this close to the mover's line (a body
// width on either side).
constexpr float HUMAN_BUMP_ASIDE_ASK_REACH = 2.0f;
constexpr float HUMAN_BUMP_ASIDE_ASK_WIDTH = 0.9f;
// The controller's idle poses: armed standing, unarmed standing, the two crouched ones.
constexpr int HUMAN_BUMP_ASIDE_POSE_FIRST = 10;
constexpr int HUMAN_BUMP_ASIDE_POSE_LAST = 13;

// The idler's own test: a living non-player character on foot and free (not seated, entering or
// leaving a vehicle, not ragdolled, on a ladder, in cover or prone), standing still, with nothing
// for its body to do in the AI's eyes (no path to follow, no fight, no scripted or animated step,
// not aiming), and not already asked to make way.
bool human_bump_aside_eligible(const human* other);
// Single player only: the other passes its test, the mover is the player or a running non-player
// character (action sub-state above 1) moving at HUMAN_BUMP_ASIDE_SPEED_MIN or faster, and the
// other stands in one of its idle poses (base states 10 to 13 of its controller; until the idle
// actions set those, standing still upright or crouched counts).
bool human_can_bump_aside(const human* mover, const human* other);
// Whether the other stands where the mover, heading along `direction` (on the ground plane), is
// about to walk into it: ahead within HUMAN_BUMP_ASIDE_ASK_REACH and beside the line within
// HUMAN_BUMP_ASIDE_ASK_WIDTH.
bool human_bump_aside_in_reach(const human* mover, const vector3& direction, const human* other);
// Asks the other to step aside from the mover's line: its move request goes to the side of the
// mover's heading on which it stands. False (nothing asked) when it may not be bumped aside.
bool human_bump_aside_ask(human* mover, const vector3& direction, human* other);
