#pragma once
// Reads back a metrics log ("logging.dat"): the header, then per record a 16-bit length and the
// record (event, value count, and each value's width and bytes).

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct logged_record {
  int event;
  std::vector<uint8_t> widths;
  std::vector<uint32_t> values;
};

inline std::vector<logged_record> read_log(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  std::vector<logged_record> records;
  for (size_t at = 8; at + 2 <= file.size();) {
    size_t length = file[at] | file[at + 1] << 8;
    const uint8_t* r = &file[at + 2];
    logged_record record{r[0] | r[1] << 8, {}, {}};
    size_t pos = 8;
    for (int i = 0; i < r[2]; ++i) {
      uint8_t width = r[pos];
      uint32_t value = 0;
      for (int b = 0; b < width; ++b) value |= uint32_t{r[pos + 2 + b]} << (8 * b);
      record.widths.push_back(width);
      record.values.push_back(value);
      pos += 2 + width;
    }
    records.push_back(record);
    at += 2 + length;
  }
  return records;
}
