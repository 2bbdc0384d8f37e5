#pragma once
// The "projectile" world class (object type 1, subtype 8): everything a weapon launches or throws
// that then flies as a body of its own (rockets, grenades, charges, mines, blades). A projectile
// is an item that points to the weapon row that launched it; the row's class and projectile group
// decide how it flies, what its contacts do and how it explodes. Projectiles come from a pool of
// 128 that the game installs on the class's row of the world's registration.
//
// The stream-in that starts the flight or the stuck effects (weapons/projectile_stick.h) and the
// hits that set the projectile off (weapons/projectile_detonation.h) are
// weapons/projectile_object.cpp.

#include <cstdint>

#include "base/curves.h"
#include "base/timestamp.h"
#include "physics/projectile_contact.h"
#include "weapons/item.h"

class prop_block;
struct weapon_info;
struct world_zone;

// The client nonce of a projectile the host or single player created.
constexpr uint32_t PROJECTILE_NONCE_NONE = 0xffffffffu;

constexpr int PROJECTILE_POOL_SIZE = 128;
// The base state a projectile with a character instance shows while held, and a remote charge once
// stuck (its armed pose), with their blends in seconds.
constexpr int PROJECTILE_ANIM_STATE_HELD = 102;
constexpr float PROJECTILE_HELD_BLEND = 0.3f;
constexpr float PROJECTILE_ARMED_BLEND = 0.12f;
constexpr uint8_t OBJECT_SUBTYPE_PROJECTILE = 8;
constexpr int PROJECTILE_PATH_POINTS = 7;
constexpr float PROJECTILE_WORLD_GRAVITY = -9.8f;
// The predicted flight of the replication ends here.
constexpr int32_t PROJECTILE_PREDICTION_MAX_MS = 7000;

// Projectile `flags` ("prj_pflags").
constexpr uint16_t PROJECTILE_F_ROCKET_FLIGHT = 1u << 0;
constexpr uint16_t PROJECTILE_F_STUCK = 1u << 1;
constexpr uint16_t PROJECTILE_F_PROPELLED = 1u << 2;
constexpr uint16_t PROJECTILE_F_PROPULSION_OVER = 1u << 3;
constexpr uint16_t PROJECTILE_F_NO_BODY = 1u << 4;
constexpr uint16_t PROJECTILE_F_ALERT_FORGOTTEN = 1u << 5;  // the alert fell to green since it was noticed
constexpr uint16_t PROJECTILE_F_ALERT_NOTICED = 1u << 6;    // the alert's side noticed it
constexpr uint16_t PROJECTILE_F_FADING = 1u << 7;
constexpr uint16_t PROJECTILE_F_IN_FLIGHT = 1u << 8;
constexpr uint16_t PROJECTILE_F_OFF_HUMAN = 1u << 10;
constexpr uint16_t PROJECTILE_F_ON_PATH = 1u << 11;
constexpr uint16_t PROJECTILE_F_RESTORE_OWNER = 1u << 12;

class projectile : public item {
 public:
  projectile();

  const char* get_class_name() override { return "projectile"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  // A projectile is never kept in a save.
  int get_save_kind() override { return SAVE_KIND_NONE; }
  bool stream_in_out(bool in) override;
  // Removal: the flight sound and effects stop, then the item's removal.
  void detach_all() override;
  bool take_bullet_hit(float damage, const vector3& point, const vector3& impulse, object_handle attacker) override;
  // A sledgehammer's strike sets the projectile off (false); any other strike leaves it alone.
  bool take_melee_hit(float damage, const vector3& point, const vector3& force, object_handle attacker,
                      const weapon_info* striker) override;

  const weapon_info* winfo = nullptr;
  uint32_t client_nonce = PROJECTILE_NONCE_NONE;
  int32_t net_word = 0;
  timestamp age_timer;
  vector3 start_position;
  vector3 launch_velocity;
  vector3 launch_gravity;
  vector3 target_position;
  vector3 body_gravity;
  vector3 saved_gravity;
  object_handle saved_owner = OBJECT_HANDLE_NONE;
  vector3 launch_velocity_copy;
  int32_t attach_point_tag = -1;
  int32_t blinking_light_tag = -1;
  int32_t flight_sound = -1;
  object_handle effect_trail = OBJECT_HANDLE_NONE;
  object_handle effect_light = OBJECT_HANDLE_NONE;
  object_handle effect_start = OBJECT_HANDLE_NONE;
  object_handle effect_extra = OBJECT_HANDLE_NONE;
  vector3 wobble;
  cardinal_spline path;
  vector3 path_points[PROJECTILE_PATH_POINTS];
  float path_param = 1.0f;
  float path_length = 0.0f;
  uint16_t pflags = 0;
  object_handle detonator = OBJECT_HANDLE_NONE;
  timestamp detonate_timer;
  timestamp arm_timer;
  uint8_t spent = 0;
  timestamp fade_out_timer;
  float fade = 1.0f;
  object_handle homing_target = OBJECT_HANDLE_NONE;
  uint8_t may_split = 1;
  int32_t extra_rockets = 0;
  float net_time = 0.0f;
  int32_t net_index = -1;
  int32_t net_clock_mark = 0;
  object_handle constraint = OBJECT_HANDLE_NONE;
  timestamp first_impact;
  // The remote-charge list's links (null while not listed).
  projectile* ring_prev = nullptr;
  projectile* ring_next = nullptr;
  // The reconstructor charge's pulses.
  uint8_t repair_skip = 0;
  uint8_t repair_pulses = 0;
  vector3 repair_position;
  // What the physics layer's collision handlers read of the projectile.
  projectile_contact_state contact;

 protected:
  // The weapon row's projectile model.
  const item_info* creation_row(const prop_block* block) override;

 private:
  bool read_projectile_props(prop_block* block);
  bool write_projectile_props(prop_block* block);
};

// The projectile of an object (type 1, subtype 8), or null; the projectile a handle names, or null.
projectile* projectile_from_object(object* obj);
projectile* projectile_from_handle(object_handle handle);
// The live projectile with that client nonce; null for none or -1.
projectile* projectile_find_by_nonce(uint32_t nonce);
// Every live projectile, in pool order (null entries skipped by the callers).
projectile* const* projectiles_live();
int projectiles_used();
int projectiles_free();
// The list of live remote charges, in the order they were made (through `ring_prev` and
// `ring_next`); a projectile leaves it at its removal and when its record goes back to the pool.
void remote_charge_list_add(projectile* p);
void remote_charge_list_remove(projectile* p);
projectile* remote_charge_list_head();

// Every projectile leaves replication and is destroyed (a game state ends).
void projectiles_destroy_all();

// Puts the projectile pool on the "projectile" row of the world's classes (before the
// registration).
bool projectile_class_install();
// The physics layer's record of a projectile object, or null.
projectile_contact_state* projectile_contact_of(object* obj);

// A creation block: the transform, the model row, the collision filter (layer 16; a player's shots
// keep the group of its body so they never meet it), "prj_owner_h", "prj_w_info" (the weapon row's
// index), "prj_pflags" 0, "prj_vel", "prj_target" and "prj_client_nonce".
bool projectile_make_props(prop_block* block, object_handle owner, const item_info* model, const weapon_info* row,
                           const matrix33& orientation, const vector3& position, const vector3& velocity,
                           const vector3& target, uint32_t client_nonce);
// Creates the projectile such a block describes in the main world, in the zone given (else the one
// holding the position); null when refused (full pool, no zone).
projectile* projectile_create(object_handle owner, const weapon_info* row, const matrix33& orientation,
                              const vector3& position, const vector3& velocity, const vector3& target,
                              uint32_t client_nonce, world_zone* zone = nullptr);

// Position and velocity t seconds into an unpowered flight from the start; the predicted state
// takes the age (at most 7 s).
void projectile_ballistic_state(const projectile* p, float t, vector3* position, vector3* velocity);
void projectile_predicted_state(const projectile* p, vector3* position, vector3* velocity);
// Stops the projectile's effect objects (the trail and the extra effect when asked).
void projectile_stop_effects(projectile* p, bool stop_trail, bool stop_extra);
// The gravity the body follows: the difference goes onto its extra-gravity action.
void projectile_set_gravity(projectile* p, const vector3& gravity);
// The projectile's age in milliseconds.
int32_t projectile_age_ms(const projectile* p);
// Stuck to something: a constraint or a parent.
bool projectile_is_stuck(const projectile* p);
// Single player, or the host of a match: the machine that decides what happens to projectiles.
bool projectile_authority();

// What projectiles ask of the subsystems above the weapons. Every entry has a default.
struct projectile_services {
  // The local player's rocket-count upgrade (rockets per launch; one by default).
  int (*rocket_count)();
};
projectile_services& projectile_services_get();
void projectile_services_reset();
