/*
 * Holds the single table of function pointers through which the weapons ask about vehicles. It
 * starts as a copy of DEFAULTS, whose entries answer zero, false, null, -1 or a none handle, so
 * every entry can be called before vehicles fill it. The accessor hands out the table itself, so
 * whatever is assigned through it stays until the reset copies DEFAULTS back.
 */
#include "weapons/vehicle_services.h"

#include "base/hook_table.h"

namespace {

int no_parts(object*) { return 0; }
bool no_part_info(object*, int, turret_vehicle_part*) { return false; }
body_handle no_part_body(object*, int) { return BODY_NONE; }
body_handle no_vehicle_body(object*) { return BODY_NONE; }
int no_part_tag(object*, int, const char*) { return -1; }
int no_tag_part(object*, int) { return -1; }
bool no_tag_transform(object*, int, vector3*, matrix33*) { return false; }
int no_subtype(object*) { return 0; }
bool not_a_kind(object*) { return false; }
int no_doors(object*, int) { return 0; }
turret_vehicle_door* no_door(object*, int, int) { return nullptr; }
int no_seat(object*, object*) { return -1; }
object_handle no_seat_turret(object*, int) { return OBJECT_HANDLE_NONE; }
void no_wreck(object*) {}
object* no_occupant(object*, int) { return nullptr; }
int no_part_layer(object*, uint32_t) { return -1; }
bool no_vehicle(object*, const vector3&, vector3*) { return false; }

// The entries fill the struct by position. Two of equal signature can be swapped without a compile
// error, so a new hook needs its default at the matching place.
const weapons_vehicle_services DEFAULTS{
    no_parts,         no_part_info,     no_part_body, no_part_body, no_vehicle_body, no_part_tag,   no_tag_part,
    no_tag_transform, no_tag_transform, no_subtype,   not_a_kind,   not_a_kind,      no_doors,      no_door,
    no_seat,          no_seat_turret,   no_wreck,     not_a_kind,   no_occupant,     no_part_layer, no_vehicle};
weapons_vehicle_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(weapons_vehicle_services, g_services, DEFAULTS);

weapons_vehicle_services& weapons_vehicle_services_get() { return g_services; }
void weapons_vehicle_services_reset() { g_services = DEFAULTS; }
