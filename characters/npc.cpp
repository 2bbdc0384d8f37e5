#include "characters/npc.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "app/difficulty.h"
#include "app/match_state.h"
#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/random.h"
#include "characters/anim_player.h"
#include "characters/character_table.h"
#include "characters/human_damage.h"
#include "characters/human_equipment.h"
#include "characters/human_instance.h"
#include "characters/human_passes.h"
#include "characters/human_pending_steps.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_throw.h"
#include "characters/inventory.h"
#include "render/scene/render_world.h"
#include "world/camera_position.h"
#include "world/object_pool.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr int TEAM_LAST = 3;
constexpr int TEAM_CIVILIAN = 2;
constexpr int BASE_STATE_STANDING = 10;
constexpr int BASE_STATE_CROUCHED_FIRST = 12;
constexpr int BASE_STATE_LAST = 13;
constexpr int SUB_STATE_STANDING = 356;
constexpr float IDLE_BLEND_SECONDS = 0.3f;
constexpr int ACTION_STATE_IDLE = 0;
constexpr int ACTION_STATE_COVER = 12;
constexpr int MOVE_KIND_COVER_FIRST = 20;
constexpr int MOVE_KIND_COVER_LAST = 23;
constexpr float DEGREES_TO_RADIANS = 0.017453f;
constexpr int DIFFICULTY_AIM_ERROR = 3;
constexpr int NPC_FLAGS_BYTES = 12;
// The object flag of bodies that may be cleared away after death.
constexpr uint8_t NPC_CLEAN_UP_FLAG = OBJECT_A_NOT_IN_ZONE_STATE;
constexpr const char* const DESPAWN_NAMES[] = {"Low", "Medium", "High", "Withdraw", "Retreat"};

// ---- the pool ----

object_class_pool<npc, NPC_POOL_SIZE> g_pool("object pool");
critical_section g_pool_lock;
void (*g_release_callback)(npc*) = nullptr;

// ---- the visibility list ----

object_handle g_visible[NPC_VISIBILITY_LIST_MAX];
int g_visible_count = 0;
int g_visible_cursor = 0;

void visibility_add(object_handle handle) {
  if (g_visible_count >= NPC_VISIBILITY_LIST_MAX) return;
  for (int i = 0; i < g_visible_count; ++i)
    if (g_visible[i] == handle) return;
  g_visible[g_visible_count++] = handle;
}

void visibility_remove_at(int at) {
  for (int i = at + 1; i < g_visible_count; ++i) g_visible[i - 1] = g_visible[i];
  --g_visible_count;
}

void visibility_remove(object_handle handle) {
  for (int i = 0; i < g_visible_count; ++i) {
    if (g_visible[i] == handle) {
      visibility_remove_at(i);
      return;
    }
  }
}

// ---- the services' defaults ----

void no_pre_pass() {}
void no_replan(npc_ai_info*) {}
void no_think(npc_ai_info*) {}
// MINIMAL: the AI planner: its records are plain tokens of a pool of one per character.
struct ai_token_pool {
  uint8_t used[NPC_POOL_SIZE] = {};
};
ai_token_pool g_ai_tokens;
npc_ai_info* token_alloc() {
  for (int i = 0; i < NPC_POOL_SIZE; ++i) {
    if (!g_ai_tokens.used[i]) {
      g_ai_tokens.used[i] = 1;
      return reinterpret_cast<npc_ai_info*>(&g_ai_tokens.used[i]);
    }
  }
  return nullptr;
}
void token_free(npc_ai_info* info) {
  auto* byte = reinterpret_cast<uint8_t*>(info);
  if (byte >= g_ai_tokens.used && byte < g_ai_tokens.used + NPC_POOL_SIZE) *byte = 0;
}
void no_init(npc_ai_info*, npc*) {}
void no_stand_down(npc_ai_info*) {}
bool no_squad(npc_ai_info*) { return false; }
void no_reset(npc_ai_info*) {}
void no_reaction(npc_ai_info*, npc*) {}
void no_reevaluate(npc_ai_info*) {}
int not_alert(const npc_ai_info*) { return 0; }
object* no_target(const npc_ai_info*) { return nullptr; }
bool not_in_player_squad(const npc*) { return false; }
void no_housekeeping() {}
void no_stimuli() {}
void no_icon(object_handle) {}
void no_replication(object*) {}
npc_weapon_aim no_weapon(const npc*) { return {}; }
bool no_prop(npc*) { return false; }

constexpr npc_services DEFAULTS{.ai_pre_pass = no_pre_pass,
                                .ai_npc_check_replan = no_replan,
                                .ai_npc_think = no_think,
                                .npc_ai_info_alloc = token_alloc,
                                .npc_ai_info_free = token_free,
                                .ai_npc_init = no_init,
                                .ai_npc_stand_down = no_stand_down,
                                .ai_npc_leave_squad = no_squad,
                                .ai_npc_reset = no_reset,
                                .ai_refresh_player_reaction = no_reaction,
                                .ai_mark_reevaluate = no_reevaluate,
                                .ai_combat_alert = not_alert,
                                .ai_squad_target_object = no_target,
                                .npc_in_player_squad = not_in_player_squad,
                                .nav_housekeeping = no_housekeeping,
                                .stimulus_pass = no_stimuli,
                                .map_icon_remove = no_icon,
                                .multi_object_register = no_replication,
                                .weapon_aim = no_weapon,
                                .ambient_prop_attach = no_prop};
npc_services g_services = DEFAULTS;
const hook_table_registration<npc_services> REGISTERED("npc_services", g_services, DEFAULTS);

// ---- helpers ----

npc* npc_of(object* obj) {
  return obj && obj->type == OBJECT_TYPE_HUMAN && obj->subtype == OBJECT_SUBTYPE_NPC ? dynamic_cast<npc*>(obj)
                                                                                     : nullptr;
}

bool rig_bound(const npc* n) { return n->anim && anim_player_has_rig(n->anim); }

bool zone_ready(const world& w, const vector3& position) {
  const world_zone* zone = zone_from_position(&w, position);
  return zone && zone->state == ZONE_STATE_OBJECTS_CREATED;
}

// A body the clearing pass weighs.
struct body_candidate {
  npc* body;
  float distance_squared;
  bool in_view;
};

bool box_in_view(const npc* n) {
  vector3 low, high;
  const_cast<npc*>(n)->get_local_bbox(&low, &high);
  vector3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
  for (int corner = 0; corner < 8; ++corner) {
    const vector3 local{corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z};
    const vector3 turned = n->position + vector3_rotated(local, n->orientation);
    min = {std::min(min.x, turned.x), std::min(min.y, turned.y), std::min(min.z, turned.z)};
    max = {std::max(max.x, turned.x), std::max(max.y, turned.y), std::max(max.z, turned.z)};
  }
  return camera_frustum_test_box(min, max);
}

float ground_distance_squared(const vector3& a, const vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// Candidates of the clearing pass; those whose body timer ran out start their removal here.
int gather_bodies(body_candidate* out) {
  int count = 0;
  const vector3 camera = camera_world_position();
  npcs_for_each(
      [](npc* n, void*) {
        if (!n->is_dead() || !n->has_flag_a(NPC_CLEAN_UP_FLAG)) return;
        if (!(n->human_flags[1] & HUMAN_F1_BODY_CLEARABLE) || (n->npc_flags[2] & NPC_F2_REMOVAL_STARTED)) return;
        if (n->npc_flags[1] & NPC_F1_KILL_PENDING) return;
        if (timestamp_elapsed(n->status.timers[HUMAN_STATUS_BODY_TIMER])) npc_start_removal(n, NPC_BODY_FADE_MS);
      },
      nullptr);
  struct gather_state {
    body_candidate* out;
    int* count;
    vector3 camera;
  } state{out, &count, camera};
  npcs_for_each(
      [](npc* n, void* user) {
        auto* s = static_cast<gather_state*>(user);
        if (!n->is_dead() || !n->has_flag_a(NPC_CLEAN_UP_FLAG)) return;
        if (!(n->human_flags[1] & HUMAN_F1_BODY_CLEARABLE) || (n->npc_flags[2] & NPC_F2_REMOVAL_STARTED)) return;
        if ((n->npc_flags[1] & NPC_F1_KILL_PENDING) || *s->count >= NPC_POOL_SIZE) return;
        s->out[(*s->count)++] = {n, ground_distance_squared(n->position, s->camera), box_in_view(n)};
      },
      &state);
  return count;
}

bool body_replaces(const npc* candidate, const npc* chosen) {
  if (candidate->ragdoll_state == 0 || !chosen) return true;
  const int32_t since = timestamp_time_since(candidate->status.timers[HUMAN_STATUS_BODY_TIMER]);
  const int32_t chosen_since = timestamp_time_since(chosen->status.timers[HUMAN_STATUS_BODY_TIMER]);
  return since > chosen_since && !human_ragdoll_is_moving(candidate);
}

float vertical_limit(float error_angle, float scale, float limit) { return std::min(error_angle * scale, limit); }

}  // namespace

void npc_aim_drift_reset(npc_aim_drift* drift) { *drift = npc_aim_drift{}; }

npc::npc() { npc_aim_drift_reset(&aim_drift); }

bool npc::serialize_prop_block(prop_block* block, bool read) {
  if (!read) return human_serialize_prop_block(this, block, false);
  // The human's part refuses a block that names no character-table entry.
  if (!human_serialize_prop_block(this, block, true)) return false;
  flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
  for (uint32_t& word : npc_flags) word = 0;
  reserved = 0;
  release_source = manager = creator = OBJECT_HANDLE_NONE;
  offscreen_since = timestamp{};
  release_timer = timestamp{};
  npc_aim_drift_reset(&aim_drift);
  human_state_flags &= ~HUMAN_STATE_CLEARED_AT_CREATION;
  uint32_t given[3] = {};
  if (prop_block_get_value(pk_npc_flags.hash, block, given, NPC_FLAGS_BYTES))
    for (int i = 0; i < 3; ++i) npc_flags[i] |= given[i];
  prop_block_get_value(pk_priority.hash, block, &priority, sizeof priority);
  prop_block_get_value(pk_manager.hash, block, &manager, sizeof manager);
  creator = manager;
  prop_block_get_value(pk_creator.hash, block, &creator, sizeof creator);
  if (!ai_info) ai_info = g_services.npc_ai_info_alloc();
  if (!ai_info) {
    msg_set("npc \"%s\": no AI record is free", info->name ? info->name : "");
    return false;
  }
  g_services.ai_npc_init(ai_info, this);
  if (multi_match_active() && multi_is_host()) g_services.multi_object_register(this);
  if (npc_flags[0] & NPC_F0_TEAM_FROM_TABLE) set_team(info->team);
  // Kept out of zone states, which also marks the body as one that may be cleared away after death.
  // The world's remove-on-stream-out bit is left alone: it would destroy the character again while
  // the world deletes it.
  flags_a |= NPC_CLEAN_UP_FLAG;
  return true;
}

bool npc::stream_in_out(bool in) {
  if (in) {
    visibility_add(handle);
  } else {
    visibility_remove(handle);
    if (!is_dead() && ai_info) g_services.ai_npc_stand_down(ai_info);
  }
  const bool done = human::stream_in_out(in);
  if (in && done) {
    if (!(npc_flags[2] & NPC_F2_SKIP_FADE_IN)) human_fade_in(this, NPC_STREAM_IN_FADE_MS);
    npc_flags[2] &= ~NPC_F2_SKIP_FADE_IN;
    g_services.ambient_prop_attach(this);
    // A character streamed in empty-handed takes its table's inventory and draws the first weapon.
    if (!inventory) human_give_character_inventory(this);
    if (!equipped_entry && !next_inventory_entry && inventory) human_select_inventory_entry(this, inventory);
  }
  return done;
}

void npc::detach_all() {
  if (ai_info) {
    g_services.ai_npc_leave_squad(ai_info);
    g_services.ai_npc_reset(ai_info);
    g_services.npc_ai_info_free(ai_info);
    ai_info = nullptr;
  }
  if (npc_flags[2] & NPC_F2_MAP_ICON) g_services.map_icon_remove(handle);
  human::detach_all();
}

void npc::on_destroy() {
  human_on_destroy(this);
  if (!ai_info) return;
  if (is_dead())
    g_services.ai_npc_reset(ai_info);
  else
    g_services.ai_npc_leave_squad(ai_info);
}

void npc::release() { npc_release(this); }

bool npc::is_off_screen() {
  // The same bookkeeping as the round-robin check, so that the answer never lags the test.
  if (!human_is_off_screen(this))
    offscreen_since = timestamp{};
  else if (!timestamp_valid(offscreen_since))
    timestamp_set(offscreen_since, 0);
  return timestamp_valid(offscreen_since);
}

bool npc::set_team(int new_team) {
  if (new_team < -1 || new_team > TEAM_LAST) return false;
  if (new_team == team) return true;
  team = new_team;
  if (ai_info) {
    g_services.ai_refresh_player_reaction(ai_info, this);
    g_services.ai_mark_reevaluate(ai_info);
  }
  return true;
}

bool npc::is_alert() { return ai_info && g_services.ai_combat_alert(ai_info) != 0; }

// ---- the pool ----

npc* npc_pool_alloc() {
  critical_section_guard hold(&g_pool_lock);
  npc* record = g_pool.take();
  if (!record) return nullptr;
  human_register(record);
  return record;
}

void npc_release(npc* record) {
  critical_section_guard hold(&g_pool_lock);
  if (!record || !g_pool.pool().is_used(record)) return;
  if (g_release_callback) g_release_callback(record);
  // A record given back before its destruction still holds its AI record.
  if (record->ai_info) {
    g_services.npc_ai_info_free(record->ai_info);
    record->ai_info = nullptr;
  }
  visibility_remove(record->handle);
  human_unregister(record);
  g_pool.give_back(record);
}

npc* npc_pool_next(npc* record) {
  critical_section_guard hold(&g_pool_lock);
  auto& pool = const_cast<locked_pool&>(g_pool.pool());
  return static_cast<npc*>(record ? pool.next(record) : pool.first());
}

int npc_pool_used() { return g_pool.pool().used_count(); }

void npc_pool_set_release_callback(void (*callback)(npc* record)) { g_release_callback = callback; }

bool npc_class_install() {
  world_class_pool pool;
  pool.alloc = [](const world_class_row* row) -> object* {
    npc* record = npc_pool_alloc();
    if (record) record->bind_class(row, [](object* o) { npc_release(static_cast<npc*>(o)); });
    return record;
  };
  pool.used = []() -> int { return npc_pool_used(); };
  pool.pool_bytes = object_class_pool<npc, NPC_POOL_SIZE>::BYTES;
  pool.capacity = NPC_POOL_SIZE;
  return world_class_pool_install("npc", pool);
}

npc* npc_from_handle(object_handle handle) { return npc_of(human_from_handle(handle)); }

// ---- the walk ----

void npcs_for_each(void (*visit)(npc* n, void* user), void* user) {
  world& w = world_main();
  if (!w.objects) return;
  const world_object_list& list = w.subtype_lists[OBJECT_SUBTYPE_NPC];
  // Destruction inside the walk only marks the object; it leaves the list in the pending pass.
  for (int i = 0; i < list.count; ++i) {
    npc* n = npc_of(w.objects[list.items[i]]);
    if (n) visit(n, user);
  }
}

// ---- the think pass ----

void npcs_think_pass(float frame_time) {
  g_services.nav_housekeeping();
  g_services.stimulus_pass();
  g_services.ai_pre_pass();
  npcs_for_each(
      [](npc* n, void*) {
        n->human_flags[1] &= ~HUMAN_F1_ACTIVE;
        if (n->is_being_destroyed()) return;
        world& w = world_main();
        if (!zone_ready(w, n->position)) {
          object_destroy(n, &w, false);
          return;
        }
        const bool present = n->body != BODY_NONE || n->controller != nullptr;
        if ((n->human_flags[0] & HUMAN_F0_NEVER_ACTIVE) || !present || !rig_bound(n)) return;
        n->human_flags[1] |= HUMAN_F1_ACTIVE;
        if (n->ai_info) g_services.ai_npc_check_replan(n->ai_info);
      },
      nullptr);
  npcs_for_each(
      [](npc* n, void* user) {
        if (!(n->human_flags[1] & HUMAN_F1_ACTIVE) || n->is_being_destroyed()) return;
        const float dt = *static_cast<float*>(user);
        if (n->ai_info) g_services.ai_npc_think(n->ai_info);
        if (!n->is_dead()) npc_update_aim_drift(n, dt);
        if (n->movement_state == ACTION_STATE_COVER && n->move_kind >= MOVE_KIND_COVER_FIRST &&
            n->move_kind <= MOVE_KIND_COVER_LAST)
          npc_update_cover_aim(n);
        human_think_update(n, dt);
      },
      &frame_time);
  npc_check_offscreen();
  npcs_clear_bodies();
}

void npc_check_offscreen() {
  for (int looked = 0; looked < NPC_VISIBILITY_CHECKS_PER_FRAME && g_visible_count > 0; ++looked) {
    if (g_visible_cursor < 0 || g_visible_cursor >= g_visible_count) g_visible_cursor = 0;
    npc* n = npc_from_handle(g_visible[g_visible_cursor]);
    if (!n) {
      visibility_remove_at(g_visible_cursor);
      continue;
    }
    if (!human_is_off_screen(n))
      n->offscreen_since = timestamp{};
    else if (!timestamp_valid(n->offscreen_since))
      timestamp_set(n->offscreen_since, 0);
    ++g_visible_cursor;
  }
}

void npcs_clear_bodies() {
  body_candidate bodies[NPC_POOL_SIZE];
  const int count = gather_bodies(bodies);
  if (count <= NPC_BODIES_KEPT) return;
  const body_candidate* farthest = nullptr;
  for (int i = 0; i < count; ++i)
    if (!bodies[i].in_view && (!farthest || bodies[i].distance_squared > farthest->distance_squared))
      farthest = &bodies[i];
  if (farthest) {
    npc_start_removal(farthest->body, 0);
    return;
  }
  npc* chosen = nullptr;
  for (int i = 0; i < count; ++i)
    if (body_replaces(bodies[i].body, chosen)) chosen = bodies[i].body;
  if (chosen) npc_start_removal(chosen, NPC_BODY_FADE_MS);
}

void npc_update_aim_drift(npc* n, float frame_time) {
  if (!n || n->is_dead()) return;
  const npc_weapon_aim weapon = g_services.weapon_aim(n);
  const npc_aim_drift_profile* profile = weapon.profile;
  if (!profile) return;
  npc_aim_drift& drift = n->aim_drift;
  if (weapon.reloading) {
    timestamp_percent_set(drift.acquire_timer, static_cast<int32_t>(profile->acquire_time_ms));
    return;
  }
  object* target = object_from_handle(n->look_target);
  if (!weapon.turret && (!target || !(n->human_flags[1] & HUMAN_F1_AIM_AT_LOOK_TARGET))) return;
  if (timestamp_elapsed(drift.direction_timer.time) || !timestamp_valid(drift.direction_timer.time)) {
    drift.old_horizontal = drift.new_horizontal;
    drift.old_vertical = drift.new_vertical;
    drift.new_horizontal = -drift.old_horizontal;
    drift.new_vertical = random_unit_float();
    timestamp_percent_set(
        drift.direction_timer,
        random_int_range(profile->direction_min_ms, std::max(profile->direction_min_ms, profile->direction_max_ms)));
  }
  if (!target || target == n) return;
  const human* target_human = human_of(target);
  const float target_speed = target_human ? vector3_length(target_human->velocity) : 0.0f;
  float error = profile->error_min_degrees;
  if (n->is_off_screen()) error += profile->penalty_offscreen;
  if (target_human && target_human->subtype == OBJECT_SUBTYPE_PLAYER) {
    error += profile->penalty_player;
    if (target_human->movement_state == HUMAN_MOVE_COVER) error += profile->penalty_player_in_cover;
  }
  if (timestamp_valid(drift.acquire_timer.time) && !timestamp_elapsed(drift.acquire_timer.time))
    error += profile->acquire_penalty * timestamp_percent_left(drift.acquire_timer);
  error += profile->penalty_my_speed * vector3_length(n->velocity);
  error += profile->penalty_target_speed * target_speed;
  error = std::clamp(error, 0.0f, std::max(0.0f, profile->error_max_degrees));
  error *= n->info ? n->info->aim_error_scale : 1.0f;
  const bool idle = n->movement_state == ACTION_STATE_IDLE && n->action_sub_state == 0;
  if (n->posture == 1 && (idle || n->movement_state == ACTION_STATE_COVER)) error *= profile->bonus_kneeling;
  if (n->npc_flags[0] & NPC_F0_RETURN_FIRE) error *= profile->bonus_return_fire;
  drift.target_error = error;
  float change = (drift.target_error - drift.current_error) * difficulty_value(DIFFICULTY_AIM_ERROR);
  change = std::clamp(change, -profile->decay_rate * frame_time, profile->grow_rate * frame_time);
  drift.current_error += change;
  const float angle = drift.current_error * DEGREES_TO_RADIANS;
  const float p = timestamp_percent_left(drift.direction_timer);
  drift.blended_horizontal = p * drift.old_horizontal + (1.0f - p) * drift.new_horizontal;
  drift.blended_vertical = p * drift.old_vertical + (1.0f - p) * drift.new_vertical;
  const vector3 aim_at = target_human ? human_centre(target_human) : target->position;
  const float d = vector3_length(aim_at - human_eye(n));
  n->aim_error_yaw = drift.blended_horizontal * angle;
  const float limit = std::atan2(profile->error_max_vert_meters, d);
  const float up = vertical_limit(angle, profile->pos_vert_scale, limit);
  const float down = std::max(-angle * profile->neg_vert_scale, -limit);
  n->aim_error_pitch = -(up * drift.blended_vertical + (1.0f - drift.blended_vertical) * down);
}

void npc_update_cover_aim(npc* n) {
  object* node = n ? object_from_handle(n->status.cover_node) : nullptr;
  if (!node || node->type != OBJECT_TYPE_COVER_NODE) return;
  vector3 aim = n->facing;
  if (object* target = object_from_handle(n->look_target)) aim = target->position - human_eye(n);
  if (vector3_length(aim) <= 0.0f) return;
  aim = aim * (1.0f / vector3_length(aim));
  float blend = aim.y;
  if (n->move_kind == MOVE_KIND_COVER_FIRST || n->move_kind == MOVE_KIND_COVER_FIRST + 1) {
    vector3 flat{aim.x, 0.0f, aim.z};
    if (vector3_length(flat) > 0.0f) flat = flat * (1.0f / vector3_length(flat));
    blend = vector3_dot(flat, node->orientation.right);
    if (n->move_kind == MOVE_KIND_COVER_FIRST + 1) blend = -blend;
  }
  human_set_cover_aim_blend(n, blend);
}

void npc_update_death(npc* n) {
  if (!n || n->is_being_destroyed()) return;
  if ((n->npc_flags[1] & NPC_F1_KILL_PENDING) && !n->is_dead()) {
    // Killed once: the mark goes with the kill.
    n->npc_flags[1] &= ~NPC_F1_KILL_PENDING;
    human_apply_damage(n, nullptr, -1.0f, 0, nullptr, HUMAN_DAMAGE_KILL);
    inventory_clear(n, false, false);
    human_begin_death(n);
    if (n->ragdoll_state != 0) {
      vector3 push{random_float_range(-1.0f, 1.0f), random_float_range(-1.0f, 1.0f), random_float_range(-1.0f, 1.0f)};
      const float length = vector3_length(push);
      push = length > 0.0f ? push * (1.0f / length) : vector3{0.0f, 1.0f, 0.0f};
      human_ragdoll_push(n, push);
    }
  }
  human_update_held_items(n);
  if ((n->npc_flags[2] & NPC_F2_REMOVAL_STARTED) && !(n->human_flags[1] & HUMAN_F1_FADING_OUT))
    object_destroy(n, &world_main(), false);
}

// ---- other operations ----

void npc_start_removal(npc* n, int fade_ms) {
  if (!n || (n->npc_flags[2] & NPC_F2_REMOVAL_STARTED)) return;
  n->npc_flags[2] |= NPC_F2_REMOVAL_STARTED;
  n->human_flags[1] = (n->human_flags[1] | HUMAN_F1_FADING_OUT) & ~(HUMAN_F1_FADING_IN | HUMAN_F1_DESTROY_AFTER_FADE);
  timestamp_set(n->removal_fade, 0);
  n->removal_fade_ms = std::max(0, fade_ms);
}

void npc_mark_squad_released(npc* n, int kind, object_handle releasing) {
  if (!n || (n->npc_flags[1] & NPC_F1_NEVER_RELEASED)) return;
  n->npc_flags[2] |= NPC_F2_SQUAD_RELEASED;
  if (kind == 1) n->npc_flags[2] |= NPC_F2_RELEASE_KIND_B;
  if (kind >= 2 && kind <= 4) n->npc_flags[2] |= NPC_F2_RELEASE_KIND_A | NPC_F2_RELEASE_KIND_B;
  if (kind == 2 || kind == 4) {
    const bool shorter =
        timestamp_valid(n->release_timer) && timestamp_time_left(n->release_timer) <= NPC_RELEASE_WAIT_MS;
    if (!shorter) timestamp_set(n->release_timer, NPC_RELEASE_WAIT_MS);
  }
  n->release_source = releasing;
}

bool npc_release_wait_over(const npc* n) {
  return n && (n->npc_flags[2] & NPC_F2_SQUAD_RELEASED) && timestamp_elapsed(n->release_timer);
}

bool npc_release_long_over(const npc* n) {
  return n && timestamp_elapsed(n->release_timer) && timestamp_time_since(n->release_timer) > NPC_RELEASE_LONG_MS;
}

void npc_choose_idle_pose(npc* n, bool crouched_only) {
  if (!n) return;
  int state = BASE_STATE_STANDING;
  if (n->equipped_entry) {
    if (crouched_only) return;
  } else {
    state = random_int_range(crouched_only ? BASE_STATE_CROUCHED_FIRST : BASE_STATE_STANDING, BASE_STATE_LAST);
  }
  n->posture = state < BASE_STATE_CROUCHED_FIRST ? 0 : 1;
  human_set_idle_base_state(n, state, IDLE_BLEND_SECONDS, state == BASE_STATE_STANDING ? SUB_STATE_STANDING : -1);
}

void npc_use_male_anim_set(npc* n) {
  if (!n || (n->team != 0 && n->team != TEAM_CIVILIAN)) return;
  if (!n->info || (n->info->flags & CHARACTER_FEMALE)) return;
  human_use_anim_set(n, "Male");
}

bool npc_squad_target_is_player(const npc* n) {
  if (!n || !n->ai_info) return false;
  return object_is_player(g_services.ai_squad_target_object(n->ai_info));
}

int despawn_type_from_name(const char* text) {
  if (!text) return -1;
  for (int i = 0; i < static_cast<int>(sizeof DESPAWN_NAMES / sizeof DESPAWN_NAMES[0]); ++i)
    if (strcasecmp(text, DESPAWN_NAMES[i]) == 0) return i;
  return -1;
}

void npcs_destroy_all() {
  npcs_for_each([](npc* n, void*) { object_destroy(n, &world_main(), false); }, nullptr);
  npc_visibility_clear();
}

int npc_visibility_count() { return g_visible_count; }

object_handle npc_visibility_at(int index) {
  return index >= 0 && index < g_visible_count ? g_visible[index] : OBJECT_HANDLE_NONE;
}

void npc_visibility_clear() {
  g_visible_count = 0;
  g_visible_cursor = 0;
}

npc_services& npc_services_get() { return g_services; }
void npc_services_reset() { g_services = DEFAULTS; }
