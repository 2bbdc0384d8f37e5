#pragma once
// What the world asks of the level objects: the zone object's unload step and the road refresh
// around restored buildings.

#include "base/vector.h"

class object;

// MINIMAL: the zone object's terrain bodies, phantoms and shapes are not built; unloading
// releases nothing.
void obj_zone_unload(object* zone_object);
// MINIMAL: the road network is not built; refreshing does nothing.
void road_refresh_at(int kind, const vector3& position);
