#pragma once
// What the executable wires into and out of the effects subsystem: the effect object class, the
// effect tables with the template containers' stream type at the "effect tables" start-up step
// (before the level objects, which name effect rows) and a content package's tables at its load
// and unload, the audio
// subsystem's sounds behind the effects' sound hooks, and the effect tables and objects behind
// the renderer's, the world's, the level's impact and destruction's effect hooks.

// The class registration and the hook tables alone (tests install them as the game does). False
// with a reason.
bool effects_wiring_install_hooks();
// The hook tables, then the start-up step and the level-end reset. False with a reason.
bool effects_wiring_install();
