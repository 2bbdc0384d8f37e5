// `npc_chase NPC TARGET`: the character chases the target (a character's name or handle, or
// "player") as its assigned chase target.
#include <cstdlib>
#include <cstring>

#include "ai/goals/goal_console.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/vehicle_actions/chase.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "base/console.h"
#include "base/message.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "world/object.h"

namespace {

// Turns the `npc_chase` console order into a chase. The command handler passes its two words to
// npc_chase, which finds the chaser by name or handle and the target by those or as "player". It
// then marks the chaser's AI data so that chase_target_of picks the scripted target. The replan
// request comes last, once the flag, the target and the awareness entries are in place.
human* chase_target_named(const char* name) {
  if (!name || !*name) return nullptr;
  if (std::strcmp(name, "player") == 0) return local_player_get();
  if (npc* n = ai_npc_find_by_name(name)) return n;
  char* end = nullptr;
  const unsigned long handle = std::strtoul(name, &end, 0);
  return end && *end == '\0' ? human_from_handle(static_cast<object_handle>(handle)) : nullptr;
}

npc* chaser_named(const char* name) {
  npc* n = ai_npc_find_by_name(name);
  if (!n && name && *name) {
    char* end = nullptr;
    const unsigned long handle = std::strtoul(name, &end, 0);
    if (end && *end == '\0') n = npc_from_handle(static_cast<object_handle>(handle));
  }
  // A character with no AI data counts as not found, because npc_chase writes through ai_info
  // without testing it again.
  return n && n->ai_info ? n : nullptr;
}

void npc_chase_command() {
  if (console_current_mode() != console_mode::run || console_arg_count() < 2) {
    msg_set("Usage: npc_chase NPC TARGET\nThe character chases the target (a character or \"player\").\n");
    return;
  }
  if (npc_chase(console_arg(0), console_arg(1))) msg_set("%s chases %s\n", console_arg(0), console_arg(1));
}

}  // namespace

bool npc_chase(const char* chaser, const char* target_name) {
  npc* n = chaser_named(chaser);
  if (!n) {
    msg_set("No non-player character \"%s\" with an AI\n", chaser ? chaser : "");
    return false;
  }
  human* target = chase_target_named(target_name);
  // A character told to chase itself is refused like a dead or unknown one, before any state is
  // written.
  if (!target || target == n || target->is_dead()) {
    msg_set("No living character \"%s\" to chase\n", target_name ? target_name : "");
    return false;
  }
  npc_vehicle_flag_set(n, VCF_ASSIGNED_TARGET, true);
  n->ai_info->vehicle_task.scripted_chase_target = target->handle;
  n->status.target = target->handle;
  ai_awareness* a = &n->ai_info->awareness;
  // Entries are added just for kinds not yet held for this target, so repeating the order piles up
  // no duplicates.
  for (const int kind : {AI_AW_ENEMY_EXISTS, AI_AW_FIRST_CONTACT})
    if (!ai_awareness_find_object(a, target, kind))
      ai_awareness_new_entry(a, target->handle, kind, OBJECT_TYPE_HUMAN, target->position, 1.0f, 0);
  npc_ask_replan(n);
  return true;
}

bool chase_console_register() {
  // A command already registered counts as success, so a second call does not create it again.
  return console_find("npc_chase") ||
         console_command_create("npc_chase", "npc_chase NPC TARGET: the character chases the target", 0,
                                npc_chase_command);
}
