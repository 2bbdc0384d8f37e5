#pragma once
// A vehicle's lights and exhaust points. At stream-in the point glares of the mesh
// ("Taillight_Point_Glare", "Brakelight_Point_Glare", "Reverselight_Point_Glare", each repeated)
// become light records, then every prop point group of the mesh and of the parts drawn with the
// vehicle adds a light-mesh record with an "on" and an "off" entry in the render instance. The
// row's four exhaust tags are found again at every stream-in.

#include <cstdint>

#include "vehicles/vehicle_light_state.h"

class vehicle;
struct prop_point_group;

// The kind of a light mesh group by its name checksum (-1 for any other name).
int vehicle_light_kind_of_group(uint32_t name_crc);

// The row's exhaust tags and the point glare records (model.lights from 0, at most 20).
void vehicle_setup_lights_and_exhaust(vehicle* v);
// A light-mesh record for the group; false when the 20 records are in use.
bool vehicle_light_add_mesh(vehicle* v, const prop_point_group* group, int part, int on_entry, int off_entry);
// Starts the effect row at the first three points of the group's second list (the second row at a
// head light's "HeadlightSecondary_Glar" points).
// The effect rows for the group's points (the first three of its second list); their number.
int vehicle_light_effect_rows(const vehicle_light* light, int effect_index, int second_effect_index,
                              int rows[VEHICLE_LIGHT_EFFECTS]);
void vehicle_light_start_effects(vehicle_light* light, int effect_index, int second_effect_index, vehicle* v);
void vehicle_light_stop_effects(vehicle_light* light);
// Stops every light and marks it broken (stream-out).
void vehicle_lights_kill_all(vehicle* v);
