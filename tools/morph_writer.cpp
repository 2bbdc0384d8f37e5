/*
 * Builds morph targets from a text description and serialises them as little-endian bytes.
 * morph_desc_build_text reads one statement per line, holds the deltas of packed targets as floats
 * until their scale is known, and then packs them through morph_entry_make. morph_write puts a
 * header and target table in the CPU buffer and then the data: full offsets go to the GPU buffer,
 * packed entries to the CPU one. The kind in morph_desc decides which of a target's two lists is
 * used.
 */
#include "tools/morph_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/hash.h"

namespace {

// Appends to a vector it does not own. align counts from the start of that vector, which is why
// morph_write clears both buffers first.
struct le_bytes {
  std::vector<uint8_t>* out;
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void f32(float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    u32(v);
  }
  void align(size_t alignment) {
    while (out->size() % alignment) out->push_back(0);
  }
};

}  // namespace

void morph_write(const morph_desc& desc, std::vector<uint8_t>* cpu, std::vector<uint8_t>* gpu) {
  cpu->clear();
  gpu->clear();
  le_bytes c{cpu}, g{gpu};
  c.u32(RL_MORPH_SIGNATURE);
  c.u32(desc.version);
  c.u32(desc.kind);
  c.u32(static_cast<uint32_t>(desc.targets.size()));
  c.u32(0);
  c.align(4);
  const bool offsets = desc.kind == RL_MORPH_KIND_OFFSETS;
  for (const morph_target_desc& t : desc.targets) {
    c.u32(t.name_checksum);
    c.u32(static_cast<uint32_t>(offsets ? t.offsets.size() : t.entries.size()));
    // A table entry is 12 bytes for offsets and 36 for packed targets, which add six scale floats.
    if (!offsets) {
      for (float f : {t.position_scale.x, t.position_scale.y, t.position_scale.z, t.normal_scale.x, t.normal_scale.y,
                      t.normal_scale.z})
        c.f32(f);
    }
    c.u32(0);
  }
  for (const morph_target_desc& t : desc.targets) {
    if (offsets) {
      // Each target's offsets stand between two signatures. For two vertices in an empty buffer,
      // the signature is at 0, the data at 16 to 40 and the closing signature at 40; the next
      // target starts at 44.
      g.align(4);
      g.u32(RL_MORPH_SIGNATURE);
      g.align(16);
      for (const vector3& v : t.offsets) {
        g.f32(v.x);
        g.f32(v.y);
        g.f32(v.z);
      }
      g.align(4);
      g.u32(RL_MORPH_SIGNATURE);
    } else {
      c.align(16);
      for (const rl_morph_entry& e : t.entries) {
        for (int16_t d : e.delta) {
          cpu->push_back(static_cast<uint8_t>(d));
          // The cast to unsigned comes before the shift so that a negative delta yields its plain
          // high byte: -2 is written as FE FF.
          cpu->push_back(static_cast<uint8_t>(static_cast<uint16_t>(d) >> 8));
        }
        cpu->push_back(static_cast<uint8_t>(e.vertex));
        cpu->push_back(static_cast<uint8_t>(e.vertex >> 8));
        for (uint8_t n : e.normal) cpu->push_back(n);
        cpu->push_back(e.reserved);
      }
      c.align(16);
    }
  }
  c.align(4);
  c.u32(RL_MORPH_SIGNATURE);
}

rl_morph_entry morph_entry_make(uint16_t vertex, const vector3& delta, const vector3& scale, const vector3& normal) {
  rl_morph_entry e{};
  const float d[3] = {delta.x, delta.y, delta.z}, s[3] = {scale.x, scale.y, scale.z};
  const float n[3] = {normal.x, normal.y, normal.z};
  for (int a = 0; a < 3; ++a) {
    // A zero scale gives 0 instead of a division by zero, and a delta beyond the scale is clamped.
    // Delta 0.5 with scale 2 becomes 0.25 x 32767, stored as 8192.
    const float unit = s[a] != 0.0f ? d[a] / s[a] : 0.0f;
    e.delta[a] = static_cast<int16_t>(std::lround(std::fmax(-1.0f, std::fmin(1.0f, unit)) * 32767.0f));
    // A zero component comes to 127.5 and is stored as 128, so an entry without a normal holds 128
    // three times.
    e.normal[a] = static_cast<uint8_t>(std::lround((std::fmax(-1.0f, std::fmin(1.0f, n[a])) * 0.5f + 0.5f) * 255.0f));
  }
  e.vertex = vertex;
  return e;
}

namespace {

// One vertex line as read. A scale statement may follow the vertices it applies to, so packing
// waits until the text ends.
struct pending_entry {
  uint32_t vertex;
  vector3 delta, normal;
};

bool fail(std::string* error, int line, const char* why) {
  char text[160];
  snprintf(text, sizeof text, "line %d: %s", line, why);
  *error = text;
  return false;
}

bool read_vector(std::istringstream& in, vector3* v) { return static_cast<bool>(in >> v->x >> v->y >> v->z); }

// The position scale of a target whose scale was not given: the largest delta on each axis.
vector3 fitting_scale(const std::vector<pending_entry>& entries) {
  vector3 s{0, 0, 0};
  for (const pending_entry& e : entries) {
    s.x = std::fmax(s.x, std::fabs(e.delta.x));
    s.y = std::fmax(s.y, std::fabs(e.delta.y));
    s.z = std::fmax(s.z, std::fabs(e.delta.z));
  }
  // An axis without movement gets 1, which keeps the scale usable as a divisor. x deltas of 0.5
  // and -2 give scale 2 and are stored as 8192 and -32767.
  return {s.x > 0 ? s.x : 1.0f, s.y > 0 ? s.y : 1.0f, s.z > 0 ? s.z : 1.0f};
}

}  // namespace

// After a failure `out` holds whatever was parsed up to that line, so use it only on true. Null
// text reads as empty and fails for lack of a target.
bool morph_desc_build_text(const char* text, morph_desc* out, std::string* error) {
  *out = morph_desc{};
  std::istringstream lines(text ? text : "");
  std::string line;
  int number = 0;
  int64_t vertices = -1;
  bool kind_given = false;
  std::vector<std::vector<pending_entry>> pending;
  std::vector<bool> scale_given;
  while (std::getline(lines, line)) {
    ++number;
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    morph_target_desc* target = out->targets.empty() ? nullptr : &out->targets.back();
    if (word == "kind") {
      // The kind is fixed once a target exists, because it decides how that target's data is
      // stored.
      if (!out->targets.empty() || !(in >> out->kind) || out->kind > 1) return fail(error, number, "kind 0 or 1 first");
      kind_given = true;
    } else if (word == "vertices") {
      if (!out->targets.empty() || !(in >> vertices) || vertices < 1 || vertices > 65536)
        return fail(error, number, "vertices N (1..65536) before the first target");
    } else if (word == "target" || word == "target_id") {
      // A target by name (its checksum is the id) or by a number id, as the face poses use.
      std::string name;
      if (!kind_given || vertices < 0 || !(in >> name))
        return fail(error, number,
                    word == "target" ? "target NAME after kind and vertices" : "target_id N after kind and vertices");
      uint32_t id = 0;
      if (word == "target") {
        id = name_crc(name.c_str());
      } else {
        char* end = nullptr;
        const unsigned long value = std::strtoul(name.c_str(), &end, 10);
        // strtoul accepts a minus sign and wraps the value, so a negative id is refused by its
        // first character.
        if (name[0] == '-' || *end != '\0' || value > 0xffffffffUL) return fail(error, number, "target_id N (32-bit)");
        id = static_cast<uint32_t>(value);
      }
      out->targets.emplace_back();
      out->targets.back().name_checksum = id;
      // One zero offset per vertex, so vertices the text does not mention stay in place.
      if (out->kind == RL_MORPH_KIND_OFFSETS) out->targets.back().offsets.assign(size_t(vertices), vector3{0, 0, 0});
      // `pending` and `scale_given` grow together with the targets, since the final loop uses one
      // index for the three.
      pending.emplace_back();
      scale_given.push_back(false);
    } else if (!target) {
      return fail(error, number, "a target statement first");
    } else if (word == "offset") {
      vector3 v;
      if (out->kind != RL_MORPH_KIND_OFFSETS || !read_vector(in, &v))
        return fail(error, number, "offset X Y Z (kind 0)");
      // Overwrites the whole target, including earlier vertex lines, so offset belongs before
      // them.
      for (vector3& o : target->offsets) o = v;
    } else if (word == "vertex") {
      int64_t index = -1;
      pending_entry e{0, {0, 0, 0}, {0, 0, 0}};
      if (!(in >> index) || !read_vector(in, &e.delta)) return fail(error, number, "vertex INDEX X Y Z");
      if (index < 0 || index >= vertices) return fail(error, number, "vertex index past the mesh's vertices");
      if (out->kind == RL_MORPH_KIND_OFFSETS) {
        target->offsets[size_t(index)] = e.delta;
        continue;
      }
      // The normal is optional, but once its first number is read the other two must follow.
      if (in >> e.normal.x && !(in >> e.normal.y >> e.normal.z)) return fail(error, number, "normal NX NY NZ");
      e.vertex = uint32_t(index);
      pending.back().push_back(e);
    } else if (word == "scale" || word == "normal_scale") {
      vector3 v;
      if (out->kind != RL_MORPH_KIND_TARGETS || !read_vector(in, &v))
        return fail(error, number, "scale X Y Z (kind 1)");
      (word == "scale" ? target->position_scale : target->normal_scale) = v;
      // Only the position scale is tracked, as only that one is fitted when left out.
      if (word == "scale") scale_given.back() = true;
    } else {
      return fail(error, number, "unknown statement");
    }
  }
  if (out->targets.empty()) return fail(error, number, "no target");
  for (size_t t = 0; t < out->targets.size(); ++t) {
    morph_target_desc& target = out->targets[t];
    if (!scale_given[t]) target.position_scale = fitting_scale(pending[t]);
    // The index was checked against at most 65536 vertices, so it fits 16 bits. A vertex listed
    // twice yields two entries, whereas with kind 0 the later line replaces the earlier.
    for (const pending_entry& e : pending[t])
      target.entries.push_back(
          morph_entry_make(static_cast<uint16_t>(e.vertex), e.delta, target.position_scale, e.normal));
  }
  return true;
}
