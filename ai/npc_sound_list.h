#pragma once
// Sound stimuli that non-player characters perceive: a raised record is copied into a block of a
// fixed pool that any thread may take from or give back to, and pushed onto the global stimulus
// list, from which the AI consumes it.
//
// MINIMAL: the AI's perception is not built: the list is kept for a consumer (tests drain it) and
// nothing reacts to a stimulus yet.

#include <cstddef>

#include "destruction/npc_sound_info.h"

// Copies `size` bytes of the filled record into a pool block and pushes it; false (nothing
// raised) when the pool is exhausted or the record does not fit a block.
bool npc_sound_raise(const npc_sound_info& record, size_t size);
// Takes the oldest raised stimulus off the list (null when none); the consumer gives it back.
npc_sound_info* npc_sound_take();
void npc_sound_release(npc_sound_info* stimulus);
// Gives every raised stimulus back (level start and end).
void npc_sound_clear();
int npc_sound_blocks_free();
