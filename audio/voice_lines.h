#pragma once
// Voice personas and voice lines: a persona (a voice bank of one kind, 0 to 2) says the lines it
// has; each line keeps one entry per persona kind (delay, chance, priority, enabled) and may be a
// radio line. A line plays as the foley sound of its name.
//
// MINIMAL: the audio subsystem: the voice banks, line tables and repeat rules; personas and lines
// are registered by the caller (the demo content, tests), every line may play again at once, and
// the mouth value of a line is 0.

#include <cstdint>

#include "base/vector.h"

class object;
struct voice_line_entry;

constexpr int VOICE_PERSONAS_MAX = 32;
constexpr int VOICE_LINES_MAX = 256;
constexpr int VOICE_PERSONA_KINDS = 3;
constexpr int VOICE_LINES_PER_PERSONA = 64;

struct voice_persona;

// Registers a persona of a kind (0..2); the one of that name (any case) when it exists; null when
// the table is full or the name or kind is bad.
voice_persona* voice_persona_add(const char* name, int kind);
voice_persona* voice_persona_find(const char* name);
// Registers a line; its index (the existing one of that name), -1 when full or the name is bad.
int voice_line_add(const char* name, bool radio);
// The voice line id of a line name (any case), or -1.
int voice_line_find(const char* name);
bool voice_line_set_entry(int line, int persona_kind, const voice_line_entry& entry);
bool voice_persona_add_line(voice_persona* persona, int line);
// Line groups (the ambient lines are group 2): a line belongs to at most one; a random member of
// the group, -1 when it has none.
bool voice_line_set_group(int line, int group);
int voice_line_group_choose(int group);
// Forgets every persona and line.
void voice_lines_clear();

bool voice_line_entry_of(int line, const voice_persona* persona, voice_line_entry* out);
bool voice_persona_find_line(const voice_persona* persona, int line);
// The persona's last status code (2 when it lacks data for a line).
int voice_persona_status(const voice_persona* persona);
void voice_line_reset_repeat(int line);
int voice_line_can_play(int line, const voice_persona* persona, int32_t delay_ms);
bool voice_line_is_radio(int line);
// The persona's kind (0-2), -1 for null; the number of lines registered.
int voice_persona_kind(const voice_persona* persona);
int voice_line_count();
bool voice_line_play(int line, voice_persona* persona, const vector3* position, int kind, int* out_sound, bool delayed,
                     bool flag_a, bool flag_b, object* emitter, uint16_t* out_radio_message, int* out_mouth);
