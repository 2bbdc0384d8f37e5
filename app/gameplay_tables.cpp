/*
 * Reads the game's data tables and runs the hooks registered for each kind of event. A load opens
 * each distinct table once, hands it to its readers in list order, and then runs the load hooks.
 * Reading a package marks the entries it replaces, and a later restore reads just those from the
 * base tables. A reader or hook that returns false stops a load at once, while a restore still
 * goes on to the other tables.
 */
#include "app/gameplay_tables.h"

#include <strings.h>

#include <set>
#include <string>

#include "app/level_flow.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/step_times.h"
#include "base/xtbl.h"

namespace {

// Made at the first call, so hooks can be added while other files' globals are still being
// constructed.
gameplay_hook_list* hub_lists() {
  static gameplay_hook_list lists[GAMEPLAY_HOOK_KIND_COUNT];
  return lists;
}

// The hooks' wall-clock times of each kind's last run (the per-frame kind is not timed).
step_times* hub_times() {
  static step_times times[GAMEPLAY_HOOK_KIND_COUNT];
  return times;
}

// Runs the hooks in order (or reversed), adding each one's time to `times` when given.
bool run_hooks(const gameplay_hook_list& list, int argument, bool reverse, step_times* times) {
  for (int i = 0; i < list.count; ++i) {
    const gameplay_hook& entry = list.hooks[reverse ? list.count - 1 - i : i];
    const int64_t start = times ? step_clock_us() : 0;
    const bool done = entry.hook(argument);
    // Added before the result is checked, so a hook that fails has its time recorded too.
    if (times) step_times_add(times, entry.name, step_clock_us() - start);
    if (!done) return false;
  }
  return true;
}

// True when an earlier entry names the same table (it was opened for that one).
bool named_earlier(const gameplay_table_list& list, int index) {
  for (int i = 0; i < index; ++i) {
    if (strcasecmp(list.entries[i].name, list.entries[index].name) == 0) return true;
  }
  return false;
}

// Opens the table of entry `first` once and hands it to every reader of that name.
bool load_table(gameplay_table_list& list, int first, int package) {
  const char* name = list.entries[first].name;
  bool failed = false;
  xml_node* table = gameplay_table_open(name, package, true, &failed);
  // A null table with failed still false means there is nothing to read: the load goes on and the
  // readers are not called.
  if (!table) return !failed;
  bool ok = true;
  for (int i = first; i < list.count && ok; ++i) {
    gameplay_table_entry& entry = list.entries[i];
    if (strcasecmp(entry.name, name) != 0) continue;
    // Marked before reading, so a restore also covers a reader that failed halfway. A base load
    // (-1) takes the mark off.
    entry.replaced = package >= 0;
    ok = entry.read(table, name);
  }
  xtbl_close(table);
  return ok;
}

}  // namespace

bool gameplay_hook_list_add(gameplay_hook_list& list, const char* name, gameplay_hook_fn hook) {
  if (!hook) return false;
  if (list.count >= GAMEPLAY_HOOKS_MAX) {
    msg_set("Too many gameplay hooks (at most %d); \"%s\" refused", GAMEPLAY_HOOKS_MAX, name ? name : "");
    return false;
  }
  list.hooks[list.count++] = {name ? name : "", hook};
  return true;
}

bool gameplay_hook_list_run(const gameplay_hook_list& list, int argument, bool reverse) {
  return run_hooks(list, argument, reverse, nullptr);
}

gameplay_hook_list& gameplay_hooks(gameplay_hook_kind kind) { return hub_lists()[kind]; }

bool gameplay_hook_add(gameplay_hook_kind kind, const char* name, gameplay_hook_fn hook) {
  if (kind < 0 || kind >= GAMEPLAY_HOOK_KIND_COUNT) return false;
  return gameplay_hook_list_add(hub_lists()[kind], name, hook);
}

bool gameplay_hooks_run(gameplay_hook_kind kind, int argument) {
  if (kind < 0 || kind >= GAMEPLAY_HOOK_KIND_COUNT) return false;
  step_times* times = kind == GAMEPLAY_HOOK_FRAME ? nullptr : &hub_times()[kind];
  if (times) step_times_clear(times);
  // Unloading runs backwards, so the hook added last goes first: three hooks run as 2, 1, 0.
  return run_hooks(hub_lists()[kind], argument, kind == GAMEPLAY_HOOK_PACKAGE_UNLOAD, times);
}

const step_times& gameplay_hook_times(gameplay_hook_kind kind) {
  static const step_times none;
  return kind >= 0 && kind < GAMEPLAY_HOOK_KIND_COUNT ? hub_times()[kind] : none;
}

void gameplay_hooks_clear() {
  for (int kind = 0; kind < GAMEPLAY_HOOK_KIND_COUNT; ++kind) hub_lists()[kind].count = 0;
}

bool gameplay_frame_hooks_install(const gameplay_hook* hooks, int count) {
  if (count < 0 || count > GAMEPLAY_HOOKS_MAX || (count > 0 && !hooks)) {
    msg_set("%d frame hooks do not fit the hub's list (at most %d)", count, GAMEPLAY_HOOKS_MAX);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (!hooks[i].hook) {
      msg_set("The frame hook \"%s\" has no function", hooks[i].name ? hooks[i].name : "");
      return false;
    }
  }
  // Built aside and then assigned whole, so it replaces the old hooks in one step. The adds are
  // not refused, since the count and the functions were checked above.
  gameplay_hook_list list;
  for (int i = 0; i < count; ++i) gameplay_hook_list_add(list, hooks[i].name, hooks[i].hook);
  hub_lists()[GAMEPLAY_HOOK_FRAME] = list;
  return true;
}

xml_node* gameplay_table_open(const char* name, int package, bool base_required, bool* failed) {
  *failed = false;
  if (package >= 0) {
    xml_node* table = xtbl_open_dlc(package, name);
    if (!table) {
      // A package without its own variant of the table is no failure. It is one when the variant's
      // name cannot be made, or when the file exists and still did not open.
      char variant[CF_NAME_SIZE];
      *failed = !xtbl_dlc_file_name(variant, sizeof(variant), package, name) || cf_file_exists(variant);
    }
    return table;
  }
  if (!base_required && !cf_file_exists(name)) {
    // Said once a run: the tables are read again at every level load.
    static std::set<std::string, std::less<>> said;
    if (said.insert(name).second)
      debug_printf("The table \"%s\" does not exist; the game goes on without its rows.\n", name);
    return nullptr;
  }
  xml_node* table = xtbl_open(name);
  *failed = table == nullptr;
  return table;
}

bool gameplay_table_list_add(gameplay_table_list& list, const char* name, gameplay_table_reader read) {
  if (!name || !read) return false;
  if (list.count >= GAMEPLAY_TABLE_READERS_MAX) {
    msg_set("Too many gameplay table readers (at most %d); \"%s\" refused", GAMEPLAY_TABLE_READERS_MAX, name);
    return false;
  }
  list.entries[list.count++] = {name, read, false};
  return true;
}

bool gameplay_table_list_load(gameplay_table_list& list, int package) {
  for (int i = 0; i < list.count; ++i) {
    // With the entries a.xtbl, b.xtbl and A.xtbl, index 0 reads its table for entries 0 and 2,
    // index 1 reads b.xtbl and index 2 is skipped.
    if (!named_earlier(list, i) && !load_table(list, i, package)) return false;
  }
  return true;
}

bool gameplay_table_list_restore(gameplay_table_list& list) {
  bool ok = true;
  for (int i = 0; i < list.count; ++i) {
    // load_table marks the first entry of a name before the others, so its mark speaks for them
    // all. The call stands before ok, so one failure does not keep the other tables from being
    // restored.
    if (list.entries[i].replaced && !named_earlier(list, i)) ok = load_table(list, i, -1) && ok;
  }
  for (int i = 0; i < list.count; ++i) list.entries[i].replaced = false;
  return ok;
}

gameplay_table_list& gameplay_tables() {
  static gameplay_table_list list;
  return list;
}

bool gameplay_table_add(const char* name, gameplay_table_reader read) {
  return gameplay_table_list_add(gameplay_tables(), name, read);
}

bool gameplay_tables_load(int package) {
  // The hooks run only after the table list has loaded, so they can work on the rows just read.
  return gameplay_table_list_load(gameplay_tables(), package) && gameplay_hooks_run(GAMEPLAY_HOOK_TABLES_LOAD, package);
}

bool gameplay_tables_restore() { return gameplay_table_list_restore(gameplay_tables()); }

bool gameplay_tables_init() { return gameplay_tables_load(-1); }

namespace {
float g_frame_time = 0.0f;
}  // namespace

void gameplay_hub_frame_pass(float frame_time) {
  // Set before the hooks run, as they are passed only an int and get the step from
  // gameplay_frame_time.
  g_frame_time = frame_time;
  gameplay_hooks_run(GAMEPLAY_HOOK_FRAME);
}

float gameplay_frame_time() { return g_frame_time; }

void gameplay_checkpoint_pass(float) {
  // A failed save is only logged; the frame goes on.
  if (!checkpoint_step()) debug_printf("checkpoint: the save was not committed: %s\n", thread_message_buffer());
}
