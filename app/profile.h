#pragma once
// The player profile: a 2964-byte record per local user slot, kept on the online service as three
// profile settings of at most 1000 bytes. Loads and writes are queued and carried out by the
// saved-game and profile operation step; a profile whose size, version or digest does not match
// is refused (defaults are used) and its settings are left untouched on disk.

#include <cstddef>
#include <cstdint>

#include "platform/online.h"

constexpr size_t PROFILE_RECORD_SIZE = 2964;
constexpr uint32_t PROFILE_MAGIC = 0x524B565A;  // "ZVKR"
constexpr uint32_t PROFILE_VERSION = 40;
constexpr int PROFILE_SLOT_COUNT = 4;
constexpr int PROFILE_SETTING_COUNT = ONLINE_PROFILE_SETTING_COUNT;   // 3
constexpr size_t PROFILE_SETTING_SIZE = ONLINE_PROFILE_SETTING_SIZE;  // 1000 bytes

// Offsets inside the record. The header holds the magic, version, size and the digest of the
// record (computed with the digest bytes zeroed).
constexpr size_t PROFILE_MAGIC_OFFSET = 0;
constexpr size_t PROFILE_VERSION_OFFSET = 4;
constexpr size_t PROFILE_SIZE_OFFSET = 8;
constexpr size_t PROFILE_DIGEST_OFFSET = 12;
constexpr size_t PROFILE_OPTIONS_OFFSET = 120;
constexpr size_t PROFILE_OPTIONS_SIZE = 460;
constexpr size_t PROFILE_TOOL_TIPS_OFFSET = 580;
constexpr size_t PROFILE_TOOL_TIPS_SIZE = 128;

struct profile_record {
  uint8_t bytes[PROFILE_RECORD_SIZE];
  uint8_t* options_block() { return bytes + PROFILE_OPTIONS_OFFSET; }
  uint8_t* tool_tips() { return bytes + PROFILE_TOOL_TIPS_OFFSET; }
};

// Load and save status of a slot.
enum profile_status { PROFILE_IDLE = 0, PROFILE_LOAD_REQUESTED = 1, PROFILE_LOADING = 2, PROFILE_WRITING = 3 };

// The controller index of the active user, -1 when none; -1 is treated as user 0.
extern int active_user;
int profile_user_index();

// Fills a block of options with their defaults (the options screens replace this).
using profile_options_reset_fn = void (*)(uint8_t* options_block);
void profile_set_options_reset(profile_options_reset_fn reset);

// The record of user 0 (any other user gets null); null while its load status is 1 to 3 or
// while a sign-in change is waiting to be shown.
profile_record* profile_get(int user);
// Zeroes a slot's record, writes magic, version 40 and size, and resets the options block.
void profile_reset_defaults(int slot);
// Queues a load (status 1) or a write (status 3) of a slot's record; false for a slot that
// cannot reach the platform (only user 0 is signed in).
bool profile_load(int slot);
bool profile_write(int slot);
// Carries out a queued load or write (run by save_operation_step).
void profile_operation_step();
int profile_load_status(int slot);
bool profile_is_saved(int user);
bool profile_busy(int user);
bool profile_write_busy();

// Splits a record into the three settings (1000, 1000 and 964 bytes) and joins them back.
void profile_split(const uint8_t record[PROFILE_RECORD_SIZE], const uint8_t* blobs[PROFILE_SETTING_COUNT],
                   size_t sizes[PROFILE_SETTING_COUNT]);
bool profile_join(const uint8_t blobs[][PROFILE_SETTING_SIZE], const size_t sizes[PROFILE_SETTING_COUNT],
                  uint8_t record[PROFILE_RECORD_SIZE]);
// Stamps the digest into a record, and checks a record's magic, version, size and digest (false
// with a reason naming `source`).
void profile_seal(uint8_t record[PROFILE_RECORD_SIZE]);
bool profile_check(const uint8_t record[PROFILE_RECORD_SIZE], const char* source);
