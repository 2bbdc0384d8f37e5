/*
 * Routes the damage code's part slots to the part functions, turning a part index into a part of
 * the vehicle's model first. An index that names no part makes the call do nothing.
 */
#include "game/vehicle_passes_wiring.h"

#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_damage_hooks.h"
#include "vehicles/vehicle_part_damage.h"

namespace {

// Valid indices run from 0 to part_count - 1: with 12 parts, 11 is found and 12 gives null.
// Negatives are refused before the unsigned cast.
vehicle_part* model_part(vehicle* v, int part) {
  if (!v || !v->model_present || part < 0 || static_cast<uint32_t>(part) >= v->model.part_count) return nullptr;
  return &v->model.parts[part];
}

void part_apply_damage(vehicle* v, int part, object* attacker, int32_t amount, int kind, const vector3& position,
                       const vector3& normal, const weapon_info* weapon, const vector3* impulse) {
  if (vehicle_part* p = model_part(v, part))
    vehicle_part_apply_damage(p, impulse, v, attacker, amount, kind, &position, &normal, weapon);
}

// At destruction: glass shatters, the rest leaves as debris with the explosion's kind.
void part_leave(vehicle* v, int part, bool impact_sound, bool make_fire, bool disintegrate) {
  vehicle_part* p = model_part(v, part);
  if (!p) return;
  // Glass takes none of the sound, fire or disintegration choices; they apply only to detached
  // parts.
  if (p->flags & VEHICLE_PART_GLASS)
    vehicle_part_shatter(p, v, nullptr);
  else
    vehicle_part_detach(v, p, impact_sound, VEHICLE_PART_EXPLODE_SOUND_DELAY_MS, VEHICLE_DAMAGE_EXPLOSION, make_fire,
                        disintegrate);
}

}  // namespace

bool vehicle_passes_wiring_install() {
  vehicle_damage_hooks& damage = vehicle_damage_hooks_get();
  damage.part_apply_damage = part_apply_damage;
  damage.part_leave = part_leave;
  return true;
}
