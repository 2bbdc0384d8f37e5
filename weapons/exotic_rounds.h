#pragma once
// The impacts of projectiles that neither just explode nor bounce: grinder blades and harpoons cut
// and wound people, pin dead bodies and stick in walls; mass-driver slugs punch through people
// and batter vehicles and buildings; nano-rifle rounds detonate at their next update; and
// reconstructor charges rebuild destroyed building pieces around where they land.

#include <cstdint>

#include "base/vector.h"

class object;
class projectile;
struct contact_record;
struct weapon_damage;

// The slower of the blade's contacts at which anything happens.
constexpr float SPECIAL_ROUND_EFFECT_SPEED = 2.0f;
constexpr float BLADE_PIN_DISTANCE = 0.3f;
constexpr float BLADE_DEFLECT_FACTOR = 1.4f;
constexpr float BLADE_STRUCTURE_DAMAGE = 350.0f;
constexpr float SLUG_VEHICLE_DAMAGE = 3000.0f;
constexpr float SLUG_MOVER_DAMAGE = 100.0f;
constexpr float RAGDOLL_DAMAGE = 100.0f;
// The reach of a reconstructor charge's rebuilding pulse around where it landed.
constexpr float REPAIR_CHARGE_RADIUS = 3.0f;

// Per-class values of blade_impact.
struct blade_class_values {
  float impulse_factor;
  float stick_limit;  // the largest |normal . up| that still sticks
  float stick_speed;  // m/s
};
const blade_class_values& blade_values(const projectile* p);

void blade_impact(projectile* p, const contact_record* contact, object* other, const vector3& point, int sub_key);
// A harpoon goes; a grinder blade lies where it is.
void blade_discard(projectile* p);
// A blade glancing off a shield: its velocity along the shield's axis turns round and keeps 40 %
// of the incoming part (v -= 1.4 (v . a) a); a blade behind the shield's plane is mirrored in
// front of it.
void blade_deflect(object* shield, const contact_record& contact, projectile* p);
void mass_driver_impact(projectile* p, object* other, const contact_record* contact);
void nano_rifle_impact(projectile* p, const contact_record* contact, object* other);
void repair_charge_impact(projectile* p, const contact_record* contact);
void repair_charge_update(projectile* p);
// The other side of a contact: its effect material, surface material and sub key (-1 none).
object* projectile_contact_side(const contact_record& contact, const projectile* p, uint8_t* effect_material,
                                uint8_t* surface_material, int* sub_key);
// The damage of a blade or slug at a squared speed, between the row's near and far damages of the
// target's category.
float exotic_round_damage(const projectile* p, object* target, float speed_squared);
