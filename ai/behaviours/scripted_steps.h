#pragma once
// Small steps the scripted behaviours share: the marks they keep for a character, a scripted base
// state that holds the body until it is released, playing and stopping an animation action, and
// making an object the look target.

#include <cstdint>

#include "world/object_handle.h"

class npc;

// Sets or clears bits of the character's scripted marks (SCRIPTED_MARK_*, ai/records/scripted_state.h).
void scripted_mark(npc* n, uint8_t mark, bool on);
bool scripted_marked(const npc* n, uint8_t mark);

// Marks the custom-animation state and blends to the base state (0.3 s); a state the tables lack
// marks nothing.
void scripted_anim_base_state(npc* n, int32_t state);
// Sets the scripted base state again when something else (a landing, a hit) took the base from it.
void scripted_anim_hold_base_state(npc* n, int32_t state);
// Clears the mark and, when it was set, blends back to standing.
void scripted_anim_release(npc* n);
// Plays the animation action with the tag and play flags (blend and speed 1.0); nothing for -1.
void scripted_play(npc* n, int32_t anim, int tag, uint32_t flags);
// Stops the animation action over `frames` when it still plays.
void scripted_stop(npc* n, int32_t anim, int frames);
// Makes the object the look target with the attention (2 looks, 5 aims).
void scripted_look_at(npc* n, object_handle handle, int32_t attention);
