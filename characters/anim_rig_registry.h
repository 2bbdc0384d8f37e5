#pragma once
// The animation library's rigs as the render assets hand them over: rig images (".rig_pc") read
// and checked into records, and the bone maps of character meshes.
//
// MINIMAL: the animation library is not built. A rig record keeps the name, the image, its size,
// the header's counts and the bones' names, parents and offsets (as an `anim_rig`); players do not
// use it yet. Bone maps are kept in 148 records and only looked up.
//
// Rig image (the whole file, little-endian): name (32 bytes), flags, bone count n, base bone
// count, a word, tag count t, then the offsets of the bone word table (from 0x40), of the bones
// (from 0x40 + 4n) and of the tags (from 0x40 + 40n); the word table (4n), the 36-byte bones
// (name offset, bind position, offset from the parent, parent index, a word), the 60-byte tags
// (name offset, transform, bone index, a word) and the string area at 0x40 + 40n + 60t.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/matrix.h"
#include "characters/anim_player.h"
#include "render/assets/rig_library.h"

constexpr int ANIM_RIG_CAPACITY = 290;
constexpr size_t ANIM_RIG_HEADER_SIZE = 0x40;
constexpr int ANIM_BONE_MAP_CAPACITY = 148;

struct anim_rig_bone_info {
  const char* name = nullptr;  // in the image's string area; null when none
  vector3 bind;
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
// False with a reason for an image whose counts, offsets, parents or names do not fit it.
bool anim_rig_image_parse(const uint8_t* image, size_t size, anim_rig_image* out);

struct anim_rig_record {
  char name[ANIM_RIG_NAME_SIZE] = {};
  const uint8_t* image = nullptr;
  uint32_t size = 0;
  uint32_t bone_count = 0;
  uint32_t tag_count = 0;
  bool persistent = false;
  anim_rig rig;  // the bones' names (cut to fit), parents and offsets
};

// A record for the image (kept by pointer); null with a reason for a name of 32 characters or
// more ("Rig name too long: %s"), a damaged image, more than 64 bones or all 290 records in use.
anim_rig_record* anim_rig_register(const char* name, const uint8_t* image, uint32_t size, bool persistent);
// The record's index (case-insensitive name), -1 when none.
int anim_rig_index(const char* name);
anim_rig_record* anim_rig_get(const char* name);
int anim_rig_count();
// Forgets every rig (the images belong to their owners).
void anim_rigs_clear();

// A character's bone map: bones below the rig's bone count map to themselves, each further bone j
// to the low byte of entry j. The record's index, -1 when all 148 are taken or the counts are out
// of range (at most 64 bones).
int anim_bone_map_register(const anim_rig_record* rig, int32_t id, uint32_t bone_count, const uint32_t* map);
void anim_bone_map_release(int32_t id);
// The forward map of the record registered under `id`; null when none.
const uint8_t* anim_bone_map_forward(int32_t id);
