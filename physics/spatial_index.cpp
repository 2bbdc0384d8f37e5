/*
 * Keeps object boxes in one fixed pool and sorts the root entries into lists by group type as they
 * enter or leave the activation box. An insert, a move, a flag change or a new activation box
 * re-tests the entries concerned at once, and a crossing puts the group at the end of the type 3
 * or type 4 list. The caller walks those lists and sets the type that follows. Two structures
 * cover the grouped entries, the rings per type and the flat grouped array, and both must change
 * together when an entry gains or loses its group. spatial_index_init has to run first, since it
 * fills the free list and empties the rings.
 */
#include "physics/spatial_index.h"

#include "base/message.h"

// The index is the entry's own place in the pool and stays fixed after init; rings, free list and
// grouped array all refer to entries by it.
struct spatial_entry {
  object* owner;
  vector3 min, max;
  uint32_t flags;
  int16_t partition;
  uint8_t used;
  uint8_t group_type;                  // SPATIAL_GROUP_NONE: no group
  int32_t index;                       // in the pool
  int32_t group_next, group_previous;  // ring of the group's type list, -1 none
};

namespace {

constexpr int32_t NO_INDEX = -1;

// The first grouped_count places of grouped hold the indices of the entries with a group, and
// grouped_at is the inverse: grouped[grouped_at[i]] == i for each of them. Places beyond the count
// are stale.
struct index_state {
  spatial_entry entries[SPATIAL_ENTRIES_MAX];
  int32_t free_list[SPATIAL_ENTRIES_MAX];
  int32_t free_count = 0;
  int32_t heads[SPATIAL_GROUP_TYPES];
  int32_t counts[SPATIAL_GROUP_TYPES];
  // Entries with a group, for the activation test.
  int32_t grouped[SPATIAL_ENTRIES_MAX];
  int32_t grouped_at[SPATIAL_ENTRIES_MAX];
  int32_t grouped_count = 0;
  vector3 activation_min{}, activation_max{};
};

// Allocated on first use and kept until the program ends. The pool never moves, so an entry
// pointer stays valid as an address while the entry is in use.
index_state& state() {
  static index_state* s = new index_state;
  return *s;
}

// The comparisons include equality, so boxes that only touch overlap: 0 to 1 and 1 to 2 on an axis
// count.
bool boxes_overlap(const vector3& a_min, const vector3& a_max, const vector3& b_min, const vector3& b_max) {
  return a_min.x <= b_max.x && a_max.x >= b_min.x && a_min.y <= b_max.y && a_max.y >= b_min.y && a_min.z <= b_max.z &&
         a_max.z >= b_min.z;
}

void list_unlink(index_state& s, spatial_entry* e) {
  if (e->group_type == SPATIAL_GROUP_NONE) return;
  int32_t& head = s.heads[e->group_type];
  // An entry that is its own next is alone in the ring, so the list becomes empty.
  if (e->group_next == e->index) {
    head = NO_INDEX;
  } else {
    s.entries[e->group_previous].group_next = e->group_next;
    s.entries[e->group_next].group_previous = e->group_previous;
    if (head == e->index) head = e->group_next;
  }
  --s.counts[e->group_type];
  e->group_next = e->group_previous = NO_INDEX;
  e->group_type = SPATIAL_GROUP_NONE;
}

// The ring needs no tail pointer, as the head's previous is the tail. Appending 2 to the ring 5, 9
// links 9 to 2 and 2 back to 5, with the head still 5. The entry must not be in a list already.
void list_append(index_state& s, spatial_entry* e, int type) {
  int32_t& head = s.heads[type];
  if (head == NO_INDEX) {
    head = e->group_next = e->group_previous = e->index;
  } else {
    spatial_entry& first = s.entries[head];
    e->group_next = head;
    e->group_previous = first.group_previous;
    s.entries[first.group_previous].group_next = e->index;
    first.group_previous = e->index;
  }
  e->group_type = static_cast<uint8_t>(type);
  ++s.counts[type];
}

void set_type(index_state& s, spatial_entry* e, int type) {
  if (e->group_type == type) return;
  list_unlink(s, e);
  if (type != SPATIAL_GROUP_NONE) list_append(s, e, type);
}

// A root that is not held counts when it lies inside the activation region.
bool counts_active(const spatial_entry* e) {
  return (e->flags & SPATIAL_FLAG_ROOT) && (e->flags & SPATIAL_FLAG_INSIDE_ACTIVATION) &&
         !(e->flags & SPATIAL_FLAG_HELD);
}

// Re-tests the entry against the activation box; a group entering gets type 3, one leaving type 4.
void update_inside(index_state& s, spatial_entry* e) {
  // Only a change of the answer moves the group. A group the caller has set to type 1 therefore
  // keeps it while it moves about inside the box, instead of returning to type 3 on each move.
  const bool before = counts_active(e);
  if (boxes_overlap(e->min, e->max, s.activation_min, s.activation_max))
    e->flags |= SPATIAL_FLAG_INSIDE_ACTIVATION;
  else
    e->flags &= ~SPATIAL_FLAG_INSIDE_ACTIVATION;
  const bool after = counts_active(e);
  if (e->group_type == SPATIAL_GROUP_NONE || before == after) return;
  set_type(s, e, after ? SPATIAL_GROUP_ACTIVATE : SPATIAL_GROUP_DEACTIVATE);
}

void grouped_add(index_state& s, spatial_entry* e) {
  s.grouped_at[e->index] = s.grouped_count;
  s.grouped[s.grouped_count++] = e->index;
}

// Fills the gap with the last element, so removal takes constant time but does not keep the order.
// From 4, 7, 9, removing 4 leaves 9, 7. Removing the last element just rewrites its own place.
void grouped_remove(index_state& s, spatial_entry* e) {
  int32_t at = s.grouped_at[e->index];
  int32_t last = s.grouped[--s.grouped_count];
  s.grouped[at] = last;
  s.grouped_at[last] = at;
}

// Gives a root entry its own group (type 4, to deactivate, until the activation box takes it in)
// and takes the group away from an entry that stops being a root.
void update_group(index_state& s, spatial_entry* e) {
  const bool wants = (e->flags & SPATIAL_FLAG_ROOT) != 0;
  const bool has = e->group_type != SPATIAL_GROUP_NONE;
  if (wants && !has) {
    list_append(s, e, SPATIAL_GROUP_DEACTIVATE);
    grouped_add(s, e);
    // An entry that was not a root may already carry this bit from an earlier move. Left set, it
    // would make the before and after states equal in update_inside, and a group inside the box
    // would stay at type 4.
    e->flags &= ~SPATIAL_FLAG_INSIDE_ACTIVATION;
    update_inside(s, e);
  } else if (!wants && has) {
    set_type(s, e, SPATIAL_GROUP_NONE);
    grouped_remove(s, e);
  }
}

}  // namespace

// The capacities are ignored, as all partitions share the pool. A second call empties everything,
// so entry pointers from before it must be dropped.
bool spatial_index_init(int, int, int, int) {
  index_state& s = state();
  s.free_count = 0;
  // Filled from the top down so that index 0 is popped first.
  for (int32_t i = SPATIAL_ENTRIES_MAX - 1; i >= 0; --i) {
    s.entries[i] = {nullptr, {}, {}, 0, 0, 0, SPATIAL_GROUP_NONE, i, NO_INDEX, NO_INDEX};
    s.free_list[s.free_count++] = i;
  }
  for (int t = 0; t < SPATIAL_GROUP_TYPES; ++t) {
    s.heads[t] = NO_INDEX;
    s.counts[t] = 0;
  }
  s.grouped_count = 0;
  s.activation_min = s.activation_max = vector3{};
  return true;
}

spatial_entry* spatial_index_insert(int partition, object* owner, const vector3& min, const vector3& max,
                                    uint32_t flags) {
  if (partition < 0 || partition >= SPATIAL_PARTITION_COUNT) {
    msg_set("spatial index: no partition %d", partition);
    return nullptr;
  }
  index_state& s = state();
  if (s.free_count == 0) {
    msg_set("spatial index: all %d entries are in use", SPATIAL_ENTRIES_MAX);
    return nullptr;
  }
  spatial_entry* e = &s.entries[s.free_list[--s.free_count]];
  e->owner = owner;
  e->min = min;
  e->max = max;
  // These two bits are the index's own state, not the caller's to set; spatial_index_set_flags
  // keeps them across a change for the same reason.
  e->flags = flags & ~(SPATIAL_FLAG_INSIDE_ACTIVATION | SPATIAL_FLAG_HELD);
  e->partition = static_cast<int16_t>(partition);
  e->used = 1;
  e->group_type = SPATIAL_GROUP_NONE;
  update_group(s, e);
  return e;
}

bool spatial_index_move(spatial_entry* entry, const vector3& min, const vector3& max) {
  if (!entry || !entry->used) return false;
  entry->min = min;
  entry->max = max;
  // Entries without a group get only their inside bit updated here; no list changes.
  update_inside(state(), entry);
  return true;
}

void spatial_index_set_flags(spatial_entry* entry, uint32_t flags) {
  if (!entry || !entry->used) return;
  const uint32_t kept = entry->flags & (SPATIAL_FLAG_INSIDE_ACTIVATION | SPATIAL_FLAG_HELD);
  entry->flags = (flags & ~(SPATIAL_FLAG_INSIDE_ACTIVATION | SPATIAL_FLAG_HELD)) | kept;
  update_group(state(), entry);
}

void spatial_index_remove(spatial_entry* entry) {
  if (!entry || !entry->used) return;
  index_state& s = state();
  if (entry->group_type != SPATIAL_GROUP_NONE) {
    set_type(s, entry, SPATIAL_GROUP_NONE);
    grouped_remove(s, entry);
  }
  entry->used = 0;
  entry->owner = nullptr;
  // The entry goes on top of the free list and is the next one handed out, so the caller must not
  // use its pointer after this.
  s.free_list[s.free_count++] = entry->index;
}

int spatial_entry_group_type(const spatial_entry* entry) {
  return entry && entry->used ? entry->group_type : SPATIAL_GROUP_NONE;
}

void spatial_group_set_type(spatial_entry* entry, int type) {
  if (!entry || !entry->used || entry->group_type == SPATIAL_GROUP_NONE) return;
  // Type 0 is refused: it would take the entry out of its ring but leave it in the grouped array.
  if (type <= SPATIAL_GROUP_NONE || type >= SPATIAL_GROUP_TYPES) return;
  set_type(state(), entry, type);
}

void spatial_index_set_activation_box(const vector3& min, const vector3& max) {
  index_state& s = state();
  if (min.x == s.activation_min.x && min.y == s.activation_min.y && min.z == s.activation_min.z &&
      max.x == s.activation_max.x && max.y == s.activation_max.y && max.z == s.activation_max.z)
    return;
  s.activation_min = min;
  s.activation_max = max;
  // update_inside may move entries between rings but never changes the grouped array, so the loop
  // visits each group once.
  for (int32_t i = 0; i < s.grouped_count; ++i) update_inside(s, &s.entries[s.grouped[i]]);
}

void spatial_index_flush_all() {}

spatial_entry* spatial_group_first(int type) {
  if (type <= SPATIAL_GROUP_NONE || type >= SPATIAL_GROUP_TYPES) return nullptr;
  index_state& s = state();
  return s.heads[type] == NO_INDEX ? nullptr : &s.entries[s.heads[type]];
}

spatial_entry* spatial_group_next(const spatial_entry* group) {
  if (!group || group->group_type == SPATIAL_GROUP_NONE) return nullptr;
  index_state& s = state();
  // The ring closes on itself, so reaching the head again is the end of the list.
  if (group->group_next == s.heads[group->group_type]) return nullptr;
  return &s.entries[group->group_next];
}

int spatial_group_count(int type) {
  return type > SPATIAL_GROUP_NONE && type < SPATIAL_GROUP_TYPES ? state().counts[type] : 0;
}

spatial_entry* spatial_group_member_first(spatial_entry* group) {
  return group && group->used && group->group_type != SPATIAL_GROUP_NONE ? group : nullptr;
}

spatial_entry* spatial_group_member_next(const spatial_entry*, const spatial_entry*) { return nullptr; }

object* spatial_entry_object(const spatial_entry* entry) { return entry && entry->used ? entry->owner : nullptr; }

uint32_t spatial_entry_flags(const spatial_entry* entry) { return entry && entry->used ? entry->flags : 0; }

int spatial_index_objects_in_box(const vector3& min, const vector3& max, uint32_t partition_mask, object** out,
                                 int capacity) {
  index_state& s = state();
  int count = 0;
  // Scans the whole pool in index order, whatever the partition, and stops once the output is
  // full; a result equal to capacity may mean that more objects overlap. A mask of 0x3 takes the
  // dynamic and static partitions.
  for (int32_t i = 0; i < SPATIAL_ENTRIES_MAX && count < capacity; ++i) {
    const spatial_entry& e = s.entries[i];
    if (!e.used || !e.owner || !(partition_mask & (1u << e.partition))) continue;
    if (boxes_overlap(e.min, e.max, min, max)) out[count++] = e.owner;
  }
  return count;
}
