#pragma once
// Installs what the activity nodes, the bomb tags and the start nodes ask of the layers above the
// world (the interface's messages and tool tips, the marker effects, the player and its car, the
// bomb's pick-up), their tables at start-up and with the packages, the level-start pass and the
// exit line of the bomb tags (the mission start nodes' frame step is a row of
// game/frame_passes.cpp).

bool activity_nodes_wiring_install();
// The hook tables alone (tests over a world without the start-up).
void activity_nodes_wiring_install_hooks();
// "zvk: bomb tags: ..." when a tag was found or a car armed in the run.
void activity_nodes_exit_line();
