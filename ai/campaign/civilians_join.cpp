/*
 * Turns civilians into the player's fighters by three routes that all end in join(): the per-frame
 * update during a fight, a single chance through korrid_join_try, and the reaction to a killing.
 * The update scans the NPCs for enemies aware of the player, picks the nearest attacker and
 * converts the closest eligible civilians until the morale limit is filled. The three routes share
 * g_state, whose joined list counts against that limit, so one route's converts use up the room of
 * the others. Once no fight is found, the update lets the fighters go and arms the calm timer,
 * which holds korrid_join_try back for a while.
 */
#include "ai/campaign/civilians_join.h"

#include <cmath>
#include <iterator>

#include "ai/behaviour_hooks.h"
#include "ai/campaign/alert_level.h"
#include "ai/campaign/campaign_services.h"
#include "ai/campaign/morale_control.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/planner.h"
#include "app/gameflow.h"
#include "app/missions.h"
#include "app/tweak.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "base/random.h"
#include "base/wide_text.h"
#include "characters/human_vehicle.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "world/districts.h"
#include "world/level_objects/squad.h"
#include "world/object.h"

namespace {

// Entry 10 needs a fraction of about 0.995, so the jump from 6 to 12 comes only at practically
// full morale. The largest entry stays below KORRID_JOINED_MAX, so the morale limit is reached
// before the list is full.
constexpr int LIMIT_BY_TENTHS[] = {0, 0, 1, 1, 2, 2, 3, 4, 5, 6, 12};
constexpr int ACTIVITY_DEFENSIVE_RAID = 8;
constexpr int ACTIVITY_OFFENSIVE_RAID = 9;
constexpr float MORALE_TO_ASK = 0.5f;
constexpr float THREAT_STRENGTH = 1.0f;

// The first joined_count entries of the list are distinct handles. A handle may stop resolving
// while it is listed, so the loops that need the character look it up again and accept null.
korrid_assist_state g_state;
korrid_assist_counts g_counts;
float g_conversion_distance = KORRID_CONVERSION_DIST_DEFAULT;

bool holds_in_threats(npc* n, const object* target) {
  return n->ai_info && target && ai_awareness_find_object(&n->ai_info->awareness, target, AI_AW_ENEMY_EXISTS);
}

bool hostile_to_player(const human* h, const player* p) {
  return team_get_attitude(h->team, p->team) == ATTITUDE_HOSTILE;
}

bool joined_has(object_handle h) {
  for (int i = 0; i < g_state.joined_count; ++i)
    if (g_state.joined[i] == h) return true;
  return false;
}

// Joined and left are kept opposite.
void let_go(human* h) {
  // A listed fighter may no longer exist; it then leaves the list without being counted as let go.
  if (!h) return;
  h->ai_marks.flags &= ~HUMAN_AI_JOINED_PLAYER;
  h->ai_marks.flags |= HUMAN_AI_LEFT_PLAYER;
  ++g_counts.let_go;
}

// Only the marks and the list change here; the team stays. Since korrid_can_join asks for
// TEAM_CIVILIAN, a released fighter is no candidate again while it keeps its new team.
void let_everyone_go() {
  for (int i = 0; i < g_state.joined_count; ++i) let_go(human_from_handle(g_state.joined[i]));
  g_state.joined_count = 0;
}

// Draft mode: a dead fighter, or one beyond twice the conversion distance, is let go.
void drop_strays(const player* p) {
  // At the default distance of 60 m a fighter is kept up to and including 120 m; both sides of the
  // test are squared.
  const float reach = 2.0f * g_conversion_distance;
  for (int i = 0; i < g_state.joined_count;) {
    human* h = human_from_handle(g_state.joined[i]);
    if (h && !h->is_dead() && vector3_distance_squared(h->position, p->position) <= reach * reach) {
      ++i;
      continue;
    }
    let_go(h);
    // The last entry fills the gap, so i must not advance here or the moved fighter would go
    // unchecked.
    g_state.joined[i] = g_state.joined[--g_state.joined_count];
  }
}

// The civilian changes sides and turns on the attacker (none: nobody in particular).
bool join(npc* c, human* attacker) {
  if (!c || !c->ai_info) return false;
  // Refusing before anything is changed leaves the civilian as it was. One already listed needs no
  // new slot and passes even when the list is full.
  if (g_state.joined_count >= KORRID_JOINED_MAX && !joined_has(c->handle)) return false;
  c->set_team(TEAM_KORID);
  c->ai_marks.flags &= ~HUMAN_AI_LEFT_PLAYER;
  c->ai_marks.flags |= HUMAN_AI_JOINED_PLAYER | HUMAN_AI_JOINS_COMBAT;
  npc_ai_info* info = c->ai_info;
  // Runs after set_team, so hostility is judged with the convert already on its new side.
  if (attacker && objects_are_hostile(attacker, c)) ai_see_enemy(&info->awareness, attacker, THREAT_STRENGTH, true);
  ai_planner_request_replan(&info->planner);
  const object* leader = ai_get_squad_leader_or_player(info, true);
  // A convert stays in its squad only if somebody else leads it.
  if (!leader || leader == c) ai_leave_squad(c, info);
  // Joining again neither lists nor counts a fighter twice, which would use up morale room for
  // nobody.
  if (!joined_has(c->handle)) {
    g_state.joined[g_state.joined_count++] = c->handle;
    ++g_counts.joined;
  }
  interface_services_get().map_icon_append(c->handle);
  // missing: the characters' fighter appearance, persistent-chase and behaviour bits; the convert
  // keeps its looks and nothing more is cleared.
  return true;
}

// ---- the fight ----

struct fight_scan {
  const player* p;
  bool hostile_aware = false;
  npc* attacker = nullptr;
  // A squared distance, meaningful only once attacker is set.
  float attacker_distance = 0.0f;
};

// Awareness at any distance keeps the fight going, but only an enemy within 50 m becomes the
// attacker. One that knows of the player from 80 m away sets hostile_aware and leaves attacker
// null, and assist() then converts nobody.
void scan_one(npc* n, void* user) {
  fight_scan& s = *static_cast<fight_scan*>(user);
  // A dead body's record keeps no fight going.
  if (!n || n->is_dead() || !n->ai_info || !hostile_to_player(n, s.p) || !holds_in_threats(n, s.p)) return;
  s.hostile_aware = true;
  const float d = vector3_distance_squared(n->position, s.p->position);
  if (d < KORRID_ATTACKER_RANGE * KORRID_ATTACKER_RANGE && (!s.attacker || d < s.attacker_distance)) {
    s.attacker = n;
    s.attacker_distance = d;
  }
}

bool joined_fighter_threatened() {
  for (int i = 0; i < g_state.joined_count; ++i) {
    npc* n = npc_from_handle(g_state.joined[i]);
    if (n && !n->is_dead() && n->ai_info && ai_awareness_count(&n->ai_info->awareness, AI_AW_ENEMY_EXISTS) > 0)
      return true;
  }
  return false;
}

bool raid_running() {
  return activity_services_get().activity_type_running(ACTIVITY_OFFENSIVE_RAID) ||
         activity_services_get().activity_type_running(ACTIVITY_DEFENSIVE_RAID);
}

struct candidate_scan {
  const player* p;
  float reach_squared;
  npc* best = nullptr;
  float best_distance = 0.0f;
};

// Keeps the nearest civilian that may join. The distance tests come first so that the longer
// eligibility check runs only for one that could replace the current best.
void candidate_one(npc* n, void* user) {
  candidate_scan& s = *static_cast<candidate_scan*>(user);
  const float d = vector3_distance_squared(n->position, s.p->position);
  if (d > s.reach_squared || (s.best && d > s.best_distance) || !korrid_can_join(n)) return;
  s.best = n;  // ties: the later
  s.best_distance = d;
}

void show_joined(int count) {
  char16_t text[KORRID_MESSAGE_CAPACITY];
  korrid_assist_message(text, KORRID_MESSAGE_CAPACITY, count);
  interface_services_get().hud_text_message(text);
  ++g_counts.messages;
  g_counts.last_message_count = count;
  // The joining tip is held back while the other tip is still showing; the message above goes out
  // either way.
  if (!interface_services_get().tool_tip_is_active("Korrid_Action_Complete"))
    interface_services_get().tool_tip_request("Korrid_Joined", KORRID_JOINED_TIP_DELAY_MS);
}

void assist(const player* p, npc* attacker) {
  if (raid_running()) return;
  // Outside draft mode a player in a vehicle gets no new fighters. In draft mode the vehicle does
  // not matter, but strays are dropped first so that their places count as room below.
  if (g_state.draft_mode)
    drop_strays(p);
  else if (p->vehicle_handle != OBJECT_HANDLE_NONE)
    return;
  // At morale 0.65 the limit is 3, so with one fighter already joined two more may come. Room can
  // be negative when morale has fallen since they joined; nobody is sent away for that.
  const int room = korrid_join_limit_now() - g_state.joined_count;
  if (room <= 0 || !attacker) return;
  int joined = 0;
  for (int i = 0; i < room; ++i) {
    // Each pass scans afresh: the last convert has left the civilian team, so the next nearest one
    // wins. A failed join ends the loop, because another scan could pick the same civilian again.
    candidate_scan s{p, g_conversion_distance * g_conversion_distance};
    npcs_for_each(candidate_one, &s);
    if (!s.best || !join(s.best, attacker)) break;
    ++joined;
  }
  // The message names those who joined in this call, not the whole list.
  if (joined > 0 && !g_state.draft_mode) show_joined(joined);
}

// ---- the killing ----

struct kill_scan {
  vector3 centre;
  float radius_squared;
  npc* found[KORRID_KILL_CANDIDATES_MAX];
  int count = 0;
};

// Takes the first 20 civilians within the radius in the order of the walk, not the nearest 20.
void kill_candidate(npc* n, void* user) {
  kill_scan& s = *static_cast<kill_scan*>(user);
  // missing: the character table's conversion-forbidden field; every type may convert.
  if (s.count >= KORRID_KILL_CANDIDATES_MAX || n->team != TEAM_CIVILIAN) return;
  if (vector3_distance_squared(n->position, s.centre) <= s.radius_squared) s.found[s.count++] = n;
}

struct converts {
  // Room for 20 candidates plus up to ten squad members for each, 220 in all, so the bound in
  // add() is not reached by the killing hook.
  npc* list[KORRID_KILL_CANDIDATES_MAX + KORRID_KILL_CANDIDATES_MAX * KORRID_SQUAD_SPREAD_MAX];
  int count = 0;
  void add(npc* n) {
    if (count < static_cast<int>(std::size(list))) list[count++] = n;
  }
  int near(const npc* n) const {
    int k = 0;
    for (int i = 0; i < count; ++i)
      if (vector3_distance_squared_xz(list[i]->position, n->position) <=
          KORRID_NEAR_CONVERT_RANGE * KORRID_NEAR_CONVERT_RANGE)
        ++k;
    return k;
  }
};

// A convert's squad as it was before the convert joined (joining may take it out of the squad):
// its size and up to ten other members.
struct squad_before {
  int size = 0;
  object_handle others[KORRID_SQUAD_SPREAD_MAX] = {};
  int other_count = 0;
};

// Must be called before the join, which may take the convert out of the squad and change its
// members. Without an AI record or a squad the size stays 0 and nothing spreads.
squad_before squad_of(const npc* c) {
  squad_before b;
  object_squad* squad = c->ai_info ? squad_from_handle(c->ai_info->squad) : nullptr;
  if (!squad) return b;
  b.size = squad->member_count;
  for (int i = 0; i < squad->member_count && b.other_count < KORRID_SQUAD_SPREAD_MAX; ++i)
    if (squad->members[i] != c->handle) b.others[b.other_count++] = squad->members[i];
  return b;
}

// A convert's squad of three or more follows it.
void spread_to_squad(const squad_before& squad, human* killer, converts& done) {
  // The size includes the convert, so a squad of three has two others to follow it.
  if (squad.size < KORRID_SQUAD_SPREAD_MIN) return;
  for (int i = 0; i < squad.other_count; ++i) {
    npc* m = npc_from_handle(squad.others[i]);
    // The negative chance skips the dice and the asked-once mark, but not the eligibility tests,
    // so the morale limit can still cut the spread short.
    if (m && korrid_join_try(m, killer, -1.0f)) done.add(m);
  }
}

}  // namespace

bool korrid_assist_tweaks_register() {
  static const tweak_variable variables[] = {tweak_of("Max_korrid_conversion_dist", &g_conversion_distance)};
  tweaks_register(variables);
  return true;
}

float korrid_conversion_distance() { return g_conversion_distance; }
void korrid_conversion_distance_set(float metres) { g_conversion_distance = metres; }

korrid_assist_state& korrid_assist_state_get() { return g_state; }
const korrid_assist_counts& korrid_assist_counts_get() { return g_counts; }

void korrid_assist_reset() {
  // The choice between reactions and the killing hook outlives a world load; the rest of the state
  // starts anew.
  const bool by_reaction = g_state.conversion_by_reaction;
  g_state = korrid_assist_state{};
  g_state.conversion_by_reaction = by_reaction;
  timestamp_set(g_state.calm_timer, KORRID_CALM_MS);
  g_counts = korrid_assist_counts{};
}

int korrid_join_limit(float morale_fraction) {
  // The added 0.005 lifts a fraction just short of a tenth: 0.396 gives 4.01, index 4 and a limit
  // of 2, while 0.39 gives 3.95, index 3 and a limit of 1. Values above 1 are clamped to the last
  // entry.
  const int d = static_cast<int>(std::trunc((morale_fraction + 0.005f) * 10.0f));
  if (d < 0) return 0;
  return LIMIT_BY_TENTHS[d < 10 ? d : 10];
}

int korrid_join_limit_now() { return korrid_join_limit(morale_current_fraction()); }

void korrid_assist_update() {
  const profile_zone zone("korrid_assist_update");
  const player* p = local_player_get();
  if (game_is_multiplayer() || !p) return;
  const int level = alert_level_get();
  // The scan runs even when the alert level alone proves a fight, because assist() needs the
  // attacker it finds.
  fight_scan scan{p};
  npcs_for_each(scan_one, &scan);
  const bool fight = (level >= 1 && level <= 3) || joined_fighter_threatened() || scan.hostile_aware;
  if (fight) {
    g_state.in_fight = true;
    // An unset timer marks the fight as running and lets the end of it arm a fresh one.
    g_state.calm_timer = timestamp{};
    if (!g_state.assist_suppressed) assist(p, scan.attacker);
    return;
  }
  g_state.assist_suppressed = false;
  if (g_state.in_fight) {
    g_state.in_fight = false;
    let_everyone_go();
  }
  // Armed only while unset. An elapsed timer is left alone; arming it every quiet frame would keep
  // the calm time from ever running out.
  if (!timestamp_valid(g_state.calm_timer)) timestamp_set(g_state.calm_timer, KORRID_CALM_MS);
}

bool korrid_can_join(human* c) {
  npc* n = ai_npc_of(c);
  if (!n || korrid_join_limit_now() <= g_state.joined_count) return false;
  if ((n->ai_marks.flags & HUMAN_AI_NO_CONVERSION) || n->is_dead() || n->team != TEAM_CIVILIAN) return false;
  const npc_ai_info* info = n->ai_info;
  if (!info || info->scripted_mode != 0 || (n->npc_flags[0] & NPC_F0_THOUGHT_DISABLED)) return false;
  if (object_is_player(ai_get_squad_leader_or_player(info, true)) || npc_in_player_ally_squad(n->handle)) return false;
  // missing: the characters' AI and movement lock bits beyond the disabled thought tested above.
  return n->vehicle_handle == OBJECT_HANDLE_NONE || human_is_vehicle_driver(n);
}

bool korrid_join_try(human* c, human* other, float p) {
  npc* n = ai_npc_of(c);
  if (!n || game_is_multiplayer() || script_services_get().mission_running()) return false;
  if (!activity_services_get().activity_none_active() || alert_level_get() > 0) return false;
  if (timestamp_valid(g_state.calm_timer) && !timestamp_elapsed(g_state.calm_timer)) return false;
  // The mark is set only after the tests of the world's state, so a refusal for a mission, an
  // alert or the calm time does not use up the civilian's one chance. A refusal further down does.
  if (p >= 0.0f) {
    if (n->ai_marks.flags & HUMAN_AI_ASKED_TO_JOIN) return false;
    n->ai_marks.flags |= HUMAN_AI_ASKED_TO_JOIN;
  }
  if (!other || team_get_attitude(other->team, TEAM_VIZ) != ATTITUDE_ALLIED || !korrid_can_join(n)) return false;
  if (p < 0.0f) return join(n, other);
  if (district_morale_fraction(DISTRICT_NONE) < MORALE_TO_ASK) return false;
  // At morale 0.8 and p 0.5 the civilian joins with a chance of 0.4.
  return random_unit_float() < district_morale_fraction(DISTRICT_NONE) * p && join(n, other);
}

int32_t korrid_conversion_on_killing(human* killer, const vector3& centre, float radius, float p) {
  if (g_state.conversion_by_reaction || game_is_multiplayer() || !killer) return 0;
  const float r = district_morale_fraction(DISTRICT_NONE);
  kill_scan scan{centre, radius * radius, {}, 0};
  npcs_for_each(kill_candidate, &scan);
  converts done;
  for (int i = 0; i < scan.count; ++i) {
    npc* c = scan.found[i];
    // With morale 0.6 and p 0.5 the first candidate has a chance of 0.3; two converts within 15 m
    // raise it to 0.8. The morale limit, 3 at that fraction, still caps the result.
    const float chance = r * p + KORRID_NEAR_CONVERT_BONUS * static_cast<float>(done.near(c));
    const squad_before squad = squad_of(c);
    // A candidate already brought in by an earlier convert's squad is refused here because it has
    // left the civilian team, so it is not counted twice.
    if (random_unit_float() > chance || !korrid_join_try(c, killer, -1.0f)) continue;
    done.add(c);
    spread_to_squad(squad, killer, done);
  }
  return done.count;
}

bool korrid_draft_mode_start() {
  if (!script_services_get().mission_running()) {
    msg_set("mission_draft_mode: only while a mission runs");
    return false;
  }
  // The mission flow's request says so too: the console and the mission scripts set both here.
  mission_requests().draft_mode = true;
  g_state.draft_mode = true;
  return true;
}

// The fighters are not released here; that waits for the update that finds the fight over.
void korrid_mission_end() { g_state.draft_mode = false; }

// Holds only within a fight: the next update that finds none clears it, so a call made in quiet
// times does not carry over to a later fight.
void korrid_assist_suppress() { g_state.assist_suppressed = true; }

int korrid_assist_message(char16_t* out, int capacity, int count) {
  if (count == 1)
    return wstring_copy_bounded(out, interface_services_get().character_loc_text_by_name("HM_KORRID_ASSIST", u""),
                                capacity);
  return wide_insert_count(out, capacity, interface_services_get().character_loc_text_by_name("HM_KORRIDS_ASSIST", u""),
                           count);
}
