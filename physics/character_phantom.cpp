#include "physics/character_phantom.h"

#include "app/match_state.h"
#include "physics/character_controller_state.h"
#include "physics/character_hooks.h"
#include "physics/contact_record.h"
#include "physics/human_proxy_state.h"
#include "physics/physics_ai_hooks.h"
#include "physics/rigid_body.h"
#include "physics/thrown_items.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_character.h"
#include "platform/physics/kit_system.h"
#include "world/mover_rules.h"
#include "world/object.h"

namespace {

constexpr uint8_t OBJECT_TYPE_ITEM = 1;
constexpr int32_t ALLY_PASS_MS = 129;

phantom_overlap_listener g_listener;
character_cast_job g_jobs[CHARACTER_CAST_JOB_CAPACITY];
int g_jobs_used = 0;
int g_jobs_inline = 0;

// A thrown item reaching a character: hit unless it is an ally's fresh throw.
bool thrown_item_added(kit_object_id phantom, object* item_obj) {
  object* character = physics_entity_owner(phantom);
  human_record* h = human_get(character);
  if (!h) return false;
  item_record* item = item_get(item_obj);
  if (!item || !physkit_body_is_valid(item_obj->body) || (item->flags & ITEM_FLAG_SPENT)) return false;
  object* thrower = player_object_from_handle(item->owner_handle);
  float strength = item->impact + (thrower ? thrown_item_hooks_get().thrower_bonus(thrower) : 0.0f);
  bool fresh = timestamp_valid(item->thrown) && timestamp_time_since(item->thrown) <= ALLY_PASS_MS;
  if (thrower && !multi_match_active() && physics_ai_hooks_get().objects_are_allied(thrower, character) && fresh)
    return false;
  vector3 velocity = physkit_body_get_linear_velocity(item_obj->body);
  vector3 direction = vector3_normalized_safe(velocity);
  if (character_hooks_get().take_item_hit(h, item_obj->position, direction, strength) == -1) return false;
  contact_record_add_point(item_obj, character, item_obj->position, -direction, vector3_length(velocity), 0.0f);
  return true;
}

// A loose keyframed mover comes alive when its definition allows it.
void keyframed_mover_added(object* mover, kit_object_id body) {
  if (kit_body_motion_type(body) != KIT_MOTION_KEYFRAMED) return;
  if (!kit_object_world(body)) return;  // still in the pending lists
  mover_rules* rules = mover_rules_get(mover);
  if (!rules || !rules->allow_dynamic) return;
  kit_body_set_motion_type(body, KIT_MOTION_DYNAMIC);
  if (!kit_body_is_active(body)) kit_body_activate(body);
}

}  // namespace

phantom_overlap_listener* character_phantom_overlap_listener() { return &g_listener; }

bool phantom_overlap_listener::collidable_added(kit_object_id phantom, kit_object_id other) {
  if (kit_object_broad_phase_type(other) != KIT_BROAD_PHASE_ENTITY) return true;
  object* obj = physics_entity_owner(other);
  if (!obj) return true;
  if (obj->type == OBJECT_TYPE_ITEM && obj->subtype == ITEM_SUBTYPE_THROWN) return thrown_item_added(phantom, obj);
  if (obj->type == OBJECT_TYPE_MOVER) keyframed_mover_added(obj, other);
  return true;
}

void character_cast_jobs_frame_start() {
  character_cast_jobs_wait();
  g_jobs_used = 0;
  g_jobs_inline = 0;
}

bool character_cast_job_submit(character_controller* c) {
  if (!c || !c->proxy) return false;
  character_cast_job local;
  character_cast_job* job = g_jobs_used < CHARACTER_CAST_JOB_CAPACITY ? &g_jobs[g_jobs_used++] : &local;
  *job = character_cast_job{};
  job->owner = c;
  job->collector = &c->proxy->cast_collector;
  job->start_collector = &c->proxy->start_collector;
  if (job == &local) ++g_jobs_inline;
  // The casts run here, on the thread that integrates, never on the scheduler's workers: the kit's
  // queries are not safe from several threads at once (each cast counts itself in the world's query
  // counter, which also refuses a query while another one runs), and the collectors call the
  // game's character code, which is main-thread only.
  character_cast_job_run(job);
  return job->ok;
}

void character_cast_job_run(character_cast_job* job) {
  character_controller* c = job->owner;
  job->ok = c && c->proxy &&
            kit_character_proxy_cast(c->proxy->kit, job->first, job->count, job->start_collector, job->collector);
}

void character_cast_jobs_wait() {}

int character_cast_jobs_used() { return g_jobs_used; }
int character_cast_jobs_inline() { return g_jobs_inline; }
