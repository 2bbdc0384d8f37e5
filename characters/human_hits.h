#pragma once
// Bullets, melee strikes and explosions reaching a human: each turns the raw damage into the damage
// dealt (teams, visibility, armour, cover, body part, distance), hands it to human_take_hit and
// then plays the reactions: the local player's shakes and hit indicator, blood, the knock-down
// into the ragdoll, death animations and pushes. Also the nano rifle's disintegration and the
// queries about which human stands behind an object.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;
struct explosion_info;
struct weapon_info;

constexpr int32_t HUMAN_ATTACKER_HIT_TIMER_MS = 900;
constexpr int32_t HUMAN_MELEE_WINDOW_MS = 1000;
constexpr float HUMAN_TERRORIZE_DAMAGE = 100000.0f;
constexpr float HUMAN_BACK_STRIKE_MULTIPLIER = 4.0f;
constexpr float HUMAN_BACK_STRIKE_DOT = 0.5f;
constexpr float HUMAN_MELEE_BLOCK_DOT = 0.8660254f;
constexpr float HUMAN_MELEE_PUSH_SHARE = 0.01f;
constexpr float HUMAN_MELEE_DEATH_IMPULSE = 0.07f;
constexpr float HUMAN_HIT_INDICATOR_SCALE = 50.0f;
constexpr float HUMAN_PUSH_DIVISOR = 90.0f;
constexpr float HUMAN_SPIN_MAX = 12.566371f;
constexpr uint32_t HUMAN_BLAST_BONE_MASK = 59;
constexpr float HUMAN_SHIELD_EXPLOSION_DOT = 0.9396926f;
constexpr int HUMAN_BLOOD_KIND = 5;
constexpr int32_t HUMAN_NANO_KILL_FADE_MS = 3700;
constexpr int32_t HUMAN_NANO_HIT_FADE_MS = 1500;

// Death animations: the first of each group of four (front, back, left, right).
constexpr int HUMAN_ACTION_DEATH_PELVIS = 573;
constexpr int HUMAN_ACTION_DEATH_TORSO = 577;
constexpr int HUMAN_ACTION_DEATH_HEAD = 581;
constexpr int HUMAN_DEATH_CROUCHED_OFFSET = 12;
constexpr uint32_t HUMAN_DEATH_ANIM_PLAY_FLAGS = 0x40;
constexpr float HUMAN_DEATH_RAGDOLL_MIN_SECONDS = 10.0f;
constexpr float HUMAN_DEATH_RAGDOLL_SPEED = 0.1f;
// Melee blocks.
constexpr int HUMAN_ACTION_BLOCK_FLINCH_HIGH = 556;
constexpr int HUMAN_ACTION_BLOCK_FLINCH_LOW = 557;
constexpr int HUMAN_ACTION_MELEE = 534;
constexpr int HUMAN_ACTION_MELEE3 = 536;
constexpr int HUMAN_GROUP_MELEE_OWN_STRIKE = 990;
constexpr int HUMAN_GROUP_BLOCK = 996;

// Flag bits.
constexpr uint32_t HUMAN_F1_DISSOLVING = 0x80;
constexpr uint32_t HUMAN_F2_DEATH_POSE_KEPT = 0x1000000;
constexpr uint32_t NPC_F0_REDUCED_DAMAGE = 0x8000000;

// What a shot gives the human it hits.
struct human_hit_record {
  vector3 start;
  vector3 end;
  vector3 position;
  const weapon_info* weapon = nullptr;
  int32_t body_part = -1;  // 5 the head, 6 and 7 the legs
};

// The visibility and team scaling of bullets and melee.
float human_hit_scale(human* victim, object* attacker, float damage, bool melee);
bool take_bullet_hit(human* h, object* attacker, float damage, const human_hit_record& hit);
bool take_melee_hit(human* h, object* attacker, float damage, const vector3& impulse, const vector3& position,
                    const vector3& normal, uint32_t flags, object* source);
// The explosion's damage at a distance from its inner and outer radii.
float human_explosion_damage(const explosion_info* info, float distance, float radius_scale);
void human_take_explosion_hit(human* h, object* attacker, const vector3& centre, const vector3& position,
                              const explosion_info* info, object* source);
void human_explosion_push(human* h, const vector3& impulse, const vector3& spin);
void human_fire_nano_rifle_hit(human* h, bool killed, bool forced, const vector3& position);
bool npc_try_block_melee(human* victim, object* attacker);
// The camera's human (the local player) pushed by a hit of `damage` from `from`: the side shake
// of a hit from that side, at damage / 50.
constexpr float HUMAN_CAMERA_PUSH_DAMAGE = 50.0f;
void human_push_camera_by_damage(const vector3& from, float damage);
void human_show_hit_indicator(human* h, const vector3* from, const vector3* direction, float damage);
// The death animation of a body part, posture and direction index (0 front, 1 back, 2 left, 3 right).
int human_death_action(int body_part, bool crouched, int dir_index);
// The direction index of a shot in the victim's frame.
int human_shot_direction_index(const human* h, const vector3& travel);

// ---- queries ----
human* object_get_human(object* obj);
bool object_is_held_by_human(object* obj, const human* h);
bool human_can_damage(const human* a, const human* b);
bool human_shot_passes_through(const human_hit_record& hit, object* attacker);
