/*
 * Provides console commands that make an npc turn and animate, look at something, stop looking or
 * despawn, along with the argument parsers they share. Each command resolves its npc first, then
 * the remaining words, and passes the request to the custom behaviour or despawn code. The outcome
 * is printed as "done" or "refused", so a target that was not found and a request that was turned
 * down read alike.
 */
#include "ai/behaviours/behaviour_console.h"

#include <strings.h>

#include <cstdlib>

#include "ai/behaviours/custom_behaviour.h"
#include "ai/behaviours/despawn.h"
#include "ai/npc_ai_info.h"
#include "base/console.h"
#include "base/message.h"
#include "characters/anim/anim_names.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/object_names.h"
#include "world/world.h"

namespace {

constexpr int32_t ANIMATION_FIRST = 322;
constexpr int32_t ANIMATION_LAST = 982;
constexpr int32_t DEADLINE_MAX_MS = 20000;  // a request's deadline lies at most this far ahead

void turn_and_play_command() {
  const char* usage = "turn_and_play_animation NPC TARGET ACTION";
  npc* n = behaviour_console_npc(usage, 3);
  if (!n) return;
  object* target = behaviour_console_object(console_arg(1));
  const int32_t action = behaviour_console_animation(console_arg(2));
  // The && chain stops early, so an unknown target or animation is refused before its handle or
  // number is used.
  behaviour_console_answer(
      "turn_and_play_animation",
      target && action >= 0 && custom_behaviour_assign(n, CUSTOM_KIND_TURN_AND_ANIMATE, target->handle, action, -1));
}

void look_at_start_command() {
  const char* usage = "human_look_at_start NPC TARGET [ATTENTIVE]";
  npc* n = behaviour_console_npc(usage, 2);
  if (!n) return;
  object* target = behaviour_console_object(console_arg(1));
  long long attentive = 0;
  if (console_arg(2) && !behaviour_console_number(console_arg(2), &attentive)) {
    msg_set("Usage: %s\n", usage);
    return;
  }
  behaviour_console_answer(
      "human_look_at_start",
      target && custom_behaviour_assign(n, CUSTOM_KIND_LOOK_AT, target->handle, attentive != 0 ? 1 : 0, -1));
}

void look_at_stop_command() {
  npc* n = behaviour_console_npc("human_look_at_stop NPC", 1);
  if (!n) return;
  // Checked first so that stopping a look cannot clear some other scripted mode the npc is in;
  // that case answers "refused".
  const bool looking = n->ai_info->scripted_mode == CUSTOM_KIND_LOOK_AT;
  behaviour_console_answer("human_look_at_stop",
                           looking && custom_behaviour_assign(n, CUSTOM_KIND_NONE, OBJECT_HANDLE_NONE, -1, -1));
}

void npc_despawn_command() {
  const char* usage = "npc_despawn NPC [DEADLINE_MS]";
  npc* n = behaviour_console_npc(usage, 1);
  if (!n) return;
  // Stays -1 when no deadline is typed, which a typed value can't produce because negatives are
  // rejected below.
  long long deadline = -1;
  if (console_arg(1) &&
      (!behaviour_console_number(console_arg(1), &deadline) || deadline < 0 || deadline > DEADLINE_MAX_MS)) {
    msg_set("Usage: %s (a deadline of 0 to %d ms)\n", usage, DEADLINE_MAX_MS);
    return;
  }
  behaviour_console_answer("npc_despawn", ai_request_despawn(n, static_cast<int32_t>(deadline), OBJECT_HANDLE_NONE));
}

}  // namespace

bool behaviour_console_number(const char* word, long long* out) {
  if (!word || !*word) return false;
  char* end = nullptr;
  const long long v = std::strtoll(word, &end, 0);
  // The whole word must be a number: "12x" fails and leaves `*out` untouched.
  if (!end || *end) return false;
  *out = v;
  return true;
}

// Prints its own message on every failure, so callers simply return on null. A non-null result has
// an AI record, which look_at_stop_command relies on when it reads ai_info directly.
npc* behaviour_console_npc(const char* usage, int needed, bool spawn) {
  if (console_current_mode() != console_mode::run || console_arg_count() < needed) {
    msg_set("Usage: %s\n", usage);
    return nullptr;
  }
  object* o = behaviour_console_object(console_arg(0));
  // A spawn node spawns its character first.
  if (object_npc_spawn_node* node = spawn ? npc_spawn_node_from_object(o) : nullptr)
    o = object_from_handle(npc_spawn_node_spawn(node));
  npc* n = o ? npc_from_handle(o->handle) : nullptr;
  if (!n || !n->ai_info) msg_set("%s: no non-player character \"%s\"\n", usage, console_arg(0));
  return n && n->ai_info ? n : nullptr;
}

void behaviour_console_answer(const char* name, bool done) { msg_set("%s: %s\n", name, done ? "done" : "refused"); }

object* behaviour_console_object(const char* word) {
  if (!word || !*word) return nullptr;
  if (strcasecmp(word, "player") == 0) return local_player_get();
  world& w = world_main();
  // Names are tried before handles, so an object named "100" hides the object whose handle is 100.
  for (int i = 0; w.objects && i < w.object_count; ++i) {
    object* o = w.objects[i];
    const char* own = o ? object_get_name(o) : nullptr;
    if (own && strcasecmp(own, word) == 0) return o;
  }
  long long handle = 0;
  // The range test comes before the cast, so an oversized number is refused instead of being cut
  // down to some other object's handle.
  if (!behaviour_console_number(word, &handle) || handle < 0 || handle > 0xffffffffll) return nullptr;
  return object_from_handle(static_cast<object_handle>(handle));
}

int32_t behaviour_console_animation(const char* word) {
  long long id = 0;
  // A number is never retried as a name: 322 and 982 are accepted, 321 and 983 give -1.
  if (behaviour_console_number(word, &id))
    return id >= ANIMATION_FIRST && id <= ANIMATION_LAST ? static_cast<int32_t>(id) : -1;
  return anim_action_from_name(word);
}

bool behaviour_console_register() {
  struct command {
    const char* name;
    const char* help;
    console_handler handler;
  };
  static const command commands[] = {
      {"turn_and_play_animation", "turn_and_play_animation NPC TARGET ACTION", turn_and_play_command},
      {"human_look_at_start", "human_look_at_start NPC TARGET [ATTENTIVE]", look_at_start_command},
      {"human_look_at_stop", "human_look_at_stop NPC", look_at_stop_command},
      {"npc_despawn", "npc_despawn NPC [DEADLINE_MS]", npc_despawn_command},
  };
  // Commands that already exist are skipped, so registering twice is harmless. The first failed
  // creation ends the loop with false, and the commands created before it stay registered.
  for (const command& c : commands)
    if (!console_find(c.name) && !console_command_create(c.name, c.help, 0, c.handler)) return false;
  return true;
}
