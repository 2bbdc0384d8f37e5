#pragma once
// What the weapons that do not fire bullets do: throwing a thrown weapon or a carried object,
// planting charges and mines on a surface, the thermobaric launcher's visible rockets, the repair
// tool and the flamethrower with their continuous effects, the collisions and impact damage of
// carried objects ("non-inventory" weapons such as gas tanks), their detonation, and the moving
// trail effect the arc welder draws its arcs with.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;
class projectile;
class weapon;
struct contact_record;

constexpr float PLANT_SWEEP_RADIUS = 0.2f;
constexpr float CARRIED_SPIN_MAX = 0.25f;
constexpr float CARRIED_DAMAGE_SPEED = 5.0f;
constexpr float CARRIED_RAGDOLL_SPEED = 14.0f;
constexpr float CARRIED_HEAVY_REACTION_SPEED = 9.0f;
constexpr float CARRIED_LIGHT_REACTION_SPEED = 1.0f;
constexpr int CARRIED_HEAVY_REACTION = 100;
constexpr int CARRIED_LIGHT_REACTION = 0;
constexpr float CARRIED_DETONATE_IMPULSE = 15.0f;
constexpr float CARRIED_DETONATE_VEHICLE_SPEED_SQUARED = 25.0f;
constexpr float CARRIED_DAMAGE_IMPULSE = 10.0f;
constexpr float CARRIED_SOUND_IMPULSE = 0.5f;
constexpr float CARRIED_SHIELD_FACTOR = 0.25f;
constexpr float CARRIED_MOVER_DAMAGE_SCALE = 100.0f;
constexpr int CARRIED_HUMAN_DAMAGE_KIND = 0;
constexpr int CARRIED_MOVER_DAMAGE_KIND = 4;
constexpr int CARRIED_SKIP_ACTION = 996;
constexpr int REPAIR_PLAYERS_MAX = 16;
constexpr float FLAME_RANGE = 4.0f;
constexpr float FLAME_RADIUS = 2.5f;
constexpr int FLAME_VICTIMS_MAX = 32;
constexpr int TOOL_DAMAGE_KIND = 3;
constexpr int ARC_TRAIL_PARTICLES = 300;
constexpr float ARC_TRAIL_SIZE_MIN = 0.2f;
constexpr float ARC_TRAIL_SIZE_MAX = 0.3f;
constexpr float ARC_TRAIL_LEAD = 8.0f;
constexpr float ARC_TRAIL_SWING = 3.0f;
constexpr float ARC_TRAIL_STEP_MIN = 0.03f;
constexpr float ARC_TRAIL_STEP_MAX = 0.08f;
constexpr float ARC_TRAIL_JITTER_MAX = 0.06f;
constexpr int CARRIED_CONTACTS_MAX = 32;

// Throws the weapon its holder lets go of, from the release point with the velocity: a carried
// object becomes a free body, any other thrown weapon makes its projectile (mines and the
// singularity bomb are planted below the thrower's eye point instead). The thrown object's
// handle, OBJECT_HANDLE_NONE when nothing was thrown.
object_handle weapon_throw(weapon* w, const vector3& position, const matrix33& orientation, const vector3& velocity);

// Sweeps a 0.2 m sphere from `from` to `to` and attaches the charge at the first surface it meets;
// false when nothing or a character was hit.
bool weapon_plant_charge(projectile* p, const vector3& from, const vector3& to);
// The plant sweep's filter: false for objects the sweep passes through.
bool weapon_plant_filter(object* obj);

// The repair tool's and the flamethrower's effect at the end of their beam, and their continuous
// effects each frame.
void weapon_repair_fire(weapon* w, const vector3& point);
void weapon_repair_effects(weapon* w);
void weapon_flame_fire(weapon* w, const vector3& point);
void weapon_flame_effects(weapon* w);

// A carried object touching a character (no manifold): its body's speed decides damage and the
// character's reaction.
void weapon_carried_character_collision(weapon* w, object* character, const vector3& point);
// A carried object touching a body with the sum of the contact points' absolute impulses and the
// first point's.
void weapon_carried_body_collision(weapon* w, object* other, const vector3& point, const vector3& normal,
                                   float impulse_sum, float first_impulse);
// Whether a detonate-on-impact carried object's hit with that impulse sum against a vehicle of that
// squared speed sets it off (a sum above 15 against a vehicle faster than 5 m/s).
bool weapon_carried_hit_detonates(float impulse_sum, float vehicle_speed_squared);
// The physics contact callback's form: a record with points goes to the body collision, one without
// to the character collision.
void weapon_carried_collision(weapon* w, object* other, const contact_record& contact);
// The damage a carried object's impact deals, credited to whoever threw or holds it.
void weapon_carried_impact_damage(weapon* w, object* victim, const vector3& point, const vector3& normal, float amount);
// The impulse the contact points carry (their separating speed times the weapon's mass).
float weapon_contact_impulse_sum(const weapon* w, const contact_record& contact, float* first);

// A character controller's touch of a carried object, taken on whatever thread reports it and
// handled on the main thread by weapon_carried_contacts_flush (a full queue drops the touch).
bool weapon_carried_contact_queue(object* weapon_object, object* character);
void weapon_carried_contacts_flush();
int weapon_carried_contacts_waiting();

// Explodes a carried explosive ("non-inventory" with an explosion); false when it did not.
bool weapon_detonate(weapon* w);

// The arc trail: the effect row walked along a jittered curve from `start` to `end`.
void weapon_draw_arc_trail(int effect_row, const vector3& start, const vector3& end, const vector3& direction);

// What the utility weapons ask of the subsystems above them. Every entry has a default.
struct utility_weapon_services {
  // Effect objects placed in the world (none by default), moved and advanced by a time step.
  object_handle (*effect_create_at)(int row, const vector3& position, const matrix33& orientation, bool looping);
  void (*effect_move)(object_handle effect, const vector3& position, const matrix33& orientation);
  void (*effect_advance)(object_handle effect, float seconds);
  // The particle count and size range of an effect's system. The particle engine takes neither
  // from game code, so the default keeps the template's.
  void (*effect_set_particles)(object_handle effect, int count, float size_min, float size_max);
  // The local player's camera push by a hit of `damage` coming from `from` (nothing by default).
  void (*push_camera_by_damage)(const vector3& from, float damage);
};
utility_weapon_services& utility_weapon_services_get();
void utility_weapon_services_reset();
