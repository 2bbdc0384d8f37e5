#pragma once
// A human cowering: an armed one stands in "cower stand", reached through "stand to cower"; an
// unarmed one takes one of the four cower base states at random (only the two crouched ones when a
// crouched cower is asked for). The human's cowering flags say it cowers; the ragdoll asks them.

class human;

constexpr float HUMAN_COWER_BLEND = 0.3f;

// Starts the cower animation and sets the cowering flag (release cleared, reference kept).
void human_start_cowering(human* h, bool crouched);
// The cowering flags and the reference cleared.
void human_clear_cowering(human* h);
// The base state an unarmed human cowers in for a draw 0..3 (0..1 when crouched).
const char* human_cower_base_state(bool crouched, unsigned draw);
