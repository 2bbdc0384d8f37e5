#pragma once
// Little-endian readers and writers for every stored file and wire format.
// The reader's error is sticky: after the first overrun `ok` stays false and reads return zero,
// so a parser checks once per record. Never memcpy a file into a struct that holds pointers.

#include <cstddef>
#include <cstdint>
#include <vector>

// Little-endian values read in place at any byte address.
inline uint16_t load_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t load_le32(const uint8_t* p) { return load_le16(p) | static_cast<uint32_t>(load_le16(p + 2)) << 16; }

struct byte_reader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  bool ok = true;

  byte_reader() = default;
  byte_reader(const void* bytes, size_t count) : data(static_cast<const uint8_t*>(bytes)), size(count) {}

  size_t left() const { return ok ? size - pos : 0; }
  bool can_read(size_t count) const { return ok && count <= size - pos; }
  // Marks the stream failed unless `count` bytes remain.
  bool need(size_t count);

  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  uint64_t u64();
  int8_t i8() { return static_cast<int8_t>(u8()); }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  int64_t i64() { return static_cast<int64_t>(u64()); }
  float f32();
  bool bytes(void* out, size_t count);
  // Pointer to the next `count` bytes (advancing), or null on overrun.
  const uint8_t* span(size_t count);
  bool skip(size_t count);
  bool seek(size_t offset);
  // Skips to the next multiple of `alignment` from the start.
  bool align(size_t alignment);
};

// Three f32 values into or out of any type with x, y, z fields (vector3, kit vectors).
template <class V>
V read_xyz(byte_reader& in) {
  V v;
  v.x = in.f32();
  v.y = in.f32();
  v.z = in.f32();
  return v;
}

// Where writers put bytes: a memory buffer now, a file later.
class data_sink {
 public:
  virtual ~data_sink() = default;
  virtual bool write(const void* bytes, size_t count) = 0;
  virtual int64_t tell() const = 0;
  virtual bool seek(int64_t offset) = 0;
};

// A growable memory sink (tools and tests).
class memory_sink : public data_sink {
 public:
  bool write(const void* bytes, size_t count) override;
  int64_t tell() const override { return static_cast<int64_t>(pos_); }
  bool seek(int64_t offset) override;
  std::vector<uint8_t>& bytes() { return bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

// Typed little-endian writes onto a sink; `ok` is sticky like the reader's.
struct byte_writer {
  data_sink* sink;
  bool ok = true;

  explicit byte_writer(data_sink& target) : sink(&target) {}

  void u8(uint8_t value);
  void u16(uint16_t value);
  void u32(uint32_t value);
  void u64(uint64_t value);
  void i8(int8_t value) { u8(static_cast<uint8_t>(value)); }
  void i16(int16_t value) { u16(static_cast<uint16_t>(value)); }
  void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
  void i64(int64_t value) { u64(static_cast<uint64_t>(value)); }
  void f32(float value);
  void bytes(const void* data, size_t count);
  void zeros(size_t count);
  // Pads with zeros to the next multiple of `alignment` of the sink position.
  void align(size_t alignment);
  int64_t tell() const { return sink->tell(); }
};

template <class V>
void write_xyz(byte_writer& out, const V& v) {
  out.f32(v.x);
  out.f32(v.y);
  out.f32(v.z);
}
