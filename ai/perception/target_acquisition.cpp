/*
 * Detects other humans for one character and decides whom it fights. The sensing pass sorts
 * living, active humans by attitude: friends are noted by distance, while hostile and some
 * unfriendly ones must pass a view test and then a line-of-sight check whose answer is picked up
 * on a later pass. Sightings become facts in the awareness record, climbing from unfriendly or
 * suspected to located, and a located enemy is weighed against the current target. Further steps
 * keep that target valid, queue riders for a building search and predict the target's movement
 * from track samples. The fact lists, the target handle and the fire line are the shared state.
 */
#include "ai/perception/target_acquisition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/los_table.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "ai/records/npc_ai_fields.h"
#include "characters/character_services.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_damage.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "physics/casts.h"
#include "physics/vehicle_contact.h"
#include "services/script_services.h"
#include "weapons/item.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"
#include "world/level_objects/restricted_area.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// Degrees to radians: the view tweaks are in degrees, while the angle tests compare against atan2
// results.
constexpr float DEG = 0.017453f;
constexpr float INF = std::numeric_limits<float>::infinity();
// Squares of 50 and 100, so the ally range tests compare squared distances and need no root.
constexpr float ALLY_RANGE_SQ = 2500.0f;
constexpr float TURRET_ALLY_RANGE_SQ = 10000.0f;
constexpr int32_t BLOCKING_MS = 1500;
constexpr int32_t REFRESH_MS = 1000;
constexpr int32_t REPLAN_AFTER_MS = 1800;
constexpr int32_t SQUAD_TARGET_REWRITE_MS = 20000;
constexpr int32_t FIRST_CONTACT_KEEP_MS = 1001;
constexpr int32_t UNFRIENDLY_REPLAN_MS = 15000;
constexpr float UNFRIENDLY_FAR_VALUE = 20.0f;  // beyond the near band
constexpr float SUSPECT_PROMOTE_RANGE = 10.0f;
constexpr float DESIGNATED_VALUE = 20.0f;
constexpr uint8_t VEHICLE_SUBTYPE_SCOPED = 5;
constexpr int32_t TRACK_FRESH_MS = 5001;
constexpr float TRACK_RAY_RAISE = 0.8f;
constexpr uint32_t REACTION_FIRST_SIGHT = 0x40;

// Characters waiting for a building search, shared by all of them. The first
// g_building_queue_count slots are live and hold no handle twice; removal moves the last one into
// the freed slot, so the order is not first come, first served.
int g_building_queue_count = 0;
object_handle g_building_queue[AI_BUILDING_QUEUE_MAX];

float dist(const vector3& a, const vector3& b) { return vector3_length(a - b); }
float dist_sq(const vector3& a, const vector3& b) {
  const vector3 d = a - b;
  return vector3_dot(d, d);
}

bool is_local_player(const human* h) {
  const player* p = local_player_get();
  return h && p && h->handle == p->handle;
}

// Folds "no such human" and "dead" into one null, so a caller that got a pointer needs no further
// life test.
human* living(object_handle handle) {
  human* h = human_from_handle(handle);
  return h && !h->is_dead() ? h : nullptr;
}

ai_awareness_entry* entry(const ai_awareness* a, const human* h, int kind) {
  return h ? ai_awareness_find_entry(a, h->handle, kind) : nullptr;
}

// True when the fact leads the list of its kind. Replans hang on this, so that a change further
// down the list does not disturb the running plan.
bool heads(const ai_awareness* a, const ai_awareness_entry* e, int kind) {
  return e && ai_awareness_head(a, kind) == e;
}

void replan(ai_awareness* a) {
  if (a->owner) ai_planner_request_replan(&a->owner->planner);
}

float fov_low() { return ai_tweaks_get().ai_fov_length_low; }

// 10 x distance over the low view range (an unset range scores every distance as far).
float band_score(float d) { return fov_low() > 0.0f ? 10.0f * d / fov_low() : INF; }

bool mission_runs() { return script_services_get().mission_running(); }

// Protection is lifted while a mission runs, so the same character can be refused as a target now
// and accepted later.
bool protected_now(const human* h) { return human_is_protected_character(h) && !mission_runs(); }

// missing: truces between teams (the world's truce state); none holds.
bool truce_holds(const human*) { return false; }

bool yaw_pitch_inside(const vector3& local, float fov_h, float fov_v, float widen) {
  const float yaw = std::fabs(std::atan2(local.x, local.z)) - widen;
  const float pitch = std::fabs(std::atan2(local.y, local.z)) - widen;
  return yaw <= fov_h * 0.5f && pitch <= fov_v * 0.5f;
}

bool rides_real_seat(const human* h) {
  return h && h->vehicle_handle != OBJECT_HANDLE_NONE && character_vehicle_services_get().rides_real_seat(h);
}

bool has_weapon(const human* h) { return human_get_weapon(h) != nullptr; }

// A special case for the local player in a walker within the tweak distance: it overrides the
// ordinary comparison in ai_prefer_target and counts as armed and threatening.
bool player_in_walker_near(const ai_awareness* a, const human* h) {
  if (!is_local_player(h)) return false;
  const object* v = object_from_handle(h->vehicle_handle);
  if (!v || v->type != OBJECT_TYPE_VEHICLE || v->subtype != VEHICLE_SUBTYPE_WALKER) return false;
  return dist(h->position, a->npc->position) <= ai_tweaks_get().ai_target_player_in_walker_dist;
}

// The local player counts as armed even with empty hands, so an armed rival does not win on this
// criterion alone.
bool counts_armed(const ai_awareness* a, const human* h) {
  return player_in_walker_near(a, h) || (h->ai_marks.flags & HUMAN_AI_COUNTS_AS_ARMED) || is_local_player(h) ||
         has_weapon(h);
}

// Caches the line from the character to its target for ai_note_ally. The object is cleared first
// and set last; after an early return the direction and length may be from an earlier call, so
// readers must test fire_line_object before using them.
void compute_fire_line(ai_awareness* a) {
  a->fire_line_object = nullptr;
  const int state = a->look.look_state;
  if (!human_action_timer_running(a->npc)) return;
  if (state != AI_LOOK_OBJECT && state != AI_LOOK_OBJECT_AIMING && state != AI_LOOK_WATCH_TARGET) return;
  object* target = ai_awareness_current_target(a);
  if (!target) return;
  const vector3 d = target->position - a->npc->position;
  const float length = vector3_length(d);
  // The zone in which allies can block stops short of the target. At 10 m it reaches min(8.5, 6) =
  // 6 m, at 3 m min(1.5, 1.8) = 1.5 m; below 2 m of distance the result is under 0.5 and no line
  // is kept.
  const float r = std::min(length - 1.5f, 0.6f * length);
  if (r < 0.5f || length <= 0.0f) return;
  a->fire_line_object = target;
  a->fire_line_dir = d * (1.0f / length);
  a->fire_line_dist = length;
  a->fire_line_radius_sq = r * r;
}

// Empties the three ally and friendly kinds and starts the next interval, doubled for slow
// awareness. A true result makes sense_one note friends again in this same pass; without that the
// emptied lists would stay empty until the next refresh.
bool refresh(ai_awareness* a) {
  if (!timestamp_elapsed(a->next_refresh_time)) return false;
  ai_awareness_clear_kind(a, AI_AW_CLOSEST_ALLY);
  ai_awareness_clear_kind(a, AI_AW_CLOSEST_FRIENDLY);
  ai_awareness_clear_kind(a, AI_AW_ALLY_ON_TURRET);
  timestamp_set(a->last_refresh_time, 0);
  const bool slow = a->owner && (a->owner->flags & AI_INFO_SLOW_AWARENESS);
  timestamp_set(a->next_refresh_time, slow ? 2 * REFRESH_MS : REFRESH_MS);
  // Must come before the humans are walked, because ai_note_ally tests allies against this line.
  compute_fire_line(a);
  return true;
}

// Decides whether unfriendly humans other than the local player get a sight check, which keeps
// line-of-sight requests down. A civilian stops such checks once ai_civilian_danger_found reports
// a danger.
bool thorough_search(const ai_awareness* a) {
  if (a->npc->team == TEAM_CIVILIAN) return !ai_civilian_danger_found(a);
  // A character without a located enemy, or one that terrorizes, looks at every unfriendly human.
  if (ai_awareness_count(a, AI_AW_ENEMY_LOCATION) == 0) return true;
  const ai_action* step = a->npc->ai_info ? ai_plan_action_at(&a->npc->ai_info->planner, 0) : nullptr;
  return step && step->display_name && strcmp(step->display_name, "terrorize") == 0;
}

void sense_one(ai_awareness* a, human* h, const ai_view_frame_record& frame, bool refreshed, bool thorough) {
  // The current target takes the hostile path whatever its attitude now is, so its facts keep
  // being updated until ai_target_upkeep drops it.
  const bool is_target = h->handle == a->npc->status.target;
  const int r = ai_relation_to(a, h, true);
  if (r != ATTITUDE_HOSTILE && !is_target) {
    // Friends and neutrals are handled on refresh passes alone, since their lists are rebuilt only
    // then; the local player is the exception and is handled on every pass.
    if (!refreshed && !is_local_player(h)) return;
    if (r == ATTITUDE_ALLIED)
      ai_note_ally(a, h);
    else if (r == ATTITUDE_FRIENDLY)
      ai_note_friendly(a, h);
    else if (r == ATTITUDE_UNFRIENDLY && (thorough || is_local_player(h)))
      ai_sense_unfriendly(a, h, frame);
    return;
  }
  ai_sense_hostile(a, h, frame);
}

// Takes over the squad's designated target as a weak hint. Lower values mean firmer knowledge: a
// sighting is 1, this hint is 20.
void designated_target(ai_awareness* a) {
  object_handle handle = OBJECT_HANDLE_NONE;
  vector3 point;
  if (!ai_squad_designated_target(a, &handle, &point)) return;
  human* h = living(handle);
  if (!h) return;
  ai_awareness_entry* e = entry(a, h, AI_AW_ENEMY_EXISTS);
  // The character already knows better than the hint, so its own value and flags stay. The squad's
  // point replaces the position only once the fact is 20 seconds old.
  if (e && e->value < DESIGNATED_VALUE) {
    if (timestamp_time_since(e->time) >= SQUAD_TARGET_REWRITE_MS)
      ai_awareness_update_entry(a, e, point, e->value, e->flags, AI_AW_WRITE);
    return;
  }
  ai_awareness_note_object_at(a, h, point, AI_AW_ENEMY_EXISTS, DESIGNATED_VALUE, ai_engaged_flag(a) | AI_AW_F_SUSPECTED,
                              AI_AW_WRITE);
}

// Ends a beatdown when its target is dead or no longer listed as unfriendly. Promotion to enemy
// removes the unfriendly fact, so it ends the beatdown too. One entry, the head, is checked per
// call.
void beatdown_check(ai_awareness* a) {
  ai_awareness_entry* b = ai_awareness_head(a, AI_AW_BEATDOWN_TARGET);
  if (!b) return;
  human* h = living(b->handle);
  if (!h || !ai_awareness_find_entry(a, b->handle, AI_AW_UNFRIENDLY)) ai_awareness_remove_entry(a, b);
}

using react_fn = bool (*)(ai_awareness*, human*, bool);

// Sight in two stages. Outside the view, the reaction hears "not seen" and a pending line check is
// cancelled. Inside it, a finished check decides through bit 0 of its flags. With no answer yet,
// one is requested and no reaction runs, so the facts stay as they are until a later pass finds
// the result.
bool sense_sight(ai_awareness* a, human* h, const ai_view_frame_record& frame, react_fn react) {
  if (!ai_can_see_human(a, h, frame)) {
    react(a, h, false);
    ai_los_cancel(a->npc->handle, h->handle);
    return false;
  }
  ai_los_result result;
  if (ai_los_result_find(a->npc->handle, h->handle, &result)) return react(a, h, (result.flags & 1) != 0);
  // Civilians queue at low priority, leaving the line checks of the other teams ahead of theirs.
  ai_los_request(a->npc->handle, h->handle, a->npc->team == TEAM_CIVILIAN ? AI_LOS_LOW : AI_LOS_HIGH);
  return false;
}

// Writes "enemy exists" for h (a creation, or a rewrite after 50 ms) with the value given.
ai_awareness_entry* write_enemy_exists(ai_awareness* a, human* h, ai_awareness_entry* e0, float value, uint32_t flags) {
  if (!e0) return ai_awareness_note_object(a, h, AI_AW_ENEMY_EXISTS, value, flags, AI_AW_WRITE);
  if (timestamp_time_since(e0->time) >= AI_AW_MODE_1_MS)
    ai_awareness_update_entry(a, e0, h->position, value, flags, AI_AW_WRITE);
  return e0;
}

vector3 contact_position(const ai_awareness* a, const human* h, const vector3& fallback) {
  vector3 p;
  return ai_los_result_position(h->handle, a->npc->handle, &p) ? p : fallback;
}

bool first_contacts_empty(const ai_awareness* a) { return ai_awareness_count(a, AI_AW_FIRST_CONTACT) == 0; }

// An "enemy location" entry that is invalid (no living human, a truce) goes through the forget
// operation; protected humans are skipped while no mission runs.
human* valid_candidate(ai_awareness* a, ai_awareness_entry* e) {
  human* h = living(e->handle);
  if (!h || truce_holds(h)) {
    ai_awareness_forget_enemy(a, e->handle, nullptr);
    return nullptr;
  }
  return protected_now(h) ? nullptr : h;
}

// Picks among located enemies. The first one that is both armed and known as a target wins at
// once; otherwise armed beats unarmed, then known beats unknown, and ties keep the earlier entry.
// With an unarmed known enemy listed before an armed unknown one, the armed one is chosen.
human* choose_located(ai_awareness* a) {
  human* best = nullptr;
  bool best_armed = false, best_known = false;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_ENEMY_LOCATION); e;) {
    // The next entry is fetched first because valid_candidate may forget this enemy, and the entry
    // in hand can then no longer be followed.
    ai_awareness_entry* next = ai_awareness_next_entry(a, e);
    human* h = valid_candidate(a, e);
    e = next;
    if (!h) continue;
    const bool known = ai_awareness_has_target(a, h->handle);
    const bool armed = has_weapon(h);
    // missing: the Vururedo's melee weapons against riders told apart; nobody is blocked.
    if (known && armed) return h;
    if (!best || (armed && !best_armed) || (armed == best_armed && known && !best_known)) {
      best = h;
      best_armed = armed;
      best_known = known;
    }
  }
  return best;
}

// The fallback when nobody is located: the first valid suspected enemy in list order, with no
// comparison of weapons or distance.
human* choose_suspected(ai_awareness* a) {
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_ENEMY_EXISTS); e;) {
    ai_awareness_entry* next = ai_awareness_next_entry(a, e);
    human* h = valid_candidate(a, e);
    if (h) return h;
    e = next;
  }
  return nullptr;
}

// The one place where a challenger or a fresh choice becomes the target. The building belonged to
// the old target and is reset after the new handle is in place; target_changed removes the 2 m
// advantage that ai_prefer_target otherwise gives the holder.
void take_target(ai_awareness* a, human* h) {
  a->npc->status.target = h->handle;
  ai_target_building_reset(a->npc);
  a->target_changed = true;
}

// 1 when c wins on the criterion, -1 when t does, 0 when both or neither have it.
int criterion(bool c, bool t) { return c == t ? 0 : (c ? 1 : -1); }

const ai_awareness_query PREFER_QUERIES[3] = {
    {AI_AW_FIRST_CONTACT, OBJECT_HANDLE_NONE, -1, 0, 0, 0},
    {AI_AW_DAMAGE_TAKEN, OBJECT_HANDLE_NONE, 1500, 0, 0, 0},
    {AI_AW_SHOULD_ENGAGE_ENEMY, OBJECT_HANDLE_NONE, 5000, 0, 0, 0},
};

bool threatens(const ai_awareness* a, const human* h) {
  return player_in_walker_near(a, h) || ai_human_threatens(a, h);
}

// A handle already waiting reports success without a second slot. When the queue is full the
// request is dropped and false returned.
bool queue_building_search(object_handle handle) {
  for (int i = 0; i < g_building_queue_count; ++i)
    if (g_building_queue[i] == handle) return true;
  if (g_building_queue_count >= AI_BUILDING_QUEUE_MAX) return false;
  g_building_queue[g_building_queue_count++] = handle;
  return true;
}

// A cast that fails or hits nothing counts as clear, so the prediction then stands unclamped. The
// hit point is written only when the way is blocked; callers must not read it after a true result.
bool track_ray_clear(const vector3& from, const vector3& to, vector3* hit) {
  physics_ray_request r;
  r.from = from;
  r.to = to;
  r.filter_info = COLLISION_INFO_LINE_OF_SIGHT;
  r.filter_callback = ai_track_ray_filter;
  physics_hit_list hits;
  if (!physics_ray_cast(&r, &hits) || hits.count() == 0) return true;
  *hit = hits[0].position;
  return false;
}

}  // namespace

// ---- scores ----

float ai_score_distance_sq(float distance_sq, float near_distance, float far_distance) {
  // Two bands joined at 10, computed on squares to avoid a root. With near 20 and far 50, 10 m
  // gives 10 * 100 / 400 = 2.5, 20 m gives 10, 35 m gives 10 + 10 * 825 / 2100 = 13.9 and 50 m
  // gives 20. Values beyond far keep growing, and a far range not above near makes everything past
  // near infinite.
  const float n2 = near_distance * near_distance;
  const float f2 = far_distance * far_distance;
  if (distance_sq <= n2) return n2 > 0.0f ? 10.0f * distance_sq / n2 : 0.0f;
  if (f2 <= n2) return INF;
  return 10.0f + 10.0f * (distance_sq - n2) / (f2 - n2);
}

// The same bands on a plain value. Between the limits it differs from the squared form: 30 with
// near 20 and far 50 gives 13.3 here, but 12.4 there.
float ai_score_linear(float x, float near_distance, float far_distance) {
  if (x <= near_distance) return near_distance > 0.0f ? 10.0f * x / near_distance : 0.0f;
  if (far_distance <= near_distance) return INF;
  return 10.0f + 10.0f * (x - near_distance) / (far_distance - near_distance);
}

// Scores 10 at the low view range and 5 at half of it; this scale is shared by the location,
// contact and unfriendly facts. A null argument scores infinite, which ranks it behind real
// sightings.
float ai_sight_score(const ai_awareness* a, const object* obj) {
  if (!a || !a->npc || !obj) return INF;
  return band_score(dist(a->npc->position, obj->position));
}

// Gives bit 0 for the flags of new facts when some enemy is located and some "enemy exists" fact
// is flagged engaged; the two may concern different people. The count comes first, as it spares
// the search for a character without located enemies.
uint32_t ai_engaged_flag(const ai_awareness* a) {
  if (ai_awareness_count(a, AI_AW_ENEMY_LOCATION) == 0) return 0;
  return ai_awareness_find_match(a, AI_AW_ENEMY_EXISTS, ai_awareness_filter{AI_AW_F_ENGAGED, 0, 0}, -1) ? 1u : 0u;
}

// ---- relations and view ----

int ai_relation_to(const ai_awareness* a, const human* h, bool disguise) {
  // Friendly fire is tested before the teams, so a local player who passed the damage threshold is
  // hostile even to an allied team until the record expires.
  if (a && h && is_local_player(h) && a->ff_enabled && timestamp_valid(a->ff_expire) &&
      a->ff_total >= ai_tweaks_get().player_friendly_fire_threshold)
    return ATTITUDE_HOSTILE;
  if (!a || !a->npc || !h) return ATTITUDE_NONE;
  if (h == a->npc) return ATTITUDE_ALLIED;
  const int r = team_get_attitude(a->npc->team, h->team);
  // A hostile rider who has located no enemy, or has no awareness record, counts as merely
  // unfriendly. Vehicles passing by are thus not attacked on sight, but become hostile once their
  // rider has found someone to fight.
  if (r == ATTITUDE_HOSTILE && h->vehicle_handle != OBJECT_HANDLE_NONE) {
    const ai_awareness* theirs = ai_awareness_of(h);
    if (!theirs || ai_awareness_count(theirs, AI_AW_ENEMY_LOCATION) == 0) return ATTITUDE_UNFRIENDLY;
  }
  // A disguise can only improve the attitude: the disguise team's value is used when it is higher
  // than the real one, so wearing hostile clothes does no harm here.
  if (disguise) {
    const int r2 = team_get_attitude(a->npc->team, h->ai_marks.disguise_team);
    if (r < r2 && ai_disguise_holds(a, h)) return r2;
  }
  return r;
}

// A disguise fails while the wearer's hit timer runs, once the observer is alerted, or when the
// observer already has an "enemy exists" fact about the wearer. Changing clothes in front of
// someone who knows the enemy therefore does not help.
bool ai_disguise_holds(const ai_awareness* a, const human* h) {
  if (!a || !h) return false;
  if (!const_cast<human*>(h)->hit_timer_expired()) return false;
  if (ai_npc_alerted(a) || entry(a, h, AI_AW_ENEMY_EXISTS)) return false;
  // missing: the tests of a disguised character's hostile goals and of the oncoming vehicles of a
  // character that suspects vehicles; the disguise holds.
  return true;
}

void ai_view_params(const ai_awareness* a, const object* obj, ai_view_params_record* out) {
  if (!out) return;
  const ai_tweaks& t = ai_tweaks_get();
  const int alert = std::clamp(character_world_state_services_get().alert_level_get(), 0, 3);
  bool high = alert >= 2;
  const human* h = obj && obj->type == OBJECT_TYPE_HUMAN ? static_cast<const human*>(obj) : nullptr;
  const ai_awareness_entry* e = a ? ai_awareness_find_object(a, obj, AI_AW_ENEMY_EXISTS) : nullptr;
  // Sightings and promotions write 1 or less, the squad's hint 20, so hearsay does not switch on
  // the spotted view.
  const bool spotted = e && e->value <= 1.0f;
  const bool player = is_local_player(h);
  // Below alert level 2 the long range can still apply: teams allied with TEAM_VIZ use it on the
  // local player inside a restricted area. The area search runs last because the cheaper tests
  // rule out most cases.
  if (!high && player && a && a->npc && team_get_attitude(a->npc->team, TEAM_VIZ) == ATTITUDE_ALLIED)
    high = restricted_area_find_containing(h->position, false) != nullptr;
  // The long ranges go to the local player and to spotted humans; others are judged by the low
  // range even at high alert.
  const bool far = high && obj && (player || spotted);
  out->cone = out->second = 1;
  if (spotted) {
    out->range = far ? t.ai_fov_length_high_spotted : t.ai_fov_length_low_spotted;
    out->fov_h = t.ai_fov_width_spotted * DEG;
    out->fov_v = t.ai_fov_height_spotted * DEG;
  } else {
    out->range = far ? t.ai_fov_length_high : t.ai_fov_length_low;
    out->fov_h = t.ai_fov_width * DEG;
    out->fov_v = t.ai_fov_height * DEG;
  }
}

void ai_view_frame(const ai_awareness* a, ai_view_frame_record* out) {
  if (!a || !a->npc || !out) return;
  human* n = a->npc;
  human_get_eyes_transform(n, &out->eye, &out->orientation);
  // While the character looks at something, the gaze direction replaces the eye bone's
  // orientation. A zero direction would give no valid matrix, so the eye orientation is then kept.
  if (a->look.look_state != AI_LOOK_NOTHING) {
    vector3 dir;
    human_get_look_direction_from(n, out->eye, &dir);
    if (!vector3_is_zero(dir)) matrix33_from_forward_up(out->orientation, dir, vector3{0.0f, 1.0f, 0.0f});
  }
  const vector3 facing = n->orientation.forward;
  // Pulls the eye back level with the body along the facing, keeping its height and sideways
  // offset. An eye 0.3 m ahead moves back 0.3 m, so someone standing close in front does not end
  // up behind the view point.
  const float ahead = vector3_dot(out->eye - n->position, facing);
  if (ahead > 0.0f) out->eye = out->eye - facing * ahead;
}

void ai_view_frame_copy(const ai_view_frame_record& frame, ai_view_frame_record* out) {
  if (out) *out = frame;
}

// The first match decides and factors are not multiplied: a scopable weapon gives 2 even inside a
// vehicle, where the vehicle alone might give 1.5.
float ai_vision_range_factor(const npc* n) {
  if (!n) return 1.0f;
  const inventory_entry* e = n->equipped_entry;
  if (e && e->info && character_services_get().inventory_item_can_scope(e->info)) return 2.0f;
  const object* v = object_from_handle(n->vehicle_handle);
  if (v && v->type == OBJECT_TYPE_VEHICLE) return v->subtype == VEHICLE_SUBTYPE_SCOPED ? 2.0f : 1.5f;
  return human_get_operated_turret(n) ? 1.5f : 1.0f;
}

// Tests range and view angles only; walls are left to the line check in sense_sight. The range is
// built up by scaling first and adding the engagement bonus last, so inattention does not shrink
// the bonus.
bool ai_can_see_human(const ai_awareness* a, const human* h, const ai_view_frame_record& frame) {
  if (!a || !a->npc || !h || a->look.vision_mode == 2) return false;
  ai_view_params_record p;
  ai_view_params(a, h, &p);
  // A real vehicle seat gives 2.5 in place of the weapon and vehicle factor, not on top of it.
  p.range *= rides_real_seat(a->npc) ? 2.5f : ai_vision_range_factor(a->npc);
  const bool sneaking = h->posture == 1 || h->movement_state == HUMAN_ACTION_STATE_COVER;
  // Sneaking helps the local player on foot, and only against a character that is not alerted. A
  // 40 m range drops to 20 m, and with vision mode 1 below to 4 m.
  if (is_local_player(h) && h->vehicle_handle == OBJECT_HANDLE_NONE && !ai_npc_alerted(a) && sneaking) {
    p.range *= 0.5f;
    p.fov_h *= 2.0f / 3.0f;
  }
  if (a->look.vision_mode == 1) {
    p.range *= 0.2f;
    p.fov_h *= 0.4f;
    p.fov_v *= 0.4f;
  }
  if (entry(a, h, AI_AW_SHOULD_ENGAGE_ENEMY)) p.range += AI_SHOULD_ENGAGE_BONUS;
  const float d = dist(frame.eye, h->position);
  if (d > p.range) return false;
  const int state = a->look.look_state;
  // A target the character is looking at needs no angle test, being in range is enough; the gaze
  // may still be turning toward it.
  const bool watched =
      h->handle == a->npc->status.target && (state == AI_LOOK_OBJECT || state == AI_LOOK_OBJECT_AIMING);
  if (watched || ai_visibility_override(a, h)) return true;
  // At zero distance there is no direction to measure, and the human counts as seen. This also
  // keeps the division below from dividing by zero.
  if (d <= 0.0f) return true;
  const vector3 local = vector3_unrotated(h->position - frame.eye, frame.orientation);
  // 0.5 / d is roughly the angle of half a metre at that distance: 0.5 radians at 1 m but 0.05 at
  // 10 m. Close humans are thus seen when part of the body reaches into the view.
  return yaw_pitch_inside(local, p.fov_h, p.fov_v, 0.5f / d);
}

bool ai_in_view_cone(const ai_awareness* a, const vector3& point, const ai_view_params_record& params,
                     const ai_view_frame_record& frame) {
  if (!a || !a->npc) return false;
  const float d = dist(frame.eye, point);
  // Unlike ai_can_see_human, a point exactly at the eye counts as outside.
  if (d <= 0.0f || d > params.range) return false;
  // An observer in a vehicle sees all round; for it the range alone decides.
  if (!params.cone || a->npc->vehicle_handle != OBJECT_HANDLE_NONE) return true;
  return yaw_pitch_inside(vector3_unrotated(point - frame.eye, frame.orientation), params.fov_h, params.fov_v, 0.0f);
}

// Answers at once, without the request and later result that sense_sight uses. The cone is tested
// before the line, so objects outside the view cost no line test.
bool ai_can_see_object(const ai_awareness* a, const object* o) {
  if (!a || !a->npc || !o) return false;
  ai_view_params_record p;
  ai_view_params(a, o, &p);
  // missing: the widening of the view by a thrower's "combat sound"; it does not widen it.
  vector3 point = o->position;
  const human* h = o->type == OBJECT_TYPE_HUMAN ? static_cast<const human*>(o) : nullptr;
  // A living human is tested at the eyes, so a head above cover counts; the dead and other objects
  // are tested at their position.
  if (h && !const_cast<human*>(h)->is_dead()) human_get_eye_point(const_cast<human*>(h), &point);
  ai_view_frame_record frame;
  ai_view_frame(a, &frame);
  return ai_in_view_cone(a, point, p, frame) && ai_eye_line_clear(a, o);
}

// Splits the offset into a part along the line and a part across it. With the line along z, an
// ally at x 1, z 4 is 1 m off and blocks; at x 2 the square 4 exceeds 2.25 and he does not. Nearer
// than 0.5 m along the line, behind, or more than 0.5 m above it does not count. The far end is
// not tested here; the caller limits it with fire_line_radius_sq.
bool ai_in_fire_line(const ai_awareness* a, const human* h) {
  if (!a || !a->npc || !h) return false;
  const vector3 rel = h->position - a->npc->position;
  const float t = vector3_dot(rel, a->fire_line_dir);
  if (t < 0.5f) return false;
  const vector3 o = rel - a->fire_line_dir * t;
  return o.y <= 0.5f && vector3_dot(o, o) <= 2.25f;
}

// ---- the sensing step ----

void ai_sense_characters(ai_awareness* a) {
  if (!a || !a->npc) return;
  npc* n = a->npc;
  // Refresh comes before the walk, because the walk refills the lists it empties and reads the
  // fire line it computes.
  const bool refreshed = refresh(a);
  const bool thorough = thorough_search(a);
  if (n->human_flags[1] & HUMAN_F1_ACTIVE) {
    ai_view_frame_record frame;
    ai_view_frame(a, &frame);
    world& w = world_main();
    const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
    for (int i = 0; w.objects && i < list.count; ++i) {
      human* h = human_of(w.objects[list.items[i]]);
      if (!h || h == n || !(h->human_flags[1] & HUMAN_F1_ACTIVE) || h->is_dead()) continue;
      if (h->ai_marks.flags & HUMAN_AI_UNSEEN) continue;
      sense_one(a, h, frame, refreshed, thorough);
    }
  }
  // Both run after the character's own senses, even when it is inactive. An enemy seen in this
  // pass already has a firmer value than the squad's hint, and a beatdown target promoted in this
  // pass has already lost its unfriendly fact.
  designated_target(a);
  beatdown_check(a);
}

bool ai_note_ally(ai_awareness* a, human* h) {
  if (!a || !a->npc || !h) return false;
  const float d2 = dist_sq(a->npc->position, h->position);
  const bool on_turret = human_get_operated_turret(h) != nullptr;
  // An ally at a turret matters out to 100 m, others to 50 m. Between the two ranges only the
  // turret fact is written, not the closest-ally one.
  if (d2 > ALLY_RANGE_SQ && !(on_turret && d2 <= TURRET_ALLY_RANGE_SQ)) return false;
  const float value = std::max(ai_score_distance_sq(d2, 20.0f, 50.0f), 0.1f);
  // The near flag covers the inner band: with these limits a score of 10 is reached at exactly 20
  // m.
  const uint32_t flags = ai_engaged_flag(a) | (value <= 10.0f ? AI_AW_F_NEAR : 0u);
  if (on_turret) ai_awareness_note_object(a, h, AI_AW_ALLY_ON_TURRET, value, flags, AI_AW_WRITE_LOWER);
  if (d2 > ALLY_RANGE_SQ) return true;
  if (a->fire_line_object && d2 <= a->fire_line_radius_sq && ai_in_fire_line(a, h)) {
    // Both sides are told: this character that its shot is blocked, the ally that it stands in the
    // way. The 1.5 seconds outlast the normal 1 second refresh, so the state holds while the ally
    // stays there.
    timestamp_set(a->ally_blocking_until, BLOCKING_MS);
    if (ai_awareness* theirs = ai_awareness_of(h)) timestamp_set(theirs->blocking_ally_until, BLOCKING_MS);
  }
  ai_awareness_note_object(a, h, AI_AW_CLOSEST_ALLY, value, flags, AI_AW_WRITE_LOWER);
  return true;
}

bool ai_note_friendly(ai_awareness* a, human* h) {
  if (!a || !a->npc || !h) return false;
  const float d2 = dist_sq(a->npc->position, h->position);
  if (d2 > ALLY_RANGE_SQ) return false;
  const float value = std::max(ai_score_distance_sq(d2, 20.0f, 50.0f), 0.1f);
  const uint32_t flags = ai_engaged_flag(a) | (value <= 10.0f ? AI_AW_F_NEAR : 0u);
  ai_awareness_note_object(a, h, AI_AW_CLOSEST_FRIENDLY, value, flags, AI_AW_WRITE_LOWER);
  return true;
}

// This and the hostile version share the sight stages and differ in the reaction that gets the
// answer. True needs both a finished line check and a reaction that returns true.
bool ai_sense_unfriendly(ai_awareness* a, human* h, const ai_view_frame_record& frame) {
  return a && h && sense_sight(a, h, frame, ai_react_to_unfriendly_seen);
}

bool ai_sense_hostile(ai_awareness* a, human* h, const ai_view_frame_record& frame) {
  return a && h && sense_sight(a, h, frame, ai_react_to_hostile_seen);
}

// ---- enemies ----

ai_awareness_entry* ai_see_enemy(ai_awareness* a, human* h, float value, bool) {
  // Records a sighting, where a lower value is firmer and 1 or less also locates the enemy. The
  // result is usually the "enemy exists" fact, but the location fact while a first contact stands,
  // and null for an allied player below the friendly-fire threshold.
  if (!a || !a->npc || !h) return nullptr;
  uint32_t flags = ai_engaged_flag(a);
  const player* p = local_player_get();
  if (is_local_player(h) && p && team_get_attitude(a->npc->team, p->team) == ATTITUDE_ALLIED &&
      !ai_awareness_ff_reached(a))
    return nullptr;
  ai_awareness_entry* e0 = entry(a, h, AI_AW_ENEMY_EXISTS);
  ai_awareness_entry* e1 = entry(a, h, AI_AW_ENEMY_LOCATION);
  // During first contact nothing is rewritten, so the location fact keeps its age;
  // ai_drop_first_contact relies on that age to end the phase.
  if (e1 && entry(a, h, AI_AW_FIRST_CONTACT)) return e1;
  if (!e1) {
    // A human known as unfriendly is moved over by the promotion, which writes the facts, weighs
    // the target and asks for the replan itself.
    if (ai_awareness_entry* u = entry(a, h, AI_AW_UNFRIENDLY)) {
      ai_promote_unfriendly(a, u, h, &e0, &flags, false);
      return e0;
    }
  }
  bool want_replan = false, need_choice = false, located_written = false;
  // Read before the writes below, which may themselves create the first location.
  const bool located = ai_awareness_count(a, AI_AW_ENEMY_LOCATION) > 0;
  if (e1) {
    const bool created = !e0;
    e0 = write_enemy_exists(a, h, e0, e0 ? e0->value : value, flags);
    if (created) want_replan = !located && heads(a, e0, AI_AW_ENEMY_EXISTS);
    // The age is taken before the update renews the time. A leading enemy seen again after more
    // than 1.8 seconds is worth a new plan; one in steady view is not.
    const int32_t since = timestamp_time_since(e1->time);
    located_written =
        ai_awareness_update_entry(a, e1, h->position, ai_sight_score(a, h), flags | AI_AW_F_REPORTED, AI_AW_WRITE);
    need_choice = first_contacts_empty(a);
    want_replan = heads(a, e1, AI_AW_ENEMY_LOCATION) && since > REPLAN_AFTER_MS;
  } else {
    // A weaker sighting does not loosen what is known: 5 after an earlier 1 leaves 1. Whether the
    // enemy becomes located is decided below by the new value, not by this minimum.
    e0 = write_enemy_exists(a, h, e0, e0 ? std::min(value, e0->value) : value, flags);
    want_replan = !located && heads(a, e0, AI_AW_ENEMY_EXISTS);
    if (value <= 1.0f) {
      e1 = ai_awareness_note_object(a, h, AI_AW_ENEMY_LOCATION, ai_sight_score(a, h), flags | AI_AW_F_REPORTED,
                                    AI_AW_WRITE);
      if (e1) {
        located_written = true;
        need_choice = first_contacts_empty(a);
        want_replan = want_replan || heads(a, e1, AI_AW_ENEMY_LOCATION);
      }
    }
  }
  // A pending first contact holds back the comparison of targets, unless the character has no
  // target at all.
  if (need_choice || a->npc->status.target == OBJECT_HANDLE_NONE) ai_consider_target(a, h);
  if (want_replan) replan(a);
  // Comes after the choice, so a human who has just become the target gets a first track sample
  // from this same sighting.
  if (located_written && h->handle == a->npc->status.target) ai_track_record(a, h, false);
  return e0;
}

ai_awareness_entry* ai_see_enemy_default(ai_awareness* a, human* h, bool notify) {
  return ai_see_enemy(a, h, 1.0f, notify);
}

// Handles indirect evidence that h is an enemy at a point, such as a noise or a report. It creates
// or firms up a suspicion, but leaves an enemy who is already located untouched.
ai_awareness_entry* ai_suspect_enemy(ai_awareness* a, human* h, const vector3& point, float value, bool tentative) {
  if (!a || !a->npc || !h) return nullptr;
  ai_awareness_entry* e0 = entry(a, h, AI_AW_ENEMY_EXISTS);
  if (entry(a, h, AI_AW_ENEMY_LOCATION)) return e0;
  if (ai_awareness_entry* u = entry(a, h, AI_AW_UNFRIENDLY)) {
    // The evidence fits where the unfriendly human really is, to within 10 m, so he is promoted to
    // a located enemy. Further off, a separate suspicion at the given point is kept instead.
    if (dist(h->position, point) <= SUSPECT_PROMOTE_RANGE) {
      ai_promote_unfriendly(a, u, h, &e0, nullptr, true);
      return e0;
    }
  }
  const uint32_t flags = ai_engaged_flag(a);
  if (!e0)
    return ai_awareness_note_object_at(a, h, point, AI_AW_ENEMY_EXISTS, value,
                                       flags | (tentative ? AI_AW_F_SUSPECTED : 0u), AI_AW_WRITE);
  if (tentative) return e0;
  // The known value is at least as firm, so the old position stays and only the flags are renewed,
  // with the sticky ones preserved. Otherwise the position moves to the new point and the lower
  // value is kept.
  if (!(e0->flags & AI_AW_F_SKIP_RECENT) && e0->value <= value) {
    e0->flags = (e0->flags & AI_AW_STICKY) | flags;
    return e0;
  }
  ai_awareness_update_entry(a, e0, point, std::min(value, e0->value), flags, AI_AW_WRITE);
  if (heads(a, e0, AI_AW_ENEMY_EXISTS)) replan(a);
  return e0;
}

ai_awareness_entry* ai_promote_unfriendly(ai_awareness* a, ai_awareness_entry* u, human* h, ai_awareness_entry** enemy,
                                          const uint32_t* flags_in, bool engage) {
  // Moves a human from unfriendly to located enemy. Callers may pass in the "enemy exists" fact
  // and flags they already have, and get the resulting fact back through the same pointer; the
  // return value is the location fact, null when it could not be written.
  if (!a || !a->npc || !u || !h) return nullptr;
  ai_awareness_entry* e0 = enemy && *enemy ? *enemy : entry(a, h, AI_AW_ENEMY_EXISTS);
  uint32_t flags = flags_in ? *flags_in : ai_engaged_flag(a);
  const bool seen_before = (u->flags & AI_AW_F_REPORTED) != 0;
  if (seen_before) flags |= AI_AW_F_REPORTED;
  if (e0)
    ai_awareness_update_entry(a, e0, h->position, 1.0f, flags, AI_AW_WRITE);
  else
    e0 = ai_awareness_note_object(a, h, AI_AW_ENEMY_EXISTS, 1.0f, flags, AI_AW_WRITE);
  const float score = ai_sight_score(a, h);
  ai_awareness_entry* e1 = ai_awareness_note_object(a, h, AI_AW_ENEMY_LOCATION, score, flags, AI_AW_WRITE);
  if (e1) {
    // A human already reported skips the contact facts, and his target comparison waits while
    // another first contact is pending.
    if (!seen_before) {
      // Must be read before ai_consider_target, which may fill the target. The first-sight
      // reaction is meant for a character on foot that had no target and was not yet in action.
      const bool had_target = a->npc->status.target != OBJECT_HANDLE_NONE;
      const vector3 at = contact_position(a, h, u->position);
      ai_awareness_note_object_at(a, h, at, AI_AW_LAST_CONTACT, score, flags, AI_AW_WRITE);
      ai_awareness_note_object(a, h, AI_AW_FIRST_CONTACT, score, flags, AI_AW_WRITE);
      const bool taken = ai_consider_target(a, h);
      if (engage && !had_target && taken && !human_action_timer_running(a->npc) &&
          a->npc->vehicle_handle == OBJECT_HANDLE_NONE && a->owner)
        ai_request_reaction(h->handle, 0, a->owner, REACTION_FIRST_SIGHT);
    } else if (first_contacts_empty(a)) {
      ai_consider_target(a, h);
    }
    if (heads(a, e1, AI_AW_ENEMY_LOCATION)) replan(a);
    // The unfriendly fact goes last, after its flags and position were used, and only when the
    // location was written; otherwise the human would drop out of the unfriendly list without
    // being located.
    ai_awareness_remove_entry(a, u);
    if (h->handle == a->npc->status.target) ai_track_record(a, h, !seen_before);
  }
  if (enemy) *enemy = e0;
  return e1;
}

// Makes h a located enemy straight away, with no view test and no look at friendly fire.
ai_awareness_entry* ai_engage_enemy(ai_awareness* a, human* h) {
  if (!a || !a->npc || !h) return nullptr;
  const float d = dist(a->npc->position, h->position);
  const uint32_t flags = ai_engaged_flag(a) | (d < fov_low() * 0.5f ? AI_AW_F_NEAR : 0u);
  const float s = ai_sight_score(a, h);
  // The division and cap keep the value within 1, so the enemy counts as spotted at any distance:
  // a score of 10 gives 0.5, 40 gives 1.
  ai_awareness_note_object(a, h, AI_AW_ENEMY_EXISTS, std::min(s / 20.0f, 1.0f), flags, AI_AW_WRITE);
  ai_awareness_entry* e1 = ai_awareness_note_object(a, h, AI_AW_ENEMY_LOCATION, s, flags, AI_AW_WRITE);
  if (!e1) return nullptr;
  ai_awareness_note_object_at(a, h, contact_position(a, h, h->position), AI_AW_LAST_CONTACT, s, flags, AI_AW_WRITE);
  // Last contact is rewritten on each call, while an existing first contact is kept so that its
  // phase is not started over.
  if (!entry(a, h, AI_AW_FIRST_CONTACT)) ai_awareness_note_object(a, h, AI_AW_FIRST_CONTACT, s, flags, AI_AW_WRITE);
  ai_awareness_remove_handle(a, AI_AW_UNFRIENDLY, h->handle);
  if (h->handle == a->npc->status.target) ai_track_record(a, h, true);
  ai_consider_target(a, h);
  return e1;
}

// Ends the first-contact phase once the location fact is about a second old, or at once when there
// is none. After that ai_see_enemy writes sightings again.
void ai_drop_first_contact(ai_awareness* a, human* h) {
  ai_awareness_entry* first = entry(a, h, AI_AW_FIRST_CONTACT);
  if (!first) return;
  const ai_awareness_entry* located = entry(a, h, AI_AW_ENEMY_LOCATION);
  if (located && timestamp_time_since(located->time) < FIRST_CONTACT_KEEP_MS) return;
  ai_awareness_remove_entry(a, first);
}

void ai_note_unfriendly(ai_awareness* a, human* h) {
  if (!a || !a->npc || !h) return;
  // Without a vision length the human counts as far (no near flag) instead of dividing by it.
  const float value = fov_low() > 0.0f ? band_score(dist(a->npc->position, h->position)) : UNFRIENDLY_FAR_VALUE;
  const uint32_t flags = ai_engaged_flag(a) | (value <= 10.0f ? AI_AW_F_NEAR : 0u);
  human_ai_marks& marks = a->npc->ai_marks;
  // Only civilians replan over an unfriendly human: at once without a first contact, otherwise
  // after a quiet spell. The timer restarts on every call, so its 15 seconds count from the last
  // note, not from the last replan.
  const bool no_contact = ai_awareness_count(a, AI_AW_FIRST_CONTACT) == 0;
  if (ai_awareness_note_object(a, h, AI_AW_UNFRIENDLY, value, flags, AI_AW_WRITE) && a->npc->team == TEAM_CIVILIAN &&
      (no_contact || timestamp_elapsed(marks.threat_timer)))
    replan(a);
  timestamp_set(marks.threat_timer, UNFRIENDLY_REPLAN_MS);
}

// Treats the current target as plainly seen, wherever it is and without a sight check. It does
// nothing without a living target.
void ai_notice_shooter(ai_awareness* a) {
  if (!a || !a->npc) return;
  human* target = living(a->npc->status.target);
  if (target && !truce_holds(target)) ai_see_enemy(a, target, 1.0f, true);
}

// ---- the target ----

void ai_select_target(ai_awareness* a) {
  // Fills an empty target and leaves an existing one alone. Located enemies come first; suspected
  // ones are tried when none of those is valid.
  if (!a || !a->npc || a->npc->status.target != OBJECT_HANDLE_NONE) return;
  human* chosen = choose_located(a);
  if (!chosen) chosen = choose_suspected(a);
  if (!chosen) return;
  take_target(a, chosen);
  replan(a);
}

bool ai_prefer_target(ai_awareness* a, human* c) {
  if (!a || !a->npc || !c) return false;
  npc* n = a->npc;
  // Someone whose team is not an enemy can win only as the local player who passed the
  // friendly-fire threshold, and then wins outright.
  if (team_get_attitude(n->team, c->team) >= ATTITUDE_NONE) return is_local_player(c) && ai_awareness_ff_reached(a);
  human* t = human_from_handle(n->status.target);
  // A missing or dead target loses to any valid challenger before the finer tests, which need both
  // humans.
  if (!t || t->is_dead()) return true;
  if (player_in_walker_near(a, c)) return true;
  if (player_in_walker_near(a, t)) return false;
  const int decided[] = {
      criterion(entry(a, c, AI_AW_ENEMY_EXISTS) != nullptr, entry(a, t, AI_AW_ENEMY_EXISTS) != nullptr),
      criterion(entry(a, c, AI_AW_ENEMY_LOCATION) != nullptr, entry(a, t, AI_AW_ENEMY_LOCATION) != nullptr),
      criterion(ai_priority_target(a, c), ai_priority_target(a, t)),
      criterion(counts_armed(a, c), counts_armed(a, t)),
  };
  // The criteria are ranked: known, located, priority, armed. The first on which the two differ
  // decides and later ones are ignored, so a located unarmed enemy beats an armed one who is
  // merely suspected.
  for (int d : decided)
    if (d != 0) return d > 0;
  if (ai_engage_block_reason(a, t) != 0 && ai_engage_block_reason(a, c) == 0) return true;
  // From here distance decides, and the holder has a 2 m advantage against flickering between two
  // enemies. Challenger at 10 m and holder at 13 m: 12 < 13, so he takes over. If he alone poses
  // no threat, 1.5 m more makes 13.5 and the holder stays. Equal distances keep the holder.
  float dc = dist(c->position, n->position) + (a->target_changed ? 0.0f : 2.0f);
  float dt = dist(t->position, n->position);
  const ai_awareness_entry* qc = ai_awareness_query_first(a, PREFER_QUERIES, 3, c->handle);
  const ai_awareness_entry* qt = ai_awareness_query_first(a, PREFER_QUERIES, 3, t->handle);
  // A recent contact, damage or engage order concerning just one of the two settles it before
  // distance.
  if ((qc != nullptr) != (qt != nullptr)) return qc != nullptr;
  if (qc && qc->kind == AI_AW_SHOULD_ENGAGE_ENEMY) dc = dc * 1.2f + 2.0f;
  if (qt && qt->kind == AI_AW_SHOULD_ENGAGE_ENEMY) dt = dt * 1.2f + 2.0f;
  if (!threatens(a, c)) dc += 1.5f;
  if (!threatens(a, t)) dt += 1.5f;
  return dc < dt;
}

// Returns true only when h has newly become the target; false also covers h already being it.
bool ai_consider_target(ai_awareness* a, human* h) {
  if (!a || !a->npc || !h || protected_now(h) || truce_holds(h)) return false;
  npc* n = a->npc;
  if (h->handle == n->status.target) return false;
  const bool preferred = ai_prefer_target(a, h);
  if (!preferred) return false;
  const object_handle old = n->status.target;
  // Demotion and the replan belong to a target the character was actually looking at. It runs
  // before take_target overwrites the handle, and accepts null if the old human is gone.
  if (old != OBJECT_HANDLE_NONE && old == a->look.target_handle) {
    ai_demote_target(a, human_from_handle(old));
    replan(a);
  }
  take_target(a, h);
  return true;
}

// Leaves a "last contact" at the old target's known location, so the place is not lost with the
// target. Nothing is written if he was never located or ai_awareness_has_target still reports him.
void ai_demote_target(ai_awareness* a, human* old) {
  if (!a || !a->npc || !old) return;
  const ai_awareness_entry* located = entry(a, old, AI_AW_ENEMY_LOCATION);
  if (!located || ai_awareness_has_target(a, old->handle)) return;
  const vector3 at = located->position;
  ai_awareness_note_object_at(a, old, at, AI_AW_LAST_CONTACT, band_score(dist(a->npc->position, at)), 0, AI_AW_WRITE);
}

void ai_target_upkeep(ai_awareness* a) {
  if (!a || !a->npc) return;
  npc* n = a->npc;
  const object_handle handle = n->status.target;
  if (handle == OBJECT_HANDLE_NONE) return;
  human* t = living(handle);
  // The target is dropped when dead, forgotten or no longer at least unfriendly. Disguises are
  // ignored here, so putting one on does not by itself shake off a pursuer.
  if (!t || !entry(a, t, AI_AW_ENEMY_EXISTS) || ai_relation_to(a, t, false) > ATTITUDE_UNFRIENDLY) {
    ai_awareness_forget_enemy(a, handle, nullptr);
    n->status.target = OBJECT_HANDLE_NONE;
    ai_target_building_reset(n);
    ai_track_record(a, nullptr, false);
    // Gaze and aim are reset only if they followed the dropped target, and by the saved handle, as
    // the status field is already cleared.
    if (handle == a->look.target_handle) {
      ai_set_aim_mode(a, -1, AI_AIM_LOOK);
      a->look.vision_mode = 0;
      ai_set_look_state(a, AI_LOOK_ALERT, AI_AIM_LOOK, 0);
      replan(a);
    }
    return;
  }
  object* vehicle = object_from_handle(t->vehicle_handle);
  // With a weapon that can damage structures the passenger may stay the target. A weaker one is
  // turned on the driver instead, unless the driver is the target already or the character itself.
  if (!vehicle || ai_npc_weapon_strong(n)) return;
  human* driver = character_vehicle_services_get().vehicle_get_driver(vehicle);
  if (!driver || driver == t || driver == n) return;
  n->status.target = driver->handle;
  ai_target_building_reset(n);
}

bool ai_npc_weapon_strong(const human* n) {
  weapon* w = weapon_from_object(human_get_weapon(n));
  return w && w->winfo && weapon_info_can_damage_structures(w->winfo);
}

// ---- the target building ----

void ai_target_building_reset(npc* n) {
  if (!n) return;
  // missing: a "building" fact that names a building mover near the target; the target building is
  // cleared.
  n->ai_marks.target_building = OBJECT_HANDLE_NONE;
  object* vehicle = object_from_handle(n->vehicle_handle);
  if (!vehicle || vehicle->type != OBJECT_TYPE_VEHICLE) return;
  // Only riders in vehicle classes 3 and 4 are queued; for others the cleared building is the
  // whole effect.
  const int vehicle_class = character_vehicle_services_get().vehicle_class(vehicle);
  if (vehicle_class == 3 || vehicle_class == 4) queue_building_search(n->handle);
}

void ai_target_building_pass() {
  if (g_building_queue_count == 0) return;
  const object_handle handle = g_building_queue[0];
  // Takes one request per call and fills the gap with the last: from A, B, C it takes A and leaves
  // C, B. Removal comes before the tests below, so a request from a vanished character cannot clog
  // the queue.
  g_building_queue[0] = g_building_queue[--g_building_queue_count];
  npc* n = npc_from_handle(handle);
  if (!n || !living(n->status.target)) return;
  // missing: the sphere query of building movers; no building is found.
}

int ai_building_queue_count() { return g_building_queue_count; }
void ai_building_queue_clear() { g_building_queue_count = 0; }
bool ai_building_queue_add(object_handle handle) { return queue_building_search(handle); }

object_handle ai_target_building(const npc* n) { return n ? n->ai_marks.target_building : OBJECT_HANDLE_NONE; }

// ---- prediction ----

bool ai_track_velocity(const ai_awareness* a, const human* h, vector3* out) {
  if (!a || !h || !out) return false;
  // A target the character currently has gives its real velocity; a lost one is estimated from the
  // recorded samples, provided the newest is no older than 5 seconds.
  if (ai_awareness_has_target(a, h->handle)) {
    *out = h->velocity;
    return true;
  }
  const ai_track_sample* s0 = ai_track_sample_at(a, 0);
  if (h->handle != a->track_handle || !s0) return false;
  const int32_t age = timestamp_time_since(s0->time);
  if (age >= TRACK_FRESH_MS) return false;
  const ai_track_sample* s1 = ai_track_sample_at(a, 1);
  if (age > 0 && s1) {
    // Averages the velocity stored in the newest sample with the one implied by the last two
    // positions. Samples 0.2 and 0.7 seconds old and 2 m apart give 4 m/s; with a stored 6 m/s the
    // result is 5.
    const float dt = static_cast<float>(timestamp_time_since(s1->time) - age) / 1000.0f;
    const vector3 between = dt > 0.0f ? (s0->position - s1->position) * (1.0f / dt) : s0->velocity;
    *out = s0->velocity * 0.5f + between * 0.5f;
  } else {
    *out = s0->velocity;
  }
  return true;
}

bool ai_track_velocity_before(const ai_awareness* a, const human* h, int32_t ms, vector3* out) {
  if (!a || !h || !out || h->handle != a->track_handle) return false;
  const ai_track_sample* s0 = ai_track_sample_at(a, 0);
  if (!s0) return false;
  for (int k = 1; k < a->track_count; ++k) {
    const ai_track_sample* s = ai_track_sample_at(a, k);
    // Looks for the first sample older than ms and takes the mean velocity from there to the
    // newest. With ms 1000 and ages 100, 600 and 1200 it uses the third, over 1.1 seconds. A track
    // that does not reach back that far gives false.
    if (timestamp_time_since(s->time) <= ms) continue;
    const float dt = static_cast<float>(timestamp_time_since(s->time) - timestamp_time_since(s0->time)) / 1000.0f;
    if (dt <= 0.0f) return false;
    *out = (s0->position - s->position) * (1.0f / dt);
    return true;
  }
  return false;
}

bool ai_track_predict(const ai_awareness* a, const human* h, float seconds, vector3* velocity, vector3* out) {
  if (!a || !h || !velocity || !out || h->handle != a->track_handle) return false;
  const ai_track_sample* s0 = ai_track_sample_at(a, 0);
  if (!s0) return false;
  // The prediction starts at the sample, not at now, so the sample's age is added: 1.5 seconds old
  // plus 0.5 ahead at 4 m/s moves the point 8 m. The lower limit keeps a negative lead from
  // running backwards.
  const float ahead = std::max(static_cast<float>(timestamp_time_since(s0->time)) / 1000.0f + seconds, 0.001f);
  vector3 predicted = s0->position + *velocity * ahead;
  // missing: the navigation-mesh probe fan and the terrain height; the move is always clamped by
  // the ray, and the height is the predicted point's own.
  const vector3 raise{0.0f, TRACK_RAY_RAISE, 0.0f};
  vector3 hit;
  // The ray runs 0.8 m above the points to pass over the ground and low edges, and the hit is
  // lowered again by the same amount. A blocked path ends at the obstacle and zeroes the caller's
  // velocity, which is therefore both input and output.
  if (!track_ray_clear(s0->position + raise, predicted + raise, &hit)) {
    predicted = hit - raise;
    *velocity = vector3{0.0f, 0.0f, 0.0f};
  }
  *out = predicted;
  return true;
}

// Humans, items and zones do not stop the predicted movement; other objects do.
bool ai_track_ray_filter(object* obj, void*) {
  return obj && obj->type != OBJECT_TYPE_HUMAN && obj->type != OBJECT_TYPE_ITEM && obj->type != OBJECT_TYPE_ZONE;
}
