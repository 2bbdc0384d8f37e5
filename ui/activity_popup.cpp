/*
 * Keeps the latest activity result request in one shared record and answers it, either from the
 * console command or by a countdown. activity_popup_show fills the record, and
 * activity_popup_frame must then run once a frame to count it down. Both ways of answering go
 * through answer, which closes the popup before passing the choice on.
 */
#include "ui/activity_popup.h"

#include <cstring>

#include "activities/activity_result.h"
#include "base/console.h"
#include "base/message.h"
#include "base/text.h"

namespace {

activity_popup_seen g_seen;

// Answers the request; the popup closes whether or not the activities still waited for it.
bool answer(int32_t choice) {
  g_seen.waiting = false;
  g_seen.frames_left = 0;
  return activity_popup_answer(choice);
}

void popup_command() {
  const char* choice = console_arg(0);
  const bool retry = choice && strcmp(choice, "retry") == 0;
  // The count is tested first, so strcmp is not reached when the argument is missing.
  if (console_arg_count() != 1 || (!retry && strcmp(choice, "continue") != 0)) {
    msg_set("%s", "Usage: activity_popup retry|continue\nAnswers the activity result popup that waits.\n");
    return;
  }
  if (!answer(retry ? ACTIVITY_POPUP_ANSWER_RETRY : ACTIVITY_POPUP_ANSWER_CONTINUE)) {
    msg_set("%s", "activity_popup: no popup waits\n");
    return;
  }
  msg_set("activity_popup: %s\n", choice);
}

}  // namespace

void activity_popup_show(const activity_result_popup* request) {
  if (!request) return;
  // A request that arrives while another waits replaces it and restarts the countdown.
  g_seen.activity = request->activity;
  g_seen.kind = request->kind;
  g_seen.mode = request->mode;
  str_ncopy(g_seen.message, request->message ? request->message : "", sizeof g_seen.message);
  g_seen.waiting = true;
  g_seen.frames_left = ACTIVITY_POPUP_FRAMES;
  ++g_seen.shown;
}

void activity_popup_frame() {
  if (!g_seen.waiting) return;
  // Answered elsewhere: the screen closes.
  if (!activity_result_popup_get().pending) {
    g_seen.waiting = false;
    return;
  }
  // With 30 frames set, the first call leaves 29 and the thirtieth reaches 0 and answers continue.
  if (--g_seen.frames_left > 0) return;
  answer(ACTIVITY_POPUP_ANSWER_CONTINUE);
}

bool activity_popup_console_register() {
  // An existing command counts as success, so repeated calls do not create it twice.
  return console_find("activity_popup") ||
         console_command_create("activity_popup", "activity_popup retry|continue", 0, popup_command);
}

// Returns the live record, not a snapshot: later calls change what the reference shows.
const activity_popup_seen& activity_popup_last() { return g_seen; }
void activity_popup_clear() { g_seen = activity_popup_seen{}; }
