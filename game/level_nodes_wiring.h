#pragma once
// Installs what action, cover and guard nodes ask of the layers above the world (the animation and
// effect names, the humans that use nodes, the terrain, script events, hotspot effects), the
// characters' questions about nodes, the vehicles' cover nodes, the action node tables at start-up
// and for content packages (the nodes' per-frame pass is a row of game/frame_passes.cpp).

bool level_nodes_wiring_install();
// The hook tables alone (tests over a world without the start-up).
void level_nodes_wiring_install_hooks();
