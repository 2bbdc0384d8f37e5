/*
 * Answers false for every human and vehicle without reading either argument.
 */
#include "vehicles/vehicle_seats.h"

bool human_escape_from_under_vehicle(human*, object*) { return false; }
