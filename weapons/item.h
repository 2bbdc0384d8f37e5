#pragma once
// The "item" world class: everything that lies in the world or is carried and is not a character,
// vehicle or building (dropped weapons, pick-ups, held props, ammo boxes, shields). Every item
// points to one row of the item table, which gives it its meshes, physics, damage, explosion,
// touch script and sounds. Items come from a pool of 512 that the game installs on the class's
// row of the world's registration.
//
// This is the record and what reads and changes it; the object operations that reach the render
// instances (weapons/item_render.h) and the body (weapons/item_body.h) are weapons/item_object.cpp.

#include <cstdint>

#include "base/timestamp.h"
#include "physics/item_record.h"
#include "world/object.h"

class prop_block;
class rl_mesh_instance;
struct anim_controller;
struct anim_instance;
struct item_info;
struct static_mesh;
struct weapon_info;
struct world_class_row;

constexpr int ITEM_POOL_SIZE = 512;
constexpr uint8_t OBJECT_TYPE_ITEM = 1;
constexpr uint8_t ITEM_SUBTYPE_PLAIN = 0xff;

// Item `flags`.
constexpr uint32_t ITEM_RESPAWNS = 1u << 0;
constexpr uint32_t ITEM_NO_BODY = 1u << 1;
constexpr uint32_t ITEM_BODY_ACTIVE = 1u << 2;
constexpr uint32_t ITEM_PROPS_CREATED = 1u << 3;
constexpr uint32_t ITEM_HELD = 1u << 4;
constexpr uint32_t ITEM_PREPLACED = 1u << 6;
constexpr uint32_t ITEM_TOUCHED = 1u << 9;
constexpr uint32_t ITEM_HANGING = 1u << 11;
constexpr uint32_t ITEM_HIT_BY_EXPLOSION = 1u << 12;
constexpr uint32_t ITEM_RENDER_A = 1u << 13;
constexpr uint32_t ITEM_RENDER_B = 1u << 14;
constexpr uint32_t ITEM_RENDER_PARENT = 1u << 15;
constexpr uint32_t ITEM_PUSH_LINEAR_ONLY = 1u << 16;
// What the constructor sets of the low 18 bits.
constexpr uint32_t ITEM_FLAGS_CONSTRUCTED = ITEM_BODY_ACTIVE | ITEM_RENDER_A | ITEM_RENDER_B;

// What the item hands its render instances each update besides placement, fade and level of
// detail (the same record the characters hand theirs): the flag word (0x20 translucent, 0x40 and
// 0x100 from render flags 13 and 14), the second flag word (0x100 tinted, from flag 15) and the two
// tint bytes.
struct item_render_record {
  uint32_t flags = 0;
  uint32_t flags2 = 0;
  uint8_t tint[2] = {255, 255};
};

// Item `flags2`.
constexpr uint32_t ITEM2_AMMO_BOX = 1u << 0;
constexpr uint32_t ITEM2_AMMO_ICON = 1u << 1;
constexpr uint32_t ITEM2_ARC_CONNECTED = 1u << 2;
constexpr uint32_t ITEM2_FADING = 1u << 3;
constexpr uint32_t ITEM2_HIGH_RES = 1u << 4;

// Damage kinds of take_damage.
constexpr int ITEM_DAMAGE_COLLISION = 1;
constexpr int ITEM_DAMAGE_EXPLOSION = 2;
constexpr int ITEM_DAMAGE_BULLET = 3;
constexpr int ITEM_DAMAGE_MELEE = 5;

class item : public object {
 public:
  item();

  void bind_class(const world_class_row* row, void (*release_fn)(object*)) {
    row_ = row;
    release_fn_ = release_fn;
  }

  void get_local_bbox(vector3* min, vector3* max) override;
  void get_world_bbox(vector3* min, vector3* max) override;
  const char* get_class_name() override { return "item"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  bool stream_in_out(bool in) override;
  // Removal: the body goes, then every attachment.
  void detach_all() override;
  int find_tag(const char* name) override;
  void get_tag_transform(int tag, vector3* out_position, matrix33* out_orientation, const vector3* base_position,
                         const matrix33* base_orientation) override;
  bool get_tag_local_transform(int tag, vector3* offset, matrix33* out_orientation) override;
  float get_class_factor() override { return 3.0f; }
  // A destroyed parent destroys the item.
  void on_parent_event(int event) override;
  void release() override;
  // The per-frame render update of a moved item (its instances follow it).
  void update_render() override;
  // The outline highlight of level 0..3 on every render instance (one bit per level); clearing
  // takes every level off.
  bool set_highlight(int level) override;
  bool clear_highlight() override;

  // The item's own operations.
  virtual bool take_bullet_hit(float damage, const vector3& point, const vector3& impulse, object_handle attacker);
  // A melee strike; `striker` is the attacking character's weapon row (null bare-handed), whose class
  // is the hit's kind (melee_hit_kind).
  virtual bool take_melee_hit(float damage, const vector3& point, const vector3& force, object_handle attacker,
                              const weapon_info* striker);
  // False for an item at 0 hit points (and nothing happens); a multiplayer client only reports
  // success unless forced.
  virtual bool take_damage(float amount, int kind, const vector3& point, const vector3& direction,
                           object_handle attacker, bool forced);
  virtual bool is_owned() const { return owner != OBJECT_HANDLE_NONE; }
  virtual void set_held(object* character, bool held);

  const item_info* info = nullptr;
  const static_mesh* mesh = nullptr;         // the row's Mesh while streamed in
  const static_mesh* pickup_mesh = nullptr;  // the row's pickup_static_mesh while streamed in
  bool render_created = false;
  anim_controller* anim = nullptr;  // rows with a character mesh: the row's Anim_set
  // The render instances while streamed in (null without the renderer or the mesh): the Mesh's,
  // the pickup mesh's, and the character instance around `anim` of character-mesh rows.
  rl_mesh_instance* mesh_instance = nullptr;
  rl_mesh_instance* pickup_instance = nullptr;
  anim_instance* character_instance = nullptr;
  float view_distance = 0.0f;
  uint32_t view_distance_frame = 0xffffffffu;
  int32_t render_lod = 0;
  float clip_height = 100000.0f;
  float alpha = 1.0f;
  float clip_fraction = 0.0f;
  bool hidden = false;
  float touch_arg1 = 0.0f;
  float touch_arg2 = 0.0f;
  float mass_override = 1.0f;
  uint32_t collision_filter = 0;
  int32_t prop_type = -1;
  timestamp deletion_timer;
  timestamp respawn_timer;
  timestamp touch_timer;
  timestamp fade_timer;
  timestamp spin_timer;
  int32_t nav_obstacle = -1;
  uint32_t flags = ITEM_FLAGS_CONSTRUCTED;
  vector3 last_position;
  int32_t salvage_material = -1;
  int32_t material_effect = -1;
  int32_t spare[2] = {-1, 0};
  uint32_t flags2 = 0;
  int32_t hitpoints = 0;
  uint32_t damage_flags = 0;
  uint8_t shadow = 1;
  uint8_t tint_a = 255;
  uint8_t tint_b = 255;
  uint8_t highlight = 0;  // outline levels, bit n for level n
  item_render_record render_record;
  object_handle owner = OBJECT_HANDLE_NONE;
  // The attachment slot an upgrade hung the item from its character in (the armour, the jetpack's
  // straps), -1 none.
  int32_t attach_slot = -1;
  // What the physics layer reads of the item (its thrower or holder, impact, touches).
  item_record physics_view;

 protected:
  // The row a creation block names: "item_info" (a row index), else "item_type" or "weapon_type".
  virtual const item_info* creation_row(const prop_block* block);

 private:
  bool read_props(prop_block* block);
  bool write_props(prop_block* block);
  const world_class_row* row_ = nullptr;
  void (*release_fn_)(object*) = nullptr;
};

// The item of an object (type 1), or null.
item* item_from_object(object* obj);
// The kind of a melee hit: the striking weapon's class (7, a sledgehammer, sets off explosives), -1
// for a strike without a weapon.
constexpr int MELEE_HIT_SLEDGEHAMMER = 7;
int melee_hit_kind(const weapon_info* striker);
// The physics layer's record of an item object, or null.
item_record* item_physics_record(object* obj);

// Puts the item pool on the "item" row of the world's classes (before the registration).
bool item_class_install();
int items_used();

// Creation blocks: the transform, "item_info" (the row's index), "flags", "ctype",
// "mass_override" (-1.0 uses the row's Mass) and "salvage_material" when not -1.
bool item_create_props_init(prop_block* block, const vector3& position, const matrix33& orientation,
                            const item_info* row, uint32_t flags, uint32_t filter, float mass,
                            int32_t salvage_material = -1);
// The same with the row by name ("item_type").
bool object_props_init_with_transform(prop_block* block, const vector3& position, const matrix33& orientation,
                                      const char* row_name, uint32_t flags, uint32_t filter, float mass);

// The body's making and its item kind, which read the weapons and projectiles among items, are
// weapons/item_body.h.
// The velocity a new body starts with: the item's movement since `last_position` over the frame
// time; zero for a frame of no time.
vector3 item_last_frame_velocity(const item* it);
void item_remove_physics_body(item* it);
void item_set_owner(item* it, object_handle owner, bool remove_body);
void item_set_hidden(item* it, bool hidden);
void item_set_alpha(item* it, float alpha);
void item_set_clip_fraction(item* it, float fraction);
// Render flag 13, 14 or 15 of the item set or cleared; true when it changed.
bool item_set_render_flag(item* it, uint32_t flag, bool on);
// Flag 15 and the two tint bytes of the item; true when any of them changed.
bool item_set_tint(item* it, bool enable, uint8_t tint_a, uint8_t tint_b);
// Flag 15 and the tint bytes of every item attached to the object, and of theirs in turn; each
// changed item (every one when forced) is queued for its render update.
void object_set_children_tint(object* obj, bool enable, uint8_t tint_a, uint8_t tint_b, bool force);
float item_get_render_radius(const item* it);
void item_add_hit_material_effect(item* it, int row, int32_t duration_ms);
// How long a shield struck by a nano rifle takes to disintegrate.
constexpr int32_t ITEM_SHIELD_DISINTEGRATE_MS = 2500;
// A nano-rifle hit on a shield item: the character carrying it (its owner, else its parent) lets
// it go, and it fades out and goes within 2500 ms under the "reconstructor_shards" effect. Nothing
// for an object that is no item.
void item_disintegrate_shield(object* shield, const vector3& point);
// An explosion's impulse and damage on the item.
void item_apply_explosion(item* it, const vector3& impulse, float damage, object_handle attacker);
// Destroys the item and queues its row's explosion (the item as source, its owner as owner).
void item_explode(item* it);
// What the physics layer's collision handlers ask of an item object: its collision-damage flag
// (the row's damaged_by_collisions, which is the physics layer's ITEM_COLLISION_DAMAGE bit) and
// the damage a hard contact gives it. Nothing for an object that is not an item.
uint32_t item_physics_flags(object* obj);
void item_take_collision_damage(object* obj, float amount, const vector3& position, const vector3& normal);
// The cloth flap sound of an item (its row's Cloth_Sound) and where it is; -1 for an object that
// is not an item or a row without one.
int item_cloth_flap_sound(const object* obj, vector3* position);
// Destroys every item (world unload), then flushes the held high-resolution rows.
void items_destroy_all();

// What items ask of the subsystems above the weapons.
struct item_services {
  // The effects' material effects; the defaults add none.
  int32_t (*material_effect_add)(const void* instance, int row, int32_t duration_ms, uint32_t flags);
  void (*material_effect_remove)(int32_t handle);
  // The navigation's obstacles: registering an object gives its handle (-1 none); the defaults
  // make none.
  int32_t (*nav_obstacle_register)(object_handle object);
  void (*nav_obstacle_release)(int32_t obstacle);
  // A melee hit a held shield passes on to the character holding it (the characters' hit taking);
  // the default takes nothing.
  void (*holder_take_melee_hit)(object* holder, float damage, const vector3& point, const vector3& force,
                                object_handle attacker);
};
item_services& item_services_get();
void item_services_reset();
