#pragma once
// Weather round the camera that no level designer placed: a dust effect that travels with the
// camera and leans into the wind, ambient effects (dust devils and the like) on flat open ground
// 30 or 50 m ahead of the player, and the "wind_los" effect value, which drops while the camera
// shelters behind a building. The settings are the "Dust" section of "weather.xtbl".

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class object;
struct table_problems;
struct xml_node;

constexpr int DUST_NAME_SIZE = 64;
constexpr int DUST_SKIRTING_DECALS_MAX = 8;
constexpr float DUST_WIND_MAX_MPH = 85.0f;
constexpr float SHELTER_RADIUS = 5.0f;
constexpr float SHELTER_GAIN = 1.2f;
constexpr int SHELTER_OBJECTS_MAX = 10;
constexpr int32_t AMBIENT_SPAWN_PERIOD_MS = 200;
constexpr float AMBIENT_NEAR_RING = 30.0f;
constexpr float AMBIENT_NEAR_OFFSET = 6.0f;
constexpr float AMBIENT_FAR_RING = 50.0f;
constexpr float AMBIENT_FAR_OFFSET = 70.0f;
constexpr float AMBIENT_GROUND_SPAN = 4.0f;
constexpr float AMBIENT_GROUND_TOLERANCE = 0.5f;

struct dust_settings {
  int32_t dust_effect = -1;  // effect-table row of the camera dust, -1 none
  float dust_lean = 0.0f;    // "Dust_max_offset" / 100
  float skirting_lean = 0.0f;
  int32_t skirting_effect = -1;
  // Kept as read; no skirting effect or decal is shown.
  char skirting_decals[DUST_SKIRTING_DECALS_MAX][DUST_NAME_SIZE] = {};
  int skirting_decal_count = 0;
};

struct ambient_weather_state {
  float shelter = 1.0f;
  object_handle dust_effect = OBJECT_HANDLE_NONE;
  timestamp spawn_timer;
  uint8_t dust_enabled = 1;
  uint8_t spawns_enabled = 1;
  float wind_los = 0.0f;
};

// What the ambient weather asks of other subsystems. The defaults ask the world, the physics
// layer and the camera directly; the game installs the AI's object collection.
struct ambient_weather_hooks {
  // Objects within the radius of the point, at most `capacity`.
  // The AI's object collection; the default finds none.
  int (*collect_objects)(const vector3& centre, float radius, object** out, int capacity);
  // The used fraction of the particle engine's parametric particle pool.
  // The particle engine's is installed by the game; the default is 0.
  float (*particle_load)();
  // The terrain height under (x, z); false where no terrain is loaded.
  bool (*terrain_height)(float x, float z, float* height);
  // The ground material byte under the point; false where its zone is not loaded.
  bool (*ground_material)(const vector3& position, uint8_t* material);
  // The camera's published transform.
  void (*camera_transform)(vector3* position, matrix33* orientation);
  // The local player's position and orientation; false without a player.
  bool (*player_transform)(vector3* position, matrix33* orientation);
};
ambient_weather_hooks& ambient_weather_hooks_get();
void ambient_weather_hooks_reset();

// Reads a "Dust" element into `out` (effect rows by name); problems are noted when given.
void dust_settings_read(dust_settings* out, const xml_node* dust, table_problems* problems);
// Reads the program's dust settings (the weather table loader calls it).
void dust_settings_load(const xml_node* dust, table_problems* problems);
const dust_settings& dust_settings_get();
void dust_settings_reset();

ambient_weather_state& ambient_weather_record();
// Start-up and every single-player game start: shelter open, no dust effect, both switches on.
void ambient_weather_init();
// Once a frame: the shelter and "wind_los", the camera dust and the ambient spawns.
void ambient_weather_update();
// The shelter factor for the nearest building mover `distance` metres away (1: open).
float ambient_shelter_factor(float distance);
// The ground at (x, z) is flat within 0.5 m over +-4 m: the point at the lowest corner height and
// the ground material byte; false otherwise or where the terrain or its zone is not loaded.
bool ambient_spawn_ground_test(vector3* point, uint8_t* material);
// Stops the dust effect (level end).
void ambient_weather_stop();

// Looks up the stealth distortion material "vfx_stealth_dist_matfx" for the material effects;
// false when the material library does not hold it.
bool vfx_stealth_material_init();
// The stealth distortion material, or null.
const void* vfx_stealth_material();
