#pragma once
// Voice lines of humans: a human with a voice persona says one line at a time. A request is
// checked against the persona's entry of the line (enabled, chance, priority against the line
// being said), waits out the line's random start delay, then plays; the playing sound follows the
// speaker. Also the body sounds of humans hit by vehicles.
//
// The persona banks, the line records with their repeat rules and the playback belong to the
// audio system, which the game installs through voice_hooks.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "characters/human_voice_state.h"

class human;
class object;
struct voice_persona;

constexpr int VOICE_LINE_ID_COUNT = 129;  // ids 0..128
constexpr int VOICE_LINE_ALLY_FIRE_TAKE_HIT = 64;
constexpr int VOICE_LINE_ALLY_FIRE_TAKE_HIT_STORY = 65;
constexpr int VOICE_LINE_BLUNT = 116;
constexpr int VOICE_LINE_DEATH = 120;
constexpr int VOICE_LINE_DEATH_SCREAM = 121;
constexpr int VOICE_LINE_ELECTRIC = 122;
constexpr int VOICE_LINE_PAIN = 124;
constexpr int VOICE_LINE_THROWN = 126;
constexpr int VOICE_PRIORITY_FORCE = 10;
constexpr int VOICE_PRIORITY_INTERRUPTS_EQUAL = 9;
constexpr int32_t VEHICLE_HIT_SOUND_GAP_MS = 400;
constexpr int32_t VEHICLE_CRUNCH_TIMER_BACK_MS = 200;
constexpr int32_t VEHICLE_HIT_VOLUME_RAMP_MS = 100;
constexpr uint32_t HUMAN_F3_VOICE_NON_POSITIONAL = 0x2000;
constexpr uint32_t HUMAN_F3_NO_VEHICLE_HIT_SOUNDS = 0x1000000;
constexpr uint8_t CHARACTER3_TALKS_UNTIL_DEATH = 0x01;

// Result codes of the play operations (the audio system's own refusal codes pass through).
enum voice_result : int {
  VOICE_STARTED = 0,
  VOICE_SKIPPED_BY_CHANCE = 1,
  VOICE_NO_SUCH_LINE = 2,
  VOICE_HIGHER_PRIORITY_SPEAKING = 10,
  VOICE_REFUSED = 13,
};

// Foley states as the audio system reports them.
enum audio_sound_state : int {
  AUDIO_STATE_INVALID = -104,
  AUDIO_STATE_NOT_STARTED = -1,
  AUDIO_STATE_IDLE = 0,  // stopped or finished
  AUDIO_STATE_PREPARING = 1,
  AUDIO_STATE_PREPARED = 2,
  AUDIO_STATE_PAUSED = 3,
  AUDIO_STATE_PLAYING = 4,
  AUDIO_STATE_STOPPING = 5,
};

// The per-persona entry of a line that decides whether it may start.
struct voice_line_entry {
  uint16_t min_delay_ms = 0;
  uint16_t delay_range_ms = 0;  // the upper bound of the random delay; 0: no delay
  uint8_t chance = 100;         // percent; 100 or more: always
  uint8_t priority = 0;
  bool enabled = false;
};

// The line name of an id, null outside 0..128.
const char* voice_line_name(int id);

int human_play_voice_action(human* h, int line, voice_line_callback callback, void* callback_data, int kind, bool force,
                            bool no_delay, bool flag_a, bool flag_b);
int human_play_voice_line(int id, human* h, voice_line_callback callback, void* callback_data, int kind, bool force,
                          bool no_delay);
bool human_stop_voice_line(int priority, human* h);
// Once a frame for every speaking human: 0, or 2 when a line without sound ended.
int human_update_voice(human* h);
int human_get_voice_line_progress(const human* h);
int human_get_voice_sound(const human* h);
void human_stop_voice_sound(human* h);
void human_play_vehicle_hit_sound(const vector3& position, human* h, float intensity, bool run_over);
// Every speaking human follows its line (the audio system's voice update).
void humans_update_voice();

// What the voice lines ask of the audio system and the HUD. The defaults know no line, play no
// sound and report every sound invalid.
struct voice_hooks {
  // The line record of a line name, -1 for none (bound when the voice data loads).
  int (*line_find)(const char* name);
  bool (*line_entry)(int line, const voice_persona* persona, voice_line_entry* out);
  bool (*persona_has_line)(const voice_persona* persona, int line);
  int (*persona_status)(const voice_persona* persona);
  void (*line_reset_repeat)(int line);
  // 0 when the repeat rules let the line play after the delay, else their reason code.
  int (*line_can_play)(int line, const voice_persona* persona, int32_t delay_ms);
  bool (*line_is_radio)(int line);
  // Starts the line (null position: non-positional); false when it did not start.
  bool (*line_play)(int line, voice_persona* persona, const vector3* position, int kind, int* out_sound, bool delayed,
                    bool flag_a, bool flag_b, object* emitter, uint16_t* out_radio_message, int* out_mouth);
  // Foley sounds by instance.
  int (*foley_get_state)(int sound);
  void (*foley_stop)(int sound);
  void (*foley_resume)(int sound);
  void (*foley_set_position)(int sound, const vector3& position);
  int (*foley_find)(const char* name);
  int (*foley_play_3d)(int id, const vector3& position);
  void (*foley_set_volume)(int sound, float volume, int32_t ramp_ms);
  // The HUD's radio messages: whether it still plays, and its end.
  bool (*radio_message_playing)(uint16_t message);
  void (*radio_message_end)(uint16_t message);
  int (*radio_message_sound)(uint16_t message);
};
voice_hooks& voice_hooks_get();
void voice_hooks_reset();
