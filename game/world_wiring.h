#pragma once
// What the executable wires into the world model and the level's flow: the camera's shakes, views
// and demo camera, the mission scripts' events, loader and saved state, the navigation services,
// the climbing foley, the interface's input glyphs, message box and front end.

// Installs the later subsystems' implementations into the world's hook tables; call before the
// application runs. Always true.
bool world_wiring_install();
