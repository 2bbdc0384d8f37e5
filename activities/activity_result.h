#pragma once
// How a modal activity ends before the player: the failure reason it stores before it fails, with
// the message the popup shows for it; the result popup request it fills (one at a time); the
// popup's answers, retry and continue, through each popup kind's callbacks; and the rule that the
// local player's death outside multiplayer and missions fails the current modal activity for
// reason 2 (the characters report the death, characters/player_respawn.cpp). The popup itself is
// the interface's: the request is handed to it through activities_ui_services.

#include <cstdint>

#include "base/object_handle.h"

// The failure reasons (activity_manager().fail_reason); 0 is none, reset when the popup closes.
enum activity_fail_reason_code : int32_t {
  ACTIVITY_FAIL_NONE = 0,
  ACTIVITY_FAIL_PLAYER_DIED = 2,
  ACTIVITY_FAIL_QUIET = 3,  // a failure without a message
  ACTIVITY_FAIL_OUT_OF_TIME = 4,
  ACTIVITY_FAIL_AWAY_FROM_VEHICLE = 5,
  ACTIVITY_FAIL_VEHICLE_DESTROYED = 6,
  ACTIVITY_FAIL_VEHICLE_ESCAPED = 7,
  ACTIVITY_FAIL_LEFT_AREA = 8,
  ACTIVITY_FAIL_OUT_OF_AMMO = 9,
  ACTIVITY_FAIL_HOSTAGES_DEAD = 10,
  ACTIVITY_FAIL_BUILDING_DESTROYED = 11,
  ACTIVITY_FAIL_DAMAGE = 12,
};
// The message id of a reason ("MENU_YOU_DIED" .. "ACTIVITY_FAIL_DAMAGE"); null for 0, 3 and any
// value outside 2..12.
const char* activity_fail_message(int32_t reason);

// The popup kinds: the index of the callbacks each requester gives (0, 3, 6 and 7 have none).
constexpr int32_t ACTIVITY_POPUP_KINDS = 10;
constexpr int32_t ACTIVITY_POPUP_RAID_DEFEND = 1;
constexpr int32_t ACTIVITY_POPUP_HOUSE_ARREST = 2;
constexpr int32_t ACTIVITY_POPUP_DELIVERY = 4;
constexpr int32_t ACTIVITY_POPUP_RIDING_SHOTGUN = 5;
constexpr int32_t ACTIVITY_POPUP_AREA_DEFENSE = 8;
constexpr int32_t ACTIVITY_POPUP_RAID_ATTACK = 9;
// The request's modes.
constexpr int32_t ACTIVITY_POPUP_SUCCESS = 1;
constexpr int32_t ACTIVITY_POPUP_FAILURE = 2;

// The result popup request (the HUD shows it while `pending`).
struct activity_result_popup {
  bool pending = false;
  int32_t activity = 0;           // the requester's type
  int32_t kind = 0;               // 0..ACTIVITY_POPUP_KINDS - 1
  int32_t mode = 0;               // ACTIVITY_POPUP_SUCCESS or ACTIVITY_POPUP_FAILURE
  bool option_flag = false;       // the callbacks run only while it is clear
  const char* message = nullptr;  // a failure's reason message; null for a success
};
activity_result_popup& activity_result_popup_get();
// A world starts loading: no request waits.
void activity_result_reset();

// Raises the popup of a failure (the message of the current reason) or of a success (no message)
// for the requester's type and popup kind, and hands it to the interface. False, changing nothing,
// while a request is pending, or for a kind outside 0..9.
bool activity_failure_popup(int32_t type, int32_t kind);
bool activity_success_popup(int32_t type, int32_t kind);

// The callbacks of a popup kind: retry after a failure, retry after a success, continue. A null
// one does nothing.
struct activity_popup_callbacks {
  void (*retry_failure)() = nullptr;
  void (*retry_success)() = nullptr;
  void (*on_continue)() = nullptr;
};
// A kind's callbacks (the types fill their own); false for a kind outside 0..9. The reset puts
// back the framework's: the retries of kinds 1, 2, 4, 5, 8 and 9 (kind 4 after a success too), and
// a continue that ends the requester while the local player is alive.
bool activity_popup_callbacks_set(int32_t kind, const activity_popup_callbacks& callbacks);
void activity_popup_callbacks_reset();

// The popup's answers: the request closes (pending clear, the failure reason back to 0), then,
// while its option flag is clear, the kind's retry (of its mode) or continue runs. False when no
// request is pending.
enum activity_popup_answer : int32_t { ACTIVITY_POPUP_ANSWER_RETRY = 0, ACTIVITY_POPUP_ANSWER_CONTINUE = 1 };
bool activity_popup_answer(int32_t answer);

// The retry shared by the kinds: the node becomes the pending activity node, and the world is
// asked for a checkpoint save with a reload from it (world_checkpoint_request, which refuses while
// the world is busy); the manager starts the activity at the node once the reload is done. False
// for no node.
bool activity_retry_at_node(object_handle node);

// ---- the local player's death ----
// A type's result function, which ends it with a success or a failure (the demolitions master,
// the area defense and the timed delivery have one); null takes it away. False outside 1..16.
using activity_result_fn = void (*)(bool success);
bool activity_result_function_set(int32_t type, activity_result_fn fn);
// The characters report the local player's death (before its morale change): outside a
// multiplayer match and missions, a current modal activity takes it as its failure, reason 2, and
// its result function (when it has one) runs with a failure.
void activity_player_died();
// Whether the last death of the local player was taken by the current activity (it then changes
// no morale).
bool activity_excuses_death();
