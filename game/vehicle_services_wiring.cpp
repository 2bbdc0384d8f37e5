#include "game/vehicle_services_wiring.h"

#include "app/startup.h"
#include "characters/vehicle_services.h"
#include "destruction/vehicle_services.h"
#include "effects/vehicle_services.h"
#include "physics/vehicle_contact.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle_answers.h"
#include "vehicles/vehicle_classes.h"
#include "vehicles/vehicle_seats.h"
#include "vehicles/vehicle_world.h"
#include "weapons/vehicle_services.h"

// MINIMAL: the vehicles are only partly built; the slots of weapons_vehicle_services, destruction_vehicle_services,
// effects_vehicle_services and physics_vehicle_services that vehicle_classes_wiring_install leaves keep their
// defaults (each named in its header) until the vehicles' damage, sounds and walkers land and install theirs here.
bool vehicle_services_wiring_install() {
  character_vehicle_services& vehicles = character_vehicle_services_get();
  vehicles.human_release_vehicle_seat = human_release_vehicle_seat;
  vehicles.escape_from_under_vehicle = human_escape_from_under_vehicle;
  // MINIMAL: the camera's questions (the local player's seat and the vehicle operations, the
  // followed vehicle, the onlooker's seated target) have no answers yet; camera_vehicle_services
  // keeps its defaults.
  // The vehicle tables load once the gameplay tables, animation sets and effects are in.
  return startup_hook_insert_before(STARTUP_SECOND_INIT, "saved games and profile", "vehicle tables",
                                    vehicle_tables_startup_step);
}

bool vehicle_classes_wiring_install() {
  physics_vehicle_services& physics = physics_vehicle_services_get();
  physics.state_of = vehicle_state_of;
  physics.level_setup = vehicles_level_setup;
  character_vehicle_services& characters = character_vehicle_services_get();
  characters.vehicle_main_body = vehicle_answer_main_body;
  characters.vehicle_fade = vehicle_answer_fade;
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
