#pragma once
// What the world asks of the level objects: the zone object's activation and unload steps (game/
// installs them in the world's hooks).

class object;

// The zone object's terrain: on activation it finds the terrain loaded under its
// "terrain_file_name", attaches it and makes the ground body (fixed, layer 2 group 1) from the
// terrain's ground collision shape, entered as its zone cell's terrain body; false when the
// object is not a zone object or its terrain is not loaded. MINIMAL: the zone's other bodies,
// phantoms and occluders are not built.
bool obj_zone_activate(object* zone_object);
// Detaches the terrain and removes the bodies activation made.
void obj_zone_unload(object* zone_object);
