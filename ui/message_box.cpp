/*
 * Passes boxes to the application's message box and answers confirmations from a stored button
 * name, running the callback before message_box_confirm returns.
 */
#include "ui/message_box.h"

#include <cstring>

#include "app/startup.h"
#include "base/message.h"

namespace {

char g_answer[32] = "MENU_ACCEPT";

}  // namespace

void message_box_show(const char* title, const char* text) { app_message_box(title, text); }

void message_box_answer(const char* button) {
  // strncpy writes no terminator when the name has 31 characters or more, so the last byte is set
  // separately.
  std::strncpy(g_answer, button ? button : "", sizeof g_answer - 1);
  g_answer[sizeof g_answer - 1] = 0;
}

bool message_box_confirm(const char* title, const char* text, const char* button0, const char* button1,
                         message_box_result_fn result) {
  if (!title || !result || !button0 || !button1) {
    msg_set("message box: a confirmation needs a title, two buttons and a result callback\n");
    return false;
  }
  message_box_show(title, text ? text : "");
  if (std::strcmp(g_answer, button1) == 0) result(0);
  if (std::strcmp(g_answer, button0) == 0) result(1);
  return true;
}
