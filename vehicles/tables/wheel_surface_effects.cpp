/*
 * Turns the names in the tyre surface table into effect indices and foley ids, driven by a list
 * that pairs an element name with the field it fills. The load opens the file and passes the tree
 * to the read, which can also be called alone.
 */
#include "vehicles/tables/wheel_surface_effects.h"

#include "base/xtbl.h"
#include "effects/effect_tables.h"
#include "services/audio_services.h"
#include "vehicles/vehicle_audio_hooks.h"

namespace {

// `foley` selects the lookup: sound ids from the audio services, or indices from the effect table.
struct surface_field {
  const char* element;
  int32_t vehicle_wheel_surface_effects::*field;
  bool foley;
};
constexpr surface_field SURFACE_FIELDS[] = {
    {"Tire_motion_effect_front", &vehicle_wheel_surface_effects::tire_motion_effect_front, false},
    {"Tire_motion_effect_back", &vehicle_wheel_surface_effects::tire_motion_effect_back, false},
    {"Tire_motion_foley", &vehicle_wheel_surface_effects::tire_motion_foley, true},
    {"Skid_effect", &vehicle_wheel_surface_effects::skid_effect, false},
    {"Skid_foley", &vehicle_wheel_surface_effects::skid_foley, true},
    {"Peel_effect", &vehicle_wheel_surface_effects::peel_effect, false},
    {"Peel_foley", &vehicle_wheel_surface_effects::peel_foley, true},
    {"Brake_effect", &vehicle_wheel_surface_effects::brake_effect, false},
    {"Brake_light_foley", &vehicle_wheel_surface_effects::brake_light_foley, true},
    {"Brake_foley", &vehicle_wheel_surface_effects::brake_foley, true},
};

// The lookup reports success with 0; any other result gives -1, whatever it left in `id`.
int32_t surface_foley_id(const char* name) {
  int id = -1;
  return audio_services_get().vehicle_foley_get_id(name, &id) == 0 ? id : -1;
}

}  // namespace

bool vehicle_surface_effects_read(vehicle_wheel_surface_effects* effects, const xml_node* table) {
  const xml_node* record = xtbl_find(table, "Vehicle_wheel_surface_effect");
  for (const surface_field& field : SURFACE_FIELDS) {
    const xml_node* element = xtbl_find(record, field.element);
    const char* name = element ? element->text : nullptr;
    if (field.foley) {
      // Missing and empty differ for sounds: a missing element leaves the field alone, an empty
      // one sets -1. For effects both give -1.
      if (element) effects->*field.field = name && *name ? surface_foley_id(name) : -1;
    } else {
      effects->*field.field = name && *name ? effect_find_index(name) : -1;
    }
  }
  // Does not depend on the table, so it is set even when the record is missing.
  effects->treads_foley = surface_foley_id(VEHICLE_TREADS_FOLEY);
  return true;
}

bool vehicle_surface_effects_load(vehicle_wheel_surface_effects* effects) {
  xml_node* table = xtbl_open(VEHICLE_WHEEL_SURFACE_EFFECTS_FILE);
  if (!table) return false;
  bool ok = vehicle_surface_effects_read(effects, table);
  xtbl_close(table);
  return ok;
}
