#pragma once
// Hostile TrueType faces made by patching fields of a real face's tables (FreeType does not check
// the table checksums), for the font tool's refusal tests and the fuzz seeds.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

constexpr const char* DEMO_TTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::vector<uint8_t> read_face(const char* path) {
  std::vector<uint8_t> bytes;
  FILE* file = fopen(path, "rb");
  if (!file) return bytes;
  uint8_t buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(file);
  return bytes;
}

inline uint32_t face_u32(const std::vector<uint8_t>& f, size_t at) {
  return uint32_t{f[at]} << 24 | uint32_t{f[at + 1]} << 16 | uint32_t{f[at + 2]} << 8 | f[at + 3];
}
inline uint16_t face_u16(const std::vector<uint8_t>& f, size_t at) {
  return static_cast<uint16_t>(f[at] << 8 | f[at + 1]);
}
inline void face_put16(std::vector<uint8_t>& f, size_t at, uint16_t value) {
  f[at] = static_cast<uint8_t>(value >> 8);
  f[at + 1] = static_cast<uint8_t>(value);
}

// File offset of a table ("hhea", "head", "hmtx", ...), or 0 when absent.
inline size_t face_table(const std::vector<uint8_t>& f, const char tag[4]) {
  if (f.size() < 12) return 0;
  for (size_t i = 0, n = face_u16(f, 4); i < n && 12 + 16 * i + 16 <= f.size(); ++i) {
    size_t record = 12 + 16 * i;
    if (memcmp(&f[record], tag, 4) == 0) return face_u32(f, record + 8);
  }
  return 0;
}

enum class face_damage { negative_line_height, tiny_em, wide_advances };

// The demo face with one kind of damage; empty when the face is missing.
inline std::vector<uint8_t> hostile_face(face_damage damage) {
  std::vector<uint8_t> f = read_face(DEMO_TTF);
  size_t hhea = face_table(f, "hhea"), head = face_table(f, "head"), hmtx = face_table(f, "hmtx");
  if (!hhea || !head || !hmtx) return {};
  switch (damage) {
    case face_damage::negative_line_height:  // ascender below the descender
      face_put16(f, hhea + 4, static_cast<uint16_t>(-3000));
      face_put16(f, hhea + 6, 3000);
      break;
    case face_damage::tiny_em:  // 16 units per em: every metric 128 times too large
      face_put16(f, head + 18, 16);
      break;
    case face_damage::wide_advances:  // every glyph 12000 units wide
      for (size_t i = 0, n = face_u16(f, hhea + 34); i < n; ++i) face_put16(f, hmtx + 4 * i, 12000);
      break;
  }
  return f;
}
