/*
 * Runs one audio engine whose whole state sits in g_audio. Between works, most calls only check
 * their arguments, store the value and raise a dirty flag; audio_engine_work carries the stored
 * values to OpenAL in a fixed order: device check, releases, uploads, globals, listener, cues,
 * then rendering and stream refills. Create and shutdown are the other two points that touch
 * OpenAL. A lost device makes the engine fail, and work refuses until shutdown and a new create.
 * Nothing here takes a lock, so callers have to stay on one thread.
 */
#include "platform/audio/audio_engine.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/audio/audio_engine_state.h"
#include "platform/audio/audio_errors.h"

audio_engine_state g_audio;
audio_efx_functions g_efx;

namespace {

// The callback lies outside g_audio, so reset_state leaves it alone: it stays registered through
// shutdown and the next create.
audio_notification_fn g_notify = nullptr;
void* g_notify_context = nullptr;

// Back to a new engine's state, in place (the record is too large for a temporary on the stack).
void reset_state() {
  // The destructor frees the vectors in the banks, cues and settings, and the placement new runs
  // the member initializers again. Both dirty flags therefore start true, and the first work after
  // create sends every global and the listener.
  g_audio.~audio_engine_state();
  new (&g_audio) audio_engine_state();
}

constexpr int64_t BLOCK_US = 10000;  // AUDIO_BLOCK_FRAMES at AUDIO_MIX_RATE
constexpr float MASTER_VOLUME_MAX = 4.0f;
constexpr float SPEED_OF_SOUND_MIN = 1.0f;
constexpr float SPEED_OF_SOUND_MAX = 10000.0f;

// T is deduced from the member's pointer type, so the cast fits each EFX entry. A name OpenAL does
// not know leaves null, which start_efx tests before the first call.
template <class T>
void load(T* fn, const char* name) {
  *fn = reinterpret_cast<T>(alGetProcAddress(name));
}

// The EFX functions and the shared reverb; without EFX the cues play unfiltered and dry.
void start_efx() {
  // Runs after audio_output_open, which leaves the new context current. Returning early is no
  // failure of create: efx just stays false, and apply_globals then skips the slot.
  g_audio.efx = false;
  if (!alcIsExtensionPresent(alcGetContextsDevice(alcGetCurrentContext()), "ALC_EXT_EFX")) return;
  load(&g_efx.gen_filters, "alGenFilters");
  load(&g_efx.delete_filters, "alDeleteFilters");
  load(&g_efx.filteri, "alFilteri");
  load(&g_efx.filterf, "alFilterf");
  load(&g_efx.gen_effects, "alGenEffects");
  load(&g_efx.delete_effects, "alDeleteEffects");
  load(&g_efx.effecti, "alEffecti");
  load(&g_efx.gen_slots, "alGenAuxiliaryEffectSlots");
  load(&g_efx.delete_slots, "alDeleteAuxiliaryEffectSlots");
  load(&g_efx.sloti, "alAuxiliaryEffectSloti");
  load(&g_efx.slotf, "alAuxiliaryEffectSlotf");
  if (!g_efx.gen_filters || !g_efx.delete_filters || !g_efx.filteri || !g_efx.filterf || !g_efx.gen_effects ||
      !g_efx.delete_effects || !g_efx.effecti || !g_efx.gen_slots || !g_efx.delete_slots || !g_efx.sloti ||
      !g_efx.slotf)
    return;
  // Clears any older error, so the check at the end answers for the effect and slot calls alone.
  alGetError();
  g_efx.gen_effects(1, &g_audio.reverb_effect);
  g_efx.effecti(g_audio.reverb_effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
  g_efx.gen_slots(1, &g_audio.reverb_slot);
  g_efx.sloti(g_audio.reverb_slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(g_audio.reverb_effect));
  // The slot starts silent; the first apply_globals gives it the stored environment level.
  g_efx.slotf(g_audio.reverb_slot, AL_EFFECTSLOT_GAIN, 0.0f);
  g_audio.efx = alGetError() == AL_NO_ERROR;
}

void stop_efx() {
  // Tests the ids and not the efx flag, because start_efx can have made an object and still ended
  // with efx false. The slot goes first, since it refers to the effect.
  if (g_audio.reverb_slot) g_efx.delete_slots(1, &g_audio.reverb_slot);
  if (g_audio.reverb_effect) g_efx.delete_effects(1, &g_audio.reverb_effect);
  g_audio.reverb_slot = g_audio.reverb_effect = 0;
  g_audio.efx = false;
}

void apply_globals() {
  // Any one changed global sends them all again; the flag keeps unchanged works free of these
  // calls.
  if (!g_audio.globals_dirty) return;
  alSpeedOfSound(g_audio.speed_of_sound);
  alDopplerFactor(1.0f);
  // Linear fall-off between a source's reference and maximum distance, with the distance clamped
  // to that range.
  alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
  alListenerf(AL_GAIN, g_audio.master_volume);
  if (g_audio.efx) {
    g_efx.slotf(g_audio.reverb_slot, AL_EFFECTSLOT_GAIN, g_audio.environment);
    // A silent environment runs no reverb at all.
    const ALint effect = g_audio.environment > 0.0f ? static_cast<ALint>(g_audio.reverb_effect) : AL_EFFECT_NULL;
    // Changing only the level between two values above zero attaches the same effect again; going
    // to zero detaches it, and going back up restores it.
    g_efx.sloti(g_audio.reverb_slot, AL_EFFECTSLOT_EFFECT, effect);
  }
  g_audio.globals_dirty = false;
}

void apply_listener() {
  if (!g_audio.listener_dirty) return;
  const audio_listener& l = g_audio.listener;
  // OpenAL takes the orientation as six floats, front then up. The turn negates z: the default
  // front (0, 0, 1) becomes (0, 0, -1), which is straight ahead in OpenAL, and up stays (0, 1, 0).
  // The right side that follows from these is (1, 0, 0), the game's east.
  float position[3], velocity[3], orientation[6];
  audio_al_vector(l.position, position);
  audio_al_vector(l.velocity, velocity);
  audio_al_vector(l.front, orientation);
  audio_al_vector(l.up, orientation + 3);
  alListenerfv(AL_POSITION, position);
  alListenerfv(AL_VELOCITY, velocity);
  alListenerfv(AL_ORIENTATION, orientation);
  g_audio.listener_dirty = false;
}

void report_critical(int code) {
  // Stays set until reset_state, so every later work is refused. The callback runs for the first
  // code only; further codes from the same check set the flag again and return.
  g_audio.failed = true;
  if (g_audio.error_reported) return;
  g_audio.error_reported = true;
  if (g_audio.critical_error) g_audio.critical_error(code, g_audio.critical_error_context);
}

// The device's losses: the test switch's codes first, then OpenAL Soft's disconnect query.
void check_device() {
  // Draining the queue first matters: the callback then gets the code given to the test switch.
  // Were the connection asked first, it would get AUDIO_ERROR_DEVICE_LOST instead, as a lost
  // switch also reads as disconnected.
  for (int code = audio_output_take_loss_code(); code != 0; code = audio_output_take_loss_code()) report_critical(code);
  if (!audio_output_is_connected(g_audio.output)) report_critical(AUDIO_ERROR_DEVICE_LOST);
}

audio_global_variable* find_global(const char* name) {
  // A linear search by exact name. The pointer goes into the settings vector and holds only until
  // that vector grows.
  for (audio_global_variable& v : g_audio.settings.variables)
    if (strcmp(v.name, name) == 0) return &v;
  return nullptr;
}

bool read_settings(const audio_engine_params& params) {
  // Starts from an empty image, which is what remains when the caller gives no settings.
  g_audio.settings = audio_settings_image();
  if (params.settings && !audio_settings_parse(params.settings_name ? params.settings_name : "global settings",
                                               params.settings, params.settings_size, &g_audio.settings))
    return false;
  // Adds the variable when the file lacks it, so the lookup just below cannot return null and
  // audio_engine_set_global can always find it.
  if (!find_global("SpeedOfSound")) {
    audio_global_variable v;
    snprintf(v.name, sizeof v.name, "SpeedOfSound");
    v.value = AUDIO_DEFAULT_SPEED_OF_SOUND;
    g_audio.settings.variables.push_back(v);
  }
  const float speed = find_global("SpeedOfSound")->value;
  if (speed < SPEED_OF_SOUND_MIN || speed > SPEED_OF_SOUND_MAX)
    return audio_fail("%s: SpeedOfSound %g (%g to %g taken)", params.settings_name, static_cast<double>(speed),
                      static_cast<double>(SPEED_OF_SOUND_MIN), static_cast<double>(SPEED_OF_SOUND_MAX));
  g_audio.speed_of_sound = speed;
  return true;
}

}  // namespace

bool audio_engine_create(const audio_engine_params& params) {
  if (g_audio.created) return audio_fail("audio: the engine is started already");
  if (params.look_ahead_ms < 0 || params.look_ahead_ms > 10000)
    return audio_fail("audio: a look-ahead of %d ms (0 to 10000 taken)", params.look_ahead_ms);
  // The argument checks come before this, so a refused create leaves a running engine as it was.
  // Settings are read before the output opens, so a failure there has no device to close.
  reset_state();
  if (!read_settings(params)) return false;
  g_audio.output = audio_output_open(params.output);
  if (!g_audio.output) return false;
  g_audio.look_ahead_ms = params.look_ahead_ms;
  g_audio.critical_error = params.critical_error;
  g_audio.critical_error_context = params.critical_error_context;
  start_efx();
  // Set last: after any failed step above, the engine still counts as not started and create may
  // be tried again.
  g_audio.created = true;
  return true;
}

void audio_engine_shutdown() {
  if (!g_audio.created) return;
  // The releases below delete OpenAL objects, which needs this engine's context to be the current
  // one.
  audio_output_make_current(g_audio.output);
  // Cues go before banks because OpenAL refuses to delete a buffer that a source still holds. The
  // reverb slot follows once the cues' sources are gone, and the output closes last since its
  // context owns all of these.
  audio_cues_release_all();
  audio_banks_release_all();
  stop_efx();
  audio_output_close(g_audio.output);
  reset_state();
}

bool audio_engine_is_created() { return g_audio.created; }

bool audio_engine_work(int64_t clock_us) {
  if (!g_audio.created) return audio_fail("audio: the engine is not started");
  if (g_audio.failed) return audio_fail("audio: the output device was lost");
  // Other code may have made another context current since the last work.
  audio_output_make_current(g_audio.output);
  check_device();
  if (g_audio.failed) return audio_fail("audio: the output device was lost");
  // The first work sets the zero, so it renders no loopback block whatever the clock reads.
  if (!g_audio.clock_started) {
    g_audio.clock_started = true;
    g_audio.clock_zero_us = clock_us;
  }
  audio_cues_release_destroyed();
  audio_banks_release_destroyed();
  audio_banks_upload();
  apply_globals();
  apply_listener();
  audio_cues_apply();
  // Cleared only after audio_cues_apply, the last step that could need to see the change in this
  // work.
  g_audio.reverb_changed = false;
  if (audio_output_is_loopback(g_audio.output)) {
    // Counts blocks from the zero, not from the previous call, so rounding never adds up. With the
    // zero at 1000000, a clock of 1025000 gives 25000 / 10000 = 2 blocks due; the 5 ms left over
    // wait, and at 1030000 the third is due and one more is rendered. A clock that goes back
    // renders nothing.
    const int64_t elapsed = clock_us - g_audio.clock_zero_us;
    const uint64_t due = elapsed > 0 ? static_cast<uint64_t>(elapsed / BLOCK_US) : 0;
    while (g_audio.blocks < due) {
      // Refilling before each block lets one long step of the clock run through several blocks
      // without draining the streams' queues; the short collect then follows the streaming cues
      // between blocks.
      audio_cues_refill_streams();
      audio_output_render_block(g_audio.output);
      ++g_audio.blocks;
      audio_cues_collect(true);
    }
  }
  // Reached on both kinds of output. A system device plays on its own, so this is where its
  // streams are refilled; on a loopback it tops them up after the last block.
  audio_cues_refill_streams();
  audio_cues_collect(false);
  return true;
}

uint64_t audio_engine_frames_rendered() { return g_audio.created ? audio_output_frames_rendered(g_audio.output) : 0; }

audio_mix_format audio_engine_mix_format() {
  audio_mix_format f;
  // Not started: rate and channels stay 0.
  if (!g_audio.created) return f;
  f.rate = audio_output_rate(g_audio.output);
  f.channels = audio_output_channels(g_audio.output);
  return f;
}

int audio_engine_channel_count() { return g_audio.created ? audio_output_channels(g_audio.output) : 0; }

bool audio_engine_set_global(const char* name, float value) {
  if (!g_audio.created) return audio_fail("audio: the engine is not started");
  audio_global_variable* v = find_global(name);
  if (!v) return audio_fail("audio: no global variable \"%s\"", name);
  if (!std::isfinite(value)) return audio_fail("audio: %s: the value is not finite", name);
  // Checked before anything is stored, so a refused speed leaves both the variable and the
  // engine's own copy unchanged. Other variables have no range and are only kept for
  // audio_engine_get_global.
  if (strcmp(name, "SpeedOfSound") == 0) {
    if (value < SPEED_OF_SOUND_MIN || value > SPEED_OF_SOUND_MAX)
      return audio_fail("audio: SpeedOfSound %g (%g to %g taken)", static_cast<double>(value),
                        static_cast<double>(SPEED_OF_SOUND_MIN), static_cast<double>(SPEED_OF_SOUND_MAX));
    g_audio.speed_of_sound = value;
    g_audio.globals_dirty = true;
  }
  v->value = value;
  return true;
}

bool audio_engine_get_global(const char* name, float* value) {
  if (!g_audio.created) return audio_fail("audio: the engine is not started");
  const audio_global_variable* v = find_global(name);
  if (!v) return audio_fail("audio: no global variable \"%s\"", name);
  *value = v->value;
  return true;
}

bool audio_engine_set_master_volume(float volume) {
  if (!g_audio.created) return audio_fail("audio: the engine is not started");
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(volume >= 0.0f && volume <= MASTER_VOLUME_MAX))
    return audio_fail("audio: master volume %g (0 to %g taken)", static_cast<double>(volume),
                      static_cast<double>(MASTER_VOLUME_MAX));
  g_audio.master_volume = volume;
  g_audio.globals_dirty = true;
  return true;
}

float audio_engine_master_volume() { return g_audio.master_volume; }

bool audio_engine_set_environment(float factor) {
  if (!g_audio.created) return audio_fail("audio: the engine is not started");
  if (!(factor >= 0.0f && factor <= 1.0f))
    return audio_fail("audio: environment factor %g (0 to 1 taken)", static_cast<double>(factor));
  // Marks only a crossing between silent and heard: 0 to 0.2 sets it, 0.2 to 0.7 does not, as that
  // needs just a new slot level.
  if ((factor > 0.0f) != (g_audio.environment > 0.0f)) g_audio.reverb_changed = true;
  g_audio.environment = factor;
  g_audio.globals_dirty = true;
  return true;
}

void audio_engine_set_notification(audio_notification_fn fn, void* context) {
  g_notify = fn;
  g_notify_context = context;
}

void audio_engine_set_mix_tap(audio_mix_tap_fn tap, void* context) {
  // The tap belongs to the output: without an engine the call does nothing, and after a new create
  // it has to be set again.
  if (g_audio.created) audio_output_set_tap(g_audio.output, tap, context);
}

void audio_engine_notify(audio_notification_kind kind, int id) {
  if (g_notify) g_notify(kind, id, g_notify_context);
}

void audio_listener_set(const audio_listener& listener) {
  // Stored whole and without checks; setting it several times between two works sends only the
  // last one.
  g_audio.listener = listener;
  g_audio.listener_dirty = true;
}
