#include "vehicles/vehicle_audio_hooks.h"

#include <strings.h>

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

}  // namespace

void vehicle_audio_reset() { vehicle_audio_hooks_stand_ins(true); }

vehicle_audio_record& vehicle_audio_record_get() { return g_record; }
void vehicle_audio_record_clear() { g_record = vehicle_audio_record{}; }
void vehicle_audio_hooks_stand_ins(bool reset) {
  HOOK_STAND_IN(audio_services, engine_sound_find, engine_sound_find, reset);
  HOOK_STAND_IN(audio_services, engine_sound_wavebank, engine_sound_wavebank, reset);
  HOOK_STAND_IN(audio_services, engine_start, engine_start, reset);
  HOOK_STAND_IN(audio_services, engine_set_params, engine_set_params, reset);
  HOOK_STAND_IN(audio_services, engine_playing, engine_playing, reset);
  HOOK_STAND_IN(audio_services, engine_restart, engine_restart, reset);
  HOOK_STAND_IN(audio_services, engine_fade_out, engine_fade_out, reset);
  HOOK_STAND_IN(audio_services, engine_stop, engine_stop, reset);
}
