#include "game/vehicle_damage_wiring.h"

#include "characters/human.h"
#include "characters/vehicle_services.h"
#include "destruction/vehicle_services.h"
#include "effects/vehicle_services.h"
#include "physics/vehicle_contact.h"
#include "script/script_events.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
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

void queue_collision_hit(object* obj, object* other, int, int kind, const vector3& position, const vector3& normal,
                         float strength, int damage, const vector3&) {
  vehicle_queue_damage(vehicle_from_object(obj), other, nullptr, kind, position, normal, strength, damage, nullptr);
}

void contact_damage(object* obj, object* attacker, const vector3& position, const vector3& normal, float value,
                    int damage) {
  vehicle_apply_damage(vehicle_from_object(obj), attacker, nullptr, VEHICLE_DAMAGE_IMPACT, &position, &normal, value,
                       damage, nullptr, false);
}

void begin_removal(object* obj, object_handle, int) { vehicle_begin_removal(vehicle_from_object(obj), -1, false); }

// ---- the weapons ----

int rider_seat(object* obj, object* rider) {
  const vehicle* v = vehicle_from_object(obj);
  const human* h = rider ? human_from_handle(rider->handle) : nullptr;
  return v && h && h->vehicle_handle == v->handle ? h->vehicle_seat_key : -1;
}

object_handle seat_turret(object* obj, int seat) {
  turret* t = vehicle_get_turret(vehicle_from_object(obj), seat);
  return t ? t->handle : OBJECT_HANDLE_NONE;
}

// A wrecking shot: 100,000 damage of kind 6 at the vehicle's position, pushed down its up axis.
void wreck(object* obj) {
  vehicle* v = vehicle_from_object(obj);
  if (!v) return;
  const vector3 down = v->orientation.up * -1.0f;
  vehicle_apply_damage(v, nullptr, nullptr, VEHICLE_DAMAGE_TERRAIN, &v->position, &down, 0.0f,
                       VEHICLE_KILL_REGION_DAMAGE, nullptr, true);
}

bool holds_local_player(object* obj) { return vehicle_contains_local_player(vehicle_from_object(obj)); }

object* seat_occupant(object* obj, int seat) { return vehicle_get_occupant(vehicle_from_object(obj), seat); }

bool bullet_hit(object* obj, object* shooter, float damage, const shot_record& hit) {
  return vehicle_take_bullet_hit(vehicle_from_object(obj), shooter, damage, hit.start, hit.hit_point, hit.hit_normal,
                                 hit.info);
}

// ---- the explosions ----

void explosion_hit(object* obj, object* owner, const vector3& position, float radius, int32_t damage,
                   const vector3& push, const vector3& turn, int32_t weapon, const explosion_info* info, object*) {
  vehicle_take_explosion_hit(vehicle_from_object(obj), owner, info, position, push, turn, damage, radius,
                             weapon_info_get(weapon));
}

// ---- the characters ----

void character_queue_damage(object* obj, object* attacker, const weapon_info* weapon, int kind, const vector3& position,
                            const vector3& up, float value, int32_t amount) {
  vehicle_queue_damage(vehicle_from_object(obj), attacker, weapon, kind, position, up, value, amount, nullptr);
}

object_handle last_driver(object* obj) {
  const vehicle* v = vehicle_from_object(obj);
  return v ? v->driver_handle : OBJECT_HANDLE_NONE;
}

int seat_count(object* obj) { return vehicle_get_seat_count(vehicle_from_object(obj)); }

bool no_push(object* obj) {
  const vehicle* v = vehicle_from_object(obj);
  return v && v->ignore_impulses;
}

// ---- the destruction layer ----

// A hit by a vehicle counts on a building when someone drives it.
bool attacker_counts_vehicle_hit(object_handle attacker) {
  return vehicle_get_occupant(vehicle_from_handle(attacker), 0) != nullptr;
}

void script_event(int event, object_handle a, object_handle b, float) { script_raise_event(event, a, b); }

}  // namespace

bool vehicle_damage_wiring_install() {
  vehicle_object_hooks& object_hooks = vehicle_object_hooks_get();
  object_hooks.turrets_create = vehicle_create_turrets;
  object_hooks.turrets_destroy = vehicle_destroy_turrets;
  object_hooks.turrets_place = vehicle_place_turrets;
  physics_vehicle_services& physics = physics_vehicle_services_get();
  physics.queue_collision_hit = queue_collision_hit;
  physics.apply_damage = contact_damage;
  physics.begin_removal = begin_removal;
  weapons_vehicle_services& weapons = weapons_vehicle_services_get();
  weapons.rider_seat = rider_seat;
  weapons.seat_turret = seat_turret;
  weapons.wreck = wreck;
  weapons.holds_local_player = holds_local_player;
  weapons.vehicle_occupant = seat_occupant;
  hit_processing_hooks_get().vehicle_take_bullet_hit = bullet_hit;
  effects_vehicle_services& effects = effects_vehicle_services_get();
  effects.vehicle_hit = explosion_hit;
  effects.holds_local_player = holds_local_player;
  character_vehicle_services& characters = character_vehicle_services_get();
  characters.vehicle_queue_damage = character_queue_damage;
  characters.vehicle_last_driver = last_driver;
  characters.vehicle_seat_count = seat_count;
  characters.vehicle_no_push = no_push;
  destruction_vehicle_services_get().attacker_counts_vehicle_hit = attacker_counts_vehicle_hit;
  vehicle_damage_hooks_get().script_event = script_event;
  return vehicle_damage_console_register();
}
