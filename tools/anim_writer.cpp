// Animation image writer: quantises keys into the packed records and checks the result with the
// game's decoder.

#include "tools/anim_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "base/matrix.h"
#include "base/message.h"
#include "characters/anim/anim_image.h"
#include "characters/anim/anim_keys.h"

namespace {

// Indexed by first bit * 2 + second bit: index 2 has bits 1 and 0 and multiplies by 4.
constexpr int SCALE_MULTIPLIERS[4] = {1, 2, 4, 32};  // by (first scale bit, second scale bit)
// A record stores its key count less one in four bits, hence at most 16.
constexpr size_t MAX_RECORD_KEYS = 16;
constexpr uint32_t MAX_SEGMENT_KEYS = 65535;
constexpr double ROTATION_TOLERANCE = 1.0;     // in steps of a rotation component
constexpr double TRANSLATION_TOLERANCE = 0.5;  // in steps of a translation delta
constexpr float CHECK_SLACK = 1e-6f;
constexpr float RELATIVE_SLACK = 2.5e-7f;

// Appends to an image in little-endian order, whatever the host's own order. Values are cut to the
// width written, so ranges must have been checked before.
struct image_writer {
  std::vector<uint8_t>* b;
  void u8(uint32_t v) { b->push_back(uint8_t(v)); }
  void u16(uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(uint32_t v) {
    u16(v);
    u16(v >> 16);
  }
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
  }
  void align(size_t a) {
    while (b->size() % a) b->push_back(0);
  }
  // Overwrites four bytes that must already have been written; used to fill in offsets that were
  // put down as 0.
  void set_u32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
  }
  size_t at() const { return b->size(); }
};

// Whether key frames and key counts take 16 bits instead of 8. One setting holds for the whole
// image and is told to the reader by two header flags.
struct widths {
  bool times = false;
  bool counts = false;
};

// One track's keys in packed form but not yet in bytes. Each rotation key has one entry in the
// deltas and one in the times, and so has each translation key; records and segments cover runs of
// consecutive keys.
struct encoded_track {
  std::vector<std::array<uint8_t, 5>> records;
  std::vector<std::array<int8_t, 4>> rotation_deltas;
  std::vector<uint32_t> rotation_times;
  std::vector<std::array<int16_t, 4>> segments;  // count, x, y, z
  std::vector<std::array<int8_t, 3>> translation_deltas;
  std::vector<uint32_t> translation_times;
};

// Deltas of one component over keys [s, s + n) with the smallest multiplier that keeps every key
// within the tolerance; false when none does.
bool fit_component(const std::vector<double>& target, size_t s, size_t n, int* scale, int* base, int8_t* deltas) {
  *base = std::clamp(int(std::lround(target[s] / 256.0)), -64, 63);
  // The finest multiplier is tried first. For targets 1000 and 1400 the base is 4, or 1024: by 1
  // the second key reaches only 1127, by 2 only 1254, but by 4 the deltas -6 and 100 give exactly
  // 1000 and 1400.
  for (int sc = 0; sc < 4; sc++) {
    const int m = SCALE_MULTIPLIERS[sc];
    int sum = 0;
    bool ok = true;
    for (size_t k = 0; k < n && ok; k++) {
      const long want = std::lround((target[s + k] - *base * 256.0) / m);
      // Deltas add up, so each is taken from the sum actually reached, and rounding in one key
      // does not pile up in the next. A jump too large for a byte is clamped and then misses its
      // target below.
      const int d = std::clamp(int(want - sum), -128, 127);
      sum += d;
      // Cut to 16 bits before the comparison, so a sum that wraps is judged by its wrapped value.
      const int v = int16_t(uint16_t(uint32_t(*base * 256 + m * sum)));
      // A whole step is allowed, not half, because clamping can cost that much: target 1151.9 has
      // base 1024 and wants 128, gets 127, and lands 0.9 away.
      ok = std::fabs(v - target[s + k]) <= ROTATION_TOLERANCE;
      deltas[k] = int8_t(d);
    }
    if (ok) {
      *scale = sc;
      return true;
    }
  }
  return false;
}

// One base record over keys [s, s + n): false when some component does not fit.
bool fit_record(const std::vector<double> (&target)[4], size_t s, size_t n, std::array<uint8_t, 5>* record,
                std::vector<std::array<int8_t, 4>>* deltas) {
  // Sized for one record, so n must be from 1 to MAX_RECORD_KEYS. Bytes 0 to 3 take a component's
  // 7-bit base with the first scale bit on top; byte 4 takes n - 1 in its low half and the four
  // second scale bits in its high half, x in bit 7 down to w in bit 4.
  int8_t d[4][MAX_RECORD_KEYS];
  (*record)[4] = uint8_t(n - 1);
  for (int c = 0; c < 4; c++) {
    int scale = 0, base = 0;
    if (!fit_component(target[c], s, n, &scale, &base, d[c])) return false;
    (*record)[size_t(c)] = uint8_t((base & 0x7F) | ((scale >> 1) << 7));
    (*record)[4] |= uint8_t((scale & 1) << (7 - c));
  }
  deltas->resize(n);
  // The fit runs component by component, but the image keeps the four deltas of a key together.
  for (size_t k = 0; k < n; k++)
    for (int c = 0; c < 4; c++) (*deltas)[k][size_t(c)] = d[c][k];
  return true;
}

// Cuts the keys into records greedily, each as long as it can be. Forty keys that fit throughout
// become records of 16, 16 and 8.
bool encode_rotations(const std::vector<anim_rotation_key_desc>& keys, encoded_track* out) {
  const std::vector<quaternion> q = anim_writer_rotation_targets(keys);
  std::vector<double> target[4];
  for (const quaternion& r : q) {
    const float c[4] = {r.x, r.y, r.z, r.w};
    for (int i = 0; i < 4; i++) target[i].push_back(double(c[i]) / double(ANIM_WRITER_ROTATION_STEP));
  }
  for (size_t s = 0; s < q.size();) {
    std::array<uint8_t, 5> record{};
    std::vector<std::array<int8_t, 4>> deltas;
    size_t n = 0;
    for (size_t len = 1; len <= MAX_RECORD_KEYS && s + len <= q.size(); len++) {
      std::array<uint8_t, 5> r{};
      std::vector<std::array<int8_t, 4>> d;
      // Stopping at the first failure loses nothing: the base depends on the first key alone and a
      // longer run repeats the same deltas, so it would fail at the same key. The separate `r` and
      // `d` keep the last good fit from being overwritten.
      if (!fit_record(target, s, len, &r, &d)) break;
      record = r;
      deltas = d;
      n = len;
    }
    if (n == 0) {
      msg_set("animation writer: rotation key %zu cannot be quantised", s);
      return false;
    }
    out->records.push_back(record);
    out->rotation_deltas.insert(out->rotation_deltas.end(), deltas.begin(), deltas.end());
    s += n;
  }
  for (const anim_rotation_key_desc& k : keys) out->rotation_times.push_back(k.frame);
  return true;
}

bool delta_fits(const vector3& p, const std::array<int16_t, 4>& segment, std::array<int8_t, 3>* out) {
  const float axes[3] = {p.x, p.y, p.z};
  for (size_t a = 0; a < 3; a++) {
    // A translation delta is the distance from the segment's origin, not from the key before. The
    // origin counts in 1/64 m and the delta in 1/4000 m, so a segment reaches from -0.032 m to
    // +0.03175 m on each axis.
    const long d = std::lround((double(axes[a]) - segment[a + 1] / 64.0) * 4000.0);
    if (d < -128 || d > 127) return false;
    (*out)[a] = int8_t(d);
  }
  return true;
}

bool encode_translations(const std::vector<anim_translation_key_desc>& keys, encoded_track* out) {
  for (size_t s = 0; s < keys.size();) {
    const float axes[3] = {keys[s].position.x, keys[s].position.y, keys[s].position.z};
    std::array<int16_t, 4> segment{};
    for (size_t a = 0; a < 3; a++) {
      const double base = std::round(double(axes[a]) * 64.0);
      // Written as a negated range test so that NaN is refused as well.
      if (!(base >= -32768.0 && base <= 32767.0)) {
        msg_set("animation writer: translation key %zu is beyond the reach of a segment (512 m)", s);
        return false;
      }
      segment[a + 1] = int16_t(base);
    }
    uint32_t n = 0;
    std::array<int8_t, 3> d{};
    // The first key always fits: rounding its origin to 1/64 m leaves at most 1/128 m, about 31
    // steps. So n is at least 1 and the outer loop moves on. With an origin at x = 1, a key at
    // 1.03 is 120 steps away and stays, while one at 1.04 is 160 away and opens a new segment.
    while (s + n < keys.size() && n < MAX_SEGMENT_KEYS && delta_fits(keys[s + n].position, segment, &d)) {
      out->translation_deltas.push_back(d);
      n++;
    }
    // A count above 32767 is kept as a bit pattern in the signed field; put_track writes it back
    // out as unsigned.
    segment[0] = int16_t(uint16_t(n));
    out->segments.push_back(segment);
    s += n;
  }
  for (const anim_translation_key_desc& k : keys) out->translation_times.push_back(k.frame);
  return true;
}

void put_count(image_writer& w, size_t n, widths f) { f.counts ? w.u16(uint32_t(n)) : w.u8(uint32_t(n)); }

void put_times(image_writer& w, const std::vector<uint32_t>& times, widths f) {
  if (f.times) w.align(2);
  for (uint32_t t : times) f.times ? w.u16(t) : w.u8(t);
}

// The order of the parts is the format. The numbers of records and segments are not written: the
// key counts held in them add up to the two counts at the start.
void put_track(image_writer& w, const encoded_track& t, widths f) {
  if (f.counts) w.align(2);
  put_count(w, t.rotation_times.size(), f);
  put_count(w, t.translation_times.size(), f);
  for (const auto& r : t.records)
    for (uint8_t b : r) w.u8(b);
  for (const auto& d : t.rotation_deltas)
    for (int8_t b : d) w.u8(uint8_t(b));
  put_times(w, t.rotation_times, f);
  // The bytes before this can end on an odd offset, and the segments are 16-bit values.
  w.align(2);
  for (const auto& s : t.segments) {
    w.u16(uint16_t(s[0]));
    for (size_t a = 1; a < 4; a++) w.u16(uint16_t(s[a]));
  }
  for (const auto& d : t.translation_deltas)
    for (int8_t b : d) w.u8(uint8_t(b));
  put_times(w, t.translation_times, f);
}

// Written grouped by kind over all the given tracks: first the counts, then all values, then all
// frames. The 4-byte floats come before the frames, so 16-bit frames need no padding of their own.
void put_weights(image_writer& w, const std::vector<const anim_track_desc*>& tracks, widths f) {
  for (const anim_track_desc* t : tracks) put_count(w, t->weights.size(), f);
  w.align(4);
  for (const anim_track_desc* t : tracks)
    for (const anim_weight_key_desc& k : t->weights) w.f32(k.value);
  for (const anim_track_desc* t : tracks)
    for (const anim_weight_key_desc& k : t->weights) f.times ? w.u16(k.frame) : w.u8(k.frame);
}

template <typename K>
bool frames_ok(const std::vector<K>& keys, uint32_t frames, const char* what, size_t track) {
  for (size_t i = 0; i < keys.size(); i++) {
    // Frames must rise strictly, so two keys on one frame are refused. The length itself is a
    // valid frame.
    if (keys[i].frame > frames || (i > 0 && keys[i].frame <= keys[i - 1].frame)) {
      msg_set("animation writer: %s key %zu of track %zu is out of order or past the length", what, i, track);
      return false;
    }
  }
  return true;
}

bool track_ok(const anim_track_desc& t, uint32_t frames, size_t index) {
  for (const anim_rotation_key_desc& k : t.rotations) {
    // One NaN or infinity makes the sum non-finite, and opposite infinities add up to NaN, so a
    // single test covers the four components.
    if (!std::isfinite(k.rotation.x + k.rotation.y + k.rotation.z + k.rotation.w)) {
      msg_set("animation writer: a rotation of track %zu is not a number", index);
      return false;
    }
  }
  for (const anim_weight_key_desc& k : t.weights) {
    if (!std::isfinite(k.value)) {
      msg_set("animation writer: a weight of track %zu is not a number", index);
      return false;
    }
  }
  return frames_ok(t.rotations, frames, "rotation", index) && frames_ok(t.translations, frames, "translation", index) &&
         frames_ok(t.weights, frames, "weight", index);
}

// Checks the limits that the byte and 16-bit fields of the image rely on; it has to run before
// anything is encoded, as the writer cuts values silently.
bool desc_ok(const anim_clip_desc& d) {
  if (d.frames > 65535 || d.blend_in > 255 || d.blend_out > 255) {
    msg_set("animation writer: length or blend times out of range");
    return false;
  }
  if (d.tracks.size() > size_t(ANIM_IMAGE_MAX_TRACKS) || d.bone_count > uint32_t(ANIM_IMAGE_MAX_TRACKS)) {
    msg_set("animation writer: %zu tracks over %u bones (at most 64)", d.tracks.size(), d.bone_count);
    return false;
  }
  if (d.curves.size() > ANIM_IMAGE_MAX_CURVES) {
    msg_set("animation writer: %zu event curves (at most %u)", d.curves.size(), ANIM_IMAGE_MAX_CURVES);
    return false;
  }
  for (size_t i = 0; i < d.tracks.size(); i++) {
    if (d.tracks[i].bone >= d.bone_count && d.tracks[i].bone != ANIM_TRACK_NO_BONE) {
      msg_set("animation writer: track %zu names bone %u of %u", i, d.tracks[i].bone, d.bone_count);
      return false;
    }
    if (!track_ok(d.tracks[i], d.frames, i)) return false;
  }
  for (const anim_curve_desc& c : d.curves) {
    if (c.keys.size() > 65535 || !frames_ok(c.keys, d.frames, "event curve", 0)) return false;
  }
  // The root is checked as one more track, so messages give it the number just after the last
  // track.
  return track_ok(d.root, d.frames, d.tracks.size());
}

widths widths_of(const anim_clip_desc& d) {
  widths f;
  std::vector<const anim_track_desc*> all;
  for (const anim_track_desc& t : d.tracks) all.push_back(&t);
  all.push_back(&d.root);
  // A single frame or count above 255 widens that field throughout the image, root included.
  // Curves affect only the times, since their counts are always written in 16 bits.
  for (const anim_track_desc* t : all) {
    f.counts |= t->rotations.size() > 255 || t->translations.size() > 255 || t->weights.size() > 255;
    for (const auto& k : t->rotations) f.times |= k.frame > 255;
    for (const auto& k : t->translations) f.times |= k.frame > 255;
    for (const auto& k : t->weights) f.times |= k.frame > 255;
  }
  for (const anim_curve_desc& c : d.curves)
    for (const auto& k : c.keys) f.times |= k.frame > 255;
  return f;
}

bool has_weights(const anim_clip_desc& d) {
  if (!d.root.weights.empty()) return true;
  for (const anim_track_desc& t : d.tracks)
    if (!t.weights.empty()) return true;
  return false;
}

bool needs_bone_table(const anim_clip_desc& d) {
  // The table is left out when each track i drives bone i; its offset in the header then stays 0.
  for (size_t i = 0; i < d.tracks.size(); i++)
    if (d.tracks[i].bone != i) return true;
  return false;
}

matrix33 rotation_of(quaternion q) {
  quaternion_normalize(q);
  matrix33 m;
  quaternion_to_matrix33(m, q);
  return m;
}

// The root's turn and travel from its first key to its last.
void root_totals(const anim_track_desc& root, quaternion* turn, vector3* travel) {
  *turn = quaternion{};
  *travel = vector3{};
  if (root.rotations.size() >= 2) {
    matrix33 undo, change;
    // For a rotation matrix the transpose is the inverse, so this takes the first key's turn out
    // of the last one's. With fewer than two keys there is no change to measure and the default
    // stays.
    matrix33_transpose_to(undo, rotation_of(root.rotations.front().rotation));
    matrix33_multiply(change, undo, rotation_of(root.rotations.back().rotation));
    quaternion_from_matrix33(*turn, change);
  }
  if (root.translations.size() >= 2) *travel = root.translations.back().position - root.translations.front().position;
}

// The fixed offsets used later depend on this order: 12 bytes of small fields and 7 floats of 4
// bytes make 40, so the bone table's offset is at 0x28 and the root's at 0x2c. With curves, the
// count follows at 0x30 and the table's offset at 0x34. A field added in between moves them all.
void put_header(image_writer& w, const anim_clip_desc& d, uint32_t flags) {
  quaternion turn;
  vector3 travel;
  root_totals(d.root, &turn, &travel);
  w.u32(ANIM_IMAGE_MAGIC);
  w.u8(ANIM_IMAGE_VERSION);
  w.u8(flags);
  w.u16(d.frames);
  w.u8(d.blend_in);
  w.u8(d.blend_out);
  w.u8(uint32_t(d.tracks.size()));
  w.u8(d.bone_count);
  for (float v : {turn.x, turn.y, turn.z, turn.w, travel.x, travel.y, travel.z}) w.f32(v);
  w.u32(0);  // track-to-bone table, set below
  w.u32(0);  // root-motion block, set below
  if (flags & ANIM_FLAG_CURVES) {
    w.u32(uint32_t(d.curves.size()));
    w.u32(0);  // curve offset table, set below
  }
}

void put_curves(image_writer& w, const anim_clip_desc& d, widths f) {
  w.align(4);
  const size_t table = w.at();
  // This slot exists only when put_header was given ANIM_FLAG_CURVES; without it the call would
  // overwrite data that follows the header.
  w.set_u32(0x34, uint32_t(table));
  // The table is reserved first, because a curve's offset is known only once the curves before it
  // have been written.
  for (size_t i = 0; i < d.curves.size(); i++) w.u32(0);
  for (size_t i = 0; i < d.curves.size(); i++) {
    w.align(4);
    w.set_u32(table + 4 * i, uint32_t(w.at()));
    w.u32(d.curves[i].id);
    w.u16(uint32_t(d.curves[i].keys.size()));
    for (const anim_curve_key_desc& k : d.curves[i].keys) w.u8(k.value);
    // An odd number of one-byte values would leave the 16-bit frames on an odd offset.
    if (f.times) w.align(2);
    for (const anim_curve_key_desc& k : d.curves[i].keys) f.times ? w.u16(k.frame) : w.u8(k.frame);
  }
}

bool rotation_close(const quaternion& a, const quaternion& b) {
  // The components are compared as they stand, so q and -q count as different; the targets must
  // have gone through the same sign choice as the encoded keys.
  const float tolerance = float(ROTATION_TOLERANCE) * ANIM_WRITER_ROTATION_STEP + CHECK_SLACK;
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance &&
         std::fabs(a.w - b.w) <= tolerance;
}

// The slack grows with the size of the value: the decoder sums in single precision.
bool axis_close(float a, float b) {
  // The last term matters far from the origin: at 400 m it adds 0.0001 m.
  const float tolerance =
      float(TRANSLATION_TOLERANCE) * ANIM_WRITER_TRANSLATION_STEP + CHECK_SLACK + std::fabs(b) * RELATIVE_SLACK;
  return std::fabs(a - b) <= tolerance;
}

bool translation_close(const vector3& a, const vector3& b) {
  return axis_close(a.x, b.x) && axis_close(a.y, b.y) && axis_close(a.z, b.z);
}

// Every key of `desc` decoded from `keys` within the step.
bool keys_decode(const anim_track& keys, const anim_track_desc& desc, size_t index) {
  // Compared with the normalised, sign-adjusted targets that were encoded, not with the rotations
  // as given, which may differ in length or sign.
  const std::vector<quaternion> q = anim_writer_rotation_targets(desc.rotations);
  for (uint32_t k = 0; k < q.size(); k++) {
    quaternion got;
    if (!anim_track_rotation_key(keys, k, &got) || !rotation_close(got, q[k])) {
      msg_set("animation writer: rotation key %u of track %zu does not decode within the step", k, index);
      return false;
    }
  }
  for (uint32_t k = 0; k < desc.translations.size(); k++) {
    vector3 got;
    if (!anim_track_translation_key(keys, k, &got) || !translation_close(got, desc.translations[k].position)) {
      msg_set("animation writer: translation key %u of track %zu does not decode within the step", k, index);
      return false;
    }
  }
  return true;
}

bool output_decodes(const anim_clip_desc& d, const std::vector<uint8_t>& bytes) {
  // Built on first use, before any rotation key is decoded.
  if (!anim_keys_scale_table_built()) anim_keys_build_scale_table();
  anim_image image;
  if (!anim_image_parse(anim_bytes(bytes), &image)) return false;
  anim_track keys;
  for (size_t i = 0; i < d.tracks.size(); i++) {
    if (!anim_image_track(image, int(i), &keys) || !keys_decode(keys, d.tracks[i], i)) return false;
  }
  return anim_image_root_track(image, &keys) && keys_decode(keys, d.root, d.tracks.size());
}

}  // namespace

std::vector<quaternion> anim_writer_rotation_targets(const std::vector<anim_rotation_key_desc>& keys) {
  std::vector<quaternion> out;
  for (const anim_rotation_key_desc& k : keys) {
    quaternion q = k.rotation;
    quaternion_normalize(q);
    // q and -q are the same rotation, but their components lie far apart. Taking the sign nearer
    // to the key before keeps the deltas small: after w = 0.9, a key with w = -0.9 is stored
    // negated. The comparison is with the adjusted previous key, so the choice carries along the
    // whole track.
    if (!out.empty() && quaternion_dot(out.back(), q) < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
    out.push_back(q);
  }
  return out;
}

bool anim_image_write(const anim_clip_desc& d, std::vector<uint8_t>* out) {
  // Cleared first and filled only after the finished image has been decoded, so on any failure the
  // caller is left with an empty vector.
  out->clear();
  if (!desc_ok(d)) return false;
  // The root takes the last place, after the tracks.
  std::vector<encoded_track> tracks(d.tracks.size() + 1);
  for (size_t i = 0; i <= d.tracks.size(); i++) {
    const anim_track_desc& t = i < d.tracks.size() ? d.tracks[i] : d.root;
    if (!encode_rotations(t.rotations, &tracks[i]) || !encode_translations(t.translations, &tracks[i])) return false;
  }
  const widths f = widths_of(d);
  const bool weights = has_weights(d);
  const uint32_t flags = (f.times ? ANIM_FLAG_WIDE_TIMES : 0) | (f.counts ? ANIM_FLAG_WIDE_COUNTS : 0) |
                         (weights ? ANIM_FLAG_WEIGHT_CURVES : 0) | (d.curves.empty() ? 0 : ANIM_FLAG_CURVES);
  std::vector<uint8_t> bytes;
  image_writer w{&bytes};
  put_header(w, d, flags);
  if (needs_bone_table(d)) {
    // Offsets are filled in as each block is reached, which works because put_header has already
    // written their places.
    w.set_u32(0x28, uint32_t(w.at()));
    for (const anim_track_desc& t : d.tracks) w.u8(t.bone);
  }
  std::vector<const anim_track_desc*> all;
  for (const anim_track_desc& t : d.tracks) all.push_back(&t);
  if (weights) put_weights(w, all, f);
  for (size_t i = 0; i < d.tracks.size(); i++) put_track(w, tracks[i], f);
  w.align(4);
  // Set even for a root without keys: its block then holds just zero counts.
  w.set_u32(0x2c, uint32_t(w.at()));
  if (weights) put_weights(w, {&d.root}, f);
  put_track(w, tracks.back(), f);
  if (!d.curves.empty()) put_curves(w, d, f);
  w.align(16);
  // The image is read back with the game's parser and compared key by key before it is handed out,
  // so a mistake in the layout above shows up here as a failed write.
  if (!output_decodes(d, bytes)) return false;
  *out = std::move(bytes);
  return true;
}
