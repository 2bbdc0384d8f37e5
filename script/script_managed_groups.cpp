/*
 * Switches managed script groups on and off. Activating writes the group's inactive templates to a
 * byte stream and reads that back as new scripts on the waiting list, so the templates remain for
 * another activation. A fixed table holds the active groups, each with its flags and the argument
 * memory's mark on entry. Deactivating destroys the group's scripts and then settles the memory
 * through that mark.
 */
#include "script/script_managed_groups.h"

#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/mempool.h"
#include "base/message.h"
#include "script/script_groups.h"
#include "script/script_memory.h"
#include "script/script_records.h"
#include "script/script_runtime.h"
#include "script/script_table.h"

namespace {

struct managed_group {
  int32_t id = -1;
  uint8_t flags = 0;
  size_t mark = 0;  // the argument memory's top when the group was entered
};
managed_group g_groups[SCRIPT_MANAGED_GROUPS];

// Counts what a writer would write (the size of a group's templates before they are copied).
class counting_sink : public data_sink {
 public:
  bool write(const void*, size_t count) override {
    at_ += static_cast<int64_t>(count);
    if (at_ > end_) end_ = at_;
    return true;
  }
  int64_t tell() const override { return at_; }
  // Lets a writer go back and overwrite. Since end_ keeps the highest offset reached, writing 10
  // bytes, seeking to 2 and writing 4 more leaves at_ at 6 and the size at 10.
  bool seek(int64_t offset) override {
    at_ = offset;
    return offset >= 0;
  }
  int64_t size() const { return end_; }

 private:
  int64_t at_ = 0;
  int64_t end_ = 0;
};

managed_group* find(int id) {
  // Free slots hold -1, so without this test a negative id would match one of them.
  if (id < 0) return nullptr;
  for (managed_group& g : g_groups)
    if (g.id == id) return &g;
  return nullptr;
}

managed_group* enter(int id, uint8_t flags) {
  for (managed_group& g : g_groups)
    if (g.id < 0) {
      // The mark is taken now, so entering has to come before the group's copies allocate their
      // arguments.
      g = {id, flags, script_argument_memory().get_mark()};
      return &g;
    }
  msg_set("the managed group table of %d is full", SCRIPT_MANAGED_GROUPS);
  return nullptr;
}

// The group's templates written in order; how many.
int write_templates(int id, byte_writer& out) {
  int count = 0;
  for (triggered_script* t = script_table_first(SCRIPT_LIST_INACTIVE); t && out.ok; t = script_table_next(t))
    if (t->group_id == id && script_record_save(t, out)) ++count;
  return count;
}

// Records are read back in the order they were written. When one cannot be loaded it is destroyed
// and the rest are given up, while the copies already made stay.
void read_copies(const uint8_t* bytes, size_t size, int count) {
  byte_reader in(bytes, size);
  for (int i = 0; i < count; ++i) {
    triggered_script* copy = script_table_take(SCRIPT_LIST_WAITING);
    if (!copy) return;
    if (!script_record_load(copy, in)) {
      script_destroy(copy);
      return;
    }
  }
}

void destroy_in(script_list list, int id) {
  // The walk goes on from what script_destroy returns, since a destroyed script can no longer be
  // asked for its successor.
  for (triggered_script* s = script_table_first(list); s;)
    s = s->group_id == id ? script_destroy(s) : script_table_next(s);
}

}  // namespace

bool script_group_activate(int group_id, uint8_t flags) {
  if (group_id < 0 || find(group_id)) return false;
  critical_section_guard guard(script_lock());
  counting_sink measure_sink;
  byte_writer measure(measure_sink);
  // This first pass only counts, so a group too large for the buffer is refused before the table
  // or a list changes.
  write_templates(group_id, measure);
  if (!measure.ok) return false;
  if (measure_sink.size() > static_cast<int64_t>(SCRIPT_GROUP_STREAM_SIZE)) {
    const char* name = script_group_name(group_id);
    msg_set("script group \"%s\": its templates take %lld bytes, more than the %zu of the copy", name ? name : "?",
            static_cast<long long>(measure_sink.size()), SCRIPT_GROUP_STREAM_SIZE);
    return false;
  }
  if (!enter(group_id, flags)) return false;
  // One buffer serves all activations; the script lock is held until the copies have been read
  // from it.
  static uint8_t stream[SCRIPT_GROUP_STREAM_SIZE];
  cfile* file = cf_open_memory(stream, sizeof stream, "wb");
  if (!file) return false;
  byte_writer out(*file);
  const int count = write_templates(group_id, out);
  const size_t size = static_cast<size_t>(cf_tell(file));
  cf_close(file);
  if (out.ok) read_copies(stream, size, count);
  return true;
}

void script_group_deactivate(int group_id, bool also_templates) {
  if (!find(group_id)) return;
  {
    critical_section_guard guard(script_lock());
    destroy_in(SCRIPT_LIST_WAITING, group_id);
    destroy_in(SCRIPT_LIST_RUNNING, group_id);
    if (also_templates) destroy_in(SCRIPT_LIST_INACTIVE, group_id);
  }
  // Comes after the scripts are destroyed, because it may free the argument memory they were
  // using.
  script_group_release(group_id);
}

void script_group_release(int group_id) {
  managed_group* group = find(group_id);
  if (!group) return;
  // Cutting the memory back to this group's mark would also free what groups entered later put
  // above it, so such a group inherits the mark instead. With A entered at 0 and B at 100,
  // releasing A frees nothing and gives B the mark 0; releasing B then frees down to 0. If B goes
  // first, memory is cut back to 100 at once.
  managed_group* heir = nullptr;
  for (managed_group& g : g_groups) {
    if (g.id < 0 || &g == group || g.mark < group->mark) continue;
    if (!heir || heir->mark == group->mark) heir = &g;
  }
  if (heir)
    heir->mark = group->mark;
  else
    script_argument_memory().release_to_mark(group->mark);
  *group = managed_group{};
}

bool script_group_is_active(int group_id) { return find(group_id) != nullptr; }

int script_group_flags(int group_id) {
  const managed_group* g = find(group_id);
  // Flags are stored in 8 bits, so -1 cannot be mistaken for a real value.
  return g ? g->flags : -1;
}

int script_managed_group_count() {
  int count = 0;
  for (const managed_group& g : g_groups) count += g.id >= 0;
  return count;
}

// The index counts active groups and skips free slots: with slots 7, free, 9, index 1 gives 9.
// Past the last group the answer is -1.
int script_managed_group_id_at(int index) {
  for (const managed_group& g : g_groups)
    if (g.id >= 0 && index-- == 0) return g.id;
  return -1;
}

// Marks the group as active with the present memory mark but copies no templates.
bool script_managed_group_enter(int group_id, uint8_t flags) {
  return group_id >= 0 && !find(group_id) && enter(group_id, flags);
}

// Empties the table only; scripts and argument memory are left as they are.
void script_managed_groups_clear() {
  for (managed_group& g : g_groups) g = managed_group{};
}
