#pragma once
// vehicle_defaults.xtbl: one "Defaults" element giving the value of every field a vehicle group
// does not state, a LOD list, the two shift lists and the camera of a record that names none.
// Angles of the steering wheel, the air steering and the spin threshold are converted to radians
// when read; "Max_Steering_Angle", "Max_Speed_Steering" and the counter-steer speeds stay as
// written (vehicles convert them). Sounds are named under "Foleys".

#include "vehicles/tables/vehicle_info_record.h"

struct table_problems;
struct vehicle_field_reader;
struct xml_node;

constexpr const char* VEHICLE_DEFAULTS_FILE = "vehicle_defaults.xtbl";

// Reads vehicle_defaults.xtbl into `out`; false with the reason when it cannot be opened, has no
// "Defaults" or is refused. `problems` (may be null) gets what the reader met on the way.
bool vehicle_defaults_load(vehicle_defaults* out, table_problems* problems);
// The same from a parsed table.
bool vehicle_defaults_read(vehicle_defaults* out, const xml_node* table, table_problems* problems);
// Fills `out` from a "Defaults" element. A missing required element is noted and its field keeps
// the record's default (0, or -1 for a sound or effect). False, naming the element, only for a
// list longer than its field (LODs, shift points).
bool vehicle_defaults_parse(vehicle_defaults* out, const xml_node* element, table_problems* problems);

// Reads the "LOD_Distance" children of `lods` into the record; an element without a number is
// skipped with its message. False when there are more than VEHICLE_LOD_MAX.
bool vehicle_read_lod_list(const vehicle_field_reader& reader, const xml_node* lods, vehicle_info* record);
