#pragma once
// What the executable wires into the world model at start-up: the world update's entries (the
// physics flush, the terrain subzones, the zone objects' terrain, the saved-game halves, the
// movers), the object base class's body calls, the destruction subsystem's class pools, the
// ladders' ground cast and building answers, the render world's zone centre, and the start-up
// steps of the world, the level and the chunks; the characters' animation controller and answers
// for the ladder, inventory and mover code, the weapons' info of a weapon object, the camera's
// shakes, views and demo camera, the mission scripts' events, loader and saved state, the
// navigation services, the climbing foley, the interface's input glyphs, message box and front end;
// the effects subsystem's explosion table and effect objects behind the world's effect hooks.

// The hook tables alone (tests install them as the game does). False with a reason.
bool world_wiring_install_hooks();
// The hook tables, then the world's and the level's start-up steps in place of theirs and the
// chunks' step; call after the start-up steps are registered. False with a reason.
bool world_wiring_install();
