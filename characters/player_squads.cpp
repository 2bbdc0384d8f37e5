#include "characters/player_squads.h"

#include <cstring>

#include "base/message.h"
#include "base/vector.h"
#include "characters/ai_services.h"
#include "characters/character_table.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/script_services.h"
#include "characters/teams.h"
#include "characters/ui_services.h"

namespace {

ally_squad g_squads[2];

constexpr uint32_t MEMBER_FLAGS = NPC_F1_ANNOUNCED | NPC_F1_CAUGHT_UP | NPC_F1_BEHIND_WARNED;

bool is_vip(const npc* n) { return n && n->info && (n->info->flags & CHARACTER_VIP); }

bool full(const ally_squad& s) { return s.count >= (s.capacity < SQUAD_MEMBERS_MAX ? s.capacity : SQUAD_MEMBERS_MAX); }

int member_index(const ally_squad& s, object_handle h) {
  for (int i = 0; i < s.count; ++i)
    if (s.members[i] == h) return i;
  return -1;
}

void remove_member(ally_squad& s, object_handle h) {
  const int at = member_index(s, h);
  if (at < 0) return;
  for (int i = at; i + 1 < s.count; ++i) s.members[i] = s.members[i + 1];
  s.members[--s.count] = OBJECT_HANDLE_NONE;
}

// Recruiting into squad `which`: allied characters into the first, friendly ones into the second.
void add(player* p, npc* member, int which) {
  ally_squad& s = g_squads[which];
  if (!p || !member || !s.exists || full(s)) return;
  const bool accepted = which == 0 ? objects_are_allied(member, p) : objects_are_friendly(member, p);
  if (!accepted) return;
  if (player_squad_has_member(member)) return;
  if (member->ai_info) character_ai_services_get().ai_npc_leave_squad(member->ai_info);
  member->npc_flags[0] |= NPC_F0_IN_PLAYER_SQUAD;
  s.members[s.count++] = member->handle;
  ally_squad_refresh_map_icons(which);
  member->set_team(p->team);
  member->npc_flags[1] &= ~MEMBER_FLAGS;
  character_script_services_get().script_event_joined(member->handle);
}

// The member leaves the squad; a dismissed one also forgets the distance check's marks.
void drop(ally_squad& s, npc* member, bool dismissed) {
  character_ui_services_get().squad_icon_remove(member->handle);
  remove_member(s, member->handle);
  member->npc_flags[0] &= ~NPC_F0_IN_PLAYER_SQUAD;
  character_ai_services_get().awareness_reset(member);
  if (dismissed) member->npc_flags[1] &= ~MEMBER_FLAGS;
}

void remove(player* p, npc* member, int which) {
  if (which < 0 || which > 1) return;
  ally_squad& s = g_squads[which];
  if (!p || !member || !s.exists || member_index(s, member->handle) < 0) return;
  drop(s, member, true);
  if (which == 0) ally_format_message(member, "%s has left your squad.", "An ally");
  if (which == 1 || s.count > 0) ally_squad_refresh_map_icons(which);
}

// One member's distance step; answers whether it was left behind.
struct distance_check {
  float radius_sq;
  bool warning_due = false;
  int announced = 0;
  const npc* announced_member = nullptr;
  bool announced_on_the_way = false;
};

bool check_member(player* p, ally_squad& s, int which, npc* m, distance_check& c) {
  bool left = false;
  if (!character_ai_services_get().rides_with_player(m)) {
    const float d_sq = vector3_length_squared(m->position - p->position);
    uint32_t& flags = m->npc_flags[1];
    const bool vip = is_vip(m);
    if (!(flags & NPC_F1_CAUGHT_UP)) {
      if (d_sq <= SQUAD_CAUGHT_UP_SQ) flags |= NPC_F1_CAUGHT_UP;
    } else if (d_sq < SQUAD_LEFT_BEHIND_SQ || vip) {
      if (d_sq < c.radius_sq || vip) {
        flags &= ~NPC_F1_BEHIND_WARNED;
      } else if (!(flags & NPC_F1_BEHIND_WARNED)) {
        flags |= NPC_F1_BEHIND_WARNED;
        c.warning_due = true;
      }
    } else {
      drop(s, m, false);
      ally_format_message(m, "You have left %s behind.", which == 0 ? "an ally" : "someone");
      left = true;
    }
  }
  if (which == 0 && !(m->npc_flags[1] & NPC_F1_ANNOUNCED)) {
    ++c.announced;
    c.announced_member = m;
    c.announced_on_the_way = !(m->npc_flags[1] & NPC_F1_CAUGHT_UP);
    m->npc_flags[1] |= NPC_F1_ANNOUNCED;
  }
  return left;
}

}  // namespace

ally_squad* player_ally_squad(int which) {
  return which >= 0 && which < 2 && g_squads[which].exists ? &g_squads[which] : nullptr;
}

void player_create_ally_squads() {
  for (ally_squad& s : g_squads) {
    s = ally_squad{};
    s.exists = true;
  }
}

void player_ally_squads_clear() {
  for (ally_squad& s : g_squads) s = ally_squad{};
}

bool player_ally_squad_has_room(const player* p) { return p && g_squads[0].exists && !full(g_squads[0]); }

void player_ally_squad_add(player* p, npc* member) { add(p, member, 0); }
void player_ally_squad_add_second(player* p, npc* member) { add(p, member, 1); }
void player_ally_squad_remove(player* p, npc* member) { remove(p, member, 0); }
void player_ally_squad_remove_second(player* p, npc* member) { remove(p, member, 1); }

void player_ally_died(player* p, npc* member) {
  if (!p || !member) return;
  character_ui_services_get().squad_icon_remove(member->handle);
  ally_format_message(member, "%s has just died!", "An ally");
  if (g_squads[0].count > 0) ally_squad_refresh_map_icons(0);
}

void ally_squad_refresh_map_icons(int which) {
  const ally_squad* s = player_ally_squad(which);
  if (!s) return;
  for (int i = 0; i < s->count; ++i) {
    character_ui_services_get().squad_icon_remove(s->members[i]);
    character_ui_services_get().squad_icon_request(s->members[i]);
  }
}

void player_ally_squad_refresh_icons_second(player*, object_handle character) {
  character_ui_services_get().squad_icon_remove(character);
  if (g_squads[1].count > 0) ally_squad_refresh_map_icons(1);
}

void player_ally_squads_dismiss(player* p) {
  if (!p) return;
  for (int which = 0; which < 2; ++which) {
    while (g_squads[which].count > 0) {
      const object_handle h = g_squads[which].members[g_squads[which].count - 1];
      npc* member = npc_from_handle(h);
      if (!member) {
        remove_member(g_squads[which], h);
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
    if (!g_squads[which].exists) continue;
    if (player_ally_squad_check_distances(p, which)) ally_squad_refresh_map_icons(which);
  }
}

bool player_ally_squad_check_distances(player* p, int which) {
  ally_squad* s = player_ally_squad(which);
  if (!p || !s) return false;
  distance_check c;
  c.radius_sq = (p->player_flags & PLAYER_F_BEHIND_WARNING) ? SQUAD_WARN_STANDING_SQ : SQUAD_WARN_SQ;
  bool left = false;
  for (int i = s->count - 1; i >= 0; --i) {
    npc* m = npc_from_handle(s->members[i]);
    if (m && check_member(p, *s, which, m, c)) left = true;
  }
  if (!c.warning_due) {
    p->player_flags &= ~PLAYER_F_BEHIND_WARNING;
  } else if (!(p->player_flags & PLAYER_F_BEHIND_WARNING)) {
    p->player_flags |= PLAYER_F_BEHIND_WARNING;
    ally_format_message(nullptr, "You are about to leave %s behind.", which == 0 ? "an ally" : "someone");
  }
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
  for (const ally_squad& s : g_squads) {
    for (int i = 0; i < s.count; ++i)
      if (npc* m = npc_from_handle(s.members[i])) character_ai_services_get().squad_replan(m);
  }
}

// MINIMAL: the character entries carry no display name; a VIP is named by its entry's name.
const char* ally_format_message(const npc* member, const char* format, const char* default_name) {
  const char* name = is_vip(member) && member->info->name && member->info->name[0] ? member->info->name : default_name;
  // The formats hold one "%s": the text around it is kept as it stands.
  const char* at = format ? strstr(format, "%s") : nullptr;
  if (!at) {
    msg_set("%s", format ? format : "");
  } else {
    msg_set("%.*s%s%s", static_cast<int>(at - format), format, name, at + 2);
  }
  return thread_scratch_text();
}

bool player_squad_has_member(const npc* member) {
  if (!member) return false;
  for (const ally_squad& s : g_squads)
    if (s.exists && member_index(s, member->handle) >= 0) return true;
  return false;
}
