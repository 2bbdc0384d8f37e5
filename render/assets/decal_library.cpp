/*
 * Reads decal rows from a table into a fixed array, with a hash table from name to row index, and
 * gives each row a stream container for its material. Init registers the category callbacks first,
 * then reads the rows, then loads the shared textures. Containers are matched to rows by name: the
 * callbacks fill in or drop a row's material as its container comes and goes. Requests built from
 * a row carry a material handle only while that material is loaded.
 */
#include "render/assets/decal_library.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/stream2.h"
#include "app/stream2_package.h"
#include "app/table_check.h"
#include "base/bitmap.h"
#include "base/hash.h"
#include "base/hash_table.h"
#include "base/message.h"
#include "base/path.h"
#include "base/xtbl.h"
#include "render/assets/material_library.h"
#include "render/scene/decal_request.h"

namespace {

constexpr const char* TABLE_FILE = "decal_info.xtbl";
// The texture container of every decal's textures, and its file when no package set holds it.
constexpr const char* TEXTURE_CONTAINER = "decal_containers";
constexpr const char* TEXTURE_CONTAINER_FILE = "build\\pc\\cache\\decal_containers.cpeg_pc";
using decal_table = str_data_hash_table<uint8_t, DECAL_INFO_CAPACITY, DECAL_NAME_SIZE>;

decal_info g_rows[DECAL_INFO_CAPACITY];
// Runs parallel to g_rows: true where the library itself holds a container reference that
// decal_library_clear must give back.
bool g_holds_reference[DECAL_INFO_CAPACITY];
int g_count = 0;
decal_table g_table;
bool g_initialised = false;

// Returns false so that a caller can report and refuse a row in one statement.
bool refuse_row(const char* what, const char* name) {
  msg_set("%s: decal %s: %s", TABLE_FILE, name, what);
  return false;
}

// A copy of the child's text into `out`; false with a reason when missing or too long.
bool read_name(char* out, size_t size, const xml_node* element, const char* field) {
  const char* text = xtbl_get_required_text(element, field);
  if (!text) return false;
  if (strlen(text) >= size) return refuse_row("name longer than 63 characters", text);
  snprintf(out, size, "%s", text);
  return true;
}

// The decal's container holding its material file; null (with a warning) when it cannot be made.
// Preloaded containers are loaded and kept; the others are left for the effects code to load.
stream2_container* make_container(decal_info& row, int index) {
  const bool preload = row.flags & DECAL_FLAG_PRELOAD;
  stream2_container* c = nullptr;
  // The container is finished only if both the container and its material file were accepted by
  // the package set.
  if (package_set_load_container(row.name, preload ? DECAL_PRELOAD_CATEGORY : DECAL_CATEGORY) &&
      package_set_load_list(row.material_file_name, MATERIAL_STREAM_TYPE, preload)) {
    c = package_set_container_end(true, false);
  }
  if (!c) {
    debug_printf("*** Warning: decal %s has no container: %s ***\n", row.name, thread_scratch_text());
    return nullptr;
  }
  if (!preload) {
    stream2_container_release(c);
    return c;
  }
  // This reference is kept even if the wait fails, and lasts until decal_library_clear.
  g_holds_reference[index] = true;
  if (stream2_container_wait(c)) stream2_container_release(c);  // the wait's own reference
  return c;
}

// Builds the row in a local and stores it only once each field has been read and the name
// accepted, so a refused row leaves the array and count unchanged.
bool read_row(const xml_node* element, bool containers) {
  if (g_count >= DECAL_INFO_CAPACITY) {
    msg_set("%s holds more than %d decal rows; the rest are not read", TABLE_FILE, DECAL_INFO_CAPACITY);
    return false;
  }
  decal_info row;
  if (!read_name(row.name, sizeof row.name, element, "Name")) return false;
  const xml_node* material = xtbl_get_required(element, "Material");
  const char* file = material ? xtbl_get_filename(material) : nullptr;
  if (!file) return refuse_row("no material Filename", row.name);
  if (!path_set_extension(row.material_file_name, sizeof row.material_file_name, file, "mat_pc", false))
    return refuse_row("material file name longer than 63 characters", row.name);
  bool preload = false, double_sided = false;
  float slope_start = 0.0f, slope_end = 0.0f;
  if (!xtbl_read_bool(&preload, element, "Preload") || !xtbl_read_bool(&double_sided, element, "Double_sided") ||
      !xtbl_read_int(&row.life_time, element, "Life_Time") || !xtbl_read_int(&row.fade_time, element, "Fade_Time") ||
      !xtbl_read_float(&row.width, element, "Width") || !xtbl_read_float(&row.length, element, "Length") ||
      !xtbl_read_float(&row.depth, element, "Depth") ||
      !xtbl_read_float(&row.depth_fade_start, element, "Depth_Fade_Start") ||
      !xtbl_read_float(&row.depth_fade_end, element, "Depth_Fade_End") ||
      !xtbl_read_float(&slope_start, element, "Slope_Fade_Start") ||
      !xtbl_read_float(&slope_end, element, "Slope_Fade_End"))
    return false;
  // The table holds degrees, the row cosines. A wider angle gives a smaller number: 45 degrees
  // becomes about 0.707 and 60 degrees 0.5, so comparisons run the other way round from the table.
  row.slope_fade_start = cosf(slope_start * 0.017453f);
  row.slope_fade_end = cosf(slope_end * 0.017453f);
  if (double_sided) row.flags |= DECAL_FLAG_DOUBLE_SIDED;
  if (preload) row.flags |= DECAL_FLAG_PRELOAD;
  // The index is stored in a byte, so the capacity must not go above 256.
  if (g_table.insert(row.name, static_cast<uint8_t>(g_count)) == decal_table::NONE)
    return refuse_row("named twice", row.name);
  const int index = g_count++;
  g_rows[index] = row;
  // Comes after the row is named, counted and stored, because the loaded callback finds the row by
  // the container's name. Only the container field is assigned here, so a material the callback
  // sets during the wait is not overwritten.
  if (containers) g_rows[index].container = make_container(g_rows[index], index);
  return true;
}

// The slot must be in use, as its value is taken as a row index without a check.
const decal_info* row_at_slot(uint32_t slot) { return &g_rows[g_table.value(slot)]; }

// The first used slot from bucket `bucket` on, in chain order.
const decal_info* first_from_bucket(uint32_t bucket) {
  for (uint32_t b = bucket; b < DECAL_INFO_CAPACITY; ++b) {
    uint32_t slot = g_table.bucket_head(b);
    if (slot != decal_table::NONE) return row_at_slot(slot);
  }
  return nullptr;
}

}  // namespace

// The flag is set before any work, so a failed init is not repeated by the next call, which
// returns true; decal_library_clear makes a new attempt possible.
bool decal_library_init() {
  if (g_initialised) return true;
  g_initialised = true;
  stream_category_set_callbacks(DECAL_CATEGORY, decal_container_loaded, decal_container_unloaded);
  stream_category_set_callbacks(DECAL_PRELOAD_CATEGORY, decal_container_loaded, decal_container_unloaded);
  // Without the package set the rows are still read, only with no containers.
  const bool set_open = package_set_open(0, nullptr, "decal_containers", nullptr);
  if (!set_open) debug_printf("*** Warning: %s ***\n", thread_scratch_text());
  xml_node* table = xtbl_open(TABLE_FILE);
  bool ok = table && decal_info_read_table(table, set_open);
  // The table's reason is the one returned, named after the table; the texture load below writes
  // the message buffer again.
  char reason[256] = {};
  if (!ok) snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  if (table) xtbl_close(table);
  if (set_open) package_set_close();
  // missing: the decal textures the package set hands back; the decal textures always come from the
  // texture container file in the cache folder.
  if (!peg_is_registered(TEXTURE_CONTAINER) && !peg_load(TEXTURE_CONTAINER_FILE, nullptr, 0))
    debug_printf("*** Warning: no decal textures: %s ***\n", thread_scratch_text());
  // A reason that already names the table, such as those from refuse_row, is passed on unchanged;
  // others get the table's name in front.
  if (!ok && strstr(reason, TABLE_FILE)) msg_set("%s", reason);
  if (!ok && !strstr(reason, TABLE_FILE)) msg_set("%s: %s", TABLE_FILE, reason[0] ? reason : "does not read");
  return ok;
}

// Elements with other names are skipped, and case is ignored. The first refused row ends the read,
// but the rows before it stay in the library.
bool decal_info_read_table(const xml_node* table, bool containers) {
  for (const xml_node* e = table ? table->child : nullptr; e; e = e->next) {
    if (strcasecmp(e->name, "Decal_Info") != 0) continue;
    if (!read_row(e, containers)) return false;
  }
  return true;
}

// The check reads into the live library. Clearing first keeps loaded names from being refused as
// duplicates, and clearing afterwards leaves it empty, so it must not run while decals are in use.
// No containers are made.
bool decal_library_check_register() {
  return table_check_register(TABLE_FILE, [](const xml_node* table, const char*) {
    decal_library_clear();
    const bool ok = decal_info_read_table(table, false);
    decal_library_clear();
    return ok;
  });
}

// Adds to the rows already present; a name that is already loaded makes it fail.
bool decal_info_read_text(const char* text, bool containers) {
  xml_node* table = xtbl_open_text(text);
  if (!table) return false;
  bool ok = decal_info_read_table(table, containers);
  xtbl_close(table);
  return ok;
}

// References go back before the name table is emptied, so an unload callback that runs during a
// release can still find its row. Containers that are not preloaded are not released here, since
// make_container has already given up their reference.
void decal_library_clear() {
  for (int i = 0; i < g_count; ++i) {
    if (g_holds_reference[i] && g_rows[i].container) stream2_container_release(g_rows[i].container);
    g_holds_reference[i] = false;
    g_rows[i] = decal_info{};
  }
  g_count = 0;
  g_table.clear();
  if (g_initialised && peg_is_registered(TEXTURE_CONTAINER)) peg_release(TEXTURE_CONTAINER);
  g_initialised = false;
}

void decal_container_loaded(stream2_container* container) {
  int index = container ? decal_info_index(container->name) : -1;
  if (index < 0) return;
  decal_info& row = g_rows[index];
  // If the material is not found the flag stays off, and requests for this decal carry no
  // material.
  row.material = material_library_find(row.material_file_name, container);
  if (row.material) row.flags |= DECAL_FLAG_MATERIAL_LOADED;
}

// The pointer and the flag are dropped together, so no request can pick up a material whose
// container has gone.
void decal_container_unloaded(stream2_container* container) {
  int index = container ? decal_info_index(container->name) : -1;
  if (index < 0) return;
  g_rows[index].material = nullptr;
  g_rows[index].flags &= ~DECAL_FLAG_MATERIAL_LOADED;
}

int decal_info_count() { return g_count; }

const decal_info* decal_info_get(int index) { return index >= 0 && index < g_count ? &g_rows[index] : nullptr; }

int decal_info_index(const char* name) {
  const uint8_t* found = name ? g_table.find(name) : nullptr;
  return found ? *found : -1;
}

// Hashes each name in turn, so the cost grows with the number of rows; the first match in table
// order wins.
int decal_info_index_by_checksum(uint32_t checksum) {
  for (int i = 0; i < g_count; ++i)
    if (name_crc(g_rows[i].name) == checksum) return i;
  return -1;
}

// Starts a walk in hash order, not table order; decal_info_next continues it from the name of the
// last row. Null means the library is empty.
const decal_info* decal_info_first() { return first_from_bucket(0); }

const decal_info* decal_info_next(const char* name) {
  uint32_t slot = name ? g_table.find_slot(name) : decal_table::NONE;
  if (slot == decal_table::NONE) return nullptr;
  uint32_t next = g_table.next_link(slot);
  // Follows the chain, then looks for the next bucket in use. If bucket 3 holds A then B and
  // bucket 5 holds C, the walk goes A, B, C and then null. An unknown name also gives null.
  return next != decal_table::NONE ? row_at_slot(next) : first_from_bucket(g_table.bucket_of(name) + 1);
}

// A bad index leaves the request untouched, so the caller must not count on it having been filled.
void decal_request_from_info(int index, decal_request* request) {
  const decal_info* row = decal_info_get(index);
  if (!row || !request) return;
  request->kind = 0;
  request->lifetime_ms = row->life_time;
  request->fade_ms = row->fade_time;
  request->double_sided = row->flags & DECAL_FLAG_DOUBLE_SIDED;
  request->size_x = row->width;
  request->size_y = row->length;
  request->size_z = row->depth;
  request->depth_fade_start = row->depth_fade_start;
  request->depth_fade_end = row->depth_fade_end;
  request->slope_fade_start = row->slope_fade_start;
  request->slope_fade_end = row->slope_fade_end;
  // The first handle is read only when the set has one; otherwise the material is -1.
  const bool loaded = (row->flags & DECAL_FLAG_MATERIAL_LOADED) && row->material && row->material->set.count > 0;
  request->material = loaded ? static_cast<int32_t>(row->material->set.handles[0]) : -1;
}
