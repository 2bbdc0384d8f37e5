#pragma once
// What the executable wires into the physics layer at start-up: the object spatial index's level
// and memory entries, the destruction pass after the kit's collide phase, the collision handlers'
// answers from destruction (mover states, shatter requests, destroy marks, the material impact
// effect of a contact), and with the physics world's own start-up hooks its level start and end
// in the level flow, the contact listeners with the collision damage handlers and destruction's
// collision requests, and the general movers' vehicle queries; the characters' reactions, damage
// and animation players, the weapons' touch handling of items on the ground, and the AI's teams and
// its reset of a non-player character that left the world.

// The hook tables through which the physics layer reaches the world model and destruction (tests
// install them as the game does).
void physics_wiring_install_hooks();
// The physics world's start-up and shut-down hooks, the level flow, the contact listeners and what
// hears them, then the hook tables; call after the start-up steps are registered. False with a
// reason.
bool physics_wiring_install();
