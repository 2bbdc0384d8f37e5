#pragma once
// The foley settings ("foley_settings.xtbl"): the general values the library plays with, the
// distance classes, the foleys never ducked, the satellite mode's foleys and the far variants. Read
// in two passes at start-up: the settings before the foley table, the far variants after it (they
// name foleys).
//
// The table's layout: Table / global_settings holds the groups general_settings,
// low_pass_distance, Occlusion, ListenerAngles, listener_field_of_view, Surround_Speaker / XBOX
// (keys as the fields below), Min_Max_Distances / Entries / Min_Max (Min_Distance, Max_Distance,
// Min_Dist_Ext, Max_Dist_Ext), DoNotDuck / DoNotDuckTheseFoleys / Foley and SatelliteMode
// (SatelliteDistance, SatelliteModeFoleys / Foley); FarVariants / Foleys / NearFarVariants
// (NearFoley, FarFoley) stands beside global_settings (or inside it). Every key is optional.

#include <cstdint>

#include "audio/audiolib/audiolib_types.h"

struct xml_node;

constexpr int AUDIOLIB_DISTANCE_CLASSES = 200;
constexpr int AUDIOLIB_NO_DUCK_FOLEYS = 100;
constexpr int AUDIOLIB_SATELLITE_FOLEYS = 30;
constexpr int AUDIOLIB_FAR_VARIANTS = 256;
constexpr int AUDIOLIB_FAR_VARIANT_NAME_SIZE = 65;

// One distance class: the normal pair and the extended one.
struct audiolib_distance_class {
  float min_distance = 5.0f, max_distance = 100.0f;
  float alternate_min = 5.0f, alternate_max = 100.0f;
};

struct audiolib_foley_settings {
  float overall_volume = 1.0f;
  float speed_of_sound = 343.5f;
  float default_min_distance = 5.0f;
  float default_max_distance = 100.0f;
  float default_volume = 0.8f;
  int32_t default_stop_fade_ms = 500;
  float duck_volume = 0.5f;
  int32_t duck_fade_ms = 500;
  // The satellite mode (library mode 4): its foleys keep the listener's height less this.
  float listener_height_offset = 0.0f;
  int distance_class_count = 0;
  audiolib_distance_class distances[AUDIOLIB_DISTANCE_CLASSES];
  int no_duck_count = 0;
  uint32_t no_duck[AUDIOLIB_NO_DUCK_FOLEYS] = {};
  int satellite_count = 0;
  uint32_t satellite[AUDIOLIB_SATELLITE_FOLEYS] = {};
  // Read and kept for the 3D mix (Doppler, low-pass, occlusion, listener zones, speakers), which
  // does not use them yet.
  float doppler_scale = 30.0f;
  float low_pass_factor = 1.0f;
  float distance_lpf_min = 50.0f;
  float distance_lpf_max = 200.0f;
  float distance_lpf_value_at_max = 0.75f;
  int32_t max_occlusions = 3;
  float occlusion_lpf_add = 0.1f;
  float occlusion_volume_factor = 1.0f;
  float max_vol_occlusion = 0.9f;
  float front_angle = 45.0f * 3.14159265f / 180.0f;  // radians
  float behind_minimum_volume = 0.9f;
  float minimum_reverb_fov = 0.3f;
  float maximum_wind_fov = 0.9f;
  float maximum_wind_lowpass = 0.75f;
  float center_scalar = 0.2f;
  float low_freq_scalar = 0.1f;
};

// A far-variant slot: the near and far foleys' names and, when both are known, their ids.
struct audiolib_far_variant {
  uint32_t near_crc = 0, far_crc = 0;
  foley_id near_id = -1, far_id = -1;
};

audiolib_foley_settings& audiolib_foley_settings_get();
// The defaults back and the far variants forgotten.
void audiolib_foley_settings_reset();

// Reads the file from the tables folder: pass 1 the settings, pass 2 the far variants (against the
// foley table). 0; a missing file or element keeps the defaults; -1 when a value does not parse
// (the message names the file, the element and the key; nothing is taken from the file).
int foley_settings_read(const char* file_name, int pass);
// The same over a parsed table (`label` names it).
int foley_settings_read_table(const xml_node* table, const char* label, int pass);
// The reader's check for `zvktool xtbl check` (table_check_fn): both passes' values, without the
// foley table.
bool foley_settings_check(const xml_node* table, const char* label);

// The far foley of a near one (-1 when it has none), and the slots read.
foley_id audiolib_far_variant_of(foley_id near);
int audiolib_far_variant_count();
const audiolib_far_variant* audiolib_far_variant_at(int slot);
