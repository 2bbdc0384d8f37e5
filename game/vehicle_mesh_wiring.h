#pragma once
// The vehicle mesh containers in the executable: stream type 10 registered at start-up with the
// containers' load and unload callbacks, and every container still loaded released at shut-down.

bool vehicle_mesh_wiring_register();
