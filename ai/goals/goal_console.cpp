/*
 * Lets a developer inspect one character's planning from the console and switch player awareness
 * off for all. The inspection command finds the character by name, has its planner state written
 * into a local buffer and prints that in one message. Both commands answer with usage text unless
 * the console is in run mode, and registration has to happen before either can be typed.
 */
#include "ai/goals/goal_console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "base/console.h"
#include "base/message.h"
#include "characters/npc.h"
#include "world/object_names.h"

namespace {

const char* const STATUS_NAMES[] = {"untried", "satisfied", "refused", "no plan"};

const char* status_name(int status) {
  return status >= 0 && status < static_cast<int>(std::size(STATUS_NAMES)) ? STATUS_NAMES[status] : "?";
}

// Appends to a terminated buffer; a full buffer keeps what fits.
struct text_out {
  char* out;
  size_t size;
  size_t used = 0;
  void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // One byte is kept for the terminator. The formatter returns the length it wanted, not what it
    // wrote, hence the clamp below: with size 10 and used 4, a 20-character piece stores 5, used
    // becomes 9, and later calls stop here.
    if (used + 1 >= size) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out + used, size - used, format, args);
    va_end(args);
    if (n > 0) used = std::min(size - 1, used + static_cast<size_t>(n));
  }
};

void ai_goals_command() {
  if (console_current_mode() != console_mode::run || console_arg_count() < 1) {
    msg_set("Usage: ai_goals NAME\nThe named character's goal candidates, current goal and plan.\n");
    return;
  }
  const npc* n = ai_npc_find_by_name(console_arg(0));
  if (!n) {
    msg_set("No non-player character \"%s\"\n", console_arg(0));
    return;
  }
  char text[THREAD_MESSAGE_SIZE];
  if (!ai_goals_describe(n, text, sizeof text)) {
    msg_set("\"%s\" has no AI\n", console_arg(0));
    return;
  }
  // The text goes in as an argument because a percent sign in a name would otherwise be read as a
  // format.
  msg_set("%s", text);
}

// ai_ignore_player [0|1]: the program-wide switch by which every character leaves the player be
// (switching it on makes them forget the player); no argument switches it on.
void ai_ignore_player_command() {
  const char* arg = console_arg(0);
  if (console_current_mode() != console_mode::run || (arg && strcmp(arg, "0") != 0 && strcmp(arg, "1") != 0)) {
    msg_set("Usage: ai_ignore_player [0|1]\nWhether the characters leave the player be.\n");
    return;
  }
  // A missing argument and "1" both give true; anything but "0" and "1" was turned away above.
  const bool on = !arg || strcmp(arg, "1") == 0;
  ai_set_player_ignored(on);
  msg_set("ai_ignore_player: %d\n", on ? 1 : 0);
}

}  // namespace

npc* ai_npc_find_by_name(const char* name) {
  if (!name || !*name) return nullptr;
  // The comparison is case-sensitive, and when living characters share a name the first in pool
  // order wins.
  for (npc* n = npc_pool_next(nullptr); n; n = npc_pool_next(n))
    if (!n->is_dead() && strcmp(object_get_name(n), name) == 0) return n;
  return nullptr;
}

bool ai_goals_describe(const npc* n, char* out, size_t size) {
  if (!out || size == 0) return false;
  // Terminated before the AI record is checked, so the buffer is readable even when false is
  // returned for want of one.
  out[0] = 0;
  const npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info) return false;
  const ai_planner_state& p = info->planner;
  text_out t{out, size};
  for (int i = 0; i < AI_GOAL_CANDIDATES; ++i) {
    const ai_goal_candidate& c = p.candidates[i];
    // An empty slot is skipped but keeps its number: with the second slot empty the list reads 1,
    // 3, 4, 5.
    if (c.goal) t.add("%d. %s %d %s\n", i + 1, c.goal->display_name, c.priority, status_name(c.status));
  }
  t.add("goal: %s\n", p.current_goal ? p.current_goal->display_name : "none");
  t.add("plan:");
  const int steps = ai_plan_length(&p);
  for (int i = 0; i < steps; ++i) t.add(" %s", ai_plan_action_at(&p, i)->display_name);
  t.add(steps == 0 ? " none\n" : "\n");
  return true;
}

bool ai_goal_console_register() {
  // Each name is looked up before it is created, so a call after a partial failure adds just what
  // is lacking. If the first command can't be created, the second isn't tried.
  return (console_find("ai_goals") ||
          console_command_create("ai_goals", "ai_goals NAME: the character's goal candidates and plan", 0,
                                 ai_goals_command)) &&
         (console_find("ai_ignore_player") ||
          console_command_create("ai_ignore_player", "ai_ignore_player [0|1]: the characters leave the player be",
                                 CONSOLE_SCRIPT_SAFE, ai_ignore_player_command));
}
