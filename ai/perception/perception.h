#pragma once
// What a non-player character perceives besides people: the dead, armed turrets and vehicles
// around it, flying and lying projectiles, and the buildings it stands near or in. Four scans, each
// started by the awareness update on its own timer, turn them into "corpse", "turret", "vehicle",
// "projectile", "hazard" and "building" facts; on the way they raise suspicions against killers and
// throwers, set the evade level and reaction request, post corpse shouts and pain stimuli and ask
// for replans. Also the hazard fact shared with the danger passes, the two threat descriptors those
// passes build, the approach estimate (forwarded to the threat prediction), and small queries. Main thread only.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;
struct ai_awareness;
struct ai_awareness_entry;
struct ai_planner_state;
struct shot_record;
struct weapon_info;

// Feet this far below a building's base or above its roof still stand on it: a character on ground
// a centimetre below the base of a building it stands in is as inside it as one on its floor.
constexpr float AI_BUILDING_FEET_SLACK = 0.25f;

// Entry flags of these kinds.
constexpr uint32_t AI_PF_OWN = 0x40;          // the NPC rides / operates it, a projectile stuck to it, inside a box
constexpr uint32_t AI_PF_HOSTILE = 0x80;      // an occupant or operator is hostile; an enemy near a building
constexpr uint32_t AI_PF_FRIENDLY = 0x100;    // an occupant or operator is friendly
constexpr uint32_t AI_PF_OTHER = 0x200;       // an occupant or operator is neither
constexpr uint32_t AI_PF_OCCUPIED = 0x20;     // a vehicle with someone in it
constexpr uint32_t AI_PF_HEAVY = 0x400;       // a heavy vehicle
constexpr uint32_t AI_PF_WAS_HAZARD = 0x8;    // a projectile that was a hazard
constexpr uint32_t AI_PF_UNSEEN = 0x2000;     // a projectile not seen
constexpr uint32_t AI_PF_SEEN = 0x4000;       // a projectile seen
constexpr uint32_t AI_PF_STILL = 0x20000;     // a still vehicle, a projectile at rest
constexpr uint32_t AI_PF_DAMAGING = 0x40000;  // a projectile whose weapon damages structures
constexpr uint32_t AI_PF_ONCOMING = 0x80000;  // a heavy vehicle coming toward the NPC
constexpr uint32_t AI_PF_PROJECTILE_HAZARD = 0x10000;
constexpr uint32_t AI_PF_UNFRIENDLY_TEAM = 0x400000;
constexpr int AI_PROJECTILE_MEMORY = 4;

// What the danger passes read of a moving object's approach: the prediction of
// ai/reactions/threat_prediction.h (a moving character: the plain closest approach), with the
// object's position, direction and half box diagonal for the evade searches.
struct ai_threat_estimate {
  bool will_hit = false;
  bool moving = false;
  float distance = 0.0f;  // now, metres
  float speed = 0.0f;     // metres per second
  float time = -1.0f;     // seconds to the closest approach, -1 none
  float miss = -1.0f;     // distance at the closest approach, -1 none
  vector3 point;          // the object at the closest approach
  vector3 position;       // the object now
  vector3 direction;      // unit velocity
  float radius = 0.0f;
};
// Forwards to threat_predict (time -1 and no hit when it sees no threat); false for null arguments.
bool threat_estimate(object* moving, human* n, ai_threat_estimate* out);

struct ai_heavy_threat {
  object* obj = nullptr;
  vector3 centre;
  vector3 velocity;
  float radius = 0.0f;
  bool large = false;
  vector3 now;
  vector3 after_1s;
  vector3 after_2s;
};
struct ai_thrown_threat {
  object* obj = nullptr;
  vector3 velocity;
  float radius = 0.0f;
  object_handle thrower = OBJECT_HANDLE_NONE;
  vector3 now;
  vector3 after_1s;
  vector3 after_2s;
};
bool ai_heavy_threat_init(ai_heavy_threat* out, object* o);
bool ai_thrown_threat_init(ai_thrown_threat* out, object* weapon_item);

// A remembered projectile of the previous scan.
struct ai_projectile_memory {
  object_handle handle = OBJECT_HANDLE_NONE;
  uint32_t flags = 0;
};

// ---- corpses ----
bool ai_notice_corpse(ai_awareness* a, human* corpse);
void ai_note_corpse(ai_awareness* a, human* corpse);
void ai_react_corpse_shout(ai_awareness* a, human* corpse, human* suspect);

// ---- turrets and vehicles ----
bool ai_note_turret(ai_awareness* a, object* turret_object);
bool ai_note_vehicle(ai_awareness* a, object* vehicle);

// ---- projectiles and hazards ----
bool ai_assess_projectile(ai_awareness* a, object* projectile_object, const ai_projectile_memory* known, int count);
ai_awareness_entry* ai_note_hazard(ai_awareness* a, object* o, float urgency);

// ---- buildings ----
// The building-mover flag bits the scan reads.
constexpr uint32_t AI_BUILDING_STRESS_ONLY = 0x20;
constexpr uint32_t AI_BUILDING_WHOLE = 0x400;
constexpr uint32_t AI_BUILDING_FAR = 0x800;
constexpr uint32_t AI_BUILDING_PART = 0x1000;
constexpr uint32_t AI_BUILDING_COMPOSITE = 0x2000;
uint32_t ai_building_flags(object* mover);
bool ai_building_scan_filter(object* mover, void* ignored, human* n);
bool ai_note_building(ai_awareness* a, object* mover);
void ai_mark_building_unsafe(ai_awareness* a, object* building);
// Squared box distance from the point to the building of the first "building" fact; -1 none.
float ai_building_distance_at(const ai_awareness* a, const vector3& point, object** out_building);
// The squared distance from a point to a building's box (a composite: its nearest part).
float ai_building_box_distance(object* mover, const vector3& point);

// ---- small queries ----
class weapon;
// Milliseconds until the weapon may fire again; -1 when it never fired.
int32_t ai_weapon_refire_time_left(const weapon* w);
int32_t ai_goal_age(const ai_planner_state* planner);
// Fills a shot for the weapon code: origin, the end along the direction, no target, the weapon.
void fire_request_init(shot_record* request, const vector3& origin, const vector3& direction, const weapon_info* info);

// The building's state value: 0 intact.
int ai_building_state(object* mover);

// The corpse shouts posted to the shouter's allies (ai/perception/alert_shouts.h), also kept here.
struct ai_corpse_shout_log {
  int posts = 0;
  object_handle last_source = OBJECT_HANDLE_NONE;
  object_handle last_corpse = OBJECT_HANDLE_NONE;
  object_handle last_suspect = OBJECT_HANDLE_NONE;
};
ai_corpse_shout_log& ai_corpse_shouts();
void ai_post_corpse_shout(human* source, human* corpse, human* suspect);
