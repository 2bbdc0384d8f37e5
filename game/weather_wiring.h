#pragma once
// What the executable wires into and out of the weather, the ambient weather, the glass, the glare
// table and the x-ray modes: their start-up steps, their level start and end, and the AI's object
// collection behind the ambient weather's hook.

// The hook tables alone (tests install them as the game does).
bool weather_wiring_install_hooks();
// The wind's and the ambient weather's start-up step; runs before the effects' wiring.
bool weather_wiring_install();
// The glass, glares and x-ray start-up step; runs after the effects' wiring.
bool glass_wiring_install();
