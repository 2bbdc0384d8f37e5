/*
 * Answers all three building collision queries with a fixed false.
 */
#include "vehicles/vehicle_contact.h"

bool vehicle_marked_for_buildings(object*) { return false; }
bool vehicle_contact_test(object*) { return false; }
bool vehicle_part_excluded(object*, object*, uint32_t) { return false; }
