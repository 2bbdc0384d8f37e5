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

// ---- the player's use action ----

// ---- the characters' questions ----

// ---- the controls and the camera ----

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
