/*
 * Turns an npc's planner state into readable text for a console command. The command resolves its
 * one argument to a character, has the description written into a fixed buffer and prints it.
 * Lookup and description are separate public functions, so other code can use either without the
 * console; both only read state.
 */
#include "ai/behaviour_state_console.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "ai/goals/goal_console.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "base/console.h"
#include "base/message.h"
#include "base/timestamp.h"
#include "characters/character_table.h"
#include "characters/npc.h"

namespace {

const char* phase_name(int phase) {
  switch (phase) {
    case AI_PHASE_ENTER: return "enter";
    case AI_PHASE_UPDATE: return "update";
    case AI_PHASE_EXIT: return "exit";
    default: return "none";
  }
}

const char* name_of(const ai_action* a) { return a && a->display_name ? a->display_name : "?"; }

void ai_behaviour_command() {
  if (console_current_mode() != console_mode::run || console_arg_count() != 1) {
    msg_set("%s",
            "Usage: ai_behaviour NPC\nThe character's goal, plan, running step, its phase and age (NPC: a handle, "
            "a name or the first of a character type).\n");
    return;
  }
  const npc* n = ai_npc_find_for_console(console_arg(0));
  if (!n) {
    msg_set("ai_behaviour: no non-player character \"%s\"\n", console_arg(0));
    return;
  }
  char text[THREAD_MESSAGE_SIZE];
  if (!ai_behaviour_describe(n, text, sizeof text)) {
    msg_set("ai_behaviour: \"%s\" has no AI\n", console_arg(0));
    return;
  }
  msg_set("%s", text);
}

}  // namespace

npc* ai_npc_find_for_console(const char* word) {
  if (!word || !*word) return nullptr;
  char* end = nullptr;
  const unsigned long number = std::strtoul(word, &end, 0);
  // The number must fill the whole word, so "12abc" goes on to the name searches. Base 0 accepts
  // "0x1F" as 31 and reads a leading 0 as octal. A fully numeric word is settled here, even when
  // its handle finds nobody living.
  if (end && *end == '\0' && end != word) {
    npc* n = npc_from_handle(static_cast<object_handle>(number));
    return n && !n->is_dead() ? n : nullptr;
  }
  if (npc* named = ai_npc_find_by_name(word)) return named;
  for (npc* n = npc_pool_next(nullptr); n; n = npc_pool_next(n))
    if (!n->is_dead() && n->info && n->info->name && strcasecmp(n->info->name, word) == 0) return n;
  return nullptr;
}

bool ai_behaviour_describe(const npc* n, char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  const npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info) return false;
  const ai_planner_state& p = info->planner;
  size_t used = 0;
  auto add = [&](const char* text) {
    const int written = std::snprintf(out + used, size - used, "%s", text);
    // snprintf returns the length it wanted, not what fitted. With 10 bytes left and a
    // 15-character text, `used` grows by 9, leaving one byte for the terminator; later pieces then
    // add nothing and `size - used` never reaches zero.
    if (written > 0)
      used += static_cast<size_t>(written) < size - used ? static_cast<size_t>(written) : size - used - 1;
  };
  char line[128];
  std::snprintf(line, sizeof line, "goal: %s\nplan:", p.current_goal ? p.current_goal->display_name : "none");
  add(line);
  const int steps = ai_plan_length(&p);
  for (int i = 0; i < steps; ++i) {
    add(i ? ", " : " ");
    add(name_of(ai_plan_action_at(&p, i)));
  }
  add(steps == 0 ? " none\n" : "\n");
  if (steps == 0) {
    add("step: none\n");
    return true;
  }
  // An age of -1 ms marks a step whose timer is not set.
  const int32_t age_ms = timestamp_valid(p.step_timer) ? timestamp_time_since(p.step_timer) : -1;
  // Step 0 of the plan is the one reported as running, together with the planner's phase and tick
  // count.
  std::snprintf(line, sizeof line, "step: %s, phase %s, age %d ms (%d ticks)\n", name_of(ai_plan_action_at(&p, 0)),
                phase_name(p.phase), age_ms, p.step_ticks);
  add(line);
  return true;
}

bool ai_behaviour_console_register() {
  return console_find("ai_behaviour") ||
         console_command_create("ai_behaviour", "ai_behaviour NPC: the character's goal, plan and running step", 0,
                                ai_behaviour_command);
}
