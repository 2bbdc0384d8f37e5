/*
 * Reads a text manifest of shaders, samplers, parameters, techniques and groups into a
 * shader_pack, and lays such a pack out as one binary image. Shader sources are loaded from paths
 * relative to the manifest's folder. Samplers, parameters and techniques keep only the name_crc of
 * their names, while shader names serve to catch duplicates and to turn techniques into list
 * indices. Techniques and groups refer to other entries by index, so the order of the lists must
 * not change between reading and writing.
 */
#include "tools/shader_writer.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/byte_stream.h"
#include "base/hash.h"

// Sampler and parameter counts are stored in signed 16 bits and shader counts in signed 8, so a
// caller that fills a pack by hand must stay within 32767 and 127.
std::vector<uint8_t> shader_pack_write(const shader_pack& pack) {
  memory_sink sink;
  byte_writer out(sink);
  out.u32(RL_SHADER_MAGIC);
  out.u32(pack.version);
  out.u32(0);
  out.i16(int16_t(pack.samplers.size()));
  out.i16(int16_t(pack.floats.size()));
  out.i16(int16_t(pack.bools.size()));
  out.i8(int8_t(pack.vertex.size()));
  out.i8(int8_t(pack.pixel.size()));
  out.zeros(20);  // table positions: filled at load
  for (int8_t first : pack.group_first) out.i8(first);
  out.u32(0);
  out.i32(int32_t(pack.techniques.size()));
  for (const rl_shader_sampler_record& s : pack.samplers) {
    out.u32(s.name);
    out.u8(s.sampler.register_byte);
    out.u8(0);
    // The record takes 16 bytes and puts the address modes before the filters, the reverse of the
    // manifest's order.
    out.u8(s.sampler.address_u), out.u8(s.sampler.address_v), out.u8(s.sampler.address_w);
    out.u8(s.sampler.min_filter), out.u8(s.sampler.mag_filter), out.u8(s.sampler.mip_filter);
    out.u8(s.border_kind);
    out.zeros(3);
  }
  for (const rl_shader_param& p : pack.floats) out.u32(p.name), out.u32(p.value);
  for (const rl_shader_param& p : pack.bools) out.u32(p.name), out.u32(p.value);
  out.align(4);
  auto program_size = [](const shader_pack_program& p) {
    // The size counts the closing zero byte, so 100 characters give 101. A size of 0 marks a
    // shader without source, for which no bytes follow.
    return p.source.empty() ? 0u : uint32_t(p.source.size() + 1);
  };
  for (const shader_pack_program& p : pack.vertex) out.u32(program_size(p)), out.u32(p.word);
  for (const shader_pack_program& p : pack.pixel) out.u32(program_size(p));
  out.align(4);
  for (const rl_shader_technique& t : pack.techniques) out.i16(t.vertex), out.i16(t.pixel), out.u32(t.name), out.u32(0);
  out.align(4);
  // No program offsets are written, so positions follow from the sizes and this order: vertex
  // shaders, then pixel shaders, each from the next multiple of 16. After a 101-byte program at
  // 320, which ends at 421, the next starts at 432.
  for (const auto* programs : {&pack.vertex, &pack.pixel}) {
    for (const shader_pack_program& p : *programs) {
      if (p.source.empty()) continue;
      out.align(16);
      out.bytes(p.source.data(), p.source.size());
      out.u8(0);
    }
  }
  return sink.bytes();
}

namespace {

// The words of a manifest line; a word in double quotes may hold spaces ("box 4x4").
std::vector<std::string> manifest_words(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    size_t end;
    // A quote without a partner is read as part of an ordinary word. A closing quote ends its word
    // even when no space follows, and an empty pair gives an empty word.
    if (line[i] == '"' && (end = line.find('"', i + 1)) != std::string::npos) {
      out.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    end = i;
    while (end < line.size() && !isspace(static_cast<unsigned char>(line[end]))) ++end;
    out.push_back(line.substr(i, end - i));
    i = end;
  }
  return out;
}

bool number(const std::string& word, long min, long max, long* out) {
  // For an empty word strtol gives 0 and leaves `end` at the terminator, which would pass the test
  // below as a valid number.
  if (word.empty()) return false;
  // strtol sets errno on overflow but does not clear it, so an older error would otherwise refuse
  // a good number.
  errno = 0;
  char* end = nullptr;
  long v = strtol(word.c_str(), &end, 0);
  if (errno != 0 || *end != 0 || v < min || v > max) return false;
  *out = v;
  return true;
}

// Binary mode keeps the bytes as they are in the file. One character that rl_shader_glsl_character
// rejects refuses the whole file, though `out` is filled by then.
bool read_text(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  *out = text.str();
  for (char c : *out) {
    if (!rl_shader_glsl_character(uint8_t(c))) return false;
  }
  return true;
}

int index_of(const std::vector<shader_pack_program>& programs, const std::string& name) {
  for (size_t i = 0; i < programs.size(); ++i) {
    if (programs[i].name == name) return int(i);
  }
  return -1;
}

}  // namespace

bool shader_manifest_read(const char* path, shader_pack* out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = std::string(path) + ": cannot be read";
    return false;
  }
  std::string folder = path;
  size_t slash = folder.find_last_of('/');
  // "shaders/list.txt" gives "shaders/". A bare file name gives an empty folder, so the shader
  // files are then sought in the working directory.
  folder = slash == std::string::npos ? "" : folder.substr(0, slash + 1);
  *out = {};
  std::string line;
  int line_number = 0;
  auto fail = [&](const std::string& reason) {
    *error = std::string(path) + ":" + std::to_string(line_number) + ": " + reason;
    return false;
  };
  while (std::getline(in, line)) {
    ++line_number;
    // The comment is cut before the words are split, so a # inside quotes starts one too. Blank
    // and comment lines still count in the line numbers of errors.
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::vector<std::string> w = manifest_words(line);
    if (w.empty()) continue;
    const std::string& kind = w[0];
    // Zeroed for each line, so a vertex shader without WORD stores 0.
    long v[8] = {};
    if (kind == "vertex" || kind == "pixel") {
      bool vertex = kind == "vertex";
      if (w.size() != 3 && !(vertex && w.size() == 4))
        return fail("expected: " + kind + " NAME FILE" + (vertex ? " [WORD]" : ""));
      std::vector<shader_pack_program>& list = vertex ? out->vertex : out->pixel;
      // Names need to be unique only within one list: a vertex and a pixel shader may share a
      // name.
      if (index_of(list, w[1]) >= 0) return fail(kind + " shader \"" + w[1] + "\" is named twice");
      if (list.size() >= 127) return fail("at most 127 " + kind + " shaders");
      shader_pack_program p;
      p.name = w[1];
      if (!read_text(folder + w[2], &p.source)) return fail(w[2] + ": cannot be read as text");
      if (w.size() == 4 && !number(w[3], 0, UINT32_MAX, &v[0])) return fail("WORD must be a number");
      p.word = uint32_t(v[0]);
      list.push_back(p);
    } else if (kind == "sampler") {
      // sampler NAME REGISTER MIN MAG MIP U V W BORDER
      if (w.size() != 10) return fail("expected: sampler NAME REGISTER MIN MAG MIP U V W BORDER");
      // Upper limits in the order of the words from REGISTER to BORDER; v[i] comes from word i +
      // 2, after the kind and the name.
      const long max[8] = {15, 6, 6, 6, 6, 6, 6, 255};
      for (int i = 0; i < 8; ++i) {
        if (!number(w[size_t(i) + 2], 0, max[i], &v[i]))
          return fail("sampler field " + std::to_string(i + 2) + " out of range");
      }
      rl_shader_sampler_record s;
      s.name = name_crc(w[1].c_str());
      s.sampler.register_byte = uint8_t(v[0]);
      s.sampler.min_filter = uint8_t(v[1]), s.sampler.mag_filter = uint8_t(v[2]), s.sampler.mip_filter = uint8_t(v[3]);
      s.sampler.address_u = uint8_t(v[4]), s.sampler.address_v = uint8_t(v[5]), s.sampler.address_w = uint8_t(v[6]);
      s.border_kind = uint8_t(v[7]);
      out->samplers.push_back(s);
    } else if (kind == "float") {
      // float NAME REGISTER COUNT PER_ELEMENT
      if (w.size() != 5 || !number(w[2], 0, 255, &v[0]) || !number(w[3], 0, 255, &v[1]) ||
          !number(w[4], 0, 255, &v[2])) {
        return fail("expected: float NAME REGISTER COUNT PER_ELEMENT (0..255 each)");
      }
      // REGISTER fills the low bits, COUNT starts at bit 16 and PER_ELEMENT at bit 24: 8, 4 and 1
      // pack into 0x01040008.
      out->floats.push_back({name_crc(w[1].c_str()), uint32_t(v[0]) | uint32_t(v[1]) << 16 | uint32_t(v[2]) << 24});
    } else if (kind == "bool") {
      if (w.size() != 3 || !number(w[2], INT32_MIN, UINT32_MAX, &v[0])) return fail("expected: bool NAME VALUE");
      out->bools.push_back({name_crc(w[1].c_str()), uint32_t(v[0])});
    } else if (kind == "technique") {
      // technique NAME VERTEX PIXEL ("-" for none)
      if (w.size() != 4) return fail("expected: technique NAME VERTEX PIXEL");
      // -1 stands both for "-" and for a name not found, so the check below looks at the word as
      // well. Only shaders already read can be found, which is why they must come before their
      // techniques.
      int vs = w[2] == "-" ? -1 : index_of(out->vertex, w[2]);
      int ps = w[3] == "-" ? -1 : index_of(out->pixel, w[3]);
      if ((vs < 0 && w[2] != "-") || (ps < 0 && w[3] != "-"))
        return fail("technique names a shader not listed above it");
      out->techniques.push_back({int16_t(vs), int16_t(ps), name_crc(w[1].c_str())});
    } else if (kind == "group") {
      // group G FIRST (technique index, -1 empty)
      if (w.size() != 3 || !number(w[1], 0, 3, &v[0]) || !number(w[2], -1, 127, &v[1])) {
        return fail("expected: group 0..3 FIRST (-1..127)");
      }
      out->group_first[v[0]] = int8_t(v[1]);
    } else {
      return fail("unknown line kind \"" + kind + "\"");
    }
  }
  // Checked after the last line because a group may be written above its techniques. With 3
  // techniques the highest start allowed is 2, and -1 passes even with none. An error here carries
  // the number of the last line read.
  for (int8_t first : out->group_first) {
    if (first >= int(out->techniques.size())) return fail("a group starts past the last technique");
  }
  return true;
}
