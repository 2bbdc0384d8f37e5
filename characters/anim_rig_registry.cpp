#include "characters/anim_rig_registry.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "base/byte_stream.h"
#include "base/message.h"

namespace {

anim_rig_record g_rigs[ANIM_RIG_CAPACITY];
bool g_rig_used[ANIM_RIG_CAPACITY];

struct bone_map_record {
  int32_t id = -1;  // -1 free
  uint32_t bone_count = 0;
  uint32_t rig_bone_count = 0;
  uint8_t forward[ANIM_PLAYER_MAX_BONES] = {};
  uint8_t inverse[ANIM_PLAYER_MAX_BONES] = {};
};
bone_map_record g_maps[ANIM_BONE_MAP_CAPACITY];

bool refuse(const char* reason) {
  msg_set("rig image: %s", reason);
  return false;
}

// A name in the string area: zero-terminated before the image ends; null for -1.
bool string_at(const uint8_t* image, size_t size, size_t area, uint32_t offset, const char** out) {
  *out = nullptr;
  if (offset == 0xFFFFFFFFu) return true;
  if (area + offset >= size || !memchr(image + area + offset, 0, size - area - offset)) return false;
  *out = reinterpret_cast<const char*>(image + area + offset);
  return true;
}

matrix43 read_matrix43(byte_reader& in) {
  matrix43 m;
  m.orientation.right = read_xyz<vector3>(in);
  m.orientation.up = read_xyz<vector3>(in);
  m.orientation.forward = read_xyz<vector3>(in);
  m.position = read_xyz<vector3>(in);
  return m;
}

}  // namespace

bool anim_rig_image_parse(const uint8_t* image, size_t size, anim_rig_image* out) {
  *out = anim_rig_image{};
  if (!image || size < ANIM_RIG_HEADER_SIZE) return refuse("shorter than its header");
  memcpy(out->name, image, ANIM_RIG_NAME_SIZE - 1);
  const uint64_t n = load_le32(image + 0x24), t = load_le32(image + 0x30);
  out->base_bone_count = load_le32(image + 0x28);
  if (n > 0xFFFF || t > 0xFFFF) return refuse("bone or tag count out of range");
  const uint64_t words = ANIM_RIG_HEADER_SIZE + uint64_t{load_le32(image + 0x34)};
  const uint64_t bones = ANIM_RIG_HEADER_SIZE + 4 * n + uint64_t{load_le32(image + 0x38)};
  const uint64_t tags = ANIM_RIG_HEADER_SIZE + 40 * n + uint64_t{load_le32(image + 0x3c)};
  const uint64_t strings = ANIM_RIG_HEADER_SIZE + 40 * n + 60 * t;
  if (words + 4 * n > size || bones + 36 * n > size || tags + 60 * t > size || strings > size)
    return refuse("a table ends past the image");
  out->bone_count = static_cast<uint32_t>(n);
  out->tag_count = static_cast<uint32_t>(t);
  out->bones.resize(n);
  byte_reader in(image, size);
  in.seek(bones);
  for (uint64_t i = 0; i < n; ++i) {
    anim_rig_bone_info& b = out->bones[i];
    if (!string_at(image, size, strings, in.u32(), &b.name)) return refuse("a bone name outside the string area");
    b.bind = read_xyz<vector3>(in);
    b.from_parent = read_xyz<vector3>(in);
    b.parent = in.i32();
    in.u32();
    if (b.parent < -1 || b.parent >= static_cast<int64_t>(i)) return refuse("a bone's parent does not come before it");
  }
  out->tags.resize(t);
  in.seek(tags);
  for (anim_rig_tag_info& g : out->tags) {
    if (!string_at(image, size, strings, in.u32(), &g.name)) return refuse("a tag name outside the string area");
    g.transform = read_matrix43(in);
    g.bone = in.i32();
    in.u32();
    if (g.bone < 0 || static_cast<uint64_t>(g.bone) >= n) return refuse("a tag on a bone that is not there");
  }
  return in.ok;
}

anim_rig_record* anim_rig_register(const char* name, const uint8_t* image, uint32_t size, bool persistent) {
  if (!name || strlen(name) >= ANIM_RIG_NAME_SIZE) {
    msg_set("Rig name too long: %s", name ? name : "");
    return nullptr;
  }
  anim_rig_image parsed;
  if (!anim_rig_image_parse(image, size, &parsed)) return nullptr;
  if (parsed.bone_count > ANIM_PLAYER_MAX_BONES) {
    msg_set("rig %s: %u bones, at most %d", name, parsed.bone_count, ANIM_PLAYER_MAX_BONES);
    return nullptr;
  }
  for (int i = 0; i < ANIM_RIG_CAPACITY; ++i) {
    if (g_rig_used[i]) continue;
    anim_rig_record& r = g_rigs[i];
    r = anim_rig_record{};
    snprintf(r.name, sizeof r.name, "%s", name);
    r.image = image;
    r.size = size;
    r.bone_count = parsed.bone_count;
    r.tag_count = parsed.tag_count;
    r.persistent = persistent;
    r.rig.bone_count = static_cast<int>(parsed.bone_count);
    for (uint32_t b = 0; b < parsed.bone_count; ++b) {
      const anim_rig_bone_info& bone = parsed.bones[b];
      snprintf(r.rig.names[b], ANIM_BONE_NAME_SIZE, "%s", bone.name ? bone.name : "");
      r.rig.parent[b] = static_cast<int8_t>(bone.parent);
      r.rig.reference_offset[b] = bone.from_parent;
    }
    g_rig_used[i] = true;
    return &r;
  }
  msg_set("rig %s: all %d rig records are in use", name, ANIM_RIG_CAPACITY);
  return nullptr;
}

int anim_rig_index(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < ANIM_RIG_CAPACITY; ++i)
    if (g_rig_used[i] && strcasecmp(g_rigs[i].name, name) == 0) return i;
  return -1;
}

anim_rig_record* anim_rig_get(const char* name) {
  int i = anim_rig_index(name);
  return i < 0 ? nullptr : &g_rigs[i];
}

int anim_rig_count() {
  int n = 0;
  for (bool used : g_rig_used) n += used;
  return n;
}

void anim_rigs_clear() {
  for (int i = 0; i < ANIM_RIG_CAPACITY; ++i) {
    g_rig_used[i] = false;
    g_rigs[i] = anim_rig_record{};
  }
}

int anim_bone_map_register(const anim_rig_record* rig, int32_t id, uint32_t bone_count, const uint32_t* map) {
  if (!rig || id < 0 || bone_count > ANIM_PLAYER_MAX_BONES || (bone_count > rig->bone_count && !map)) return -1;
  for (int i = 0; i < ANIM_BONE_MAP_CAPACITY; ++i) {
    bone_map_record& r = g_maps[i];
    if (r.id >= 0) continue;
    r = bone_map_record{};
    r.id = id;
    r.bone_count = bone_count;
    r.rig_bone_count = rig->bone_count;
    for (uint32_t j = 0; j < bone_count; ++j) {
      const uint8_t to = j < rig->bone_count ? static_cast<uint8_t>(j) : static_cast<uint8_t>(map[j] & 0xff);
      r.forward[j] = to;
      if (to < ANIM_PLAYER_MAX_BONES) r.inverse[to] = static_cast<uint8_t>(j);
    }
    return i;
  }
  return -1;
}

void anim_bone_map_release(int32_t id) {
  for (bone_map_record& r : g_maps)
    if (r.id == id && id >= 0) r.id = -1;
}

const uint8_t* anim_bone_map_forward(int32_t id) {
  for (const bone_map_record& r : g_maps)
    if (r.id == id && id >= 0) return r.forward;
  return nullptr;
}
