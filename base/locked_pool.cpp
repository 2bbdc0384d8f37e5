/*
 * Tracks fixed-size records by index. The state byte names the list a record's links belong to,
 * and links and state change together under the lock. take and free cut a record out of one list
 * and append it to another; if there is a callback, they mark the record moving and unlock while
 * it runs, and meanwhile free, move and next refuse that record. attach or create_in has to
 * succeed before records can be taken.
 */
#include "base/locked_pool.h"

#include <cstring>

#include "base/mempool.h"
#include "base/message.h"

bool locked_pool::attach(void* records, index_link* links, uint8_t* states, size_t record_size, uint16_t count,
                         const char* name, locked_pool_callback construct, locked_pool_callback release) {
  short_lock_guard hold(lock_);
  name_[0] = 0;
  if (name) strncpy(name_, name, sizeof name_ - 1);
  if (!records || !links || !states || !record_size || count == 0 || count == INDEX_NONE) {
    msg_set("locked_pool \"%s\": bad storage or count", name_);
    count_ = 0;
    return false;
  }
  records_ = static_cast<uint8_t*>(records);
  links_ = links;
  states_ = states;
  record_size_ = record_size;
  count_ = count;
  construct_ = construct;
  release_ = release;
  index_list_init(&free_);
  for (auto& list : used_) index_list_init(&list);
  for (uint16_t i = 0; i < count; ++i) {
    // Ascending order makes a new pool hand out record 0 first, then 1.
    index_list_append(&free_, links_, i);
    states_[i] = LOCKED_POOL_FREE;
  }
  return true;
}

bool locked_pool::create_in(mempool_base* pool, size_t record_size, uint16_t count, const char* name,
                            locked_pool_callback construct, locked_pool_callback release) {
  // Records start on an 8-byte boundary; each later one does too only if record_size is a multiple
  // of 8.
  void* records = pool->allocate(record_size * count, 8);
  auto* links = static_cast<index_link*>(pool->allocate(sizeof(index_link) * count, alignof(index_link)));
  auto* states = static_cast<uint8_t*>(pool->allocate(count, 1));
  return attach(records, links, states, record_size, count, name, construct, release);
}

int locked_pool::index_of(const void* record) const {
  auto* byte = static_cast<const uint8_t*>(record);
  if (!records_ || byte < records_ || byte >= records_ + count_ * record_size_) return -1;
  size_t offset = static_cast<size_t>(byte - records_);
  // Only a record's first byte counts: at size 24, offset 48 is index 2 and offset 50 gives -1.
  return offset % record_size_ ? -1 : static_cast<int>(offset / record_size_);
}

bool locked_pool::is_used(const void* record) const {
  int index = index_of(record);
  // A moving record counts as used here, although list_of answers -1 for it.
  return index >= 0 && states_[index] != LOCKED_POOL_FREE;
}

int locked_pool::list_of(const void* record) const {
  const int index = index_of(record);
  if (index < 0 || states_[index] == LOCKED_POOL_FREE || states_[index] == LOCKED_POOL_MOVING) return -1;
  return states_[index];
}

void* pool_item_if_used(const locked_pool* pool, int index) {
  if (!pool || index < 0 || index >= pool->capacity()) return nullptr;
  void* record = pool->record(static_cast<uint16_t>(index));
  return pool->is_used(record) ? record : nullptr;
}

void* locked_pool::take(int list) {
  if (list < 0 || list >= LOCKED_POOL_LIST_MAX) return nullptr;
  lock_.lock();
  uint16_t index = index_list_pop_front(&free_, links_);
  if (index == INDEX_NONE) {
    lock_.unlock();
    msg_set("locked_pool \"%s\": all %u records are in use", name_, count_);
    return nullptr;
  }
  void* taken = record(index);
  if (construct_) {
    states_[index] = LOCKED_POOL_MOVING;
    lock_.unlock();
    construct_(taken);
    lock_.lock();
  }
  // Appended after the callback, so iteration never meets a half-constructed record; list order is
  // the order in which constructs finish.
  index_list_append(&used_[list], links_, index);
  states_[index] = static_cast<uint8_t>(list);
  lock_.unlock();
  return taken;
}

void* locked_pool::free(void* freed) {
  int index = index_of(freed);
  if (index < 0) {
    msg_set("locked_pool \"%s\": %p is not one of its records", name_, freed);
    return nullptr;
  }
  uint16_t at = static_cast<uint16_t>(index);
  lock_.lock();
  uint8_t state = states_[at];
  if (state == LOCKED_POOL_FREE || state == LOCKED_POOL_MOVING) {
    lock_.unlock();
    return nullptr;
  }
  // Looked up before unlinking, while the links still describe the used list: from 4, 7, 9,
  // freeing 7 answers 9 and freeing 9 answers null.
  void* following = next_locked(at);
  index_list_unlink(&used_[state], links_, at);
  if (release_) {
    states_[at] = LOCKED_POOL_MOVING;
    lock_.unlock();
    release_(freed);
    lock_.lock();
  }
  index_list_append(&free_, links_, at);
  states_[at] = LOCKED_POOL_FREE;
  lock_.unlock();
  return following;
}

bool locked_pool::move(void* moved, int list) {
  const int index = index_of(moved);
  if (index < 0 || list < 0 || list >= LOCKED_POOL_LIST_MAX) return false;
  const uint16_t at = static_cast<uint16_t>(index);
  short_lock_guard hold(lock_);
  const uint8_t state = states_[at];
  if (state == LOCKED_POOL_FREE || state == LOCKED_POOL_MOVING) return false;
  // Moving to the list it is already in is allowed and puts the record at the end.
  index_list_unlink(&used_[state], links_, at);
  index_list_append(&used_[list], links_, at);
  states_[at] = static_cast<uint8_t>(list);
  return true;
}

// The caller must hold the lock. The two special states are handled first because 0xfe and 0xff
// are no valid index into used_.
void* locked_pool::next_locked(uint16_t index) {
  uint8_t state = states_[index];
  if (state == LOCKED_POOL_MOVING) return nullptr;
  index_list* list = state == LOCKED_POOL_FREE ? &free_ : &used_[state];
  uint16_t next = index_list_next(list, links_, index);
  return next == INDEX_NONE ? nullptr : record(next);
}

void* locked_pool::first(int list) {
  if (list < 0 || list >= LOCKED_POOL_LIST_MAX) return nullptr;
  short_lock_guard hold(lock_);
  uint16_t index = used_[list].first;
  return index == INDEX_NONE ? nullptr : record(index);
}

void* locked_pool::next(void* current) {
  int index = index_of(current);
  if (index < 0) return nullptr;
  // Locks one step, not the walk: if the record has moved to another list since, the walk goes on
  // there.
  short_lock_guard hold(lock_);
  return next_locked(static_cast<uint16_t>(index));
}
