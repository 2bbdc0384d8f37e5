#include "base/tlsf_heap.h"

#include <cstring>

#include "base/mempool.h"
#include "base/message.h"

namespace {

// Header words: 0 the run's length in units, 1 the previous run's length with the state bits.
// A free run keeps its list links in words 2 (next) and 3 (previous), the start of its data.
constexpr uint32_t FREE_BIT = 1u << 31;
constexpr uint32_t USED_BIT = 1u << 30;
constexpr uint32_t LENGTH_MASK = USED_BIT - 1;
constexpr int NEXT_FREE = 2;
constexpr int PREVIOUS_FREE = 3;

uint32_t log2_floor(uint32_t value) { return 31 - static_cast<uint32_t>(__builtin_clz(value)); }

}  // namespace

uint32_t tlsf_heap::word(uint32_t run, int index) const {
  uint32_t value;
  memcpy(&value, at(run) + 4 * index, 4);
  return value;
}

void tlsf_heap::set_word(uint32_t run, int index, uint32_t value) { memcpy(at(run) + 4 * index, &value, 4); }

uint32_t tlsf_heap::previous_units(uint32_t run) const { return word(run, 1) & LENGTH_MASK; }

bool tlsf_heap::is_free(uint32_t run) const { return word(run, 1) & FREE_BIT; }

void tlsf_heap::set_run(uint32_t run, uint32_t units, uint32_t previous, bool free) {
  set_word(run, 0, units);
  set_word(run, 1, previous | (free ? FREE_BIT : USED_BIT));
}

void tlsf_heap::link_next(uint32_t run, uint32_t units) {
  uint32_t next = run + units;
  if (next < unit_count_) set_word(next, 1, (word(next, 1) & ~LENGTH_MASK) | units);
}

void tlsf_heap::init(void* buffer, size_t size, const char* name) {
  name_[0] = 0;
  if (name) strncpy(name_, name, sizeof name_ - 1);
  base_ = static_cast<uint8_t*>(buffer);
  unit_count_ = 0;
  if (buffer) {
    uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
    size_t shift = align_up(start + HEADER_SIZE, UNIT) - HEADER_SIZE - start;
    base_ += shift;
    size_t units = shift < size ? (size - shift) / UNIT : 0;
    unit_count_ = static_cast<uint32_t>(units < LENGTH_MASK ? units : LENGTH_MASK);
  }
  reset();
}

void tlsf_heap::reset() {
  fl_bitmap_ = 0;
  memset(sl_bitmap_, 0, sizeof sl_bitmap_);
  free_units_ = 0;
  if (!unit_count_) return;
  set_run(0, unit_count_, 0, true);
  insert_free(0);
}

void tlsf_heap::class_of(uint32_t units, uint32_t* fl, uint32_t* sl) {
  if (units < SL_COUNT) {
    *fl = 0;
    *sl = units;
    return;
  }
  uint32_t log = log2_floor(units);
  *fl = log - SL_BITS + 1;
  *sl = (units >> (log - SL_BITS)) & (SL_COUNT - 1);
}

void tlsf_heap::insert_free(uint32_t run) {
  uint32_t fl, sl;
  class_of(units_of(run), &fl, &sl);
  uint32_t head = (sl_bitmap_[fl] >> sl & 1) ? heads_[fl][sl] : NONE;
  set_word(run, NEXT_FREE, head);
  set_word(run, PREVIOUS_FREE, NONE);
  if (head != NONE) set_word(head, PREVIOUS_FREE, run);
  heads_[fl][sl] = run;
  sl_bitmap_[fl] |= 1u << sl;
  fl_bitmap_ |= 1u << fl;
  free_units_ += units_of(run);
}

void tlsf_heap::remove_free(uint32_t run) {
  uint32_t fl, sl;
  class_of(units_of(run), &fl, &sl);
  uint32_t next = word(run, NEXT_FREE);
  uint32_t previous = word(run, PREVIOUS_FREE);
  if (next != NONE) set_word(next, PREVIOUS_FREE, previous);
  if (previous != NONE) {
    set_word(previous, NEXT_FREE, next);
  } else if (next != NONE) {
    heads_[fl][sl] = next;
  } else {
    sl_bitmap_[fl] &= ~(1u << sl);
    if (!sl_bitmap_[fl]) fl_bitmap_ &= ~(1u << fl);
  }
  free_units_ -= units_of(run);
}

uint32_t tlsf_heap::first_at_or_above(uint32_t fl, uint32_t sl) const {
  if (fl >= FL_COUNT) return NONE;
  uint32_t sl_map = sl < SL_COUNT ? sl_bitmap_[fl] & (~0u << sl) : 0;
  if (!sl_map) {
    uint32_t fl_map = fl + 1 < 32 ? fl_bitmap_ & (~0u << (fl + 1)) : 0;
    if (!fl_map) return NONE;
    fl = static_cast<uint32_t>(__builtin_ctz(fl_map));
    sl_map = sl_bitmap_[fl];
  }
  return heads_[fl][__builtin_ctz(sl_map)];
}

uint32_t tlsf_heap::find_free(uint32_t units) const {
  // Every run in the class of the request rounded up to its class's step is long enough.
  uint64_t rounded = units;
  if (units >= SL_COUNT) rounded += (1u << (log2_floor(units) - SL_BITS)) - 1;
  uint32_t fl, sl;
  class_of(rounded > LENGTH_MASK ? LENGTH_MASK : static_cast<uint32_t>(rounded), &fl, &sl);
  uint32_t run = first_at_or_above(fl, sl);
  if (run != NONE) return run;
  // Only the request's own class can still hold a run long enough.
  class_of(units, &fl, &sl);
  if (!(sl_bitmap_[fl] >> sl & 1)) return NONE;
  for (run = heads_[fl][sl]; run != NONE; run = word(run, NEXT_FREE)) {
    if (units_of(run) >= units) return run;
  }
  return NONE;
}

void tlsf_heap::release(uint32_t run) {
  uint32_t units = units_of(run);
  uint32_t previous = previous_units(run);
  uint32_t next = run + units;
  if (next < unit_count_ && is_free(next)) {
    remove_free(next);
    units += units_of(next);
  }
  if (previous && is_free(run - previous)) {
    run -= previous;
    remove_free(run);
    units += units_of(run);
    previous = previous_units(run);
  }
  set_run(run, units, previous, true);
  link_next(run, units);
  insert_free(run);
}

void tlsf_heap::shrink(uint32_t run, uint32_t units) {
  uint32_t total = units_of(run);
  if (units >= total) return;
  set_run(run, units, previous_units(run), false);
  set_run(run + units, total - units, units, false);
  release(run + units);
}

uint32_t tlsf_heap::units_for(size_t size) const {
  if (size > total_size()) return NONE;
  size_t units = (size + HEADER_SIZE + UNIT - 1) / UNIT;
  return units > unit_count_ ? NONE : static_cast<uint32_t>(units);
}

void* tlsf_heap::allocate(size_t size) {
  uint32_t units = units_for(size);
  uint32_t run = units == NONE ? NONE : find_free(units);
  if (run == NONE) {
    msg_set("tlsf_heap \"%s\": no free run for %zu bytes (%zu of %zu bytes free)", name_, size,
            static_cast<size_t>(free_units_) * UNIT, total_size());
    return nullptr;
  }
  remove_free(run);
  set_run(run, units_of(run), previous_units(run), false);
  shrink(run, units);
  return at(run) + HEADER_SIZE;
}

uint32_t tlsf_heap::run_of(const void* block) const {
  auto* byte = static_cast<const uint8_t*>(block);
  if (!block || !unit_count_ || byte < base_ + HEADER_SIZE || byte >= base_ + total_size()) return NONE;
  size_t offset = static_cast<size_t>(byte - base_) - HEADER_SIZE;
  if (offset % UNIT) return NONE;
  uint32_t run = static_cast<uint32_t>(offset / UNIT);
  // A live block's header says used, fits the heap and agrees with both neighbours.
  uint32_t units = units_of(run);
  uint32_t previous = previous_units(run);
  if ((word(run, 1) & (FREE_BIT | USED_BIT)) != USED_BIT || units == 0 || units > unit_count_ - run) return NONE;
  if (run + units < unit_count_ && previous_units(run + units) != units) return NONE;
  if (previous > run || (previous && units_of(run - previous) != previous) || (!previous && run)) return NONE;
  return run;
}

void tlsf_heap::free(void* block) {
  uint32_t run = run_of(block);
  if (run == NONE) {
    if (block) debug_printf("*** Warning: tlsf_heap \"%s\": %p is not a block of this heap ***", name_, block);
    return;
  }
  release(run);
}

bool tlsf_heap::resize(void* block, size_t size) {
  uint32_t run = run_of(block);
  uint32_t units = units_for(size);
  if (run == NONE || units == NONE) {
    msg_set(run == NONE ? "tlsf_heap \"%s\": resize of a pointer that is not a block of this heap"
                        : "tlsf_heap \"%s\": no room for the resized block",
            name_);
    return false;
  }
  uint32_t have = units_of(run);
  uint32_t next = run + have;
  if (units > have) {
    if (next >= unit_count_ || !is_free(next) || have + units_of(next) < units) {
      msg_set("tlsf_heap \"%s\": cannot grow a block to %zu bytes in place", name_, size);
      return false;
    }
    remove_free(next);
    have += units_of(next);
    set_run(run, have, previous_units(run), false);
    link_next(run, have);
  }
  shrink(run, units);
  return true;
}

size_t tlsf_heap::block_size(const void* block) const {
  uint32_t run = run_of(block);
  return run == NONE ? 0 : static_cast<size_t>(units_of(run)) * UNIT - HEADER_SIZE;
}
