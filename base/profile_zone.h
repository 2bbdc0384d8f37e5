#pragma once
// Profile zones: each thread keeps a ring of {label, counter} entries. Opening a zone appends
// its label (e.g. "TtWatchDog:FreeMem"), closing appends "Et". When the ring is full new
// entries are dropped until a reader drains it.

#include <cstddef>
#include <cstdint>

constexpr size_t PROFILE_RING_SIZE = 1024;

struct profile_entry {
  const char* label;  // a literal, never copied
  int64_t counter;    // microseconds of the timer
};

class profile_zone {
 public:
  explicit profile_zone(const char* label);
  ~profile_zone();
  profile_zone(const profile_zone&) = delete;
  profile_zone& operator=(const profile_zone&) = delete;
};

// Appends one entry to the calling thread's ring; false when it is full (the entry is dropped).
bool profile_mark(const char* label);
// Moves up to `capacity` of the calling thread's oldest entries into `out`; returns the count.
size_t profile_drain(profile_entry* out, size_t capacity);
// Entries dropped on this thread since the last drain.
size_t profile_dropped();
