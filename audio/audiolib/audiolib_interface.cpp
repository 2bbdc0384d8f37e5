#include "audio/audiolib/audiolib_interface.h"

#include <cstdio>
#include <cstring>

#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_foley_table.h"
#include "audio/audiolib/audiolib_state.h"
#include "audio/audiolib/engine_sounds.h"
#include "audio/audiolib/voice_layer.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "platform/audio/audio_banks.h"
#include "platform/audio/audio_errors.h"

namespace {

library_state& g_lib = audiolib_state();

// The eight foleys that downloadable content 1 plays quieter; the first four also more rarely.
constexpr int32_t CONTENT_TUNED_CRCS[8] = {298300511, -424829704, -383889610,  -256038534,
                                           555095289, 1624799385, -1697167878, -619107942};

bool handle_bad(foley_instance_handle handle) { return handle == 0 || handle == -1; }

// A refused play's code joins the run's figures (a code past the kept kinds counts with the last).
void count_refusal(int code) {
  int k = 0;
  while (k < library_state::REFUSAL_KINDS - 1 && g_lib.refusal_counts[k] != 0 && g_lib.refusal_codes[k] != code) ++k;
  g_lib.refusal_codes[k] = code;
  ++g_lib.refusal_counts[k];
}

int refuse(int code, int* out_code) {
  g_lib.last_error = code;
  count_refusal(code);
  if (out_code) *out_code = code;
  return -1;
}

uint32_t category_crc(int index) {
  const audiolib_category* c = audiolib_category_at(index);
  return c ? c->name_crc : 0;
}

bool category_is(int index, const char* name) { return category_crc(index) == crc_string(name, 0); }

// The record's distances: its distance class's pair (or the alternate pair).
void class_distances(const audiolib_foley_record& r, float* min_distance, float* max_distance) {
  const audiolib_foley_settings& s = audiolib_foley_settings_get();
  const int row = r.distance_class < AUDIOLIB_DISTANCE_CLASSES ? r.distance_class : 0;
  const audiolib_distance_class& d = s.distances[row];
  *min_distance = g_lib.alternate_distances ? d.alternate_min : d.min_distance;
  *max_distance = g_lib.alternate_distances ? d.alternate_max : d.max_distance;
}

float nearest_distance(const sound_play_params& p, const vector3& listener) {
  if (!(p.flags & SOUND_PLAY_POSITIONS) || p.position_count < 1) return vector3_distance(listener, p.position);
  const int count = p.position_count < SOUND_PLAY_POSITIONS_MAX ? p.position_count : SOUND_PLAY_POSITIONS_MAX;
  float best = vector3_distance(listener, p.positions[0]);
  for (int i = 1; i < count; ++i) {
    const float d = vector3_distance(listener, p.positions[i]);
    if (d < best) best = d;
  }
  return best;
}

// The master volume: 1 when enabled and not muted for focus, else 0.
void apply_master() {
  voice_lock();
  if (audio_engine_is_created()) audio_engine_set_master_volume(g_lib.enabled && !g_lib.focus_mute ? 1.0f : 0.0f);
  voice_unlock();
}

struct play_plan {
  foley_id id = 0;
  audiolib_foley_record* record = nullptr;
  sound_play_params params;
  float min_distance = 0.0f, max_distance = 0.0f;
  int64_t distance_delay_ms = 0;
  uint8_t skip_chance = 0;
  uint8_t max_instances = 0;
};

// Steps 3 to 7: content adjustments, the mode gate, the bank, the distances and the culling.
int plan_play(play_plan* plan, bool has_params) {
  audiolib_foley_record* r = plan->record;
  sound_play_params& p = plan->params;
  plan->skip_chance = r->skip_chance;
  plan->max_instances = r->max_instances;
  if (g_lib.content == 1) {
    for (int i = 0; i < 8; ++i) {
      if (r->name_crc != static_cast<uint32_t>(CONTENT_TUNED_CRCS[i])) continue;
      p.volume = 0.1f;
      if (i < 4) {
        plan->skip_chance = 75;
        plan->max_instances = 2;
      }
    }
  }
  if (g_lib.mode == AUDIOLIB_MODE_MUSIC && !category_is(r->category, "Music") && !(r->flags & FOLEY_ALWAYS_AUDIBLE) &&
      !(p.flags & SOUND_PLAY_NO_CULL))
    return AUDIOLIB_MODE_MUSIC_ONLY;
  if (g_lib.mode == AUDIOLIB_MODE_MENU) {
    if (!(r->flags2 & FOLEY_LISTENER_HEIGHT)) {
      if (!category_is(r->category, "Music") && !category_is(r->category, "SYSTEM") &&
          !category_is(r->category, "VOICE_KRD_RADIO") && !category_is(r->category, "VOICE_KRD_PC"))
        return AUDIOLIB_TOO_FAR;
    } else if (p.flags & SOUND_PLAY_POSITIONAL) {
      p.position.y = g_lib.listener_position.y - audiolib_foley_settings_get().listener_height_offset;
    }
  }
  const audiolib_bank* bank = audiolib_bank_get(r->sound_bank);
  if (!bank || bank->state == BANK_UNLOADING || bank->state == BANK_FAILED) return AUDIOLIB_BAD_FOLEY;
  class_distances(*r, &plan->min_distance, &plan->max_distance);
  if (r->flags & FOLEY_ALWAYS_2D) p.flags &= static_cast<uint16_t>(~SOUND_PLAY_POSITIONAL);
  if (!(p.flags & SOUND_PLAY_POSITIONAL) || !has_params || (p.flags & SOUND_PLAY_NO_CULL) ||
      (r->flags & FOLEY_ALWAYS_AUDIBLE))
    return 0;
  const float distance = nearest_distance(p, g_lib.listener_position);
  const float speed = audiolib_foley_settings_get().speed_of_sound;
  plan->distance_delay_ms = speed > 0.0f ? static_cast<int64_t>(distance * 1000.0f / speed) : 0;
  const foley_id far_id = (r->flags2 & FOLEY_HAS_FAR_VARIANT) ? audiolib_far_variant_of(plan->id) : -1;
  audiolib_foley_record* far = audiolib_foley_get(far_id);
  if (far) {
    float far_min = 0.0f, far_max = 0.0f;
    class_distances(*far, &far_min, &far_max);
    if (far_min > 0.0f && far_min < distance) {
      if (far_max > 0.0f && far_max < distance) return AUDIOLIB_TOO_FAR;
      plan->record = far;
      plan->id = far_id;
      plan->min_distance = far_min;
      plan->max_distance = far_max;
      plan->skip_chance = far->skip_chance;
      plan->max_instances = far->max_instances;
      p.flags |= SOUND_PLAY_FAR_VARIANT;
      return 0;
    }
  }
  const float max_distance = p.max_distance > 0.0f ? p.max_distance : plan->max_distance;
  if (max_distance > 0.0f && max_distance < distance) return AUDIOLIB_TOO_FAR;
  return 0;
}

// Step 11: the cue in its sound bank, once the bank is there.
bool resolve_cue(audiolib_foley_record* r) {
  if (r->cue_reference != -1) return true;
  const audiolib_bank* bank = audiolib_bank_get(r->sound_bank);
  if (!bank || bank->state != BANK_READY) return true;  // resolved when the bank is ready
  voice_lock();
  const int cues = audio_engine_is_created() ? audio_sound_bank_cue_count(bank->engine_bank) : -1;
  voice_unlock();
  if (cues <= r->cue_index) return false;
  r->cue_reference =
      static_cast<int32_t>(static_cast<uint32_t>(r->sound_bank & 0xffff) | static_cast<uint32_t>(r->cue_index) << 16);
  return true;
}

// Step 15: the instance's copy of the play.
void fill_instance(voice_instance* v, const play_plan& plan) {
  const audiolib_foley_record& r = *plan.record;
  const audiolib_foley_settings& s = audiolib_foley_settings_get();
  const int variation = voice_choose_variation(v);
  const uint32_t length = audiolib_foley_variation_length(r, variation);
  v->start_offset_ms = length > 0 ? plan.params.start_offset_ms % length : plan.params.start_offset_ms;
  float volume = plan.params.volume;
  if (volume == 0.0f) volume = r.volume_percent / 100.0f;
  if (volume <= 0.0f) volume = s.default_volume;
  v->pitch = (r.flags & FOLEY_PITCH_CONTROL) ? plan.params.pitch : 0.0f;
  v->params.pitch = v->pitch;
  v->category_flag10 = audiolib_category_flag10(r.category);
  v->no_duck = (plan.params.flags & SOUND_PLAY_NO_DUCK) || (r.flags2 & FOLEY_NO_DUCK);
  float min_distance = plan.params.min_distance > 0.0f ? plan.params.min_distance : plan.min_distance;
  float max_distance = plan.params.max_distance > 0.0f ? plan.params.max_distance : plan.max_distance;
  if (min_distance <= 0.0f) min_distance = s.default_min_distance;
  if (max_distance <= 0.0f) max_distance = s.default_max_distance;
  if (max_distance < min_distance) max_distance = 100.0f;
  v->min_distance = min_distance;
  v->max_distance = max_distance;
  v->start_ms = audiolib_now_ms() + plan.params.delay_ms + plan.distance_delay_ms;
  if (plan.params.flags & SOUND_PLAY_FADE_IN) {
    v->volume = VOICE_FADE_IN_START;
    v->ramp.active = true;
    v->ramp.from = VOICE_FADE_IN_START;
    v->ramp.to = volume;
    v->ramp.start_ms = -1;  // from the moment it plays
    v->ramp.length_ms = plan.params.fade_in_ms < 100 ? 100 : static_cast<int32_t>(plan.params.fade_in_ms);
  } else {
    v->volume = volume;
  }
}

}  // namespace

bool audiolib_is_started() { return g_lib.initialised; }

int audiolib_foley_get_id_by_crc(uint32_t name_crc, foley_id* out) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (!out) return AUDIOLIB_BAD_ARGUMENT;
  *out = -1;
  const foley_id id = audiolib_foley_find_crc(name_crc);
  if (id == -1) return AUDIOLIB_UNKNOWN_NAME;
  *out = id;
  return 0;
}

int audiolib_foley_get_id(const char* name, foley_id* out) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (!name) return AUDIOLIB_BAD_ARGUMENT;
  return audiolib_foley_get_id_by_crc(crc_string(name, 0), out);
}

foley_instance_handle audiolib_foley_play(foley_id id, const sound_play_params* params, int* code) {
  if (!g_lib.initialised) return refuse(AUDIOLIB_NOT_STARTED, code);
  if (id == 0 || id == -1) return refuse(AUDIOLIB_BAD_FOLEY, code);
  play_plan plan;
  if (params) {
    plan.params = *params;
  } else {
    sound_play_params_init(&plan.params);
  }
  plan.id = id;
  plan.record = audiolib_foley_get(id);
  if (!plan.record || plan.record->name_crc == 0) return refuse(AUDIOLIB_BAD_FOLEY, code);
  g_lib.last_requested = plan.record->name_crc;
  const int planned = plan_play(&plan, params != nullptr);
  if (planned != 0) return refuse(planned, code);
  audiolib_foley_record* r = plan.record;
  if (plan.max_instances != 0 && r->live_count >= plan.max_instances) return refuse(AUDIOLIB_FOLEY_LIMIT, code);
  if (plan.skip_chance != 0 && audiolib_random_uint() % 100 < plan.skip_chance) {
    if (!(r->flags & FOLEY_SKIPPED)) {
      r->flags |= FOLEY_SKIPPED;
      return refuse(AUDIOLIB_SKIPPED, code);
    }
    r->flags &= static_cast<uint8_t>(~FOLEY_SKIPPED);
  }
  if (audiolib_category_silent(r->category)) return refuse(AUDIOLIB_CATEGORY_SILENT, code);
  if (!audiolib_category_count_inc(r->category)) return refuse(AUDIOLIB_CATEGORY_LIMIT, code);
  if (!resolve_cue(r)) {
    audiolib_category_count_dec(r->category);
    return refuse(AUDIOLIB_BAD_BANK, code);
  }
  sound_play_params& p = plan.params;
  if (!(p.flags & SOUND_PLAY_POSITIONAL)) vector3_zero(p.position);
  if (p.volume == 0.0f && r->volume_percent > 0) p.volume = r->volume_percent / 100.0f;
  const uint8_t priority =
      (p.flags & SOUND_PLAY_FIRE_AND_FORGET) ? 0 : (r->priority > p.priority ? r->priority : p.priority);
  int sub = 0;
  voice_lock();
  voice_instance* v = voice_instance_alloc(r, plan.id, p, priority, &sub);
  if (!v) {
    voice_unlock();
    audiolib_category_count_dec(r->category);
    return refuse(AUDIOLIB_NO_INSTANCE, code);
  }
  const foley_instance_handle handle = voice_instance_handle(v, sub);
  if (r->max_instances != 0 || plan.max_instances != 0) r->live_count = static_cast<uint8_t>((r->live_count + 1) & 0xf);
  fill_instance(v, plan);
  voice_instance_queue(0, v, audiolib_now_ms());
  voice_unlock();
  if (code) *code = 0;
  g_lib.last_played = r->name_crc;
  ++g_lib.plays;
  return handle;
}

int audiolib_foley_play_once(foley_id id) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  sound_play_params p;
  sound_play_params_init(&p);
  p.flags |= SOUND_PLAY_FIRE_AND_FORGET;
  return audiolib_foley_play(id, &p, nullptr) == -1 ? AUDIOLIB_BAD_ARGUMENT : 0;
}

foley_instance_handle audiolib_foley_play_3d(foley_id id, const vector3* position, const vector3* velocity,
                                             const vector3* orientation, int* code) {
  if (!g_lib.initialised) return refuse(AUDIOLIB_NOT_STARTED, code);
  sound_play_params p;
  sound_play_params_init(&p);
  p.flags |= SOUND_PLAY_POSITIONAL;
  if (position) p.position = *position;
  if (velocity) p.velocity = *velocity;
  if (orientation) p.orientation = *orientation;
  return audiolib_foley_play(id, &p, code);
}

int audiolib_foley_get_info(foley_id id, foley_info* out) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  const audiolib_foley_record* r = audiolib_foley_get(id);
  if (!out || !r) return AUDIOLIB_BAD_ARGUMENT;
  memset(out, 0, sizeof *out);
  snprintf(out->name, sizeof out->name, "crc:0x%x", r->name_crc);
  out->id = id;
  out->category = r->category;
  out->far_variant = (r->flags2 & FOLEY_HAS_FAR_VARIANT) ? audiolib_far_variant_of(id) : -1;
  out->volume = r->volume_percent / 100.0f;
  class_distances(*r, &out->min_distance, &out->max_distance);
  out->always_audible = (r->flags & FOLEY_ALWAYS_AUDIBLE) ? 1 : 0;
  out->always_2d = (r->flags & FOLEY_ALWAYS_2D) ? 1 : 0;
  out->max_instances = r->max_instances;
  out->instance_group = r->group;
  out->looping = (r->flags & FOLEY_LOOPING) ? 1 : 0;
  const bool pitch = (r->flags & FOLEY_PITCH_CONTROL) != 0;
  out->pitch_min = pitch ? -1.0f : 0.0f;
  out->pitch_max = pitch ? 1.0f : 0.0f;
  for (int i = 0; i < r->variation_count && i < AUDIOLIB_FOLEY_RECORD_VARIATIONS; ++i)
    out->variation_lengths[i] = audiolib_foley_variation_length(*r, i);
  return 0;
}

int audiolib_foley_is_looping(foley_id id) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  const audiolib_foley_record* r = audiolib_foley_get(id);
  if (!r) return -1;
  return (r->flags & FOLEY_LOOPING) ? 1 : 0;
}

bool audiolib_bank_is_loaded(int32_t cue_reference) {
  if (!g_lib.initialised) return false;
  const audiolib_bank* bank = audiolib_bank_get(cue_reference & 0xffff);
  return bank && bank->state == BANK_READY && audio_engine_is_created();
}

bool audiolib_foley_bank_is_loaded(foley_id id) {
  if (!g_lib.initialised) return false;
  const audiolib_foley_record* r = audiolib_foley_get(id);
  return r && audiolib_bank_is_loaded(r->sound_bank);
}

int audiolib_foley_get_state(foley_instance_handle handle, int* state) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (handle_bad(handle)) return AUDIOLIB_BAD_HANDLE;
  if (!state) return AUDIOLIB_BAD_ARGUMENT;
  return voice_instance_get_state(handle, state);
}

bool audiolib_foley_is_playing(foley_instance_handle handle, bool also_paused) {
  int state = 0;
  if (audiolib_foley_get_state(handle, &state) != 0) return false;
  return state == 4 || (also_paused && state == 5);
}

int audiolib_foley_is_paused(foley_instance_handle handle, bool* paused) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (handle_bad(handle)) return AUDIOLIB_BAD_HANDLE;
  if (!paused) return AUDIOLIB_BAD_ARGUMENT;
  return voice_instance_is_paused(handle, paused);
}

int audiolib_foley_pause(foley_instance_handle handle, bool pause) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (handle_bad(handle)) return AUDIOLIB_BAD_HANDLE;
  return voice_instance_pause(handle, pause);
}

int audiolib_foley_stop(foley_instance_handle handle) {
  return audiolib_foley_stop_fade(handle, VOICE_STOP_FADE_MIN_MS);
}

int audiolib_foley_stop_fade(foley_instance_handle handle, int32_t fade_ms) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (handle_bad(handle)) return AUDIOLIB_BAD_HANDLE;
  if (fade_ms < 0) fade_ms = audiolib_foley_settings_get().default_stop_fade_ms;
  return voice_instance_stop(handle, fade_ms);
}

int audiolib_foley_get_volume(foley_instance_handle handle, float* volume) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (handle_bad(handle)) return AUDIOLIB_BAD_HANDLE;
  if (!volume) return AUDIOLIB_BAD_ARGUMENT;
  return voice_instance_get_volume(handle, volume);
}

int audiolib_foley_set_volume(foley_instance_handle handle, float volume, int32_t ramp_ms) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (handle_bad(handle)) return AUDIOLIB_BAD_HANDLE;
  return voice_instance_set_volume(handle, volume, ramp_ms);
}

int audiolib_foley_set_volume_now(foley_instance_handle handle, float volume) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (handle_bad(handle)) return AUDIOLIB_BAD_HANDLE;
  return voice_instance_set_volume_now(handle, volume);
}

int audiolib_foley_set_pitch(foley_instance_handle handle, float pitch) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (handle_bad(handle)) return AUDIOLIB_BAD_HANDLE;
  return voice_instance_set_pitch(handle, pitch);
}

int audiolib_foley_set_aux(foley_instance_handle handle, float value) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (handle_bad(handle)) return AUDIOLIB_BAD_HANDLE;
  return voice_instance_set_aux(handle, value);
}

int audiolib_foley_set_position(foley_instance_handle handle, const vector3* position, const vector3* velocity,
                                const vector3* orientation) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (handle_bad(handle)) return AUDIOLIB_BAD_HANDLE;
  if (!position) return AUDIOLIB_BAD_ARGUMENT;
  return voice_instance_set_position(handle, position, velocity, orientation);
}

int audiolib_foley_set_transform(foley_instance_handle handle, const vector3* position, const vector3* velocity,
                                 const vector3* orientation) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (handle_bad(handle)) return AUDIOLIB_BAD_HANDLE;
  return voice_instance_set_transform(handle, position, velocity, orientation);
}

int audiolib_foley_remove_position(foley_instance_handle handle, const vector3* point) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (handle_bad(handle)) return AUDIOLIB_BAD_HANDLE;
  if (!point) return AUDIOLIB_BAD_ARGUMENT;
  return voice_instance_remove_position(handle, *point);
}

int audiolib_foley_get_distances(foley_instance_handle handle, float* min_distance, float* max_distance) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (handle_bad(handle)) return AUDIOLIB_BAD_HANDLE;
  voice_lock();
  const voice_instance* v = voice_instance_get(handle);
  if (v) {
    if (min_distance) *min_distance = v->min_distance;
    if (max_distance) *max_distance = v->max_distance;
  }
  voice_unlock();
  return v ? 0 : AUDIOLIB_BAD_HANDLE;
}

int audiolib_foley_get_variation(foley_instance_handle handle, int* wave, int* variation) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (handle_bad(handle)) return AUDIOLIB_BAD_HANDLE;
  return voice_instance_get_variation(handle, wave, variation);
}

int audiolib_foley_is_2d(foley_instance_handle handle) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (handle_bad(handle)) return AUDIOLIB_BAD_HANDLE;
  voice_lock();
  const voice_instance* v = voice_instance_get(handle);
  const int answer = v ? ((v->params.flags & SOUND_PLAY_POSITIONAL) ? 0 : 1) : AUDIOLIB_BAD_HANDLE;
  voice_unlock();
  return answer;
}

// While the engine is lost the flag to restore is the one asked for and reported.
int audiolib_is_enabled() {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  return (g_lib.engine_lost ? g_lib.saved_enabled : g_lib.enabled) ? 1 : 0;
}

int audiolib_set_enabled(bool enabled) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (g_lib.engine_lost) {
    g_lib.saved_enabled = enabled;
    return 0;
  }
  g_lib.enabled = enabled;
  apply_master();
  return 0;
}

int audiolib_set_focus_mute(bool muted) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  g_lib.focus_mute = muted;
  apply_master();
  return 0;
}

int audiolib_category_get_volume(int category, float* volume) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (category < 0 || category >= AUDIOLIB_USER_CATEGORIES || !volume) return AUDIOLIB_BAD_ARGUMENT;
  voice_lock();
  *volume = voice_mix().user_volumes[category];
  voice_unlock();
  return 0;
}

int audiolib_category_set_volume(int category, float volume) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (category < 0 || category >= AUDIOLIB_USER_CATEGORIES) return AUDIOLIB_BAD_ARGUMENT;
  voice_lock();
  const float previous = voice_mix().user_volumes[category];
  voice_mix().user_volumes[category] = volume;
  voice_unlock();
  // The foley categories of the user category fade to it (category 6 is only kept).
  if (category < 6) audiolib_categories_user_volume(category, volume, previous);
  voice_mix_changed();
  return 0;
}

int audiolib_pause(bool game_sounds, bool music) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  voice_pause_groups(game_sounds, music);
  if (game_sounds) g_lib.game_paused = true;
  if (music) g_lib.music_paused = true;
  return AUDIOLIB_GROUPS_DONE;
}

int audiolib_resume(bool game_sounds, bool music) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  voice_resume_groups(game_sounds, music);
  if (game_sounds) g_lib.game_paused = false;
  if (music) g_lib.music_paused = false;
  return AUDIOLIB_GROUPS_DONE;
}

int audiolib_stop_all(bool game_sounds, bool music) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  voice_stop_groups(game_sounds, music);
  g_lib.game_paused = false;
  g_lib.music_paused = false;
  return AUDIOLIB_GROUPS_DONE;
}

int audiolib_get_paused(bool* game_sounds, bool* music) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (game_sounds) *game_sounds = g_lib.game_paused;
  if (music) *music = g_lib.music_paused;
  return 0;
}

int audiolib_set_mode(int mode) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  const bool was_on = g_lib.mode_flag;
  if (mode == 0 || mode == 1) g_lib.mode_flag = false;
  if (mode == 3 || mode == 4) g_lib.mode_flag = true;
  if (mode != g_lib.mode) ++g_lib.mode_changes;
  g_lib.mode = mode;
  if (!g_lib.mode_flag) {
    g_lib.mode_timer = timestamp();
  } else if (!was_on) {
    timestamp_set(g_lib.mode_timer, AUDIOLIB_MODE_TIMER_MS);
  }
  return 0;
}

int audiolib_get_mode() { return g_lib.initialised ? g_lib.mode : 0; }

int audiolib_mode_timer_restart() {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  timestamp_set(g_lib.mode_timer, AUDIOLIB_MODE_TIMER_MS);
  return 0;
}

int audiolib_mode_timer_elapsed() {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  return timestamp_elapsed(g_lib.mode_timer) ? 1 : 0;
}

int audiolib_get_listener(vector3* position, vector3* forward, vector3* velocity) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (position) *position = g_lib.listener_position;
  if (forward) *forward = g_lib.listener_forward;
  if (velocity) *velocity = g_lib.listener_velocity;
  return 0;
}

int audiolib_set_listener(const vector3& position, const vector3 orientation[3], const vector3& velocity) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (!orientation) return AUDIOLIB_BAD_ARGUMENT;
  g_lib.listener_position = position;
  g_lib.listener_forward = orientation[0];
  g_lib.listener_velocity = velocity;
  return voice_set_listener(position, orientation[0], orientation[1], orientation[2], velocity);
}

int audiolib_set_environment_factor(float factor) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  voice_lock();
  voice_mix().environment_factor = factor;
  voice_unlock();
  voice_rebuild_reflections();
  return 0;
}

int audiolib_set_reflection_probe(int probe, int hits, const float* distances, const vector3* positions,
                                  const int* materials) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (probe < 0 || probe >= AUDIOLIB_REFLECTION_PROBES) return AUDIOLIB_BAD_ARGUMENT;
  if (hits < 0) hits = 0;
  if (hits > 2) hits = AUDIOLIB_PROBE_HITS;
  voice_lock();
  voice_probe& p = voice_mix().probes[probe];
  p = voice_probe();
  p.hits = hits;
  for (int i = 0; i < hits; ++i) {
    p.distances[i] = distances ? distances[i] : 10000.0f;
    p.positions[i] = positions ? positions[i] : vector3{};
    p.materials[i] = materials ? materials[i] : 1;
  }
  p.enabled = hits > 0 && p.distances[0] <= 45.0f;
  voice_unlock();
  voice_rebuild_reflections();
  return 0;
}

bool audiolib_reflection_probe_enabled(int probe) {
  if (!g_lib.initialised || probe < 0 || probe >= AUDIOLIB_REFLECTION_PROBES) return false;
  voice_lock();
  const bool enabled = voice_mix().probes[probe].enabled;
  voice_unlock();
  return enabled;
}

int audiolib_set_filter_amount(float amount) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  voice_lock();
  voice_mix().filter_amount = amount < 0.0f ? 0.0f : (amount > 1.0f ? 1.0f : amount);
  voice_unlock();
  voice_mix_changed();
  return 0;
}

int audiolib_set_filter_volume(float volume) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  voice_lock();
  voice_mix().filter_volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
  voice_unlock();
  voice_mix_changed();
  return 0;
}

int audiolib_filter_category_add(int category) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (category == -1) return AUDIOLIB_BAD_ARGUMENT;
  voice_lock();
  voice_mix_settings& mix = voice_mix();
  const bool full = mix.filter_count >= AUDIOLIB_FILTER_CATEGORIES;
  if (!full) mix.filter_categories[mix.filter_count++] = static_cast<int16_t>(category);
  voice_unlock();
  if (full) return AUDIOLIB_FILTER_LIST_FULL;
  voice_mix_changed();
  return 0;
}

int audiolib_set_alternate_distances(bool alternate) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  g_lib.alternate_distances = alternate;
  return 0;
}

int audiolib_category_get_index(const char* name, int* index) {
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  if (!name || !index) return AUDIOLIB_BAD_ARGUMENT;
  *index = audiolib_category_find(name);
  return 0;
}

int audiolib_get_status(audiolib_status* out) {
  if (!out) return AUDIOLIB_BAD_ARGUMENT;
  memset(out, 0, sizeof *out);
  out->initialised = g_lib.initialised ? 1 : 0;
  if (!g_lib.initialised) return AUDIOLIB_NOT_STARTED;
  out->enabled = g_lib.enabled ? 1 : 0;
  out->game_paused = g_lib.game_paused ? 1 : 0;
  out->music_paused = g_lib.music_paused ? 1 : 0;
  out->speaker_layout = g_lib.speaker_layout;
  out->listener[0] = g_lib.listener_position.x;
  out->listener[1] = g_lib.listener_position.y;
  out->listener[2] = g_lib.listener_position.z;
  return 0;
}

void audiolib_set_active_content(int content) { g_lib.content = content; }
int audiolib_active_content() { return g_lib.content; }

int audiolib_last_error() { return g_lib.last_error; }
