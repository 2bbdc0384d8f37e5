#pragma once
// Saved games: the 116-byte slot records of the save list, the envelope that wraps a saved-world
// body on disk ("save_NNN.zvks_pc" in the online service's folder), the commit that pads a body
// to whole 512-byte blocks with its digest, the list, delete and the saved-game file operation
// that the online-service pump steps.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/digest.h"

constexpr size_t SAVE_SLOT_INFO_SIZE = 116;
constexpr int SAVE_LIST_MAX = 256;
constexpr size_t SAVE_BLOCK_SIZE = 512;
// A commit whose data and digest reach this many bytes is refused.
constexpr size_t SAVE_COMMIT_LIMIT = 0x280000;
constexpr uint32_t SAVE_ENVELOPE_MAGIC = 0x454B565A;  // "ZVKE"
constexpr uint32_t SAVE_ENVELOPE_VERSION = 1;
constexpr size_t SAVE_ENVELOPE_HEADER_SIZE = 12 + SAVE_SLOT_INFO_SIZE;
constexpr const char* SAVE_EXTENSION = ".zvks_pc";

// One entry of the save list.
struct save_slot_info {
  int32_t missions_completed = 0;
  int32_t mini_missions_completed = 0;  // downloadable-content actions in that campaign
  int32_t districts_liberated = 0;      // "total VIZ control" on the list screen
  int32_t territory_id = 0;
  int32_t district_index = 0;
  int32_t day = 0, month = 0, year = 0;  // local date, year counted from 2000
  int32_t hour = 0, minute = 0, second = 0;
  bool autosave = false;
  int32_t content_package_id = 0;
  bool holds_save = false;
  int32_t save_number = -1;  // the file "save_NNN.zvks_pc"; -1 for a free slot
};

void save_slot_write(const save_slot_info& info, uint8_t out[SAVE_SLOT_INFO_SIZE]);
save_slot_info save_slot_read(const uint8_t in[SAVE_SLOT_INFO_SIZE]);
// Fills the date and time fields from a moment (seconds since 1970) in the machine's local time.
void save_slot_set_time(save_slot_info* info, int64_t seconds);
// The file name of a save number (0..SAVE_LIST_MAX-1); false outside that range.
bool save_file_name(int32_t save_number, char* out, size_t capacity);

// The length a body of `size` bytes is extended to, so that it and the digest fill whole blocks.
size_t save_commit_length(size_t size);
// Commits a body: extends `data` (the vector grows) to the commit length, digests it and hands it
// to save_write. A commit at or over SAVE_COMMIT_LIMIT writes nothing and fails with a reason.
bool save_commit(const save_slot_info& info, std::vector<uint8_t>& data);
// Starts writing a committed save: `total` = the data bytes plus the digest that follows them.
// The record's save number picks the file; a free slot takes the lowest unused number. False
// while another write runs, for a bad length, or with no signed-in user.
bool save_write(const uint8_t digest[SAVE_DIGEST_SIZE], const save_slot_info& info, const uint8_t* data, size_t total);

// One step of the saved-game and profile operation (the frame runs it once a frame, and the
// shut-down once more so that a save handed over on the last frame is written).
void save_operation_step();
// Steps the running operation; true when none runs or it has finished (also on an error).
bool save_io_poll();
// Whether the last finished save write succeeded (its reason is in the message buffer).
bool save_last_write_ok();
// Non-zero while a saved game is being written.
extern int save_in_progress;

// The envelope header of a committed save: magic, version, `total` (data plus digest) and the record.
void save_envelope_header(const save_slot_info& info, uint32_t total, uint8_t out[SAVE_ENVELOPE_HEADER_SIZE]);

// A parsed envelope. `data` points into the parsed bytes: the extended body without the digest.
struct save_envelope {
  save_slot_info info;
  uint32_t total = 0;
  const uint8_t* data = nullptr;
  size_t data_size = 0;
  uint8_t digest[SAVE_DIGEST_SIZE] = {};
  bool digest_ok = false;
};
// Checks the layout (magic, version, lengths) and the digest; false with a reason naming `file`
// when the layout is bad. A digest mismatch parses but leaves `digest_ok` false.
bool save_envelope_parse(const uint8_t* bytes, size_t size, const char* file, save_envelope* out);

// Fills `out` with the active user's saves (at most `capacity`, up to SAVE_LIST_MAX) and returns
// the count. Damaged files are skipped with a warning and left on disk.
int save_list_enumerate(save_slot_info* out, int capacity = SAVE_LIST_MAX);
int save_list_read(save_slot_info* out);
bool autosave_exists();
// The record a commit without one uses: the first listed autosave, else a fresh record.
save_slot_info save_autosave_record();
bool save_delete(const save_slot_info& record);
// Reads a save whole into `body` (the extended data, without the digest), header first. A save
// whose digest, size or version does not match is refused with a reason and left on disk.
bool save_read(const save_slot_info& record, std::vector<uint8_t>& body);
// Reads a save file by name through the file layer (a level name ending in "zvks_pc").
bool save_read_named(const char* name, std::vector<uint8_t>& body);
// Reads a whole save file by name through the file layer, header first: refused, before the rest
// is read, unless its size is the one its header states and the envelope allows.
bool save_file_read(const char* name, std::vector<uint8_t>& bytes);

// The load flow: the list screen hands over the record, the load step reads it.
void save_load_select(const save_slot_info& record);
bool save_load_selected(std::vector<uint8_t>& body, save_slot_info* record = nullptr);
