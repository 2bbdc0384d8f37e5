/*
 * Runs each sound as a state machine in a fixed array of instances. voice_instance_alloc takes a
 * slot, voice_instance_queue lets it start, and audiolib_engine_pump steps it through bank wait,
 * cue preparation, playing, fade-out and release. Callers reach an instance by handle and mostly
 * leave values, request bits and change bits on it, which the pass turns into cue calls. The
 * instance lock covers the array and the dirty flags; the category lock is taken inside it when a
 * gain is worked out or a count given back.
 */
#include "audio/audiolib/voice_layer.h"

#include <cmath>

#include "audio/audiolib/alr_sounds.h"
#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_state.h"
#include "audio/audiolib/engine_sounds.h"
#include "audio/audiolib/music_system_hooks.h"
#include "base/random.h"
#include "base/sync.h"
#include "platform/audio/audio_banks.h"
#include "platform/audio/audio_engine.h"

namespace {

// What the pass last sent to an instance's cue.
struct voice_sent {
  // voice_instance_gain gives 0 or more, so -1 can't match a gain and a fresh record forces the
  // first send.
  float gain = -1.0f;
  float filter_amount = -1.0f;
  float filter_volume = -1.0f;
};

struct voice_layer_state {
  bool up = false;
  int peak = 0;  // the most instances a pass found in use since the layer was set up
  voice_instance instances[VOICE_INSTANCE_CAPACITY];
  voice_sent sent[VOICE_INSTANCE_CAPACITY];
  voice_mix_settings mix;
  // The dirty flags start true so that the first pass sends the mix, the reflections and the
  // listener in full.
  bool mix_dirty = true;
  bool reflections_dirty = true;
  audio_listener listener;
  bool listener_dirty = true;
  voice_state_observer_fn observer = nullptr;
  void* observer_context = nullptr;
};

voice_layer_state g_voice;

critical_section* instance_lock() { return critical_section_of<struct audiolib_instance_lock>(); }

// Indexed by the internal state, so it must keep the order of those states. Several share one
// public state: internal 2 to 5 all read as 2.
constexpr uint8_t PUBLIC_STATES[] = {0, 1, 2, 2, 2, 2, 3, 4, 4, 4, 4, 5, 6, 6, 6};

int slot_of(const voice_instance* v) { return static_cast<int>(v - g_voice.instances); }

// The state is written before the observer is called, so the observer sees the new one. Setting
// the same state again reports nothing. Callers hold the instance lock.
void set_state(voice_instance* v, uint8_t state) {
  if (v->state == state) return;
  const uint8_t from = v->state;
  v->state = state;
  if (g_voice.observer)
    g_voice.observer(slot_of(v), voice_instance_handle(v, 0), from, state, g_voice.observer_context);
}

audio_vec3 to_audio(const vector3& v) { return {v.x, v.y, v.z}; }

bool is_positional(const voice_instance* v) { return (v->params.flags & SOUND_PLAY_POSITIONAL) != 0; }

// Gives back the instance's counts and its cue; the slot is free afterwards.
void release(voice_instance* v) {
  if (v->cue >= 0) audio_cue_destroy(v->cue);
  v->cue = -1;
  // v->foley is a copy made when the slot was taken, so the live count has to be lowered on the
  // record found by id.
  if (audiolib_foley_record* r = audiolib_foley_get(v->id)) {
    if (r->max_instances != 0 && r->live_count > 0) --r->live_count;
  }
  audiolib_category_count_dec(v->foley.category);
  v->queued = false;
  v->requests = 0;
  set_state(v, VOICE_FREE);
}

// Ends the sound without a fade but keeps the slot and its counts. A later pass finds
// VOICE_STOPPED and releases them, so callers can see the stopped state in between.
void finish(voice_instance* v) {
  if (v->cue >= 0) audio_cue_destroy(v->cue);
  v->cue = -1;
  set_state(v, VOICE_STOPPED);
}

// Linear between the two ends: from 1.0 to 0.0 over 200 ms, 50 ms after the start t is 0.25 and
// the value 0.75. A length of 0 or less gives the end value and avoids the division.
float ramp_value(const voice_ramp& ramp, int64_t now_ms) {
  if (ramp.length_ms <= 0 || now_ms - ramp.start_ms >= ramp.length_ms) return ramp.to;
  const float t = now_ms <= ramp.start_ms ? 0.0f : static_cast<float>(now_ms - ramp.start_ms) / ramp.length_ms;
  return ramp.from + (ramp.to - ramp.from) * t;
}

// Starts from the volume of the moment, so replacing a ramp midway makes no jump.
void ramp_start(voice_instance* v, float to, int32_t length_ms, int64_t now_ms) {
  v->ramp.active = true;
  v->ramp.from = v->volume;
  v->ramp.to = to;
  v->ramp.start_ms = now_ms;
  v->ramp.length_ms = length_ms;
}

// Moves the volume along its ramp; true when the ramp has run out.
bool ramp_step(voice_instance* v, int64_t now_ms) {
  // An instance without a ramp counts as run out, which lets a fade-out with no ramp left go
  // straight to its stop.
  if (!v->ramp.active) return true;
  v->volume = ramp_value(v->ramp, now_ms);
  if (now_ms - v->ramp.start_ms < v->ramp.length_ms) return false;
  v->ramp.active = false;
  return true;
}

void send_emitters(voice_instance* v) {
  if (!is_positional(v)) {
    audio_cue_set_emitters(v->cue, nullptr, 0);
    return;
  }
  // fill does not check the array's bounds: AUDIO_CUE_EMITTER_MAX must be at least
  // SOUND_PLAY_POSITIONS_MAX, the limit of sub_count.
  audio_emitter emitters[AUDIO_CUE_EMITTER_MAX];
  int count = 0;
  const auto fill = [&](const vector3& position) {
    audio_emitter& e = emitters[count++];
    e.position = to_audio(position);
    e.velocity = to_audio(v->velocity);
    // A zero orientation gives no direction, so the emitter keeps its default front.
    if (vector3_length_squared(v->orientation) > 0.0f) e.front = to_audio(v->orientation);
    e.min_distance = v->min_distance;
    e.max_distance = v->max_distance;
  };
  // With several positions, the emitters sit at the positions given at the start and share one
  // velocity and orientation. v->position places the emitter only of a single-position instance.
  if (v->sub_count > 0) {
    for (int i = 0; i < v->sub_count; ++i)
      if (v->sub_active & (1u << i)) fill(v->params.positions[i]);
  } else {
    fill(v->position);
  }
  if (count > 0) audio_cue_set_emitters(v->cue, emitters, count);
}

// Sends what changed (and the gain whenever it moved) to the instance's cue.
void send_values(voice_instance* v) {
  // Returns before the change bits are cleared, so changes made before there is a cue are still
  // pending when it comes.
  if (v->cue < 0) return;
  voice_sent& sent = g_voice.sent[slot_of(v)];
  const float gain = voice_instance_gain(v);
  // The gain is compared with the last one sent rather than by a change bit, because the category
  // volume and the duck level can move it without a call on the instance.
  if (gain != sent.gain) {
    audio_cue_set_gain(v->cue, gain < 4.0f ? gain : 4.0f);
    sent.gain = gain;
  }
  const float filter = v->filtered ? g_voice.mix.filter_amount : 0.0f;
  // The stronger of the two filters counts, not their sum: a low pass of 0.3 under a mix filter of
  // 0.5 sends 0.5.
  const float amount = v->low_pass > filter ? v->low_pass : filter;
  const float volume = v->filtered ? g_voice.mix.filter_volume : 1.0f;
  if (amount != sent.filter_amount || volume != sent.filter_volume) {
    audio_cue_set_filter(v->cue, amount, volume);
    sent.filter_amount = amount;
    sent.filter_volume = volume;
  }
  // Pitch is in octaves: 1 doubles the playing rate, -1 halves it and 0 leaves it as it is.
  if ((v->changes & VOICE_CHANGED_PITCH) && (v->foley.flags & FOLEY_PITCH_CONTROL))
    audio_cue_set_pitch(v->cue, std::exp2(v->pitch));
  if (v->changes & VOICE_CHANGED_TRANSFORM) send_emitters(v);
  v->changes = 0;
}

// Leaves the instance in one of four states: stopped when its bank is missing, failed or
// unloading; waiting while the bank is not ready; retrying when no cue could be had; or preparing.
// Waiting and retrying instances come back here on the next pass.
void prepare_cue(voice_instance* v) {
  const audiolib_bank* bank = audiolib_bank_get(v->foley.sound_bank);
  if (!bank || bank->state == BANK_UNLOADING || bank->state == BANK_FAILED) {
    finish(v);
    return;
  }
  if (bank->state != BANK_READY) {
    set_state(v, VOICE_WAITING_BANK);
    return;
  }
  const int variations = audio_sound_bank_variation_count(bank->engine_bank, v->foley.cue_index);
  // Brings the chosen variation into the range of the bank's own count: 5 of 3 becomes 2. It is -1
  // when none was chosen or the bank lists none.
  const int variation = variations > 0 && v->variation >= 0 ? v->variation % variations : -1;
  v->cue = audio_cue_prepare(bank->engine_bank, v->foley.cue_index, variation);
  if (v->cue < 0) {
    set_state(v, VOICE_CUE_RETRY);
    return;
  }
  // A new cue has been sent nothing yet, so the record of sent values is reset and the pitch and
  // transform are marked for sending.
  g_voice.sent[slot_of(v)] = voice_sent();
  v->changes |= VOICE_CHANGED_PITCH | VOICE_CHANGED_TRANSFORM;
  send_values(v);
  set_state(v, VOICE_CUE_PREPARING);
}

void start_fade_out(voice_instance* v, int64_t now_ms) {
  // The request is used up here; from now on VOICE_FADING_OUT itself carries the stop, and
  // pause_instance ignores that state.
  v->requests &= static_cast<uint16_t>(~VOICE_REQUEST_STOP);
  ramp_start(v, 0.0f, v->stop_fade_ms, now_ms);
  set_state(v, VOICE_FADING_OUT);
}

// One instance's step of the pass.
void update_instance(voice_instance* v, int64_t now_ms) {
  // The stop request and the cue's state are read once at the top, so a state reached by falling
  // through is judged on the same readings.
  const bool stop = (v->requests & VOICE_REQUEST_STOP) != 0;
  const audio_cue_state cue = v->cue >= 0 ? audio_cue_get_state(v->cue) : AUDIO_CUE_INVALID;
  switch (v->state) {
    case VOICE_FREE: return;
    case VOICE_CREATED:
      // An instance taken but not yet queued is left alone, so its caller can finish setting it up
      // over several calls.
      if (!v->queued) return;
      set_state(v, VOICE_TAKEN);
      [[fallthrough]];
    case VOICE_TAKEN:
    case VOICE_WAITING_BANK:
    case VOICE_CUE_RETRY:
      // Nothing is heard yet, so a stop ends the instance without a fade.
      if (stop) return finish(v);
      prepare_cue(v);
      return;
    case VOICE_CUE_PREPARING:
      if (stop || cue == AUDIO_CUE_INVALID || cue == AUDIO_CUE_STOPPED) return finish(v);
      if (cue != AUDIO_CUE_PREPARED) return;
      set_state(v, VOICE_PREPARED);
      [[fallthrough]];
    case VOICE_PREPARED:
      if (stop) return finish(v);
      // The bank and the cue are made ready even for a paused or delayed sound; only the play call
      // waits here.
      if (v->paused_mark || now_ms < v->start_ms) return;
      v->requests &= static_cast<uint16_t>(~(VOICE_REQUEST_PLAY | VOICE_REQUEST_PAUSE | VOICE_REQUEST_RESUME));
      // A negative start means the fade has not begun. It has to be stamped before ramp_step,
      // which would otherwise see a ramp long past and jump to its end value.
      if (v->ramp.active && v->ramp.start_ms < 0) v->ramp.start_ms = now_ms;  // a fade-in starts with the sound
      ramp_step(v, now_ms);
      // The gain goes out before the play call, so a fade-in is not heard at full volume first.
      send_values(v);
      audio_cue_play(v->cue, v->start_offset_ms);
      set_state(v, VOICE_PLAY_ASKED);
      return;
    case VOICE_PLAY_ASKED:
    case VOICE_STARTING:
    case VOICE_PLAYING:
    case VOICE_RESUMING:
      // The cue ended by itself or is gone, so there is nothing left to fade.
      if (cue == AUDIO_CUE_INVALID || cue == AUDIO_CUE_STOPPED) return finish(v);
      if (stop) return start_fade_out(v, now_ms);
      if (v->requests & VOICE_REQUEST_PAUSE) {
        v->requests &= static_cast<uint16_t>(~(VOICE_REQUEST_PAUSE | VOICE_REQUEST_RESUME));
        audio_cue_pause(v->cue, true);
        return set_state(v, VOICE_PAUSED);
      }
      if (cue == AUDIO_CUE_PLAYING) {
        set_state(v, VOICE_PLAYING);
        // A volume set while the cue was starting was parked here, with -1 for none, and takes
        // effect once the cue plays. A ramp still running overwrites it in the ramp_step below.
        if (v->pending_volume >= 0.0f) {
          v->volume = v->pending_volume;
          v->pending_volume = -1.0f;
        }
      } else if (v->state == VOICE_PLAY_ASKED) {
        set_state(v, VOICE_STARTING);
      }
      ramp_step(v, now_ms);
      send_values(v);
      return;
    case VOICE_PAUSED:
      // A paused sound is not heard, so it is stopped without a fade.
      if (stop) {
        v->requests &= static_cast<uint16_t>(~VOICE_REQUEST_STOP);
        audio_cue_stop(v->cue);
        return set_state(v, VOICE_STOP_ASKED);
      }
      if (v->requests & VOICE_REQUEST_RESUME) {
        v->requests &= static_cast<uint16_t>(~(VOICE_REQUEST_PAUSE | VOICE_REQUEST_RESUME));
        audio_cue_pause(v->cue, false);
        set_state(v, VOICE_RESUMING);
      }
      return;
    case VOICE_FADING_OUT:
      if (cue == AUDIO_CUE_INVALID || cue == AUDIO_CUE_STOPPED) return finish(v);
      // While the ramp runs only the gain moves. When it ends, the final volume is sent before the
      // cue is stopped, so the sound ends at silence.
      if (!ramp_step(v, now_ms)) return send_values(v);
      send_values(v);
      audio_cue_stop(v->cue);
      return set_state(v, VOICE_STOP_ASKED);
    // Waits one pass after the stop call, then destroys the cue whatever state it reports.
    case VOICE_STOP_ASKED: return finish(v);
    case VOICE_STOPPED:
      // The test hold keeps a stopped instance in its slot so that it can still be looked at.
      if (!v->test_held) release(v);
      return;
    default: return;
  }
}

void apply_mix() {
  if (g_voice.listener_dirty) {
    audio_listener_set(g_voice.listener);
    g_voice.listener_dirty = false;
  }
  if (g_voice.reflections_dirty) {
    // The level is the environment factor times the share of enabled probes, held to 0..1: a
    // factor of 0.8 with half of them enabled gives 0.4.
    int enabled = 0;
    for (const voice_probe& p : g_voice.mix.probes) enabled += p.enabled ? 1 : 0;
    const float level = g_voice.mix.environment_factor * static_cast<float>(enabled) / AUDIOLIB_REFLECTION_PROBES;
    audio_engine_set_environment(level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level));
    g_voice.reflections_dirty = false;
  }
  if (g_voice.mix_dirty) {
    // Works out again which instances the mix filter covers. It runs only on a dirty mix; an
    // instance that starts later gets its mark in voice_instance_queue.
    for (int i = 0; i < VOICE_INSTANCE_CAPACITY; ++i) {
      voice_instance& v = g_voice.instances[i];
      if (v.state == VOICE_FREE) continue;
      bool filtered = false;
      for (int k = 0; k < g_voice.mix.filter_count; ++k)
        filtered |= g_voice.mix.filter_categories[k] == v.foley.category;
      v.filtered = filtered;
      send_values(&v);
    }
    g_voice.mix_dirty = false;
  }
}

// The stop of one instance (or of its addressed sub-position).
int stop_instance(voice_instance* v, int sub, int32_t fade_ms) {
  // Even a stop asked for with a fade of 0 gets the shortest fade.
  if (fade_ms < VOICE_STOP_FADE_MIN_MS) fade_ms = VOICE_STOP_FADE_MIN_MS;
  // While more than one position is active, only the addressed one is switched off and the sound
  // plays on: 0b0111 with sub 1 leaves 0b0101. Callers that want the whole sound stopped first
  // reduce the mask to one bit.
  if (v->sub_count > 0 && __builtin_popcount(v->sub_active) > 1) {
    v->sub_active = static_cast<uint16_t>(v->sub_active & ~(1u << sub));
    v->changes |= VOICE_CHANGED_TRANSFORM;
    return 0;
  }
  v->stop_fade_ms = fade_ms;
  v->requests |= VOICE_REQUEST_STOP;
  return 0;
}

// The pause or resume of one instance by its state (nothing once it is marked for stopping).
void pause_instance(voice_instance* v, bool pause) {
  // A stop can't be undone by a later pause or resume.
  if (v->requests & VOICE_REQUEST_STOP) return;
  switch (v->state) {
    case VOICE_PREPARED:
      if (pause) {
        v->paused_mark = true;
      } else {
        v->paused_mark = false;
        v->requests |= VOICE_REQUEST_PLAY;
      }
      return;
    case VOICE_PLAY_ASKED:
    case VOICE_STARTING:
    case VOICE_PLAYING:
    case VOICE_RESUMING:
      // Setting one request clears its opposite, so the pass does not find both.
      if (pause) v->requests = static_cast<uint16_t>((v->requests | VOICE_REQUEST_PAUSE) & ~VOICE_REQUEST_RESUME);
      return;
    case VOICE_PAUSED:
      if (!pause) v->requests = static_cast<uint16_t>((v->requests | VOICE_REQUEST_RESUME) & ~VOICE_REQUEST_PAUSE);
      return;
    case VOICE_CREATED:
    case VOICE_TAKEN:
    case VOICE_WAITING_BANK:
    case VOICE_CUE_PREPARING:
    case VOICE_CUE_RETRY:
      // Before the sound plays, a pause is only a mark. Loading goes on, and the pass holds the
      // instance at VOICE_PREPARED until the mark is gone.
      if (pause) {
        v->paused_mark = true;
      } else if (v->paused_mark) {
        v->paused_mark = false;
        v->requests |= VOICE_REQUEST_RESUME;
      }
      return;
    default: return;
  }
}

// The instance plays from the bank (its sound bank or its wave bank; the records' 16-bit ids are
// compared as the registry takes them).
bool uses_bank(const voice_instance& v, int bank_id) {
  // The mask makes a negative 16-bit id equal to its unsigned form: -2 and 65534 both become
  // 0xfffe.
  const int id = bank_id & 0xffff;
  return (v.foley.sound_bank & 0xffff) == id || (v.foley.wave_bank & 0xffff) == id;
}

// Groups below 1 are outside the game sounds. Pause and resume pass 13 and the stop passes 14, so
// group 14 plays on through a pause but is stopped with the rest.
bool in_groups(const voice_instance& v, int last_group) {
  return v.state != VOICE_FREE && v.foley.group >= 1 && v.foley.group <= last_group;
}

}  // namespace

void voice_lock() { critical_section_enter(instance_lock()); }
void voice_unlock() { critical_section_leave(instance_lock()); }

bool voice_setup() {
  critical_section_guard guard(instance_lock());
  for (int i = 0; i < VOICE_INSTANCE_CAPACITY; ++i) {
    // The generation outlives the reset, so the next sound in the slot gets a new number and a
    // handle from before the setup does not reach it.
    const uint16_t generation = g_voice.instances[i].generation;
    g_voice.instances[i] = voice_instance();
    g_voice.instances[i].generation = generation;
    g_voice.sent[i] = voice_sent();
  }
  g_voice.mix = voice_mix_settings();
  g_voice.listener = audio_listener();
  g_voice.mix_dirty = g_voice.reflections_dirty = g_voice.listener_dirty = true;
  g_voice.peak = 0;
  g_voice.up = true;
  return true;
}

void voice_shutdown() {
  critical_section_guard guard(instance_lock());
  for (voice_instance& v : g_voice.instances) {
    if (v.state == VOICE_FREE) continue;
    // Without an engine there is no cue to destroy, and the number is just dropped. The state is
    // written directly, so the observer is not told.
    if (v.cue >= 0 && audio_engine_is_created()) audio_cue_destroy(v.cue);
    v.cue = -1;
    v.state = VOICE_FREE;
  }
  g_voice.up = false;
}

bool voice_is_up() { return g_voice.up; }

int voice_instance_peak() { return g_voice.peak; }

// Ends the sounds at once and leaves their slots for the next pass to release. Marking everything
// dirty makes that pass send the mix, reflections and listener again in full.
void voice_release_cues() {
  critical_section_guard guard(instance_lock());
  for (voice_instance& v : g_voice.instances) {
    if (v.state != VOICE_FREE && v.state != VOICE_STOPPED) finish(&v);
  }
  g_voice.mix_dirty = g_voice.reflections_dirty = g_voice.listener_dirty = true;
}

int voice_instance_slot(const voice_instance* instance) { return slot_of(instance); }

// Packs the slot into bits 0 to 11, the sub-position into 12 to 15 and the generation above them:
// slot 5, sub 2, generation 3 gives 0x00032005. The capacity must therefore fit in 12 bits.
foley_instance_handle voice_instance_handle(const voice_instance* instance, int sub_position) {
  return static_cast<foley_instance_handle>(static_cast<uint32_t>(slot_of(instance)) |
                                            static_cast<uint32_t>(sub_position & 0xf) << 12 |
                                            static_cast<uint32_t>(instance->generation) << 16);
}

// Takes no lock, so the caller must hold the instance lock for as long as it uses the pointer;
// otherwise the slot may be released or taken again meanwhile. A slot that was freed but not yet
// taken again still answers its last handle, with the state VOICE_FREE.
voice_instance* voice_instance_get(foley_instance_handle handle) {
  if (handle == 0 || handle == -1 || !g_voice.up) return nullptr;
  const uint32_t bits = static_cast<uint32_t>(handle);
  const uint32_t slot = bits & 0xfff;
  const uint32_t sub = (bits >> 12) & 0xf;
  if (slot >= VOICE_INSTANCE_CAPACITY) return nullptr;
  voice_instance* v = &g_voice.instances[slot];
  if (v->generation != (bits >> 16)) return nullptr;
  // A multi-position instance answers only for a position still active; a single one only for
  // sub-position 0.
  if (v->sub_count > 0 ? !(v->sub_active & (1u << sub)) : sub != 0) return nullptr;
  return v;
}

// Takes the first free slot or, when there is none, evicts the instance of the lowest priority
// below the new one. Null means no record, the layer down, or no slot to be had. The instance does
// not start until voice_instance_queue is called.
voice_instance* voice_instance_alloc(const audiolib_foley_record* record, foley_id id, const sound_play_params& params,
                                     uint8_t priority, int* sub_position) {
  if (!record || !g_voice.up) return nullptr;
  critical_section_guard guard(instance_lock());
  voice_instance* taken = nullptr;
  voice_instance* lowest = nullptr;
  for (voice_instance& v : g_voice.instances) {
    if (v.state == VOICE_FREE) {
      taken = &v;
      break;
    }
    // Sounds already on their way out are not evicted, nor are those of equal priority. With
    // priorities 3, 1, 1 and a new 2, the first of the two 1s goes.
    if (v.state >= VOICE_FADING_OUT || v.priority >= priority) continue;
    if (!lowest || v.priority < lowest->priority) lowest = &v;
  }
  if (!taken && lowest) {
    release(lowest);  // the evicted instance's cue goes at once
    taken = lowest;
  }
  if (!taken) return nullptr;
  // Read before the slot is reset. Generations run from 1 to 4095 and then begin again at 1, so a
  // handle made from one is neither 0 nor negative, the values that mean no instance.
  const uint16_t generation = static_cast<uint16_t>(taken->generation >= 4095 ? 1 : taken->generation + 1);
  *taken = voice_instance();
  taken->generation = generation;
  // Written directly and not by set_state: the observer hears of the instance from
  // voice_instance_queue, once it is complete.
  taken->state = VOICE_CREATED;
  taken->foley = *record;
  taken->id = id;
  taken->params = params;
  taken->priority = priority;
  taken->paused_mark = (params.flags & SOUND_PLAY_START_PAUSED) != 0;
  taken->position = params.position;
  taken->velocity = params.velocity;
  taken->orientation = params.orientation;
  int sub = 0;
  if ((params.flags & SOUND_PLAY_POSITIONS) && params.position_count >= 1) {
    taken->sub_count =
        params.position_count < SOUND_PLAY_POSITIONS_MAX ? params.position_count : SOUND_PLAY_POSITIONS_MAX;
    // One bit per position, all active at first: three positions give 0b111.
    taken->sub_active = static_cast<uint16_t>((1u << taken->sub_count) - 1u);
  }
  g_voice.sent[slot_of(taken)] = voice_sent();
  // The first position is the one that the caller's handle will address.
  if (sub_position) *sub_position = sub;
  return taken;
}

void voice_instance_queue(uint32_t flags, voice_instance* instance, int64_t now_ms) {
  (void)flags;
  (void)now_ms;
  critical_section_guard guard(instance_lock());
  // Worked out here because apply_mix goes over the instances only when the mix has changed.
  bool filtered = false;
  for (int k = 0; k < g_voice.mix.filter_count; ++k)
    filtered |= g_voice.mix.filter_categories[k] == instance->foley.category;
  instance->filtered = filtered;
  instance->queued = true;
  instance->changes |= VOICE_CHANGED_VOLUME | VOICE_CHANGED_PITCH | VOICE_CHANGED_TRANSFORM;
  if (g_voice.observer)
    g_voice.observer(slot_of(instance), voice_instance_handle(instance, 0), VOICE_FREE, VOICE_CREATED,
                     g_voice.observer_context);
}

int voice_choose_variation(voice_instance* instance) {
  const int count = instance->foley.variation_count;
  // A count of 0 or 1 leaves nothing to choose and gives variation 0, which also keeps the
  // remainder from dividing by 0.
  instance->variation = count > 1 ? static_cast<int>(audiolib_random_uint() % static_cast<uint32_t>(count)) : 0;
  return instance->variation;
}

// A category that can't be read counts as 1.0. The call also updates the instance's ducked mark,
// so it is more than a query.
float voice_instance_gain(voice_instance* instance) {
  float gain = instance->volume;
  float category = 1.0f;
  if (audiolib_category_get_volume_scaled(instance->foley.category, &category, true, instance) == 0) gain *= category;
  return gain > 0.0f ? gain : 0.0f;
}

int voice_public_state(int internal_state) {
  return internal_state >= 0 && internal_state <= VOICE_STOPPED ? PUBLIC_STATES[internal_state] : 0;
}

int voice_instance_get_state(foley_instance_handle handle, int* state) {
  critical_section_guard guard(instance_lock());
  const voice_instance* v = voice_instance_get(handle);
  if (!v) return AUDIOLIB_BAD_HANDLE;
  if (state) *state = PUBLIC_STATES[v->state];
  return 0;
}

int voice_instance_get_variation(foley_instance_handle handle, int* wave, int* variation) {
  critical_section_guard guard(instance_lock());
  const voice_instance* v = voice_instance_get(handle);
  if (!v) return AUDIOLIB_BAD_ARGUMENT;
  // A sound fading out still answers; one past that does not.
  if (v->state > VOICE_FADING_OUT) return AUDIOLIB_STOPPING;
  if (v->variation < 0) return AUDIOLIB_NO_VARIATION;
  if (wave) *wave = v->foley.wave_bank;
  if (variation) *variation = v->variation;
  return 0;
}

int voice_instance_is_paused(foley_instance_handle handle, bool* paused) {
  critical_section_guard guard(instance_lock());
  const voice_instance* v = voice_instance_get(handle);
  if (!v || !paused) return AUDIOLIB_BAD_ARGUMENT;
  *paused = v->state == VOICE_PAUSED;
  return 0;
}

int voice_instance_pause(foley_instance_handle handle, bool pause) {
  critical_section_guard guard(instance_lock());
  voice_instance* v = voice_instance_get(handle);
  if (!v) return AUDIOLIB_BAD_HANDLE;
  pause_instance(v, pause);
  return 0;
}

int voice_instance_set_aux(foley_instance_handle handle, float value) {
  critical_section_guard guard(instance_lock());
  voice_instance* v = voice_instance_get(handle);
  if (!v) return AUDIOLIB_BAD_HANDLE;
  v->aux = value;
  v->changes |= VOICE_CHANGED_AUX;
  return 0;
}

int voice_instance_set_low_pass(foley_instance_handle handle, float amount) {
  critical_section_guard guard(instance_lock());
  voice_instance* v = voice_instance_get(handle);
  if (!v) return AUDIOLIB_BAD_HANDLE;
  // No change bit is needed: send_values compares the amount with the last one sent. Written this
  // way, the test also turns a NaN into 0.
  v->low_pass = amount > 0.0f ? (amount < 1.0f ? amount : 1.0f) : 0.0f;
  return 0;
}

int voice_instance_set_pitch(foley_instance_handle handle, float pitch) {
  critical_section_guard guard(instance_lock());
  voice_instance* v = voice_instance_get(handle);
  if (!v) return AUDIOLIB_BAD_HANDLE;
  if (!(v->foley.flags & FOLEY_PITCH_CONTROL)) return AUDIOLIB_BAD_ARGUMENT;
  // One octave down or up at most.
  pitch = pitch < -1.0f ? -1.0f : (pitch > 1.0f ? 1.0f : pitch);
  if (pitch != v->pitch) {
    v->pitch = pitch;
    v->changes |= VOICE_CHANGED_PITCH;
  }
  return 0;
}

int voice_instance_set_position(foley_instance_handle handle, const vector3* position, const vector3* velocity,
                                const vector3* orientation) {
  critical_section_guard guard(instance_lock());
  voice_instance* v = voice_instance_get(handle);
  if (!v) return AUDIOLIB_BAD_HANDLE;
  // voice_instance_set_transform, by contrast, takes any instance, keeps no previous values and
  // stores the orientation as given.
  if (!is_positional(v)) return AUDIOLIB_NOT_POSITIONAL;
  v->previous_position = v->position;
  v->previous_velocity = v->velocity;
  v->previous_orientation = v->orientation;
  if (position) v->position = *position;
  if (velocity) v->velocity = *velocity;
  if (orientation) {
    v->orientation = *orientation;
    // A zero vector has no length to divide by, so it stays zero and send_emitters leaves the
    // front at its default.
    if (vector3_length_squared(v->orientation) > 0.0f) vector3_normalize(v->orientation);
  }
  v->changes |= VOICE_CHANGED_TRANSFORM;
  return 0;
}

int voice_instance_set_transform(foley_instance_handle handle, const vector3* position, const vector3* velocity,
                                 const vector3* orientation) {
  critical_section_guard guard(instance_lock());
  voice_instance* v = voice_instance_get(handle);
  if (!v) return AUDIOLIB_BAD_HANDLE;
  if (position) v->position = *position;
  if (velocity) v->velocity = *velocity;
  if (orientation) v->orientation = *orientation;
  v->changes |= VOICE_CHANGED_TRANSFORM;
  return 0;
}

int voice_instance_set_volume(foley_instance_handle handle, float volume, int32_t ramp_ms) {
  critical_section_guard guard(instance_lock());
  voice_instance* v = voice_instance_get(handle);
  if (!v) return AUDIOLIB_BAD_HANDLE;
  // Parked until the cue plays; the ramp time is dropped, so the volume then changes in one step.
  if (v->state == VOICE_STARTING) {
    v->pending_volume = volume;
    return 0;
  }
  // A running ramp wins: the new volume is ignored, yet the call returns 0.
  // voice_instance_set_volume_now is the call that cancels a ramp.
  if (v->ramp.active || volume == v->volume) return 0;
  if (ramp_ms <= 0) {
    v->volume = volume;
  } else {
    ramp_start(v, volume, ramp_ms, audiolib_now_ms());
  }
  v->changes |= VOICE_CHANGED_VOLUME;
  return 0;
}

int voice_instance_set_volume_now(foley_instance_handle handle, float volume) {
  critical_section_guard guard(instance_lock());
  voice_instance* v = voice_instance_get(handle);
  if (!v) return AUDIOLIB_BAD_FOLEY;
  v->volume = volume;
  // For an instance fading out this also ends the fade: the next pass finds no ramp and stops the
  // cue.
  v->ramp.active = false;
  v->changes |= VOICE_CHANGED_VOLUME;
  return 0;
}

int voice_instance_get_volume(foley_instance_handle handle, float* volume) {
  critical_section_guard guard(instance_lock());
  const voice_instance* v = voice_instance_get(handle);
  if (!v) return AUDIOLIB_BAD_HANDLE;
  if (!volume) return AUDIOLIB_BAD_ARGUMENT;
  *volume = v->volume;
  return 0;
}

int voice_instance_remove_position(foley_instance_handle handle, const vector3& point) {
  critical_section_guard guard(instance_lock());
  voice_instance* v = voice_instance_get(handle);
  if (!v) return AUDIOLIB_BAD_HANDLE;
  if (v->sub_count == 0) return AUDIOLIB_SINGLE_POSITION;
  // The last position takes the whole instance with it, however far the point is from it.
  if (__builtin_popcount(v->sub_active) == 1) return stop_instance(v, 0, VOICE_STOP_FADE_MIN_MS);
  for (int i = 0; i < v->sub_count; ++i) {
    if (!(v->sub_active & (1u << i))) continue;
    // Compares squared distances, so the first active position less than 1 unit from the point is
    // removed.
    if (vector3_distance_squared(v->params.positions[i], point) >= 1.0f) continue;
    v->sub_active = static_cast<uint16_t>(v->sub_active & ~(1u << i));
    v->changes |= VOICE_CHANGED_TRANSFORM;
    return 0;
  }
  return AUDIOLIB_BAD_HANDLE;
}

int voice_instance_stop(foley_instance_handle handle, int32_t fade_ms) {
  critical_section_guard guard(instance_lock());
  voice_instance* v = voice_instance_get(handle);
  if (!v) return AUDIOLIB_BAD_HANDLE;
  // The sub-position comes from the handle, so stopping one of several positions needs a handle
  // that addresses it.
  return stop_instance(v, (static_cast<uint32_t>(handle) >> 12) & 0xf, fade_ms);
}

// The music flag reaches the music system before the instance lock is taken (its lock comes first).
void voice_pause_groups(bool game_sounds, bool music) {
  if (music) music_system_pause(true);
  if (!game_sounds) return;
  critical_section_guard guard(instance_lock());
  for (voice_instance& v : g_voice.instances)
    if (in_groups(v, 13)) pause_instance(&v, true);
}

void voice_resume_groups(bool game_sounds, bool music) {
  if (music) music_system_pause(false);
  if (!game_sounds) return;
  critical_section_guard guard(instance_lock());
  for (voice_instance& v : g_voice.instances)
    if (in_groups(v, 13)) pause_instance(&v, false);
}

void voice_stop_groups(bool game_sounds, bool music) {
  if (music) music_system_stop_playing();
  if (!game_sounds) return;
  // Both calls are made before the instance lock is taken.
  audiolib_alr_release_all();
  engine_sound_stop_all();
  critical_section_guard guard(instance_lock());
  for (voice_instance& v : g_voice.instances)
    if (in_groups(v, 14)) {
      // Reduced to one active position so that stop_instance stops the sound as a whole instead of
      // switching off a single position.
      v.sub_active = v.sub_count > 0 ? 1 : 0;
      stop_instance(&v, 0, VOICE_STOP_FADE_MIN_MS);
    }
}

int voice_set_listener(const vector3& position, const vector3& forward, const vector3& up, const vector3& right,
                       const vector3& velocity) {
  critical_section_guard guard(instance_lock());
  g_voice.listener.position = to_audio(position);
  g_voice.listener.front = to_audio(forward);
  g_voice.listener.up = to_audio(up);
  g_voice.listener.right = to_audio(right);
  g_voice.listener.velocity = to_audio(velocity);
  // The engine gets the listener from apply_mix on the next pass, so several calls between two
  // passes cost one update.
  g_voice.listener_dirty = true;
  return 0;
}

// Hands out the live settings without a lock or a dirty mark. A change to the filtered categories
// reaches existing instances after voice_mix_changed, one to the probes or the environment factor
// after voice_rebuild_reflections.
voice_mix_settings& voice_mix() { return g_voice.mix; }

void voice_mix_changed() {
  critical_section_guard guard(instance_lock());
  g_voice.mix_dirty = true;
}

void voice_rebuild_reflections() {
  critical_section_guard guard(instance_lock());
  g_voice.reflections_dirty = true;
}

// Only asks for the stops: the sounds still fade over the next passes. voice_bank_is_idle tells
// when the last of them has let go of the bank.
void voice_bank_drop(int bank_id) {
  if (!audiolib_bank_get(bank_id)) return;
  critical_section_guard guard(instance_lock());
  for (voice_instance& v : g_voice.instances) {
    if (v.state == VOICE_FREE || !uses_bank(v, bank_id)) continue;
    v.sub_active = v.sub_count > 0 ? 1 : 0;
    stop_instance(&v, 0, VOICE_STOP_FADE_MIN_MS);
  }
}

bool voice_bank_is_idle(int bank_id) {
  if (!audiolib_bank_get(bank_id)) return true;
  critical_section_guard guard(instance_lock());
  // A stopped instance counts as using the bank until the pass has released it.
  for (const voice_instance& v : g_voice.instances)
    if (v.state != VOICE_FREE && uses_bank(v, bank_id)) return false;
  return true;
}

void voice_test_hold(foley_instance_handle handle, bool hold) {
  critical_section_guard guard(instance_lock());
  if (voice_instance* v = voice_instance_get(handle)) v->test_held = hold;
}

void audiolib_engine_pump(int64_t now_us) {
  if (!g_voice.up) return;
  critical_section_guard guard(instance_lock());
  // Without an engine the pass does nothing, so stopped instances keep their slots until there is
  // one.
  if (!audio_engine_is_created()) return;
  audio_engine_work(now_us);
  const int64_t now_ms = now_us / 1000;
  // Runs before the instances are stepped, so they work with the current filter marks in this same
  // pass.
  apply_mix();
  // Only the pass frees instances: what it finds in use is every one taken since the last pass.
  int used = 0;
  for (voice_instance& v : g_voice.instances) {
    // Counted before the step, so an instance released in this pass is still included in the peak.
    used += v.state != VOICE_FREE;
    update_instance(&v, now_ms);
  }
  if (used > g_voice.peak) g_voice.peak = used;
}

// The function runs with the instance lock held, often in the middle of a pass. Null turns the
// reports off.
void voice_set_state_observer(voice_state_observer_fn fn, void* context) {
  critical_section_guard guard(instance_lock());
  g_voice.observer = fn;
  g_voice.observer_context = context;
}
