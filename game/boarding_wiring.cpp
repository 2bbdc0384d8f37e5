/*
 * Connects boarding and riding to the occupants' placement, the script events, the player's record
 * and the AI. The install fills two hook tables, and the vehicle code then calls through them as
 * humans enter, leave or ride. The entered and left callbacks keep the player's entry state and
 * target in step with the vehicle.
 */
#include "game/boarding_wiring.h"

#include <cmath>

#include "ai/npc_ai_info.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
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
#include "vehicles/interaction/boarding_hooks.h"
#include "vehicles/interaction/riding.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_occupants.h"
#include "weapons/vehicle_services.h"

namespace {

// ---- the player's use action ----

// ---- the characters' questions ----

// ---- the controls and the camera ----

// ---- the player's notes and the script events ----

void player_entered(human* h, vehicle* v) {
  // The lookup gives null for a human who is not a player, so an NPC boarding changes nothing
  // here.
  if (player* p = player_from_handle(h->handle)) {
    p->vehicle_entry_state = 0;
    // Entering and leaving both reset the state to 0, so only the target tells them apart: the
    // vehicle's handle here, no object after leaving.
    p->vehicle_entry_target = v->handle;
  }
}

void player_left(human* h, vehicle*) {
  if (player* p = player_from_handle(h->handle)) {
    p->vehicle_entry_state = 0;
    p->vehicle_entry_target = OBJECT_HANDLE_NONE;
  }
}

}  // namespace

bool boarding_wiring_install() {
  vehicle_object_hooks& objects = vehicle_object_hooks_get();
  objects.occupants_reseat = vehicle_occupants_place;
  objects.occupants_reseat_teleport = vehicle_occupants_place_teleport;
  vehicle_boarding_hooks& boarding = vehicle_boarding_hooks_get();
  // Passes the event number and both handles on unchanged, in the same order.
  boarding.script_event = [](int event, object_handle first, object_handle second) {
    script_raise_event(event, first, second);
  };
  boarding.player_vehicle_entered = player_entered;
  boarding.player_vehicle_left = player_left;
  // The AI replans a rider whose vehicle changed, and keeps in its seat one that never leaves.
  boarding.ai_replan = [](human* h) { npc_ask_replan(ai_npc_of(h)); };
  boarding.ai_stays_in_vehicle = [](const human* h) {
    // The cast only satisfies a lookup that takes a mutable human; the flag is just read.
    return npc_vehicle_flag(ai_npc_of(const_cast<human*>(h)), VCF_NEVER_LEAVES_VEHICLE);
  };
  return true;
}
