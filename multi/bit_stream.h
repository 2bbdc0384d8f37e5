#pragma once
// A bit stream over a caller's buffer, most significant bit first, and the quantisers messages
// write vectors and positions with.
//
// MINIMAL: the multiplayer networking subsystem: the message table and its bit stream; this stream
// and its quantisers stand in for them.

#include <cstdint>

#include "base/vector.h"

struct bit_stream {
  uint8_t* data = nullptr;
  int size_bits = 0;
  int at_bits = 0;
  bool overrun = false;  // a read or write past the end (nothing was read or written)
};

void bit_stream_init(bit_stream* s, uint8_t* data, int size_bytes);
void bit_stream_write(bit_stream* s, uint32_t value, int bits);
uint32_t bit_stream_read(bit_stream* s, int bits);

// Each component, clamped to -range..range, in `bits` bits; read back to the nearest step.
void bit_stream_write_vector(bit_stream* s, const vector3& v, float range, int bits);
vector3 bit_stream_read_vector(bit_stream* s, float range, int bits);
// The largest error of one component written with this range and width.
float bit_stream_quantisation_step(float range, int bits);
