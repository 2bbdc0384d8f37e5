#pragma once
// The values of one metrics record the player code sends, with their widths and flags: added in
// order, then logged and closed at once.

#include <cstdint>

#include "app/metrics.h"

struct metrics_values {
  const void* values[METRICS_MAX_VALUES];
  uint8_t widths[METRICS_MAX_VALUES];
  uint8_t flags[METRICS_MAX_VALUES];
  int count = 0;
  // The values are read when the record is logged: they must outlive the call in the caller.
  void add(const void* value, uint8_t width, uint8_t flag = 0) {
    if (count >= METRICS_MAX_VALUES) return;
    values[count] = value;
    widths[count] = width;
    flags[count] = flag;
    ++count;
  }
  void add_position(const float* xyz) {
    for (int i = 0; i < 3; ++i) add(&xyz[i], 4, METRICS_VALUE_FLOAT);
  }
  // The record's handle, or -1 when the metrics mode does not record the event.
  int log(int event) const {
    const int handle = log_record_event(event, count, values, widths, flags);
    if (handle >= 0) log_close_record(handle);
    return handle;
  }
};
