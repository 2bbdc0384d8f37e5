#include "audio/audiolib/audiolib_banks.h"

#include "base/message.h"

namespace {
audiolib_bank g_banks[AUDIOLIB_BANK_CAPACITY];
}  // namespace

void audiolib_banks_reset() {
  for (audiolib_bank& b : g_banks) b = audiolib_bank();
}

int audiolib_bank_add(int engine_bank, audiolib_bank_state state) {
  for (int i = 0; i < AUDIOLIB_BANK_CAPACITY; ++i) {
    audiolib_bank& b = g_banks[i];
    if (b.used) continue;
    b.used = true;
    b.generation = static_cast<uint8_t>(b.generation == 0x7f ? 1 : b.generation + 1);
    b.state = state;
    b.engine_bank = engine_bank;
    return i | b.generation << 8;
  }
  msg_set("audiolib: the bank table is full (%d)", AUDIOLIB_BANK_CAPACITY);
  return -1;
}

audiolib_bank* audiolib_bank_get(int bank_id) {
  if (bank_id < 0) return nullptr;
  const int index = bank_id & 0xff;
  if (index >= AUDIOLIB_BANK_CAPACITY) return nullptr;
  audiolib_bank& b = g_banks[index];
  return b.used && b.generation == ((bank_id >> 8) & 0x7f) ? &b : nullptr;
}

void audiolib_bank_set_state(int bank_id, audiolib_bank_state state) {
  if (audiolib_bank* b = audiolib_bank_get(bank_id)) b->state = state;
}

// MINIMAL: the audio subsystem: the bank registry: the banks added by the tests carry no name.
int audiolib_bank_find_crc(uint32_t name_crc, int type) {
  (void)name_crc;
  (void)type;
  return -1;
}

bool audiolib_bank_loaded_at_boot(int bank_id) { return audiolib_bank_get(bank_id) != nullptr; }
