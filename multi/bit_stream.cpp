/*
 * Packs integers and quantised vectors into a caller's byte buffer, highest bit first and without
 * padding. Writes and reads move the same cursor, so a reader must ask for the same widths and
 * ranges in the written order. An integer that does not fit sets the overrun flag and leaves the
 * cursor in place.
 */
#include "multi/bit_stream.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t max_of(int bits) { return bits >= 32 ? 0xffffffffu : (1u << bits) - 1u; }

// With range 100 and 8 bits, 50 becomes 0.75 * 255 = 191.25, is stored as 191 and reads back as
// about 49.8. NaN and infinities are treated as 0.
uint32_t quantise(float v, float range, int bits) {
  if (!std::isfinite(v)) v = 0.0f;
  const float t = (std::clamp(v, -range, range) + range) / (2.0f * range);
  return static_cast<uint32_t>(std::lround(t * static_cast<float>(max_of(bits))));
}

float unquantise(uint32_t q, float range, int bits) {
  return static_cast<float>(q) / static_cast<float>(max_of(bits)) * 2.0f * range - range;
}

}  // namespace

void bit_stream_init(bit_stream* s, uint8_t* data, int size_bytes) {
  *s = bit_stream{data, size_bytes > 0 ? size_bytes * 8 : 0, 0, false};
}

void bit_stream_write(bit_stream* s, uint32_t value, int bits) {
  if (bits <= 0 || bits > 32 || s->at_bits + bits > s->size_bits) {
    s->overrun = true;
    return;
  }
  for (int i = bits - 1; i >= 0; --i, ++s->at_bits) {
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (s->at_bits & 7));
    if ((value >> i) & 1u) {
      s->data[s->at_bits >> 3] |= mask;
    } else {
      // Zeros are written too, so the buffer need not be cleared first.
      s->data[s->at_bits >> 3] &= static_cast<uint8_t>(~mask);
    }
  }
}

uint32_t bit_stream_read(bit_stream* s, int bits) {
  // A failed read gives 0, which unquantise turns into -range.
  if (bits <= 0 || bits > 32 || s->at_bits + bits > s->size_bits) {
    s->overrun = true;
    return 0;
  }
  uint32_t value = 0;
  for (int i = 0; i < bits; ++i, ++s->at_bits)
    value = (value << 1) | ((s->data[s->at_bits >> 3] >> (7 - (s->at_bits & 7))) & 1u);
  return value;
}

void bit_stream_write_vector(bit_stream* s, const vector3& v, float range, int bits) {
  bit_stream_write(s, quantise(v.x, range, bits), bits);
  bit_stream_write(s, quantise(v.y, range, bits), bits);
  bit_stream_write(s, quantise(v.z, range, bits), bits);
}

vector3 bit_stream_read_vector(bit_stream* s, float range, int bits) {
  const float x = unquantise(bit_stream_read(s, bits), range, bits);
  const float y = unquantise(bit_stream_read(s, bits), range, bits);
  const float z = unquantise(bit_stream_read(s, bits), range, bits);
  return {x, y, z};
}

// Range 100 in 8 bits gives 100 / 255, about 0.39: half the distance between neighbouring codes.
float bit_stream_quantisation_step(float range, int bits) { return range / static_cast<float>(max_of(bits)); }
