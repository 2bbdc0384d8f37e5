/*
 * Keeps one in-memory record per slot and moves it to and from the online settings in two phases.
 * A load or write call only sets the slot's status; profile_operation_step later does the transfer
 * and returns the slot to idle. Loading joins the setting blobs and checks header and digest
 * before the slot's record is touched, while writing seals the record first and then splits it.
 * Until the step has run, profile_get withholds slot 0's record, so callers must be ready for
 * null.
 */
#include "app/profile.h"

#include <cerrno>
#include <cstring>

#include "app/system_event.h"
#include "base/byte_stream.h"
#include "base/digest.h"
#include "base/message.h"
#include "platform/online.h"

int active_user = -1;

namespace {

// The system event of a sign-in change.
constexpr int SIGN_IN_EVENT = 2;

struct profile_slot {
  profile_record record{};
  int status = PROFILE_IDLE;
  // Set by the last load or write; edits made through profile_get do not clear it.
  bool saved = false;
};

profile_slot g_slots[PROFILE_SLOT_COUNT];
profile_options_reset_fn g_options_reset = nullptr;

bool valid_slot(int slot) { return slot >= 0 && slot < PROFILE_SLOT_COUNT; }

// Hashes a copy in which the stored digest is zeroed, so sealing and checking get the same result
// whatever digest the record already carries, and the input stays unchanged.
void record_digest(const uint8_t record[PROFILE_RECORD_SIZE], uint8_t out[SAVE_DIGEST_SIZE]) {
  uint8_t copy[PROFILE_RECORD_SIZE];
  memcpy(copy, record, PROFILE_RECORD_SIZE);
  memset(copy + PROFILE_DIGEST_OFFSET, 0, SAVE_DIGEST_SIZE);
  save_digest(out, copy, PROFILE_RECORD_SIZE);
}

void run_load(int slot) {
  profile_slot& s = g_slots[slot];
  s.status = PROFILE_LOADING;
  static uint8_t blobs[PROFILE_SETTING_COUNT][PROFILE_SETTING_SIZE];
  size_t sizes[PROFILE_SETTING_COUNT] = {};
  online_result r = online_profile_settings_read(slot, blobs, sizes);
  // Joined and checked apart from the slot, so a refused profile never reaches the record, not
  // even in part.
  uint8_t joined[PROFILE_RECORD_SIZE];
  bool ok = r == ONLINE_OK && profile_join(blobs, sizes, joined) && profile_check(joined, "profile settings");
  if (ok) {
    memcpy(s.record.bytes, joined, PROFILE_RECORD_SIZE);
  } else {
    if (r == ONLINE_DAMAGED) msg_set("profile settings: damaged settings file");
    if (r != ONLINE_MISSING)
      debug_printf("*** Warning: profile refused, using defaults: %s ***\n", thread_scratch_text());
    profile_reset_defaults(slot);
  }
  // A slot that fell back to defaults counts as not saved.
  s.saved = ok;
  s.status = PROFILE_IDLE;
}

void run_write(int slot) {
  profile_slot& s = g_slots[slot];
  // The digest must be renewed before the split: the blobs point into this record, and any edit
  // since the last seal would make the next load refuse it.
  profile_seal(s.record.bytes);
  const uint8_t* blobs[PROFILE_SETTING_COUNT];
  size_t sizes[PROFILE_SETTING_COUNT];
  profile_split(s.record.bytes, blobs, sizes);
  online_result r = online_profile_settings_write(slot, blobs, sizes);
  s.saved = r == ONLINE_OK;
  if (!s.saved) msg_set("Failed to write the profile: %s", r == ONLINE_FAILED ? strerror(errno) : "refused");
  s.status = PROFILE_IDLE;
}

}  // namespace

int profile_user_index() { return active_user < 0 ? 0 : active_user; }

void profile_set_options_reset(profile_options_reset_fn reset) { g_options_reset = reset; }

profile_record* profile_get(int user) {
  if (user != 0 && user != -1) return nullptr;
  profile_slot& s = g_slots[0];
  if (s.status != PROFILE_IDLE) return nullptr;
  if (system_event_pending() && pending_system_event() == SIGN_IN_EVENT) return nullptr;
  return &s.record;
}

void profile_reset_defaults(int slot) {
  if (!valid_slot(slot)) return;
  uint8_t* r = g_slots[slot].record.bytes;
  memset(r, 0, PROFILE_RECORD_SIZE);
  memory_sink header;
  byte_writer w(header);
  w.u32(PROFILE_MAGIC);
  w.u32(PROFILE_VERSION);
  w.u32(PROFILE_RECORD_SIZE);
  memcpy(r + PROFILE_MAGIC_OFFSET, header.bytes().data(), header.bytes().size());
  // Without an installed reset (the game installs the controls') the block stays zero (tag 0, so
  // applying it resets the options again).
  if (g_options_reset) g_options_reset(r + PROFILE_OPTIONS_OFFSET);
}

bool profile_load(int slot) {
  if (!valid_slot(slot) || !online_user_signed_in(slot)) {
    msg_set("No signed-in user for profile slot %d", slot);
    return false;
  }
  g_slots[slot].status = PROFILE_LOAD_REQUESTED;
  return true;
}

bool profile_write(int slot) {
  if (!valid_slot(slot) || !online_user_signed_in(slot)) {
    // A refused write also clears the saved mark, but leaves the slot's status as it is.
    if (valid_slot(slot)) g_slots[slot].saved = false;
    msg_set("No signed-in user for profile slot %d", slot);
    return false;
  }
  g_slots[slot].status = PROFILE_WRITING;
  return true;
}

void profile_operation_step() {
  for (int slot = 0; slot < PROFILE_SLOT_COUNT; ++slot) {
    if (g_slots[slot].status == PROFILE_LOAD_REQUESTED) run_load(slot);
    if (g_slots[slot].status == PROFILE_WRITING) run_write(slot);
  }
}

int profile_load_status(int slot) { return valid_slot(slot) ? g_slots[slot].status : PROFILE_IDLE; }

bool profile_is_saved(int user) { return user == 0 && g_slots[0].saved; }

bool profile_busy(int user) { return valid_slot(user) && g_slots[user].status != PROFILE_IDLE; }

bool profile_write_busy() {
  for (const profile_slot& s : g_slots) {
    if (s.status == PROFILE_WRITING) return true;
  }
  return false;
}

void profile_split(const uint8_t record[PROFILE_RECORD_SIZE], const uint8_t* blobs[PROFILE_SETTING_COUNT],
                   size_t sizes[PROFILE_SETTING_COUNT]) {
  size_t at = 0;
  for (int i = 0; i < PROFILE_SETTING_COUNT; ++i) {
    // With 2964 bytes the last pass has 2964 - 2000 = 964 left, so it takes those instead of 1000.
    size_t n = PROFILE_RECORD_SIZE - at < PROFILE_SETTING_SIZE ? PROFILE_RECORD_SIZE - at : PROFILE_SETTING_SIZE;
    // Points into the record rather than copying, so the record must outlive the blobs and stay
    // unchanged while they are used.
    blobs[i] = record + at;
    sizes[i] = n;
    at += n;
  }
}

bool profile_join(const uint8_t blobs[][PROFILE_SETTING_SIZE], const size_t sizes[PROFILE_SETTING_COUNT],
                  uint8_t record[PROFILE_RECORD_SIZE]) {
  size_t at = 0;
  for (int i = 0; i < PROFILE_SETTING_COUNT; ++i) {
    // The running offset never exceeds the record size, so the unsigned subtraction cannot wrap.
    // After 1000 and 1000 a third size of 965 is refused, as only 964 bytes remain.
    if (sizes[i] > PROFILE_SETTING_SIZE || sizes[i] > PROFILE_RECORD_SIZE - at) {
      msg_set("profile settings: setting %d has %zu bytes, more than the record holds", i, sizes[i]);
      return false;
    }
    memcpy(record + at, blobs[i], sizes[i]);
    at += sizes[i];
  }
  // Short settings pass the loop, so the total is checked too: 1000, 1000 and 900 give 2900 and
  // are refused.
  if (at != PROFILE_RECORD_SIZE) {
    msg_set("profile settings: %zu bytes, expected %zu", at, PROFILE_RECORD_SIZE);
    return false;
  }
  return true;
}

void profile_seal(uint8_t record[PROFILE_RECORD_SIZE]) {
  uint8_t digest[SAVE_DIGEST_SIZE];
  record_digest(record, digest);
  memcpy(record + PROFILE_DIGEST_OFFSET, digest, SAVE_DIGEST_SIZE);
}

bool profile_check(const uint8_t record[PROFILE_RECORD_SIZE], const char* source) {
  // The reader covers the 12 bytes before the digest: three 32-bit fields, read in the order
  // profile_reset_defaults writes them.
  byte_reader header(record + PROFILE_MAGIC_OFFSET, PROFILE_DIGEST_OFFSET);
  uint32_t magic = header.u32();
  uint32_t version = header.u32();
  uint32_t size = header.u32();
  if (magic != PROFILE_MAGIC) {
    msg_set("%s: not a player profile", source);
    return false;
  }
  if (version != PROFILE_VERSION || size != PROFILE_RECORD_SIZE) {
    msg_set("%s: profile version %u size %u, expected version %u size %zu", source, version, size, PROFILE_VERSION,
            PROFILE_RECORD_SIZE);
    return false;
  }
  uint8_t digest[SAVE_DIGEST_SIZE];
  record_digest(record, digest);
  if (memcmp(digest, record + PROFILE_DIGEST_OFFSET, SAVE_DIGEST_SIZE) != 0) {
    msg_set("%s: profile digest does not match", source);
    return false;
  }
  return true;
}
