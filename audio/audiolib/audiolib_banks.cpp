/*
 * Keeps the registry of sound, wave and settings banks and takes each from its file to an engine
 * object and back. A record moves between one list per state and a free ring, and is named outside
 * by an id of index and generation, so that an id stops matching once its record is taken again.
 * Registering reads or checks the file, creates the engine object and places the bank; the job
 * audiolib_soundbank_process later moves banks on as the engine or the streaming finishes with
 * them. Unloading stops the voices, waits if asked, destroys the object and frees the record. The
 * registry lock is taken before the list lock where both are needed.
 */
#include "audio/audiolib/audiolib_banks.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/stream2_device.h"
#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/audiolib_types.h"
#include "audio/audiolib/voice_layer.h"
#include "base/cfile.h"
#include "base/clock.h"
#include "base/hash.h"
#include "base/index_list.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/sync.h"
#include "platform/audio/audio_banks.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_errors.h"

namespace {

struct bank_registry {
  audiolib_bank records[AUDIOLIB_BANK_CAPACITY];
  // One link per record is enough, because a record is in exactly one list or in the free ring.
  index_link links[AUDIOLIB_BANK_CAPACITY];
  index_list lists[AUDIOLIB_BANK_LISTS];
  index_list free_ring;
  bool made = false;
};

bank_registry g_registry;

critical_section* registry_lock() { return critical_section_of<struct audiolib_bank_registry_lock>(); }
critical_section* list_lock() { return critical_section_of<struct audiolib_bank_list_lock>(); }

struct type_file {
  const char* extension;
  size_t alignment;
};
// Indexed by the bank type, so the order has to follow the type constants; both kinds of wave bank
// share an extension.
constexpr type_file TYPE_FILES[4] = {{".xsb_pc", 16}, {".xwb_pc", 2048}, {".xwb_pc", 2048}, {".xgs_pc", 16}};

// The low four bits hold the type; comparisons go through here so that the upper bits do not
// disturb them.
int type_of(const audiolib_bank& b) { return b.type & 0x0f; }
bool is_wave(int type) { return type == BANK_TYPE_WAVE_MEMORY || type == BANK_TYPE_WAVE_STREAMING; }

void registry_make() {
  if (g_registry.made) return;
  g_registry.made = true;
  for (index_list& l : g_registry.lists) index_list_init(&l);
  index_list_init(&g_registry.free_ring);
  for (int i = 0; i < AUDIOLIB_BANK_CAPACITY; ++i) {
    // A fresh record goes straight into the free ring, so its default state has to be
    // AUDIOLIB_BANK_FREE. Its generation starts at 0, which no id handed out carries: the first
    // take makes it 1.
    g_registry.records[i] = audiolib_bank();
    g_registry.records[i].index = static_cast<uint8_t>(i);
    index_list_append(&g_registry.free_ring, g_registry.links, static_cast<uint16_t>(i));
  }
}

index_list* list_of(uint8_t state) {
  return state < AUDIOLIB_BANK_LISTS ? &g_registry.lists[state] : &g_registry.free_ring;
}

// Moves the record from its list to the end of `state`'s (AUDIOLIB_BANK_FREE: the free ring).
void move_to(audiolib_bank* b, uint8_t state) {
  critical_section_guard guard(list_lock());
  // A move to the same state leaves the record at its place in the list. Otherwise the old state
  // decides which list it is unlinked from, so state may change only together with the links.
  if (b->state == state) return;
  index_list_unlink(list_of(b->state), g_registry.links, b->index);
  index_list_append(list_of(state), g_registry.links, b->index);
  b->state = state;
}

// Index 5 in generation 2 gives 5 + 512 = 517; audiolib_bank_get takes it apart again into 517 &
// 0xff = 5 and 517 >> 8 = 2.
int id_of(const audiolib_bank& b) { return b.index | b.generation << 8; }

// Takes a record from the free ring into the new list with its next generation; null when none.
audiolib_bank* take_record() {
  critical_section_guard guard(list_lock());
  const uint16_t index = index_list_pop_front(&g_registry.free_ring, g_registry.links);
  if (index == INDEX_NONE) return nullptr;
  audiolib_bank& b = g_registry.records[index];
  // Wraps from 255 to 1, as 0 means a record never taken and is refused by audiolib_bank_get.
  const uint8_t generation = static_cast<uint8_t>(b.generation == 255 ? 1 : b.generation + 1);
  b = audiolib_bank();
  b.index = static_cast<uint8_t>(index);
  b.generation = generation;
  b.state = BANK_NEW;
  index_list_append(&g_registry.lists[BANK_NEW], g_registry.links, index);
  return &b;
}

// The record back to the free ring (its generation stays until the next take).
void release_record(audiolib_bank* b) {
  move_to(b, AUDIOLIB_BANK_FREE);
  // Kept over the clearing: the next take counts on from it, so ids of the bank that was here do
  // not match the bank that follows.
  const uint8_t generation = b->generation;
  const uint8_t index = b->index;
  *b = audiolib_bank();
  b->index = index;
  b->generation = generation;
}

// The registered form of a name: lower case, the extension after the last dot of the last part
// left out. False when nothing is left or it does not fit.
bool registered_name(const char* name, char* out, size_t size) {
  size_t end = strlen(name);
  // Searches from the end and stops at a separator, so a dot in a folder name is not taken for an
  // extension: "Music\Theme.xsb" becomes "music\theme", "set.one/voice" stays whole, and ".xsb"
  // leaves nothing and fails.
  for (size_t i = end; i > 0; --i) {
    const char c = name[i - 1];
    if (c == '\\' || c == '/') break;
    if (c == '.') {
      end = i - 1;
      break;
    }
  }
  if (end == 0 || end >= size) return false;
  for (size_t i = 0; i < end; ++i) out[i] = static_cast<char>(tolower(static_cast<unsigned char>(name[i])));
  out[end] = 0;
  return true;
}

// The text cut to a record's 35 characters.
void copy_cut(char* out, const char* text) {
  const size_t n = text ? strnlen(text, AUDIOLIB_BANK_NAME_SIZE - 1) : 0;
  if (n > 0) memcpy(out, text, n);
  out[n] = 0;
}

// The bank's file under the audio folder: directory, name and the type's extension.
bool file_path(const char* directory, const char* name, int type, char* out, size_t size) {
  char stem[AUDIOLIB_PATH_SIZE];
  // Any extension the caller gave is dropped here and replaced by the type's, so the sound bank
  // "theme.xsb" in the directory "sounds" becomes "sounds\theme.xsb_pc".
  if (!registered_name(name, stem, sizeof stem)) return false;
  const size_t dir_length = directory ? strlen(directory) : 0;
  const bool separated = dir_length == 0 || directory[dir_length - 1] == '\\' || directory[dir_length - 1] == '/';
  char file[AUDIOLIB_PATH_SIZE];
  const int n = snprintf(file, sizeof file, "%s%s%s%s", directory ? directory : "", separated ? "" : "\\", stem,
                         TYPE_FILES[type].extension);
  // A path that did not fit is refused here; otherwise a cut name could open another file.
  return n >= 0 && static_cast<size_t>(n) < sizeof file && audiolib_audio_path(out, size, file);
}

// The caller holds the registry lock. The type is part of the key, because a sound bank and its
// wave bank may bear the same name.
audiolib_bank* find_locked(uint32_t crc, int type) {
  for (audiolib_bank& b : g_registry.records)
    if (b.state != AUDIOLIB_BANK_FREE && b.name_crc == crc && type_of(b) == type) return &b;
  return nullptr;
}

// The bank's file name under the audio folder (for reads) with its directory.
bool bank_file(const audiolib_bank& b, char* out, size_t size) {
  return file_path(b.directory, b.name, type_of(b), out, size);
}

// Reads the whole file through the streaming devices; false with a reason.
bool read_streamed(const char* path, uint8_t* buffer, size_t size) {
  stream2_read_request request;
  request.name = path;
  request.size = size;
  request.buffer = buffer;
  request.priority = AUDIOLIB_BANK_PRIORITY;
  const int handle = stream2_select_device(&request);
  if (handle < 0) return false;
  int status = stream2_request_status(handle);
  // The wait is the devices' own (real time): a sleep through the program's clock would move a
  // driven clock on by however long the read took.
  while (status == STREAM2_REQUEST_PENDING) {
    stream2_devices_wait_any(1);
    status = stream2_request_status(handle);
  }
  // The error text is asked for by handle, so it has to be read before the request is released.
  if (status != STREAM2_REQUEST_DONE) msg_set("%s: %s", path, stream2_request_error(handle));
  stream2_request_release(handle);
  return status == STREAM2_REQUEST_DONE;
}

bool read_direct(const char* path, uint8_t* buffer, size_t size) {
  cfile* file = cf_open(path, "rb");
  if (!file) return false;
  const size_t got = cf_read(buffer, size, file);
  cf_close(file);
  if (got != size) msg_set("%s: read %zu of %zu bytes", path, got, size);
  return got == size;
}

// Leaves data and size untouched on failure. On success the buffer belongs to the pool, which has
// no part in the record's life beyond that.
int read_path(const char* path, int type, mempool_base* pool, uint8_t** data, size_t* size) {
  int64_t file_size = 0;
  if (!cf_get_file_size(&file_size, path) || file_size <= 0) {
    msg_set("audiolib: the bank file \"%s\" is missing or empty", path);
    return AUDIOLIB_BANK_BAD_FILE;
  }
  // Taken before the allocation, so that a failed read can give the buffer back.
  const size_t mark = pool->get_mark();
  const size_t bytes = static_cast<size_t>(file_size);
  uint8_t* buffer = static_cast<uint8_t*>(pool->allocate(bytes + 1, TYPE_FILES[type].alignment));
  if (!buffer) {
    msg_set("audiolib: no room in the pool \"%s\" for the %zu bytes of \"%s\"", pool->name(), bytes, path);
    return AUDIOLIB_BANK_BAD_FILE;
  }
  const bool read = stream2_devices_running() ? read_streamed(path, buffer, bytes) : read_direct(path, buffer, bytes);
  if (!read) {
    // Copied out first, because the msg_set below writes the message this text is read from.
    char reason[THREAD_MESSAGE_SIZE];
    snprintf(reason, sizeof reason, "%s", thread_scratch_text());
    msg_set("audiolib: the bank file \"%s\" was not read: %s", path, reason);
    pool->release_to_mark(mark);
    return AUDIOLIB_BANK_BAD_FILE;
  }
  // The byte allocated beyond the file ends the data with a zero; the size reported does not count
  // it.
  buffer[bytes] = 0;
  *data = buffer;
  *size = bytes;
  return 0;
}

// A streaming wave bank's file: a loose file of the file layer, whose resolved path the platform
// opens itself. -3 when it is missing or inside a package archive, -4 when empty.
int streaming_path(const audiolib_bank& b, char* out, size_t size) {
  char path[AUDIOLIB_PATH_SIZE];
  cf_find_record found;
  if (!bank_file(b, path, sizeof path) || !cf_find_file(&found, path, CF_SEARCH_ALL)) {
    msg_set("audiolib: the streaming wave bank \"%s\" has no file", b.name);
    return AUDIOLIB_BANK_CANNOT_OPEN;
  }
  if (found.found_kind != CF_SOURCE_FOLDER) {
    msg_set("audiolib: the streaming wave bank \"%s\" is inside a package archive, which cannot be streamed", path);
    return AUDIOLIB_BANK_CANNOT_OPEN;
  }
  if (found.size <= 0) {
    msg_set("audiolib: the streaming wave bank \"%s\" is empty", path);
    return AUDIOLIB_BANK_BAD_FILE;
  }
  snprintf(out, size, "%s", found.name);
  return 0;
}

// The bank's data: its file read into the pool, or for a streaming wave bank its file checked.
int load_data(audiolib_bank* b, mempool_base* pool) {
  if (type_of(*b) == BANK_TYPE_WAVE_STREAMING) {
    // Kept within 2 to 256: a count of 0 becomes 2, one of 300 becomes 256.
    b->packet_count = b->packet_count < 2 ? 2 : (b->packet_count > 256 ? 256 : b->packet_count);
    char path[OS_PATH_SIZE];
    const int checked = streaming_path(*b, path, sizeof path);
    if (checked != 0) return checked;
    // For a streaming bank the flag means only that its file was found; data stays null and size
    // 0. The flag still matters, since audiolib_banks_reload recreates only banks that have it.
    b->flags |= BANK_FLAG_DATA;
    return 0;
  }
  char path[AUDIOLIB_PATH_SIZE];
  if (!bank_file(*b, path, sizeof path)) {
    msg_set("audiolib: the bank \"%s\" has no file name", b->name);
    return AUDIOLIB_BANK_BAD_FILE;
  }
  const int read = read_path(path, type_of(*b), pool, &b->data, &b->size);
  if (read != 0) return read;
  b->alignment = TYPE_FILES[type_of(*b)].alignment;
  b->flags |= BANK_FLAG_DATA;
  return 0;
}

// Creates the bank's engine object from its data (under the instance lock), then lets the engine
// work once while the library runs. 0, -100, -300, -310.
int create_in_engine(audiolib_bank* b) {
  if (!b) return AUDIOLIB_BAD_ARGUMENT;
  if (!audiolib_engine_ready() && !audiolib_engine_recovering()) {
    msg_set("audiolib: the bank \"%s\" cannot be created: the engine does not run", b->name);
    return AUDIOLIB_ENGINE_FAILED;
  }
  char path[OS_PATH_SIZE] = {};
  // The path is looked up again and not kept in the record, so a bank created anew after an engine
  // restart goes by where its file is then.
  if (type_of(*b) == BANK_TYPE_WAVE_STREAMING) {
    const int checked = streaming_path(*b, path, sizeof path);
    if (checked != 0) return checked;
  }
  voice_lock();
  int handle = -1;
  switch (type_of(*b)) {
    case BANK_TYPE_SOUND: handle = audio_sound_bank_create(b->name, b->data, b->size); break;
    case BANK_TYPE_WAVE_MEMORY: handle = audio_wave_bank_create(b->name, b->data, b->size); break;
    case BANK_TYPE_WAVE_STREAMING: handle = audio_wave_bank_create_streaming(path); break;
    // A settings bank has no engine object and would end as refused, so the callers keep that type
    // away from here.
    default: break;
  }
  voice_unlock();
  if (handle < 0) {
    msg_set("audiolib: the engine refused the bank \"%s\": %s", b->name, audio_last_error());
    return AUDIOLIB_BANK_REFUSED;
  }
  b->engine_bank = handle;
  b->flags |= BANK_FLAG_DATA | BANK_FLAG_CREATED;
  // A sound bank can be used as soon as it exists. A wave bank counts as prepared only when
  // bank_prepared has seen the engine finish with it.
  b->prepared = type_of(*b) == BANK_TYPE_SOUND;
  if (audiolib_library_live()) audiolib_engine_pump(audiolib_now_us());
  return 0;
}

// Destroys the engine object; false while a cue still uses it.
bool destroy_engine_object(audiolib_bank* b) {
  if (b->engine_bank < 0) return true;
  voice_lock();
  bool destroyed = true;
  // Without an engine there is nothing left to destroy, and the record just forgets its handle.
  if (audio_engine_is_created()) {
    // The question whether a wave bank is in use and its destruction share one hold of the voice
    // lock. For a sound bank the destroy call itself gives the answer.
    destroyed = type_of(*b) == BANK_TYPE_SOUND
                    ? audio_sound_bank_destroy(b->engine_bank)
                    : !audio_wave_bank_in_use(b->engine_bank) && audio_wave_bank_destroy(b->engine_bank);
  }
  voice_unlock();
  if (!destroyed) return false;
  b->engine_bank = -1;
  b->flags &= static_cast<uint8_t>(~BANK_FLAG_CREATED);
  b->prepared = false;
  return true;
}

// 0 when the bank is prepared; -69 for a failed container, -301 or -309 while it is not.
int bank_prepared(audiolib_bank* b) {
  if (type_of(*b) == BANK_TYPE_SOUND) return b->engine_bank >= 0 ? 0 : AUDIOLIB_BANK_NOT_READY;
  if (b->engine_bank < 0) {
    const audiolib_stream_state_fn state = audiolib_stream_state();
    if (b->container && state && state(b->container) == AUDIOLIB_STREAM_FAILED) return AUDIOLIB_BANK_STREAM_FAILED;
    return AUDIOLIB_BANK_NOT_READY;
  }
  voice_lock();
  const bool prepared = audio_wave_bank_get_state(b->engine_bank) != AUDIO_WAVE_BANK_PREPARING;
  if (prepared) b->wave_count = audio_wave_bank_wave_count(b->engine_bank);
  voice_unlock();
  if (!prepared) return AUDIOLIB_BANK_PREPARING;
  b->prepared = true;
  return 0;
}

// Only the record lets go of the buffer. The memory stays with the pool, or with whoever gave it
// to audiolib_bank_set_data.
void forget_data(audiolib_bank* b) {
  b->data = nullptr;
  b->size = 0;
  b->flags &= static_cast<uint8_t>(~BANK_FLAG_DATA);
}

// The bank's list after its data was loaded and perhaps created.
void place_loaded(audiolib_bank* b) {
  // Settings are ready without an engine object, sound and streaming banks once created. A wave
  // bank in memory goes to the loading list, where the job finds out when the engine has prepared
  // it.
  const bool ready =
      type_of(*b) == BANK_TYPE_SETTINGS || (type_of(*b) != BANK_TYPE_WAVE_MEMORY && (b->flags & BANK_FLAG_CREATED));
  move_to(b, ready ? BANK_READY : BANK_LOADING);
}

// Polls until no voice uses the bank, for at most AUDIOLIB_BANK_WAIT_MS of the library's clock.
bool wait_idle(int bank_id) {
  const int64_t start = audiolib_now_ms();
  while (!voice_bank_is_idle(bank_id)) {
    if (audiolib_now_ms() - start >= AUDIOLIB_BANK_WAIT_MS) return false;
    // Stepped, the library's clock moves only with passes, so the wait has to drive them itself;
    // merely sleeping would reach neither an idle bank nor the time limit. Free running without a
    // thread, the pass is run here for the same voices to end.
    if (audiolib_thread_stepped()) {
      audiolib_thread_step(AUDIOLIB_PASS_MS);
    } else {
      if (!audiolib_main_thread_running()) audiolib_thread_pass();
      audiolib_sleep_ms(AUDIOLIB_PASS_MS);
    }
  }
  return true;
}

int busy(const char* name, bool waited) {
  if (waited) {
    msg_set("audiolib: the bank \"%s\" is still in use after %lld ms", name,
            static_cast<long long>(AUDIOLIB_BANK_WAIT_MS));
  } else {
    msg_set("audiolib: the bank \"%s\" is still in use", name);
  }
  if (waited) debug_printf("%s\n", thread_scratch_text());
  return AUDIOLIB_BANK_IN_USE;
}

}  // namespace

// Makes every record free again without destroying engine objects or freeing data, so the banks
// have to be unloaded first or their engine has to go down as well.
void audiolib_banks_reset() {
  critical_section_guard registry(registry_lock());
  critical_section_guard lists(list_lock());
  g_registry.made = false;
  registry_make();
}

int audiolib_bank_register_flagged(const char* name, const char* directory, int* out_id, int type, int packet_count,
                                   bool load_now, mempool_base* pool, uint8_t flags) {
  if (out_id) *out_id = -1;
  char registered[AUDIOLIB_PATH_SIZE];
  if (!name || !registered_name(name, registered, sizeof registered) || type < 0 || type > BANK_TYPE_SETTINGS) {
    msg_set("audiolib: a bank without a name or of type %d", type);
    return AUDIOLIB_BAD_ARGUMENT;
  }
  if (!pool) pool = audiolib_memory_pool();
  if (load_now && type != BANK_TYPE_WAVE_STREAMING && !pool) {
    msg_set("audiolib: no memory pool for the bank \"%s\"", registered);
    return AUDIOLIB_BAD_ARGUMENT;
  }
  // Taken from the registered form, so "Music\Theme.xsb" and "music\theme" lead to the same
  // record.
  const uint32_t crc = crc_string(registered, 0);
  audiolib_bank* b = nullptr;
  {
    critical_section_guard guard(registry_lock());
    registry_make();
    b = find_locked(crc, type);
    // A bank that already has its data is answered with its id, and nothing about it changes:
    // neither directory, packet count nor flags of this call are stored.
    if (b && (b->flags & BANK_FLAG_DATA)) {
      if (out_id) *out_id = id_of(*b);
      return 0;
    }
    // An unload under way has cleared the data flag but still needs the record, so the name cannot
    // be registered again until it is done.
    if (b && b->state == BANK_UNLOADING) return busy(b->name, false);
    // A record found without data, registered without loading or unloaded without release, is
    // filled again and keeps its id.
    if (!b) b = take_record();
    if (!b) {
      msg_set("audiolib: the %d bank records are all in use (\"%s\" refused)", AUDIOLIB_BANK_CAPACITY, registered);
      return AUDIOLIB_BANKS_FULL;
    }
    b->name_crc = crc;
    copy_cut(b->name, registered);
    copy_cut(b->directory, audiolib_flat_names() ? "" : directory);
    b->packet_count = packet_count;
    b->type = static_cast<uint8_t>(type);
    b->flags |= flags;
  }
  const int id = id_of(*b);
  if (out_id) *out_id = id;
  if (!load_now) return 0;
  // Runs outside the registry lock, so that a long file read does not hold up the bank job or
  // other lookups.
  int code = load_data(b, pool);
  if (code == 0 && type != BANK_TYPE_SETTINGS) code = create_in_engine(b);
  critical_section_guard guard(registry_lock());
  if (code != 0) {
    forget_data(b);
    // A failed load frees the record even if it was registered earlier without loading, so an id
    // handed out before no longer finds it.
    release_record(b);
    if (out_id) *out_id = -1;
    return code;
  }
  place_loaded(b);
  return 0;
}

int audiolib_bank_register(const char* name, const char* directory, int* out_id, int type, int packet_count,
                           bool load_now, mempool_base* pool) {
  return audiolib_bank_register_flagged(name, directory, out_id, type, packet_count, load_now, pool, 0);
}

int audiolib_bank_find_crc(uint32_t name_crc, int type) {
  critical_section_guard guard(registry_lock());
  registry_make();
  const audiolib_bank* b = find_locked(name_crc, type);
  return b ? id_of(*b) : -1;
}

int audiolib_bank_find(const char* name, int type) {
  char registered[AUDIOLIB_PATH_SIZE];
  if (!name || !registered_name(name, registered, sizeof registered)) return -1;
  return audiolib_bank_find_crc(crc_string(registered, 0), type);
}

int audiolib_wavebank_find(const char* name, int type) {
  // The kind asked for is tried first and the other kind second. A type that is not a wave bank
  // skips the first search and gets only a streaming bank of that name.
  const int other = type == BANK_TYPE_WAVE_STREAMING ? BANK_TYPE_WAVE_MEMORY : BANK_TYPE_WAVE_STREAMING;
  const int found = is_wave(type) ? audiolib_bank_find(name, type) : -1;
  return found != -1 ? found : audiolib_bank_find(name, other);
}

// Takes no lock. The functions here that change a bank hold the registry lock around the call and
// the use of the pointer, since a released record is soon reused for another bank.
audiolib_bank* audiolib_bank_get(int bank_id, bool need_ready) {
  if (bank_id == -1) return nullptr;
  const int id = bank_id & 0xffff;
  const int index = id & 0xff;
  if (index >= AUDIOLIB_BANK_CAPACITY) return nullptr;
  audiolib_bank& b = g_registry.records[index];
  if (b.state == AUDIOLIB_BANK_FREE || b.generation == 0 || b.generation != (id >> 8)) return nullptr;
  // Both are needed: a streaming wave bank stands in the ready list once created, before the
  // engine has prepared it.
  if (need_ready && (b.state != BANK_READY || !b.prepared)) return nullptr;
  return &b;
}

// The record keeps the pointer and audiolib_banks_reload creates the bank from it again, so the
// buffer has to last until the bank is unloaded. Even a sound bank stays in the loading list until
// the next pass of the job.
int audiolib_bank_set_data(int bank_id, uint8_t* buffer, size_t size) {
  critical_section_guard guard(registry_lock());
  audiolib_bank* b = audiolib_bank_get(bank_id);
  if (!b || !buffer || size == 0 || type_of(*b) == BANK_TYPE_WAVE_STREAMING || type_of(*b) == BANK_TYPE_SETTINGS ||
      b->state == BANK_FAILED || b->state == BANK_UNLOADING) {
    msg_set("audiolib: no bank of id %d takes %zu bytes of data (a failed bank is unloaded first)", bank_id, size);
    return AUDIOLIB_BAD_ARGUMENT;
  }
  if (b->flags & BANK_FLAG_CREATED) destroy_engine_object(b);
  b->data = buffer;
  b->size = size;
  b->flags |= BANK_FLAG_DATA;
  move_to(b, BANK_LOADING);
  const int created = create_in_engine(b);
  // A bank that failed takes no further data; it has to be unloaded to leave this state.
  if (created != 0) move_to(b, BANK_FAILED);
  return created;
}

int audiolib_bank_stream(int bank_id) {
  critical_section_guard guard(registry_lock());
  audiolib_bank* b = audiolib_bank_get(bank_id);
  const audiolib_stream_request_fn request = audiolib_stream_request();
  if (!b || !request) {
    msg_set("audiolib: the bank of id %d cannot be streamed", bank_id);
    return AUDIOLIB_BAD_ARGUMENT;
  }
  // Only asks for the data. The job polls the container's state, and the engine object comes later
  // through audiolib_bank_set_data.
  void* container = request(b->name);
  if (!container) {
    msg_set("audiolib: the streaming has no container for the bank \"%s\"", b->name);
    return AUDIOLIB_BANK_CANNOT_OPEN;
  }
  b->container = container;
  move_to(b, BANK_LOADING);
  return 0;
}

int audiolib_bank_unload(int bank_id, bool release, bool wait) {
  if (bank_id == -1) return AUDIOLIB_BAD_BANK;
  // The name is copied for the messages after the wait, when the record may already belong to
  // another bank.
  char name[AUDIOLIB_BANK_NAME_SIZE];
  {
    critical_section_guard guard(registry_lock());
    audiolib_bank* b = audiolib_bank_get(bank_id);
    if (!b) {
      msg_set("audiolib: no bank of id %d to unload", bank_id);
      return AUDIOLIB_BAD_ARGUMENT;
    }
    copy_cut(name, b->name);
    // Registering looks at this flag first; were it left set, the name would still be answered as
    // loaded while its bank goes away.
    b->flags &= static_cast<uint8_t>(~BANK_FLAG_DATA);
    move_to(b, BANK_UNLOADING);
  }
  // The voice layer stops the bank's sounds (the music system, not built yet, holds none). The
  // wait holds no registry lock: the bank job takes it on the audio thread.
  voice_bank_drop(bank_id);
  // A bank still in use stays in the unloading list with its id valid, so a later call with the
  // same id can finish the work.
  if (wait ? !wait_idle(bank_id) : !voice_bank_is_idle(bank_id)) return busy(name, wait);
  critical_section_guard guard(registry_lock());
  audiolib_bank* b = audiolib_bank_get(bank_id);
  if (!b) return 0;  // released meanwhile by another unload
  if (!destroy_engine_object(b)) return busy(name, false);
  forget_data(b);
  b->container = nullptr;
  b->wave_count = 0;
  if (release) {
    release_record(b);
  } else {
    // Without release the record keeps its name and id, ready to be loaded again.
    move_to(b, BANK_NEW);
  }
  return 0;
}

int audiolib_bank_is_idle(int bank_id, int* out) {
  if (!out) return AUDIOLIB_BAD_ARGUMENT;
  *out = !audiolib_bank_get(bank_id) || voice_bank_is_idle(bank_id) ? 1 : 0;
  return 0;
}

bool audiolib_bank_loaded_at_boot(int bank_id) {
  const audiolib_bank* b = audiolib_bank_get(bank_id);
  return b && (b->flags & BANK_FLAG_BOOT);
}

// Called before the engine goes down. The data and its flag stay, which is what lets
// audiolib_banks_reload create the same banks in the next engine under their old ids.
void audiolib_banks_release_engine_objects() {
  critical_section_guard guard(registry_lock());
  registry_make();
  for (audiolib_bank& b : g_registry.records) {
    if (b.state == AUDIOLIB_BANK_FREE || b.engine_bank < 0) continue;
    destroy_engine_object(&b);
    // The engine goes down next: a handle a cue still held goes with it.
    b.engine_bank = -1;
    b.flags &= static_cast<uint8_t>(~BANK_FLAG_CREATED);
    b.prepared = false;
    if (b.state == BANK_READY) move_to(&b, BANK_LOADING);
  }
}

int audiolib_banks_reload() {
  critical_section_guard guard(registry_lock());
  registry_make();
  int first = 0;
  for (audiolib_bank& b : g_registry.records) {
    if (b.state == AUDIOLIB_BANK_FREE || !(b.flags & BANK_FLAG_DATA) || (b.flags & BANK_FLAG_CREATED) ||
        type_of(b) == BANK_TYPE_SETTINGS)
      continue;
    const int created = create_in_engine(&b);
    if (created != 0) {
      if (first == 0) first = created;
      // One refused bank does not keep the others from coming back; the first code is the one
      // returned.
      continue;
    }
    if (b.state == BANK_LOADING || b.state == BANK_READY) place_loaded(&b);
  }
  return first;
}

int audiolib_banks_unload_flagged(uint8_t flag) {
  int code = 0;
  for (int i = 0; i < AUDIOLIB_BANK_CAPACITY; ++i) {
    int id = -1;
    {
      // The lock covers only the look at the record. The unload waits for the voices and must not
      // hold it, as the job needs it meanwhile.
      critical_section_guard guard(registry_lock());
      registry_make();
      const audiolib_bank& b = g_registry.records[i];
      if (b.state != AUDIOLIB_BANK_FREE && (flag == 0 || (b.flags & flag))) id = id_of(b);
    }
    // Each bank gets its own full wait, so several busy ones add up. Only a busy bank shows in the
    // result, and the loop goes on past it.
    if (id != -1 && audiolib_bank_unload(id, true, true) == AUDIOLIB_BANK_IN_USE) code = AUDIOLIB_BANK_IN_USE;
  }
  return code;
}

int audiolib_banks_shutdown() {
  const int code = audiolib_banks_unload_flagged(0);
  // A bank still busy is forgotten: its engine object goes with the engine.
  audiolib_banks_reset();
  return code;
}

int audiolib_banks_ready_count() {
  critical_section_guard guard(list_lock());
  registry_make();
  // Includes streaming wave banks that the engine is still preparing.
  return g_registry.lists[BANK_READY].count;
}

int audiolib_banks_count() {
  critical_section_guard guard(list_lock());
  registry_make();
  return AUDIOLIB_BANK_CAPACITY - g_registry.free_ring.count;
}

// Reads a file without registering a bank: no record or id is involved, and the buffer is the
// pool's.
int audiolib_bank_read_file(const char* name, int type, mempool_base* pool, uint8_t** data, size_t* size) {
  if (!pool) pool = audiolib_memory_pool();
  char path[AUDIOLIB_PATH_SIZE];
  if (!name || !data || !size || !pool ||
      (type != BANK_TYPE_SOUND && type != BANK_TYPE_WAVE_MEMORY && type != BANK_TYPE_SETTINGS)) {
    msg_set("audiolib: a bank file read without a name, an output, a pool or of type %d", type);
    return AUDIOLIB_BAD_ARGUMENT;
  }
  if (!file_path(nullptr, name, type, path, sizeof path)) {
    msg_set("audiolib: the bank file name \"%s\" is empty or too long", name);
    return AUDIOLIB_BANK_BAD_FILE;
  }
  return read_path(path, type, pool, data, size);
}

// The job of the bank lists. The lists are walked in the order new, loading, ready, so a sound
// bank already created can pass through all three in one call. It answers false to stay
// registered.
bool audiolib_soundbank_process(void*, int64_t, int64_t) {
  critical_section_guard registry(registry_lock());
  critical_section_guard lists(list_lock());
  registry_make();
  const index_list* fresh = &g_registry.lists[BANK_NEW];
  for (uint16_t i = fresh->first; i != INDEX_NONE;) {
    audiolib_bank& b = g_registry.records[i];
    // The next index is fetched before the bank is moved, as the move relinks it at the end of
    // another list.
    i = index_list_next(fresh, g_registry.links, i);
    if (type_of(b) == BANK_TYPE_SOUND && b.engine_bank >= 0) move_to(&b, BANK_LOADING);
  }
  const index_list* loading = &g_registry.lists[BANK_LOADING];
  const audiolib_stream_state_fn state = audiolib_stream_state();
  for (uint16_t i = loading->first; i != INDEX_NONE;) {
    audiolib_bank& b = g_registry.records[i];
    i = index_list_next(loading, g_registry.links, i);
    // A bank without a container is treated as loading, which matches none of the cases below and
    // leaves the decision to bank_prepared.
    const int container = b.container && state ? state(b.container) : AUDIOLIB_STREAM_LOADING;
    if (container == AUDIOLIB_STREAM_FAILED) {
      forget_data(&b);
      move_to(&b, BANK_FAILED);
      continue;
    }
    // The container has done its part and is not asked again; the bank then waits here until it
    // has an engine object that is prepared.
    if (container == AUDIOLIB_STREAM_LOADED || container == AUDIOLIB_STREAM_NOT_LOADED) b.container = nullptr;
    const int prepared = bank_prepared(&b);
    if (prepared == 0) move_to(&b, BANK_READY);
    if (prepared == AUDIOLIB_BANK_STREAM_FAILED) move_to(&b, BANK_FAILED);
  }
  // A streaming wave bank is ready once created; it counts as prepared once the engine says so.
  const index_list* ready = &g_registry.lists[BANK_READY];
  for (uint16_t i = ready->first; i != INDEX_NONE; i = index_list_next(ready, g_registry.links, i)) {
    audiolib_bank& b = g_registry.records[i];
    if (!b.prepared && b.engine_bank >= 0) bank_prepared(&b);
  }
  return false;
}
