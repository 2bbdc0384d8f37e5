#pragma once
// What the executable wires into the weapons' hit processing and the effects' material effects and
// decals: the effect objects, bullet holes, sounds, stimulus list, vehicles and match state behind
// the hit processing hooks; the material effect table, the blood decal table and the glass rows at
// a start-up step after the effects; and the level end that forgets effects, blasts, rings and
// recovery windows.

// The hook tables alone (tests install them as the game does).
void hit_wiring_install_hooks();
// The hook tables, then the start-up step and the level end. False with a reason.
bool hit_wiring_install();
