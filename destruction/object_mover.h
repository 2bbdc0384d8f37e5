#pragma once
// The shared base of the movable world objects of type 2 (general movers and destroyable
// buildings): their chunk, instance and shape keys, gameplay record, team and faction control,
// flags, the common property reading and writing, the common stream in and out (the chunk and its
// content stamp, the damage delay after each stream-in) and the melee hit.
// Property values that name other data are kept as ids and names and resolved on use.

#include <cstdint>

#include "base/timestamp.h"
#include "destruction/chunk_registry.h"
#include "world/object.h"
#include "world/world_hooks.h"

struct gameplay_properties;

// mover_flags.
constexpr uint32_t MOVER_DEBRIS = 0x4;
constexpr uint32_t MOVER_COLLECT_ANCHORS = 0x8;
constexpr uint32_t MOVER_DYNAMIC_OBJECT = 0x20;
constexpr uint32_t MOVER_FADING_IN = 0x100;
constexpr uint32_t MOVER_FADING_OUT = 0x200;
constexpr uint32_t MOVER_FADED_OUT = 0x400;
constexpr uint32_t MOVER_REMOVAL_PENDING = 0x800;
constexpr uint32_t MOVER_REMOVED_BY_FADE = 0x1000;
constexpr uint32_t MOVER_CONTROL_READ = 0x10000;
constexpr uint32_t MOVER_TRANSFORM_SET = 0x40000;
constexpr uint32_t MOVER_ANCHORS_COLLECTED = 0x1000000;
constexpr uint32_t MOVER_CONTROL_DISABLED = 0x2000000;
constexpr uint32_t MOVER_WORLD_ANCHORS = 0x4000000;
constexpr uint32_t MOVER_DYNAMIC_LINKS = 0x8000000;

constexpr int32_t MOVER_DAMAGE_DELAY_MS = 500;
constexpr int32_t MOVER_FADE_MS = 350;
constexpr int32_t MOVER_REMOVAL_FADE_MS = 250;
constexpr uint16_t MOVER_ALPHA_FULL = 255;
constexpr int HIT_KIND_EXPLOSION = 2;
constexpr int HIT_KIND_BULLET = 3;
constexpr int HIT_KIND_MELEE = 5;
constexpr size_t MOVER_CHUNK_NAME_SIZE = 64;

class object_mover : public object {
 public:
  uint32_t building_type = 0;
  uint16_t alpha = 255;
  uint16_t reference_point = 0xffff;
  chunk_id chunk = CHUNK_ID_NONE;
  uint32_t shape_key = 0;
  uint32_t object_key = 0xffffffffu;
  uint32_t content_stamp = 0xffffffffu;
  const gameplay_properties* mover_props = nullptr;
  int32_t team = -1;
  float control = 0.0f;
  object_handle destroyer = OBJECT_HANDLE_NONE;
  uint32_t mover_flags = 0;
  timestamp damage_delay;
  timestamp removal_timer;
  int64_t fade_time = -1;                       // real-time ms when the current fade began, -1 none
  char chunk_name[MOVER_CHUNK_NAME_SIZE] = {};  // without extension
};

// The control value stored for a control mode (0 to 3, above 3 keeps the value).
float object_mover_control_value(int mode, float value);
// The mover's control mode: 0 with control disabled, no team or no gameplay record, else the
// record's importance.
int object_mover_control_mode(const object_mover* mover);

// Shared property read (after the object's own) and write. Read: false, with a reason, when the
// object's own properties fail or the chunk is neither a known container nor loaded.
bool object_mover_serialize(object_mover* mover, prop_block* block, bool read);
// In: finds the chunk (by id, else by name; the id is kept), checks the content stamp and starts
// the damage delay; false without a chunk. Out: forgets the chunk id.
bool object_mover_stream_in_out(object_mover* mover, bool in);
// The chunk the mover streamed in with, or null.
chunk_record* object_mover_chunk(const object_mover* mover);
// Distance fading (d2: squared distance from the camera, threshold likewise): false once the
// mover is gone by fading. A pending removal fades out over 250 ms after its timer and then
// removes the mover; beyond the threshold it fades out over 350 ms; nearer, a fade in runs.
bool object_mover_fade_update(object_mover* mover, float d2, float threshold);
// One fade step each (real-time clock); whether alpha is above 0.
bool object_mover_fade_in(object_mover* mover);
bool object_mover_fade_out(object_mover* mover, int32_t duration_ms);

// The world's mover hooks: a mover whose container failed takes the named substitute chunk;
// what the restore passes read of a mover (false for an object that is not one).
void object_mover_take_chunk(object* obj, const char* chunk_file_name);
bool object_mover_read_facts(object* obj, mover_facts* out);
// A melee hit: ignored (true) until the damage delay has run out, then the class's take_hit.
bool object_mover_hit_by_melee(object_mover* mover, object_handle attacker, float damage, const vector3& point,
                               const vector3& direction, int piece);
