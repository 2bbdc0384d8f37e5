#include "game/satellite_wiring.h"

#include "app/console_on_play.h"
#include "app/gameplay_tables.h"
#include "camera/camera_satellite.h"
#include "characters/human.h"
#include "vehicles/vehicle.h"
#include "weapons/projectile.h"
#include "weapons/weapon_table.h"
#include "world/level/saved_world.h"
#include "world/world.h"

namespace {

int32_t weapon_index(const char* name) { return weapon_info_index_by_name(name); }

// A shot of the orbital weapon: owned by nobody, at the record's start speed.
bool fire_projectile(int32_t index, const vector3& position, const matrix33& orientation, const vector3& direction) {
  const weapon_info* row = weapon_info_get(index);
  if (!row) return false;
  return projectile_create(OBJECT_HANDLE_NONE, row, orientation, position, direction * row->start_speed, vector3{},
                           0xffffffffu) != nullptr;
}

// A human or a vehicle of team 1 (a vehicle's team is its last driver's, else its row's) is an
// enemy under the view.
bool object_is_enemy(object_handle handle) {
  object* o = handle == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(handle);
  if (const vehicle* v = vehicle_from_object(o)) return vehicle_get_team(v) == 1;
  const human* h = o ? human_of(o) : nullptr;
  return h && h->team == 1;
}

// The view's exit outside a mission: the world saves and reloads with the player at the transform.
void checkpoint_at(const vector3& position, const matrix33& orientation) {
  const matrix33& o = orientation;
  const float rows[9] = {o.right.x,   o.right.y,   o.right.z,  //
                         o.up.x,      o.up.y,      o.up.z,     //
                         o.forward.x, o.forward.y, o.forward.z};
  world_checkpoint_at(position, rows);
}

bool drop_kept_lines(int) {
  console_on_play_clear();
  return true;
}

}  // namespace

bool satellite_wiring_install() {
  satellite_services& services = satellite_services_get();
  services.weapon_index = weapon_index;
  services.fire_projectile = fire_projectile;
  services.object_is_enemy = object_is_enemy;
  services.checkpoint_at = checkpoint_at;
  return gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_END, "console on play", drop_kept_lines);
}
