/*
 * Gives the level start a call that changes nothing.
 */
#include "vehicles/vehicle_level.h"

void vehicle_level_setup() {}
