/*
 * Maps bitmap names to entry indices and lets texture containers fill and empty those entries. A
 * load passes through register_container and add_bitmap to fill_entry, which points the entry at
 * texels inside the container's GPU half and calls the create hook. A release goes the other way
 * and leaves named entries as placeholders, so their handles outlive the container. Everything
 * shares the one state g_bm, and bitmap_init must run before placeholders can resolve to the
 * default bitmap.
 */
#include "base/bitmap.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "base/hash.h"
#include "base/message.h"

namespace {

// The values index manager_state::tables; TABLE_NONE marks an entry that no name lookup finds and
// that may be reused once emptied.
enum name_table_id : uint8_t { TABLE_NONE = 0, TABLE_MAIN = 1, TABLE_PACKAGE = 2 };

constexpr uint32_t NAME_SLOTS = BITMAP_MAX * 2;  // open addressing, at most half full

// Name -> handle index; names are never removed (released bitmaps become placeholders).
struct name_table {
  int32_t slots[NAME_SLOTS];
  name_table() { clear(); }
  // Bytes of 0xff make each slot -1, the mark of an empty slot.
  void clear() { memset(slots, 0xff, sizeof slots); }
};

struct peg_record {
  bool used = false;
  char name[PEG_NAME_SIZE] = {};
  // Entries point straight into this buffer, so it must live until they are emptied. It stays
  // empty when the caller holds the GPU half.
  std::vector<uint8_t> gpu_owned;  // texels of a container read from disc
  // Only the bitmaps this container filled, in its order. A duplicate that was ignored adds no
  // handle, so with A, B, C and B already loaded, index 1 is C.
  std::vector<bitmap_handle> handles;
};

// The built-in default bitmap: 8 x 8 magenta and black check, A8R8G8B8.
constexpr uint32_t DEFAULT_SIZE = 8;
uint8_t g_default_texels[DEFAULT_SIZE * DEFAULT_SIZE * 4];

struct manager_state {
  bitmap_entry entries[BITMAP_MAX];
  uint8_t entry_table[BITMAP_MAX] = {};
  int32_t used = 0;  // entries below this index have been handed out
  name_table tables[3];
  peg_record pegs[PEG_MAX];
  bitmap_handle default_handle = -1;
  bitmap_texture_fn create_hook = nullptr;
  bitmap_texture_fn release_hook = nullptr;
};

manager_state g_bm;

bool is_loaded(const bitmap_entry& e) { return e.texels != nullptr; }

// A named entry is never free, even as a placeholder, because its name table still refers to the
// index.
bool is_free(int32_t h) { return g_bm.entry_table[h] == TABLE_NONE && !is_loaded(g_bm.entries[h]); }

bool valid_handle(bitmap_handle h) { return h >= 0 && h < g_bm.used && !is_free(h); }

// Probes from the name's hash slot, wrapping at the end, and stops at the first empty slot. That
// stop is right only because names are never removed singly: a gap would hide the names placed
// after it. Names differing in case match only if name_crc hashes them alike.
int32_t find_in(const name_table& t, const char* name) {
  for (uint32_t i = name_crc(name) % NAME_SLOTS, n = 0; n < NAME_SLOTS; ++n, i = (i + 1) % NAME_SLOTS) {
    int32_t h = t.slots[i];
    if (h < 0) return -1;
    if (strcasecmp(g_bm.entries[h].name, name) == 0) return h;
  }
  return -1;
}

void insert_in(name_table& t, const char* name, int32_t h) {
  // The caller must know the name is absent, as duplicates are not looked for. The search for a
  // gap ends because at most 4096 of the 8192 slots are ever taken.
  uint32_t i = name_crc(name) % NAME_SLOTS;
  while (t.slots[i] >= 0) i = (i + 1) % NAME_SLOTS;
  t.slots[i] = h;
}

bitmap_handle find_name(const char* name) {
  // The main table wins when both tables hold the name.
  int32_t h = find_in(g_bm.tables[TABLE_MAIN], name);
  return h >= 0 ? h : find_in(g_bm.tables[TABLE_PACKAGE], name);
}

// A fresh entry, named in `table` unless that is TABLE_NONE; -1 when every entry is in use.
bitmap_handle new_entry(const char* name, uint8_t table) {
  int32_t h = -1;
  // Fresh indices go first; emptied unnamed entries are reused only after all 4096 have been
  // handed out. Until then a stale handle to such an entry stays invalid instead of naming another
  // bitmap.
  if (g_bm.used < BITMAP_MAX) {
    h = g_bm.used++;
  } else {
    for (int32_t i = 0; i < BITMAP_MAX && h < 0; ++i) {
      if (is_free(i)) h = i;
    }
  }
  if (h < 0) {
    msg_set("bitmap table full (%d entries): cannot add '%s'", BITMAP_MAX, name);
    return -1;
  }
  g_bm.entries[h] = bitmap_entry{};
  snprintf(g_bm.entries[h].name, PEG_NAME_SIZE, "%s", name);
  g_bm.entry_table[h] = table;
  // Hashes the stored copy, which snprintf may have cut to 63 characters, so the slot agrees with
  // the name that find_in compares.
  if (table != TABLE_NONE) insert_in(g_bm.tables[table], g_bm.entries[h].name, h);
  return h;
}

void fill_entry(bitmap_entry& e, const peg_bitmap_info& b, const uint8_t* gpu, int16_t peg) {
  // Cleared before the create hook runs, since a null texture means that none has been made yet.
  e.texture[0] = e.texture[1] = nullptr;
  // Points into the container's buffer without copying, so whoever owns that buffer must keep it
  // until the entry is emptied.
  e.texels = gpu + b.data_offset;
  e.texel_size = b.data_size;
  e.width = b.width;
  e.height = b.height;
  e.format = b.format;
  e.flags = b.flags;
  e.levels = b.levels;
  e.frames_across = b.frames_across;
  e.frames_down = b.frames_down;
  e.peg = peg;
  if (g_bm.create_hook) g_bm.create_hook(&e);
}

// Returns a loaded entry to its placeholder state (or frees an unnamed one).
void empty_entry(bitmap_handle h) {
  bitmap_entry& e = g_bm.entries[h];
  // Must come before the reset, while the hook can still see the texture to free. Placeholders
  // skip it.
  if (g_bm.release_hook && is_loaded(e)) g_bm.release_hook(&e);
  // The name survives the reset because the name table still leads here; with a blank name,
  // find_in would miss the entry and a second one would be made.
  char name[PEG_NAME_SIZE];
  memcpy(name, e.name, PEG_NAME_SIZE);
  e = bitmap_entry{};
  memcpy(e.name, name, PEG_NAME_SIZE);
}

// The container's name: the path without folders and without a peg extension.
bool peg_stem(const char* path, char (&out)[PEG_NAME_SIZE]) {
  const char* base = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  size_t len = strlen(base);
  const char* dot = strrchr(base, '.');
  // "maps/ui.cpeg_pc" gives "ui", while "ui.v2" stays whole because its suffix is not a peg
  // extension.
  if (dot && (strcasecmp(dot, ".cpeg_pc") == 0 || strcasecmp(dot, ".gpeg_pc") == 0)) len = dot - base;
  if (len == 0 || len >= PEG_NAME_SIZE) {
    msg_set("'%s': bad texture container name", path);
    return false;
  }
  memcpy(out, base, len);
  out[len] = 0;
  return true;
}

int find_peg(const char* stem) {
  for (int i = 0; i < PEG_MAX; ++i) {
    if (g_bm.pegs[i].used && strcasecmp(g_bm.pegs[i].name, stem) == 0) return i;
  }
  return -1;
}

void release_peg(int slot) {
  peg_record& p = g_bm.pegs[slot];
  // Entries are emptied first: resetting the record frees gpu_owned, which their texels may point
  // into.
  for (bitmap_handle h : p.handles) empty_entry(h);
  p = peg_record{};
}

// Registers one bitmap of container `slot`; false only when the entry table is full. A name
// that is already loaded keeps its first texture (warning).
bool add_bitmap(int slot, const peg_bitmap_info& b, const uint8_t* gpu, uint8_t table) {
  // Unnamed bitmaps skip the lookup and get a new entry even when the name exists. Otherwise a
  // placeholder found in either table is filled in place, so handles taken before the load now
  // show the texture.
  bitmap_handle h = table == TABLE_NONE ? -1 : find_name(b.name);
  if (h >= 0 && is_loaded(g_bm.entries[h])) {
    debug_printf("*** Warning: bitmap '%s' of '%s' is already loaded; ignored ***\n", b.name, g_bm.pegs[slot].name);
    // Counts as success, so one duplicate does not undo the rest of the container.
    return true;
  }
  if (h < 0) h = new_entry(b.name, table);
  if (h < 0) return false;
  fill_entry(g_bm.entries[h], b, gpu, static_cast<int16_t>(slot));
  g_bm.pegs[slot].handles.push_back(h);
  return true;
}

// Parses, checks and registers a container. `owned` (may be empty) holds the GPU half's buffer.
bool register_container(const char* stem, const char* cpu_file, const uint8_t* cpu, size_t cpu_size,
                        const char* gpu_file, const uint8_t* gpu, size_t gpu_size, std::vector<uint8_t>&& owned,
                        uint8_t table) {
  if (find_peg(stem) >= 0) {
    msg_set("texture container '%s' is already registered", stem);
    return false;
  }
  int slot = 0;
  while (slot < PEG_MAX && g_bm.pegs[slot].used) ++slot;
  if (slot == PEG_MAX) {
    msg_set("%s: texture container table full (%d)", cpu_file, PEG_MAX);
    return false;
  }
  peg_header header;
  // Both halves are checked before the slot is marked used, so a bad container leaves no trace in
  // the tables.
  if (!peg_parse_cpu(cpu_file, cpu, cpu_size, header) || !peg_check_gpu(gpu_file, gpu, gpu_size, header)) return false;
  peg_record& p = g_bm.pegs[slot];
  p.used = true;
  snprintf(p.name, PEG_NAME_SIZE, "%s", stem);
  // Moving a vector keeps its storage at the same address, so `gpu` stays valid for the loop
  // below.
  p.gpu_owned = std::move(owned);
  for (const peg_bitmap_info& b : header.bitmaps) {
    if (!add_bitmap(slot, b, gpu, table)) {
      // Undoes the bitmaps added so far; names entered by then remain as placeholders.
      release_peg(slot);
      return false;
    }
  }
  return true;
}

void make_default_bitmap() {
  for (uint32_t y = 0; y < DEFAULT_SIZE; ++y) {
    for (uint32_t x = 0; x < DEFAULT_SIZE; ++x) {
      uint8_t* t = g_default_texels + (y * DEFAULT_SIZE + x) * 4;
      // Squares of 2 x 2 texels: x = 2, y = 0 gives 1 ^ 0 = 1, magenta; x = 2, y = 2 gives 1 ^ 1 =
      // 0, black.
      bool lit = ((x / 2) ^ (y / 2)) & 1;  // blue, green, red, alpha
      t[0] = lit ? 255 : 0;
      t[1] = 0;
      t[2] = lit ? 255 : 0;
      t[3] = 255;
    }
  }
  // Kept out of the name tables, so a container may have its own bitmap called "default". Coming
  // right after bitmap_shutdown, it gets handle 0.
  bitmap_handle h = new_entry("default", TABLE_NONE);
  peg_bitmap_info b;
  b.width = b.height = DEFAULT_SIZE;
  b.format = PEG_FORMAT_A8R8G8B8;
  b.levels = 1;
  b.data_size = sizeof g_default_texels;
  fill_entry(g_bm.entries[h], b, g_default_texels, -1);
  g_bm.default_handle = h;
}

}  // namespace

void bitmap_set_texture_hooks(bitmap_texture_fn create, bitmap_texture_fn release) {
  g_bm.create_hook = create;
  g_bm.release_hook = release;
  if (!create) return;
  // Catches up on bitmaps loaded before the device installed its hooks; entries that already have
  // a texture are left alone.
  for (int32_t h = 0; h < g_bm.used; ++h) {
    bitmap_entry& e = g_bm.entries[h];
    if (is_loaded(e) && !e.texture[0]) create(&e);
  }
}

bool bitmap_init() {
  bitmap_shutdown();
  make_default_bitmap();
  return true;
}

void bitmap_shutdown() {
  for (int i = 0; i < PEG_MAX; ++i) {
    if (g_bm.pegs[i].used) release_peg(i);
  }
  // The default bitmap belongs to no container, so the loop above does not reach it.
  if (g_bm.default_handle >= 0) empty_entry(g_bm.default_handle);
  for (name_table& t : g_bm.tables) t.clear();
  memset(g_bm.entry_table, 0, sizeof g_bm.entry_table);
  // Makes every earlier handle fail valid_handle; the indices are then handed out anew from 0.
  g_bm.used = 0;
  g_bm.default_handle = -1;
}

bitmap_handle bitmap_find_or_create(const char* name) {
  if (!name || !name[0] || strlen(name) >= PEG_NAME_SIZE) {
    msg_set("bitmap_find_or_create: bad bitmap name '%s'", name ? name : "(null)");
    return -1;
  }
  bitmap_handle h = find_name(name);
  return h >= 0 ? h : new_entry(name, TABLE_MAIN);
}

bitmap_entry* bitmap_get_entry(bitmap_handle handle, float) {
  if (!valid_handle(handle)) return nullptr;
  if (is_loaded(g_bm.entries[handle])) return &g_bm.entries[handle];
  return g_bm.default_handle >= 0 ? &g_bm.entries[g_bm.default_handle] : nullptr;
}

bool bitmap_get_size_levels(bitmap_handle handle, int* width, int* height, int* levels) {
  if (!bitmap_is_loaded(handle)) return false;
  const bitmap_entry& e = g_bm.entries[handle];
  if (width) *width = e.width;
  if (height) *height = e.height;
  if (levels) *levels = e.levels;
  return true;
}

bool bitmap_get_size(bitmap_handle handle, int* width, int* height) {
  return bitmap_get_size_levels(handle, width, height, nullptr);
}

bitmap_handle bitmap_default_handle() { return g_bm.default_handle; }

bool bitmap_is_loaded(bitmap_handle handle) { return valid_handle(handle) && is_loaded(g_bm.entries[handle]); }

bool peg_load(const char* path, void*, uint32_t flags) {
  char stem[PEG_NAME_SIZE];
  if (!path || !peg_stem(path, stem)) return false;
  std::string base(path);
  size_t dot = base.find_last_of('.');
  size_t sep = base.find_last_of("/\\");
  // Only a peg extension is cut off, so "ui.v2" opens "ui.v2.cpeg_pc".
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep) &&
      (strcasecmp(path + dot, ".cpeg_pc") == 0 || strcasecmp(path + dot, ".gpeg_pc") == 0)) {
    base.resize(dot);
  }
  std::string cpu_file = base + ".cpeg_pc", gpu_file = base + ".gpeg_pc";
  std::vector<uint8_t> cpu, gpu;
  peg_header header;
  // The header is parsed here because reading the GPU half needs it; register_container parses the
  // CPU half again for itself.
  if (!peg_read_cpu_file(cpu_file.c_str(), cpu) || !peg_parse_cpu(cpu_file.c_str(), cpu.data(), cpu.size(), header) ||
      !peg_read_gpu_file(gpu_file.c_str(), header, gpu)) {
    return false;
  }
  const uint8_t* texels = gpu.data();
  size_t gpu_size = gpu.size();
  uint8_t table = (flags & PEG_LOAD_PACKAGE_NAMES) ? TABLE_PACKAGE : TABLE_MAIN;
  return register_container(stem, cpu_file.c_str(), cpu.data(), cpu.size(), gpu_file.c_str(), texels, gpu_size,
                            std::move(gpu), table);
}

bool peg_register(const char* name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size, void*,
                  bool register_names) {
  char stem[PEG_NAME_SIZE];
  if (!name || !peg_stem(name, stem)) return false;
  return register_container(stem, name, cpu, cpu_size, name, gpu, gpu_size, {},
                            register_names ? TABLE_PACKAGE : TABLE_NONE);
}

bool peg_release(const char* name) {
  char stem[PEG_NAME_SIZE];
  int slot = name && peg_stem(name, stem) ? find_peg(stem) : -1;
  if (slot < 0) {
    msg_set("peg_release: texture container '%s' is not registered", name ? name : "(null)");
    return false;
  }
  release_peg(slot);
  return true;
}

bool peg_is_registered(const char* name) {
  char stem[PEG_NAME_SIZE];
  return name && peg_stem(name, stem) && find_peg(stem) >= 0;
}

bitmap_handle peg_bitmap_handle(const char* name, int index) {
  char stem[PEG_NAME_SIZE];
  int slot = name && peg_stem(name, stem) ? find_peg(stem) : -1;
  if (slot < 0 || index < 0 || static_cast<size_t>(index) >= g_bm.pegs[slot].handles.size()) return -1;
  return g_bm.pegs[slot].handles[index];
}
