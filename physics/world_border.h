#pragma once
// Where objects leave the world: the zones' fall-through volumes (AABB phantoms of layer 56 that
// put the player back on the terrain and take everything else out of the world) and the world
// border (the broad phase's box). Whatever leaves is killed when it is a human other than the
// player, then destroyed with its children; zone objects and the player never are.

#include "base/matrix.h"
#include "platform/physics/kit_types.h"

class object;
struct kit_world;

// A fall-through volume handed to the pending phantom list; KIT_NO_OBJECT when the kit refuses.
// The caller keeps the reference it holds.
kit_object_id game_aabb_phantom_create(const vector3& min, const vector3& max);
// Moves a fall-through volume to a new box (refused inside the step: false).
bool game_aabb_phantom_move(kit_object_id phantom, const vector3& min, const vector3& max);
// Out of the world (queued when it is in it, taken off the pending list when it is not there yet)
// and the caller's reference dropped: the kit frees it once the world lets it go.
void game_aabb_phantom_release(kit_object_id phantom);

// The world border's listener on the world (world set-up) and off again (shut-down).
void game_broad_phase_border_create(kit_world* world);
void game_broad_phase_border_remove(kit_world* world);

// Nothing for null or a zone object; the player is left alone; another human is killed (a
// non-player character also gets its AI reset); then each child the same way, and the object is
// destroyed.
void physics_object_left_world(object* obj);

// The terrain height under a point in precise mode (true with the height), installed by the terrain
// queries; without one there is no terrain.
using physics_terrain_height_fn = bool (*)(float x, float z, float* height);
void physics_fall_through_set_terrain_height(physics_terrain_height_fn fn);
