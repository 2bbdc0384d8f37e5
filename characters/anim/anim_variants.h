#pragma once
// Variants of an action row played by the animation controller: cyclic variants at the end of a
// cycle, timed variants after a random interval, and variants chosen by their anim tag; each
// plays as an overlay layer of its owner slot ("Fullbody" takes weight from the owner,
// "Priority" plays on layer 1) or, for an action slot, in its place.

struct anim_controller;
struct anim_slot;

// The update's variant step for one slot; `tag` 0 filters nothing.
void anim_variant_step(anim_controller* c, anim_slot& s, int tag, bool force);
// Plays a variant of the slot's row with the tag now; -1 when no slot matches id.
int anim_controller_choose_variant(int id, anim_controller* c, int tag, bool force);
