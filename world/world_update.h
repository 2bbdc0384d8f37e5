#pragma once
// The world's step each frame: the stream position, the deactivation of zones that left the
// coarse radius and the activation of those in it, terrain subzones, the object streaming pass,
// the restore passes, and the unload sequence that writes a leaving zone's state one step per
// frame (and the saved-game body while a save is written).

#include <cstdint>

#include "world/world.h"

// Level flag bits of the save (app/level_flow.h holds the word).
constexpr uint32_t LEVEL_FLAG_FROM_ZONE_NAME = 0x01;
constexpr uint32_t LEVEL_FLAG_SAVE_REQUESTED = 0x08;
constexpr uint32_t LEVEL_FLAG_SAVE_IN_PROGRESS = 0x10;  // zones are collected and compressed but kept

// Unload states.
constexpr int32_t WORLD_UNLOAD_IDLE = 0;
constexpr int32_t WORLD_UNLOAD_QUEUED = 1;
constexpr int32_t WORLD_UNLOAD_COLLECT = 2;
constexpr int32_t WORLD_UNLOAD_COMPRESS = 3;
constexpr int32_t WORLD_UNLOAD_SAVE_FINISH = 4;

// The system event a failed unload step posts.
constexpr int SYSTEM_EVENT_WORLD_UNLOAD_FAILED = 11;
// The level-load game state.
constexpr int GAME_STATE_LEVEL_LOAD = 2;

// One world step (full: no time limits, the spatial index flushed). False when the world is
// stopped; else whether the streaming system still loads something.
bool world_update(world* w, bool full);
// The gameplay state's pass: world_update of the running world, time-limited.
void world_update_pass(float frame_time);
// The gameplay frame's once-a-frame spatial index flush (runs just before world_update_pass).
void world_spatial_flush_pass(float frame_time);

// Zones outside the coarse box are released (container requested) or queued for unloading
// (objects created); single player only.
void world_zones_deactivate(world* w);
// Zones inside the coarse box (every zone in a match) request their containers and create their
// objects once loaded; then the terrain subzones of the visible fine cells are attached.
void world_zones_activate(world* w);
// The activation box of the spatial index, the detaching of subzones out of sight, and the zone
// streamer's update.
void world_subzones_update(world* w);
// Creates the zone's objects once its container is loaded. A zone whose objects cannot be created
// gives its container back and returns to state 0 (tried again while in range).
bool zone_load_objects_if_ready(world_zone* zone, world* w);
// Unloads the zone object, destroys it, gives the container back; state 0.
void zone_release(world* w, world_zone* zone);
// Queues a zone with objects while the unload state is 0 or 1 (the state becomes 1); false when
// refused (other state, not created, the list of 32 full).
bool zone_queue_unload(world* w, world_zone* zone);
// One step of the unload sequence. A failing step abandons it (state files closed, pool returned,
// save file closed, save flags cleared, list emptied, state 0) and answers false.
bool world_unload_step(world* w);
// World release: the state files and the pool of an unfinished unload go.
void world_release_zone_states();

// The hierarchy's level start.
bool world_update_register();
