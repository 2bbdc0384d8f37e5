#include "vehicles/vehicle_audio_hooks.h"

#include <strings.h>

#include "base/hash.h"
#include "base/hook_table.h"

const char* const VEHICLE_AUDIO_ENGINE_SOUND_NAMES[VEHICLE_AUDIO_ENGINE_SOUNDS] = {
    "VEH_ENGINE_CAR", "VEH_ENGINE_TRUCK", "VEH_ENGINE_TANK", "VEH_ENGINE_WALKER"};
const char* const VEHICLE_AUDIO_WAVEBANK_NAMES[VEHICLE_AUDIO_WAVEBANKS] = {"veh_engines_light", "veh_engines_heavy",
                                                                           "veh_engines_walker"};

namespace {

// The wave bank of each stand-in engine sound.
constexpr int ENGINE_SOUND_WAVEBANK[VEHICLE_AUDIO_ENGINE_SOUNDS] = {0, 1, 1, 2};

int name_index(const char* name, const char* const* names, int count) {
  if (!name) return -1;
  for (int i = 0; i < count; ++i)
    if (strcasecmp(names[i], name) == 0) return i;
  return -1;
}

// MINIMAL: the audio subsystem's foley table is not built; a name's id is its checksum, as
// audio/audiolib.h answers today, and an empty name has none.
int foley_get_id(const char* name, int* id) {
  if (!name || !*name) {
    if (id) *id = -1;
    return -1;
  }
  if (id) *id = static_cast<int>(name_crc(name) & 0x7fffffffu);
  return 0;
}

// MINIMAL: the audio subsystem's engine sounds are not built; a small list stands in.
int engine_sound_find(const char* name) {
  return name_index(name, VEHICLE_AUDIO_ENGINE_SOUND_NAMES, VEHICLE_AUDIO_ENGINE_SOUNDS);
}

// MINIMAL: the audio subsystem's engine sounds are not built; each stand-in names its wave bank.
int engine_sound_wavebank(int engine_sound) {
  return engine_sound >= 0 && engine_sound < VEHICLE_AUDIO_ENGINE_SOUNDS ? ENGINE_SOUND_WAVEBANK[engine_sound] : -1;
}

// MINIMAL: the audio subsystem's wave banks are not built; a small list stands in.
int wavebank_find(const char* name) { return name_index(name, VEHICLE_AUDIO_WAVEBANK_NAMES, VEHICLE_AUDIO_WAVEBANKS); }

constexpr vehicle_audio_hooks DEFAULTS{foley_get_id, engine_sound_find, engine_sound_wavebank, wavebank_find};
vehicle_audio_hooks g_hooks = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(vehicle_audio_hooks, g_hooks, DEFAULTS);

vehicle_audio_hooks& vehicle_audio_hooks_get() { return g_hooks; }
void vehicle_audio_hooks_reset() { g_hooks = DEFAULTS; }
