/*
 * Turns the rows of the two bank tables into bank registrations. tables_load names the sound and
 * the wave table, table_load opens each one and walks its rows, and entry_read fills a bank_entry
 * that goes straight to audiolib_bank_register_flagged. Reasons for a refusal travel in the
 * thread's message text, which the next message replaces, so it is copied before it is quoted.
 * Content tables take the same path with BANK_FLAG_CONTENT added, the mark by which
 * audiolib_unload_dlc_banks finds their banks again.
 */
#include "audio/audiolib/bank_tables.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/table_check.h"
#include "audio/audiolib/audiolib_banks.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/audiolib_startup.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/say_once.h"
#include "base/xtbl.h"

namespace {

constexpr const char* SOUND_TABLE = "soundbanks.xtbl";
constexpr const char* WAVE_TABLE = "wavebanks.xtbl";
// Has to be negative, since tables_load ranks negative results above 253. AUDIOLIB_NOT_STARTED has
// the same value, so -1 from audiolib_load_dlc_banks can mean either.
constexpr int TABLE_DAMAGED = -1;

// The defaults describe a sound bank; entry_read changes type, load_now and flags for wave banks
// only.
struct bank_entry {
  const char* file = nullptr;
  const char* directory = "";
  int type = BANK_TYPE_SOUND;
  bool load_now = true;
  uint8_t flags = 0;
};

bool is_entry(const xml_node* node, bool* wave) {
  *wave = xml_is_named(node, "WvBnk");
  return *wave || xml_is_named(node, "SndBnk");
}

// One entry's fields; -112 with the reason when a required field is missing or a value does not
// parse.
int entry_read(const xml_node* e, bool wave, bank_entry* out) {
  const char* file = xtbl_get_text(e, "File");
  // "File" must hold text, while "Directory" only has to be present and may be empty. The "WBTyp"
  // test here is what lets the strcmp further down go without a null check.
  const char* missing = !file || !*file                      ? "File"
                        : !xml_find_child(e, "Directory")    ? "Directory"
                        : wave && !xtbl_get_text(e, "WBTyp") ? "WBTyp"
                                                             : nullptr;
  if (missing) {
    msg_set("the entry has no \"%s\"", missing);
    return AUDIOLIB_BANK_BAD_ENTRY;
  }
  out->file = file;
  const char* directory = xtbl_get_text(e, "Directory");
  out->directory = directory ? directory : "";
  if (!wave) return 0;
  bool boot = false;
  // An absent field leaves boot false; one that is present but unreadable refuses the entry, even
  // for a streaming bank, which makes no use of the value.
  if (xml_find_child(e, "load_at_boot") && !xtbl_try_read_bool(&boot, e, "load_at_boot")) {
    char reason[THREAD_MESSAGE_SIZE];
    snprintf(reason, sizeof reason, "%s", thread_scratch_text());
    msg_set("the entry's \"load_at_boot\": %s", reason);
    return AUDIOLIB_BANK_BAD_ENTRY;
  }
  char lower[AUDIOLIB_PATH_SIZE];
  size_t n = 0;
  // The lower-case copy makes "MUS_Theme" count as music too. A name of more than 255 characters
  // is cut for this search only; out->file keeps it whole.
  for (; file[n] && n + 1 < sizeof lower; ++n)
    lower[n] = static_cast<char>(tolower(static_cast<unsigned char>(file[n])));
  lower[n] = 0;
  const uint8_t music = strstr(lower, "mus_") ? BANK_FLAG_MUSIC : 0;
  if (strcmp(xtbl_get_text(e, "WBTyp"), "streaming") == 0) {
    out->type = BANK_TYPE_WAVE_STREAMING;
    out->load_now = true;
    out->flags = music;
    return 0;
  }
  out->type = BANK_TYPE_WAVE_MEMORY;
  out->load_now = boot;
  out->flags = static_cast<uint8_t>(music | (boot ? BANK_FLAG_BOOT : 0));
  return 0;
}

// The table `file` of the tables folder, every entry registered with `flags` into `pool`.
int table_load(const char* file, mempool_base* pool, uint8_t flags) {
  char path[AUDIOLIB_PATH_SIZE];
  if (!audiolib_tables_path(path, sizeof path, file)) {
    msg_set("audiolib: the path of the table \"%s\" is too long", file);
    return TABLE_DAMAGED;
  }
  xml_node* table = nullptr;
  // False means the table exists but does not parse; true with a null table means there is none,
  // which is a success without entries.
  if (!xtbl_open_optional(path, &table)) return TABLE_DAMAGED;
  if (!table) return 0;
  int result = 0;
  for (const xml_node* e = table->child; e; e = e->next) {
    bool wave = false;
    if (!is_entry(e, &wave)) continue;
    bank_entry entry;
    int code = entry_read(e, wave, &entry);
    if (code == 0)
      code = audiolib_bank_register_flagged(entry.file, entry.directory, nullptr, entry.type, -1, entry.load_now, pool,
                                            static_cast<uint8_t>(entry.flags | flags));
    if (code == 0) continue;
    char line[THREAD_MESSAGE_SIZE];
    // Built in a local buffer because it quotes the message text that the msg_set below replaces.
    snprintf(line, sizeof line, "The bank table \"%s\" (line %d): %s (%d); the entry is left out", path, e->line,
             thread_scratch_text(), code);
    msg_set("%s", line);
    say_once(line, "%s\n", line);
    result = AUDIOLIB_TABLE_ENTRIES_REFUSED;
  }
  xtbl_close(table);
  return result;
}

bool table_name(char* out, size_t size, int content, const char* base) {
  // snprintf answers the length it needed, so a result equal to size already means the name was
  // cut.
  if (content < 0) return snprintf(out, size, "%s", base) < static_cast<int>(size);
  return xtbl_dlc_file_name(out, size, content, base);
}

bool table_exists(const char* file) {
  char path[AUDIOLIB_PATH_SIZE];
  return audiolib_tables_path(path, sizeof path, file) && cf_file_exists(path);
}

// Both tables (of downloadable content `content`, or the base ones for -1); a damaged table's -1
// first, then 253.
int tables_load(int content, mempool_base* pool, uint8_t flags) {
  char sounds[64], waves[64];
  if (!table_name(sounds, sizeof sounds, content, SOUND_TABLE) ||
      !table_name(waves, sizeof waves, content, WAVE_TABLE)) {
    msg_set("audiolib: no downloadable content %d", content);
    return AUDIOLIB_BAD_ARGUMENT;
  }
  // Both tables are read before either result is judged, so a damaged sound table does not keep
  // the wave banks out. With 253 from the sounds and -1 from the waves the answer is -1.
  const int sound_result = table_load(sounds, pool, flags);
  const int wave_result = table_load(waves, pool, flags);
  if (sound_result < 0 || wave_result < 0) return sound_result < 0 ? sound_result : wave_result;
  return sound_result != 0 ? sound_result : wave_result;
}

}  // namespace

int audiolib_bank_tables_load() { return tables_load(-1, nullptr, 0); }

bool audiolib_bank_table_check(const xml_node* table, const char* label) {
  int index = 0;
  for (const xml_node* e = table ? table->child : nullptr; e; e = e->next) {
    bool wave = false;
    if (!is_entry(e, &wave)) continue;
    bank_entry entry;
    // Unlike the loader, the check ends at the first refused entry. The index counts bank entries
    // only, not other nodes.
    if (entry_read(e, wave, &entry) != 0) return table_record_refused("bank table", label, e->name, index, e);
    ++index;
  }
  return true;
}

// Callers must compare with 1, since the -1 before the start is nonzero too.
int audiolib_frontend_music_ready() {
  if (!audiolib_is_started()) return AUDIOLIB_NOT_STARTED;
  return audiolib_bank_get(audiolib_bank_find("mus_frontend", BANK_TYPE_WAVE_STREAMING), true) ? 1 : 0;
}

int audiolib_load_dlc_banks(int content, void* pool) {
  if (!audiolib_is_started()) return AUDIOLIB_NOT_STARTED;
  // Set before the tables are looked for, so content without banks still becomes the active one.
  audiolib_set_active_content(content);
  char sounds[64], waves[64];
  // The sign is tested first because table_name gives the base tables' names for a negative
  // number. Content that has only one of the two tables registers nothing.
  if (content < 0 || !table_name(sounds, sizeof sounds, content, SOUND_TABLE) ||
      !table_name(waves, sizeof waves, content, WAVE_TABLE) || !table_exists(sounds) || !table_exists(waves))
    return 0;  // content without banks of its own
  return tables_load(content, static_cast<mempool_base*>(pool), BANK_FLAG_CONTENT);
}

int audiolib_unload_dlc_banks() {
  if (!audiolib_is_started()) return AUDIOLIB_NOT_STARTED;
  const int code = audiolib_banks_unload_flagged(BANK_FLAG_CONTENT);
  // The active content is cleared even when the unloading answers an error, which is still
  // returned.
  audiolib_set_active_content(-1);
  return code;
}
