/*
 * Checks rig images and copies their tables into a fixed array of records, which are then looked
 * up by name or index. Names in a record point into the image, so the image must outlive the
 * record. With a rig and a caller's model matrices, the point functions place bones and tags in
 * model or world space. A second fixed array holds instance maps by key; creating, freeing and
 * clearing them happens under one lock. Failures return null, -1 or false and leave a reason
 * through msg_set.
 */
#include "characters/anim_rig_registry.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/byte_stream.h"
#include "base/message.h"
#include "base/sync.h"

// A marker, not a place: callers of anim_rig_rest_position compare with it before using the
// result.
const vector3 ANIM_RIG_INVALID_POSITION{-1.0e6f, -1.0e6f, -1.0e6f};

namespace {

anim_rig g_rigs[ANIM_RIG_CAPACITY];
// One past the highest record filled since the last clear: the records above it are still clear.
int g_rigs_touched = 0;

anim_rig_instance_map g_maps[ANIM_RIG_INSTANCE_MAP_CAPACITY];
// Must move together with the keys in g_maps: up when a slot gets its key, down when the key goes
// back to -1.
int g_live_maps = 0;
// Instance maps are made and freed by the loaders of skinned meshes; the lock keeps a map whole.
struct map_lock_holder {
  critical_section section;
  map_lock_holder() { critical_section_init(&section); }
};
critical_section* map_lock() {
  // Being local and static, the holder is built on the first call, so the section is initialised
  // before anyone can enter it.
  static map_lock_holder holder;
  return &holder.section;
}

// The index of a free map, -2 when the key is already mapped, -1 when all are in use.
int free_map_for(int32_t key) {
  // The scan goes on after a free slot is found, since a later slot may hold the key: with slot 0
  // free and the key in slot 3 the result is -2, not 0. The key must not be negative, because free
  // slots hold -1.
  int free = -1;
  for (int i = 0; i < ANIM_RIG_INSTANCE_MAP_CAPACITY; ++i) {
    if (g_maps[i].key == key) return -2;
    if (g_maps[i].key < 0 && free < 0) free = i;
  }
  return free;
}

// Returns false so that a failed check can report and leave the parser in one statement.
bool refuse(const char* reason) {
  msg_set("rig image: %s", reason);
  return false;
}

// A name in the string area: zero-terminated before the image ends; null for -1.
bool string_at(const uint8_t* image, size_t size, size_t area, uint32_t offset, const char** out) {
  *out = nullptr;
  if (offset == 0xFFFFFFFFu) return true;
  // The range test runs first, which keeps the unsigned length given to memchr from wrapping below
  // zero. With size 204 and the area at 160, offset 44 is refused and 43 passes only if that last
  // byte is zero.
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

// Bones and tags without a name are stored as null and match nothing.
bool name_equal(const char* stored, const char* name) { return stored && strcasecmp(stored, name) == 0; }

void fill_record(anim_rig& r, const char* name, const uint8_t* image, uint32_t size, bool persistent,
                 const anim_rig_image& parsed) {
  // Resetting the whole record drops whatever the slot held before. The copies below do not check
  // the fixed arrays, so the caller must have bounded both counts.
  r = anim_rig{};
  snprintf(r.name, sizeof r.name, "%s", name);
  r.image = image;
  r.size = size;
  r.bone_count = parsed.bone_count;
  r.base_bone_count = parsed.base_bone_count;
  r.tag_count = parsed.tag_count;
  r.persistent = persistent;
  r.flags = ANIM_RIG_IN_USE | (persistent ? ANIM_RIG_PERSISTENT : 0u);
  for (uint32_t b = 0; b < parsed.bone_count; ++b) r.bones[b] = parsed.bones[b];
  for (uint32_t t = 0; t < parsed.tag_count; ++t) r.tags[t] = parsed.tags[t];
}

}  // namespace

bool anim_rig_image_parse(const uint8_t* image, size_t size, anim_rig_image* out) {
  *out = anim_rig_image{};
  if (!image || size < ANIM_RIG_HEADER_SIZE) return refuse("shorter than its header");
  // Copies one byte less than the field; the zero left by the reset above ends the name even when
  // the image's name fills all its bytes.
  memcpy(out->name, image, ANIM_RIG_NAME_SIZE - 1);
  const uint64_t n = load_le32(image + 0x24), t = load_le32(image + 0x30);
  out->base_bone_count = load_le32(image + 0x28);
  // This cap also bounds the table sizes below and the memory that resize asks for.
  if (n > 0xFFFF || t > 0xFFFF) return refuse("bone or tag count out of range");
  if (out->base_bone_count > n) return refuse("base bone count above the bone count");
  // The sums are 64-bit, so a large 32-bit offset cannot wrap back inside the image. For 2 bones,
  // 1 tag and zero offsets, the words start at 64, the bones at 72, the tags at 144 and the
  // strings at 204. An image of exactly 204 bytes passes here, but then no bone or tag in it can
  // have a name.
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
    // The file holds the bone's bind position in the model; the record keeps the offset that takes
    // a bind-pose point into the bone's frame (the skinning matrices add it), its negation.
    b.bind = -read_xyz<vector3>(in);
    b.from_parent = read_xyz<vector3>(in);
    b.parent = in.i32();
    // Reads past the entry's last word, so the next bone starts 36 bytes after this one.
    in.u32();
    // A parent below its bone rules out cycles, on which the walk in anim_rig_rest_position
    // relies. Bone 0 can therefore only have parent -1.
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

anim_rig* anim_rig_register(const char* name, const uint8_t* image, uint32_t size, bool persistent) {
  return anim_rig_register_owned(name, image, size, persistent, 0);
}

anim_rig* anim_rig_register_owned(const char* name, const uint8_t* image, uint32_t size, bool persistent,
                                  uint32_t owner) {
  // A longer name would be cut when stored, and a lookup by the full name would then miss it.
  if (!name || strlen(name) >= ANIM_RIG_NAME_SIZE) {
    msg_set("Rig name too long: %s", name ? name : "");
    return nullptr;
  }
  anim_rig_image parsed;
  if (!anim_rig_image_parse(image, size, &parsed)) {
    char reason[THREAD_MESSAGE_SIZE];
    // The parser's reason is copied out first, so the next msg_set does not take its argument from
    // the text it replaces.
    snprintf(reason, sizeof reason, "%s", thread_scratch_text());
    msg_set("rig %s: %s", name, reason);
    return nullptr;
  }
  // The parser accepts up to 65535 of each, but a record has fixed arrays, so this must come
  // before fill_record.
  if (parsed.bone_count > ANIM_RIG_MAX_BONES || parsed.tag_count > ANIM_RIG_MAX_TAGS) {
    msg_set("rig %s: %u bones and %u tags, at most %d of each", name, parsed.bone_count, parsed.tag_count,
            ANIM_RIG_MAX_BONES);
    return nullptr;
  }
  // Takes the lowest free record without comparing names. A name registered twice fills two
  // records, and lookups return the lower one.
  for (int i = 0; i < ANIM_RIG_CAPACITY; ++i) {
    anim_rig& r = g_rigs[i];
    if (r.flags & ANIM_RIG_IN_USE) continue;
    // Raised before the record is filled, so that anim_rigs_clear reaches it: filling record 11
    // makes the mark 12.
    if (i >= g_rigs_touched) g_rigs_touched = i + 1;
    fill_record(r, name, image, size, persistent, parsed);
    r.owner = owner;
    return &r;
  }
  msg_set("rig %s: all %d rig records are in use", name, ANIM_RIG_CAPACITY);
  return nullptr;
}

int anim_rig_index(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < ANIM_RIG_CAPACITY; ++i)
    if ((g_rigs[i].flags & ANIM_RIG_IN_USE) && strcasecmp(g_rigs[i].name, name) == 0) return i;
  return -1;
}

int anim_rig_find(const char* name) { return anim_rig_index(name); }

// An unknown name gives index -1, which anim_rig_at turns into null.
anim_rig* anim_rig_get(const char* name) { return anim_rig_at(anim_rig_index(name)); }

anim_rig* anim_rig_at(int index) {
  if (index < 0 || index >= ANIM_RIG_CAPACITY || !(g_rigs[index].flags & ANIM_RIG_IN_USE)) return nullptr;
  return &g_rigs[index];
}

int anim_rig_count() {
  int n = 0;
  for (const anim_rig& r : g_rigs) n += (r.flags & ANIM_RIG_IN_USE) != 0;
  return n;
}

// Only the records filled since the last clear: the table's untouched pages stay unmapped.
void anim_rigs_clear() {
  for (int i = 0; i < g_rigs_touched; ++i) g_rigs[i] = anim_rig{};
  g_rigs_touched = 0;
}

// ---- bones, tags and points ----

int anim_rig_find_bone(const anim_rig* rig, const char* name) {
  if (!rig || !name) return -1;
  for (uint32_t i = 0; i < rig->bone_count && i < ANIM_RIG_MAX_BONES; ++i)
    if (name_equal(rig->bones[i].name, name)) return static_cast<int>(i);
  return -1;
}

int anim_rig_find_tag(const anim_rig* rig, const char* name) {
  if (!rig || !name) return -1;
  for (uint32_t i = 0; i < rig->tag_count && i < ANIM_RIG_MAX_TAGS; ++i)
    if (name_equal(rig->tags[i].name, name)) return static_cast<int>(rig->bone_count + i);
  return -1;
}

int anim_rig_point_count(const anim_rig* rig) { return rig ? static_cast<int>(rig->bone_count + rig->tag_count) : 0; }

vector3 anim_rig_rest_position(const anim_rig* rig, int bone) {
  if (!rig || bone < 0 || static_cast<uint32_t>(bone) >= rig->bone_count) return ANIM_RIG_INVALID_POSITION;
  // For "head" of the test human the heights add up from the bone to the root: 0.1 + 0.12 + 0.25 +
  // 0.25 + 1.0 = 1.72.
  vector3 sum{};
  // Parents come before their bones (checked at parse), so the walk ends.
  for (int b = bone; b >= 0; b = rig->bones[b].parent) sum += rig->bones[b].from_parent;
  return sum;
}

matrix43 anim_rig_point_transform(const anim_rig* rig, const matrix43* model, int point) {
  matrix43 out;
  if (!rig || !model || point < 0 || point >= anim_rig_point_count(rig)) return out;
  const uint32_t p = static_cast<uint32_t>(point);
  if (p < rig->bone_count) return model[p];
  const anim_rig_tag_info& tag = rig->tags[p - rig->bone_count];
  // The tag's transform is relative to its bone, so it goes first and the bone's model matrix
  // second.
  transform_concat(out, tag.transform, model[tag.bone]);
  return out;
}

void anim_rig_point_position(const anim_rig* rig, const matrix43* model, int point, vector3* position,
                             matrix33* orientation) {
  const matrix43 t = anim_rig_point_transform(rig, model, point);
  if (position) *position = t.position;
  if (!orientation) return;
  *orientation = t.orientation;
  // Only a drifted orientation is rebuilt: a determinant of 1.0005 is left as it is, 1.002 is
  // corrected. The position is not touched.
  if (std::fabs(matrix33_determinant(*orientation) - 1.0f) > ANIM_RIG_DETERMINANT_TOLERANCE)
    matrix33_orthonormalize_safe(*orientation);
}

vector3 anim_rig_point_world(const anim_rig* rig, const matrix43* model, int point, const matrix43& object,
                             const vector3& offset) {
  const matrix43 t = anim_rig_point_transform(rig, model, point);
  // The inner call takes the offset from the point's frame to model space, the outer one from
  // there to the world.
  return vector3_to_world(vector3_to_world(offset, t), object);
}

// ---- rig-instance maps ----

int anim_rig_instance_map_create(const anim_rig* rig, int32_t key, uint32_t bone_count, const uint32_t* bones) {
  // The table may be null only when the instance adds no bones to the base ones. Negative keys are
  // refused because -1 marks a free slot.
  if (!rig || key < 0 || bone_count > ANIM_RIG_MAX_BONES || bone_count < rig->base_bone_count ||
      (bone_count > rig->base_bone_count && !bones)) {
    msg_set("rig %s: no instance map for key %d with %u bones", rig ? rig->name : "", key, bone_count);
    return -1;
  }
  for (uint32_t j = rig->base_bone_count; j < bone_count; ++j) {
    // Entries are checked before a slot is taken, so a refused table changes nothing. Only the low
    // byte counts: 0x105 means bone 5.
    if ((bones[j] & 0xff) >= bone_count) {
      msg_set("rig %s: instance bone %u maps to bone %u of %u", rig->name, j, bones[j] & 0xff, bone_count);
      return -1;
    }
  }
  int found;
  {
    // Search and fill share one hold of the lock, so two loaders cannot take the same slot or map
    // the same key twice.
    critical_section_guard guard(map_lock());
    found = free_map_for(key);
    if (found >= 0) {
      anim_rig_instance_map& m = g_maps[found];
      m = anim_rig_instance_map{};
      m.key = key;
      m.bone_count = bone_count;
      m.base_bone_count = rig->base_bone_count;
      for (uint32_t j = 0; j < bone_count; ++j) {
        // Table entries below the base count are ignored. With 2 base bones, 4 bones and entries 3
        // and 2 at positions 2 and 3, order becomes 0, 1, 3, 2 and inverse the same. If two
        // positions name one bone, inverse keeps the later.
        const uint8_t to = j < rig->base_bone_count ? static_cast<uint8_t>(j) : static_cast<uint8_t>(bones[j] & 0xff);
        m.order[j] = to;
        m.inverse[to] = static_cast<uint8_t>(j);
      }
      ++g_live_maps;
    }
  }
  if (found == -2) msg_set("rig %s: key %d already has an instance map", rig->name, key);
  if (found == -1) msg_set("rig %s: all %d instance maps are in use", rig->name, ANIM_RIG_INSTANCE_MAP_CAPACITY);
  return found < 0 ? -1 : found;
}

void anim_rig_instance_map_free(int32_t key) {
  if (key < 0) return;
  critical_section_guard guard(map_lock());
  for (anim_rig_instance_map& m : g_maps) {
    if (m.key != key) continue;
    // Only the key is cleared; the tables keep their bytes until the slot is filled again or all
    // maps are cleared.
    m.key = -1;
    --g_live_maps;
  }
}

anim_rig_instance_map* anim_rig_instance_map_find(int32_t key) {
  // Without this test a key of -1 would match a free slot.
  if (key < 0) return nullptr;
  for (anim_rig_instance_map& m : g_maps)
    if (m.key == key) return &m;
  return nullptr;
}

int anim_rig_instance_map_live_count() { return g_live_maps; }

void anim_rig_instance_maps_clear() {
  critical_section_guard guard(map_lock());
  for (anim_rig_instance_map& m : g_maps) m = anim_rig_instance_map{};
  g_live_maps = 0;
}

// Returns the map's index, so 0 is a success and -1 the failure.
int anim_bone_map_register(const anim_rig* rig, int32_t id, uint32_t bone_count, const uint32_t* map) {
  return anim_rig_instance_map_create(rig, id, bone_count, map);
}

void anim_bone_map_release(int32_t id) { anim_rig_instance_map_free(id); }

// The pointer leads into the map's slot and holds this id's order only until the id is released.
const uint8_t* anim_bone_map_forward(int32_t id) {
  const anim_rig_instance_map* m = anim_rig_instance_map_find(id);
  return m ? m->order : nullptr;
}
