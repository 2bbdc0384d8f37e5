#pragma once
// The engine's banks. A sound bank (cues and their variations) is read from memory. A wave bank is
// either read whole from memory and decoded at creation (its OpenAL buffers are filled by the next
// work, which makes it prepared) or streamed from an open file: its table and the first packets of
// every wave are read at creation (it is prepared at the next work), and a playing cue reads and
// decodes its wave's packets on demand into a small ring of buffers. A bank that a cue uses cannot
// be destroyed. Handles are small numbers from 0; -1 is a refusal with its reason
// (audio_last_error), damaged files named with what is wrong.

#include <cstddef>
#include <cstdint>

constexpr int AUDIO_SOUND_BANK_CAPACITY = 32;
constexpr int AUDIO_WAVE_BANK_CAPACITY = 32;

enum audio_wave_bank_state { AUDIO_WAVE_BANK_PREPARING, AUDIO_WAVE_BANK_PREPARED, AUDIO_WAVE_BANK_IN_USE };

// The image is copied.
int audio_sound_bank_create(const char* name, const uint8_t* data, size_t size);
// False (and the bank stays) while a cue uses it.
bool audio_sound_bank_destroy(int bank);
int audio_sound_bank_cue_count(int bank);
// The index of the cue with the name's CRC, -1 when the bank has none.
int audio_sound_bank_find_cue(int bank, uint32_t name_crc);
int audio_sound_bank_variation_count(int bank, int cue_index);
// The length of a variation's wave in milliseconds, -1 when its wave bank is not loaded.
int audio_sound_bank_variation_length_ms(int bank, int cue_index, int variation);

// An in-memory wave bank (".xwb_pc" image, copied and decoded now).
int audio_wave_bank_create(const char* name, const uint8_t* data, size_t size);
// A streaming wave bank over the file at `path`, kept open until the bank is destroyed.
int audio_wave_bank_create_streaming(const char* path);
// False (and the bank stays) while a cue uses it.
bool audio_wave_bank_destroy(int bank);
bool audio_wave_bank_in_use(int bank);
audio_wave_bank_state audio_wave_bank_get_state(int bank);
int audio_wave_bank_wave_count(int bank);
// The bank holding the name's CRC (the CRC-32 of its name), -1 when none is loaded.
int audio_wave_bank_find(uint32_t name_crc);
