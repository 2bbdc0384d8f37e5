#pragma once
// The bank registry: the sound banks and wave banks the library knows, their data and their
// objects in the engine.
//
// MINIMAL: the audio subsystem: the bank tables, their job and the registry's lists are not built
// yet; a bank is added over an engine bank in a state (by the library's tests) and keeps it.

#include <cstdint>

constexpr int AUDIOLIB_BANK_CAPACITY = 252;

// A bank's place among the bank lists.
enum audiolib_bank_state { BANK_NEW, BANK_LOADING, BANK_READY, BANK_UNLOADING, BANK_FAILED };

struct audiolib_bank {
  bool used = false;
  uint8_t generation = 0;
  audiolib_bank_state state = BANK_NEW;
  int engine_bank = -1;  // the platform engine's sound bank (or wave bank) handle
};

void audiolib_banks_reset();
// Adds a bank record over an engine bank in a state; its id (index | generation << 8), or -1.
int audiolib_bank_add(int engine_bank, audiolib_bank_state state);
audiolib_bank* audiolib_bank_get(int bank_id);
void audiolib_bank_set_state(int bank_id, audiolib_bank_state state);

// Bank types (the low 4 bits of a record's type).
enum audiolib_bank_type {
  BANK_TYPE_SOUND = 0,
  BANK_TYPE_WAVE_MEMORY = 1,
  BANK_TYPE_WAVE_STREAMING = 2,
  BANK_TYPE_SETTINGS = 3
};

// The id of the bank with the name's CRC and type, -1 when none.
int audiolib_bank_find_crc(uint32_t name_crc, int type);
// True when the bank's data is loaded at boot (flag 0x01 of its table entry).
bool audiolib_bank_loaded_at_boot(int bank_id);
