#pragma once
// Voice lines of humans: a human with a voice persona says one line at a time. A request is
// checked against the persona's entry of the line (enabled, chance, priority against the line
// being said), waits out the line's random start delay, then plays; the playing sound follows the
// speaker. Also the body sounds of humans hit by vehicles.
//
// The persona banks, the line records with their repeat rules and the playback belong to the
// audio system, which the game installs through audio_services; the radio messages
// belong to the HUD (interface_services).

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "characters/human_voice_state.h"
#include "services/audio_services.h"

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
