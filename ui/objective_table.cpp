/*
 * Holds the objectives in one fixed array whose first `count` rows are in use, and a row's index
 * identifies it in the other calls. Loading empties the array and appends the rows of both files
 * through one reader, which checks a record's texts before copying them. Later, activation sets
 * the HUD's objective line, and attaching or detaching objects changes a row's object list along
 * with the map icons. Removing a row shifts the later ones, so an index kept elsewhere must be
 * looked up again.
 */
#include "ui/objective_table.h"

#include <strings.h>

#include <cstring>

#include "app/gameflow.h"
#include "app/table_check.h"
#include "base/message.h"
#include "base/text.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "ui/hud_notices.h"
#include "ui/map_icons.h"

namespace {

constexpr const char* TABLE_KIND = "objective table";

struct objective_table {
  objective_row rows[OBJECTIVE_ROWS_MAX];
  int count = 0;
};
objective_table g_table;
objective_figures g_figures;

// What one file's records hold: the record's element and whether it names its display name.
struct file_layout {
  const char* record;
  bool display_name;
};
file_layout layout_of(objective_kind kind) {
  return kind == OBJECTIVE_MISSION ? file_layout{"Mission_Objective", true} : file_layout{"Objective", false};
}

// The public calls that take a row index check it here, so the -1 of a failed objective_find can
// be passed to them and does nothing.
objective_row* row_at(int32_t row) { return row >= 0 && row < g_table.count ? &g_table.rows[row] : nullptr; }

// The text without its "[" and "]".
void copy_without_brackets(char* out, size_t size, const char* text) {
  size_t at = 0;
  // Brackets take no room in the output, and the last byte is kept for the terminator: "Go to [the
  // tower]" becomes "Go to the tower".
  for (const char* c = text; *c && at + 1 < size; ++c)
    if (*c != '[' && *c != ']') out[at++] = *c;
  out[at] = 0;
}

// A text field of the record: null (with a reason) when it is missing or has no text.
const char* field_of(const xml_node* record, const char* field) {
  const char* text = xtbl_get_text(record, field);
  if (!text || !*text) msg_set("the record has no \"%s\"", field);
  return text && *text ? text : nullptr;
}

// The record's texts, or false with a reason: a field is missing.
struct record_texts {
  const char* name = nullptr;
  const char* description = nullptr;
  const char* display_name = nullptr;
};
bool texts_read(const xml_node* record, const file_layout& layout, record_texts* out) {
  out->name = field_of(record, "Name");
  if (!out->name) return false;
  out->description = field_of(record, "Description");
  if (!out->description) return false;
  // A general objective has no display name of its own and shows its name.
  out->display_name = layout.display_name ? field_of(record, "Display_Name") : out->name;
  return out->display_name != nullptr;
}

// Whether the table takes a row of these texts; false with the reason of its refusal.
bool row_acceptable(const record_texts& t) {
  if (g_table.count >= OBJECTIVE_ROWS_MAX) {
    msg_set("the table holds %d rows; \"%s\" is dropped", OBJECTIVE_ROWS_MAX, t.name);
    return false;
  }
  // Compared with rows of both kinds and in any case, so a mission objective cannot reuse a
  // general one's name.
  if (objective_find(t.name) >= 0) {
    msg_set("an objective named \"%s\" exists already", t.name);
    return false;
  }
  // The terminator needs a byte: 31 characters fit into the 32, 32 do not.
  if (std::strlen(t.name) >= OBJECTIVE_NAME_SIZE || std::strlen(t.display_name) >= OBJECTIVE_NAME_SIZE) {
    msg_set("the name or display name of \"%s\" has %d characters or more", t.name, OBJECTIVE_NAME_SIZE);
    return false;
  }
  // Measured with the brackets still in, so a text that fits only without them is refused too.
  if (std::strlen(t.description) >= OBJECTIVE_DESCRIPTION_SIZE) {
    msg_set("the description of \"%s\" has %d characters or more", t.name, OBJECTIVE_DESCRIPTION_SIZE);
    return false;
  }
  return true;
}

void row_append(const record_texts& t, objective_kind kind) {
  objective_row& row = g_table.rows[g_table.count++];
  // Emptying the table only sets the count to 0, so the slot may still hold an old row's flags and
  // objects.
  row = objective_row{};
  row.kind = kind;
  str_ncopy(row.name, t.name, sizeof row.name);
  copy_without_brackets(row.description, sizeof row.description, t.description);
  str_ncopy(row.display_name, t.display_name, sizeof row.display_name);
}

bool file_load(const char* file, objective_kind kind) {
  xml_node* table = nullptr;
  if (!xtbl_open_optional(file, &table)) return false;
  if (!table) return true;  // no rows of this kind
  // The result is not passed on: a refused record does not make the loading fail.
  objective_table_read(table, kind, file);
  xtbl_close(table);
  return true;
}

// The data tool reads a file into a table of its own, as the game reads it after the other file.
bool check(const xml_node* table, objective_kind kind, const char* label) {
  // Static because the texts of 256 rows alone take 80 KB, much for a stack. It is shared by both
  // checks, so they must not run at the same time.
  static objective_table kept;
  kept = g_table;
  // Starts from no rows, so names in the live table do not count as duplicates; the live table is
  // put back after the reading.
  g_table.count = 0;
  const bool ok = objective_table_read(table, kind, label);
  g_table = kept;
  return ok;
}
bool check_general(const xml_node* table, const char* label) { return check(table, OBJECTIVE_GENERAL, label); }
bool check_mission(const xml_node* table, const char* label) { return check(table, OBJECTIVE_MISSION, label); }

}  // namespace

bool objective_table_read(const xml_node* table, objective_kind kind, const char* label) {
  table_problems problems{TABLE_KIND, label};
  const file_layout layout = layout_of(kind);
  for (const xml_node* e = xml_find_child(table, layout.record); e; e = xml_find_next(table, e, layout.record)) {
    // Empties the message buffer so that a reason found below belongs to this record.
    msg_clear();
    record_texts texts;
    if (!texts_read(e, layout, &texts)) {
      // A record that lacks a field ends the file; the rows before it stay.
      problems.note(e);
      break;
    }
    // A refused row is noted and the reading goes on with the next record.
    if (row_acceptable(texts))
      row_append(texts, kind);
    else
      problems.note(e);
  }
  return problems.report();
}

bool objective_tables_load() {
  if (game_is_multiplayer()) return true;
  objective_table_clear();
  // General rows come first and so win a name that both files use. If the first file cannot be
  // parsed, the second is not read.
  return file_load(OBJECTIVES_FILE, OBJECTIVE_GENERAL) && file_load(MISSION_OBJECTIVES_FILE, OBJECTIVE_MISSION);
}

void objective_table_clear() { g_table.count = 0; }

// Only the table changes: the map icons and the HUD's objective line are not touched here.
void objective_reset_all() {
  for (int i = 0; i < g_table.count; ++i) {
    objective_row& row = g_table.rows[i];
    row.active = 0;
    row.complete = 0;
    row.object_count = 0;
  }
}

// Changes the table only; call objective_deactivate first when the row's map icons should go as
// well. With five rows, removing row 2 makes the old row 3 the new row 2.
void objective_remove_row(int32_t row) {
  if (!row_at(row)) return;
  for (int i = row; i + 1 < g_table.count; ++i) g_table.rows[i] = g_table.rows[i + 1];
  --g_table.count;
}

int objective_count() { return g_table.count; }

const objective_row* objective_at(int32_t row) { return row_at(row); }

int32_t objective_find(const char* name) {
  // A null name ends the loop before it starts and gives -1.
  for (int i = 0; name && i < g_table.count; ++i)
    if (strcasecmp(g_table.rows[i].name, name) == 0) return i;
  return -1;
}

int32_t objective_find_kind(const char* name, objective_kind kind) {
  const int32_t row = objective_find(name);
  // Reading refuses duplicate names across kinds, so testing the single match is enough.
  return row >= 0 && g_table.rows[row].kind == kind ? row : -1;
}

void objective_activate(int32_t row) {
  objective_row* r = row_at(row);
  if (!r) return;
  r->active = 1;
  hud_objective_text_set(r->display_name);
  // Counts calls, not rows: activating an active row again adds one more.
  ++g_figures.shown;
}

void objective_complete_set(int32_t row) {
  objective_row* r = row_at(row);
  if (!r) return;
  r->complete = 1;
  ++g_figures.completed;
}

void objective_deactivate(int32_t row) {
  objective_row* r = row_at(row);
  if (!r) return;
  for (int32_t i = r->object_count - 1; i >= 0; --i) map_icon_remove(r->objects[i]);
  r->object_count = 0;
  r->active = 0;
  hud_objective_text_set("");
}

void map_objective_icon_add(int32_t kind, int32_t row, object_handle object, bool priority) {
  objective_row* r = row_at(row);
  if (!r || object == OBJECT_HANDLE_NONE) return;
  // Clears the icon from both map lists and the object from this row, so both are added anew at
  // the end. Other rows that hold the object keep it.
  if (map_icon_find(object) || map_icon_find_priority(object)) objective_remove_object(row, object);
  map_icon_add(object, objective_icon_kind(kind), priority);
  // Still finds the object when it was listed but had no map icon, in which case the detaching
  // above was skipped.
  for (int32_t i = 0; i < r->object_count; ++i)
    if (r->objects[i] == object) return;
  if (r->object_count < OBJECTIVE_OBJECTS_MAX) r->objects[r->object_count++] = object;
}

// MINIMAL: the map subsystem: the icon kinds' flags of "minimap_icon_info.xtbl"; every kind 0..57
// counts as an objective icon kind.
int32_t objective_icon_kind(int32_t kind) {
  // Kind 12 stays 12, while -1 and 58 both become 40, so map_icon_add does not refuse the kind.
  return kind < 0 || kind >= MAP_ICON_KINDS ? MAP_ICON_MISSION_OBJECTIVE : kind;
}

void objective_remove_object(int32_t row, object_handle object) {
  objective_row* r = row_at(row);
  if (!r) return;
  int32_t kept = 0;
  for (int32_t i = 0; i < r->object_count; ++i)
    if (r->objects[i] != object) r->objects[kept++] = r->objects[i];
  r->object_count = kept;
  // Runs even when the row did not hold the object, so its icon goes in either case.
  map_icon_remove(object);
}

bool objective_has_object(object_handle object) {
  if (object == OBJECT_HANDLE_NONE) return false;
  for (int i = 0; i < g_table.count; ++i)
    for (int32_t j = 0; j < g_table.rows[i].object_count; ++j)
      if (g_table.rows[i].objects[j] == object) return true;
  return false;
}

const objective_figures& objective_figures_get() { return g_figures; }
void objective_figures_reset() { g_figures = objective_figures{}; }

bool objective_tables_check_register() {
  // The mission file's check is registered only if the first registration succeeded.
  return table_check_register(OBJECTIVES_FILE, check_general) &&
         table_check_register(MISSION_OBJECTIVES_FILE, check_mission);
}
