/*
 * Passes one character's knowledge to others nearby in two stages. A post function fills a shout
 * on the stack and queues a copy of it; later can_hear picks the listeners and react hands the
 * news to the installed reactions or to target acquisition. Shouts carry handles instead of
 * pointers, and the handles are resolved again on hearing, because the people concerned can be
 * gone by then. The reaction table and the disturbance timer are shared by all characters.
 */
#include "ai/perception/alert_shouts.h"

#include "ai/perception/awareness.h"
#include "ai/perception/behaviour_counts.h"
#include "ai/perception/perception.h"
#include "ai/perception/target_acquisition.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// The shared disturbance timer: the game time before which no disturbance shout goes out.
timestamp g_disturbance_gate;

// Null for a stale handle and for a human that is not an NPC; the cast is valid only after both
// type tests.
npc* npc_of_handle(object_handle handle) {
  object* o = object_from_handle(handle);
  return o && o->type == OBJECT_TYPE_HUMAN && o->subtype == OBJECT_SUBTYPE_NPC ? static_cast<npc*>(o) : nullptr;
}

human* human_of_handle(object_handle handle) { return human_from_handle(handle); }

void no_disturbance_reaction(ai_awareness*, const alert_shout_fact&) {}
void no_unfriendly_reaction(ai_awareness*, human*) {}
void no_enemy_reaction(ai_awareness*, npc*, human*) {}

// Starts with functions that do nothing, and the install function puts them back for null members,
// so react can call these pointers without testing them.
ai_shout_reactions g_shout_reactions{no_disturbance_reaction, no_unfriendly_reaction, no_enemy_reaction};

// Counts a shout only when a copy was really queued, so dropped shouts do not show in the posted
// count.
template <class T>
bool post(const T& shout) {
  const bool queued = npc_sound_info_queue_copy(shout) != nullptr;
  if (queued) ai_behaviour_count_shout_posted();
  return queued;
}

}  // namespace

// ---- hearing ----

void ai_shout_reactions_install(const ai_shout_reactions& reactions) {
  g_shout_reactions.disturbance_heard =
      reactions.disturbance_heard ? reactions.disturbance_heard : no_disturbance_reaction;
  g_shout_reactions.unfriendly_heard = reactions.unfriendly_heard ? reactions.unfriendly_heard : no_unfriendly_reaction;
  g_shout_reactions.enemy_heard = reactions.enemy_heard ? reactions.enemy_heard : no_enemy_reaction;
}

// ---- the shouts to allies ----

bool alert_shout::can_hear(npc* listener) {
  npc* shouter = npc_of_handle(source);
  return shouter && listener && objects_are_allied(shouter, listener);
}

// The fields are copied by value because the awareness entry may be rewritten or returned to its
// pool before the shout is heard.
alert_shout_disturbance::alert_shout_disturbance(npc* shouter, const ai_awareness_entry* description)
    : alert_shout_disturbance() {
  source = shouter ? shouter->handle : OBJECT_HANDLE_NONE;
  link.owner = this;
  if (!description) return;
  disturbance.handle = description->handle;
  disturbance.position = description->position;
  disturbance.flags = description->flags;
  disturbance.time = description->time;
  disturbance.value = description->value;
  disturbance.kind = description->kind;
  disturbance.object_type = description->object_type;
}

void alert_shout_disturbance::react(npc* listener) {
  ai_behaviour_count_shout_heard();
  if (ai_awareness* a = ai_awareness_of(listener)) g_shout_reactions.disturbance_heard(a, disturbance);
}

void alert_shout_unfriendly::react(npc* listener) {
  ai_behaviour_count_shout_heard();
  ai_awareness* a = ai_awareness_of(listener);
  human* h = human_of_handle(unfriendly);
  if (a && h) g_shout_reactions.unfriendly_heard(a, h);
}

void alert_shout_enemy::react(npc* listener) {
  ai_behaviour_count_shout_heard();
  ai_awareness* a = ai_awareness_of(listener);
  human* h = human_of_handle(enemy);
  // Only the enemy is required here. The shouter is passed on untested and is null when its handle
  // no longer resolves to an NPC.
  if (a && h) g_shout_reactions.enemy_heard(a, npc_of_handle(source), h);
}

void alert_shout_corpse::react(npc* listener) {
  ai_behaviour_count_shout_heard();
  ai_awareness* a = ai_awareness_of(listener);
  human* c = human_of_handle(corpse);
  human* s = human_of_handle(suspect);
  if (a && c && s) ai_react_corpse_shout(a, c, s);
}

// ---- the threaten shout ----

void alert_shout_threaten::broadcast(int sound) {
  npc_sound_info::broadcast(sound);
  // Has to follow the base broadcast: the threatened human can be among the listeners, whose
  // reaction sets the same timer, and the 10000 ms written here must be the value that stays.
  if (human* h = human_of_handle(source)) timestamp_set(h->ai_marks.threat_timer, ALERT_SHOUT_THREAT_MS);
}

void alert_shout_threaten::react(npc* listener) {
  ai_behaviour_count_shout_heard();
  if (ai_awareness* a = ai_awareness_of(listener)) ai_note_unfriendly(a, npc_of_handle(soldier));
}

// The reverse of the ally shouts: the test is made against the soldier, not the shouter, and
// nobody hears the shout once the soldier's handle is stale.
bool alert_shout_threaten::can_hear(npc* listener) {
  npc* threatener = npc_of_handle(soldier);
  return threatener && listener && objects_are_unfriendly(threatener, listener);
}

// ---- posting ----

bool alert_shout_threaten_post(human* threatened, object_handle soldier) {
  if (!threatened) return false;
  alert_shout_threaten s;
  s.source = threatened->handle;
  s.soldier = soldier;
  return post(s);
}

bool alert_shout_corpse_post(npc* shouter, object_handle corpse, object_handle suspect) {
  if (!shouter) return false;
  alert_shout_corpse s;
  s.source = shouter->handle;
  s.corpse = corpse;
  s.suspect = suspect;
  return post(s);
}

bool alert_shout_enemy_post(npc* shouter, object_handle enemy) {
  if (!shouter) return false;
  alert_shout_enemy s;
  s.source = shouter->handle;
  s.enemy = enemy;
  return post(s);
}

bool alert_shout_unfriendly_post(npc* shouter, object_handle unfriendly) {
  if (!shouter) return false;
  alert_shout_unfriendly s;
  s.source = shouter->handle;
  s.unfriendly = unfriendly;
  return post(s);
}

bool alert_shout_disturbance_post(npc* shouter, const ai_awareness_entry* description) {
  if (!shouter) return false;
  // The shouts of the disturbance look run on the main thread; the gate is the game clock's.
  if (timestamp_valid(g_disturbance_gate) && !timestamp_elapsed(g_disturbance_gate)) return false;
  // The gap starts before the post, so a shout dropped by a full queue still uses up its turn. A
  // null shouter has returned earlier and leaves the timer alone.
  timestamp_set_random(g_disturbance_gate, ALERT_SHOUT_DISTURBANCE_GAP_MIN_MS, ALERT_SHOUT_DISTURBANCE_GAP_MAX_MS);
  return post(alert_shout_disturbance(shouter, description));
}

// An unset timer fails the timestamp_valid test in the post function, so the next disturbance
// shout passes at once.
void alert_shout_disturbance_timer_reset() { g_disturbance_gate = timestamp{}; }
