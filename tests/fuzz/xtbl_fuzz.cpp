// Data tables (".xtbl"): opened from text, read by the gameplay tables' own readers and the tweak
// table, and every record read field by field with the generic readers.
#include "app/difficulty.h"
#include "app/tweak.h"
#include "app/upgrades.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// One parsed table is given to the difficulty, upgrade and tweak readers in turn, and then each of
// its records to the generic field readers. None of them needs the text to be a table of its own
// kind, so fields that are absent or of the wrong type are met often. The table is closed after
// the last record, and the difficulty and upgrade state is reset for the next input.
bool g_flag;
float g_number;
int32_t g_count;
// The entries point at the globals above, so applying a table writes there.
const tweak_variable VARIABLES[] = {
    {"Repair_range", &g_number, TWEAK_FLOAT}, {"Cheats", &g_flag, TWEAK_BOOL}, {"Max_enemies", &g_count, TWEAK_INT}};

void read_record(const xml_node* record) {
  static const char* const names[] = {"ability", "weapon", "vehicle"};
  int32_t i;
  uint32_t u;
  float f, v[3], list[8];
  bool b;
  char text[32];
  // Four strings of 16 bytes in one block; the reader is given the first address, the stride and
  // the count.
  char strings[4][16];
  xtbl_read_int(&i, record, "Cost");
  xtbl_try_read_uint(&u, record, "Value");
  xtbl_read_float(&f, record, "Easy");
  xtbl_try_read_bool(&b, record, "Enabled");
  xtbl_read_vector(v, record, "Position");
  xtbl_read_string(text, sizeof text, record, "Name");
  xtbl_read_string_list(xtbl_find(record, "Levels"), &strings[0][0], sizeof strings[0], 4);
  // "Levels" is read a second time, now as numbers, so one list serves both readers.
  xtbl_read_float_list(list, 8, xtbl_find(record, "Levels"));
  xtbl_read_flags(xtbl_find(record, "Flags"), names, 3, false);
  xtbl_read_type(xtbl_find(record, "Type"), names, 3);
  xtbl_get_required_filename(record, "Filename");
}

void run(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  xml_node* table = xtbl_open_text(text.c_str());
  if (!table) return;
  difficulty_table_read(table, "fuzz");
  upgrades_table_read(table, "fuzz");
  // A new table for each input keeps the registrations from piling up.
  tweak_table local;
  for (const tweak_variable& v : VARIABLES) tweak_table_register(local, &v);
  tweak_table_apply(local, table);
  for (const xml_node* record = table->child; record; record = record->next) read_record(record);
  xtbl_close(table);
  difficulty_reset();
  upgrades_reset();
}

void seeds(fuzz_seed_list& out) {
  fuzz_content_tables(out);
  // 4000000000 fits an unsigned 32-bit number but not a signed one; "boat" is not among the flag
  // names, and "two" is no number.
  out.push_back(
      fuzz_bytes("<root><Table><Record><Cost>-0x10</Cost><Value>4000000000</Value><Enabled>yes</Enabled>"
                 "<Position><X>1</X><Y>-2.5</Y><Z>3</Z></Position><Flags><Flag>weapon</Flag><Flag>boat</Flag></Flags>"
                 "<Levels><Element>1.5</Element><Element>two</Element></Levels><Type>vehicle</Type>"
                 "<Filename>maps\\city.xtbl</Filename></Record></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(xtbl, seeds, run, nullptr);
