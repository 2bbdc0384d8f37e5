#pragma once
// How a non-player character perceives other characters and decides whom to fight: relations and
// disguises, view parameters and the view frame, sight of humans and objects, the fire line, the
// character-sensing step with its notes of allies, friendly, unfriendly and hostile humans (sight
// answered through the pair table, ai/perception/los_table.h), the enemy reports (seen, suspected, promoted,
// engaged), target selection, preference and upkeep, the target building and its search queue,
// and the prediction of where a lost target went.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;
struct ai_awareness;
struct ai_awareness_entry;

constexpr int AI_BUILDING_QUEUE_MAX = 16;
constexpr float AI_SHOULD_ENGAGE_BONUS = 75.0f;

struct ai_view_params_record {
  uint8_t cone = 0;
  uint8_t second = 0;
  float range = 0.0f;
  float fov_h = 0.0f;  // radians
  float fov_v = 0.0f;  // radians
};

struct ai_view_frame_record {
  vector3 eye;
  matrix33 orientation;
};

// ---- sensing ----
void ai_sense_characters(ai_awareness* a);
int ai_relation_to(const ai_awareness* a, const human* h, bool disguise);
bool ai_disguise_holds(const ai_awareness* a, const human* h);
void ai_view_frame(const ai_awareness* a, ai_view_frame_record* out);
void ai_view_frame_copy(const ai_view_frame_record& frame, ai_view_frame_record* out);
void ai_view_params(const ai_awareness* a, const object* obj, ai_view_params_record* out);
bool ai_can_see_human(const ai_awareness* a, const human* h, const ai_view_frame_record& frame);
bool ai_in_view_cone(const ai_awareness* a, const vector3& point, const ai_view_params_record& params,
                     const ai_view_frame_record& frame);
bool ai_can_see_object(const ai_awareness* a, const object* o);
bool ai_in_fire_line(const ai_awareness* a, const human* h);
float ai_vision_range_factor(const npc* n);
// 10 at the near edge, 20 at the far edge. Beyond the near band with far not above near: +inf
// (answered explicitly, no division by zero).
float ai_score_distance_sq(float distance_sq, float near_distance, float far_distance);
float ai_score_linear(float x, float near_distance, float far_distance);
float ai_sight_score(const ai_awareness* a, const object* obj);
uint32_t ai_engaged_flag(const ai_awareness* a);
bool ai_note_ally(ai_awareness* a, human* h);
bool ai_note_friendly(ai_awareness* a, human* h);
bool ai_sense_unfriendly(ai_awareness* a, human* h, const ai_view_frame_record& frame);
bool ai_sense_hostile(ai_awareness* a, human* h, const ai_view_frame_record& frame);

// ---- enemies ----
ai_awareness_entry* ai_see_enemy(ai_awareness* a, human* h, float value, bool notify);
ai_awareness_entry* ai_see_enemy_default(ai_awareness* a, human* h, bool notify);
ai_awareness_entry* ai_suspect_enemy(ai_awareness* a, human* h, const vector3& point, float value, bool tentative);
ai_awareness_entry* ai_promote_unfriendly(ai_awareness* a, ai_awareness_entry* unfriendly, human* h,
                                          ai_awareness_entry** enemy, const uint32_t* flags, bool engage);
ai_awareness_entry* ai_engage_enemy(ai_awareness* a, human* h);
void ai_drop_first_contact(ai_awareness* a, human* h);
void ai_note_unfriendly(ai_awareness* a, human* h);
void ai_notice_shooter(ai_awareness* a);

// ---- the target ----
void ai_target_upkeep(ai_awareness* a);
void ai_select_target(ai_awareness* a);
bool ai_prefer_target(ai_awareness* a, human* candidate);
bool ai_consider_target(ai_awareness* a, human* candidate);
void ai_demote_target(ai_awareness* a, human* old_target);
// Whether the character's weapon (its turret's, else its own) can damage structures.
bool ai_npc_weapon_strong(const human* n);

// ---- the target building ----
void ai_target_building_reset(npc* n);
void ai_target_building_pass();
// Queues a character for the building search: false when the queue of 16 is full.
bool ai_building_queue_add(object_handle handle);
int ai_building_queue_count();
void ai_building_queue_clear();
// The character's target building (a building mover next to its target), -1 none.
object_handle ai_target_building(const npc* n);

// ---- prediction ----
bool ai_track_velocity(const ai_awareness* a, const human* h, vector3* out);
bool ai_track_velocity_before(const ai_awareness* a, const human* h, int32_t ms, vector3* out);
bool ai_track_predict(const ai_awareness* a, const human* h, float seconds, vector3* velocity, vector3* out);
bool ai_track_ray_filter(object* obj, void* context);
