/*
 * Builds the light records of a vehicle's model, fills in its row's exhaust tags, and starts and
 * stops the effects the records hold. vehicle_setup_lights_and_exhaust has to run before
 * vehicle_light_add_mesh, because it writes from slot 0 and sets the count, while the other
 * appends behind that count. Effects are placed by a tag made from the record's slot number, so a
 * record must keep its place in model.lights while its effects run.
 */
#include "vehicles/vehicle_lights.h"

#include "base/hash.h"
#include "effects/object_effect.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"

namespace {

struct group_kind {
  const char* name;
  int kind;
};
constexpr group_kind GROUP_KINDS[] = {
    {"Headlight_Mesh", VEHICLE_LIGHT_HEAD},       {"Foglight_Mesh", VEHICLE_LIGHT_FOG},
    {"Taillight_Mesh", VEHICLE_LIGHT_TAIL},       {"Brakelight_Mesh", VEHICLE_LIGHT_BRAKE},
    {"Reverselight_Mesh", VEHICLE_LIGHT_REVERSE}, {"Emergencylight_Mesh", VEHICLE_LIGHT_EMERGENCY},
    {"Strobelight_Mesh", VEHICLE_LIGHT_STROBE},
};

struct glare_kind {
  const char* name;
  int kind;
};
constexpr glare_kind GLARES[] = {
    {"Taillight_Point_Glare", VEHICLE_LIGHT_TAIL},
    {"Brakelight_Point_Glare", VEHICLE_LIGHT_BRAKE},
    {"Reverselight_Point_Glare", VEHICLE_LIGHT_REVERSE},
};

constexpr const char* HEADLIGHT_SECONDARY = "HeadlightSecondary_Glar";

}  // namespace

int vehicle_light_kind_of_group(uint32_t crc) {
  for (const group_kind& g : GROUP_KINDS)
    if (name_crc(g.name) == crc) return g.kind;
  return VEHICLE_LIGHT_NONE;
}

void vehicle_setup_lights_and_exhaust(vehicle* v) {
  // The tags are stored in the row, not in the vehicle, so they are written only when info is
  // found in the vehicle table. A point the mesh lacks is stored as -1, which start_engine skips.
  if (vehicle_info_index(v->info) >= 0)
    for (int n = 1; n <= VEHICLE_EXHAUST_POINTS; ++n)
      v->info->exhaust_tags[n - 1] = vehicle_find_tag_nth(v, "exhaust", n);
  uint32_t count = 0;
  // Two tail glares and one brake glare give records 0 and 1 of the tail kind, record 2 of the
  // brake kind, and a count of 3.
  for (const glare_kind& glare : GLARES)
    for (int n = 1; count < VEHICLE_LIGHTS_MAX; ++n) {
      const int tag = vehicle_find_tag_nth(v, glare.name, n);
      if (tag == -1) break;
      vehicle_light& light = v->model.lights[count++];
      light = vehicle_light{};
      light.tag = tag;
      light.kind = glare.kind;
    }
  v->model.light_count = count;
}

bool vehicle_light_add_mesh(vehicle* v, const prop_point_group* group, int part, int on_entry, int off_entry) {
  if (v->model.light_count >= VEHICLE_LIGHTS_MAX) return false;
  vehicle_light& light = v->model.lights[v->model.light_count++];
  light = vehicle_light{};
  // The record keeps this pointer, so the group must outlive the record.
  light.group = group;
  light.part = part;
  light.kind = vehicle_light_kind_of_group(group->name_crc());
  light.on_entry = on_entry;
  light.off_entry = off_entry;
  return true;
}

int vehicle_light_effect_rows(const vehicle_light* light, int effect_index, int second_effect_index,
                              int rows[VEHICLE_LIGHT_EFFECTS]) {
  // A record without a group has no points to put effects on, so it yields no rows.
  if (effect_index == -1 || !light->group) return 0;
  const uint32_t secondary = name_crc(HEADLIGHT_SECONDARY);
  const std::vector<prop_point>& points = light->group->second_points;
  int count = 0;
  for (; count < VEHICLE_LIGHT_EFFECTS && static_cast<size_t>(count) < points.size(); ++count)
    rows[count] = light->kind == VEHICLE_LIGHT_HEAD && points[static_cast<size_t>(count)].name_crc == secondary
                      ? second_effect_index
                      : effect_index;
  return count;
}

void vehicle_light_start_effects(vehicle_light* light, int effect_index, int second_effect_index, vehicle* v) {
  light->effect_index = effect_index;
  int rows[VEHICLE_LIGHT_EFFECTS];
  const int count = vehicle_light_effect_rows(light, effect_index, second_effect_index, rows);
  const int light_index = static_cast<int>(light - v->model.lights);
  for (int i = 0; i < count; ++i) {
    // A slot that already holds an effect is left alone, so a repeated call does not stack a
    // second effect on the same point.
    if (light->effects[i] != OBJECT_HANDLE_NONE) continue;
    const int tag = vehicle_tag_make(VEHICLE_TAG_LIGHT_SECOND_POINT, light_index, i);
    light->effects[i] = effect_create_on_object_by_index(v->handle, rows[i], tag, true, OBJECT_HANDLE_NONE, 1.0f);
  }
}

void vehicle_light_stop_effects(vehicle_light* light) {
  vehicle_effect_stop(light->glare_effect);
  for (object_handle& effect : light->effects) vehicle_effect_stop(effect);
}

void vehicle_lights_kill_all(vehicle* v) {
  for (uint32_t i = 0; i < v->model.light_count; ++i) {
    vehicle_light_stop_effects(&v->model.lights[i]);
    // The records and their count stay; the lit bit goes, and the changed bit marks the new state.
    v->model.lights[i].flags = static_cast<uint8_t>((v->model.lights[i].flags & ~VEHICLE_LIGHT_LIT) |
                                                    VEHICLE_LIGHT_BROKEN | VEHICLE_LIGHT_CHANGED);
  }
}
