#pragma once
// The ambient drivers on the gameplay hub. At level start the road spawn points are cleared and
// refreshed, then the ambient vehicle director and the ambient army events reset; each frame the
// director ticks with its cool-down pass and then the army events update (the last two rows of the
// hub's frame hooks, game/frame_passes.cpp).

constexpr const char* AMBIENT_VEHICLES_HOOK_NAME = "ambient vehicle director";
constexpr const char* ROAD_SPAWN_POINTS_HOOK_NAME = "road spawn points";
constexpr const char* AMBIENT_ARMY_EVENTS_HOOK_NAME = "ambient army events";

// Adds the start-up step that adds the level-start hooks.
bool ambient_vehicles_wiring_install();
// The gameplay frame's steps: the director's tick and the army events' update, each once the
// start-up step added the level-start hooks (nothing before it).
void ambient_vehicles_frame();
void ambient_army_events_frame();
