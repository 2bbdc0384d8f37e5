/*
 * Hands out a vehicle's contact state through a replaceable table of function pointers, and clears
 * or tests parts of that state. The slot functions look the state up through g_services on every
 * call, so they do nothing while state_of answers null. The walker test takes the state pointer
 * itself and never uses the table.
 */
#include "physics/vehicle_contact.h"

#include "base/hook_table.h"
#include "world/object.h"

namespace {

vehicle_contact_state* state_none(object*) { return nullptr; }
void hit_none(object*, object*, int, int, const vector3&, const vector3&, float, int, const vector3&) {}
void damage_none(object*, object*, const vector3&, const vector3&, float, int) {}
void removal_none(object*, object_handle, int) {}
void response_none(object*, int, object*, const vector3&, const vector3&, uint32_t, float, float, bool) {}
void level_none() {}

// The defaults of state_of, queue_collision_hit, apply_damage, begin_removal, collision_response
// and level_setup until the game installs the vehicles' own.
constexpr physics_vehicle_services DEFAULTS = {state_none,   hit_none,      damage_none,
                                               removal_none, response_none, level_none};
// A mutable copy, so installed entries leave DEFAULTS intact for the reset.
physics_vehicle_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(physics_vehicle_services, g_services, DEFAULTS);

physics_vehicle_services& physics_vehicle_services_get() { return g_services; }
void physics_vehicle_services_reset() { g_services = DEFAULTS; }

vehicle_contact_state* vehicle_contact_state_of(object* vehicle) {
  return vehicle ? g_services.state_of(vehicle) : nullptr;
}

void automobile_release_contact_slot(object* automobile, object* other) {
  vehicle_contact_state* s = vehicle_contact_state_of(automobile);
  if (!s || !other) return;
  // No stop at the first match: a handle held in two slots is cleared from both.
  for (object_handle& slot : s->contact_slots)
    if (slot == other->handle) slot = OBJECT_HANDLE_NONE;
}

void automobile_release_contact_slots(object* automobile) {
  vehicle_contact_state* s = vehicle_contact_state_of(automobile);
  if (!s) return;
  for (object_handle& slot : s->contact_slots) slot = OBJECT_HANDLE_NONE;
}

// A null walker excludes every part. With part_count 20, part 16 is still excluded, which keeps
// accepted indices inside part_collision_flag.
bool walker_part_excluded(const vehicle_contact_state* walker, int part) {
  return !walker || part < 0 || part >= walker->part_count || part >= WALKER_PARTS;
}
