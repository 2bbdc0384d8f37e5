#pragma once
// vehicle_wheel_surface_effects.xtbl: the one set of tyre effects and sounds every wheeled vehicle
// shares (rolling, skidding, peeling out, braking), resolved into effect indices and foley ids when
// the vehicle tables load. A sound whose element is missing keeps its id from the load before.

#include <cstdint>

struct xml_node;

constexpr const char* VEHICLE_WHEEL_SURFACE_EFFECTS_FILE = "vehicle_wheel_surface_effects.xtbl";
// The fixed foley of tank treads.
constexpr const char* VEHICLE_TREADS_FOLEY = "VEH_TREADS_DRIVE_HIGH";

struct vehicle_wheel_surface_effects {
  int32_t tire_motion_effect_front = -1;
  int32_t tire_motion_effect_back = -1;
  int32_t tire_motion_foley = -1;
  int32_t skid_effect = -1;
  int32_t skid_foley = -1;
  int32_t peel_effect = -1;
  int32_t peel_foley = -1;
  int32_t brake_effect = -1;
  int32_t brake_light_foley = -1;
  int32_t brake_foley = -1;
  int32_t treads_foley = -1;
};

// Reads the table's first "Vehicle_wheel_surface_effect" into `effects`; false when the file
// cannot be opened. Effects not named (or the whole record missing) become -1; sounds not named
// keep their value; the treads sound is looked up every time.
bool vehicle_surface_effects_load(vehicle_wheel_surface_effects* effects);
// The same from a parsed table.
bool vehicle_surface_effects_read(vehicle_wheel_surface_effects* effects, const xml_node* table);
