#pragma once
// The marks combat leaves on the world: bullet holes, blood splatter and blast decals. A decal is
// described by a decal request (render/scene/decal_request.h) and handed to the render instance of
// the object hit through decal_place_on_object; the renderer's decal registry keeps it under a
// group id, which is the decal's handle here. Also the blood decal table "blood_decal.xtbl", the
// history of recent blast decals (older blasts inside a new one fade) and each player's ring of
// the last ten decals on its body. Main thread.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class object;
struct decal_request;
struct destruction_material;
struct weapon_info;
struct shot_record;
struct xml_node;

constexpr const char* BLOOD_DECAL_FILE = "blood_decal.xtbl";
constexpr int BLOOD_DECALS_PER_RANGE = 16;
constexpr int BLAST_DECAL_HISTORY = 32;
// Of the older blasts a new one covers, this many newest stay.
constexpr int BLAST_DECAL_KEPT = 3;
constexpr int32_t BLAST_DECAL_FADE_MS = 500;
constexpr int PLAYER_DECAL_RING = 10;
constexpr int PLAYER_DECAL_PLAYERS = 16;

// One decal list of the blood table: decal-table rows (-1 for a name the decal table lacks).
struct blood_decal_list {
  int32_t rows[BLOOD_DECALS_PER_RANGE] = {};
  int count = 0;
};

struct blood_decal_settings {
  float close_distance = 0.0f;
  float medium_distance = 0.0f;
  float far_distance = 0.0f;
  float close_random_size_multiplier = 0.0f;
  float medium_random_size_multiplier = 0.0f;
  float far_random_size_multiplier = 0.0f;
  float melee_size_multiplier = 1.0f;
  float melee_distance_multiplier = 1.0f;
  float decal_probability = 0.0f;
  float death_size_multiplier = 1.0f;
  blood_decal_list close_decals;
  blood_decal_list medium_decals;
  blood_decal_list far_decals;
  bool loaded = false;
};

// The tweak values of the decals (their tweak variables write them).
struct decal_tweak_values {
  int32_t glass_min_radial_decals = 2;
  int32_t glass_max_radial_decals = 3;
  int32_t glass_radial_decal_prob = 75;
  float blood_splatter_decal_max_dist = 1e9f;
  float bullet_hole_decal_max_dist = 1e9f;
  float bullet_hole_decal_max_dist_player = 1e9f;
  float bullet_hole_decal_size_variation = 0.0f;
  float blast_decal_min_bbox_dim = 1.5f;
  float blast_decal_min_radius = 1.0f;
  float blast_decal_min_alpha = 0.5f;
};
extern decal_tweak_values g_decal_tweaks;

// ---- the blood table ----
bool blood_decal_table_load();
// The same from a parsed table (`label` names the file); the table check's reader. False with a
// reason when a required field is missing; the settings then stay unloaded.
bool blood_decal_table_read(const xml_node* table, const char* label);
const blood_decal_settings& blood_decal_settings_get();
void blood_decal_table_clear();

// The rows of the glass cracks and the crack effect (start-up).
void glass_decals_init();

// What the decals ask of the subsystems above them; the game installs them.
struct decal_hooks {
  // A protected character takes no decal (the game installs the characters' answer); default
  // false.
  bool (*is_protected_character)(object* obj);
  // Places the request on a human's bone, a vehicle's part, a debris piece or the zone's terrain;
  // the decal handle or -1. The game installs the characters', the vehicles' and the terrain's
  // placement; the default places none.
  int32_t (*place_on_other)(object* obj, const decal_request* request, int piece);
  // The camera's distance to a point. Default: the world camera's position.
  float (*camera_distance)(const vector3& point);
};
decal_hooks& decal_hooks_get();
void decal_hooks_install(const decal_hooks& hooks);
void decal_hooks_reset();

// The request on the object hit (its piece `piece`); the decal handle or -1. Size 0 or less means
// the larger of the request's width and height.
int32_t decal_place_on_object(object* obj, decal_request* request, float size, int piece, int sub_index,
                              int32_t previous);
// The bullet hole of a hit: its material's impact decal for the weapon's bullet group, turned by a
// random roll and sized by the weapon; the handle or -1.
int32_t bullet_decal_place(const shot_record& hit, const vector3& point, const vector3& normal, const weapon_info* info,
                           object* shooter, object* target);
// Hit kinds of the blood splatter: melee reaches less far and leaves larger marks.
constexpr int BLOOD_HIT_MELEE = 5;
// The row and size of a blood decal whose surface lies `distance` metres behind the victim
// (`reach` scales the table's distances): the close, medium or far list by distance, a random row
// of it, its size grown by up to the range's random amount and scaled for melee or a death. False
// (the request untouched) when the list is empty or its row is unknown.
bool blood_decal_choose(float distance, float reach, bool melee, bool forced, decal_request* request);
// The blood splatter behind a hit human: a ray from the hit point along the shot's direction (humans
// ignored) finds the surface, which takes the decal facing its normal. Nothing for a protected
// victim, beyond the camera distance (but for the player's body), by the table's probability
// (unless forced), or without a surface within reach; the decal handle or -1.
int32_t blood_decal_place(const vector3& point, const vector3& direction, object* victim, bool forced, int hit_kind);
// The same splatter with the decal-table row of a name in place of the table's choice (sized for
// melee like the table's rows), placed whenever a surface lies within reach. -1 with a reason for
// an unknown name.
int32_t blood_decal_place_named(const char* decal, const vector3& point, const vector3& direction, object* victim,
                                int hit_kind);
// The blast decal of an explosion; the destruction material of the surface at its centre, or null.
// A radius below half the minimum box places nothing (the history untouched).
const destruction_material* blast_decal_place(const vector3& position, float radius);
// Records a blast box with its decal handle: older boxes inside it leave the history and all but
// the three newest of them fade; a full history fades its oldest.
void blast_decal_history_add(const vector3& min, const vector3& max, int32_t handle);
int blast_decal_history_count();
void blast_decal_history_clear();
// The handle enters the player's ring; the eleventh removes the oldest. Nothing for -1 or an
// object that is not a player.
void player_bullet_decal_push(object* obj, int32_t handle);
int player_bullet_decal_count(const object* obj);
void player_bullet_decals_clear();

// Registers the decal tweaks and the table check of the blood decal table (effects' registry).
bool decals_register();
