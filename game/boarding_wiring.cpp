#include "game/boarding_wiring.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>

#include "ai/npc_ai_info.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "base/console.h"
#include "base/message.h"
#include "camera/camera_subject.h"
#include "camera/vehicle_services.h"
#include "characters/human_services.h"
#include "characters/player.h"
#include "characters/player_interaction.h"
#include "characters/vehicle_services.h"
#include "game/walker_wiring.h"
#include "physics/rigid_body.h"
#include "script/script_events.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/boarding_hooks.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/interaction/riding.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_occupants.h"
#include "weapons/vehicle_services.h"

namespace {

constexpr float PLAYER_VEHICLE_RANGE = 2.0f;  // the vehicle's box within 2 m of the player's centre
constexpr int32_t PLAYER_ENTRY_MOVE_LOCK_MS = 400;

// The vehicle the player rides in a seat (role 4) and its occupant, null when on foot.
vehicle* seated_vehicle(const human* h, const vehicle_occupant** out) {
  vehicle* v = h ? vehicle_from_handle(h->vehicle_handle) : nullptr;
  const int index = v ? vehicle_get_seat_index(h, &v->interaction) : -1;
  if (index < 0 || v->interaction.occupants[index].seat < 0) return nullptr;
  *out = &v->interaction.occupants[index];
  return v;
}

// ---- the player's use action ----

object_handle player_vehicle_near(player* p, bool* may_enter) {
  *may_enter = false;
  if (!p || p->vehicle_handle != OBJECT_HANDLE_NONE) return OBJECT_HANDLE_NONE;
  vector3 centre;
  human_get_center_point(p, &centre);
  vehicle* v = vehicle_from_handle(vehicle_find_nearest_reachable(centre, PLAYER_VEHICLE_RANGE));
  if (!v || v->is_dead()) return OBJECT_HANDLE_NONE;
  *may_enter = vehicle_can_be_entered(v, p, false, false, nullptr);
  return v->handle;
}

// The hijack rule: a non-player driver of the seat the player asks for makes room.
void player_takes_over(vehicle* v) {
  human* driver = human_from_handle(v->seat_occupants[0]);
  if (!driver || object_is_player(driver)) return;
  v->veh_flags |= VEH_F_PLAYER_TAKEOVER;
  vehicle_boarding_hooks_get().ai_replan(driver);
}

bool player_vehicle_enter(player* p, object_handle handle, bool push, bool execute) {
  vehicle* v = vehicle_from_handle(handle);
  // MINIMAL: pushing a vehicle that may not be entered is not built: the push form is refused.
  if (p && p->vehicle_handle != OBJECT_HANDLE_NONE) {
    // In a vehicle the same action leaves it.
    if (timestamp_valid(p->move_lock_timer) && !timestamp_elapsed(p->move_lock_timer)) return false;
    return !execute || human_exit_vehicle(nullptr, p) >= 0;
  }
  if (!p || !v || push) return false;
  if (!vehicle_can_be_entered(v, p, false, false, nullptr)) return false;
  if (!execute) return true;
  player_takes_over(v);
  timestamp_set(p->move_lock_timer, PLAYER_ENTRY_MOVE_LOCK_MS);
  const vehicle_enter_request request{-1, -1, -1, 0};
  if (!human_enter_vehicle_request(&request, v, p)) return false;
  p->vehicle_entry_state = 1;
  p->vehicle_entry_target = v->handle;
  return true;
}

// The walker's mount is the one offer to a seated player.
// MINIMAL: missions offer no switch target vehicle yet, so there is never a vehicle to switch to.
bool player_vehicle_switch_candidate(player* p, interaction_candidate* out) { return walker_mount_candidate(p, out); }

// ---- the characters' questions ----

void human_exit(human* h, int mode) {
  const uint32_t flags = static_cast<uint32_t>(mode);
  human_exit_vehicle(&flags, h);
}

void human_knock_down(human* h, int cause) { human_eject_from_vehicle(h, cause); }

bool rides_real_seat(const human* h) { return h && h->vehicle_seat_key >= 0; }

// An exposed seat shows its rider: the waypoint is "Last Choice" or "Eject on Explosion".
bool seat_shows_rider(const human* h) {
  const vehicle_occupant* o = nullptr;
  vehicle* v = seated_vehicle(h, &o);
  return v && !boarding_seat_covered(boarding_waypoint(v, interaction_find_seat_waypoint(o->seat, v)));
}

// ---- the controls and the camera ----

int32_t dispatch_kind(const vehicle* v) {
  if (v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE) return DISPATCH_VEHICLE_AUTOMOBILE;
  if (v->subtype == VEHICLE_SUBTYPE_FLYER) return DISPATCH_VEHICLE_FLYER;
  if (v->subtype == VEHICLE_SUBTYPE_WALKER) return DISPATCH_VEHICLE_WALKER;
  return DISPATCH_VEHICLE_OTHER;
}

bool player_vehicle_view(const player* p, dispatch_vehicle_view* out) {
  *out = dispatch_vehicle_view{};
  const vehicle_occupant* o = nullptr;
  vehicle* v = seated_vehicle(p, &o);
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

// The next seat key after the player's that the vehicle has, round to the driver's.
void player_change_seat(player* p) {
  const vehicle_occupant* o = nullptr;
  vehicle* v = seated_vehicle(p, &o);
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  if (!v || !info || info->seat_count < 2 || p->movement_state == HUMAN_ACTION_STATE_LEAVING) return;
  for (int step = 1; step < info->seat_count; ++step) {
    const int seat = (o->seat + step) % info->seat_count;
    if (interaction_find_seat_waypoint(seat, v) < 0 || v->seat_occupants[seat] != OBJECT_HANDLE_NONE) continue;
    const vehicle_enter_request request{seat, 0, -1, 0};
    if (human_enter_vehicle(p, v, &request)) return;
  }
}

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
  vehicle* v = seated_vehicle(p, &o);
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

// ---- the player's notes and the script events ----

void player_entered(human* h, vehicle* v) {
  if (player* p = player_from_handle(h->handle)) {
    p->vehicle_entry_state = 0;
    p->vehicle_entry_target = v->handle;
  }
}

void player_left(human* h, vehicle*) {
  if (player* p = player_from_handle(h->handle)) {
    p->vehicle_entry_state = 0;
    p->vehicle_entry_target = OBJECT_HANDLE_NONE;
  }
}

// ---- console ----

bool console_running() { return console_current_mode() == console_mode::run; }

void vehicle_enter_command() {
  const char* usage =
      "Usage: vehicle_enter NAME SEAT [immediate]\nThe local player boards the vehicle (its row name or handle) "
      "into the seat key SEAT (0 the driver), at once without animation with \"immediate\".\n";
  const char* seat_text = console_arg(1);
  char* end = nullptr;
  const long seat = seat_text ? std::strtol(seat_text, &end, 10) : -1;
  const char* option = console_arg(2);
  const bool immediate = option && strcasecmp(option, "immediate") == 0;
  if (!console_running() || console_arg_count() < 2 || !end || *end != '\0' || seat < 0 || seat >= VEHICLE_SEAT_KEYS ||
      (option && !immediate)) {
    msg_set("%s", usage);
    return;
  }
  vehicle* v = vehicle_console_find(console_arg(0));
  player* p = local_player_get();
  if (!v || !p) {
    msg_set("vehicle_enter: no vehicle \"%s\" or no local player\n", console_arg(0));
    return;
  }
  const vehicle_enter_request request{static_cast<int32_t>(seat), 0, -1,
                                      static_cast<uint8_t>(immediate ? REQUEST_IMMEDIATE | REQUEST_FORCED : 0)};
  const bool ok = human_enter_vehicle(p, v, &request);
  msg_set("vehicle_enter: %s seat %ld%s: %s\n", v->info && v->info->name ? v->info->name : "vehicle", seat,
          immediate ? " at once" : "", ok ? "boarding" : "refused");
}

void vehicle_exit_command() {
  const char* option = console_arg(0);
  const bool immediate = option && strcasecmp(option, "immediate") == 0;
  if (!console_running() || (option && !immediate)) {
    msg_set("%s",
            "Usage: vehicle_exit [immediate]\nThe local player leaves his vehicle, at once with \"immediate\".\n");
    return;
  }
  player* p = local_player_get();
  const uint32_t flags = immediate ? EXIT_IMMEDIATE : 0;
  const int index = p ? human_exit_vehicle(&flags, p) : -1;
  msg_set("vehicle_exit: %s\n", index >= 0 ? "leaving" : "not in a vehicle");
}

bool boarding_console_register() {
  return (console_find("vehicle_enter") ||
          console_command_create("vehicle_enter", "vehicle_enter NAME SEAT [immediate]", 0, vehicle_enter_command)) &&
         (console_find("vehicle_exit") ||
          console_command_create("vehicle_exit", "vehicle_exit [immediate]", 0, vehicle_exit_command));
}

}  // namespace

bool boarding_wiring_install() {
  vehicle_object_hooks& objects = vehicle_object_hooks_get();
  objects.occupants_reseat = vehicle_occupants_place;
  objects.occupants_reseat_teleport = vehicle_occupants_place_teleport;
  character_vehicle_services& characters = character_vehicle_services_get();
  characters.vehicle_near = player_vehicle_near;
  characters.vehicle_enter = player_vehicle_enter;
  characters.vehicle_switch_candidate = player_vehicle_switch_candidate;
  characters.exit_vehicle = human_exit;
  characters.human_vehicle_knock_down = human_knock_down;
  characters.rides_real_seat = rides_real_seat;
  characters.seat_shows_rider = seat_shows_rider;
  camera_vehicle_services& camera = camera_vehicle_services_get();
  camera.vehicle_view = player_vehicle_view;
  camera.leave = player_leave;
  camera.change_seat = player_change_seat;
  camera.vehicle_state = followed_vehicle_state;
  camera.vehicle_target = player_vehicle_target;
  weapons_vehicle_services_get().holder_vehicle_recoil = holder_vehicle_recoil;
  vehicle_boarding_hooks& boarding = vehicle_boarding_hooks_get();
  boarding.script_event = [](int event, object_handle first, object_handle second) {
    script_raise_event(event, first, second);
  };
  boarding.player_vehicle_entered = player_entered;
  boarding.player_vehicle_left = player_left;
  // The AI replans a rider whose vehicle changed, and keeps in its seat one that never leaves.
  boarding.ai_replan = [](human* h) { npc_ask_replan(ai_npc_of(h)); };
  boarding.ai_stays_in_vehicle = [](const human* h) {
    return npc_vehicle_flag(ai_npc_of(const_cast<human*>(h)), VCF_NEVER_LEAVES_VEHICLE);
  };
  return boarding_console_register();
}
