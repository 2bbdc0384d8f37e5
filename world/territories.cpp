/*
 * Builds the territory and district tables from parsed XML and answers look-ups by name, index
 * pair and zone word. Loading walks each territory and its districts, taking districts and zone
 * words from the static memory pool and interned texts from three string pools. The game's table
 * and one package table are kept apart but share those string pools, so the package must load
 * second: its strings lie above a mark that unloading releases to. Territories sit in the slots of
 * a name table, while the districts of each form a ring.
 */
#include "world/territories.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "app/table_check.h"
#include "base/cfile.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "base/string_pool.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "world/table_fields.h"
#include "world/world_pools.h"

namespace {

constexpr const char* FILE_NAME = "territories.xtbl";
constexpr const char* DEFAULT_DISPLAY_NAME = "TERR_VUVAVI";
constexpr const char* DEFAULT_THUMBNAIL = "ui_thumb_vuvavi";
constexpr const char* DISTRICT_FLAGS[] = {"allow_ambient_cough", "allow_amb_viz_civilian_dump",
                                          "play_capstone_unlocked_lines", "disable_morale_change",
                                          "disable_control_change"};
constexpr const char* CHANNELS[3] = {"R", "G", "B"};

// An interned text, noted (null) when the pool is full.
const char* intern(string_pool* pool, const char* text, const xml_node* node, table_problems& problems) {
  const char* kept = pool->intern(text);
  if (!kept) problems.note(node);
  return kept;
}

// A byte of an optional number (0..255).
void read_byte(uint8_t* out, const xml_node* record, const char* name, table_problems& problems) {
  // Read as a full integer first so that the range check sees the real number: 256 is noted and
  // leaves the byte alone instead of wrapping to 0.
  int32_t value;
  if (table_optional_int(&value, record, name, problems, 0, 255)) *out = static_cast<uint8_t>(value);
}

void read_colour(uint8_t* out, const xml_node* record, const char* name, table_problems& problems) {
  const xml_node* colour = xtbl_find(record, name);
  // A missing colour element ends the loop before its first pass, and a missing channel keeps the
  // value it had.
  for (int i = 0; colour && i < 3; ++i) read_byte(&out[i], colour, CHANNELS[i], problems);
}

// The zone words of every "Zone" of the mask element, from the records pool.
bool read_mask(const xml_node* mask, const territory_storage& storage, uint16_t** out, int32_t* count,
               table_problems& problems) {
  *out = nullptr;
  *count = 0;
  // Counted first because the words are one block that cannot grow; the loop below visits the same
  // "Zone" children, so it fills the block exactly.
  int zones = xml_count_children(mask, "Zone");
  if (zones == 0) return true;
  auto* words = static_cast<uint16_t*>(storage.records->allocate(sizeof(uint16_t) * zones, alignof(uint16_t)));
  if (!words) {
    msg_set("No room for %d zone words", zones);
    problems.note(mask);
    return false;
  }
  // A zone that does not parse still takes its place, as word 0, so the count matches the number
  // of elements.
  for (const xml_node* zone = xml_find_child(mask, "Zone"); zone; zone = xml_find_next(mask, zone, "Zone"))
    words[(*count)++] = territory_zone_word(xml_get_text(zone, ""), zone, problems);
  *out = words;
  return true;
}

void read_grid_items(district_info& d, const xml_node* record, table_problems& problems) {
  const xml_node* grid = xtbl_find(record, "grid_index");
  for (const xml_node* item = xml_find_child(grid, "Grid_item"); item; item = xml_find_next(grid, item, "Grid_item")) {
    // Tested before the item is read, so the array is never overrun and one note stands for all
    // the surplus items.
    if (d.grid_item_count == DISTRICT_GRID_ITEMS_MAX) {
      msg_set("More than %d grid items; the rest are ignored.", DISTRICT_GRID_ITEMS_MAX);
      problems.note(item);
      return;
    }
    const xml_node* index = xtbl_find(item, "index");
    // The zone word fills the low 16 bits and the flags are or-ed on top.
    // territory_district_at_zone compares only those 16 bits, so a flag placed among them would
    // break its match. An item without an index child is itself the node that gets the note.
    uint32_t entry = territory_zone_word(xml_get_text(index, ""), index ? index : item, problems);
    const xml_node* flags = xtbl_find(item, "Grid_flags");
    for (const xml_node* flag = xml_find_child(flags, "Flag"); flag; flag = xml_find_next(flags, flag, "Flag")) {
      const char* text = xml_get_text(flag, "");
      if (strcasecmp(text, "play_vururedo_howl") == 0)
        entry |= GRID_ITEM_PLAY_VURUREDO_HOWL;
      else if (strcasecmp(text, "vururedo_zone") == 0)
        entry |= GRID_ITEM_VURUREDO_ZONE;
    }
    d.grid_items[d.grid_item_count++] = entry;
  }
}

void read_images(district_info& d, const xml_node* record, const territory_storage& storage, table_problems& problems) {
  const xml_node* thumbnail = xtbl_find(record, "thumbnail");
  // Set before the file name is looked at, so it stays when there is no name or the string pool is
  // full.
  d.thumbnail = DEFAULT_THUMBNAIL;
  if (const char* file = xtbl_get_filename(thumbnail)) {
    char stem[TERRITORY_NAME_SIZE];
    str_ncopy(stem, file, sizeof stem);
    // The extension is cut only when its dot comes after the last separator: "ui/map.tga" becomes
    // "ui/map", while "ui.v2/map" is left whole.
    const char* slash = strrchr(stem, '\\') ? strrchr(stem, '\\') : strrchr(stem, '/');
    if (char* dot = strrchr(stem, '.'); dot && (!slash || dot > slash)) *dot = 0;
    if (const char* kept = intern(storage.thumbnails, stem, thumbnail, problems)) d.thumbnail = kept;
  }
  const xml_node* images = xtbl_find(record, "load_images");
  for (const xml_node* image = xml_find_child(images, "load_image"); image;
       image = xml_find_next(images, image, "load_image")) {
    if (d.load_image_count == DISTRICT_LOAD_IMAGES_MAX) {
      msg_set("More than %d loading images; the rest are ignored.", DISTRICT_LOAD_IMAGES_MAX);
      problems.note(image);
      return;
    }
    const char* kept = intern(storage.thumbnails, xml_get_text(image, ""), image, problems);
    // An image that could not be interned uses up no place, so the list holds no null in the
    // middle.
    if (kept) d.load_images[d.load_image_count++] = kept;
  }
}

// Reads the fields of one district in the order of the table.
void district_read(district_info& d, const xml_node* record, const territory_storage& storage,
                   table_problems& problems) {
  // An empty name is treated like a missing one. The text itself is not kept; only the two
  // checksums made from it further down are.
  const char* display = table_text(record, "Display_name");
  if (!display || !display[0]) display = DEFAULT_DISPLAY_NAME;
  table_optional_float(&d.control, record, "Control", problems);
  table_optional_float(&d.control_max, record, "Control_max", problems);
  table_optional_float(&d.morale, record, "Morale", problems);
  table_optional_float(&d.morale_max, record, "Morale_max", problems);
  table_optional_float(&d.liberated_tech, record, "liberated_tech", problems);
  table_optional_int(&d.liberated_vururedo, record, "liberated_vururedo", problems);
  table_optional_int(&d.liberated_viz, record, "liberated_viz", problems);
  table_optional_int(&d.min_progression_viz, record, "min_progression_viz", problems);
  if (const char* ambient = table_text(record, "ambient_spawn_info"))
    str_ncopy(d.ambient_spawn_info, ambient, sizeof d.ambient_spawn_info);
  if (const char* radio = table_text(record, "liberated_radio"))
    d.liberated_radio = intern(storage.radio_lines, radio, xtbl_find(record, "liberated_radio"), problems);
  if (const xml_node* flags = xtbl_find(record, "District_Flags")) {
    // The flag reader's complaints are recognised only by the message text it leaves, so the text
    // is cleared first; an older message would otherwise be noted against these flags.
    msg_clear();
    d.flags = static_cast<uint8_t>(xtbl_read_flags(flags, DISTRICT_FLAGS, 5, false));
    if (thread_scratch_text()[0]) problems.note(flags);
  }
  read_grid_items(d, record, problems);
  read_colour(d.grid_color, record, "grid_color", problems);
  read_colour(d.tint_color, record, "VFX_tint", problems);
  // The suffix and its terminator take 7 bytes, so the 8 extra ones leave room for a name of
  // TERRITORY_NAME_SIZE characters; snprintf cuts a longer result. The default name gives
  // "TERR_VUVAVI_NO_AR".
  char no_article[TERRITORY_NAME_SIZE + 8];
  snprintf(no_article, sizeof no_article, "%s_NO_AR", display);
  d.display_name_id = name_crc(display);
  d.display_name_id_no_article = name_crc(no_article);
  const char* layer = table_text(record, "DiscLayer");
  // Only "Layer 1", in any case, gives 1; another text or a missing element gives 0.
  d.disc_layer = layer && strcasecmp(layer, "Layer 1") == 0 ? 1 : 0;
  read_byte(&d.district_index, record, "district_index", problems);
  read_images(d, record, storage, problems);
}

// Appends the district at the end of the ring.
void ring_append(territory_info& t, district_info* d) {
  if (!t.districts) {
    // A lone district is its own neighbour on both sides. The walks rely on the ring being closed:
    // they start at `districts` and stop when they come back to it.
    t.districts = d->next = d->previous = d;
    return;
  }
  district_info* head = t.districts;
  // The head's `previous` is the tail, so appending needs no walk. With A and B in the ring, C
  // gets next A and previous B, then B's next and A's previous become C. The head's `previous`
  // must be overwritten last, since the two lines before it still need the old tail.
  d->next = head;
  d->previous = head->previous;
  head->previous->next = d;
  head->previous = d;
}

template <uint32_t N>
bool territory_read(territory_name_table<N>& table, const xml_node* record, const territory_storage& storage,
                    table_problems& problems) {
  const char* name = table_text(record, "Name");
  const xml_node* districts = xtbl_find(record, "Districts");
  // A record without a name or a "Districts" element is passed over without a note and counts as
  // read.
  if (!name || !districts) return true;
  uint32_t slot = table.find_slot(name);
  // A name already in the table reuses its slot: the tech levels start again from their defaults,
  // the masks are replaced, and the new districts join the ring already there.
  if (slot == table.NONE) slot = table.insert(name, territory_info{});
  if (slot == table.NONE) {
    msg_set("The territory table is full (%u territories); \"%s\" is not read.", N, name);
    return false;
  }
  territory_info& t = table.value(slot);
  // Points at the table's own key rather than the record's text, which does not outlive the parsed
  // file.
  t.name = table.key(slot);
  t.tech_level = 0.0f;
  t.tech_level_max = 5.0f;
  table_optional_float(&t.tech_level, record, "Tech_level", problems);
  table_optional_float(&t.tech_level_max, record, "Tech_level_max", problems);
  const xml_node* streaming = xtbl_find(record, "StreamingParams");
  // A mask without room ends this territory before its index and districts are read; read_all then
  // notes the record and goes on with the next one.
  if (!read_mask(xtbl_find(streaming, "VerticalMask"), storage, &t.vertical_mask, &t.vertical_mask_count, problems) ||
      !read_mask(xtbl_find(streaming, "HorizMask"), storage, &t.horizontal_mask, &t.horizontal_mask_count, problems))
    return false;
  read_byte(&t.territory_index, record, "territory_index", problems);
  for (const xml_node* element = xml_find_child(districts, "District"); element;
       element = xml_find_next(districts, element, "District")) {
    const char* district_name = table_text(element, "Name");
    if (!district_name) continue;
    void* memory = storage.records->allocate(sizeof(district_info), alignof(district_info));
    if (!memory) {
      msg_set("No room for the district \"%s\"", district_name);
      return false;
    }
    const char* kept = intern(storage.names, district_name, element, problems);
    // A district without an interned name never enters the ring, so each district in it has a
    // name.
    if (!kept) continue;
    // Built in place in pool memory, so it must not be deleted. Fields that the record leaves out
    // keep what this construction gives them, because district_read writes only what it finds for
    // most numbers.
    auto* d = new (memory) district_info();
    d->name = kept;
    ring_append(t, d);
    district_read(*d, element, storage, problems);
  }
  return true;
}

template <uint32_t N>
bool read_all(territory_name_table<N>& table, const xml_node* parsed, const territory_storage& storage,
              table_problems& problems) {
  for (const xml_node* record = xml_find_child(parsed, "Territory"); record;
       record = xml_find_next(parsed, record, "Territory")) {
    // A failed territory is noted and the loop goes on, so the answer is true even then; the
    // failures are found in `problems`.
    if (!territory_read(table, record, storage, problems)) problems.note(record);
  }
  return true;
}

// Bucket-order iteration over one table.
template <uint32_t N>
const territory_info* first_in(const territory_name_table<N>& table, uint32_t bucket) {
  // The starting bucket is a parameter so that next_in can go on from the bucket after its own; a
  // start of N or more gives null.
  for (; bucket < N; ++bucket)
    if (uint32_t slot = table.bucket_head(bucket); slot != table.NONE) return &table.value(slot);
  return nullptr;
}

template <uint32_t N>
const territory_info* next_in(const territory_name_table<N>& table, const territory_info* territory) {
  // Only a pointer to one of this table's slots can be followed. Null, or a territory of the other
  // table, ends the walk.
  if (!territory || territory < &table.value(0) || territory > &table.value(N - 1)) return nullptr;
  auto slot = static_cast<uint32_t>(territory - &table.value(0));
  // The rest of the chain comes first, then the head of the next filled bucket. If bucket 3 chains
  // slots 7 and 2, slot 7 leads to 2, and 2 leads to the first head found from bucket 4 on.
  if (uint32_t next = table.next_link(slot); next != table.NONE) return &table.value(next);
  return first_in(table, table.bucket_of(table.key(slot)) + 1);
}

template <uint32_t N>
const territory_info* find_in(const territory_name_table<N>& table, const char* name) {
  uint32_t slot = name ? table.find_slot(name) : table.NONE;
  return slot == table.NONE ? nullptr : &table.value(slot);
}

template <uint32_t N>
const district_info* district_in(const territory_name_table<N>& table, int territory_index, int district_index) {
  for (uint32_t slot = table.first(); slot != table.NONE; slot = table.next(slot)) {
    const territory_info& t = table.value(slot);
    // A territory without districts must be skipped here, because the loop below reads a district
    // before it tests for the end.
    if (t.territory_index != territory_index || !t.districts) continue;
    const district_info* d = t.districts;
    do {
      if (d->district_index == district_index) return d;
      d = d->next;
    } while (d != t.districts);
  }
  return nullptr;
}

// Each table has its own flag, set once its source has been opened and read, even when single
// records were noted as bad.
struct territory_state {
  territory_name_table<TERRITORY_SLOTS> main;
  territory_name_table<TERRITORY_PACKAGE_SLOTS> dlc;
  bool main_loaded = false;
  bool dlc_loaded = false;
};

territory_state& state() {
  static territory_state instance;
  return instance;
}

string_pool* pool_of(world_string_pool_id id) { return &world_string_pool(id); }

// Opens the file or the text; null, with `missing` true, when a package file does not exist.
xml_node* open_table(int package, const char* text, char* label, size_t size, bool* missing) {
  *missing = false;
  // Text from the caller takes the place of a file, and the label then serves only to name the
  // source in notes.
  if (text) {
    str_ncopy(label, package < 0 ? FILE_NAME : "package territories", size);
    return xtbl_open_text(text);
  }
  if (package < 0) {
    str_ncopy(label, FILE_NAME, size);
    return xtbl_open(FILE_NAME);
  }
  // The package's file name is written into the label, which then serves for the existence test,
  // the opening and the notes. A name that cannot be made is a failure, not a missing file.
  if (!xtbl_dlc_file_name(label, size, package, FILE_NAME)) return nullptr;
  *missing = !cf_file_exists(label);
  return *missing ? nullptr : xtbl_open(label);
}

template <uint32_t N>
bool load_into(territory_name_table<N>& table, int package, const char* text, bool* loaded) {
  mempool_base* records = static_memory_pool();
  if (!records) {
    msg_set("The static memory pool is not made yet");
    return false;
  }
  char label[CF_NAME_SIZE];
  bool missing = false;
  xml_node* parsed = open_table(package, text, label, sizeof label, &missing);
  // A package without a territories file is a success with nothing loaded: the answer is true but
  // the loaded flag stays false, so a later call looks again. Any other failure to open answers
  // false.
  if (!parsed) return missing;
  territory_storage storage{records, pool_of(WORLD_STRINGS_DISTRICT_NAMES), pool_of(WORLD_STRINGS_DISTRICT_THUMBNAILS),
                            pool_of(WORLD_STRINGS_DISTRICT_RADIO_LINES)};
  table_problems problems{"territory table", label};
  bool ok = read_all(table, parsed, storage, problems);
  // The tree can go now, since what was kept has been copied, hashed or interned into the table
  // and the pools.
  xtbl_close(parsed);
  *loaded = true;
  return ok;
}

bool territory_check(const xml_node* parsed, const char* label) {
  // The check runs the same reader as a real load, but into scratch storage of its own, so the
  // loaded territories are not touched. The buffers are static because a megabyte is too much for
  // many stacks. Every call uses them again, so calls must not overlap.
  static uint8_t buffer[1 << 20];
  static char texts[3][4096];
  static territory_name_table<TERRITORY_SLOTS> table;
  mempool records(buffer, sizeof buffer, "territory check", 8);
  string_pool names, thumbnails, radio;
  names.attach(texts[0], sizeof texts[0], "check district names");
  thumbnails.attach(texts[1], sizeof texts[1], "check thumbnails");
  radio.attach(texts[2], sizeof texts[2], "check radio lines");
  table.clear();
  table_problems problems{"territory table", label};
  if (!read_all(table, parsed, {&records, &names, &thumbnails, &radio}, problems)) return false;
  return problems.report();
}

}  // namespace

uint16_t territory_zone_word(const char* text, const xml_node* node, table_problems& problems) {
  int32_t n = 0;
  if (!xtbl_parse_int(text, &n)) {
    problems.note(node);
    return 0;
  }
  if (n < 0 || n / 100 > 15 || n % 100 > 15) {
    msg_set("The zone \"%s\" is not a column and row of 00 to 15.", text);
    problems.note(node);
  }
  // The column goes into bits 12 to 15 and the row into bits 8 to 11: "1207" gives column 12 and
  // row 7, so 0xc7 and then 0xc700. A zone out of range has been noted but still yields a word,
  // masked to fit: 1620 becomes 0x0400.
  return static_cast<uint16_t>((((n / 100) << 4 | ((n % 100) & 15)) & 0xff) << 8);
}

// Fills the caller's table and storage without touching the loaded state. There are two overloads
// because the slot count is part of the table's type.
bool territories_read(territory_name_table<TERRITORY_SLOTS>& table, const xml_node* parsed,
                      const territory_storage& storage, table_problems& problems) {
  return read_all(table, parsed, storage, problems);
}

bool territories_read(territory_name_table<TERRITORY_PACKAGE_SLOTS>& table, const xml_node* parsed,
                      const territory_storage& storage, table_problems& problems) {
  return read_all(table, parsed, storage, problems);
}

bool territories_load(int package, const char* text) {
  territory_state& s = state();
  if (package < 0) {
    if (s.main_loaded) return true;
    // The pools are emptied only after the loaded test. Resetting them under a loaded table would
    // leave its districts pointing at texts that later strings overwrite.
    for (world_string_pool_id id :
         {WORLD_STRINGS_DISTRICT_NAMES, WORLD_STRINGS_DISTRICT_THUMBNAILS, WORLD_STRINGS_DISTRICT_RADIO_LINES})
      pool_of(id)->reset();
    return load_into(s.main, package, text, &s.main_loaded);
  }
  // The package's strings are stacked on the game's in the same pools, and loading the game's
  // table afterwards would reset the pools beneath them.
  if (!s.main_loaded) {
    msg_set("The territories of package %d cannot load before the game's", package);
    return false;
  }
  if (s.dlc_loaded) return true;
  // Marks the end of the game's strings just before the package adds its own, so that
  // territories_unload_dlc can drop the one and keep the other.
  for (world_string_pool_id id :
       {WORLD_STRINGS_DISTRICT_NAMES, WORLD_STRINGS_DISTRICT_THUMBNAILS, WORLD_STRINGS_DISTRICT_RADIO_LINES})
    pool_of(id)->get_mark();
  return load_into(s.dlc, package, text, &s.dlc_loaded);
}

void territories_unload_dlc() {
  territory_state& s = state();
  // Only the string pools are wound back; the package's districts and zone words stay in the
  // static memory pool. Pointers to package territories must not be used after this.
  for (world_string_pool_id id :
       {WORLD_STRINGS_DISTRICT_NAMES, WORLD_STRINGS_DISTRICT_THUMBNAILS, WORLD_STRINGS_DISTRICT_RADIO_LINES})
    pool_of(id)->release_to_saved_mark();
  s.dlc.clear();
  s.dlc_loaded = false;
}

// Both tables are emptied along with the pools, because their districts refer to the pooled texts.
// Territory and district pointers given out earlier are no longer valid.
void territories_reset() {
  territory_state& s = state();
  s.main.clear();
  s.dlc.clear();
  s.main_loaded = s.dlc_loaded = false;
  for (world_string_pool_id id :
       {WORLD_STRINGS_DISTRICT_NAMES, WORLD_STRINGS_DISTRICT_THUMBNAILS, WORLD_STRINGS_DISTRICT_RADIO_LINES})
    pool_of(id)->reset();
}

const territory_info* territory_from_name(const char* name) {
  // The game's table is asked first, so a package territory of the same name is not reached
  // through this look-up.
  if (const territory_info* found = find_in(state().main, name)) return found;
  return find_in(state().dlc, name);
}

const territory_info* territory_first() { return first_in(state().main, 0); }
const territory_info* territory_next(const territory_info* territory) { return next_in(state().main, territory); }
const territory_info* territory_dlc_first() { return first_in(state().dlc, 0); }
const territory_info* territory_dlc_next(const territory_info* territory) { return next_in(state().dlc, territory); }

const district_info* district_find(int territory_index, int district_index) {
  // Zero never matches, so a territory or district whose index is 0 cannot be found this way.
  if (territory_index == 0 || district_index == 0) return nullptr;
  if (const district_info* found = district_in(state().main, territory_index, district_index)) return found;
  return district_in(state().dlc, territory_index, district_index);
}

const district_info* territory_district_at_zone(const territory_info* territory, uint16_t zone_word) {
  if (!territory || !territory->districts) return nullptr;
  const district_info* d = territory->districts;
  do {
    // The ring keeps table order, so when two districts list the same zone the earlier one is
    // returned.
    for (int i = 0; i < d->grid_item_count; ++i)
      if ((d->grid_items[i] & 0xffff) == zone_word) return d;
    d = d->next;
  } while (d != territory->districts);
  return nullptr;
}

bool territories_check_register() { return table_check_register(FILE_NAME, territory_check); }
