#include "vehicles/vehicle_audio_hooks.h"

#include <strings.h>

#include "base/hash.h"
#include "base/hook_table.h"
#include "services/audio_services.h"

const char* const VEHICLE_AUDIO_ENGINE_SOUND_NAMES[VEHICLE_AUDIO_ENGINE_SOUNDS] = {
    "VEH_ENGINE_CAR", "VEH_ENGINE_TRUCK", "VEH_ENGINE_TANK", "VEH_ENGINE_WALKER"};

namespace {

int name_index(const char* name, const char* const* names, int count) {
  if (!name) return -1;
  for (int i = 0; i < count; ++i)
    if (strcasecmp(names[i], name) == 0) return i;
  return -1;
}

// The wave bank of each stand-in engine sound (the light, the heavy and the walker's engines).
constexpr int ENGINE_SOUND_WAVEBANK[VEHICLE_AUDIO_ENGINE_SOUNDS] = {0, 1, 1, 2};

vehicle_audio_record g_record;

vehicle_audio_instance* recorded(int instance) {
  return instance >= 0 && instance < VEHICLE_AUDIO_RECORDED ? &g_record.foley[instance] : nullptr;
}

// MINIMAL: the audio subsystem: the engine sounds; a small list stands in.
int engine_sound_find(const char* name) {
  return name_index(name, VEHICLE_AUDIO_ENGINE_SOUND_NAMES, VEHICLE_AUDIO_ENGINE_SOUNDS);
}

// MINIMAL: the audio subsystem: the engine sounds; each stand-in names its wave bank.
int engine_sound_wavebank(int engine_sound) {
  return engine_sound >= 0 && engine_sound < VEHICLE_AUDIO_ENGINE_SOUNDS ? ENGINE_SOUND_WAVEBANK[engine_sound] : -1;
}

// MINIMAL: the audio subsystem: the engine sounds; one recorded engine loop stands in (handle 0)
// for every vehicle.
int engine_start(int sound, const vector3*) {
  if (sound < 0) return -1;
  g_record.engine_sound = sound;
  g_record.engine_running = true;
  ++g_record.engine_starts;
  return 0;
}

void engine_set_params(int handle, float speed, float rpm, float load, float damage) {
  if (handle < 0) return;
  g_record.engine_speed = speed;
  g_record.engine_rpm = rpm;
  g_record.engine_load = load;
  g_record.engine_damage = damage;
}

bool engine_playing(int handle) { return handle >= 0 && g_record.engine_running; }

void engine_restart(int handle) {
  if (handle >= 0) ++g_record.engine_restarts;
}

void engine_fade_out(int handle) {
  if (handle >= 0) ++g_record.engine_fades;
}

void engine_stop(int handle) {
  if (handle < 0) return;
  g_record.engine_running = false;
  ++g_record.engine_stops;
}

// MINIMAL: the audio subsystem: the foley table; a name's id is its checksum, as audio/audiolib.h
// answers today, and an empty name has none.
int foley_get_id(const char* name, int* id) {
  if (!name || !*name) {
    if (id) *id = -1;
    return -1;
  }
  if (id) *id = static_cast<int>(name_crc(name) & 0x7fffffffu);
  return 0;
}

// MINIMAL: the audio subsystem: the foley sounds (the game installs the audio library's where it
// has them); these stand-ins keep each sound playing until it is stopped or released, and record
// what they were asked.
int foley_play(int foley, const vector3* position) {
  if (foley < 0) return -1;
  for (int i = 0; i < VEHICLE_AUDIO_RECORDED; ++i) {
    vehicle_audio_instance& r = g_record.foley[i];
    if (r.playing) continue;
    r = vehicle_audio_instance{foley, true, position != nullptr, position ? *position : vector3{}, 1.0f, -1};
    ++g_record.foley_plays;
    g_record.last_foley = foley;
    return i;
  }
  return -1;
}

void foley_set_volume(int instance, float volume, int32_t) {
  if (vehicle_audio_instance* r = recorded(instance)) r->volume = volume;
}

void foley_set_position(int instance, const vector3& position) {
  if (vehicle_audio_instance* r = recorded(instance)) r->position = position;
}

void foley_release(int instance, const vector3& position) {
  if (vehicle_audio_instance* r = recorded(instance)) {
    r->position = position;
    r->playing = false;
    ++g_record.foley_releases;
  }
}

void foley_stop(int instance, int32_t fade_ms) {
  if (vehicle_audio_instance* r = recorded(instance); r && r->playing) {
    r->playing = false;
    r->stop_fade_ms = fade_ms;
    ++g_record.foley_stops;
  }
}

bool foley_playing(int instance) {
  const vehicle_audio_instance* r = recorded(instance);
  return r && r->playing;
}

void alr_release(int, int32_t) { ++g_record.alr_releases; }

}  // namespace

void vehicle_audio_reset() { vehicle_audio_hooks_stand_ins(true); }

vehicle_audio_record& vehicle_audio_record_get() { return g_record; }
void vehicle_audio_record_clear() { g_record = vehicle_audio_record{}; }
int vehicle_audio_playing_count(int foley) {
  int n = 0;
  for (const vehicle_audio_instance& r : g_record.foley) n += r.playing && r.sound == foley;
  return n;
}

void vehicle_audio_hooks_stand_ins(bool reset) {
  HOOK_STAND_IN(audio_services, vehicle_foley_get_id, foley_get_id, reset);
  HOOK_STAND_IN(audio_services, vehicle_foley_play, foley_play, reset);
  HOOK_STAND_IN(audio_services, foley_set_volume, foley_set_volume, reset);
  HOOK_STAND_IN(audio_services, sound_set_position, foley_set_position, reset);
  HOOK_STAND_IN(audio_services, foley_release, foley_release, reset);
  HOOK_STAND_IN(audio_services, vehicle_foley_stop, foley_stop, reset);
  HOOK_STAND_IN(audio_services, vehicle_foley_playing, foley_playing, reset);
  HOOK_STAND_IN(audio_services, alr_release, alr_release, reset);
  HOOK_STAND_IN(audio_services, engine_sound_find, engine_sound_find, reset);
  HOOK_STAND_IN(audio_services, engine_sound_wavebank, engine_sound_wavebank, reset);
  HOOK_STAND_IN(audio_services, engine_start, engine_start, reset);
  HOOK_STAND_IN(audio_services, engine_set_params, engine_set_params, reset);
  HOOK_STAND_IN(audio_services, engine_playing, engine_playing, reset);
  HOOK_STAND_IN(audio_services, engine_restart, engine_restart, reset);
  HOOK_STAND_IN(audio_services, engine_fade_out, engine_fade_out, reset);
  HOOK_STAND_IN(audio_services, engine_stop, engine_stop, reset);
}
