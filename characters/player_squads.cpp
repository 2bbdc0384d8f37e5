/*
 * Keeps the local player's two ally squads: recruits and drops members, watches how far they fall
 * behind, and posts the messages and map icons that go with it. The add and remove calls share one
 * body and differ by `which`, 0 or 1; the squad is found through the local player's handles.
 * player_ally_squads_update drives the periodic work, and check_member holds the rules for one
 * member. The squad object, the member's npc_flags and the AI's squad record all describe
 * membership, so add and drop change them together.
 */
#include "characters/player_squads.h"

#include <cstring>

#include "base/message.h"
#include "base/vector.h"
#include "characters/ai_services.h"
#include "characters/character_table.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_hooks.h"

namespace {

// The three marks of the distance check, cleared together on joining and on dismissal so that a
// recruit starts unannounced and not yet caught up.
constexpr uint32_t MEMBER_FLAGS = NPC_F1_ANNOUNCED | NPC_F1_CAUGHT_UP | NPC_F1_BEHIND_WARNED;

bool is_vip(const npc* n) { return n && n->info && (n->info->flags & CHARACTER_VIP); }

bool full(const object_squad& s) { return s.member_count >= ALLY_SQUAD_MEMBERS_MAX; }

const char* default_name(int which) { return which == 0 ? "an ally" : "someone"; }

// The member leaves the squad object and the AI record forgets it.
void leave(object_squad* s, npc* member) {
  interface_services_get().squad_icon_remove(member->handle);
  squad_remove_member(s, member->handle);
  squad_object_hooks_get().set_ai_squad(member->handle, OBJECT_HANDLE_NONE);
  character_ai_services_get().awareness_reset(member);
}

// Recruiting into squad `which`: allied characters into the first, friendly ones into the second.
void add(player* p, npc* member, int which) {
  object_squad* s = player_ally_squad(which);
  if (!p || !member || !s || full(*s)) return;
  const bool accepted = which == 0 ? objects_are_allied(member, p) : objects_are_friendly(member, p);
  if (!accepted) return;
  if (player_squad_has_member(member)) return;
  if (member->ai_info) character_ai_services_get().ai_npc_leave_squad(member->ai_info);
  if (!squad_add_member(s, member->handle)) return;
  squad_object_hooks_get().set_ai_squad(member->handle, s->handle);
  member->npc_flags[0] |= NPC_F0_IN_PLAYER_SQUAD;
  ally_squad_refresh_map_icons(which);
  member->set_team(p->team);
  // Marks left from an earlier membership would suppress the joining message and let the member be
  // dropped before it has caught up.
  member->npc_flags[1] &= ~MEMBER_FLAGS;
  script_services_get().script_event_joined(member->handle);
}

// The member leaves the squad; a dismissed one also forgets the distance check's marks.
void drop(object_squad* s, npc* member, bool dismissed) {
  leave(s, member);
  member->npc_flags[0] &= ~NPC_F0_IN_PLAYER_SQUAD;
  if (dismissed) member->npc_flags[1] &= ~MEMBER_FLAGS;
}

void remove(player* p, npc* member, int which) {
  object_squad* s = player_ally_squad(which);
  if (!p || !member || !s || !squad_has_member(s, member->handle)) return;
  drop(s, member, true);
  if (which == 0) ally_format_message(member, "%s has left your squad.", "An ally");
  if (which == 1 || s->member_count > 0) ally_squad_refresh_map_icons(which);
}

// One member's distance step; answers whether it was left behind.
struct distance_check {
  float radius_sq;
  bool warning_due = false;
  int announced = 0;
  const npc* announced_member = nullptr;
  bool announced_on_the_way = false;
};

// Judges a member that has caught up by squared distance, in three zones. With the radius at 100
// m: 80 m (6400) is near enough, at 110 m (12100) the member is marked and warned about, at 130 m
// (16900, over 15625) it is dropped. One who rides with the player skips the distances but can
// still be announced.
bool check_member(player* p, object_squad* s, int which, npc* m, distance_check& c) {
  bool left = false;
  if (!character_ai_services_get().rides_with_player(m)) {
    const float d_sq = vector3_length_squared(m->position - p->position);
    uint32_t& flags = m->npc_flags[1];
    const bool vip = is_vip(m);
    // Until a recruit has once come within 75 m it can't be left behind, so one recruited 200 m
    // away has time to arrive.
    if (!(flags & NPC_F1_CAUGHT_UP)) {
      if (d_sq <= SQUAD_CAUGHT_UP_SQ) flags |= NPC_F1_CAUGHT_UP;
    } else if (d_sq < SQUAD_LEFT_BEHIND_SQ || vip) {
      // A VIP comes here at any distance and loses its mark, so it is neither dropped nor warned
      // about.
      if (d_sq < c.radius_sq || vip) {
        flags &= ~NPC_F1_BEHIND_WARNED;
      } else if (!(flags & NPC_F1_BEHIND_WARNED)) {
        flags |= NPC_F1_BEHIND_WARNED;
        c.warning_due = true;
      }
    } else {
      // Passed as not dismissed so that the announced mark stays: were it cleared, the block below
      // would count the member as a new one in the same pass.
      drop(s, m, false);
      ally_format_message(m, "You have left %s behind.", default_name(which));
      left = true;
    }
  }
  if (which == 0 && !(m->npc_flags[1] & NPC_F1_ANNOUNCED)) {
    ++c.announced;
    c.announced_member = m;
    // Read after the distance step, so a recruit just measured within 75 m counts as joined and
    // one farther off as on the way.
    c.announced_on_the_way = !(m->npc_flags[1] & NPC_F1_CAUGHT_UP);
    m->npc_flags[1] |= NPC_F1_ANNOUNCED;
  }
  return left;
}

}  // namespace

// Null also for any other `which` and when the stored handle no longer resolves to a squad, so
// callers test the result each time.
object_squad* player_ally_squad(int which) {
  const player* p = local_player_get();
  return p && which >= 0 && which < 2 ? squad_from_handle(p->ally_squads[which]) : nullptr;
}

object_handle player_spawn_ally_squad(const squad_definition* definition, player* p) {
  if (!definition || !p) return OBJECT_HANDLE_NONE;
  object_squad* s = squad_get_or_spawn(definition, nullptr, 0, p->position, matrix33{}, p->handle);
  if (!s) return OBJECT_HANDLE_NONE;
  // The spawn record's reserved-spawn flag is not kept: nothing of the population reads it.
  s->squad_flags |= SQUAD_PLAYER_ALLY;
  s->team_override = p->team;
  s->flags_b |= OBJECT_B_WORLD_LEVEL;
  return s->handle;
}

void player_create_ally_squads() {
  player* p = local_player_get();
  if (!p) return;
  squad_definition* definition = nullptr;
  if (!squad_definition_find(PLAYER_ALLY_SQUAD_DEFINITION, &definition)) definition = nullptr;
  // A handle that still resolves is kept, so a repeated call only fills the missing squads.
  for (object_handle& h : p->ally_squads)
    if (!squad_from_handle(h)) h = player_spawn_ally_squad(definition, p);
}

void player_ally_squads_clear() {
  player* p = local_player_get();
  if (!p) return;
  for (object_handle& h : p->ally_squads) {
    object_squad* s = squad_from_handle(h);
    // Forgotten before the destruction, so a lookup made while squad_destroy runs no longer finds
    // the squad through the player.
    h = OBJECT_HANDLE_NONE;
    if (s && !s->is_being_destroyed()) squad_destroy(s);
  }
}

bool player_ally_squads_of(object_handle handle, object_handle out[2]) {
  const player* p = player_from_handle(handle);
  if (!p) return false;
  out[0] = p->ally_squads[0];
  out[1] = p->ally_squads[1];
  return true;
}

void player_ally_member_lost(object_handle handle, int which, object_handle member) {
  player* p = player_from_handle(handle);
  if (!p) return;
  // The second squad needs just the handle for its icons; the first needs the character itself for
  // the death message, and does nothing when the handle no longer resolves.
  if (which == 1) {
    player_ally_squad_refresh_icons_second(p, member);
  } else {
    player_ally_died(p, npc_from_handle(member));
  }
}

bool player_ally_squad_has_room(const player* p) {
  const object_squad* s = player_ally_squad(0);
  return p && s && !full(*s);
}

void player_ally_squad_add(player* p, npc* member) { add(p, member, 0); }
void player_ally_squad_add_second(player* p, npc* member) { add(p, member, 1); }
void player_ally_squad_remove(player* p, npc* member) { remove(p, member, 0); }
void player_ally_squad_remove_second(player* p, npc* member) { remove(p, member, 1); }

void player_ally_died(player* p, npc* member) {
  if (!p || !member) return;
  interface_services_get().squad_icon_remove(member->handle);
  ally_format_message(member, "%s has just died!", "An ally");
  const object_squad* first = player_ally_squad(0);
  if (first && first->member_count > 0) ally_squad_refresh_map_icons(0);
}

void ally_squad_refresh_map_icons(int which) {
  const object_squad* s = player_ally_squad(which);
  if (!s) return;
  for (int i = 0; i < s->member_count; ++i) {
    interface_services_get().squad_icon_remove(s->members[i]);
    interface_services_get().squad_icon_request(s->members[i]);
  }
}

void player_ally_squad_refresh_icons_second(player*, object_handle character) {
  interface_services_get().squad_icon_remove(character);
  const object_squad* second = player_ally_squad(1);
  if (second && second->member_count > 0) ally_squad_refresh_map_icons(1);
}

void player_ally_squads_dismiss(player* p) {
  if (!p) return;
  for (int which = 0; which < 2; ++which) {
    object_squad* s = player_ally_squad(which);
    while (s && s->member_count > 0) {
      // Taken from the end until the count is 0. Each turn has to take a member off the list or
      // the loop would not finish, which is why a handle without a character is removed directly.
      const object_handle h = s->members[s->member_count - 1];
      npc* member = npc_from_handle(h);
      if (!member) {
        squad_remove_member(s, h);
        continue;
      }
      remove(p, member, which);
      if (!(member->npc_flags[1] & NPC_F1_NEVER_RELEASED)) member->npc_flags[2] |= NPC_F2_SQUAD_RELEASED;
    }
  }
}

void player_ally_squads_update(player* p) {
  if (!p) return;
  for (int which = 0; which < 2; ++which) {
    object_squad* s = player_ally_squad(which);
    if (!s) continue;
    // An empty squad waits at the player.
    if (s->member_count == 0) s->set_transform(p->position, matrix33{}, false);
    if (player_ally_squad_check_distances(p, which)) ally_squad_refresh_map_icons(which);
  }
}

bool player_ally_squad_check_distances(player* p, int which) {
  object_squad* s = player_ally_squad(which);
  if (!p || !s) return false;
  distance_check c;
  c.radius_sq = (p->player_flags & PLAYER_F_BEHIND_WARNING) ? SQUAD_WARN_STANDING_SQ : SQUAD_WARN_SQ;
  bool left = false;
  // Runs downwards because check_member can take the current member off the list; the entries
  // still to visit lie below it.
  for (int i = s->member_count - 1; i >= 0; --i) {
    npc* m = npc_from_handle(s->members[i]);
    if (m && check_member(p, s, which, m, c)) left = true;
  }
  if (!c.warning_due) {
    p->player_flags &= ~PLAYER_F_BEHIND_WARNING;
  } else if (!(p->player_flags & PLAYER_F_BEHIND_WARNING)) {
    p->player_flags |= PLAYER_F_BEHIND_WARNING;
    ally_format_message(nullptr, "You are about to leave %s behind.", default_name(which));
  }
  // When two or more recruits are announced in the same pass none is named, yet check_member has
  // marked them all, so no later pass brings it up.
  if (c.announced == 1) {
    if (c.announced_on_the_way) {
      ally_format_message(c.announced_member, "Hold on - %s is on the way!", "an ally");
    } else {
      ally_format_message(c.announced_member, "%s has joined your squad.", "An ally");
    }
  }
  return left;
}

void player_ally_squads_replan(player*) {
  for (int which = 0; which < 2; ++which)
    if (object_squad* s = player_ally_squad(which)) squad_request_member_replan(s);
}

// missing: the character entries' display name; a VIP is named by its entry's name.
const char* ally_format_message(const npc* member, const char* format, const char* default_name) {
  const char* name = is_vip(member) && member->info->name && member->info->name[0] ? member->info->name : default_name;
  // The formats hold one "%s": the text around it is kept as it stands.
  const char* at = format ? strstr(format, "%s") : nullptr;
  if (!at) {
    msg_set("%s", format ? format : "");
  } else {
    // The caller's text is passed as data, not as the format. "Hold on - %s is on the way!" is cut
    // after 10 characters: that prefix, the name, then what follows the two characters of "%s".
    msg_set("%.*s%s%s", static_cast<int>(at - format), format, name, at + 2);
  }
  return thread_scratch_text();
}

bool player_squad_has_member(const npc* member) {
  if (!member) return false;
  for (int which = 0; which < 2; ++which)
    if (squad_has_member(player_ally_squad(which), member->handle)) return true;
  return false;
}
