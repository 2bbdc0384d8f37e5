#pragma once
// The mission scripts' queries about world objects named by handle: characters (alive, in a
// vehicle, drawn, speaking, under a custom behaviour, a story character by name), vehicles
// (hit points, functional, usable, the driver), squads, spawn nodes and convoys with what they
// spawned, turrets, movers and trigger regions. A handle that does not resolve, or names an object
// of another class, gives the nothing value (0, or -1 for an object).

// Registers them on the function list; false with a reason.
bool script_register_object_functions();
