#pragma once
// The foley settings ("foley_settings.xtbl", element "global_settings"): the general values the
// library plays with, the distance classes, the foleys never ducked, the satellite mode's foleys
// and the far variants. Read in two passes at start-up: the settings before the foley table, the
// far variants after it (they name foleys).

#include <cstdint>

struct xml_node;

constexpr int AUDIOLIB_DISTANCE_CLASSES = 200;
constexpr int AUDIOLIB_NO_DUCK_FOLEYS = 100;
constexpr int AUDIOLIB_SATELLITE_FOLEYS = 30;
constexpr int AUDIOLIB_FAR_VARIANTS = 256;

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
};

// MINIMAL: the audio subsystem: the foley settings: only the values above are read yet.
audiolib_foley_settings& audiolib_foley_settings_get();
void audiolib_foley_settings_reset();
