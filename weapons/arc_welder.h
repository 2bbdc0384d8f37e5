#pragma once
// The arc welder (weapon class 10): two arcs, three with its upgrade, that seek targets in a cone
// in front of the wielder by priority (hostile characters first, then vehicles, electric parts,
// dead characters and plain surfaces), strike them each time the weapon fires, and are drawn as
// moving trails with their loop sounds.

#include <cstdint>

#include "world/object_handle.h"

class object;
class weapon;
struct shot_record;

constexpr float ARC_CENTRE_RIGHT = 0.4f;
constexpr float ARC_CENTRE_UP = 2.0f;
constexpr float ARC_CENTRE_FORWARD = 4.0f;
constexpr int ARC_LOOP_RELEASE_MS = 500;
constexpr int ARC_HIT_LOOP_MS = 300;
constexpr float ARC_FORCED_SEARCH = 0.1f;
constexpr float ARC_NARROW_SEARCH = 0.2f;
constexpr float ARC_NARROW_CONE = 0.999f;
constexpr float ARC_NEARER_SLACK = 0.2f;
constexpr int ARC_SEARCH_PRIORITY_MAX = 8;
constexpr float ARC_DRAW_RATE = 0.03f;
constexpr float ARC_DRAW_MIN = 0.7f;
constexpr float ARC_HIT_EFFECT_CHANCE = 0.3f;
constexpr float ARC_BODY_EFFECT_CHANCE = 0.15f;
constexpr float ARC_HUMAN_DAMAGE = 23.0f;
constexpr float ARC_HUMAN_DAMAGE_MULTIPLAYER = 21.0f;
constexpr float ARC_VEHICLE_DAMAGE = 10.0f;
constexpr float ARC_MOVER_DAMAGE = 1.0f;
constexpr float ARC_MOVER_ELECTRIC_DAMAGE = 5.0f;
constexpr float ARC_ITEM_DAMAGE = 1.0f;
constexpr float ARC_RAGDOLL_PUSH = 2.0f;
constexpr float ARC_RAGDOLL_OFFSET = 0.5f;
constexpr int ARC_HIT_REACTIONS = 8;
constexpr int ARC_HIT_STRENGTH = 100;
constexpr int ARC_VEHICLE_SEATS = 8;
constexpr int ARC_CANDIDATES_MAX = 32;

// Priorities of what an arc strikes.
enum arc_priority : int32_t {
  ARC_PRIORITY_NONE = 0,
  ARC_PRIORITY_ALLY = 1,
  ARC_PRIORITY_ATTITUDE_3 = 3,
  ARC_PRIORITY_SURFACE = 4,
  ARC_PRIORITY_DEAD = 5,
  ARC_PRIORITY_NEUTRAL = 6,
  ARC_PRIORITY_ELECTRIC_PART = 7,
  ARC_PRIORITY_VEHICLE = 8,
  ARC_PRIORITY_ATTITUDE_1 = 9,
  ARC_PRIORITY_ATTITUDE_0 = 10,
};

// The priority of a character by the attitude of its team to the wielder (4: allied or itself);
// with friendly fire off attitudes 3 and 4 give none.
int32_t arc_character_priority(int attitude, bool friendly_fire);
// Whether a search trace's result replaces the arc's end: a higher priority, a forced search, or the
// same priority nearer than the old end plus the slack.
bool arc_search_replaces(int32_t old_priority, int32_t new_priority, bool forced, float new_distance,
                         float old_distance, float slack);
// Friendly fire: on in activities, the match setting in multiplayer, and in single player unless
// the player owns "arc_welder_smart".
bool arc_welder_friendly_fire();
// Two arcs, three with "arc_welder_3rd_arc".
int arc_welder_arc_count();
// The chance an arc is drawn this frame at the frame rate.
float arc_welder_draw_chance(float frame_rate);
// The sphere's radius: Range_Max of the first arc welder that updates, kept for the program's life.
float arc_welder_radius(const weapon* w);

// One frame of an arc welder in a character's hands.
void arc_welder_update(weapon* w, float frame_rate);
// Every arc with a target takes its hit; called each time the weapon fires.
void arc_welder_apply_damage(weapon* w, const shot_record* shot);
// Releases both loop sounds (the weapon is removed).
void arc_welder_release_sounds(weapon* w);
