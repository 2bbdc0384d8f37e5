#pragma once
// What the executable wires into the world model: the characters' animation controller and
// answers for the ladder, inventory and mover code, and the weapons' info of a weapon object.

// Installs the hooks. False with a reason.
bool world_wiring_install();
