#pragma once
// What the executable wires into the world model and the level's flow: the characters' animation
// controller and answers for the ladder, inventory and mover code, the weapons' info of a weapon
// object, the camera's shakes, views and demo camera, the mission scripts' events, loader and saved
// state, the navigation services, the climbing foley, the interface's input glyphs, message box and
// front end.

// Installs the hooks; call before the application runs. False with a reason.
bool world_wiring_install();
