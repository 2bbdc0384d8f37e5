/*
 * Reads glare definitions from an XML table into a fixed array that the rest of the program looks
 * up by index, and keeps a separate ring of spare glare records. Loading the whole table, reading
 * a table already open and checking one all go through rows_read, which hands each element to
 * row_read and its helpers. glare_read_row instead appends a single row to the same array. The
 * spare ring is independent of the table and has to be built by glare_spare_list_reset before it
 * holds anything.
 */
#include "effects/glares.h"

#include "app/table_check.h"
#include "base/bitmap.h"
#include "base/message.h"
#include "base/xtbl.h"

namespace {

constexpr const char* TABLE_FILE = "glares.xtbl";
constexpr const char* TABLE_KIND = "glare table";
constexpr int FILE_NAME_SIZE = 128;

glare_info g_rows[GLARE_INFO_MAX];
// Only the rows below this count are valid; a reset leaves the old contents in the array.
int g_count = 0;
glare_spare g_spares[GLARE_SPARE_RECORDS];
glare_spare g_spare_ring;

// The bitmap named by the element's "Bitmap_File"/"Filename"; -1 when it names none.
int32_t bitmap_read(const xml_node* element) {
  const xml_node* file = xtbl_get_required(element, "Bitmap_File");
  char name[FILE_NAME_SIZE] = {};
  if (!file || !xtbl_read_string(name, sizeof name, file, "Filename")) return -1;
  return bitmap_find_or_create(name);
}

void color_read(glare_info* row, const xml_node* color) {
  const char* const channels[4] = {"R", "G", "B", "A"};
  for (int i = 0; i < 4; ++i) {
    int32_t value = 0;
    xtbl_read_int(&value, color, channels[i]);
    // For example 300 is stored as 44 and -1 as 255, with no clamping.
    row->light_color[i] = static_cast<uint8_t>(value & 0xff);  // the low byte is kept
  }
}

void radius_read(glare_info* row, const xml_node* radius) {
  if (xtbl_find(radius, "Fixed_Radius")) {
    // A "Fixed_Radius" without text is reported and reads 0.
    float value = 0.0f;
    if (!xtbl_read_float(&value, radius, "Fixed_Radius")) value = 0.0f;
    // A fixed radius is also the maximum, so 2.5 sets both fields to 2.5 and the variable settings
    // are not read.
    row->fixed_radius = row->max_radius = value;
    return;
  }
  row->fixed_radius = 0.0f;
  const xml_node* variable = xtbl_get_required(radius, "Variable_Radius");
  if (!variable) return;
  xtbl_try_read_float(&row->max_radius, variable, "Max");
  xtbl_try_read_float(&row->distance_factor, variable, "Distance_Factor");
  xtbl_try_read_float(&row->scale_factor, variable, "Scale_Factor");
  xtbl_try_read_float(&row->diminish_distance, variable, "Diminish_Distance");
}

void corona_read(glare_info* row, const xml_node* corona) {
  row->corona_bitmap = bitmap_read(corona);
  bool rear = false;
  if (xtbl_try_read_bool(&rear, corona, "Rear_View")) row->rear_view = rear ? 1 : 0;
  xtbl_try_read_float(&row->intensity, corona, "Intensity");
  if (const xml_node* radius = xtbl_get_required(corona, "Radius")) radius_read(row, radius);
}

void volumetric_read(glare_info* row, const xml_node* volumetric) {
  row->volumetric_bitmap = bitmap_read(volumetric);
  float cone = 0.0f;
  // The table gives the full angle and the row holds half of it: 90 is stored as 45. Without the
  // element the 180 set by row_read stays.
  if (xtbl_try_read_float(&cone, volumetric, "Cone_Angle")) row->cone_half_angle = cone * 0.5f;
  xtbl_try_read_float(&row->volumetric_height, volumetric, "Volumetric_Height");
  xtbl_try_read_float(&row->volumetric_length, volumetric, "Volumetric_Length");
  row->volumetric_scale = 1.0f;
}

// Reads one "Glare" element into `row`; false when a required element was missing.
bool row_read(glare_info* row, const xml_node* element) {
  *row = glare_info{};
  // Emptied first, because the result below also depends on the message text and one left by an
  // earlier row would count against this one.
  msg_clear();
  bool ok = xtbl_read_string(row->name, sizeof row->name, element, "Name");
  if (const xml_node* color = xtbl_get_required(element, "Light_Color")) {
    color_read(row, color);
  } else {
    ok = false;
  }
  if (const xml_node* corona = xtbl_get_required(element, "Corona_Bitmap")) {
    corona_read(row, corona);
  } else {
    ok = false;
  }
  // These defaults must come before volumetric_read, which overwrites them when the optional
  // element is present.
  row->cone_half_angle = 180.0f;
  row->volumetric_bitmap = -1;
  if (const xml_node* volumetric = xtbl_find(element, "Volumetric_Bitmap")) volumetric_read(row, volumetric);
  return ok && !*thread_scratch_text();
}

bool rows_read(glare_info* rows, int* count, const xml_node* table, const char* label) {
  table_problems problems{TABLE_KIND, label};
  *count = 0;
  int index = 0;
  for (const xml_node* e = xml_find_child(table, "Glare"); e; e = xml_find_next(table, e, "Glare"), ++index) {
    if (*count >= GLARE_INFO_MAX) {
      msg_set("the glare table holds %d rows; row %d and the rest are dropped", GLARE_INFO_MAX, index);
      problems.note(e);
      break;
    }
    // The count goes up before the row is read, so a row with problems is noted but keeps its slot
    // and later rows keep their indices.
    if (!row_read(&rows[(*count)++], e)) problems.note(e);
  }
  return problems.report();
}

bool check(const xml_node* table, const char* label) {
  // Checking fills its own array, so the loaded rows and their count stay untouched.
  static glare_info scratch[GLARE_INFO_MAX];
  int count = 0;
  return rows_read(scratch, &count, table, label);
}

}  // namespace

bool glare_table_load() {
  // Cleared before opening, so a failed or absent table leaves no rows from an earlier load.
  g_count = 0;
  xml_node* table = nullptr;
  if (!xtbl_open_optional(TABLE_FILE, &table)) return false;
  if (!table) return true;  // no glares
  // The result is not passed on: problems in rows do not make the load fail.
  rows_read(g_rows, &g_count, table, TABLE_FILE);
  xtbl_close(table);
  return true;
}

bool glare_table_read(const xml_node* table, const char* label) { return rows_read(g_rows, &g_count, table, label); }

// Appends one row after those present; false only when the array is full, since a row with
// problems is still kept.
bool glare_read_row(const xml_node* element) {
  if (g_count >= GLARE_INFO_MAX) {
    msg_set("the glare table holds %d rows", GLARE_INFO_MAX);
    return false;
  }
  row_read(&g_rows[g_count++], element);
  return true;
}

int glare_info_count() { return g_count; }

const glare_info* glare_info_from_index(int index) { return index >= 0 && index < g_count ? &g_rows[index] : nullptr; }

void glare_table_reset() { g_count = 0; }

void glare_spare_list_reset() {
  // The ring's head points at itself when empty, so linking needs no null tests. Each record then
  // goes in at the tail, giving array order, and a repeated call relinks every record wherever it
  // was.
  g_spare_ring.next = g_spare_ring.previous = &g_spare_ring;
  for (glare_spare& s : g_spares) {
    s.next = &g_spare_ring;
    s.previous = g_spare_ring.previous;
    g_spare_ring.previous->next = &s;
    g_spare_ring.previous = &s;
  }
}

int glare_spare_count() {
  // The links are null until the first glare_spare_list_reset, and walking them would fail.
  if (!g_spare_ring.next) return 0;
  int n = 0;
  for (const glare_spare* s = g_spare_ring.next; s != &g_spare_ring; s = s->next) ++n;
  return n;
}

bool glares_check_register() { return table_check_register(TABLE_FILE, check); }
