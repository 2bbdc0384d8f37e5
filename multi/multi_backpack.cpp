/*
 * Ignores its arguments: the factor is constant and damage reports have no effect.
 */
#include "multi/multi_backpack.h"

float backpack_jump_factor(const human*) { return 1.0f; }

void multi_send_self_damage(human*, float, int) {}
