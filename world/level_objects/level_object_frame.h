#pragma once
// The frame every placed level-object class is built on: its registration values, its pool of
// elements built once before the game starts, the property readers that accept a record only when
// its type and size are the expected ones, the save modes, and the table-loading frame with the
// base table and the packages' variants.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/locked_pool.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/string_pool.h"
#include "base/timestamp.h"
#include "base/xtbl.h"
#include "world/object.h"
#include "world/prop_block.h"

// Every level-object class stamps this subtype.
constexpr uint8_t LEVEL_OBJECT_SUBTYPE = 0xff;

// Class kinds (the spatial partition the world keeps the objects in).
constexpr uint8_t LEVEL_OBJECT_KIND_DYNAMIC = 0;
constexpr uint8_t LEVEL_OBJECT_KIND_PLACED = 1;
constexpr uint8_t LEVEL_OBJECT_KIND_NAVPOINT = 2;
constexpr uint8_t LEVEL_OBJECT_KIND_COVER = 3;

// Save modes (get_save_kind): never saved, kept as a reference while unchanged, saved with the
// whole property block.
constexpr int LEVEL_OBJECT_SAVE_NEVER = SAVE_KIND_NONE;
constexpr int LEVEL_OBJECT_SAVE_REFERENCE = SAVE_KIND_KEEP;
constexpr int LEVEL_OBJECT_SAVE_PROPERTIES = SAVE_KIND_PROPERTIES;

// What a class registers: its name (whose hash is its id), type number, pool capacity and kind.
struct level_object_class_info {
  const char* name;
  uint8_t type;
  uint16_t capacity;
  uint8_t kind;
};

// The pool of a class: one static block of the exact size carved by a temporary "object pool"
// mempool into elements, link pairs and in-use bytes. Every element is constructed with its
// defaults when the pool is built and again when it is handed out; a released element keeps its
// last state until then (handles to it still read a dead object, not garbage). The optional release
// callback sees each element once as it goes back, outside the pool's lock.
template <typename T, uint16_t N>
class level_object_pool {
 public:
  static constexpr size_t ELEMENTS = sizeof(T) * N;
  static constexpr size_t BLOCK_BYTES = ELEMENTS + sizeof(index_link) * N + N + alignof(T);
  static constexpr int32_t BYTES = static_cast<int32_t>(BLOCK_BYTES);

  explicit level_object_pool(const char* name, void (*on_release)(T* element) = nullptr) {
    mempool carve(block_, sizeof block_, "object pool");
    void* elements = carve.allocate(ELEMENTS, alignof(T));
    auto* links = static_cast<index_link*>(carve.allocate(sizeof(index_link) * N, alignof(index_link)));
    auto* states = static_cast<uint8_t*>(carve.allocate(N, 1));
    if (on_release) on_release_ = on_release;  // one pool per class, so one callback
    pool_.attach(elements, links, states, sizeof(T), N, name, nullptr, on_release ? call_release : nullptr);
    for (uint16_t i = 0; i < N; ++i) new (pool_.record(i)) T();
  }
  level_object_pool(const level_object_pool&) = delete;
  level_object_pool& operator=(const level_object_pool&) = delete;

  // The first free element with its defaults; null when the pool is full.
  T* alloc() {
    void* element = pool_.take();
    if (!element) return nullptr;
    static_cast<T*>(element)->~T();
    return new (element) T();
  }
  // Gives the element back and answers the element after it in the used list (null at its end), so
  // a caller may release while walking. An element already free, or not of this pool, changes
  // nothing (null).
  T* release(object* element) {
    if (!pool_.is_used(element)) return nullptr;
    return static_cast<T*>(pool_.free(element));
  }
  bool owns(const object* element) const { return pool_.index_of(element) >= 0; }
  int used() const { return pool_.used_count(); }
  int index_of(const object* element) const { return pool_.index_of(element); }
  T* first() { return static_cast<T*>(pool_.first()); }
  T* next(T* element) { return static_cast<T*>(pool_.next(element)); }
  const locked_pool& pool() const { return pool_; }

 private:
  static inline void (*on_release_)(T*) = nullptr;
  static void call_release(void* element) { on_release_(static_cast<T*>(element)); }

  locked_pool pool_;
  alignas(T) uint8_t block_[BLOCK_BYTES];
};

// Registers a class whose pool the frame keeps: puts its alloc in place of the world's row of the
// same name (type, capacity and kind must agree with it) before the classes register. False with a
// reason otherwise.
bool level_object_class_register(const level_object_class_info& info, object* (*alloc)(), int (*used)(),
                                 int32_t pool_bytes);

// The element's own class name when the object belongs to the class (type and pool), else null.
template <typename T, uint16_t N>
T* level_object_cast(object* o, const level_object_pool<T, N>& pool, uint8_t type) {
  return o && o->type == type && pool.owns(o) ? static_cast<T*>(o) : nullptr;
}

// Readers: a record counts only when its type and size are those expected; anything else is
// missing (false, out untouched).
bool level_object_read_bool(const prop_block* block, const prop_key& key, bool* out);
bool level_object_read_u16(const prop_block* block, const prop_key& key, uint16_t* out);
bool level_object_read_i32(const prop_block* block, const prop_key& key, int32_t* out);
bool level_object_read_u32(const prop_block* block, const prop_key& key, uint32_t* out);
bool level_object_read_float(const prop_block* block, const prop_key& key, float* out);  // finite only
bool level_object_read_vector(const prop_block* block, const prop_key& key, vector3* out);
bool level_object_read_raw(const prop_block* block, const prop_key& key, void* out, uint16_t size);
// `count` floats of one property (a box's six corners, say); false, with the refusal said with
// the zone file and the object while one is loading, when it is missing, of another size or not
// finite everywhere. `out` is written only when every value is finite.
bool level_object_read_finite(const prop_block* block, const prop_key& key, float* out, int count);
// A text into `out` (at most size - 1 characters).
bool level_object_read_string(const prop_block* block, const prop_key& key, char* out, size_t size);
// A buffer record of exactly `size` bytes.
bool level_object_read_buffer(const prop_block* block, const prop_key& key, void* out, uint16_t size);

// Writers; false when the block refuses.
bool level_object_write_bool(prop_block* block, const prop_key& key, bool value);
bool level_object_write_u16(prop_block* block, const prop_key& key, uint16_t value);
bool level_object_write_i32(prop_block* block, const prop_key& key, int32_t value);
bool level_object_write_float(prop_block* block, const prop_key& key, float value);
bool level_object_write_vector(prop_block* block, const prop_key& key, const vector3& value);
bool level_object_write_string(prop_block* block, const prop_key& key, const char* text);

// How long the player has held the aim still, from the time the aiming last moved it: level 0 up
// to 500 ms, 1 up to 2000 ms, 2 beyond (an aim never set counts as settled). True at level 2.
int player_aim_settled_level(const timestamp& aim_time);
bool player_aim_settled(const timestamp& aim_time);

// A search callback: true when both name the same record.
bool pointer_equal(const void* a, const void* b);

// Case-insensitive name comparison of table records.
bool level_object_same_name(const char* a, const char* b);

// A class table: N records from a fixed pool, found by "Name" without case. The base table loads
// with package -1, a package n with its "dlc%02d_" variant; a package's record that names an
// existing record updates it, a new one is remembered and given back when the package unloads.
// Strings go into the table's own string pool. R needs `const char* name`.
template <typename R, int N, size_t STRINGS = 8192>
class level_object_table {
 public:
  // Parses one element into a record (its name already set); false refuses the element.
  using parse_fn = bool (*)(R* record, const xml_node* element, string_pool* strings);

  level_object_table(const char* element_name, parse_fn parse) : element_(element_name), parse_(parse) {
    strings_.attach(string_block_, sizeof string_block_, element_name);
  }

  // Loads `file_name` (package -1) or its package variant; a missing variant loads nothing.
  bool load(const char* file_name, int package) {
    xml_node* table = package < 0 ? xtbl_open(file_name) : xtbl_open_dlc(package, file_name);
    if (!table) return package >= 0 && !*thread_scratch_text();
    const int added = load_from(table, package);
    xtbl_close(table);
    return added >= 0;
  }

  // Reads every record element of an open table; answers the number of records taken, -1 when a
  // record could not be placed (the others stay).
  int load_from(const xml_node* table, int package) {
    int taken = 0;
    bool full = false;
    for (xml_node* e = xml_find_child(table, element_); e; e = xml_find_next(table, e, element_)) {
      char name[128];
      if (!xtbl_read_string(name, sizeof name, e, "Name")) continue;
      R* existing = find(name);
      R scratch = existing ? *existing : R{};
      scratch.name = existing ? existing->name : strings_.intern(name);
      if (!scratch.name || !parse_(&scratch, e, &strings_)) {
        msg_set("%s \"%s\" is skipped: %s", element_, name, thread_scratch_text());
        continue;
      }
      if (existing) {
        *existing = scratch;
        continue;
      }
      const int slot = free_slot();
      if (slot < 0) {
        msg_set("%s \"%s\" is skipped: the table holds %d records", element_, name, N);
        full = true;
        continue;
      }
      records_[slot] = scratch;
      owners_[slot] = package;
      used_[slot] = true;
      ++taken;
    }
    return full ? -1 : taken;
  }

  // Gives back the records the package added (records it only updated stay, as updated).
  void unload(int package) {
    if (package < 0) return;
    for (int i = 0; i < N; ++i)
      if (used_[i] && owners_[i] == package) used_[i] = false;
  }

  R* find(const char* name) {
    for (int i = 0; i < N; ++i)
      if (used_[i] && level_object_same_name(records_[i].name, name)) return &records_[i];
    return nullptr;
  }
  int count() const {
    int n = 0;
    for (bool u : used_) n += u;
    return n;
  }
  void clear() {
    for (bool& u : used_) u = false;
    strings_.reset();
  }

 private:
  const char* element_;
  parse_fn parse_;
  int free_slot() const {
    for (int i = 0; i < N; ++i)
      if (!used_[i]) return i;
    return -1;
  }

  R records_[N] = {};
  int owners_[N] = {};
  bool used_[N] = {};
  char string_block_[STRINGS] = {};
  string_pool strings_;
};
