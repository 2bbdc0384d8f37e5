#pragma once
// The root class of everything placed in the world: transform, links to parent, children,
// constraints and dependents, physics body, handle, type bytes, world box, name and stream
// container, and the 31 operations every world class shares (slots 0 to 30 in this order).
// Other code keeps handles, never object pointers, across frames (world.h).

#include <cstdint>

#include "base/geometry.h"
#include "world/body_handle.h"
#include "world/object_handle.h"

class prop_block;
struct attach_record;
struct contact_record;
struct spatial_entry;
struct stream2_container;

// Flags A.
constexpr uint8_t OBJECT_A_PENDING_MASK = 0x07;  // pending kinds of the world's pending list
constexpr uint8_t OBJECT_A_BEING_DESTROYED = 0x10;
constexpr uint8_t OBJECT_A_NOT_IN_ZONE_STATE = 0x20;
constexpr uint8_t OBJECT_A_RECORD_FLAG_20 = 0x40;  // zone-record flag 0x20, written back
constexpr uint8_t OBJECT_A_REMOVE_ON_STREAM_OUT = 0x80;
// Flags B.
constexpr uint8_t OBJECT_B_CREATED_BY_SCRIPT = 0x01;
constexpr uint8_t OBJECT_B_SNAP_TO_PARENT = 0x02;
constexpr uint8_t OBJECT_B_REMOVING = 0x04;
constexpr uint8_t OBJECT_B_LOAD_REQUESTED = 0x08;  // container load requested and counted
constexpr uint8_t OBJECT_B_STREAMED_IN = 0x10;
constexpr uint8_t OBJECT_B_WORLD_LEVEL = 0x20;
constexpr uint8_t OBJECT_B_FIXED_HANDLE = 0x40;
constexpr uint8_t OBJECT_B_NOT_VALID = 0x80;  // changed only by the world, which mirrors it
// Flags C.
constexpr uint8_t OBJECT_C_KEEP_SERIAL = 0x01;
constexpr uint8_t OBJECT_C_MODE_MASK = 0x06;  // class mode (spatial partition) 0..3 in bits 1..2
constexpr uint8_t OBJECT_C_CHAINING = 0x08;
constexpr uint8_t OBJECT_C_COLLECTED = 0x10;
constexpr uint8_t OBJECT_C_NEVER_COLLECTED = 0x20;
constexpr uint8_t OBJECT_C_WRITING_STATE = 0x40;
constexpr uint8_t OBJECT_C_POSITION_CHANGED = 0x80;
// Flags D.
constexpr uint8_t OBJECT_D_ATTACHES = 0x01;      // zone-record flag 0x10
constexpr uint8_t OBJECT_D_REQUEST_MASK = 0x1e;  // render-sync requests 1..4 in bits 1..4
constexpr uint8_t OBJECT_D_MOVED = 0x02;
constexpr uint8_t OBJECT_D_TRANSFORM_SET = 0x08;

constexpr uint16_t OBJECT_INDEX_NONE = 0xffff;
constexpr uint8_t OBJECT_TYPE_NONE = 0xff;

// Types the world model itself tests.
constexpr uint8_t OBJECT_TYPE_MOVER = 2;
constexpr uint8_t OBJECT_TYPE_PLAYER_START = 8;
constexpr uint8_t OBJECT_TYPE_COVER_NODE = 9;
constexpr uint8_t OBJECT_TYPE_NAVPOINT = 10;
constexpr uint8_t OBJECT_TYPE_CONSTRAINT = 18;
constexpr uint8_t OBJECT_TYPE_ZONE = 19;
constexpr uint8_t OBJECT_TYPE_HUMAN = 0;
constexpr uint8_t OBJECT_SUBTYPE_NPC = 2;
constexpr uint8_t OBJECT_SUBTYPE_PLAYER = 3;

// Events of on_parent_event.
constexpr int PARENT_EVENT_STREAM_CHANGED = 0;
constexpr int PARENT_EVENT_DESTROYED = 1;

// What the zone-state writer keeps of an object (get_save_kind).
constexpr int SAVE_KIND_NONE = 0;
constexpr int SAVE_KIND_KEEP = 1;
constexpr int SAVE_KIND_PROPERTIES = 2;

class object {
 public:
  object();
  virtual ~object();
  object(const object&) = delete;
  object& operator=(const object&) = delete;

  virtual void get_world_bbox(vector3* min, vector3* max);
  virtual void get_local_bbox(vector3* min, vector3* max);
  virtual const char* get_class_name() = 0;
  virtual bool is_dead();
  // Read: placement and name from the block; write: placement and name into it.
  virtual bool serialize_prop_block(prop_block* block, bool read);
  virtual int get_save_kind();
  virtual bool stream_in_out(bool in);
  virtual void detach_all();
  virtual void on_destroy();
  virtual void set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body);
  virtual int find_tag(const char* name);
  // The tag's world placement; the object's own transform here.
  virtual void get_tag_transform(int tag, vector3* out_position, matrix33* out_orientation,
                                 const vector3* base_position, const matrix33* base_orientation);
  // The tag's placement in the object's frame; false when the object has no such tag.
  virtual bool get_tag_local_transform(int tag, vector3* offset, matrix33* out_orientation);
  virtual int query_zero();
  // Carries transform and state changes to the render side (the moved-objects pass).
  virtual void update_render();
  virtual bool set_highlight(int level);
  virtual bool clear_highlight();
  virtual int find_piece(const vector3& point, int hint);
  virtual bool is_valid_piece(int index);
  virtual float get_mass();
  virtual uint8_t get_hit_material(uint32_t shape_key, int hint, body_handle hit_body);
  virtual uint8_t get_hit_material_2(uint32_t shape_key, int hint, body_handle hit_body);
  virtual float get_class_factor();
  virtual void on_contact(object* other, float strength, const contact_record* contact);
  virtual bool take_hit(object_handle attacker, float damage, const vector3* point, const vector3* direction,
                        object_handle source, int kind, int extra);
  virtual void on_parent_event(int event);
  virtual bool can_stream_out();
  virtual body_handle get_body(int index);
  virtual int get_body_index(body_handle which);
  // Returns the object to its class pool.
  virtual void release() = 0;

  bool has_flag_a(uint8_t bits) const { return (flags_a & bits) != 0; }
  bool has_flag_b(uint8_t bits) const { return (flags_b & bits) != 0; }
  bool has_flag_c(uint8_t bits) const { return (flags_c & bits) != 0; }
  bool has_flag_d(uint8_t bits) const { return (flags_d & bits) != 0; }
  int class_mode() const { return (flags_c & OBJECT_C_MODE_MASK) >> 1; }
  bool is_streamed_in() const { return has_flag_b(OBJECT_B_STREAMED_IN); }
  bool is_being_destroyed() const { return has_flag_a(OBJECT_A_BEING_DESTROYED); }

  vector3 position;
  matrix33 orientation;
  object* first_child = nullptr;
  object* next_sibling = nullptr;
  object* previous_sibling = nullptr;
  object* first_constraint = nullptr;
  object* first_dependent = nullptr;
  attach_record* attach = nullptr;
  body_handle body = BODY_NONE;
  contact_record* first_contact = nullptr;
  uint8_t flags_a = 0;
  uint8_t flags_b = 0;
  uint8_t flags_c = 0;
  uint8_t flags_d = 0;
  uint8_t replication = 0;
  uint8_t properties_read = 0;  // 0xff once the creation properties are read
  uint16_t name_index = 0xffff;
  bool in_moved_list = false;  // queued on the moved-objects list this frame
  object* pending_next = nullptr;
  object* pending_previous = nullptr;
  object_handle handle = OBJECT_HANDLE_NONE;
  object_handle parent_handle = OBJECT_HANDLE_NONE;
  spatial_entry* spatial = nullptr;
  uint16_t array_index = OBJECT_INDEX_NONE;
  uint16_t type_index = OBJECT_INDEX_NONE;
  uint16_t subtype_index = OBJECT_INDEX_NONE;
  uint16_t physical_index = OBJECT_INDEX_NONE;  // its entry in the world's physical list
  uint8_t type = OBJECT_TYPE_NONE;
  uint8_t subtype = OBJECT_TYPE_NONE;
  bbox world_box;
  stream2_container* container = nullptr;
  // The ring of the owner's constraints or dependents this object belongs to (null: none).
  object* tie_owner = nullptr;
  object* tie_next = nullptr;
  object* tie_previous = nullptr;
};

// Flags C bit 3 := chaining and class mode 0; then the spatial entry's flags are recomputed
// (chains or attaches, root without parent, zone object for type 19).
void object_refresh_spatial(object* obj, bool chaining);

// Constraint and dependent rings: the owner destroys every member when it is destroyed.
enum object_tie_kind { OBJECT_TIE_CONSTRAINT, OBJECT_TIE_DEPENDENT };
// False when either is null, they are the same, or the member already belongs to a ring.
bool object_tie_add(object* owner, object* member, object_tie_kind kind);
// Takes the member out of its owner's ring (nothing when it is in none).
void object_tie_remove(object* member);
// Destroys every constraint and dependent of the object (no handle kept), and the constraints it
// hosts.
void object_destroy_dependents(object* obj);
// The constraints the object hosts go (kept by the constraint objects, world/level_objects/).
void constraint_host_destroyed(object* host);

// Store the removed marks; destroys the object at once unless it is streamed in (it then goes
// when it streams out).
void object_remove(object* obj);
// Binds a stream container; false when the object already has one or none is given.
bool object_set_stream_container(stream2_container* container, uint8_t priority, object* obj);
// On: set when the object has no parent or its parent is world-level. Off: cleared unless a child
// still carries it.
void object_set_world_level(object* obj, bool on);

bool object_is_player(const object* obj);
bool handle_is_player(object_handle handle);
bool object_is_local_player(const object* obj);
bool handle_is_local_player(object_handle handle);
// The local player's handle is whatever the characters last set.
void local_player_set_handle(object_handle handle);
object_handle local_player_handle();
