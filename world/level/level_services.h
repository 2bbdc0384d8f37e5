#pragma once
// What the world asks of the level objects: the zone object's terrain steps and unload (game/
// installs them in the zone object's and the world's hooks).

class object;

// The terrain steps of the zone object's creation (the zone object itself is
// world/level_objects/zone_object.h), run from its read: it finds the terrain loaded under its
// "terrain_file_name" (the extension replaced by ".cterrain_pc"), attaches it (the terrain attach
// makes the terrain occluders, at most 40, and owns them), makes the ground body (fixed, layer 2
// group 1) from the terrain's ground collision shape, entered as its zone cell's terrain body, the
// collision body and one body per further collision entry (each holding a reference to its shape),
// hands the navigation meshes over and places the floor phantom; false, with nothing made, when the
// object is not a zone object or its terrain is not loaded. A zone set up already answers true.
bool obj_zone_terrain_set_up(object* zone_object);
// The world's check once a zone's objects are made: true when its zone object found its terrain;
// false with the reason otherwise.
bool obj_zone_check_set_up(object* zone_object);
// Detaches the terrain and removes the bodies (giving back their shape references), meshes and
// floor-phantom entry the terrain steps made.
void obj_zone_unload(object* zone_object);
