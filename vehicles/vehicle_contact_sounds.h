#pragma once
// An automobile's impact and scrape sounds and effects, the effect slot its wheels share, and the
// vehicle camera shakes. A contact of the physics layer (main thread in this build) plays an impact
// in one of four impact slots (at most one new one each 250 ms) and a scrape in one of four scrape
// slots (one each 150 ms) whose loudness follows the sliding speed until the contact ends; both
// raise material events. The shakes run for the local player inside the vehicle, split between the
// small and the large shake by the vehicle's mass.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "vehicles/vehicle_shakes.h"
#include "world/object_handle.h"

class object;
class vehicle;
class automobile;
struct automobile_contact_slot;

constexpr float VEHICLE_IMPACT_MIN_SPEED = 2.5f;
constexpr float VEHICLE_IMPACT_HIGH_SPEED = 10.0f;
constexpr float VEHICLE_SCRAPE_MIN_SPEED = 2.0f;
constexpr float VEHICLE_SCRAPE_FULL_SPEED = 30.0f;
constexpr float VEHICLE_SCRAPE_STOP_SPEED = 1.0f;
constexpr int32_t VEHICLE_IMPACT_REPEAT_MS = 250;
constexpr int32_t VEHICLE_SCRAPE_REPEAT_MS = 150;
constexpr int32_t VEHICLE_CONTACT_STOP_FADE_MS = 200;
constexpr int32_t VEHICLE_CONTACT_VOLUME_RAMP_MS = 100;
constexpr int VEHICLE_MATERIAL_EVENT_IMPACT = 9;
constexpr int VEHICLE_MATERIAL_EVENT_SCRAPE = 12;

// The material events the contacts raise (the destruction subsystem's).
struct vehicle_contact_hooks {
  // A material impact event of the kind between the two objects at the position.
  void (*material_impact)(int kind, object* vehicle, object* other, int strength, const vector3& position,
                          bool local_player);
  // A material scrape event at the position.
  void (*material_scrape)(int event, object* vehicle, object* other, int size, const vector3& position);
};
vehicle_contact_hooks& vehicle_contact_hooks_get();
void vehicle_contact_hooks_reset();
// What the stand-ins of the material events were asked.
struct vehicle_contact_notes {
  int impact_events = 0;
  int scrape_events = 0;
  int last_impact_strength = 0;
};
vehicle_contact_notes& vehicle_contact_notes_get();

// The contact callback of an automobile (other vehicle classes get none): an impact at
// `impact_speed` 2.5 or more, a scrape while `scraping` at `scrape_speed` 2.0 or more.
void vehicle_contact_sound(vehicle* v, int part, object* other, const vector3& position, const vector3& normal,
                           uint32_t other_key, float impact_speed, float scrape_speed, bool scraping);
// The physics layer's collision response, as its service table takes it.
void vehicle_collision_response(object* v, int part, object* other, const vector3& position, const vector3& normal,
                                uint32_t second_body, float approach, float tangent, bool touching);
// The length of the two bodies' relative velocity at the position within the contact plane.
float vehicle_contact_sliding_speed(object* v, object* other, const vector3& position, const vector3& normal);
// Once per update: the impact slots follow the vehicle, the scrapes follow the sliding speed.
void vehicle_contact_slots_update(automobile* car);
void vehicle_contact_slot_stop(automobile_contact_slot* slot);
// Stops the scrapes against the object, or all four.
void vehicle_scrapes_stop_for(automobile* car, object_handle other);
void vehicle_scrapes_stop_all(automobile* car);

// Whether the handle names a living effect object.
bool vehicle_effect_alive(object_handle handle);
// The effect slot of a wheel: with `start` the effect is made when missing (or moved); otherwise
// with `stop` a running one stops.
void vehicle_effect_slot_update(object_handle* slot, int effect, const vector3& position, const matrix33& orientation,
                                bool start, bool stop);
