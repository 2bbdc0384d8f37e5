#include "game/vehicle_damage_wiring.h"

#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "characters/human.h"
#include "characters/vehicle_services.h"
#include "destruction/material_effect_requests.h"
#include "destruction/vehicle_services.h"
#include "effects/vehicle_services.h"
#include "physics/vehicle_contact.h"
#include "script/script_events.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_contact_sounds.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_damage_hooks.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_occupants.h"
#include "weapons/hit_processing.h"
#include "weapons/shot_record.h"
#include "weapons/turret.h"
#include "weapons/vehicle_services.h"
#include "weapons/weapon_table.h"

namespace {

// ---- the physics layer's contacts ----

// ---- the weapons ----

bool bullet_hit(object* obj, object* shooter, float damage, const shot_record& hit) {
  return vehicle_take_bullet_hit(vehicle_from_object(obj), shooter, damage, hit.start, hit.hit_point, hit.hit_normal,
                                 hit.info);
}

// ---- the explosions ----

// ---- the characters ----

// ---- the destruction layer ----

// An automobile's impacts and scrapes raise the material events of its material against the other
// object's; the local player's own always show.
void material_impact(int kind, object* vehicle, object* other, int strength, const vector3& position,
                     bool local_player) {
  material_effect_contact_event(kind, vehicle, other, strength, position, local_player);
}
void material_scrape(int event, object* vehicle, object* other, int size, const vector3& position) {
  material_effect_contact_event(event, vehicle, other, size, position, false);
}

}  // namespace

bool vehicle_damage_wiring_install() {
  vehicle_object_hooks& object_hooks = vehicle_object_hooks_get();
  object_hooks.turrets_create = vehicle_create_turrets;
  object_hooks.turrets_destroy = vehicle_destroy_turrets;
  object_hooks.turrets_place = vehicle_place_turrets;
  hit_processing_hooks_get().vehicle_take_bullet_hit = bullet_hit;
  vehicle_damage_hooks& damage = vehicle_damage_hooks_get();
  damage.stats_note_damage = vehicle_stats_note_damage;
  // A rider of a vehicle destroyed under him replans at once.
  damage.ai_vehicle_destroyed = object_ask_replan;
  vehicle_contact_hooks& contacts = vehicle_contact_hooks_get();
  contacts.material_impact = material_impact;
  contacts.material_scrape = material_scrape;
  return true;
}
