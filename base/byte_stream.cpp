/*
 * Reads and writes little-endian values byte by byte, so the host's byte order and alignment don't
 * matter. The reader walks over memory it is given, and the writer passes everything through
 * bytes() to a sink. Both clear `ok` on failure and nothing here sets it again, so a caller can
 * make a run of calls and test it once at the end.
 */
#include "base/byte_stream.h"

#include <cstring>

bool byte_reader::need(size_t count) {
  if (!can_read(count)) {
    ok = false;
    return false;
  }
  return true;
}

uint8_t byte_reader::u8() {
  // A failed read gives 0, just like a stored zero; only `ok` tells them apart.
  if (!need(1)) return 0;
  return data[pos++];
}

uint16_t byte_reader::u16() {
  if (!need(2)) return 0;
  uint16_t v = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
  pos += 2;
  return v;
}

uint32_t byte_reader::u32() {
  if (!need(4)) return 0;
  uint32_t v = 0;
  // Starts from the highest byte: 78 56 34 12 becomes 0x12345678.
  for (int i = 3; i >= 0; --i) v = (v << 8) | data[pos + i];
  pos += 4;
  return v;
}

uint64_t byte_reader::u64() {
  uint64_t lo = u32();
  uint64_t hi = u32();
  // If only the low half could be read, the value is 0 although the position has moved on by 4.
  return ok ? (lo | (hi << 32)) : 0;
}

float byte_reader::f32() {
  uint32_t bits = u32();
  float v;
  memcpy(&v, &bits, 4);
  return v;
}

bool byte_reader::bytes(void* out, size_t count) {
  if (!need(count)) return false;
  if (count) memcpy(out, data + pos, count);
  pos += count;
  return true;
}

// Gives a pointer into the reader's own data, not a copy, so it is valid only as long as that
// buffer.
const uint8_t* byte_reader::span(size_t count) {
  if (!need(count)) return nullptr;
  const uint8_t* p = data + pos;
  pos += count;
  return p;
}

bool byte_reader::skip(size_t count) {
  if (!need(count)) return false;
  pos += count;
  return true;
}

bool byte_reader::seek(size_t offset) {
  // Seeking to the very end is allowed, but a reader that has failed can't be revived by seeking.
  if (!ok || offset > size) {
    ok = false;
    return false;
  }
  pos = offset;
  return true;
}

bool byte_reader::align(size_t alignment) {
  if (alignment <= 1) return ok;
  // Counted from the start of the data: position 10 with alignment 8 skips 6, to 16.
  size_t rem = pos % alignment;
  return rem == 0 ? ok : skip(alignment - rem);
}

bool memory_sink::write(const void* data, size_t count) {
  // Grows only by what passes the end, so a write after seeking back replaces bytes and keeps
  // those behind them.
  if (pos_ + count > bytes_.size()) bytes_.resize(pos_ + count);
  if (count) memcpy(bytes_.data() + pos_, data, count);
  pos_ += count;
  return true;
}

bool memory_sink::seek(int64_t offset) {
  if (offset < 0) return false;
  pos_ = static_cast<size_t>(offset);
  if (pos_ > bytes_.size()) bytes_.resize(pos_);
  return true;
}

void byte_writer::bytes(const void* data, size_t count) {
  // After one failed write nothing more reaches the sink.
  if (ok && !sink->write(data, count)) ok = false;
}

void byte_writer::u8(uint8_t value) { bytes(&value, 1); }

void byte_writer::u16(uint16_t value) {
  uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  bytes(b, 2);
}

void byte_writer::u32(uint32_t value) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
  bytes(b, 4);
}

void byte_writer::u64(uint64_t value) {
  u32(static_cast<uint32_t>(value));
  u32(static_cast<uint32_t>(value >> 32));
}

void byte_writer::f32(float value) {
  uint32_t bits;
  memcpy(&bits, &value, 4);
  u32(bits);
}

void byte_writer::zeros(size_t count) {
  static const uint8_t zero[64] = {};
  while (count > 0 && ok) {
    // 150 zeros go out as 64, 64 and 22.
    size_t n = count < sizeof zero ? count : sizeof zero;
    bytes(zero, n);
    count -= n;
  }
}

void byte_writer::align(size_t alignment) {
  if (alignment <= 1) return;
  int64_t pos = tell();
  size_t rem = static_cast<size_t>(pos) % alignment;
  if (rem) zeros(alignment - rem);
}
