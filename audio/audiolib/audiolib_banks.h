#pragma once
// The bank registry: the sound banks and wave banks the library knows, their data and their
// objects in the engine. 252 records in a fixed pool; a record in use sits in exactly one of five
// lists, which are the bank states; free records sit in the free ring.
//
// A bank id is 16 bits: the record's index in the low byte, its generation (1..255) in the high
// byte; -1 names none. Ids are taken with & 0xffff, so the foley records' 16-bit bank fields name
// the same bank for every generation.
//
// Locks: the registry lock (lookups and changes of a record) and the list lock (list walks and
// moves); the registry lock is taken first when both are held, and the instance lock of the voice
// layer after both. Reading a record through audiolib_bank_get takes no lock, so the voice layer
// may read it under the instance lock.
//
// Waits for a bank that is still in use (an unload with wait, the content unload, the shutdown)
// stop the bank's sounds, then poll for at most AUDIOLIB_BANK_WAIT_MS of the library's clock
// (audio_thread.h): stepped, each round is one 10 ms step of the thread, so that the stop fades
// run; free running, each round sleeps 10 ms of the injected clock (and runs a pass itself when no
// thread runs). A bank still busy then answers -108 with one line naming it.

#include <cstddef>
#include <cstdint>

class mempool_base;

constexpr int AUDIOLIB_BANK_CAPACITY = 252;
constexpr int AUDIOLIB_BANK_NAME_SIZE = 36;
constexpr int64_t AUDIOLIB_BANK_WAIT_MS = 2000;
constexpr uint8_t AUDIOLIB_BANK_FREE = 255;  // the list number of a free record
constexpr int AUDIOLIB_BANK_PRIORITY = 200;  // of the streaming read of a bank's data

// A bank's list. The list number of a record is its state.
enum audiolib_bank_state : uint8_t { BANK_NEW, BANK_LOADING, BANK_READY, BANK_UNLOADING, BANK_FAILED };
constexpr int AUDIOLIB_BANK_LISTS = 5;

// Bank types (the low 4 bits of a record's type).
enum audiolib_bank_type {
  BANK_TYPE_SOUND = 0,
  BANK_TYPE_WAVE_MEMORY = 1,
  BANK_TYPE_WAVE_STREAMING = 2,
  BANK_TYPE_SETTINGS = 3
};

// Record flags.
constexpr uint8_t BANK_FLAG_BOOT = 0x01;     // loaded at boot
constexpr uint8_t BANK_FLAG_DATA = 0x02;     // its data is loaded
constexpr uint8_t BANK_FLAG_CREATED = 0x04;  // its engine object exists
constexpr uint8_t BANK_FLAG_MUSIC = 0x08;    // "mus_" in its name
constexpr uint8_t BANK_FLAG_CONTENT = 0x10;  // downloadable content

// The registry's codes besides the library's (audiolib_types.h).
enum audiolib_bank_code : int {
  AUDIOLIB_BANK_CANNOT_OPEN = -3,    // the file is missing, or inside a package archive (streaming)
  AUDIOLIB_BANK_BAD_FILE = -4,       // missing, empty, unreadable, or no room in the pool
  AUDIOLIB_BANKS_FULL = -11,         // every record is in use
  AUDIOLIB_BANK_IN_USE = -108,       // a voice still uses it
  AUDIOLIB_BANK_BAD_ENTRY = -112,    // a table entry without a required field
  AUDIOLIB_BANK_NOT_READY = -301,    // a wave bank without its engine object
  AUDIOLIB_BANK_PREPARING = -309,    // a wave bank the engine is still preparing
  AUDIOLIB_BANK_REFUSED = -310,      // the engine refused to create it
  AUDIOLIB_BANK_STREAM_FAILED = -69  // its streamed container failed
};

struct audiolib_bank {
  uint32_t name_crc = 0;  // crc_string of the lower-case name without extension
  char name[AUDIOLIB_BANK_NAME_SIZE] = {};
  char directory[AUDIOLIB_BANK_NAME_SIZE] = {};  // under the audio folder; empty with flat names
  uint8_t index = 0;
  int engine_bank = -1;  // the platform engine's sound bank or wave bank handle
  bool prepared = false;
  uint8_t* data = nullptr;  // the file's bytes (types 0 and 1)
  size_t alignment = 16;
  size_t size = 0;
  int packet_count = 0;       // streaming wave banks: 2..256
  void* container = nullptr;  // a stream container whose state the bank job watches
  int wave_count = 0;         // read once the wave bank is prepared
  uint8_t flags = 0;
  uint8_t type = 0;
  uint8_t generation = 0;  // 1..255 while in use, advanced each time the record is taken
  uint8_t state = AUDIOLIB_BANK_FREE;
};

// Forgets every record without a word to the engine (the tests' tables reset, after the engine
// is gone).
void audiolib_banks_reset();

// Registers a bank (the name without folders; any extension is replaced by the type's, any case is
// lowered) and, when `load_now`, loads its data into `pool` (null: the library's pool) and creates
// it in the engine. A name already registered with that type whose data is loaded answers 0 and
// its id as it is. 0, or -100 (no name), -11, -3, -4, -300 (no engine), -310; on a failure the
// record is released. Without `load_now` the bank waits in the new list for its data
// (audiolib_bank_set_data, audiolib_bank_stream).
int audiolib_bank_register(const char* name, const char* directory, int* out_id, int type, int packet_count,
                           bool load_now, mempool_base* pool);
// The same with record flags (BANK_FLAG_BOOT, _MUSIC, _CONTENT), as the bank tables register.
int audiolib_bank_register_flagged(const char* name, const char* directory, int* out_id, int type, int packet_count,
                                   bool load_now, mempool_base* pool, uint8_t flags);
// The id of the bank of that name (as registered) and type, -1 when none.
int audiolib_bank_find(const char* name, int type);
int audiolib_bank_find_crc(uint32_t name_crc, int type);
// The wave bank of that name and type, else of the other wave type; -1 when none.
int audiolib_wavebank_find(const char* name, int type);
// The record of an id, null for -1, a bad or a stale id; with `need_ready` only when the bank is
// prepared and in the ready list.
audiolib_bank* audiolib_bank_get(int bank_id, bool need_ready = false);
// Hands a bank its data that arrived through streaming (kept, not copied) and creates it in the
// engine; the bank moves to the loading list until it is prepared. 0, -100, -300, -310.
int audiolib_bank_set_data(int bank_id, uint8_t* buffer, size_t size);
// Asks the settings' stream callback for the container of the bank's data; while the container
// loads the bank sits in the loading list, and a container that fails moves it to the failed list.
// 0, -100 (bad id, no callback), -3 (no container).
int audiolib_bank_stream(int bank_id);
// Drops the bank's sounds and destroys its engine object and data; with `release_record` the
// record goes back to the free ring, else it waits in the new list for data again. 0, -103 (id
// -1), -100 (bad or stale id), -108 (still in use: at once without `wait`, after the bounded wait
// with it; the bank stays in the unloading list).
int audiolib_bank_unload(int bank_id, bool release_record, bool wait);
// *out = 1 when no voice uses the bank (also for a bad id); 0, or -100 for a null out.
int audiolib_bank_is_idle(int bank_id, int* out);
// True when the bank's data is loaded at boot (flag 0x01 of its table entry).
bool audiolib_bank_loaded_at_boot(int bank_id);
// Device recovery: destroys every engine object keeping the data (the banks wait in the loading
// list), and creates them all again; the first failure's code, else 0.
void audiolib_banks_release_engine_objects();
int audiolib_banks_reload();
// Unloads every bank and releases its record; a bank still busy after its wait is forgotten (its
// engine object goes with the engine). 0, or -108 when one stayed busy.
int audiolib_banks_shutdown();
// Registered banks (records in use).
int audiolib_banks_count();
// The banks in the ready list.
int audiolib_banks_ready_count();
// Banks of downloadable content are unloaded; 0, or -108 when one stayed busy.
int audiolib_banks_unload_flagged(uint8_t flag);

// Reads a bank file of type 0, 1 or 3 (the name under the audio folder, extension replaced or
// added) into `pool` (null: the library's pool): size + 1 bytes at the type's alignment, read
// through the streaming devices as one request when they run, else straight through the file
// layer. 0, -100, or -4 with the pool given back to its mark.
int audiolib_bank_read_file(const char* name, int type, mempool_base* pool, uint8_t** data, size_t* size);

// The bank job of the main audio thread: new sound banks with their engine object move to the
// loading list; loading banks whose container failed move to the failed list, prepared ones to
// the ready list.
bool audiolib_soundbank_process(void* user, int64_t now_ms, int64_t elapsed_ms);
