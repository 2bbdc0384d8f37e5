/*
 * Writes the whole script state to a saved game and reads it back. The record has no tags, so
 * script_state_save and load_record must keep one order: templates, groups, variables, timers,
 * then the waiting and running scripts without a group, then those with one. Each script or group
 * list starts with a count that is patched in after its items, since some are skipped on the way.
 * Loading checks each count against its limit and the bytes left before it acts on it, and a
 * record refused partway ends in script_level_reset.
 */
#include "script/script_state.h"

#include <vector>

#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/message.h"
#include "script/script_groups.h"
#include "script/script_managed_groups.h"
#include "script/script_records.h"
#include "script/script_runtime.h"
#include "script/script_table.h"
#include "script/script_timers.h"
#include "script/script_variables.h"

namespace {

// The smallest saved script: a node's two kinds, four counters, an empty group name, two counts.
constexpr size_t SCRIPT_RECORD_MIN = 8 + 16 + 2 + 8;

// A count written as 0 and patched once its items are written.
struct patched_count {
  // The place of the count in the file.
  int64_t at = 0;
  int32_t count = 0;
};

// Reserves four bytes for the count and remembers where they are; count_end has to follow once the
// items are written.
patched_count count_begin(byte_writer& out) {
  patched_count c{out.tell(), 0};
  out.i32(0);
  return c;
}

// Goes back to write the count and then returns to the end. Without the second seek the next part
// would overwrite the first item. A failed seek marks the writer as failed, which the callers
// check.
void count_end(byte_writer& out, const patched_count& c) {
  const int64_t end = out.tell();
  if (!out.sink->seek(c.at)) out.ok = false;
  out.i32(c.count);
  if (!out.sink->seek(end)) out.ok = false;
}

// A negative id is a script without a group, which is always saved. A grouped one needs its group
// active and not transient.
bool group_saved(int group_id) {
  return group_id < 0 || (script_group_is_active(group_id) && !(script_group_flags(group_id) & SCRIPT_GROUP_TRANSIENT));
}

// The scripts of a list that are ungrouped (`grouped` false) or of a saved group (true).
void save_list(script_list list, bool grouped, byte_writer& out) {
  patched_count c = count_begin(out);
  for (triggered_script* s = script_table_first(list); s && out.ok; s = script_table_next(s)) {
    // The list is walked once for each value of `grouped`, so a script lands in one of the two
    // halves or, with an unsaved group, in neither.
    if ((s->group_id >= 0) != grouped || !group_saved(s->group_id)) continue;
    if (script_record_save(s, out)) ++c.count;
  }
  count_end(out, c);
}

bool save_groups(byte_writer& out) {
  patched_count c = count_begin(out);
  for (int i = 0; i < script_managed_group_count(); ++i) {
    const int id = script_managed_group_id_at(i);
    if (!group_saved(id)) continue;
    out.i32(id);
    // Five bytes a group, the id and the low eight bits of its flags; load_groups checks its count
    // against the same five.
    out.u8(static_cast<uint8_t>(script_group_flags(id)));
    ++c.count;
  }
  count_end(out, c);
  return out.ok;
}

// Every declared slot is written, set or not, so a slot's number is simply its position in the
// record.
void save_variables(byte_writer& out) {
  const int declared = script_variable_declared_count();
  out.i32(declared);
  for (int slot = 0; slot < declared; ++slot) {
    out.u8(script_variable_is_set(slot) ? 1 : 0);
    out.u32(script_variable_stored(slot));
  }
}

bool refuse(const char* reason) {
  msg_set("script state: %s", reason);
  return false;
}

bool load_scripts(script_list list, byte_reader& in) {
  if (!in.can_read(4)) return refuse("a script count is cut short");
  const int32_t count = in.i32();
  // Checked before any record is taken: 100 bytes left can hold at most two scripts of 34 bytes,
  // so a count of 3 is refused here.
  if (count < 0 || count > SCRIPT_TABLE_SIZE || static_cast<size_t>(count) > in.left() / SCRIPT_RECORD_MIN)
    return msg_set("script state: %d scripts in %zu bytes", count, in.left()), false;
  for (int32_t i = 0; i < count; ++i) {
    triggered_script* s = script_table_take(list);
    // script_table_take has already set the reason. Scripts loaded so far stay on their lists
    // until script_state_load clears them.
    if (!s) return false;
    if (!script_record_load(s, in)) return false;
  }
  return true;
}

bool load_groups(byte_reader& in) {
  if (!in.can_read(4)) return refuse("the group count is cut short");
  const int32_t count = in.i32();
  if (count < 0 || count > SCRIPT_MANAGED_GROUPS || static_cast<size_t>(count) * 5 > in.left())
    return msg_set("script state: %d managed groups", count), false;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = in.i32();
    const uint8_t flags = in.u8();
    // The id comes from the file, so it has to name a registered group before the group is
    // entered.
    if (!script_group_name(id)) return msg_set("script state: unknown group %d", id), false;
    script_managed_group_enter(id, flags);
  }
  return true;
}

bool load_variables(byte_reader& in) {
  if (!in.can_read(4)) return refuse("the variable count is cut short");
  const int32_t declared = in.i32();
  if (declared < 0 || declared > SCRIPT_VARIABLE_SLOTS)
    return msg_set("script state: %d declared variables (at most %d)", declared, SCRIPT_VARIABLE_SLOTS), false;
  if (static_cast<size_t>(declared) * 5 > in.left()) return refuse("the variables are cut short");
  script_variable_declared_restore(declared);
  for (int32_t slot = 0; slot < declared; ++slot) {
    // Read in a statement of its own: C++ does not fix the order in which arguments are evaluated,
    // and the flag's byte comes before the value.
    const bool set = in.u8() != 0;
    script_variable_restore(slot, set, in.u32());
  }
  return true;
}

// The timers read through their own reader from where the record stands.
bool load_timers(byte_reader& in) {
  // The memory file covers all the remaining bytes, not just the timers, since their length is
  // known only once they are read.
  cfile* file = cf_open_memory(const_cast<uint8_t*>(in.data + in.pos), in.left(), "rb");
  if (!file) return false;
  const bool ok = script_timers_load(file);
  // Read before the file is closed; the outer reader then skips as many bytes as the timers took.
  const size_t used = static_cast<size_t>(cf_tell(file));
  cf_close(file);
  return ok && in.skip(used);
}

bool load_record(byte_reader& in) {
  return load_scripts(SCRIPT_LIST_INACTIVE, in) && load_groups(in) && load_variables(in) && load_timers(in) &&
         load_scripts(SCRIPT_LIST_WAITING, in) && load_scripts(SCRIPT_LIST_RUNNING, in) &&
         load_scripts(SCRIPT_LIST_WAITING, in) && load_scripts(SCRIPT_LIST_RUNNING, in);
}

}  // namespace

bool script_state_save(cfile* file) {
  if (!file) return false;
  byte_writer out(*file);
  // Held for the whole save, so that no script is taken, moved or freed between one list and the
  // next.
  critical_section_guard guard(script_lock());
  patched_count templates = count_begin(out);
  // Templates are written whatever their group's state, without the test save_list makes.
  for (triggered_script* t = script_table_first(SCRIPT_LIST_INACTIVE); t && out.ok; t = script_table_next(t))
    if (script_record_save(t, out)) ++templates.count;
  count_end(out, templates);
  if (!out.ok || !save_groups(out)) return false;
  save_variables(out);
  if (!out.ok || !script_timers_save(file)) return false;
  save_list(SCRIPT_LIST_WAITING, false, out);
  save_list(SCRIPT_LIST_RUNNING, false, out);
  save_list(SCRIPT_LIST_WAITING, true, out);
  save_list(SCRIPT_LIST_RUNNING, true, out);
  return out.ok;
}

bool script_state_load(cfile* file) {
  if (!file) return false;
  // The record runs from the file's current position to its end, so it must be the last thing in
  // the file.
  const size_t at = static_cast<size_t>(cf_tell(file));
  const size_t size = cf_get_size(file);
  std::vector<uint8_t> bytes(size > at ? size - at : 0);
  if (!bytes.empty() && cf_read(bytes.data(), bytes.size(), file) != bytes.size())
    return refuse("the record does not read");
  byte_reader in(bytes.data(), bytes.size());
  if (load_record(in)) return true;
  // Nothing half-loaded stays: the level goes on without scripts.
  char reason[THREAD_MESSAGE_SIZE];
  // The reason is copied out before the reset and set again after it, so that no message set by
  // the reset can replace it.
  std::snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  script_level_reset();
  msg_set("%s", reason);
  return false;
}

// Counts what is loaded, transient groups and their scripts included, so on a running level the
// numbers can be higher than those a save would write.
script_state_counts script_state_counts_now() {
  script_state_counts c;
  c.templates = script_table_count(SCRIPT_LIST_INACTIVE);
  c.groups = script_managed_group_count();
  c.variables = script_variable_declared_count();
  c.waiting = script_table_count(SCRIPT_LIST_WAITING);
  c.running = script_table_count(SCRIPT_LIST_RUNNING);
  for (int list = 0; list < 3; ++list) c.timers[list] = script_timers_count(list);
  return c;
}
