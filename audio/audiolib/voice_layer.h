#pragma once
// The voice layer: the pool of 200 playing instances and the pass that carries them to the cue
// engine. Callers on any thread only mark an instance (requests, target values, vectors) under the
// instance lock; the audio thread's pump prepares, starts, ramps, moves, pauses and stops the cues.
//
// Internal states and what voice_instance_get_state answers for them:
//   0 free (0); 1 created (1); 2 taken by the pass, 3 waiting for its bank, 4 cue preparing,
//   5 cue refused, retried (2); 6 prepared, waiting for its start time or held paused (3);
//   7 play asked, 8 starting, 9 playing, 10 resuming (4); 11 paused (5); 12 fading out,
//   13 stop asked, 14 stopped (6).

#include <cstdint>

#include "audio/audiolib/audiolib_foley_table.h"
#include "audio/audiolib/audiolib_types.h"
#include "camera/sound_play_params.h"
#include "platform/audio/audio_cues.h"

constexpr int VOICE_INSTANCE_CAPACITY = 200;
constexpr int32_t VOICE_STOP_FADE_MIN_MS = 100;
constexpr float VOICE_FADE_IN_START = 0.00002f;

enum voice_state : uint8_t {
  VOICE_FREE,
  VOICE_CREATED,
  VOICE_TAKEN,
  VOICE_WAITING_BANK,
  VOICE_CUE_PREPARING,
  VOICE_CUE_RETRY,
  VOICE_PREPARED,
  VOICE_PLAY_ASKED,
  VOICE_STARTING,
  VOICE_PLAYING,
  VOICE_RESUMING,
  VOICE_PAUSED,
  VOICE_FADING_OUT,
  VOICE_STOP_ASKED,
  VOICE_STOPPED,
};

// Requests left on an instance for the pass.
enum voice_request : uint16_t {
  VOICE_REQUEST_PLAY = 0x01,
  VOICE_REQUEST_PAUSE = 0x02,
  VOICE_REQUEST_RESUME = 0x04,
  VOICE_REQUEST_STOP = 0x08,
};

// What changed since the pass last sent the instance to its cue.
enum voice_change : uint16_t {
  VOICE_CHANGED_VOLUME = 0x01,
  VOICE_CHANGED_PITCH = 0x02,
  VOICE_CHANGED_AUX = 0x04,
  VOICE_CHANGED_TRANSFORM = 0x08,
};

struct voice_ramp {
  bool active = false;
  float from = 0.0f, to = 0.0f;
  int64_t start_ms = 0;
  int32_t length_ms = 0;
};

struct voice_instance {
  sound_play_params params;
  audiolib_foley_record foley;  // the copy the play was made from
  foley_id id = 0;
  uint16_t generation = 0;
  uint8_t state = VOICE_FREE;
  bool queued = false;
  bool paused_mark = false;
  uint16_t requests = 0;
  uint16_t changes = 0;
  uint8_t priority = 4;
  bool filtered = false;  // its category is one of the low-health filter's
  bool no_duck = false;
  bool ducked = false;  // the duck was applied to its gain
  bool category_flag10 = false;
  int64_t start_ms = 0;
  float min_distance = 5.0f, max_distance = 100.0f;
  float volume = 1.0f;  // what the ramps run from and to
  float pending_volume = -1.0f;
  float pitch = 0.0f;
  float aux = 0.0f;
  float low_pass = 0.0f;  // the instance's own low-pass amount (0..1), beside the low-health filter's
  voice_ramp ramp;
  int32_t stop_fade_ms = VOICE_STOP_FADE_MIN_MS;
  vector3 position, velocity, orientation;
  vector3 previous_position, previous_velocity, previous_orientation;
  int sub_count = 0;        // positions of a multi-position instance (0: one position)
  uint16_t sub_active = 0;  // a bit per active sub-position
  int variation = -1;
  uint32_t start_offset_ms = 0;
  audio_cue_id cue = -1;
  bool test_held = false;  // voice_test_hold
};

// Locks around the instances and every cue call made off the audio thread.
void voice_lock();
void voice_unlock();

// Sets the layer up (the pool emptied, the listener and the mix values at their defaults); the
// pump works while it is up.
bool voice_setup();
// Destroys the cues of every instance and takes the layer down.
void voice_shutdown();
bool voice_is_up();
// The most instances a pass found in use since the layer was set up (the run's figures).
int voice_instance_peak();
// Before the engine goes down under them (a lost device): every instance's cue is destroyed and the
// instance stopped (the next pass frees it); the listener and the mix are sent again afterwards.
void voice_release_cues();

// The instance of a handle, or null (0, -1, a slot past the pool, another generation, or an
// inactive sub-position of a multi-position instance). Call it under the instance lock.
voice_instance* voice_instance_get(foley_instance_handle handle);
int voice_instance_slot(const voice_instance* instance);
foley_instance_handle voice_instance_handle(const voice_instance* instance, int sub_position);

// Takes a free instance for a play of `record` (evicting the lowest-priority one below `priority`
// when none is free: its cue goes at once); null when none can be had. The instance is in state 1,
// holding the record, the id and the parameters; `sub_position` is the sub-position a multi-position
// play's handle names.
voice_instance* voice_instance_alloc(const audiolib_foley_record* record, foley_id id, const sound_play_params& params,
                                     uint8_t priority, int* sub_position);
// Hands a filled instance to the pass.
void voice_instance_queue(uint32_t flags, voice_instance* instance, int64_t now_ms);
// The variation of a new instance.
int voice_choose_variation(voice_instance* instance);
// The instance's gain now: its volume by its category's scaled volume (the user category's volume
// reaches the category as its target; the duck applied, which the instance's ducked mark records).
float voice_instance_gain(voice_instance* instance);

// The public state of an internal one (0 for a value out of range).
int voice_public_state(int internal_state);
int voice_instance_get_state(foley_instance_handle handle, int* state);
int voice_instance_get_variation(foley_instance_handle handle, int* wave, int* variation);
int voice_instance_is_paused(foley_instance_handle handle, bool* paused);
int voice_instance_pause(foley_instance_handle handle, bool pause);
int voice_instance_set_aux(foley_instance_handle handle, float value);
// The instance's own low-pass amount, clamped 0..1 (the stronger of it and the low-health filter's is
// heard); -104 for an unknown handle.
int voice_instance_set_low_pass(foley_instance_handle handle, float amount);
int voice_instance_set_pitch(foley_instance_handle handle, float pitch);
int voice_instance_set_position(foley_instance_handle handle, const vector3* position, const vector3* velocity,
                                const vector3* orientation);
int voice_instance_set_transform(foley_instance_handle handle, const vector3* position, const vector3* velocity,
                                 const vector3* orientation);
int voice_instance_set_volume(foley_instance_handle handle, float volume, int32_t ramp_ms);
int voice_instance_set_volume_now(foley_instance_handle handle, float volume);
int voice_instance_get_volume(foley_instance_handle handle, float* volume);
int voice_instance_remove_position(foley_instance_handle handle, const vector3& point);
int voice_instance_stop(foley_instance_handle handle, int32_t fade_ms);

// Groups 1..13 (pause, resume) or 1..14 (stop) of the game's sounds; the music flag reaches the
// music system.
void voice_pause_groups(bool game_sounds, bool music);
void voice_resume_groups(bool game_sounds, bool music);
void voice_stop_groups(bool game_sounds, bool music);

// The listener for the next pass (the three axes: forward, up, right); 0.
int voice_set_listener(const vector3& position, const vector3& forward, const vector3& up, const vector3& right,
                       const vector3& velocity);

// The values of the mix that the interface sets and the pass reads.
struct voice_probe {
  bool enabled = false;
  int hits = 0;
  float distances[AUDIOLIB_PROBE_HITS] = {10000.0f, 10000.0f, 10000.0f};
  vector3 positions[AUDIOLIB_PROBE_HITS];
  int materials[AUDIOLIB_PROBE_HITS] = {1, 1, 1};
};

struct voice_mix_settings {
  float user_volumes[AUDIOLIB_USER_CATEGORIES] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  float filter_amount = 0.0f;
  float filter_volume = 1.0f;
  int16_t filter_categories[AUDIOLIB_FILTER_CATEGORIES] = {};
  int filter_count = 0;
  float environment_factor = 0.0f;
  voice_probe probes[AUDIOLIB_REFLECTION_PROBES];
};
// The mix values; change them under the instance lock, then voice_mix_changed.
voice_mix_settings& voice_mix();
// Every instance's gain and filter are sent again by the next pass.
void voice_mix_changed();
// Rebuilds the reflections from the probes after one changed.
// MINIMAL: the audio subsystem: the 3D mix: the share of the 26 probes that are enabled, times the environment factor,
// is the shared reverb's level.
void voice_rebuild_reflections();

// Marks every instance that uses the bank for stopping; true when no instance uses it (also for an
// id the registry does not know).
void voice_bank_drop(int bank_id);
bool voice_bank_is_idle(int bank_id);
// Test switch: a held instance stops but keeps its slot (it never becomes free), as a voice that
// never goes idle.
void voice_test_hold(foley_instance_handle handle, bool hold);

// The pump of the audio thread: under the instance lock, the engine's regular work at `now_us` and
// the pass over the instances. Nothing while the layer or the engine is down.
void audiolib_engine_pump(int64_t now_us);

// Tests watch the instances through this: every change of an instance's internal state, on the
// thread that made it.
using voice_state_observer_fn = void (*)(int slot, foley_instance_handle handle, int from, int to, void* context);
void voice_set_state_observer(voice_state_observer_fn fn, void* context);
