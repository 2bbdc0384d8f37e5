#pragma once
// What the world asks of the level objects: the zone object's activation and unload steps (game/
// installs them in the world's hooks).

class object;

// The zone object's terrain steps (the zone object itself is world/level_objects/zone_object.h):
// on activation it finds the terrain loaded under its "terrain_file_name", attaches it (the terrain
// attach makes the terrain occluders, at most 40, and owns them), makes the ground body (fixed,
// layer 2 group 1) from the terrain's ground collision shape, entered as its zone cell's terrain
// body, and the collision body, hands the navigation meshes over and places the floor phantom;
// false, with nothing made, when the object is not a zone object or its terrain is not loaded.
bool obj_zone_activate(object* zone_object);
// Detaches the terrain and removes the bodies, meshes and floor-phantom entry activation made.
void obj_zone_unload(object* zone_object);
