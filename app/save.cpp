/*
 * Builds, checks, writes and reads saved-game files, each made of a header with a slot record, a
 * zero-padded body and a digest. A save goes through save_commit and save_write, which copy it
 * into one shared operation; the file itself is written later, when save_operation_step or
 * save_io_poll runs. Reading a body checks the header before the rest is fetched, then the digest,
 * while the save list reads headers only. Loading takes two calls: one stores the chosen record,
 * the other reads its file.
 */
#include "app/save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/profile.h"
#include "base/byte_stream.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "platform/online.h"

// Set to 1 when save_write accepts a save and back to 0 when run_write ends, whether or not the
// write succeeded.
int save_in_progress = 0;

namespace {

// The write handed over by save_write, done by the next operation step.
struct save_operation {
  // While set, the other fields belong to a save not yet written, and save_write refuses another.
  bool pending = false;
  // Starts true, so save_last_write_ok reports success before the first write.
  bool last_ok = true;
  char name[ONLINE_DATA_NAME_SIZE] = {};
  uint8_t header[SAVE_ENVELOPE_HEADER_SIZE] = {};
  // A copy of the body without its digest, so the caller's buffer may go once save_write returns.
  std::vector<uint8_t> data;
  uint8_t digest[SAVE_DIGEST_SIZE] = {};
};

save_operation g_operation;
save_slot_info g_load_record;
bool g_load_selected = false;

// The 116-byte record: eleven 32-bit fields, the autosave byte, the content-package id at 48,
// the holds-a-save byte at 52, the save number at 56, zeros to the end.
void write_slot(byte_writer& w, const save_slot_info& info) {
  // The array order is the file layout; save_slot_read must list the same fields in the same
  // order.
  const int32_t fields[11] = {info.missions_completed,
                              info.mini_missions_completed,
                              info.districts_liberated,
                              info.territory_id,
                              info.district_index,
                              info.day,
                              info.month,
                              info.year,
                              info.hour,
                              info.minute,
                              info.second};
  for (int32_t f : fields) w.i32(f);
  w.u8(info.autosave ? 1 : 0);
  // Eleven 4-byte fields end at 44 and the autosave byte sits at 44, so three zeros bring the next
  // field to 48.
  for (int i = 0; i < 3; ++i) w.u8(0);
  w.i32(info.content_package_id);
  w.u8(info.holds_save ? 1 : 0);
  for (int i = 0; i < 3; ++i) w.u8(0);
  w.i32(info.save_number);
  for (size_t i = 60; i < SAVE_SLOT_INFO_SIZE; ++i) w.u8(0);
}

// The smallest length accepted is 512. 0x280000 itself is refused, so the largest is 0x280000 -
// 512 = 2620928 bytes.
bool valid_total(size_t total) {
  return total >= SAVE_BLOCK_SIZE && total % SAVE_BLOCK_SIZE == 0 && total < SAVE_COMMIT_LIMIT;
}

// The save number of a file name "save_NNN.zvks_pc", or -1.
int32_t save_number_of(const char* name) {
  int number = -1;
  char expected[ONLINE_DATA_NAME_SIZE];
  // The name is rebuilt from the number and compared whole: save_007.zvks_pc gives 7, while
  // save_7.zvks_pc also scans as 7 but is rejected. A result of 0 or more is thus below
  // SAVE_LIST_MAX and can index an array of that size.
  if (sscanf(name, "save_%3d", &number) != 1 || !save_file_name(number, expected, sizeof expected)) return -1;
  return strcmp(expected, name) == 0 ? number : -1;
}

// Marks the numbers of the listed files and returns the first unmarked one: with 0, 1 and 3 taken
// it returns 2. Files whose names do not fit the pattern take no number; -1 means that none is
// free.
int32_t lowest_free_number() {
  bool used[SAVE_LIST_MAX] = {};
  static char names[SAVE_LIST_MAX + 1][ONLINE_DATA_NAME_SIZE];
  int count = online_saved_data_list(profile_user_index(), SAVE_EXTENSION, names, SAVE_LIST_MAX + 1);
  for (int i = 0; i < count; ++i) {
    int32_t n = save_number_of(names[i]);
    if (n >= 0) used[n] = true;
  }
  for (int32_t n = 0; n < SAVE_LIST_MAX; ++n) {
    if (!used[n]) return n;
  }
  return -1;
}

const char* result_text(online_result r) {
  switch (r) {
    case ONLINE_OK: return "ok";
    case ONLINE_MISSING: return "missing";
    case ONLINE_DAMAGED: return "damaged";
    case ONLINE_REFUSED: return "refused";
    default: return strerror(errno);
  }
}

// Writes header, body and digest as one file, in the order save_envelope_parse expects. The
// operation ends even when the write fails: nothing is retried, and the body is dropped.
void run_write() {
  save_operation& op = g_operation;
  online_data_part parts[3] = {
      {op.header, sizeof op.header}, {op.data.data(), op.data.size()}, {op.digest, sizeof op.digest}};
  online_result r = online_saved_data_write(profile_user_index(), op.name, parts, 3);
  op.last_ok = r == ONLINE_OK;
  if (!op.last_ok) msg_set("Failed to write saved game %s: %s", op.name, result_text(r));
  op.pending = false;
  op.data.clear();
  op.data.shrink_to_fit();
  save_in_progress = 0;
}

// Reads a save's file (whole, or only its header) by number.
bool read_save_file(int32_t number, std::vector<uint8_t>& bytes, size_t limit, int64_t* file_size, char* name) {
  if (!save_file_name(number, name, ONLINE_DATA_NAME_SIZE)) {
    msg_set("No saved game in slot %d", static_cast<int>(number));
    return false;
  }
  online_result r = online_saved_data_read(profile_user_index(), name, bytes, limit, file_size);
  if (r != ONLINE_OK) {
    msg_set("Failed to read saved game %s: %s", name, result_text(r));
    return false;
  }
  return true;
}

// The header checks shared by the list (header only) and a full read.
bool header_check(const uint8_t* bytes, size_t size, int64_t file_size, const char* file, uint32_t* total) {
  // `size` counts the bytes at hand and `file_size` the whole file, so a header alone is enough to
  // test the declared length.
  byte_reader in(bytes, size);
  uint32_t magic = in.u32();
  uint32_t version = in.u32();
  *total = in.u32();
  if (!in.ok || magic != SAVE_ENVELOPE_MAGIC) {
    msg_set("%s: not a saved game", file);
    return false;
  }
  if (version != SAVE_ENVELOPE_VERSION) {
    msg_set("%s: saved game version %u, expected %u", file, version, SAVE_ENVELOPE_VERSION);
    return false;
  }
  // With the 128-byte header and a total of 1024, the file must be exactly 1152 bytes; a shortened
  // or extended file is refused.
  if (size < SAVE_ENVELOPE_HEADER_SIZE || !valid_total(*total) ||
      static_cast<uint64_t>(file_size) != SAVE_ENVELOPE_HEADER_SIZE + static_cast<uint64_t>(*total)) {
    msg_set("%s: saved game size does not match (%lld bytes, %u declared)", file, static_cast<long long>(file_size),
            *total);
    return false;
  }
  return true;
}

// Callback for read_stated_file: turns a header into the full file size it states, or
// WHOLE_FILE_REFUSED when header_check rejects it.
uint64_t stated_save_size(const char* name, const uint8_t* header, size_t size, uint64_t file_size, void*) {
  uint32_t total = 0;
  if (!header_check(header, size, static_cast<int64_t>(file_size), name, &total)) return WHOLE_FILE_REFUSED;
  return SAVE_ENVELOPE_HEADER_SIZE + uint64_t{total};
}

// The body of a whole save file, refused unless the envelope and its digest check out.
bool body_of(const std::vector<uint8_t>& bytes, const char* name, std::vector<uint8_t>& body) {
  save_envelope envelope;
  if (!save_envelope_parse(bytes.data(), bytes.size(), name, &envelope)) return false;
  if (!envelope.digest_ok) {
    msg_set("%s: saved game digest does not match", name);
    return false;
  }
  // A copy, because envelope.data points into `bytes`, which the callers drop on return. The zero
  // padding is still included.
  body.assign(envelope.data, envelope.data + envelope.data_size);
  return true;
}

}  // namespace

void save_slot_write(const save_slot_info& info, uint8_t out[SAVE_SLOT_INFO_SIZE]) {
  memory_sink sink;
  byte_writer w(sink);
  write_slot(w, info);
  memcpy(out, sink.bytes().data(), SAVE_SLOT_INFO_SIZE);
}

save_slot_info save_slot_read(const uint8_t in[SAVE_SLOT_INFO_SIZE]) {
  byte_reader r(in, SAVE_SLOT_INFO_SIZE);
  save_slot_info info;
  int32_t* fields[11] = {&info.missions_completed,
                         &info.mini_missions_completed,
                         &info.districts_liberated,
                         &info.territory_id,
                         &info.district_index,
                         &info.day,
                         &info.month,
                         &info.year,
                         &info.hour,
                         &info.minute,
                         &info.second};
  for (int32_t* f : fields) *f = r.i32();
  info.autosave = r.u8() != 0;
  r.skip(3);
  info.content_package_id = r.i32();
  info.holds_save = r.u8() != 0;
  r.skip(3);
  info.save_number = r.i32();
  return info;
}

void save_slot_set_time(save_slot_info* info, int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm local;
  if (!localtime_r(&t, &local)) local = {};
  info->day = local.tm_mday;
  info->month = local.tm_mon + 1;
  // tm_year counts from 1900, so 126 (the year 2026) is stored as 26.
  info->year = (local.tm_year + 1900 - 2000) % 100;
  info->hour = local.tm_hour;
  info->minute = local.tm_min;
  info->second = local.tm_sec;
}

bool save_file_name(int32_t save_number, char* out, size_t capacity) {
  if (save_number < 0 || save_number >= SAVE_LIST_MAX) return false;
  return snprintf(out, capacity, "save_%03d%s", static_cast<int>(save_number), SAVE_EXTENSION) <
         static_cast<int>(capacity);
}

size_t save_commit_length(size_t size) {
  // Rounds up to whole blocks: if body and digest come to 513 bytes they take two, and the body
  // grows to 1024 - SAVE_DIGEST_SIZE. A length that already fits comes back unchanged, so
  // committing an extended body again adds no padding.
  size_t blocks = (size + SAVE_DIGEST_SIZE + SAVE_BLOCK_SIZE - 1) / SAVE_BLOCK_SIZE;
  return blocks * SAVE_BLOCK_SIZE - SAVE_DIGEST_SIZE;
}

bool save_commit(const save_slot_info& info, std::vector<uint8_t>& data) {
  size_t length = save_commit_length(data.size());
  if (length + SAVE_DIGEST_SIZE >= SAVE_COMMIT_LIMIT) {
    msg_set("Saved game too large: %zu bytes (limit %zu)", length + SAVE_DIGEST_SIZE, SAVE_COMMIT_LIMIT);
    return false;
  }
  data.resize(length, 0);
  uint8_t digest[SAVE_DIGEST_SIZE];
  // Must follow the resize: the digest covers the zero padding too, because save_envelope_parse
  // digests the whole extended body.
  save_digest(digest, data.data(), data.size());
  return save_write(digest, info, data.data(), length + SAVE_DIGEST_SIZE);
}

bool save_write(const uint8_t digest[SAVE_DIGEST_SIZE], const save_slot_info& info, const uint8_t* data, size_t total) {
  save_operation& op = g_operation;
  if (op.pending) {
    msg_set("A saved game is already being written");
    return false;
  }
  if (!valid_total(total)) {
    msg_set("Saved game length %zu is not a whole number of blocks below the limit", total);
    return false;
  }
  if (!online_user_signed_in(profile_user_index())) {
    msg_set("No signed-in user to save for");
    return false;
  }
  save_slot_info record = info;
  // A record without a valid number gets the lowest free one; when none is free this gives -1,
  // which save_file_name refuses next.
  if (record.save_number < 0 || record.save_number >= SAVE_LIST_MAX) record.save_number = lowest_free_number();
  if (!save_file_name(record.save_number, op.name, sizeof op.name)) {
    msg_set("No free saved-game slot (%d in use)", SAVE_LIST_MAX);
    return false;
  }
  record.holds_save = true;
  save_envelope_header(record, static_cast<uint32_t>(total), op.header);
  // `total` counts the digest, which arrives through its own parameter, so only the bytes before
  // it are copied from `data`.
  op.data.assign(data, data + (total - SAVE_DIGEST_SIZE));
  memcpy(op.digest, digest, SAVE_DIGEST_SIZE);
  op.pending = true;
  save_in_progress = 1;
  return true;
}

void save_operation_step() {
  profile_operation_step();
  if (g_operation.pending) run_write();
}

bool save_io_poll() {
  // run_write finishes within one call, so a single step completes a pending write.
  save_operation_step();
  return !g_operation.pending;
}

bool save_last_write_ok() { return g_operation.last_ok; }

void save_envelope_header(const save_slot_info& info, uint32_t total, uint8_t out[SAVE_ENVELOPE_HEADER_SIZE]) {
  memory_sink header;
  byte_writer w(header);
  w.u32(SAVE_ENVELOPE_MAGIC);
  w.u32(SAVE_ENVELOPE_VERSION);
  w.u32(total);
  write_slot(w, info);
  memcpy(out, header.bytes().data(), SAVE_ENVELOPE_HEADER_SIZE);
}

bool save_envelope_parse(const uint8_t* bytes, size_t size, const char* file, save_envelope* out) {
  uint32_t total = 0;
  if (!header_check(bytes, size, static_cast<int64_t>(size), file, &total)) return false;
  out->info = save_slot_read(bytes + 12);
  out->total = total;
  out->data = bytes + SAVE_ENVELOPE_HEADER_SIZE;
  out->data_size = total - SAVE_DIGEST_SIZE;
  // header_check has matched `size` to header plus total, so the body and the digest after it lie
  // inside `bytes`.
  memcpy(out->digest, out->data + out->data_size, SAVE_DIGEST_SIZE);
  uint8_t digest[SAVE_DIGEST_SIZE];
  save_digest(digest, out->data, out->data_size);
  out->digest_ok = memcmp(digest, out->digest, SAVE_DIGEST_SIZE) == 0;
  return true;
}

int save_list_enumerate(save_slot_info* out, int capacity) {
  static char names[SAVE_LIST_MAX][ONLINE_DATA_NAME_SIZE];
  if (capacity > SAVE_LIST_MAX) capacity = SAVE_LIST_MAX;
  int found = online_saved_data_list(profile_user_index(), SAVE_EXTENSION, names, SAVE_LIST_MAX);
  int count = 0;
  std::vector<uint8_t> head;
  for (int i = 0; i < found && count < capacity; ++i) {
    int32_t number = save_number_of(names[i]);
    int64_t file_size = 0;
    uint32_t total = 0;
    char name[ONLINE_DATA_NAME_SIZE];
    if (number < 0) continue;
    if (!read_save_file(number, head, SAVE_ENVELOPE_HEADER_SIZE, &file_size, name) ||
        !header_check(head.data(), head.size(), file_size, name, &total)) {
      debug_printf("*** Warning: skipping saved game: %s ***\n", thread_scratch_text());
      continue;
    }
    out[count] = save_slot_read(head.data() + 12);
    out[count].save_number = number;  // the file decides which save a record names
    out[count].holds_save = true;
    ++count;
  }
  return count;
}

int save_list_read(save_slot_info* out) { return save_list_enumerate(out, SAVE_LIST_MAX); }

save_slot_info save_autosave_record() {
  static save_slot_info list[SAVE_LIST_MAX];
  int count = save_list_enumerate(list);
  for (int i = 0; i < count; ++i) {
    if (list[i].autosave) return list[i];
  }
  // Its save_number of -1 makes save_write pick a free slot, and its false autosave flag is what
  // autosave_exists returns when there is no autosave.
  return save_slot_info{};
}

bool autosave_exists() { return save_autosave_record().autosave; }

bool save_delete(const save_slot_info& record) {
  char name[ONLINE_DATA_NAME_SIZE];
  if (!save_file_name(record.save_number, name, sizeof name)) {
    msg_set("No saved game in slot %d", static_cast<int>(record.save_number));
    return false;
  }
  online_result r = online_saved_data_delete(profile_user_index(), name);
  if (r != ONLINE_OK) {
    msg_set("Failed to delete saved game %s: %s", name, result_text(r));
    return false;
  }
  return true;
}

bool save_read(const save_slot_info& record, std::vector<uint8_t>& body) {
  std::vector<uint8_t> bytes;
  char name[ONLINE_DATA_NAME_SIZE];
  int64_t file_size = 0;
  uint32_t total = 0;
  // The first read fetches the header alone. Only when that passes does the second read ask for
  // the size the header states, and body_of then checks the envelope again on the bytes it got.
  return read_save_file(record.save_number, bytes, SAVE_ENVELOPE_HEADER_SIZE, &file_size, name) &&
         header_check(bytes.data(), bytes.size(), file_size, name, &total) &&
         read_save_file(record.save_number, bytes, SAVE_ENVELOPE_HEADER_SIZE + size_t{total}, nullptr, name) &&
         body_of(bytes, name, body);
}

bool save_file_read(const char* name, std::vector<uint8_t>& bytes) {
  return read_stated_file(name, SAVE_ENVELOPE_HEADER_SIZE, stated_save_size, nullptr, bytes);
}

// Unlike save_file_read, this also checks the digest before it hands out a body.
bool save_read_named(const char* name, std::vector<uint8_t>& body) {
  std::vector<uint8_t> bytes;
  return save_file_read(name, bytes) && body_of(bytes, name, body);
}

void save_load_select(const save_slot_info& record) {
  g_load_record = record;
  g_load_selected = true;
}

bool save_load_selected(std::vector<uint8_t>& body, save_slot_info* record) {
  if (!g_load_selected) {
    msg_set("No saved game selected to load");
    return false;
  }
  // Filled before the read, so the caller has the record even when the read fails. The selection
  // stays set, so the same load can be repeated.
  if (record) *record = g_load_record;
  return save_read(g_load_record, body);
}
