/*
 * Answers what an NPC's squad wants of it and which place it guards, and limits how many NPCs may
 * attack the local player at once. Squad questions start from the handle in the AI record and go
 * through the squad to its orders and their target. The guard functions share the node handle,
 * position, facing and times in that record, and a node claim must be renewed before its hold
 * timer runs out. Attack requests share one table for all NPCs, which needs
 * ai_attack_slots_new_frame each frame so that the next request drops expired entries and rereads
 * the capacity.
 */
#include "ai/perception/ai_helpers.h"

#include <cmath>

#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/planner/planner.h"
#include "ai/records/npc_ai_fields.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_squads.h"
#include "characters/teams.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/squad.h"
#include "world/object_attach.h"
#include "world/world.h"

namespace {

// A squared distance, compared with horizontal_sq without taking a root.
constexpr float GUARD_POST_RADIUS_SQ = 1.0f;
constexpr float GUARD_POST_HEIGHT = 1.5f;
// missing: the guard nodes' own facing tolerance; 30 degrees stands in.
constexpr float GUARD_FACING_COS = 0.8660254f;
constexpr float HUMAN_KEEP_OUT = 7.0f;
constexpr float OBJECT_KEEP_OUT = 10.0f;

// The entries stay in ascending score order, so an index below the capacity means the NPC may
// attack. The frame starts at 1 and the refreshed mark at 0, so the first request on a new table
// always refreshes it.
struct attack_slot_table {
  ai_attack_slot entries[AI_ATTACK_SLOTS_MAX];
  int count = 0;
  int capacity = 0;
  uint32_t frame = 1;
  uint32_t refreshed = 0;
};
attack_slot_table g_slots;

// The zero vector stands for "no position" in the guard position and the reinforcement spot.
bool is_zero(const vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

float horizontal_sq(const vector3& a, const vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

object* owner_object(const npc_ai_info* info) { return info ? info->owner : nullptr; }

// Height is tested apart from the ground distance, so an NPC one floor above the post is not at
// it. An offset of 0.6 and 0.8 gives 0.36 + 0.64 = 1.0 and still counts, as the radius is
// inclusive.
bool at_post(const object* self, const vector3& post) {
  return self && horizontal_sq(self->position, post) <= GUARD_POST_RADIUS_SQ &&
         std::fabs(self->position.y - post.y) < GUARD_POST_HEIGHT;
}

}  // namespace

// ---- rule B ----
// The attitude table is kept symmetric by its writers, so team_get_attitude gives the first
// team's row.
bool teams_are_allied(int a, int b) { return team_get_attitude(a, b) == 4; }
// The scale is ordered, so an allied team (4) is friendly too, while 2 is neither friendly nor
// unfriendly.
bool teams_are_friendly(int a, int b) { return team_get_attitude(a, b) >= 3; }
bool teams_are_unfriendly(int a, int b) { return team_get_attitude(a, b) <= 1; }

// ---- squads ----

object_squad* ai_get_squad(const npc_ai_info* info) { return info ? squad_from_handle(info->squad) : nullptr; }

const orders* ai_get_squad_orders(const npc_ai_info* info) { return squad_get_orders(ai_get_squad(info)); }

int ai_squad_kind(const npc_ai_info* info) {
  const orders* o = ai_get_squad_orders(info);
  return o ? o->kind : 0;
}

bool ai_squad_kind_is(const npc_ai_info* info, int kind) { return ai_squad_kind(info) == kind; }

object* ai_squad_target(const npc_ai_info* info) {
  const orders* o = ai_get_squad_orders(info);
  return o ? object_from_handle(o->target) : nullptr;
}

object* ai_get_squad_target_object(const npc_ai_info* info) {
  const int kind = ai_squad_kind(info);
  return kind == ORDERS_KIND_DEFEND || kind == ORDERS_KIND_ROADBLOCK ? ai_squad_target(info) : nullptr;
}

// A living handle to a leader wins, and that leader may be the asking NPC itself. Only a defend
// squad falls back to its target, and only when that target is a player.
object* ai_get_squad_leader_or_player(const npc_ai_info* info, bool allow_player) {
  object_squad* s = ai_get_squad(info);
  if (!s) return nullptr;
  if (object* leader = object_from_handle(squad_get_leader(s))) return leader;
  if (!allow_player || ai_squad_kind(info) != ORDERS_KIND_DEFEND) return nullptr;
  object* target = ai_squad_target(info);
  return target && target->type == OBJECT_TYPE_HUMAN && target->subtype == OBJECT_SUBTYPE_PLAYER ? target : nullptr;
}

bool ai_led_by_local_player(const npc* n) {
  const object* leader = n ? ai_get_squad_leader_or_player(n->ai_info, true) : nullptr;
  return leader && leader->handle == local_player_handle();
}

bool ai_follows_leader_or_player(const npc* n) {
  const npc_ai_info* info = n ? n->ai_info : nullptr;
  const object* leader = ai_get_squad_leader_or_player(info, true);
  // An NPC that leads its own squad finds itself here and gets false.
  return leader && leader != n;
}

object* ai_get_squad_convoy(const npc_ai_info* info) {
  return ai_squad_kind(info) == ORDERS_KIND_CONVOY ? squad_get_convoy(ai_get_squad(info)) : nullptr;
}

// Measures from the centre of a human but from the box of other objects, so large buildings keep
// their margin on every side. With a margin of 3 a human's radius is 10, and a point exactly 10 m
// away is not clear.
bool ai_position_clear_of_squad_target(const npc_ai_info* info, const vector3& point, float margin) {
  if (is_zero(point)) return true;
  object* target = ai_get_squad_target_object(info);
  if (!target) return true;
  if (target->type == OBJECT_TYPE_HUMAN) {
    const float r = HUMAN_KEEP_OUT + margin;
    const vector3 d = point - target->position;
    return d.x * d.x + d.y * d.y + d.z * d.z > r * r;
  }
  const float r = OBJECT_KEEP_OUT + margin;
  return object_box_distance_squared(point, target) > r * r;
}

bool ai_guard_spot_allowed(const npc_ai_info* info, const vector3& point) {
  // A zero point counts as clear of the target, so it is refused whenever the squad has a target
  // to defend.
  return !ai_get_squad_target_object(info) || !ai_position_clear_of_squad_target(info, point, 0.0f);
}

void ai_leave_squad(npc* n, npc_ai_info* info) {
  if (!info) return;
  object_squad* s = squad_from_handle(info->squad);
  player* owner = player_from_handle(squad_get_owning_player(s));
  // A player's ally squad is told through its player, who keeps the member's marks.
  if (owner && n) {
    // The player's two ally squads have separate removal calls, so the squad's handle is matched
    // against the second one to choose between them.
    object_handle allies[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
    player_ally_squads_of(owner->handle, allies);
    if (allies[1] == s->handle)
      player_ally_squad_remove_second(owner, n);
    else
      player_ally_squad_remove(owner, n);
  } else if (s && n) {
    squad_remove_member(s, n->handle);
  }
  // Cleared in every case, even when the squad no longer resolves or no NPC was given.
  info->squad = OBJECT_HANDLE_NONE;
}

bool ai_near_squad_anchor(const npc_ai_info* info, float margin) {
  const object* self = owner_object(info);
  const orders* o = ai_get_squad_orders(info);
  if (!self || !o) return false;
  // The radius is tight behind a leader or player and wide otherwise. With the reinforcement
  // margin of 10 it is 15 m or 30 m.
  const float r = (ai_get_squad_leader_or_player(info, true) ? 5.0f : 20.0f) + margin;
  if (object* target = object_from_handle(o->target))
    return object_box_distance_squared(self->position, target) <= r * r;
  // Without a target object the orders' own position is the anchor.
  const vector3 d = self->position - o->position;
  return d.x * d.x + d.y * d.y + d.z * d.z <= r * r;
}

bool ai_reinforcement_spot_valid(npc_ai_info* info) {
  if (!info) return false;
  const orders* o = ai_get_squad_orders(info);
  // A reference into the AI record, so the assignments below change the stored spot.
  vector3& spot = info->reinforcement_spot;
  // The stored spot is compared with where the orders point now. Orders that moved 30 m keep it
  // (900 against 1600), while a move of 41 m (1681) sends the NPC on to the anchor test.
  if (o && !is_zero(spot) && vector3_distance_squared(spot, o->position) <= REINFORCEMENT_SPOT_KEEP_SQUARED)
    return true;
  const human* self = info->owner;
  const object_handle target = self ? self->status.target : OBJECT_HANDLE_NONE;
  if (o && target != OBJECT_HANDLE_NONE && ai_near_squad_anchor(info, REINFORCEMENT_SPOT_ANCHOR_MARGIN) &&
      ai_awareness_find_entry(&info->awareness, target, AI_AW_FIRST_CONTACT)) {
    spot = o->position;
    return true;
  }
  spot = vector3{0.0f, 0.0f, 0.0f};
  return false;
}

bool ai_squad_is_patrolling(const npc_ai_info* info) {
  const int kind = ai_squad_kind(info);
  return ai_get_squad_orders(info) &&
         (kind == ORDERS_KIND_PATROL || kind == ORDERS_KIND_CONVOY || kind == ORDERS_KIND_COURIER);
}

object* ai_squad_patrol(const npc_ai_info* info) { return squad_get_patrol(ai_get_squad(info)); }

bool ai_squad_guards_human(const npc_ai_info* info) {
  const object* target = ai_get_squad_target_object(info);
  return target && target->type == OBJECT_TYPE_HUMAN;
}

// ---- guard nodes ----

guard_node* ai_current_guard_node(const npc_ai_info* info) {
  if (!info) return nullptr;
  guard_node* node = guard_node_from_handle(info->guard_node);
  const object* self = owner_object(info);
  // A claim counts only while the node still names this NPC as holder and the timer runs. An NPC
  // that stops renewing loses the node after AI_GUARD_CLAIM_MS.
  if (!node || !self || (node->guard_flags & GUARD_NODE_DESTROYED) || node->holder != self->handle ||
      timestamp_elapsed(node->hold_timer))
    return nullptr;
  return node;
}

// Takes or renews the claim, and returns true only once the NPC stands at the post and looks the
// right way. False therefore does not mean the claim failed: after the availability test the node
// is already recorded and held.
bool ai_claim_guard_node(guard_node* node, npc_ai_info* info, uint8_t facing) {
  object* self = owner_object(info);
  if (!node || !self || !guard_node_is_available(self->handle, node)) return false;
  // Read before the handle is overwritten, since the steps below compare the old node with the new
  // one.
  const object_handle previous = info->guard_node;
  const guard_node* previous_node = guard_node_from_handle(previous);
  info->guard_node = node->handle;
  info->guard_position = node->position;
  if (!(node->guard_flags & GUARD_NODE_DESTROYED)) {
    node->holder = self->handle;
    timestamp_set(node->hold_timer, AI_GUARD_CLAIM_MS);
  }
  // Renewing the same node keeps the times running, while a different node starts them afresh.
  if (node->handle != previous) {
    info->guard_at_post_time = timestamp{};
    info->guard_facing_time = timestamp{};
  }
  // Moving between nodes of one group does not restart this time. A first claim, a former node
  // that no longer resolves, or another group does.
  if (previous == OBJECT_HANDLE_NONE || !previous_node || previous_node->group != node->group)
    timestamp_set(info->guard_node_change_time, 0);
  if (at_post(self, node->position)) {
    // Set once on arrival, so later renewals do not restart the time at the post.
    if (!timestamp_valid(info->guard_at_post_time)) timestamp_set(info->guard_at_post_time, 0);
  } else {
    info->guard_at_post_time = timestamp{};
  }
  if (facing == AI_GUARD_FACING_KEEP) {
    // A first claim has no earlier facing to keep and starts with index 0.
    if (previous == OBJECT_HANDLE_NONE) info->guard_facing = 0;
  } else {
    info->guard_facing = facing;
    // Naming a facing restarts the facing time on each call. Pass AI_GUARD_FACING_KEEP when
    // renewing if that time should go on counting.
    info->guard_facing_time = timestamp{};
  }
  vector3 direction;
  // Facing is judged only at the post. For unit vectors a dot product of 0.9 (about 26 degrees
  // off) passes and 0.8 (about 37 degrees) does not.
  if (timestamp_valid(info->guard_at_post_time) &&
      guard_node_look_direction(node, static_cast<int8_t>(info->guard_facing), &direction) &&
      self->orientation.forward.x * direction.x + self->orientation.forward.y * direction.y +
              self->orientation.forward.z * direction.z >=
          GUARD_FACING_COS) {
    if (!timestamp_valid(info->guard_facing_time)) timestamp_set(info->guard_facing_time, 0);
    return true;
  }
  info->guard_facing_time = timestamp{};
  return false;
}

void ai_release_guard_node(npc_ai_info* info) {
  if (!info) return;
  const object* self = owner_object(info);
  // The node must be looked up from the stored handle before that handle is cleared below.
  guard_node_release(self ? self->handle : OBJECT_HANDLE_NONE, guard_node_from_handle(info->guard_node));
  info->guard_node = OBJECT_HANDLE_NONE;
  info->guard_position = vector3{0.0f, 0.0f, 0.0f};
}

// A held node is judged first. Without one, the stored guard position counts only under defend
// orders and must lie near what the squad defends.
bool ai_has_guard_position(const npc_ai_info* info) {
  if (!info) return false;
  if (const guard_node* node = ai_current_guard_node(info)) {
    // A node of another object's guard is refused only when the node lies clear of what the
    // squad guards.
    const object* guarded = ai_get_squad_target_object(info);
    if (!guarded || guarded->handle == node->parent_handle) return true;
    return !ai_position_clear_of_squad_target(info, node->position, 0.0f);
  }
  if (ai_squad_kind(info) != ORDERS_KIND_DEFEND || is_zero(info->guard_position)) return false;
  const npc* self = info->owner;
  // Comes before the distance tests, so an NPC of team 3 that knows an enemy's location keeps its
  // position however far the target is.
  if (self && self->team == 3 && ai_awareness_knows_enemy_location(info)) return true;
  const object_squad* s = ai_get_squad(info);
  const object* target = ai_squad_target(info);
  // With no target to measure from, the stored position stands.
  if (!s || !s->definition || !target) return true;
  if (target->type == OBJECT_TYPE_HUMAN) {
    // The limit of 49 is 7 m squared, the same as HUMAN_KEEP_OUT. It follows a moving human, so a
    // position can stop being valid as he walks away.
    const vector3 d = target->position - info->guard_position;
    return d.x * d.x + d.y * d.y + d.z * d.z <= 49.0f;
  }
  // An activity that claims the guard position decides for the squad.
  bool answer = false;
  if (activity_services_get().activity_any_claims(self, info->guard_position, &answer, 0.0f)) return answer;
  // For type 44 the radius is 0, so the position must touch or lie inside the target's box.
  const float r = target->type == 44 ? 0.0f : 10.0f;
  return object_box_distance_squared(info->guard_position, const_cast<object*>(target)) <= r * r;
}

bool ai_npc_at_guard_post(const npc_ai_info* info) { return ai_at_guard_post(info); }
bool ai_npc_in_convoy(const npc_ai_info* info) { return ai_get_squad_convoy(info) != nullptr; }

bool ai_at_guard_post(const npc_ai_info* info) {
  return ai_has_guard_position(info) && at_post(owner_object(info), info->guard_position);
}

namespace {
// Answers -1 without a current node and 0 while the time has not started, so callers can tell "no
// claim" from "not there yet".
int32_t time_since(const npc_ai_info* info, const timestamp& t) {
  if (!ai_current_guard_node(info)) return -1;
  return timestamp_valid(t) ? timestamp_time_since(t) : 0;
}
}  // namespace

int32_t ai_guard_time_at_post(const npc_ai_info* info) { return time_since(info, info->guard_at_post_time); }
int32_t ai_guard_time_facing(const npc_ai_info* info) { return time_since(info, info->guard_facing_time); }
int32_t ai_guard_time_since_node_change(const npc_ai_info* info) {
  return time_since(info, info->guard_node_change_time);
}
uint8_t ai_guard_facing_index(const npc_ai_info* info) {
  return ai_current_guard_node(info) ? info->guard_facing : AI_GUARD_FACING_KEEP;
}

// Swaps a node claim for a bare position. The facing goes to AI_GUARD_FACING_KEEP, which
// guard_facing_index also gives when there is no node.
bool ai_set_guard_position(npc_ai_info* info, const vector3& position) {
  info->guard_node = OBJECT_HANDLE_NONE;
  info->guard_facing = AI_GUARD_FACING_KEEP;
  info->guard_at_post_time = timestamp{};
  info->guard_facing_time = timestamp{};
  info->guard_position = position;
  return true;
}

bool ai_guard_position_if_valid(const npc_ai_info* info, vector3* out) {
  // On false the caller's vector is left untouched.
  if (!ai_has_guard_position(info)) return false;
  *out = info->guard_position;
  return true;
}

void ai_reset_orders(npc_ai_info* info) {
  if (!info) return;
  ai_planner_request_replan(&info->planner);
  // Only the NPC's side is dropped. The node still names it as holder until its timer runs out,
  // unlike after ai_release_guard_node.
  info->guard_node = OBJECT_HANDLE_NONE;
  info->guard_position = vector3{0.0f, 0.0f, 0.0f};
}

// ---- attack slots ----

namespace {

int capacity_for_alert() {
  const ai_tweaks& t = ai_tweaks_get();
  const int level = alert_level();
  if (level <= 0) return t.max_npcs_attacking_player_green;
  if (level == 1) return t.max_npcs_attacking_player_yellow;
  if (level == 2) return t.max_npcs_attacking_player_orange;
  return t.max_npcs_attacking_player_red;
}

// Once a frame: unexpired entries stay in order (held, not scored), the capacity follows the
// alert level.
void refresh_slots() {
  // Further requests in the same frame stop here, so entries are marked as held and unscored just
  // once per frame.
  if (g_slots.refreshed == g_slots.frame) return;
  g_slots.refreshed = g_slots.frame;
  int kept = 0;
  for (int i = 0; i < g_slots.count; ++i) {
    // Compacts in place. This works because kept never passes i, so no unread entry is
    // overwritten.
    ai_attack_slot e = g_slots.entries[i];
    timestamp t{e.expiry};
    if (timestamp_elapsed(t)) continue;
    // Clearing bit 1 lets the entry be scored again this frame. Bit 0 earns the holder bonus, even
    // for an entry whose place was beyond the capacity.
    e.flags = static_cast<uint8_t>((e.flags & ~0x2u) | 0x1u);
    g_slots.entries[kept++] = e;
  }
  g_slots.count = kept;
  g_slots.capacity = capacity_for_alert();
}

int slot_of(object_handle npc) {
  for (int i = 0; i < g_slots.count; ++i)
    if (g_slots.entries[i].npc == npc) return i;
  return -1;
}

// Lower is better. A holder 12 m away with a contact 3 seconds old scores 12 - 6 - 10 = -4 and
// goes ahead of a newcomer at 5 m without contact, who scores 5.
float attack_score(const npc* n, bool holder) {
  const object* player = object_from_handle(local_player_handle());
  float score = 0.0f;
  if (player) {
    const vector3 d = player->position - n->position;
    score = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  }
  if (holder) score -= AI_ATTACK_SLOT_HOLDER_BONUS;
  const int32_t age = ai_awareness_last_contact_age(n->ai_info);
  // The age is -1 when there is no contact, so the lower bound keeps that case from earning the
  // bonus.
  if (age >= 0 && age < AI_ATTACK_SLOT_CONTACT_MS) score -= AI_ATTACK_SLOT_CONTACT_BONUS;
  return score;
}

}  // namespace

// Scores the NPC at most once a frame, moves its entry to its sorted place and answers whether
// that place is within the capacity. Entries that do not ask keep their old score and place until
// they expire.
bool ai_request_attack_slot(npc* n) {
  if (!n) return false;
  refresh_slots();
  int at = slot_of(n->handle);
  // The score stands for the frame, but other requests may have moved the entry since, so the
  // answer can change between two calls.
  if (at >= 0 && (g_slots.entries[at].flags & 0x2u)) return at < g_slots.capacity;
  if (at < 0) {
    // A full table turns newcomers away unscored, however close they are.
    if (g_slots.count >= AI_ATTACK_SLOTS_MAX) return false;
    at = g_slots.count++;
    g_slots.entries[at] = ai_attack_slot{n->handle, 0.0f, -1, 0};
  }
  ai_attack_slot e = g_slots.entries[at];
  e.score = attack_score(n, (e.flags & 0x1u) != 0);
  timestamp expiry;
  timestamp_set(expiry, AI_ATTACK_SLOT_HOLD_MS);
  e.expiry = expiry.value;
  e.flags |= 0x2u;
  // Out of its place, then in again before the first entry with a higher score.
  for (int i = at; i + 1 < g_slots.count; ++i) g_slots.entries[i] = g_slots.entries[i + 1];
  // After the shift the last element is a stale copy, so the search stops one short of the count.
  // Ties go behind earlier entries: a score of 3 among -4, 3 and 9 gets place 2, which a capacity
  // of 2 refuses, though the entry stays in the table.
  int place = 0;
  while (place < g_slots.count - 1 && g_slots.entries[place].score <= e.score) ++place;
  for (int i = g_slots.count - 1; i > place; --i) g_slots.entries[i] = g_slots.entries[i - 1];
  g_slots.entries[place] = e;
  return place < g_slots.capacity;
}

void ai_attack_slots_new_frame() { ++g_slots.frame; }
// Also puts the frame counters back to their starting values, so the next request refreshes. Until
// then the capacity reads 0.
void ai_attack_slots_clear() { g_slots = attack_slot_table{}; }
void ai_attack_slots_reset() { ai_attack_slots_clear(); }
int ai_attack_slot_capacity() { return g_slots.capacity; }
int ai_attack_slot_count() { return g_slots.count; }
const ai_attack_slot* ai_attack_slot_at(int index) {
  return index >= 0 && index < g_slots.count ? &g_slots.entries[index] : nullptr;
}

// ---- casts, rolls and small helpers ----

object_squad* object_squad_from_handle(object_handle handle) { return squad_from_handle(handle); }

bool object_is_null_or_dead(object* o) { return !o || o->is_dead(); }

bool random_percent(int percent) { return percent >= static_cast<int>(random_uint() % 100u); }

void ai_say(human* h, const char* line) {
  const int id = audio_services_get().voice_line_find(line);
  if (id >= 0) human_play_voice_line(id, h, nullptr, nullptr, 3, false, false);
}

bool weapon_info_ammo_is_attack_type(const weapon_info* info) {
  if (!info) return false;
  const int a = info->ammo_type;
  // Types 2 and 3 are the gap in the range from 0 to 7.
  return a == 0 || a == 1 || a == 4 || a == 5 || a == 6 || a == 7;
}

bool attached_navpoints_collect(object* o, navpoint_list* list, navpoint_filter filter, void* user) {
  if (!list) return false;
  // Checking for a full list first keeps a list of capacity 0 from being written to.
  if (!o || list->count >= list->capacity) return list->count >= list->capacity;
  object* child = o->first_child;
  for (int n = object_child_count(o); n > 0 && child; --n, child = child->next_sibling) {
    if (child->type == OBJECT_TYPE_NAVPOINT && (!filter || filter(child, -1, user))) {
      list->items[list->count++] = child;
      // Returning true here ends the walk at every level of the recursion, and no write goes past
      // the capacity.
      if (list->count >= list->capacity) return true;
    }
    if (attached_navpoints_collect(child, list, filter, user)) return true;
  }
  return list->count >= list->capacity;
}

// Takes the first match in list order, not the nearest ally.
npc* lost_target_find_ally(npc* n, const human* target) {
  world& w = world_main();
  if (!n || !n->ai_info || !target || !w.objects) return nullptr;
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < list.count; ++i) {
    npc* p = ai_npc_of(w.objects[list.items[i]]);
    if (!p || p == n || p->is_dead() || !p->ai_info || !objects_are_allied(n, p)) continue;
    if (p->status.target != target->handle) continue;
    if (vector3_distance_squared(n->position, p->position) > ALLY_RANGE * ALLY_RANGE) continue;
    // Skips an ally outside the area the squad defends, so the NPC does not leave its charge to
    // reach him.
    if (ai_position_clear_of_squad_target(n->ai_info, p->position, 0.0f) && ai_get_squad_target_object(n->ai_info))
      continue;
    // Having the same target is not enough: the ally must hold the first contact fact for it.
    if (!ai_awareness_find_entry(&p->ai_info->awareness, target->handle, AI_AW_FIRST_CONTACT)) continue;
    return p;
  }
  return nullptr;
}
