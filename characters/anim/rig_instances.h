#pragma once
// The rig-instance registry: one record per skinned mesh that a container brought in with a rig
// (a character's body, a head, a prop), named after the mesh without its extension and owned by
// its container. Each record holds the rig-instance map of the animation library under a running
// key, from which players get the mesh's bone order. Lookups and walks take the registry's
// critical section; records come from a fixed pool.

#include <cstddef>
#include <cstdint>

struct anim_rig;
struct character_mesh;

constexpr int RIG_INSTANCE_CAPACITY = 137;
constexpr size_t RIG_INSTANCE_NAME_SIZE = 64;

struct rig_instance {
  char name[RIG_INSTANCE_NAME_SIZE] = {};  // the mesh name without its extension
  int32_t map_key = -1;
  uint32_t bone_count = 0;
  uint32_t base_bone_count = 0;
  const anim_rig* rig = nullptr;
  char rig_name[32] = {};  // the rig's registered name, to find it again when the rigs are read anew
  const character_mesh* mesh = nullptr;
  const character_mesh* low_detail_mesh = nullptr;  // drawn far from the camera; null when none
  const void* owner = nullptr;                      // the container that brought the mesh in
  uint32_t second_name_crc = 0;                     // name_crc of the second name, 0 when none
  bool has_map = false;                             // the library holds a map under the key
};

// A record for the mesh (bone counts from its bone map, or the rig's base bones without one) with
// the next key and its map (made when the rig is given and accepts the mesh's bones; a map that
// cannot be made leaves its reason in the message buffer and the record without one). Null with a
// reason when the name does not fit or all records are in use.
rig_instance* rig_instance_add(const character_mesh* mesh, const char* name, const void* owner, const anim_rig* rig,
                               const char* second_name);
// Frees the record's map and returns it to the pool.
void rig_instance_remove(rig_instance* record);
// The record with that owner whose name equals `name` without its extension (any case); null
// when none.
rig_instance* rig_instance_find(const char* name, const void* owner);
// Makes every record's map again (after the animation library started, which clears the maps and
// the rigs): each record's rig is found again by name (none when it is no longer registered).
void rig_instances_rebuild();
int rig_instance_count();
// Removes every record (tests and shut-down).
void rig_instances_clear();
