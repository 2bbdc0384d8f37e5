/*
 * Keeps one result request at a time and routes the player's answer back to the activity that
 * raised it. request() fills the shared g_popup and hands its address to the interface;
 * activity_popup_answer() copies it to g_answering, closes it, then runs the callback chosen by
 * kind and mode, and the default callbacks find their requester in that copy. Default retries end
 * in activity_retry_at_node, the default continue finishes or cancels the requester. A death
 * enters through activity_player_died, which stores the reason before the type's result function
 * runs.
 */
#include "activities/activity_result.h"

#include "activities/activity_manager.h"
#include "activities/ui_services.h"
#include "app/match_state.h"
#include "app/mission_flow.h"
#include "characters/player.h"
#include "world/level/saved_world.h"

namespace {

activity_result_popup g_popup;
// The request being answered, copied before it closes.
activity_result_popup g_answering;
activity_result_fn g_result_functions[ACTIVITY_TYPE_COUNT] = {};

// Indexed by the failure reason, so the order and the null gaps at 0, 1 and 3 must stay: reason 4
// gives "ACTIVITY_FAIL_OUT_OF_TIME".
const char* const FAIL_MESSAGES[] = {
    nullptr,
    nullptr,
    "MENU_YOU_DIED",
    nullptr,
    "ACTIVITY_FAIL_OUT_OF_TIME",
    "ACTIVITY_FAIL_AWAY_FROM_VEH",
    "ACTIVITY_FAIL_VEH_DESTROYED",
    "ACTIVITY_FAIL_VEH_ESCAPED",
    "ACTIVITY_FAIL_LEFT_AREA",
    "ACTIVITY_FAIL_OUT_OF_AMMO",
    "ACTIVITY_FAIL_HOSTAGES_DEAD",
    "ACTIVITY_FAIL_BUILDING_DESTROYED",
    "ACTIVITY_FAIL_DAMAGE",
};
constexpr int32_t FAIL_MESSAGE_COUNT = static_cast<int32_t>(sizeof FAIL_MESSAGES / sizeof FAIL_MESSAGES[0]);

bool kind_valid(int32_t kind) { return kind >= 0 && kind < ACTIVITY_POPUP_KINDS; }

bool request(int32_t type, int32_t kind, int32_t mode, const char* message) {
  if (g_popup.pending || !kind_valid(kind)) return false;
  g_popup.activity = type;
  g_popup.kind = kind;
  g_popup.mode = mode;
  g_popup.option_flag = false;
  g_popup.message = message;
  g_popup.pending = true;
  // The interface receives a pointer to g_popup itself, so every field has to be filled before
  // this call.
  activities_ui_services_get().result_popup_show(&g_popup);
  return true;
}

// The retry of the types with a node of their own: the requester's node.
void retry_requester() {
  const activity_base* a = activity_get(g_answering.activity);
  if (a) activity_retry_at_node(a->s.node);
}

// The raids retry at the node of whichever raid is current or Ready.
// MINIMAL: the activities subsystem: the raid's script timer, which its retry removes first.
void retry_raid() {
  for (int type : {ACTIVITY_RAID_DEFEND, ACTIVITY_RAID_ATTACK}) {
    const activity_base* a = activity_get(type);
    if (a && (activity_is_current(type) || a->s.state == ACTIVITY_STATE_READY)) {
      activity_retry_at_node(a->s.node);
      return;
    }
  }
}

// MINIMAL: the activities subsystem: each type's own continue; the requester ends (a success with
// its finish, a failure with its cancel) while the local player is alive.
void continue_requester() {
  activity_base* a = activity_get(g_answering.activity);
  player* p = local_player_get();
  if (!a || !p || p->is_dead()) return;
  // An activity that reached Wait or Shutdown while the popup was open has already ended; it is
  // not ended a second time.
  if (a->s.state == ACTIVITY_STATE_WAIT || a->s.state == ACTIVITY_STATE_SHUTDOWN) return;
  if (g_answering.mode == ACTIVITY_POPUP_SUCCESS)
    a->finish();
  else
    a->cancel();
}

// The framework's callbacks by kind.
struct callback_table {
  activity_popup_callbacks kinds[ACTIVITY_POPUP_KINDS];
};
// Each row sits at its kind's index and reads: retry after a failure, retry after a success,
// continue. For an empty row the answer closes the request and does nothing more.
constexpr callback_table DEFAULT_CALLBACKS{{
    {},
    {retry_raid, nullptr, continue_requester},       // 1 defensive raid
    {retry_requester, nullptr, continue_requester},  // 2 house arrest
    {},
    {retry_requester, retry_requester, continue_requester},  // 4 timed delivery
    {retry_requester, nullptr, continue_requester},          // 5 riding shotgun
    {},
    {},
    {retry_requester, nullptr, continue_requester},  // 8 area defense
    {retry_raid, nullptr, continue_requester},       // 9 offensive raid
}};
callback_table g_callbacks = DEFAULT_CALLBACKS;

}  // namespace

const char* activity_fail_message(int32_t reason) {
  return reason >= 0 && reason < FAIL_MESSAGE_COUNT ? FAIL_MESSAGES[reason] : nullptr;
}

activity_result_popup& activity_result_popup_get() { return g_popup; }

void activity_result_reset() { g_popup = activity_result_popup{}; }

// The reason is turned into its message here, at request time, so it must be stored before the
// call; the answer later resets it.
bool activity_failure_popup(int32_t type, int32_t kind) {
  return request(type, kind, ACTIVITY_POPUP_FAILURE, activity_fail_message(activity_manager().fail_reason));
}

bool activity_success_popup(int32_t type, int32_t kind) { return request(type, kind, ACTIVITY_POPUP_SUCCESS, nullptr); }

bool activity_popup_callbacks_set(int32_t kind, const activity_popup_callbacks& callbacks) {
  if (!kind_valid(kind)) return false;
  g_callbacks.kinds[kind] = callbacks;
  return true;
}

void activity_popup_callbacks_reset() { g_callbacks = DEFAULT_CALLBACKS; }

bool activity_popup_answer(int32_t answer) {
  if (!g_popup.pending) return false;
  // The copy comes first and pending clears before the callback: a callback may raise a new popup,
  // which request() would refuse while pending is set and which overwrites g_popup.
  g_answering = g_popup;
  g_popup.pending = false;
  activity_manager().fail_reason = ACTIVITY_FAIL_NONE;
  if (g_answering.option_flag) return true;
  const activity_popup_callbacks& c = g_callbacks.kinds[g_answering.kind];
  void (*callback)() = c.on_continue;
  // Any answer other than retry counts as continue.
  if (answer == ACTIVITY_POPUP_ANSWER_RETRY)
    callback = g_answering.mode == ACTIVITY_POPUP_SUCCESS ? c.retry_success : c.retry_failure;
  if (callback) callback();
  return true;
}

bool activity_retry_at_node(object_handle node) {
  if (node == OBJECT_HANDLE_NONE) return false;
  // Set before the checkpoint is asked for, because activity_save writes pending_node into the
  // saved world.
  activity_manager().pending_node = node;
  world_checkpoint_request();
  return true;
}

bool activity_result_function_set(int32_t type, activity_result_fn fn) {
  if (type <= ACTIVITY_NONE || type >= ACTIVITY_TYPE_COUNT) return false;
  g_result_functions[type] = fn;
  return true;
}

void activity_player_died() {
  activity_manager_state& m = activity_manager();
  // Cleared ahead of the early returns, so a death in a match or a mission does not inherit the
  // excuse of an earlier one.
  m.death_excused = false;
  if (multi_match_active() || mission_flow.running_mission >= 0) return;
  const int32_t type = m.current_modal;
  if (!activity_get(type)) return;
  m.fail_reason = ACTIVITY_FAIL_PLAYER_DIED;
  m.death_excused = true;
  // The reason is in place by now for any failure popup this function raises. A type without a
  // function still has the death excused.
  if (activity_result_fn fn = g_result_functions[type]) fn(false);
}

bool activity_excuses_death() { return activity_manager().death_excused; }
