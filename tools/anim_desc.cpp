// Animation descriptions: XML elements read into the writer's clip record; cycles are sampled
// into keys every `key_step` frames.

#include "tools/anim_desc.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "base/matrix.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/path.h"
#include "base/whole_file.h"
#include "base/xml.h"
#include "characters/anim/anim_image.h"
#include "characters/anim_rig_registry.h"
#include "tools/asset_desc.h"
#include "tools/tool_args.h"
#include "tools/tool_files.h"

namespace {

constexpr float DEGREES = 3.14159265358979f / 180.0f;
constexpr int DEFAULT_KEY_STEP = 2;
constexpr int MAX_FRAMES = 65535;
constexpr const char* CYCLE_AXES[] = {"rx", "ry", "rz", "tx", "ty", "tz"};
// The children of <animation>.
constexpr const char* ELEMENTS[] = {"rig", "frames", "blend_in", "blend_out", "key_step", "track", "root", "curve"};

// One term of a cycle: AXIS AMPLITUDE PHASE [HARMONIC].
struct cycle_term {
  int axis = 0;  // 0-2 rotation x, y, z (degrees); 3-5 translation x, y, z (metres)
  float amplitude = 0.0f;
  float phase = 0.0f;  // degrees of the cycle
  float harmonic = 1.0f;
};

// Prefix for error texts, so that a message leads to the element's line in the description.
std::string where(const xml_node* node) { return "line " + std::to_string(node->line) + ": "; }

bool read_int(const xml_node* node, int low, int high, int* out, std::string* error) {
  // The fallback handed to xml_get_int is low - 1, itself out of range, so an element for which it
  // is returned is refused by the same test as a number that is too small.
  const int v = xml_get_int(node, low - 1);
  if (v < low || v > high) {
    *error = where(node) + "<" + node->name + "> takes a whole number from " + std::to_string(low) + " to " +
             std::to_string(high);
    return false;
  }
  *out = v;
  return true;
}

bool read_numbers(const xml_node* node, float* out, int count, const char* form, std::string* error) {
  if (!tool_read_floats(xml_get_text(node, ""), out, count)) {
    *error = where(node) + "expected: <" + node->name + ">" + form + "</" + node->name + ">";
    return false;
  }
  return true;
}

// Numbers in [0, max_frames] at the start: FRAME then `count` numbers.
bool read_key(const xml_node* node, int count, const char* form, uint32_t* frame, float* values, std::string* error) {
  // Room for the frame and up to four values, so count must not exceed 4; the callers pass 1 or 3.
  float all[5];
  if (!read_numbers(node, all, count + 1, form, error)) return false;
  // The comparison with floor refuses fractions such as 2.5 and also NaN, which would pass the two
  // range tests. The clip's length is not known here, so a frame past it is still accepted.
  if (all[0] < 0.0f || all[0] > float(MAX_FRAMES) || all[0] != std::floor(all[0])) {
    *error = where(node) + "a key's frame is a whole number from 0 to 65535";
    return false;
  }
  *frame = uint32_t(all[0]);
  for (int i = 0; i < count; i++) values[i] = all[i + 1];
  return true;
}

quaternion from_angles(const float degrees[3]) {
  matrix33 m;
  // The angles are stored as x, y, z but passed as x, z, y; putting them in plain order would swap
  // two axes.
  matrix33_from_euler(m, degrees[0] * DEGREES, degrees[2] * DEGREES, degrees[1] * DEGREES);
  quaternion q;
  quaternion_from_matrix33(q, m);
  return q;
}

bool read_cycle(const xml_node* node, cycle_term* out, std::string* error) {
  std::istringstream words(xml_get_text(node, ""));
  std::string axis, rest;
  // The axis word is split off first because the rest of the line is read as numbers only.
  words >> axis;
  std::getline(words, rest);
  out->axis = -1;
  for (int a = 0; a < 6; a++)
    if (axis == CYCLE_AXES[a]) out->axis = a;
  // The harmonic is optional: the two-number form leaves v[2] at 1, one full wave over the clip.
  float v[3] = {0.0f, 0.0f, 1.0f};
  if (out->axis < 0 || !(tool_read_floats(rest.c_str(), v, 2) || tool_read_floats(rest.c_str(), v, 3)) ||
      v[2] <= 0.0f || v[2] > 16.0f) {
    *error = where(node) + "expected: <cycle>rx|ry|rz|tx|ty|tz AMPLITUDE PHASE [HARMONIC 1-16]</cycle>";
    return false;
  }
  out->amplitude = v[0];
  out->phase = v[1];
  out->harmonic = v[2];
  return true;
}

// Collects the parts of the cycle form until the whole track has been read. The has_ flags tell an
// element that was left out from one given as zeros: angles of "0 0 0" still produce rotation
// keys, missing angles do not.
struct track_source {
  bool has_angles = false, has_position = false, has_velocity = false;
  float angles[3] = {}, position[3] = {}, velocity[3] = {};
  std::vector<cycle_term> cycles;
};

// Keys every `step` frames from 0 to the length, the last frame always one of them.
std::vector<uint32_t> cycle_frames(uint32_t frames, int step) {
  std::vector<uint32_t> out;
  // The strict comparison leaves the last frame to the push after the loop, so it is never added
  // twice: 5 frames with step 2 give 0, 2, 4, 5, and 4 frames give 0, 2, 4. The step must be at
  // least 1, which read_header ensures.
  for (uint32_t f = 0; f < frames; f += uint32_t(step)) out.push_back(f);
  out.push_back(frames);
  return out;
}

void sample_cycles(const track_source& s, uint32_t frames, int step, anim_track_desc* out) {
  bool rotates = s.has_angles, moves = s.has_position || s.has_velocity;
  // A cycle on a rotation axis makes the track rotate and one on a translation axis makes it move,
  // even without a rest value. A track with neither gets no keys of that kind.
  for (const cycle_term& c : s.cycles) (c.axis < 3 ? rotates : moves) = true;
  for (uint32_t f : cycle_frames(frames, step)) {
    float value[6] = {s.angles[0], s.angles[1], s.angles[2], s.position[0], s.position[1], s.position[2]};
    // Velocity is per second at 60 frames a second: 2 along an axis adds 1 by frame 30.
    for (int a = 0; a < 3; a++) value[3 + a] += s.velocity[a] * float(f) / 60.0f;
    for (const cycle_term& c : s.cycles) {
      // The wave runs over the whole clip, so a whole harmonic ends where it began. With amplitude
      // 10, phase 90 and harmonic 1 over 40 frames, the terms are +10 at frame 0, -10 at frame 20
      // and +10 at frame 40. The division needs frames to be at least 1, as read_header demands.
      const float turn = (360.0f * c.harmonic * float(f) / float(frames) + c.phase) * DEGREES;
      value[c.axis] += c.amplitude * std::sin(turn);
    }
    // from_angles takes the first three values, the rotation axes, and ignores the rest.
    if (rotates) out->rotations.push_back({f, from_angles(value)});
    if (moves) out->translations.push_back({f, {value[3], value[4], value[5]}});
  }
}

// Sorts one child element into either `s` (the cycle form) or `out` (finished keys); read_track
// decides afterwards whether the mixture is allowed. Velocity is accepted only for the root, and a
// bone only outside it.
bool read_child(const xml_node* c, track_source* s, anim_track_desc* out, bool root, std::string* error) {
  const char* name = c->name;
  float v[3];
  uint32_t frame = 0;
  // The assignment is also the result: a failed read leaves the flag false and ends the track with
  // the error already set.
  if (strcasecmp(name, "angles") == 0) return s->has_angles = read_numbers(c, s->angles, 3, "AX AY AZ", error);
  if (strcasecmp(name, "position") == 0) return s->has_position = read_numbers(c, s->position, 3, "X Y Z", error);
  if (root && strcasecmp(name, "velocity") == 0)
    return s->has_velocity = read_numbers(c, s->velocity, 3, "X Y Z", error);
  if (strcasecmp(name, "cycle") == 0) {
    cycle_term t;
    if (!read_cycle(c, &t, error)) return false;
    s->cycles.push_back(t);
    return true;
  }
  if (strcasecmp(name, "rotation") == 0) {
    if (!read_key(c, 3, "FRAME AX AY AZ", &frame, v, error)) return false;
    out->rotations.push_back({frame, from_angles(v)});
    return true;
  }
  if (strcasecmp(name, "translation") == 0) {
    if (!read_key(c, 3, "FRAME X Y Z", &frame, v, error)) return false;
    out->translations.push_back({frame, {v[0], v[1], v[2]}});
    return true;
  }
  if (strcasecmp(name, "weight") == 0) {
    if (!read_key(c, 1, "FRAME VALUE", &frame, v, error)) return false;
    out->weights.push_back({frame, v[0]});
    return true;
  }
  // Already resolved by read_track, and only let through here so that it does not count as
  // unknown.
  if (!root && strcasecmp(name, "bone") == 0) return true;
  *error = where(c) + "unknown element <" + name + ">";
  return false;
}

// Reads a <track>, or with `root` set the <root> element, which belongs to no bone and skips the
// lookup.
bool read_track(const xml_node* node, const std::vector<std::string>& bones, uint32_t frames, int step, bool root,
                anim_track_desc* out, std::string* error) {
  if (!root) {
    const char* bone = xml_get_text(xml_find_child(node, "bone"), "");
    out->bone = ANIM_TRACK_NO_BONE;
    // The position in the rig's list becomes the bone number, so the order of `bones` matters.
    // Case is ignored, and if two names match, the later one wins.
    for (size_t b = 0; b < bones.size(); b++)
      if (strcasecmp(bones[b].c_str(), bone) == 0) out->bone = uint32_t(b);
    if (out->bone == ANIM_TRACK_NO_BONE) {
      *error = where(node) + "the rig has no bone named \"" + bone + "\"";
      return false;
    }
  }
  track_source s;
  for (const xml_node* c = node->child; c; c = c->next)
    if (!read_child(c, &s, out, root, error)) return false;
  // Weight keys do not count as keyed, so they can go with either form.
  const bool keyed = !out->rotations.empty() || !out->translations.empty();
  if (keyed && (!s.cycles.empty() || s.has_angles || s.has_position || s.has_velocity)) {
    *error = where(node) + "a track takes keys or a cycle form, not both";
    return false;
  }
  if (!keyed) sample_cycles(s, frames, step, out);
  return true;
}

bool read_curve(const xml_node* node, uint32_t frames, anim_curve_desc* out, std::string* error) {
  const xml_node* id = xml_find_child(node, "id");
  // 0xFFFFFFFF marks an id that could not be read, so it cannot be used as a curve's id.
  out->id = xml_get_uint(id, 0xFFFFFFFFu);
  if (!id || out->id == 0xFFFFFFFFu) {
    *error = where(node) + "a curve takes <id>NUMBER</id>";
    return false;
  }
  for (const xml_node* k = xml_find_child(node, "key"); k; k = xml_find_next(node, k, "key")) {
    float v = 0.0f;
    uint32_t frame = 0;
    if (!read_key(k, 1, "FRAME VALUE", &frame, &v, error)) return false;
    // Checked before the value is rounded and narrowed to a byte; a value of 300 would otherwise
    // be stored as 44.
    if (v < 0.0f || v > 255.0f || frame > frames) {
      *error = where(k) + "a curve key is a frame within the length and a value from 0 to 255";
      return false;
    }
    out->keys.push_back({frame, uint8_t(std::lround(v))});
  }
  return true;
}

// Reads everything the tracks and curves depend on: bone names, length and key step. Elements are
// found by name, so they may stand anywhere among the children, even after the tracks. Blends
// default to 0; the rig and the length are required.
bool read_header(const xml_node* root, const anim_desc_rig_fn& rig, std::vector<std::string>* bones, int* step,
                 anim_clip_desc* out, std::string* error) {
  const xml_node* rig_node = xml_find_child(root, "rig");
  if (!rig_node || !xml_get_text(rig_node)) {
    *error = "the description names no <rig>";
    return false;
  }
  if (!rig(xml_get_text(rig_node), bones, error)) return false;
  out->bone_count = uint32_t(bones->size());
  int frames = 0, blend_in = 0, blend_out = 0;
  const xml_node* f = xml_find_child(root, "frames");
  if (!f) {
    *error = "the description gives no <frames>";
    return false;
  }
  if (!read_int(f, 1, MAX_FRAMES, &frames, error)) return false;
  if (const xml_node* b = xml_find_child(root, "blend_in"); b && !read_int(b, 0, 255, &blend_in, error)) return false;
  if (const xml_node* b = xml_find_child(root, "blend_out"); b && !read_int(b, 0, 255, &blend_out, error)) return false;
  *step = DEFAULT_KEY_STEP;
  if (const xml_node* s = xml_find_child(root, "key_step"); s && !read_int(s, 1, 255, step, error)) return false;
  out->frames = uint32_t(frames);
  out->blend_in = uint32_t(blend_in);
  out->blend_out = uint32_t(blend_out);
  return true;
}

}  // namespace

// The header is read in a first pass, tracks, root and curves in a second, in document order.
// `out` is filled as the elements are read, so after a false return it may hold part of a clip and
// must not be used. The order of a track's keys is checked later, by anim_image_write.
bool anim_desc_build(const xml_node* root, const anim_desc_rig_fn& rig, anim_clip_desc* out, std::string* error) {
  *out = anim_clip_desc{};
  if (!root || strcasecmp(root->name, "animation") != 0) {
    *error = "the description is not an <animation>";
    return false;
  }
  std::vector<std::string> bones;
  int step = DEFAULT_KEY_STEP;
  if (!read_header(root, rig, &bones, &step, out, error)) return false;
  for (const xml_node* c = root->child; c; c = c->next) {
    bool known = false;
    // Header elements pass this test and then match no branch below, as read_header has dealt with
    // them; a misspelt name is refused instead of being ignored.
    for (const char* k : ELEMENTS) known |= strcasecmp(c->name, k) == 0;
    if (!known) {
      *error = where(c) + "unknown element <" + c->name + ">";
      return false;
    }
    if (strcasecmp(c->name, "track") == 0) {
      if (out->tracks.size() >= size_t(ANIM_IMAGE_MAX_TRACKS)) {
        *error = where(c) + "more than 64 tracks";
        return false;
      }
      // The entry is added first and filled in place through back().
      out->tracks.emplace_back();
      if (!read_track(c, bones, out->frames, step, false, &out->tracks.back(), error)) return false;
    } else if (strcasecmp(c->name, "root") == 0) {
      if (!read_track(c, bones, out->frames, step, true, &out->root, error)) return false;
    } else if (strcasecmp(c->name, "curve") == 0) {
      if (out->curves.size() >= ANIM_IMAGE_MAX_CURVES) {
        *error = where(c) + "more than 64 curves";
        return false;
      }
      out->curves.emplace_back();
      if (!read_curve(c, out->frames, &out->curves.back(), error)) return false;
    }
  }
  return true;
}

bool anim_desc_build_text(const char* text, const anim_desc_rig_fn& rig, anim_clip_desc* out, std::string* error) {
  dynamic_mempool pool;
  // The parsed tree lives in this pool, which goes away on return, so nothing in the clip may
  // point into it. The size is a budget of 16 bytes per character plus 64 KiB: 1000 characters get
  // 81536 bytes.
  if (!text || !pool.create(strlen(text) * 16 + (1u << 16), "animation description")) {
    *error = "no memory for the description";
    return false;
  }
  const xml_node* root = xml_parse_text(text, &pool);
  if (!root) {
    *error = thread_scratch_text();
    return false;
  }
  return anim_desc_build(root, rig, out, error);
}

// The names come out in the rig's own bone order, which read_track turns into bone numbers. The
// extension alone picks the reader, whatever its case; a file with any other extension is read as
// a description.
bool anim_desc_rig_file_bones(const std::string& path, std::vector<std::string>* bones, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!read_whole_file(path.c_str(), bytes)) {
    *error = path + ": " + thread_scratch_text();
    return false;
  }
  bones->clear();
  if (strcasecmp(path_get_extension(path.c_str()), ".rig_pc") == 0) {
    anim_rig_image image;
    if (!anim_rig_image_parse(bytes.data(), bytes.size(), &image)) {
      *error = path + ": " + thread_scratch_text();
      return false;
    }
    // A bone without a name still takes its place as an empty string; leaving it out would shift
    // the number of each bone after it.
    for (const anim_rig_bone_info& b : image.bones) bones->push_back(b.name ? b.name : "");
    return true;
  }
  // The copy gives the text the terminating null that the file's bytes lack.
  const std::string text(bytes.begin(), bytes.end());
  rig_desc rig;
  if (!rig_desc_build_text(text.c_str(), "rig", &rig, error)) {
    *error = path + ": " + *error;
    return false;
  }
  for (const rig_bone_desc& b : rig.bones) bones->push_back(b.name);
  return true;
}
