/*
 * Both calls have empty bodies: they take arguments and change nothing.
 */
#include "world/level_services.h"

void obj_zone_unload(object*) {}

void road_refresh_at(int, const vector3&) {}
