#pragma once
// The animation library's rigs: rig images (".rig_pc") read and checked into rig records, the
// point transforms of bones and tags, rest positions, and the rig-instance maps of skinned meshes
// with extra bones.
//
// Rig image (the whole file, little-endian): name (32 bytes), flags, bone count n, base bone
// count, a word, tag count t, then the offsets of the bone word table (from 0x40), of the bones
// (from 0x40 + 4n) and of the tags (from 0x40 + 40n); the word table (4n), the 36-byte bones
// (name offset, bind position, offset from the parent, parent index, a word), the 60-byte tags
// (name offset, transform, bone index, a word) and the string area at 0x40 + 40n + 60t.
//
// Bones and tags share one point numbering: indices below the bone count are bones, the next tag
// count indices are tags.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/matrix.h"
#include "render/assets/anim_bones.h"
#include "render/assets/rig_library.h"

constexpr int ANIM_RIG_CAPACITY = 290;
constexpr size_t ANIM_RIG_HEADER_SIZE = 0x40;
constexpr int ANIM_RIG_MAX_BONES = ANIM_PLAYER_MAX_BONES;
constexpr int ANIM_RIG_MAX_TAGS = 64;
constexpr int ANIM_RIG_INSTANCE_MAP_CAPACITY = 148;
constexpr int ANIM_BONE_MAP_CAPACITY = ANIM_RIG_INSTANCE_MAP_CAPACITY;
// Rig flags.
constexpr uint32_t ANIM_RIG_IN_USE = 0x1;
constexpr uint32_t ANIM_RIG_PERSISTENT = 0x2;
// An orientation whose determinant differs from 1 by more than this is re-orthonormalised.
constexpr float ANIM_RIG_DETERMINANT_TOLERANCE = 0.001f;

struct anim_rig_bone_info {
  const char* name = nullptr;  // in the image's string area; null when none
  vector3 bind;                // the negated bind position in the model (the rig file holds the position)
  vector3 from_parent;
  int32_t parent = -1;
};
struct anim_rig_tag_info {
  const char* name = nullptr;
  matrix43 transform;
  int32_t bone = 0;
};

// The header and tables of an image, checked against its size.
struct anim_rig_image {
  char name[ANIM_RIG_NAME_SIZE] = {};
  uint32_t bone_count = 0;
  uint32_t base_bone_count = 0;
  uint32_t tag_count = 0;
  std::vector<anim_rig_bone_info> bones;
  std::vector<anim_rig_tag_info> tags;
};
// False with a reason for an image whose counts, offsets, parents or names do not fit it, or
// whose base bone count exceeds its bone count.
bool anim_rig_image_parse(const uint8_t* image, size_t size, anim_rig_image* out);

// A rig record: the registered name, the checked header and tables of its image (names point into
// the image, which its owner keeps).
struct anim_rig {
  char name[ANIM_RIG_NAME_SIZE] = {};
  uint32_t flags = 0;  // ANIM_RIG_IN_USE, ANIM_RIG_PERSISTENT
  uint32_t bone_count = 0;
  uint32_t base_bone_count = 0;
  uint32_t tag_count = 0;
  anim_rig_bone_info bones[ANIM_RIG_MAX_BONES];
  anim_rig_tag_info tags[ANIM_RIG_MAX_TAGS];
  const uint8_t* image = nullptr;
  uint32_t size = 0;
  uint32_t owner = 0;  // the loader's word (a package gives the entry's data offset)
  bool persistent = false;
};
using anim_rig_record = anim_rig;

// A record for the image (kept by pointer); null with a reason for a name of 32 characters or
// more ("Rig name too long: %s"), a damaged image, more than 64 bones or tags or all 290 records
// in use.
anim_rig* anim_rig_register(const char* name, const uint8_t* image, uint32_t size, bool persistent);
// The same, keeping the loader's owner word in the record.
anim_rig* anim_rig_register_owned(const char* name, const uint8_t* image, uint32_t size, bool persistent,
                                  uint32_t owner);
// The record's index (case-insensitive name), -1 when none.
int anim_rig_index(const char* name);
int anim_rig_find(const char* name);
anim_rig* anim_rig_get(const char* name);
// The record at an index, null when out of range or not in use.
anim_rig* anim_rig_at(int index);
int anim_rig_count();
// Forgets every rig (the images belong to their owners).
void anim_rigs_clear();

// ---- bones, tags and points ----
// The bone's index by name (case-insensitive), -1 when none or for a null rig.
int anim_rig_find_bone(const anim_rig* rig, const char* name);
// The tag's point index (bone count + tag index) by name (case-insensitive), -1 when none.
int anim_rig_find_tag(const anim_rig* rig, const char* name);
int anim_rig_point_count(const anim_rig* rig);
// Returned for a bone outside the rig by anim_rig_rest_position.
extern const vector3 ANIM_RIG_INVALID_POSITION;
// The bone's rest position in model space: its offset from the parent summed with those of all
// its ancestors.
vector3 anim_rig_rest_position(const anim_rig* rig, int bone);
// The point's transform from the model matrices of the rig's bones: a bone's own matrix, a tag's
// transform composed with its bone's; the identity for a point out of range or without matrices.
matrix43 anim_rig_point_transform(const anim_rig* rig, const matrix43* model, int point);
// The same as position and orientation; the orientation is re-orthonormalised when its
// determinant differs from 1 by more than ANIM_RIG_DETERMINANT_TOLERANCE.
void anim_rig_point_position(const anim_rig* rig, const matrix43* model, int point, vector3* position,
                             matrix33* orientation);
// The point in the world: composed with the object's transform, `offset` (in the point's frame)
// added first.
vector3 anim_rig_point_world(const anim_rig* rig, const matrix43* model, int point, const matrix43& object,
                             const vector3& offset);

// ---- rig-instance maps ----
// How the bones of one rig instance (a skinned mesh with extra bones) relate to its rig. The
// first base-bone-count entries of order and inverse are the identity; each further position j
// takes the low byte of the instance's bone table entry j.
struct anim_rig_instance_map {
  int32_t key = -1;  // -1: free
  uint32_t bone_count = 0;
  uint32_t base_bone_count = 0;
  uint8_t order[ANIM_RIG_MAX_BONES] = {};    // position to bone
  uint8_t inverse[ANIM_RIG_MAX_BONES] = {};  // bone to position
  uint8_t bone_flags[ANIM_RIG_MAX_BONES] = {};
};
// The map's index; -1 with a reason for a null rig, a negative key, a key already mapped, more
// than 64 bones, a missing bone table, an entry that names no bone of the instance, or all 148
// maps in use.
int anim_rig_instance_map_create(const anim_rig* rig, int32_t key, uint32_t bone_count, const uint32_t* bones);
void anim_rig_instance_map_free(int32_t key);
// The map with this key, null when none.
anim_rig_instance_map* anim_rig_instance_map_find(int32_t key);
int anim_rig_instance_map_live_count();
void anim_rig_instance_maps_clear();

// The earlier names of the instance maps.
int anim_bone_map_register(const anim_rig* rig, int32_t id, uint32_t bone_count, const uint32_t* map);
void anim_bone_map_release(int32_t id);
// The order of the map registered under `id`; null when none.
const uint8_t* anim_bone_map_forward(int32_t id);
