#pragma once
// The terrain zone object ("obj_zone"): one per loaded zone of the grid, from a pool of nine. It
// carries the zone's settings (wind speeds, spawn resource, ambient spawn set), the terrain's
// bodies and navigation meshes (its read finds the terrain and sets them up through the zone
// object's hooks: world/level/level_services.h does the terrain steps, which need the terrain
// module above this folder), its entry in the floor-phantom table and the terrain's surface
// materials.

#include <cstdint>

#include "base/vector.h"
#include "world/body_handle.h"
#include "world/nav_mesh_records.h"
#include "world/object.h"

constexpr uint8_t ZONE_OBJECT_TYPE = 19;
constexpr uint16_t ZONE_OBJECT_CAPACITY = 9;
constexpr int ZONE_OCCLUDERS_MAX = 40;
constexpr int ZONE_FLOOR_PHANTOMS = 9;
constexpr float ZONE_WIND_MIN_DEFAULT = 50.0f;
constexpr float ZONE_WIND_MAX_DEFAULT = 80.0f;
constexpr float ZONE_HALF_SIZE = 255.5f;    // the local box, either way in x and z
constexpr float ZONE_HALF_HEIGHT = 511.0f;  // and in y
constexpr int ZONE_SURFACE_SIDE = 512;      // surface texels per row, one a square metre
constexpr int ZONE_SURFACE_BYTES = ZONE_SURFACE_SIDE * ZONE_SURFACE_SIDE / 4;
constexpr size_t ZONE_NAME_MAX = 46;

// The terrain's surface materials: 2 bits a square metre, 512 a row, four to a byte with the lowest
// bits first; each value selects one of the four material bytes.
struct zone_surface_map {
  const uint8_t* bits = nullptr;  // ZONE_SURFACE_BYTES bytes
  uint8_t materials[4] = {};
};

class obj_zone : public object {
 public:
  const char* get_class_name() override { return "obj_zone"; }
  void get_local_bbox(vector3* min, vector3* max) override;
  void get_world_bbox(vector3* min, vector3* max) override;
  // Read: the settings, the terrain file name (also the object's name), then the terrain steps
  // through the hooks; a terrain that is not loaded leaves the object without them and the read
  // still succeeds. Writing adds nothing.
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override { return SAVE_KIND_NONE; }  // never written with the zone
  bool stream_in_out(bool in) override;
  // Hits change nothing on the terrain: false where the base answers true.
  bool take_hit(object_handle attacker, float damage, const vector3* point, const vector3* direction,
                object_handle source, int kind, int extra) override;
  void release() override;

  // The terrain's surface material at a world position when the body is the zone's ground body and
  // the terrain has a map; otherwise the base's hit material for the body.
  uint8_t get_surface_material(const vector3& point, body_handle body);

  uint8_t cell = 0;
  char terrain_file_name[64] = {};
  body_handle ground_body = BODY_NONE;
  body_handle collision_body = BODY_NONE;
  bool terrain_attached = false;
  nav_zone nav;  // the terrain's navigation meshes while attached
  float wind_min_speed = ZONE_WIND_MIN_DEFAULT;
  float wind_max_speed = ZONE_WIND_MAX_DEFAULT;
  // missing: the population's reading of a zone's spawn resource, and its ambient spawn sets; the
  // names are kept (an absent or unknown resource is the default one, as the population's lookup
  // answers) and no ambient set is active.
  char spawn_resource[32] = "default";
  char ambient_spawn[32] = {};
  int occluder_count = 0;  // at most ZONE_OCCLUDERS_MAX; the terrain attach makes them
  int floor_phantom_slot = -1;
  zone_surface_map surface;
};

// What the zone object asks of the higher folders: the terrain steps of its creation (the level's
// terrain module) and its floor phantom (the physics layer). Defaults: no terrain steps, no
// phantom (0).
struct zone_object_hooks {
  // Finds the zone's loaded terrain and sets up its bodies, meshes, occluders and floor phantom;
  // false, with a reason and nothing made, when the terrain is not loaded.
  bool (*terrain_set_up)(object* zone);
  // A fall-through box under the terrain as a nonzero token; 0 when none was made.
  uint64_t (*floor_phantom_create)(const vector3& min, const vector3& max);
  void (*floor_phantom_move)(uint64_t phantom, const vector3& min, const vector3& max);
  // Out of the physics world and queued for release.
  void (*floor_phantom_release)(uint64_t phantom);
  // The physics world's box.
  void (*world_box)(vector3* min, vector3* max);
};
zone_object_hooks& zone_object_hooks_get();
void zone_object_hooks_reset();

// The zone object behind an object (one of the pool or placed by a tool), or null for any other.
obj_zone* zone_object_cast(object* o);
// Installs the class's pool on the level objects' frame.
bool zone_object_class_install();
int zone_objects_used();

// Places the zone's floor phantom: x and z span the zone's world box (the physics world's box
// shrunk by 1 m when `whole_world`), y from 1 m above the world's bottom to 10 m below `lowest`. The
// first free entry of the table takes it; -1 when all nine are in use.
int zone_create_floor_phantom(obj_zone* zone, float lowest, bool whole_world);
// The phantom token of a table entry (0: none made, or a slot out of range).
uint64_t zone_floor_phantom(int slot);
// Frees the zone's entry (its phantom stays with the entry for the next zone).
void zone_floor_phantom_free(obj_zone* zone);
// World shut-down: every phantom of the table released and the entries emptied.
void zone_floor_phantoms_release();
// True when the zone at the position is loaded and its zone object has its terrain attached.
bool zone_at_position_active(const vector3& position);
