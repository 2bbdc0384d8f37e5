/*
 * Holds the tables through which animation files are named and loaded: action rows, loaders by
 * file extension, name checksums of preloaded files and the indices of the standard markers. They
 * share one static state, filled in stages: the init clears the rows and makes sure an "anim"
 * extension row exists, then a table load walks the XML, marks each file to preload and hands its
 * path to the loader of its extension. Action rows are added separately and sorted at the first
 * search after a change. Marker indices read as -1 until the names are resolved.
 */
#include "characters/anim/anim_files_table.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "base/cfile.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/path.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_table_strings.h"

// The position in this list is the number that anim_standard_marker takes, so 6 is "critical end";
// reordering the names changes what existing numbers mean.
const char* const ANIM_STANDARD_MARKER_NAMES[ANIM_STANDARD_MARKER_COUNT] = {
    "start combo",    "no interrupt",       "left-foot",
    "right-foot",     "left-foot release",  "right-foot release",
    "critical end",   "combo window start", "combo window end",
    "impact start",   "unlock ai",          "secondary impact",
    "impact end",     "release movement",   "warning shot",
    "ragdoll start",  "ragdoll stop",       "tag start",
    "tag end",        "enable spinebend",   "camera",
    "relative space", "reload give ammo",   "door start",
    "door end",       "door close start",   "door close end",
    "gravity start"};

namespace {

constexpr const char* FILES_TABLE = "anim_files.xtbl";
constexpr const char* TREES_TABLE = "anim_blend_trees.xtbl";

// The name is stored without its leading dot. A null loader is valid: the extension is known, but
// preloading its files does nothing.
struct extension_row {
  char name[ANIM_EXTENSION_SIZE];
  anim_file_loader loader;
};

struct files_state {
  anim_action_info rows[ANIM_ACTION_ROWS_MAX];
  int row_count = 0;
  // Rows ordered by the folded first character of their name, for the search by name.
  uint16_t sorted[ANIM_ACTION_ROWS_MAX];
  bool sorted_valid = false;
  extension_row extensions[ANIM_EXTENSIONS_MAX];
  int extension_count = 0;
  int standard_markers[ANIM_STANDARD_MARKER_COUNT];
  // name_crc of the stems of the files marked "Preload" (the vehicle containers leave them out).
  uint32_t preloaded[ANIM_ACTION_ROWS_MAX];
  int preloaded_count = 0;
  int standard_marker_count = 0;
  bool ready = false;
};

// Built at the first call, so a registration made during another file's static initialisation
// already finds it constructed.
files_state& state() {
  static files_state instance;
  return instance;
}

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

const char* skip_dot(const char* extension) { return extension && extension[0] == '.' ? extension + 1 : extension; }

// The length of the path without its extension (the last '.' after the last separator).
size_t stem_length(const char* path) {
  const char* extension = path_get_extension(path);
  return extension[0] ? static_cast<size_t>(extension - path) : strlen(path);
}

void sort_rows(files_state& s) {
  for (int i = 0; i < s.row_count; ++i) s.sorted[i] = static_cast<uint16_t>(i);
  // The sort must be stable: rows with the same first character stay in index order, so of two
  // rows with the same name the search returns the one added first.
  std::stable_sort(s.sorted, s.sorted + s.row_count,
                   [&s](uint16_t a, uint16_t b) { return fold(s.rows[a].name[0]) < fold(s.rows[b].name[0]); });
  s.sorted_valid = true;
}

// The reason goes to the message buffer only: the table reader that asked notes it with its file
// and line.
void report_missing(const char* path) {
  msg_set(
      "One of the animation set files (male.xtbl, player.xtbl, etc.) is inconsistent with anim_files.xtbl; the "
      "latter is missing animation file '%s'.",
      path);
}

// Preloads one row: "Preload" must be "True" (any case); an ".animx" name loads as ".anim". False,
// with the loader's reason, when the row's file could not be loaded.
bool preload_row(const xml_node* row, const xml_node* filename) {
  const char* path = xml_get_text(filename);
  const char* preload = xtbl_get_text(row, "Preload");
  if (!path || !preload || strcasecmp(preload, "True") != 0) return true;
  char name[ANIM_ROW_NAME_MAX + 16];
  if (strlen(path) >= sizeof name) return true;
  str_ncopy(name, path, sizeof name);
  // Marked before loading, so the mark stays even if the loader fails. The checksum leaves out the
  // extension, so marking ahead of the ".animx" change below makes no difference.
  anim_file_mark_preloaded(name);
  const char* extension = path_get_extension(name);
  if (strcasecmp(extension, ".animx") == 0) name[strlen(name) - 1] = 0;
  // An unregistered extension gives row -1, which anim_ext_loader turns into a null loader; the
  // row then counts as success.
  int row_index = anim_ext_find(path_get_extension(name));
  anim_file_loader loader = anim_ext_loader(row_index);
  return !loader || loader(name);
}

// The depth-first walk: every element with "Filename" children is a row, once per child. Every row
// is tried; false when one failed (the message names the last that did).
bool walk(const xml_node* element, int depth) {
  if (!element || depth > XML_MAX_DEPTH) return true;
  // The call stands left of "&& ok" in both loops, because the other order would stop trying rows
  // after the first failure.
  bool ok = true;
  for (const xml_node* filename = xml_find_child(element, "Filename"); filename;
       filename = xml_find_next(element, filename, "Filename"))
    ok = preload_row(element, filename) && ok;
  for (const xml_node* child = element->child; child; child = child->next) ok = walk(child, depth + 1) && ok;
  return ok;
}

// Reads one table; a missing one is skipped, a damaged one or one naming a preloaded file that could
// not be loaded gives false (its reason logged and left in the message buffer).
bool preload_table(const char* name, int package) {
  // The label serves the existence check alone; the open calls build their own name from the
  // package and the table. A negative package means the base table.
  char label[256];
  if (package >= 0 ? !xtbl_dlc_file_name(label, sizeof label, package, name) : !str_ncopy(label, name, sizeof label))
    return false;
  if (!cf_file_exists(label)) return true;
  xml_node* table = package >= 0 ? xtbl_open_dlc(package, name) : xtbl_open(name);
  if (!table) {
    debug_printf("%s\n", thread_scratch_text());
    return false;
  }
  // The result is held in a variable so that the table is closed on failure too.
  const bool preloaded = anim_files_preload(table);
  xtbl_close(table);
  return preloaded;
}

}  // namespace

void anim_tables_init() {
  files_state& s = state();
  anim_action_rows_clear();
  // Registering over an existing row would replace its loader with null, so a loader installed
  // before this call is kept.
  if (anim_ext_find("anim") < 0) anim_ext_register("anim", nullptr);
  s.ready = true;
}

bool anim_tables_ready() { return state().ready; }

bool anim_tables_load(int package) {
  // The package number applies to the files table alone; the trees table is read from the base
  // data whatever the package.
  if (preload_table(FILES_TABLE, package)) return preload_table(TREES_TABLE, -1);
  // The trees still load; the first failure's reason is the one kept.
  char reason[THREAD_MESSAGE_SIZE];
  str_ncopy(reason, thread_scratch_text(), sizeof reason);
  preload_table(TREES_TABLE, -1);
  // Passed through "%s" because the reason can contain a file name with a percent sign.
  msg_set("%s", reason);
  return false;
}

bool anim_files_preload(const xml_node* table) { return walk(table, 0); }

namespace {

uint32_t stem_crc(const char* path) {
  char stem[ANIM_ROW_NAME_MAX + 16];
  if (!path_strip_extension(stem, sizeof stem, path)) return 0;
  return name_crc(stem);
}

}  // namespace

// A path already marked returns true without taking another entry, so repeated table loads don't
// fill the list.
bool anim_file_mark_preloaded(const char* path) {
  files_state& s = state();
  if (anim_file_is_preloaded(path)) return true;
  if (s.preloaded_count == ANIM_ACTION_ROWS_MAX) {
    msg_set("more than %d animation files are marked \"Preload\"; \"%s\" is not marked.", ANIM_ACTION_ROWS_MAX, path);
    debug_printf("%s\n", thread_message_buffer());
    return false;
  }
  s.preloaded[s.preloaded_count++] = stem_crc(path);
  return true;
}

bool anim_file_is_preloaded(const char* path) {
  if (!path) return false;
  const files_state& s = state();
  uint32_t crc = stem_crc(path);
  for (int i = 0; i < s.preloaded_count; ++i)
    if (s.preloaded[i] == crc) return true;
  return false;
}

// The marks have their own lifetime: neither anim_tables_init nor anim_action_rows_clear drops
// them.
void anim_files_preloaded_clear() { state().preloaded_count = 0; }

bool anim_ext_register(const char* extension, anim_file_loader loader) {
  files_state& s = state();
  extension = skip_dot(extension);
  if (!extension || !extension[0] || strlen(extension) >= ANIM_EXTENSION_SIZE) {
    msg_set("The animation file extension \"%s\" is empty or too long", extension ? extension : "(null)");
    return false;
  }
  // A known extension keeps its row number and takes the new loader, even a null one.
  if (int row = anim_ext_find(extension); row >= 0) {
    s.extensions[row].loader = loader;
    return true;
  }
  if (s.extension_count == ANIM_EXTENSIONS_MAX) {
    msg_set("The animation extension table is full (%d rows); \"%s\" is not added.", ANIM_EXTENSIONS_MAX, extension);
    return false;
  }
  extension_row& row = s.extensions[s.extension_count++];
  str_ncopy(row.name, extension, sizeof row.name);
  row.loader = loader;
  return true;
}

// Case and a leading dot don't matter: ".ANIM" finds the row "anim".
int anim_ext_find(const char* extension) {
  files_state& s = state();
  extension = skip_dot(extension);
  if (!extension) return -1;
  for (int i = 0; i < s.extension_count; ++i)
    if (strcasecmp(s.extensions[i].name, extension) == 0) return i;
  return -1;
}

anim_file_loader anim_ext_loader(int row) {
  files_state& s = state();
  return row >= 0 && row < s.extension_count ? s.extensions[row].loader : nullptr;
}

void anim_ext_clear() { state().extension_count = 0; }

// Adding "walk.anim_pc" stores the name "walk.anim" and the checksum of "walk". Duplicates aren't
// looked for, so the same path added twice makes two rows.
int anim_action_row_add(const char* path) {
  files_state& s = state();
  if (!path || !path[0]) {
    msg_set("An animation file row has no file name");
    return -1;
  }
  if (s.row_count == ANIM_ACTION_ROWS_MAX) {
    msg_set("The animation action table is full (%d rows); \"%s\" is not read.", ANIM_ACTION_ROWS_MAX, path);
    return -1;
  }
  size_t stem = stem_length(path);
  if (stem > ANIM_ROW_NAME_MAX) {
    msg_set("The animation file name \"%s\" is longer than %d characters", path, ANIM_ROW_NAME_MAX);
    return -1;
  }
  char name[ANIM_ROW_NAME_MAX + 8];
  memcpy(name, path, stem);
  // Six bytes: the five of ".anim" and the terminator.
  memcpy(name + stem, ".anim", 6);
  const char* kept = anim_table_strings().intern(name);
  if (!kept) {
    msg_set("The animation tables' string pool is full; \"%s\" is not read.", path);
    return -1;
  }
  // Cut back to the stem, since the search computes its checksum without the extension; both sides
  // must use the same form.
  name[stem] = 0;
  anim_action_info& row = s.rows[s.row_count];
  // Clearing the rows resets just the count, so a reused entry can still hold the values of an
  // earlier row.
  row = anim_action_info{};
  row.name = kept;
  row.name_crc = name_crc(name);
  s.sorted_valid = false;
  return s.row_count++;
}

int anim_action_row_count() { return state().row_count; }

void anim_action_rows_clear() {
  files_state& s = state();
  s.row_count = 0;
  s.sorted_valid = false;
}

// Rows don't move when others are added, but after a clear the same address is reused for a
// different animation.
anim_action_info* anim_action_row(int row) {
  files_state& s = state();
  return row >= 0 && row < s.row_count ? &s.rows[row] : nullptr;
}

const anim_action_info* anim_action_info_get(int id) { return anim_action_row(id); }

int anim_action_row_find(const char* path) {
  files_state& s = state();
  if (!path) return -1;
  size_t stem = stem_length(path);
  if (stem == 0 || stem > ANIM_ROW_NAME_MAX) {
    report_missing(path);
    return -1;
  }
  char name[ANIM_ROW_NAME_MAX + 1];
  memcpy(name, path, stem);
  name[stem] = 0;
  // Adding a row only marks the order as stale, so a long run of additions costs one sort here.
  if (!s.sorted_valid) sort_rows(s);
  uint32_t sum = name_crc(name);
  char first = fold(name[0]);
  int low = 0;
  int high = s.row_count;
  // Finds the first row whose first character is not below the wanted one. With a, c, c, f and
  // "c", high goes 4, 2, 1, then low becomes 1, the first c.
  while (low < high) {
    int middle = (low + high) / 2;
    if (fold(s.rows[s.sorted[middle]].name[0]) < first)
      low = middle + 1;
    else
      high = middle;
  }
  for (int i = low; i < s.row_count && fold(s.rows[s.sorted[i]].name[0]) == first; ++i) {
    const anim_action_info& row = s.rows[s.sorted[i]];
    // The checksum rejects most rows cheaply and the text comparison confirms the match. The dot
    // test demands that the stem ends there, so "walk" can't match "walk_fast.anim".
    if (row.name_crc == sum && strncasecmp(row.name, name, stem) == 0 && row.name[stem] == '.') return s.sorted[i];
  }
  report_missing(path);
  return -1;
}

// A failed search gives -1, for which anim_action_row returns null; the reason stays in the
// message buffer.
const anim_action_info* anim_action_info_find(const char* path) { return anim_action_row(anim_action_row_find(path)); }

// Stores the lookup results as they are now, so it has to run again if the marker names change
// later.
void anim_marker_names_resolve() {
  files_state& s = state();
  for (int i = 0; i < ANIM_STANDARD_MARKER_COUNT; ++i)
    s.standard_markers[i] = anim_marker_name_find(ANIM_STANDARD_MARKER_NAMES[i]);
  s.standard_marker_count = ANIM_STANDARD_MARKER_COUNT;
}

int anim_standard_marker(int which) {
  files_state& s = state();
  return which >= 0 && which < s.standard_marker_count ? s.standard_markers[which] : -1;
}

// Zero before the names are resolved, then the full list length, whether or not each name was
// found.
int anim_standard_marker_count() { return state().standard_marker_count; }
