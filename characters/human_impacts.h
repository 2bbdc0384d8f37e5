#pragma once
// Impacts on humans: vehicles running into or over them, moving objects striking them, humans
// landing on or bumping into each other, the rules for knocking and pushing a human over, and the
// choice of the hit reaction (a flinch or a stagger in the hit-reaction group) that bullets,
// blows, explosions and impacts all play.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;

constexpr uint32_t HUMAN_HIT_REACTION_PLAY_FLAGS = 0x10;
constexpr uint32_t HUMAN_STORY_REACTION_PLAY_FLAGS = 0x2010;
constexpr int32_t HUMAN_COLLISION_WINDOW_MS = 500;
constexpr int32_t HUMAN_VEHICLE_HIT_PAUSE_MS = 750;
constexpr int32_t HUMAN_BUMP_HEAR_MS = 500;
constexpr int32_t HUMAN_BUMP_MS = 1000;
constexpr int32_t HUMAN_BUMP_WAIT_MS = 2000;
constexpr float HUMAN_LADDER_IMPACT_MAX = 50.0f;
constexpr float HUMAN_RUN_OVER_DAMAGE_MIN = 500.0f;
constexpr float HUMAN_RUN_OVER_ENERGY = 3600.0f;
constexpr float HUMAN_OWN_VEHICLE_SPEED_LOW = 12.0f;
constexpr float HUMAN_OBJECT_MASS_MAX = 10000.0f;
constexpr uint8_t HUMAN_VEHICLE_SUBTYPE_CRUSHER = 6;

// Hit-reaction actions: the first of each group of four (forward, backward, right, left).
constexpr int HUMAN_ACTION_FLINCH_SLIGHT_CROUCH = 496;
constexpr int HUMAN_ACTION_FETAL_FLINCH = 360;
constexpr int HUMAN_ACTION_FLINCH_SLIGHT_HEAD = 484;
constexpr int HUMAN_ACTION_FLINCH_SLIGHT_TORSO = 488;
constexpr int HUMAN_ACTION_FLINCH_SLIGHT_PELVIS = 492;
constexpr int HUMAN_ACTION_FLINCH_HEAD = 471;
constexpr int HUMAN_ACTION_FLINCH_TORSO = 475;
constexpr int HUMAN_ACTION_FLINCH_PELVIS = 479;
constexpr int HUMAN_ACTION_NONCOMBAT_FLINCH_TORSO = 504;
constexpr int HUMAN_ACTION_NONCOMBAT_FLINCH_PELVIS = 500;
constexpr int HUMAN_ACTION_STORY_FLINCH = 976;
constexpr int HUMAN_ACTION_STORY_FLINCH_RIGHT = 977;
constexpr int HUMAN_ACTION_STORY_FLINCH_LEFT = 978;

// Flag bits read here.
constexpr uint32_t HUMAN_F2_SCRIPTED = 0x100000;
constexpr uint32_t HUMAN_F3_NO_REACTION = 0x20000000;
constexpr uint32_t NPC_F1_NO_REACTION = 0x4;
constexpr uint32_t NPC_F1_REACTION_BLOCKED = 0x4000000;

// ---- impacts ----
// Contact normals point from the object into the human.
void human_hit_by_vehicle(object_handle human_handle, const vector3& normal, const vector3& point, float speed,
                          object_handle vehicle_handle, int wheel, bool run_over);
// The damage an object's impact computes (before the window), 0 when ignored.
float human_hit_by_object(const vector3& relative_velocity, human* h, object* obj, const vector3& normal,
                          const vector3& point);
// The damage of an object of mass `mass` at `speed` before the contact's share and multipliers.
float human_object_impact_energy_damage(float speed, float mass);
float human_collision_damage_window(human* h, float damage);
object_handle vehicle_ragdoll_cause(object* vehicle);

// ---- humans meeting humans ----
void human_on_human_contact(human* h, human* other);
bool human_land_on_human(human* below, human* top);
void npc_bumped_by_player(human* player, human* npc);
void npcs_bump(human* npc, human* other);

// ---- knock-down rules ----
bool human_can_be_knocked_over(const human* h);
bool human_can_be_knocked_down_now(const human* h);
bool human_can_push_over(const human* pusher, const human* victim);
bool human_pushes_over(const human* pusher, const human* victim);

// ---- hit reactions ----
// The direction index of a hit (0 side part below -0.707, 1 forward part above 0.707, 3 side part
// above 0.707, else 2) in the human's flattened frame.
int human_hit_direction_index(const human* h, const vector3& direction);
// The reaction action for a posture (the fetal flag for posture 2), body part and direction index;
// `stagger` and `keep_alive` (the action keep-alive timer runs) choose the group. -1: none (an
// armoured human never plays a light flinch).
int human_hit_reaction_action(int posture, bool fetal, bool armoured, int body_part, int dir_index, bool stagger,
                              bool keep_alive);
bool human_can_stagger(const human* h);
void human_play_hit_reaction(human* h, const vector3& direction, int strength, int body_part);
// Hit reactions started since the program began (tests).
int human_hit_reactions_played();
