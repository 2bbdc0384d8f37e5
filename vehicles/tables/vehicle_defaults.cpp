/*
 * Builds the fallback values that vehicle groups and vehicles start from. Loading opens the table,
 * finds its "Defaults" element and hands it to the parser, which blanks the result and then fills
 * it section by section. Most problems are only noted and leave a field at its blank value; a list
 * too long for its array stops the parse. Names of sounds, effects and explosions are resolved to
 * ids or pointers during the parse, so the audio service and the effect and explosion tables have
 * to be ready first. The LOD list reader is shared with the vehicle records.
 */
#include "vehicles/tables/vehicle_defaults.h"

#include <cstring>

#include "base/message.h"
#include "base/xtbl.h"
#include "effects/effect_tables.h"
#include "effects/explosion_table.h"
#include "services/audio_services.h"
#include "vehicles/tables/vehicle_info_fields.h"
#include "vehicles/tables/vehicle_table_fields.h"
#include "vehicles/vehicle_audio_hooks.h"

namespace {

// Names of sounds and effects are read into buffers of this size.
constexpr size_t DEFAULTS_NAME_BUFFER_SIZE = 128;

// A field that cannot be read is left untouched. Fields marked as angles are converted here, once:
// 90 degrees is stored as about 1.571. Records that inherit them later copy the radians as they
// are.
void defaults_floats(const vehicle_field_reader& reader, const xml_node* section, const vehicle_float_field* fields,
                     int count, vehicle_info* values) {
  for (int i = 0; i < count; ++i) {
    float value = 0.0f;
    if (vehicle_field_required_float(reader, section, fields[i].element, &value))
      values->*fields[i].field = fields[i].angle ? value * VEHICLE_DEGREES_TO_RADIANS : value;
  }
}

// Takes the count from the array itself, so a field added to a table is read without changing a
// number elsewhere.
template <size_t N>
void defaults_floats(const vehicle_field_reader& reader, const xml_node* section,
                     const vehicle_float_field (&fields)[N], vehicle_info* values) {
  defaults_floats(reader, section, fields, static_cast<int>(N), values);
}

// A sound or effect name: null when absent (noted unless optional) or too long for its buffer.
const char* defaults_name(const vehicle_field_reader& reader, const xml_node* section, const char* element,
                          bool optional) {
  const char* text =
      optional ? vehicle_field_text(section, element) : vehicle_field_required_text(reader, section, element);
  if (text && strlen(text) >= DEFAULTS_NAME_BUFFER_SIZE) {
    msg_set("\"%s\" names \"%.40s...\": longer than %zu characters.", element, text, DEFAULTS_NAME_BUFFER_SIZE - 1);
    vehicle_field_note(reader, xtbl_find(section, element));
    return nullptr;
  }
  return text;
}

// Accepts null and answers -1 for it, so the result of defaults_name can be passed in unchecked.
// The audio lookup reports success with 0, which is why anything else counts as unknown.
int defaults_foley_id(const char* name) {
  int id = -1;
  if (!name || audio_services_get().vehicle_foley_get_id(name, &id) != 0) return -1;
  return id;
}

void defaults_foleys(const vehicle_field_reader& reader, const xml_node* foleys, vehicle_info* values) {
  if (const char* name = defaults_name(reader, foleys, "Engine_Start", false))
    values->engine_start = defaults_foley_id(name);
  if (const char* name = defaults_name(reader, foleys, "Engine", false))
    values->foley_engine = audio_services_get().engine_sound_find(name);
  // Asked after the engine sound is settled, because the bank follows from it. If no engine name
  // was read, the question is put for the blank record's engine sound.
  int bank = audio_services_get().engine_sound_wavebank(values->foley_engine);
  // The field has 16 bits: a negative bank, or one at or above the sentinel, is stored as the
  // sentinel, so it holds either a usable index or "none".
  values->wavebank = bank >= 0 && bank < VEHICLE_WAVEBANK_NONE ? static_cast<uint16_t>(bank) : VEHICLE_WAVEBANK_NONE;
  for (const vehicle_id_field& field : VEHICLE_FOLEY_FIELDS)
    values->*field.field = defaults_foley_id(defaults_name(reader, foleys, field.element, field.optional));
}

void defaults_effects(const vehicle_field_reader& reader, const xml_node* effects, vehicle_info* values) {
  for (const vehicle_id_field& field : VEHICLE_EFFECT_FIELDS) {
    const char* name = defaults_name(reader, effects, field.element, field.optional);
    values->*field.field = name ? effect_find_index(name) : -1;
  }
  // The position in the element list decides the field: 0 is the explosion, 1 the bomb's. The
  // vehicle records read the same list by the same positions.
  const char* explosion = defaults_name(reader, effects, VEHICLE_EXPLOSION_ELEMENTS[0], false);
  values->explosion = explosion ? explosion_info_from_name(explosion) : nullptr;
  const char* bomb = defaults_name(reader, effects, VEHICLE_EXPLOSION_ELEMENTS[1], false);
  values->bomb_explosion = bomb ? explosion_info_from_name(bomb) : nullptr;
}

void defaults_camera(const vehicle_field_reader& reader, const xml_node* defaults, vehicle_camera_info* camera) {
  vehicle_field_required_vector(reader, defaults, "Lookat_Offset", &camera->lookat_offset);
  vehicle_field_required_vector(reader, defaults, "Lookat_Vehicle_Offset", &camera->lookat_vehicle_offset);
  vehicle_field_required_float(reader, defaults, "Follow_Distance", &camera->follow_distance);
  vehicle_field_required_float(reader, defaults, "Follow_Height", &camera->follow_height);
  vehicle_field_required_float(reader, defaults, "Camera_Steer_Angle", &camera->camera_steer_angle);
  vehicle_field_required_float(reader, defaults, "Camera_Steer_Speed", &camera->camera_steer_speed);
  // No element is read for this value. It matters where the default camera is copied whole into a
  // record; a camera read from XML does not take it from its source.
  camera->y_axis_rotation = 1.0f;
}

void defaults_axle(const vehicle_field_reader& reader, const xml_node* axles, vehicle_axle_info* axle) {
  for (const vehicle_axle_field& field : VEHICLE_DEFAULT_AXLE_FIELDS)
    vehicle_field_float_within(reader, axles, field.element, &(axle->*field.field), field.min, field.max, true);
  // Also catches a strength left at 0 because its element was missing. Raising it here means that
  // axles copied from the defaults start with a spring strength above 0.
  if (axle->wheel_spring_strength <= 0.0f) {
    msg_set("\"Spring_Strength\" %g is not above 0; %g is used.", static_cast<double>(axle->wheel_spring_strength),
            static_cast<double>(VEHICLE_SPRING_STRENGTH_MIN));
    vehicle_field_note(reader, axles);
    axle->wheel_spring_strength = VEHICLE_SPRING_STRENGTH_MIN;
  }
}

// Only a shift list that is refused ends the parse. A missing number or delay is noted and the
// rest of the section is still read.
bool defaults_transmission(const vehicle_field_reader& reader, const xml_node* transmission, vehicle_defaults* out) {
  vehicle_info& values = out->values;
  const xml_node* down = xtbl_get_required(transmission, "Downshift_RPMs");
  // A missing list has no node of its own, so the note is attached to its parent section.
  if (!down) vehicle_field_note(reader, transmission);
  if (!vehicle_field_float_list(reader, down, "Downshift_RPMs", values.downshift_rpms, VEHICLE_SHIFT_MAX,
                                &out->downshift_count))
    return false;
  const xml_node* up = xtbl_get_required(transmission, "Upshift_RPMs");
  if (!up) vehicle_field_note(reader, transmission);
  if (!vehicle_field_float_list(reader, up, "Upshift_RPMs", values.upshift_rpms, VEHICLE_SHIFT_MAX,
                                &out->upshift_count))
    return false;
  defaults_floats(reader, transmission, VEHICLE_TRANSMISSION_FIELDS, &values);
  // Read as a signed number so that a negative delay can be recognised and becomes 0. Cast
  // directly, -250 would turn into 4294967046.
  int32_t delay = 0;
  if (vehicle_field_required_int(reader, transmission, "Forward_To_Reverse_Delay", &delay))
    values.forward_to_reverse_delay = delay < 0 ? 0u : static_cast<uint32_t>(delay);
  delay = 0;
  if (vehicle_field_required_int(reader, transmission, "Reverse_To_Forward_Delay", &delay))
    values.reverse_to_forward_delay = delay < 0 ? 0u : static_cast<uint32_t>(delay);
  return true;
}

// A required section, noted when missing (its fields then keep their defaults).
const xml_node* defaults_section(const vehicle_field_reader& reader, const xml_node* defaults, const char* name) {
  const xml_node* found = xtbl_get_required(defaults, name);
  if (!found) vehicle_field_note(reader, defaults);
  return found;
}

}  // namespace

bool vehicle_read_lod_list(const vehicle_field_reader& reader, const xml_node* lods, vehicle_info* record) {
  // The limit applies to elements, not to usable numbers, and is checked before anything is
  // stored, so the writes below cannot pass the end of the array. For "50", an empty element and
  // "200" the result is two distances, 50 and 200, without a gap.
  int count = xml_count_children(lods, "LOD_Distance");
  if (count > VEHICLE_LOD_MAX)
    return vehicle_field_refuse(reader, "\"LODs\" lists %d \"LOD_Distance\"; at most %d fit.", count, VEHICLE_LOD_MAX);
  record->lod_count = 0;
  for (const xml_node* lod = xml_find_child(lods, "LOD_Distance"); lod;
       lod = xml_find_next(lods, lod, "LOD_Distance")) {
    float distance = 0.0f;
    if (!lod->text || !*lod->text) {
      msg_set("Attribute \"LOD_Distance\" contains no text.");
      vehicle_field_note(reader, lod);
    } else if (!xtbl_parse_float(lod->text, &distance)) {
      vehicle_field_note(reader, lod);
    } else {
      record->lod_distance[record->lod_count++] = distance;
    }
  }
  return true;
}

// Starts from a blank result, so a second load keeps nothing of the first. On false, `out` holds
// whatever was read up to that point and is not meant for use.
bool vehicle_defaults_parse(vehicle_defaults* out, const xml_node* element, table_problems* problems) {
  *out = vehicle_defaults{};
  vehicle_field_reader reader{"Defaults", VEHICLE_DEFAULTS_FILE, problems};
  vehicle_info& values = out->values;
  vehicle_field_required_uint(reader, element, "Hitpoints", &values.max_hitpoints);
  vehicle_field_required_float(reader, element, "Center_Of_Mass_Y", &values.center_of_mass_y);
  vehicle_field_required_float(reader, element, "Center_Of_Mass_Z", &values.center_of_mass_z);
  defaults_camera(reader, element, &out->camera);
  defaults_floats(reader, element, VEHICLE_TOP_FIELDS, &values);
  // Copied after the top-level fields are read, so it takes the friction of the table and not the
  // blank one.
  values.ai_static_load_friction = values.static_load_friction;

  if (!vehicle_read_lod_list(reader, defaults_section(reader, element, "LODs"), &values)) return false;
  defaults_floats(reader, defaults_section(reader, element, "Engine"), VEHICLE_ENGINE_FIELDS, &values);
  defaults_axle(reader, defaults_section(reader, element, "Axles"), &out->axle);
  if (!defaults_transmission(reader, defaults_section(reader, element, "Transmission"), out)) return false;
  defaults_floats(reader, defaults_section(reader, element, "Steering"), VEHICLE_STEERING_FIELDS, &values);
  defaults_floats(reader, defaults_section(reader, element, "Braking"), VEHICLE_BRAKING_FIELDS, &values);
  defaults_floats(reader, defaults_section(reader, element, "Aerodynamics"), VEHICLE_AERODYNAMICS_FIELDS, &values);
  defaults_foleys(reader, defaults_section(reader, element, "Foleys"), &values);
  defaults_effects(reader, defaults_section(reader, element, "Effects"), &values);
  defaults_floats(reader, defaults_section(reader, element, "Angular_Damping"), VEHICLE_ANGULAR_DAMPING_FIELDS,
                  &values);
  defaults_floats(reader, defaults_section(reader, element, "speed_effects"), VEHICLE_SPEED_EFFECT_FIELDS, &values);
  return true;
}

bool vehicle_defaults_read(vehicle_defaults* out, const xml_node* table, table_problems* problems) {
  const xml_node* element = xtbl_find(table, "Defaults");
  if (!element) {
    msg_set("\"%s\" has no \"Defaults\" element.", VEHICLE_DEFAULTS_FILE);
    return false;
  }
  return vehicle_defaults_parse(out, element, problems);
}

bool vehicle_defaults_load(vehicle_defaults* out, table_problems* problems) {
  xml_node* table = xtbl_open(VEHICLE_DEFAULTS_FILE);
  if (!table) return false;
  bool ok = vehicle_defaults_read(out, table, problems);
  // Closed whether or not the parse succeeded. Nothing in the result points into the XML, so it
  // outlives the table.
  xtbl_close(table);
  return ok;
}
