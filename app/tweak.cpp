/*
 * Keeps a table of pointers to named variables and overwrites those variables with numbers read
 * from XML tables. Registration fills the table first; loading then looks up each entry by name
 * and writes through the record's value pointer. Since the table holds only pointers, the records
 * and the variables behind them must outlive it. Refused registrations are collected without
 * output and printed later. Saved values are matched to variables by index, which works because
 * entries are appended or replaced in place and never removed.
 */
#include "app/tweak.h"

#include <strings.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"

namespace {

// Grows with each successful tweak_tables_load, so a variable set by two loads counts twice.
int g_set_from_tables = 0;

// Applies one table file; -1 when it exists but cannot be read.
int load_one(const char* name, int package) {
  bool failed = false;
  xml_node* parsed = gameplay_table_open(name, package, false, &failed);
  // A null result with `failed` still clear means there is nothing to apply, which counts as 0
  // variables and not as an error.
  if (!parsed) return failed ? -1 : 0;
  int set = tweak_table_apply(tweak_registry(), parsed, name);
  xtbl_close(parsed);
  return set;
}

}  // namespace

tweak_table& tweak_registry() {
  // Built on the first call, so a registration made by another file's static initialiser finds a
  // ready table whatever the initialisation order.
  static tweak_table table;
  return table;
}

int tweak_table_find(const tweak_table& table, const char* name) {
  if (!name) return -1;
  for (int i = 0; i < table.count; ++i) {
    if (strcasecmp(table.entries[i]->name, name) == 0) return i;
  }
  return -1;
}

int tweak_find(const char* name) { return tweak_table_find(tweak_registry(), name); }

namespace {

// Only notes the refusal: the "tweak tables" step reports it.
bool refuse(tweak_table& table, const char* name, const char* reason) {
  // A null name becomes "" so that the report can print it. The count goes on past the kept ones:
  // with 35 refusals, 32 are listed and the report adds "3 more".
  if (table.refusal_count < TWEAK_REFUSALS_KEPT) table.refusals[table.refusal_count] = {name ? name : "", reason};
  ++table.refusal_count;
  return false;
}

bool stand_in(const tweak_variable* variable) { return (variable->flags & TWEAK_STAND_IN) != 0; }

}  // namespace

bool tweak_table_register(tweak_table& table, const tweak_variable* variable) {
  if (!variable || !variable->name || !variable->value || variable->type > TWEAK_INT)
    return refuse(table, variable ? variable->name : nullptr, "bad record");
  int known = tweak_table_find(table, variable->name);
  if (known >= 0) {
    const tweak_variable* held = table.entries[known];
    if (stand_in(held) && !stand_in(variable)) {
      table.entries[known] = variable;  // the module's own record takes the stand-in's place
      return true;
    }
    // Returns without calling refuse, so this expected case leaves no warning.
    if (stand_in(variable) && !stand_in(held)) return false;  // the stand-in gives way
    return refuse(table, variable->name, "name registered twice");
  }
  if (table.count >= TWEAK_TABLE_CAPACITY) return refuse(table, variable->name, "table full");
  table.entries[table.count++] = variable;
  return true;
}

void tweaks_register(std::span<const tweak_variable> records) {
  // The table keeps the address of each record inside the span's storage, so a temporary array
  // must not be passed.
  for (const tweak_variable& record : records) tweak_table_register(tweak_registry(), &record);
}

void tweak_refusals_report() {
  const tweak_table& table = tweak_registry();
  for (int i = 0; i < table.refusal_count && i < TWEAK_REFUSALS_KEPT; ++i) {
    debug_printf("*** Warning: tweak variable \"%s\" not registered (%s) ***\n", table.refusals[i].name,
                 table.refusals[i].reason);
  }
  if (table.refusal_count > TWEAK_REFUSALS_KEPT) {
    debug_printf("*** Warning: %d more tweak registrations refused ***\n", table.refusal_count - TWEAK_REFUSALS_KEPT);
  }
}

void tweak_variable_set(const tweak_variable& variable, float number) {
  switch (variable.type) {
    case TWEAK_BOOL: *static_cast<bool*>(variable.value) = number != 0.0f; break;
    case TWEAK_FLOAT: *static_cast<float*>(variable.value) = number; break;
    case TWEAK_INT: {
      float whole = std::trunc(number);
      // INT32_MAX has no exact float, so the bounds are tested as floats before the cast, which is
      // undefined outside the int range. 2.9 gives 2, -2.9 gives -2 and 3e9 gives INT32_MAX.
      int32_t value = whole >= 2147483648.0f    ? INT32_MAX
                      : whole <= -2147483648.0f ? INT32_MIN
                                                : static_cast<int32_t>(whole);
      *static_cast<int32_t*>(variable.value) = value;
      break;
    }
    default: break;
  }
}

namespace {

// A bool is copied at its own size, because writing a full word could overwrite whatever lies next
// to it.
size_t value_size(uint32_t type) { return type == TWEAK_BOOL ? sizeof(bool) : 4; }

}  // namespace

void tweak_values_save(const tweak_table& table, tweak_values* out) {
  out->count = table.count;
  for (int i = 0; i < table.count; ++i) {
    out->words[i] = 0;
    memcpy(&out->words[i], table.entries[i]->value, value_size(table.entries[i]->type));
  }
}

void tweak_values_restore(const tweak_table& table, const tweak_values& values) {
  // With 10 values saved and 12 variables registered now, the first 10 are restored and the last 2
  // keep what they hold.
  int count = values.count < table.count ? values.count : table.count;
  for (int i = 0; i < count; ++i) memcpy(table.entries[i]->value, &values.words[i], value_size(table.entries[i]->type));
}

int tweak_table_apply(const tweak_table& table, const xml_node* parsed, const char* label, int* skipped) {
  int set = 0, passed_over = 0;
  const char* table_name = label ? label : "";
  for (const xml_node* entry = xml_find_child(parsed, "Tweak_Table_Entry"); entry;
       entry = xml_find_next(parsed, entry, "Tweak_Table_Entry")) {
    const char* name = xtbl_get_text(entry, "Name");
    int index = tweak_table_find(table, name);
    if (index < 0) {
      debug_printf("The tweak table \"%s\" (line %d): no variable named \"%s\"; skipped\n", table_name, entry->line,
                   name ? name : "");
      ++passed_over;
      continue;
    }
    float number = 0.0f;
    if (!xtbl_read_float(&number, entry, "Value")) {
      debug_printf("The tweak table \"%s\" (line %d): %s \"%s\" keeps its value\n", table_name, entry->line,
                   thread_scratch_text(), name);
      ++passed_over;
      continue;
    }
    // Reached only once a number was read, so a bad entry leaves its variable untouched. When a
    // name occurs twice, the later entry's value stays and both are counted.
    tweak_variable_set(*table.entries[index], number);
    ++set;
  }
  if (skipped) *skipped = passed_over;
  return set;
}

bool tweak_table_check(const xml_node* parsed, const char* label) {
  int skipped = 0;
  // These writes stay in place even when the check fails, and they are not added to
  // g_set_from_tables.
  tweak_table_apply(tweak_registry(), parsed, label, &skipped);
  if (skipped > 0) msg_set("The tweak table \"%s\": %d entries would be skipped (listed above).", label, skipped);
  return skipped == 0;
}

bool tweak_table_checks_register() {
  return table_check_register("tweak_table.xtbl", tweak_table_check) &&
         table_check_register("online_tweak_table.xtbl", tweak_table_check);
}

int tweak_tables_load(int package) {
  int base = load_one("tweak_table.xtbl", package);
  if (base < 0) return -1;
  // Read second, so its value stands for a name found in both files. If it fails, the first
  // table's values remain set but are not added to the total.
  int online = load_one("online_tweak_table.xtbl", -1);
  if (online < 0) return -1;
  g_set_from_tables += base + online;
  return base + online;
}

int tweak_tables_set_count() { return g_set_from_tables; }

bool tweak_tables_step() {
  tweak_refusals_report();
  return tweak_tables_load(-1) >= 0;
}
