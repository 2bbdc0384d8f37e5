#pragma once
// For tests of the gameplay folders that read sound names from their tables without a running
// audio library: every non-empty name is a foley whose id is its checksum (31 bits), so a table's
// sound fields resolve and the rules that follow them run. A named_sounds member (or local) puts
// the lookups over the audio services' name slots and gives the table back as it was when it goes.

#include "base/hash.h"
#include "services/audio_services.h"

inline int named_sound_id(const char* name) {
  return name && *name ? static_cast<int>(name_crc(name) & 0x7fffffffu) : -1;
}

class named_sounds {
 public:
  named_sounds() : kept_(audio_services_get()) { install(); }
  ~named_sounds() { audio_services_get() = kept_; }
  named_sounds(const named_sounds&) = delete;
  named_sounds& operator=(const named_sounds&) = delete;

 private:
  static void install();
  audio_services kept_;
};

inline void named_sounds::install() {
  audio_services& a = audio_services_get();
  a.foley_find = named_sound_id;
  a.sound_id_find = named_sound_id;
  a.foley_get_id = [](const char* name, int* id) {
    if (!name) return -100;
    const int found = named_sound_id(name);
    if (id) *id = found;
    return found < 0 ? -109 : 0;
  };
  a.vehicle_foley_get_id = [](const char* name, int* id) {
    const int found = named_sound_id(name);
    if (id) *id = found;
    return found < 0 ? -1 : 0;
  };
}
