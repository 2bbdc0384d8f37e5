#pragma once
// Collision filter infos and the game's filter. Every body, phantom and query carries a
// collision_filter_info: the collision layer in the low 16 bits, a no-collide group in the high 16
// bits (0 none). Two infos never collide when they share a non-zero group; otherwise the 128 x 128
// layer matrix decides. The filter also honours the ignore-object property (2) of bodies, the
// exclusion bits (property 8) against a cast's flags, and a cast's own callback.

#include <cstdint>

#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world.h"

class object;
struct kit_shape;

using collision_filter_info = uint32_t;

constexpr int COLLISION_LAYER_COUNT = 128;
constexpr uint32_t COLLISION_FIRST_DYNAMIC_GROUP = 11;

constexpr collision_filter_info collision_filter_make(uint32_t layer, uint32_t group) {
  return (group << 16) | (layer & 0xffffu);
}
constexpr uint32_t collision_filter_layer(collision_filter_info info) { return info & 0xffffu; }
constexpr uint32_t collision_filter_group(collision_filter_info info) { return info >> 16; }
constexpr collision_filter_info collision_filter_with_group(collision_filter_info info, uint32_t group) {
  return collision_filter_make(collision_filter_layer(info), group);
}

// ---- the predefined infos, in table order (named by their main users) ----
constexpr collision_filter_info COLLISION_INFO_ZONE = collision_filter_make(2, 1);
constexpr collision_filter_info COLLISION_INFO_LIMB_PROBE = collision_filter_make(6, 0);
constexpr collision_filter_info COLLISION_INFO_HUMAN = collision_filter_make(7, 0);
constexpr collision_filter_info COLLISION_INFO_LINE_OF_SIGHT = collision_filter_make(63, 0);
// The AI's side-step sweeps and standing-point sweeps: everything the line of sight meets.
constexpr collision_filter_info COLLISION_INFO_AI_MOVEMENT = collision_filter_make(63, 0);
constexpr collision_filter_info COLLISION_INFO_AI_STANDING = collision_filter_make(63, 0);
constexpr collision_filter_info COLLISION_INFO_TURRET = collision_filter_make(8, 9);
constexpr collision_filter_info COLLISION_INFO_VEHICLE = collision_filter_make(9, 0);
constexpr collision_filter_info COLLISION_INFO_LAYER_12 = collision_filter_make(12, 0);
constexpr collision_filter_info COLLISION_INFO_LAYER_14 = collision_filter_make(14, 0);
constexpr collision_filter_info COLLISION_INFO_LAYER_15 = collision_filter_make(15, 0);
constexpr collision_filter_info COLLISION_INFO_RAGDOLL_BONE = collision_filter_make(5, 2);
constexpr collision_filter_info COLLISION_INFO_ITEM = collision_filter_make(3, 0);
constexpr collision_filter_info COLLISION_INFO_HELD_ITEM = collision_filter_make(4, 9);
constexpr collision_filter_info COLLISION_INFO_LAYER_59 = collision_filter_make(59, 6);
constexpr collision_filter_info COLLISION_INFO_HUMAN_49 = collision_filter_make(49, 6);
constexpr collision_filter_info COLLISION_INFO_PROJECTILE = collision_filter_make(16, 5);
constexpr collision_filter_info COLLISION_INFO_PROJECTILE_17 = collision_filter_make(17, 6);
constexpr collision_filter_info COLLISION_INFO_HUMAN_18 = collision_filter_make(18, 6);
constexpr collision_filter_info COLLISION_INFO_OVERLAP_QUERY = collision_filter_make(19, 0);
constexpr collision_filter_info COLLISION_INFO_CAMERA_NAVIGATION = collision_filter_make(20, 0);
constexpr collision_filter_info COLLISION_INFO_REPLICATION_CAST = collision_filter_make(21, 0);
constexpr collision_filter_info COLLISION_INFO_REGISTRY_FIXED = collision_filter_make(23, 0);
constexpr collision_filter_info COLLISION_INFO_REGISTRY_FIXED_FLAGGED = collision_filter_make(24, 0);
constexpr collision_filter_info COLLISION_INFO_DEFAULT_BODY = collision_filter_make(22, 6);
constexpr collision_filter_info COLLISION_INFO_HUMAN_50 = collision_filter_make(50, 0);
constexpr collision_filter_info COLLISION_INFO_DESTRUCTION_39 = collision_filter_make(39, 8);
constexpr collision_filter_info COLLISION_INFO_DESTRUCTION_40 = collision_filter_make(40, 0);
constexpr collision_filter_info COLLISION_INFO_DESTRUCTION_41 = collision_filter_make(41, 6);
constexpr collision_filter_info COLLISION_INFO_DESTRUCTION_42 = collision_filter_make(42, 6);
constexpr collision_filter_info COLLISION_INFO_DESTRUCTION_43 = collision_filter_make(43, 6);
constexpr collision_filter_info COLLISION_INFO_DESTRUCTION_44 = collision_filter_make(44, 6);
constexpr collision_filter_info COLLISION_INFO_DESTRUCTION_45 = collision_filter_make(45, 0);
constexpr collision_filter_info COLLISION_INFO_DESTROYABLE_BUILDING = collision_filter_make(46, 0);
constexpr collision_filter_info COLLISION_INFO_SIGHT_RAY = collision_filter_make(25, 0);
constexpr collision_filter_info COLLISION_INFO_TERRAIN_HEIGHT_RAY = collision_filter_make(27, 0);
constexpr collision_filter_info COLLISION_INFO_GROUND_PROBE = collision_filter_make(28, 0);
constexpr collision_filter_info COLLISION_INFO_VEHICLE_ENTRY_29 = collision_filter_make(29, 0);
constexpr collision_filter_info COLLISION_INFO_LAYER_36 = collision_filter_make(36, 7);
constexpr collision_filter_info COLLISION_INFO_LAYER_31 = collision_filter_make(31, 0);
constexpr collision_filter_info COLLISION_INFO_AUTOMOBILE_32 = collision_filter_make(32, 0);
constexpr collision_filter_info COLLISION_INFO_LAYER_34 = collision_filter_make(34, 0);
constexpr collision_filter_info COLLISION_INFO_VEHICLE_ENTRY_35 = collision_filter_make(35, 0);
constexpr collision_filter_info COLLISION_INFO_LAYER_30 = collision_filter_make(30, 0);
constexpr collision_filter_info COLLISION_INFO_CHARACTER_PROXY = collision_filter_make(33, 0);
constexpr collision_filter_info COLLISION_INFO_RAGDOLL_37 = collision_filter_make(37, 6);
constexpr collision_filter_info COLLISION_INFO_WEAPON_CAST = collision_filter_make(38, 6);
constexpr collision_filter_info COLLISION_INFO_LAYER_38 = collision_filter_make(38, 0);
constexpr collision_filter_info COLLISION_INFO_CAMERA = collision_filter_make(48, 0);
constexpr collision_filter_info COLLISION_INFO_HUMAN_52 = collision_filter_make(52, 0);
constexpr collision_filter_info COLLISION_INFO_GENERAL_MOVER = collision_filter_make(54, 6);
constexpr collision_filter_info COLLISION_INFO_BUILDING_MOVER = collision_filter_make(55, 6);
constexpr collision_filter_info COLLISION_INFO_FALL_THROUGH = collision_filter_make(56, 0);
constexpr collision_filter_info COLLISION_INFO_AUTOMOBILE = collision_filter_make(57, 0);
constexpr collision_filter_info COLLISION_INFO_EFFECT = collision_filter_make(58, 0);
constexpr collision_filter_info COLLISION_INFO_ITEM_60 = collision_filter_make(60, 0);
constexpr collision_filter_info COLLISION_INFO_ZONE_OBJECT = collision_filter_make(61, 6);
constexpr collision_filter_info COLLISION_INFO_GENERAL_MOVER_62 = collision_filter_make(62, 0);

constexpr int COLLISION_INFO_PREDEFINED_COUNT = 56;
// The same 56 infos in table order.
extern const collision_filter_info COLLISION_FILTER_PREDEFINED[COLLISION_INFO_PREDEFINED_COUNT];

// ---- body properties the filter reads ----
constexpr uint32_t PHYSICS_PROPERTY_OWNER = 0;          // the owning object (pointer)
constexpr uint32_t PHYSICS_PROPERTY_IGNORE_OBJECT = 2;  // handle of an object never collided with
constexpr uint32_t PHYSICS_PROPERTY_NO_TRANSFORM_SYNC = 7;
constexpr uint32_t PHYSICS_PROPERTY_RAY_EXCLUSION = 8;  // bits a cast's exclusion flags test

// The owning object of a kit world object (property 0), null when it has none.
object* physics_entity_owner(kit_object_id entity);

// ---- the cast state: set by a cast for its duration ----
using physics_cast_filter_fn = bool (*)(object* obj, void* data);
struct physics_cast_filter_state {
  physics_cast_filter_fn callback = nullptr;
  void* data = nullptr;
  uint32_t exclusion_flags = 0;
};
extern physics_cast_filter_state g_physics_cast_filter;

// ---- the game filter ----
// The layer matrix as 128 rows of 128 bits; everything collides at construction.
class physkit_game_filter : public kit_filter {
 public:
  physkit_game_filter();
  bool collidable_pair(const kit_collidable& a, const kit_collidable& b) override;
  bool child_against_collidable(const kit_collidable& a, const kit_collidable& b, uint32_t key,
                                uint32_t child_info) override;
  bool child_pair(const kit_collidable& a, uint32_t key_a, uint32_t info_a, const kit_collidable& b, uint32_t key_b,
                  uint32_t info_b) override;
  bool ray_against_collidable(uint32_t ray_info, const kit_collidable& c) override;
  bool ray_against_child(uint32_t ray_info, const kit_collidable& c, uint32_t key, uint32_t child_info) override;

  void enable_pair(uint32_t a, uint32_t b);
  void disable_pair(uint32_t a, uint32_t b);
  // Every layer 1..127 against a (layer 0 keeps colliding with it).
  void disable_layer(uint32_t a);
  // Layer a takes layer b's partners 1..127, in order.
  void copy_layer(uint32_t a, uint32_t b);
  bool layers_collide(uint32_t a, uint32_t b) const;
  // The world set-up's table (see collision_filter.cpp).
  void build_game_matrix();
  // Everything collides again.
  void reset_matrix();

  // Groups 11..65535, one per caller; after 65535 the counter starts again at 11. Nothing holds a
  // group, so a group comes back only after every other one has been handed out.
  uint32_t new_group();

 private:
  uint8_t matrix_[COLLISION_LAYER_COUNT * COLLISION_LAYER_COUNT / 8];
  uint32_t next_group_ = COLLISION_FIRST_DYNAMIC_GROUP;
};

// Bodies joined by a constraint never collide; every other question goes to the game filter. It
// learns the joined pairs as a listener of the world's constraint events.
class physkit_constraint_filter : public kit_filter, public kit_world_listener {
 public:
  explicit physkit_constraint_filter(kit_filter* inner) : inner_(inner) {}
  bool collidable_pair(const kit_collidable& a, const kit_collidable& b) override;
  bool child_against_collidable(const kit_collidable& a, const kit_collidable& b, uint32_t key,
                                uint32_t child_info) override;
  bool child_pair(const kit_collidable& a, uint32_t key_a, uint32_t info_a, const kit_collidable& b, uint32_t key_b,
                  uint32_t info_b) override;
  bool ray_against_collidable(uint32_t ray_info, const kit_collidable& c) override;
  bool ray_against_child(uint32_t ray_info, const kit_collidable& c, uint32_t key, uint32_t child_info) override;
  void constraint_added(kit_world* world, uint32_t constraint) override;
  void constraint_removed(kit_world* world, uint32_t constraint) override;
  bool joined(kit_object_id a, kit_object_id b) const;

 private:
  struct joint {
    uint32_t constraint;
    kit_object_id a;
    kit_object_id b;
  };
  static constexpr int CAPACITY = 4096;
  kit_filter* inner_;
  joint joints_[CAPACITY];
  int count_ = 0;
};

// The pair test every filter operation and the overlap queries use.
bool collision_pair_enabled(collision_filter_info a, collision_filter_info b);
// True when w carries property 2 naming the owner of other.
bool physkit_entity_ignores_object(kit_object_id w, kit_object_id other);

// A row of the set-up table for layers 0..63: kind '-' lists the layers it does not collide with,
// '=' the only ones it does ("4,10-12"). False for other layers.
bool collision_matrix_table_row(uint32_t layer, char* kind, const char** layers);

// The world's game filter (null before the physics world is set up; then every layer collides).
physkit_game_filter* physkit_game_filter_get();
void physkit_game_filter_set(physkit_game_filter* filter);
void physkit_game_filter_enable_pair(uint32_t a, uint32_t b);
void physkit_game_filter_disable_pair(uint32_t a, uint32_t b);
void physkit_game_filter_disable_layer(uint32_t a);
void physkit_game_filter_copy_layer(uint32_t a, uint32_t b);
uint32_t physkit_game_filter_new_group();

// ---- list shapes whose children carry their own infos ----
// Over a list shape its children, otherwise the shape as the only child; child i gets infos[i]
// (infos may be null: all 0). Null with a reason for more than 256 children.
kit_shape* physkit_filter_shape_collection_create(kit_shape* shape, const collision_filter_info* infos);
// Children first..first+count-1 take the info; a child on the default body info is disabled.
bool physkit_filter_shape_collection_set_child_infos(kit_shape* collection, int first, int count,
                                                     collision_filter_info info);
// Appends the infos of children first..first+count-1; the number written.
int physkit_filter_shape_collection_get_child_infos(const kit_shape* collection, int first, int count,
                                                    collision_filter_info* out);
// The body's shape when it is a list, the child collection of a bounding-volume tree, else null.
kit_shape* physkit_shape_get_list(kit_object_id body);
