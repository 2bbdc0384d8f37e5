#include "game/vehicle_services_wiring.h"

#include "app/gameplay_tables.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "audio/game_sounds.h"
#include "camera/camera_subject.h"
#include "camera/vehicle_services.h"
#include "characters/human_queries.h"
#include "characters/player.h"
#include "characters/player_aim.h"
#include "characters/vehicle_services.h"
#include "destruction/vehicle_services.h"
#include "effects/vehicle_services.h"
#include "game/walker_wiring.h"
#include "physics/character_hooks.h"
#include "physics/rigid_body.h"
#include "physics/vehicle_contact.h"
#include "script/script_events.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/interaction/interaction_hooks.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/interaction/player_boarding.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_answers.h"
#include "vehicles/vehicle_classes.h"
#include "vehicles/vehicle_contact_sounds.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_occupants.h"
#include "vehicles/vehicle_update.h"
#include "vehicles/vehicle_world.h"
#include "vehicles/walker/walker_controls.h"
#include "weapons/turret.h"
#include "weapons/vehicle_services.h"
#include "weapons/weapon_table.h"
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

// ---- boarding ----

int32_t dispatch_kind(const vehicle* v) {
  if (v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE) return DISPATCH_VEHICLE_AUTOMOBILE;
  if (v->subtype == VEHICLE_SUBTYPE_FLYER) return DISPATCH_VEHICLE_FLYER;
  if (v->subtype == VEHICLE_SUBTYPE_WALKER) return DISPATCH_VEHICLE_WALKER;
  return DISPATCH_VEHICLE_OTHER;
}

// ---- the player's controls (other vehicles keep what was installed before) ----
camera_vehicle_services g_previous;

void steer(object* v, float steer_value, float drive) {
  if (automobile* car = automobile_from_object(v)) return automobile_steer_signed_square(car, steer_value, drive);
  g_previous.steer(v, steer_value, drive);
}

void set_throttle(object* v, float throttle) {
  if (automobile* car = automobile_from_object(v)) return automobile_set_throttle(car->handle, throttle);
  g_previous.set_throttle(v, throttle);
}

void set_brake(object* v, float brake) {
  if (automobile* car = automobile_from_object(v)) return automobile_set_brake(car->handle, brake);
  g_previous.set_brake(v, brake);
}

void set_handbrake(object* v, bool on) {
  if (automobile* car = automobile_from_object(v)) return automobile_set_handbrake(car, on);
  g_previous.set_handbrake(v, on);
}

void release_throttle(object* v) {
  if (automobile* car = automobile_from_object(v)) return automobile_release_throttle(car);
  g_previous.release_throttle(v);
}

// ---- what the characters ask of a vehicle ----
vector3 vehicle_velocity(object* v) {
  vector3 out;
  vehicle* veh = vehicle_from_object(v);
  if (veh) vehicle_get_chassis_velocity(veh, &out);
  return out;
}

const hk_custom_vehicle_instance* instance_of(const object* v) {
  const automobile* car = automobile_from_object(const_cast<object*>(v));
  return car && car->physics_built ? car->physics.instance : nullptr;
}

bool has_wheels(object* v) { return instance_of(v) != nullptr; }

// The wheel touches something below its centre (along the car's up axis).
bool wheel_contact_low(object* v, int wheel) {
  const hk_custom_vehicle_instance* i = instance_of(v);
  if (!i || wheel < 0 || wheel >= i->wheel_count()) return false;
  const kit_vehicle_wheel_info& w = i->wheel(wheel);
  if (w.contact_body == KIT_NO_OBJECT) return false;
  const kit_vec3 up = i->world_up();
  return (w.contact_point.x - w.position.x) * up.x + (w.contact_point.y - w.position.y) * up.y +
             (w.contact_point.z - w.position.z) * up.z <
         0.0f;
}

// The rolling speeds of the first two wheels (spin x radius).
bool wheel_speeds(const object* v, float* first, float* second) {
  const hk_custom_vehicle_instance* i = instance_of(v);
  if (!i || i->wheel_count() < 2) return false;
  *first = i->wheel(0).spin_velocity * i->data().wheels[0].radius;
  *second = i->wheel(1).spin_velocity * i->data().wheels[1].radius;
  return true;
}

// The walker's mount is the one offer to a seated player.
// MINIMAL: the mission scripts subsystem: the switch target vehicle a mission offers; there is
// never a vehicle to switch to.
bool player_vehicle_switch_candidate(player* p, interaction_candidate* out) { return walker_mount_candidate(p, out); }

void human_exit(human* h, int mode) {
  const uint32_t flags = static_cast<uint32_t>(mode);
  human_exit_vehicle(&flags, h);
}

void human_knock_down(human* h, int cause) { human_eject_from_vehicle(h, cause); }

bool rides_real_seat(const human* h) { return h && h->vehicle_seat_key >= 0; }

bool player_vehicle_view(const player* p, dispatch_vehicle_view* out) {
  *out = dispatch_vehicle_view{};
  const vehicle_occupant* o = nullptr;
  vehicle* v = vehicle_seated_in(p, &o);
  if (!v || o->role != OCCUPANT_SEATED) return false;
  out->vehicle = v;
  out->kind = dispatch_kind(v);
  out->special_type = v->info ? v->info->special_vehicle_type : 0;
  out->driver = o->seat == 0;
  out->seat_turret = vehicle_get_turret(v, o->seat) != nullptr;
  out->reversing = (v->veh_flags & VEH_F_PLAYER_REVERSING) != 0;
  vehicle_get_chassis_velocity(v, &out->velocity);
  out->speed = v->speed;
  // The stopped condition is the held handbrake (set from the controls just before the pedals): a
  // car at rest must still pull away under the throttle.
  out->stopped = v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE && automobile_handbrake_on(v->handle);
  out->orientation = v->orientation;
  return true;
}

void player_leave(player* p) { human_exit_vehicle(nullptr, p); }

bool followed_vehicle_state(const object* target, camera_vehicle_state* out) {
  vehicle* v = vehicle_from_object(const_cast<object*>(target));
  if (!v) return false;
  out->car = v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE;
  out->subtype = v->subtype;
  out->special_type = v->info ? v->info->special_vehicle_type : 0;
  vehicle_get_chassis_velocity(v, &out->velocity);
  out->centre_of_mass = v->position;
  float mass = 0.0f;
  matrix33 inertia;
  if (v->body != BODY_NONE && physkit_body_get_mass_properties(v->body, &out->centre_of_mass, &mass, &inertia))
    out->centre_of_mass = vector3_to_world(out->centre_of_mass, v->position, v->orientation);
  out->wheels_on_ground = (v->veh_flags & (VEH_F_MOST_WHEELS_TOUCH | VEH_F_EVERY_WHEEL_TOUCHES)) != 0;
  const human* driver = human_from_handle(v->seat_occupants[0]);
  out->local_player_drives = driver && object_is_local_player(driver);
  if (!v->info) return true;
  const vehicle_info& info = *v->info;
  out->entry_count = std::min(info.camera_count, CAMERA_VEHICLE_ENTRIES);
  for (int i = 0; i < out->entry_count; ++i) {
    const vehicle_camera_info& c = info.cameras[i];
    camera_vehicle_entry& e = out->entries[i];
    e.pivot_offset = c.lookat_offset;
    e.distance = c.follow_distance;
    e.height = c.follow_height;
    e.steer_look_factor = c.camera_steer_angle;
    e.steer_look_rate = c.camera_steer_speed;
    e.not_for_driver = c.turret_camera;
  }
  out->fov_factor = info.camera_fov_multiplier;
  out->fov_start_mph = info.camera_fov_min_speed;
  out->blur_factor = info.radial_blur_max;
  out->blur_start_mph = info.radial_blur_min_speed;
  out->shake_start_mph = info.camera_shake_min_speed;
  return true;
}

// The onlooker's target for a seated player: his vehicle, or he himself in a gunner's seat (the
// gunner turns with his turret, so the camera keeps his heading).
bool player_vehicle_target(const player* p, object_handle* target) {
  const vehicle_occupant* o = nullptr;
  vehicle* v = vehicle_seated_in(p, &o);
  if (!v) return false;
  *target = o->seat != 0 && vehicle_get_turret(v, o->seat) ? p->handle : v->handle;
  return true;
}

// A holder firing from inside a vehicle pushes it by the recoil at its body.
bool holder_vehicle_recoil(object* holder, const vector3& impulse, vector3* vehicle_velocity) {
  human* h = human_of(holder);
  vehicle* v = h ? vehicle_from_handle(h->vehicle_handle) : nullptr;
  if (!v || h->vehicle_seat_key < 0) return false;
  if (v->body != BODY_NONE) physkit_body_apply_linear_impulse(v->body, impulse);
  vehicle_get_chassis_velocity(v, vehicle_velocity);
  return true;
}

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

void explosion_hit(object* obj, object* owner, const vector3& position, float radius, int32_t damage,
                   const vector3& push, const vector3& turn, int32_t weapon, const explosion_info* info, object*) {
  vehicle_take_explosion_hit(vehicle_from_object(obj), owner, info, position, push, turn, damage, radius,
                             weapon_info_get(weapon));
}

void character_queue_damage(object* obj, object* attacker, const weapon_info* weapon, int kind, const vector3& position,
                            const vector3& up, float value, int32_t amount) {
  vehicle_queue_damage(vehicle_from_object(obj), attacker, weapon, kind, position, up, value, amount, nullptr);
}

object_handle last_driver(object* obj) {
  const vehicle* v = vehicle_from_object(obj);
  return v ? v->driver_handle : OBJECT_HANDLE_NONE;
}

int seat_count(object* obj) { return vehicle_get_seat_count(vehicle_from_object(obj)); }

// A human caught under a vehicle is unstuck into one of its seats (and a player out again when
// the seat may not be kept).
bool escape_from_under(human* h, object* obj) { return human_unstick_into_vehicle(h, vehicle_from_object(obj)); }

bool no_push(object* obj) {
  const vehicle* v = vehicle_from_object(obj);
  return v && v->ignore_impulses;
}

// A hit by a vehicle counts on a building when someone drives it.
bool attacker_counts_vehicle_hit(object_handle attacker) {
  return vehicle_get_occupant(vehicle_from_handle(attacker), 0) != nullptr;
}

void speed_shake(const object* v, float amount) {
  vehicle_shake_speed(vehicle_from_object(const_cast<object*>(v)), amount);
}

// The walker the human drives.
object* walker_piloted(human* h) {
  walker* w = walker_from_object(h ? human_get_vehicle(h) : nullptr);
  return w && w->driver_handle == h->handle ? w : nullptr;
}

// The player's vehicle controls while the local player drives a walker: the stick every frame,
// the melee buttons and the charge.
void walk(object* vehicle, float drive, float steer) {
  if (walker* w = walker_from_object(vehicle)) walker_set_move_input(w, drive, steer);
}

void walker_move(object* vehicle, int move) {
  if (walker* w = walker_from_object(vehicle)) walker_command(w, move);
}

}  // namespace

// The slots of the vehicles' services tables that stay at their defaults are those of the
// subsystems not built yet and those whose data no vehicle record keeps (the seat kinds and types,
// the armour flag); tests/game/hook_tables_test.cpp lists each.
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
  turrets.door = vehicle_answer_door;
  turrets.create_part_body = vehicle_answer_create_part_body;
  vehicle_object_hooks& object_hooks = vehicle_object_hooks_get();
  object_hooks.interaction_reset = vehicle_interaction_reset;
  object_hooks.interaction_resolve_parts = vehicle_interaction_parts_resolve;
  object_hooks.interaction_release = vehicle_interaction_release;
  object_hooks.has_occupants = vehicle_interaction_has_occupants;
  object_hooks.dead_riders_despawn = vehicle_dead_riders_despawn;
  // The pieces that came off a vehicle go with it.
  object_hooks.debris_destroy = [](vehicle* v) { debris_destroy_owned(v->handle); };
  vehicle_interaction_hooks& interaction = vehicle_interaction_hooks_get();
  interaction.foley_play_3d = [](int foley, const vector3& position) { game_sounds_play(foley, &position); };
  interaction.script_event = [](int event, object_handle vehicle) {
    script_raise_event(event, vehicle, OBJECT_HANDLE_NONE);
  };
  // The vehicle tables load once the gameplay tables, animation sets and effects are in.
  // A second install in one process keeps the first's fallbacks rather than calling itself.
  if (camera_vehicle_services_get().steer != steer) g_previous = camera_vehicle_services_get();
  camera_vehicle_services_get().steer = steer;
  camera_vehicle_services_get().set_throttle = set_throttle;
  camera_vehicle_services_get().set_brake = set_brake;
  camera_vehicle_services_get().set_handbrake = set_handbrake;
  camera_vehicle_services_get().release_throttle = release_throttle;
  character_vehicle_services_get().vehicle_velocity = vehicle_velocity;
  character_vehicle_services_get().vehicle_has_wheels = has_wheels;
  character_vehicle_services_get().vehicle_wheel_contact_low = wheel_contact_low;
  character_vehicle_services_get().vehicle_wheel_speeds = wheel_speeds;
  character_vehicle_services_get().vehicle_near = vehicle_player_near;
  character_vehicle_services_get().vehicle_enter = vehicle_player_enter;
  character_vehicle_services_get().vehicle_switch_candidate = player_vehicle_switch_candidate;
  character_vehicle_services_get().exit_vehicle = human_exit;
  character_vehicle_services_get().human_vehicle_knock_down = human_knock_down;
  character_vehicle_services_get().rides_real_seat = rides_real_seat;
  character_vehicle_services_get().seat_shows_rider = vehicle_seat_shows_rider;
  camera_vehicle_services_get().vehicle_view = player_vehicle_view;
  camera_vehicle_services_get().leave = player_leave;
  camera_vehicle_services_get().change_seat = vehicle_player_change_seat;
  camera_vehicle_services_get().vehicle_state = followed_vehicle_state;
  camera_vehicle_services_get().vehicle_target = player_vehicle_target;
  weapons_vehicle_services_get().holder_vehicle_recoil = holder_vehicle_recoil;
  physics_vehicle_services_get().queue_collision_hit = queue_collision_hit;
  physics_vehicle_services_get().apply_damage = contact_damage;
  physics_vehicle_services_get().begin_removal = begin_removal;
  weapons_vehicle_services_get().rider_seat = rider_seat;
  weapons_vehicle_services_get().seat_turret = seat_turret;
  weapons_vehicle_services_get().wreck = wreck;
  weapons_vehicle_services_get().holds_local_player = holds_local_player;
  weapons_vehicle_services_get().vehicle_occupant = seat_occupant;
  effects_vehicle_services_get().vehicle_hit = explosion_hit;
  effects_vehicle_services_get().holds_local_player = holds_local_player;
  character_vehicle_services_get().vehicle_queue_damage = character_queue_damage;
  character_vehicle_services_get().vehicle_last_driver = last_driver;
  character_vehicle_services_get().vehicle_seat_count = seat_count;
  character_vehicle_services_get().vehicle_class = vehicle_answer_class;
  vehicle_update_hooks_get().player_has_vehicle = vehicle_answer_player_aboard;
  character_vehicle_services_get().escape_from_under_vehicle = escape_from_under;
  character_vehicle_services_get().vehicle_no_push = no_push;
  destruction_vehicle_services_get().attacker_counts_vehicle_hit = attacker_counts_vehicle_hit;
  physics_vehicle_services_get().collision_response = vehicle_collision_response;
  camera_vehicle_services_get().vehicle_speed_shake = speed_shake;
  character_vehicle_services_get().walker_piloted = walker_piloted;
  camera_vehicle_services_get().walk = walk;
  camera_vehicle_services_get().walker_move = walker_move;
  // The turrets' door views of a world that is left go with it.
  static const bool views_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LEFT, "turret door views", [](int) {
    vehicle_turret_door_views_clear();
    return true;
  });
  return views_hook && startup_hook_insert_before(STARTUP_SECOND_INIT, "saved games and profile", "vehicle tables",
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
