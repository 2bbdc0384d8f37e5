#pragma once
// Installs what roads, navigation points and patrols ask of the layers above the world: the road
// and navpoint searches, the mesh queries and the blocked list (nav_hooks), the physics ray
// (level_object_hooks), the emptying of the "road splines" pool at every world load, and the road
// breaks as the level objects' section of the world save.

bool road_network_wiring_install();
// The hook tables alone (tests and benchmarks over a world without the start-up).
void road_network_wiring_install_hooks();
