#include "game/vehicle_services_wiring.h"

#include "app/shutdown.h"
#include "app/startup.h"
#include "audio/audiolib.h"
#include "characters/player_aim.h"
#include "characters/vehicle_services.h"
#include "destruction/vehicle_services.h"
#include "effects/vehicle_services.h"
#include "physics/character_hooks.h"
#include "physics/vehicle_contact.h"
#include "script/script_events.h"
#include "vehicles/interaction/interaction_hooks.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_answers.h"
#include "vehicles/vehicle_classes.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_world.h"
#include "weapons/vehicle_services.h"
#include "world/level_objects/debris.h"

namespace {

// At exit, after the level has released its vehicles and before the render assets go: the vehicle
// records give back their animation players and the tables empty.
void vehicle_tables_shutdown() { vehicle_tables_clear(); }

// The tables load once the gameplay tables, animation sets and effects are in; their tear-down
// joins the exit steps now, when every folder's exit step is in place.
bool vehicle_tables_load_step() {
  static bool exit_step_added = false;
  if (!exit_step_added)
    exit_step_added = shutdown_hook_insert_before("render assets", "vehicle tables", vehicle_tables_shutdown) ||
                      shutdown_hook_add("vehicle tables", vehicle_tables_shutdown);
  return vehicle_tables_startup_step();
}

// What the player's aim asks of a vehicle: its seats and who sits in them, whether it is a wreck
// and its team.
bool aimed_vehicle_state(const object* target, player_aim_vehicle* out) {
  const vehicle* v = vehicle_from_object(const_cast<object*>(target));
  if (!v) return false;
  out->seats = vehicle_get_seat_count(v);
  out->destroyed = (v->veh_flags & VEH_F_DESTROYED) != 0;
  out->team = vehicle_answer_object_team(target);
  out->driver = v->seat_occupants[0];
  out->check_all_seats = false;
  constexpr int SEATS = sizeof out->seat_humans / sizeof out->seat_humans[0];
  for (int i = 0; i < SEATS; ++i)
    out->seat_humans[i] = i < VEHICLE_SEAT_KEYS ? v->seat_occupants[i] : OBJECT_HANDLE_NONE;
  return true;
}

}  // namespace

// The slots of the vehicles' services tables that stay at their defaults are those of the
// subsystems not built yet and the few vehicle records still missing (the seat kinds and types,
// the data flags, the turrets' door records); tests/game/hook_tables_test.cpp lists each.
bool vehicle_services_wiring_install() {
  character_vehicle_services& vehicles = character_vehicle_services_get();
  // The occupants, seats and doors of the vehicles' interaction records, and what the aim asks.
  vehicles.vehicle_state = aimed_vehicle_state;
  vehicles.human_release_vehicle_seat = vehicle_answer_release_seat;
  vehicles.vehicle_get_seat_index = vehicle_answer_seat_index;
  vehicles.vehicle_get_occupant = vehicle_answer_occupant;
  vehicles.vehicle_get_driver = vehicle_answer_driver;
  vehicles.human_vehicle_seat_is_left_side = vehicle_answer_seat_on_left;
  character_hooks_get().vehicle_of = vehicle_answer_vehicle_of;
  weapons_vehicle_services& turrets = weapons_vehicle_services_get();
  turrets.door_count = vehicle_answer_door_count;
  turrets.create_part_body = vehicle_answer_create_part_body;
  vehicle_object_hooks& object_hooks = vehicle_object_hooks_get();
  object_hooks.interaction_reset = vehicle_interaction_reset;
  object_hooks.interaction_resolve_parts = vehicle_interaction_parts_resolve;
  object_hooks.interaction_release = vehicle_interaction_release;
  object_hooks.has_occupants = vehicle_interaction_has_occupants;
  // The pieces that came off a vehicle go with it.
  object_hooks.debris_destroy = [](vehicle* v) { debris_destroy_owned(v->handle); };
  vehicle_interaction_hooks& interaction = vehicle_interaction_hooks_get();
  interaction.foley_play_3d = [](int foley, const vector3& position) {
    if (foley >= 0) audiolib_foley_play_3d(foley, position);
  };
  interaction.script_event = [](int event, object_handle vehicle) {
    script_raise_event(event, vehicle, OBJECT_HANDLE_NONE);
  };
  if (!vehicle_door_console_register() || !vehicles_reload_console_register()) return false;
  // The vehicle tables load once the gameplay tables, animation sets and effects are in.
  return startup_hook_insert_before(STARTUP_SECOND_INIT, "saved games and profile", "vehicle tables",
                                    vehicle_tables_load_step);
}

bool vehicle_classes_wiring_install() {
  physics_vehicle_services& physics = physics_vehicle_services_get();
  physics.state_of = vehicle_state_of;
  physics.level_setup = vehicles_level_setup;
  character_vehicle_services& characters = character_vehicle_services_get();
  characters.vehicle_main_body = vehicle_answer_main_body;
  characters.vehicle_is_active = vehicle_answer_is_active;
  characters.vehicle_fade = vehicle_answer_fade;
  characters.vehicle_shape_property = vehicle_answer_shape_property;
  characters.vehicle_team = vehicle_answer_team;
  characters.vehicle_object_team = vehicle_answer_object_team;
  weapons_vehicle_services& weapons = weapons_vehicle_services_get();
  weapons.vehicle_part_layer = vehicle_answer_part_layer;
  weapons.part_count = vehicle_answer_part_count;
  weapons.part_info = vehicle_answer_part_info;
  weapons.part_body = vehicle_answer_part_body;
  weapons.vehicle_body = vehicle_answer_body;
  weapons.find_part_tag = vehicle_answer_find_part_tag;
  weapons.tag_part = vehicle_answer_tag_part;
  weapons.tag_transform = vehicle_answer_tag_transform;
  weapons.tag_local_transform = vehicle_answer_tag_local_transform;
  weapons.subtype = vehicle_answer_subtype;
  weapons.is_tank = vehicle_answer_is_tank;
  weapons.is_min_jetter = vehicle_answer_is_min_jetter;
  return vehicle_classes_register();
}
