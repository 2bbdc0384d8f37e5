#pragma once
// The vehicles' foley sounds heard by a recorder in place of the audio library: a name's id is its
// checksum, every sound plays until it is stopped or released, and each call is counted, so that
// the vehicles' own tests read what the sound rules asked for without a running library.

#include "base/hash.h"
#include "services/audio_services.h"

constexpr int VEHICLE_FOLEY_RECORDED = 64;
struct vehicle_foley_instance {
  int sound = -1;
  bool playing = false;
  bool positional = false;
  vector3 position;
  float volume = 1.0f;
  int32_t stop_fade_ms = -1;
};
struct vehicle_foley_record {
  vehicle_foley_instance foley[VEHICLE_FOLEY_RECORDED];
  int foley_plays = 0, foley_stops = 0, foley_releases = 0, alr_releases = 0;
  int last_foley = -1;  // the sound of the last play
};

inline vehicle_foley_record& vehicle_foley_record_get() {
  static vehicle_foley_record record;
  return record;
}
inline void vehicle_foley_record_clear() { vehicle_foley_record_get() = vehicle_foley_record{}; }

// The foley instances of a sound that play now.
inline int vehicle_foley_playing_count(int foley) {
  int n = 0;
  for (const vehicle_foley_instance& r : vehicle_foley_record_get().foley) n += r.playing && r.sound == foley;
  return n;
}

namespace vehicle_foley_recorder {

inline vehicle_foley_instance* recorded(int instance) {
  return instance >= 0 && instance < VEHICLE_FOLEY_RECORDED ? &vehicle_foley_record_get().foley[instance] : nullptr;
}

inline int get_id(const char* name, int* id) {
  if (!name || !*name) {
    if (id) *id = -1;
    return -1;
  }
  if (id) *id = static_cast<int>(name_crc(name) & 0x7fffffffu);
  return 0;
}

inline int play(int foley, const vector3* position) {
  if (foley < 0) return -1;
  vehicle_foley_record& record = vehicle_foley_record_get();
  for (int i = 0; i < VEHICLE_FOLEY_RECORDED; ++i) {
    vehicle_foley_instance& r = record.foley[i];
    if (r.playing) continue;
    r = vehicle_foley_instance{foley, true, position != nullptr, position ? *position : vector3{}, 1.0f, -1};
    ++record.foley_plays;
    record.last_foley = foley;
    return i;
  }
  return -1;
}

}  // namespace vehicle_foley_recorder

// Puts the recorder in the vehicles' foley slots of the audio services.
inline void vehicle_foley_recorder_install() {
  using namespace vehicle_foley_recorder;
  audio_services& a = audio_services_get();
  a.vehicle_foley_get_id = get_id;
  a.vehicle_foley_play = play;
  a.foley_set_volume = [](int instance, float volume, int32_t) {
    if (vehicle_foley_instance* r = recorded(instance)) r->volume = volume;
  };
  a.sound_set_position = [](int instance, const vector3& position) {
    if (vehicle_foley_instance* r = recorded(instance)) r->position = position;
  };
  a.foley_release = [](int instance, const vector3& position) {
    if (vehicle_foley_instance* r = recorded(instance)) {
      r->position = position;
      r->playing = false;
      ++vehicle_foley_record_get().foley_releases;
    }
  };
  a.vehicle_foley_stop = [](int instance, int32_t fade_ms) {
    if (vehicle_foley_instance* r = recorded(instance); r && r->playing) {
      r->playing = false;
      r->stop_fade_ms = fade_ms;
      ++vehicle_foley_record_get().foley_stops;
    }
  };
  a.vehicle_foley_playing = [](int instance) {
    const vehicle_foley_instance* r = recorded(instance);
    return r && r->playing;
  };
  a.alr_release = [](int, int32_t) { ++vehicle_foley_record_get().alr_releases; };
}
