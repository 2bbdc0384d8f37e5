/*
 * Replaces the weapon and item side of the equipment services with records the tests can set and
 * read. SetUp points g_fakes at the fixture's own state, fills the rows and installs the service
 * lambdas, which capture nothing and so reach that state through the global. Creating a weapon
 * makes a world object and a fake_weapon filed under its handle; later service calls find the
 * record by that handle and read or change it. Tests drive this through give and check the outcome
 * with weapon_of.
 */
#pragma once
// Humans in a world zone with an inventory over stand-in weapons: weapon rows are fixture records
// behind the equipment services, weapon objects and items are the world's generic objects, and
// the fixture keeps their rounds, holders, fades and tags. The animation controller fixture gives
// the humans that play switch actions a set with "equip", "unequip", "move equip" and "move
// unequip", each 30 frames long with its "impact start" marker at frame 10.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/match_state.h"
#include "app/mission_flow.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_files_table.h"
#include "characters/character_services.h"
#include "characters/character_table.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_classes.h"
#include "characters/human_equipment.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "tests/characters/anim/anim_controller_fixture.h"
#include "tests/characters/demo_anim_set.h"
#include "tests/world/node_types_fixture.h"
#include "world/inventory_items.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"

// Sizes the views, magazines and items arrays, which share one index; SetUp defines all eight
// rows.
constexpr int FAKE_ROWS = 8;
constexpr int SWITCH_MARKER_FRAME = 10;

// A stand-in weapon object's state.
struct fake_weapon {
  // Stays -1 until weapon_create stores the row, so -1 marks a record that no creation filled.
  int row = -1;
  int32_t loaded = 0;
  int32_t reserve = 0;
  bool held = false;
  // Written by item_set_held, while owner is written by item_set_owner; neither call touches the
  // other's field.
  object_handle holder = OBJECT_HANDLE_NONE;
  object_handle owner = OBJECT_HANDLE_NONE;
  float fade = 0.0f;
};

// Stand-in item rows (shields, off-hand props).
struct fake_item_row {
  uint32_t flags = 0;
};

// All state behind the fakes. It is a member of the fixture, and GoogleTest builds a new fixture
// object per test, so records, counters and failure switches start afresh each time.
struct equipment_fakes {
  weapon_row_view views[FAKE_ROWS];
  int32_t magazines[FAKE_ROWS] = {};
  inventory_item_info items[FAKE_ROWS];
  fake_item_row item_rows[4];
  // Keyed by object handle. The fixture does not erase entries, so a weapon's last state can still
  // be read by handle after the code under test has let go of the object.
  std::map<object_handle, fake_weapon> weapons;
  std::map<object_handle, const fake_item_row*> items_made;
  // Counts attempts: item_create raises it before looking at fail_items, so a refused creation
  // counts too.
  int item_creations = 0;
  // While true, weapon_create returns OBJECT_HANDLE_NONE without making an object; fail_items does
  // the same for items.
  bool fail_weapons = false;
  bool fail_items = false;
  world* w = nullptr;
  world_zone* zone = nullptr;
  vector3 origin;
};

// Valid from SetUp until near the end of TearDown, and null outside that span.
inline equipment_fakes* g_fakes = nullptr;

// The result is the address of a view dressed as a weapon_info and serves as an identity only.
// Reading it as a weapon_info would be wrong; turn it back with fake_row_index.
inline const weapon_info* fake_row(int i) { return reinterpret_cast<const weapon_info*>(&g_fakes->views[i]); }
// Compares addresses, so null or a pointer that is not one of the fake rows gives -1.
inline int fake_row_index(const weapon_info* row) {
  for (int i = 0; i < FAKE_ROWS; ++i)
    if (row == fake_row(i)) return i;
  return -1;
}
// Same cast for item rows, with i from 0 to 3. Here the services cast back to fake_item_row and
// read its flags.
inline const item_info* fake_item(int i) { return reinterpret_cast<const item_info*>(&g_fakes->item_rows[i]); }

class equipment_test : public anim_controller_test {
 protected:
  void SetUp() override {
    anim_controller_test::SetUp();
    // The set the character row names, so that the humans get their character instance.
    load({{"demo_stand.anim"}}, default_group(set_id("State", "stand", "demo_stand.anim")), "", "",
         demo_anim_set_record());
    // Must precede define_row, which calls fake_item and so reads through g_fakes.
    g_fakes = &fakes_;
    g_multi_match = multi_match_state{};
    // The service tables go back to their defaults first; install_fakes comes last, since a later
    // reset would drop the fakes.
    equipment_services_reset();
    multiplayer_services_reset();
    interface_services_reset();
    character_services_reset();
    character_ai_services_reset();
    audio_services_reset();
    script_services_reset();
    character_vehicle_services_reset();
    character_world_state_services_reset();
    // Accepts classes that an earlier test already registered.
    ASSERT_TRUE(human_classes_install() || world_class_objects_used("npc") >= 0);
    ASSERT_TRUE(world_module_init()) << thread_scratch_text();
    fakes_.w = &world_main();
    character_tables_clear();
    const xml_node* parsed = xtbl_open_text(
        "<root><Table><Character><Name>guard</Name><Model><Filename>g.cmesh_pc</Filename></Model><Rig><Filename>g"
        "</Filename></Rig><Anim_Set>demo_human</Anim_Set><Team>VIZ</Team><max_hit_points>100</max_hit_points>"
        "<knock_down_hits>1</knock_down_hits><Flags></Flags><Sex>Male</Sex><Inventory></Inventory></Character>"
        "</Table></root>");
    ASSERT_NE(parsed, nullptr);
    ASSERT_TRUE(character_table_read(parsed, "test", &pool_, true, nullptr)) << thread_scratch_text();
    xtbl_close(parsed);
    fakes_.zone = world_zone_add(fakes_.w, "terr_07_07");
    ASSERT_NE(fakes_.zone, nullptr) << thread_scratch_text();
    fakes_.zone->state = ZONE_STATE_OBJECTS_CREATED;
    bool found = false;
    for (int column = 0; column < 16 && !found; ++column) {
      for (int row = 0; row < 16 && !found; ++row) {
        // Probes cell centres, 511 units apart, until one falls in the zone. The first probe is at
        // x = -3832.5, z = 3832.5.
        const vector3 at{-4088.0f + (column + 0.5f) * 511.0f, 0.0f, 4088.0f - (row + 0.5f) * 511.0f};
        if (zone_from_position(fakes_.w, at) == fakes_.zone) {
          fakes_.origin = at;
          found = true;
        }
      }
    }
    ASSERT_TRUE(found);
    // The entry pool must be ready before the first give.
    inventory_entry_pool_init();
    // The last number is the magazine size: 30 for the rifle, 12 for the pistol, 8 for the
    // shotgun. These three share class 0 and ammunition type 0, so they differ only in name, index
    // and magazine.
    define_row(0, "rifle", 0, 0, 30);
    define_row(1, "pistol", 0, 0, 12);
    define_row(2, "shotgun", 0, 0, 8);
    define_row(3, "rpg", 1, 1, 1);
    define_row(4, "sledgehammer", 7, WEAPON_ROW_AMMO_MELEE, 0);
    // The one row flagged as not belonging in an inventory, for tests of that branch.
    define_row(5, "crate", 2, 2, 1, WEAPON_ROW_NON_INVENTORY);
    define_row(6, "grenade", WEAPON_ROW_CLASS_THROWN_GRENADE, 2, 1, WEAPON_ROW_DRAW_PROJECTILE_IN_OPPOSITE_HAND);
    define_row(7, "unarmed", 0, 0, 0);
    // Must follow define_row, which sets the name. The view keeps "unarmed", so the row is still
    // reachable as fake_row(7) but not from its item.
    fakes_.items[7].name = nullptr;  // row 7's item names no weapon
    install_fakes();
  }
  void TearDown() override {
    // The world goes first, while the services and g_fakes still work, so anything called as
    // objects are released finds them in place.
    world_release(fakes_.w);
    character_tables_clear();
    equipment_services_reset();
    multiplayer_services_reset();
    interface_services_reset();
    character_services_reset();
    character_ai_services_reset();
    audio_services_reset();
    script_services_reset();
    character_vehicle_services_reset();
    character_world_state_services_reset();
    inventory_entry_pool_init();
    g_multi_match = multi_match_state{};
    // Only after the services are reset, because the weapon fakes read through this pointer.
    g_fakes = nullptr;
    anim_controller_test::TearDown();
  }

  void define_row(int i, const char* name, int32_t weapon_class, int32_t ammo_type, int32_t magazine,
                  uint32_t flags = 0) {
    weapon_row_view& v = fakes_.views[i];
    v.name = name;
    v.index = i;
    v.flags = flags;
    v.weapon_class = weapon_class;
    v.ammo_type = ammo_type;
    // Every row shares item row 0 as its projectile item, so flags set on that row apply to all of
    // them.
    v.projectile_item = fake_item(0);
    // Links the view to its item; weapon_row_of_item goes the other way by matching the item's
    // address.
    v.inventory_item = &fakes_.items[i];
    fakes_.magazines[i] = magazine;
    inventory_item_info& item = fakes_.items[i];
    item.name = name;
    item.default_count = 1;
  }

  static void install_fakes() {
    equipment_services& s = equipment_services_get();
    s.weapon_row_of_item = [](const inventory_item_info* item) -> const weapon_info* {
      // An item counts as a weapon only if it is one of the fixture's own and has a name, so item
      // 7 yields null.
      for (int i = 0; i < FAKE_ROWS; ++i)
        if (item == &g_fakes->items[i] && item->name) return fake_row(i);
      return nullptr;
    };
    // Copies the view out and returns true; for an unknown row it returns false and leaves the
    // output as it was.
    s.weapon_row_view_of = [](const weapon_info* row, weapon_row_view* out) {
      const int i = fake_row_index(row);
      if (i < 0) return false;
      *out = g_fakes->views[i];
      return true;
    };
    // An object without a weapon record, such as one made by item_create, has no row.
    s.weapon_row_of = [](object* obj) -> const weapon_info* {
      const fake_weapon* w = weapon_state(obj);
      return w ? fake_row(w->row) : nullptr;
    };
    // Uses the position and ignores the orientation.
    s.weapon_create = [](const weapon_info* row, const vector3& at, const matrix33&) -> object_handle {
      if (g_fakes->fail_weapons) return OBJECT_HANDLE_NONE;
      object* obj = make_object("weapon", at);
      if (!obj) return OBJECT_HANDLE_NONE;
      // The index operator adds the record. Its rounds start at zero and change only through the
      // ammunition services below or by a test's own hand.
      g_fakes->weapons[obj->handle].row = fake_row_index(row);
      return obj->handle;
    };
    s.weapon_get_rounds = [](object* obj) {
      const fake_weapon* w = weapon_state(obj);
      return w ? weapon_rounds{w->loaded, w->reserve} : weapon_rounds{};
    };
    s.weapon_magazine_size = [](object* obj) {
      const fake_weapon* w = weapon_state(obj);
      return w ? g_fakes->magazines[w->row] : 0;
    };
    s.weapon_set_clip_ammo = [](object* obj, int32_t rounds) {
      if (fake_weapon* w = weapon_state(obj)) w->loaded = rounds;
    };
    s.weapon_set_reserve_ammo = [](object* obj, int32_t rounds) {
      if (fake_weapon* w = weapon_state(obj)) w->reserve = rounds;
    };
    // Adds to the reserve only, with no cap. With 5 loaded and 10 in reserve, adding 20 gives 5
    // and 30, whereas the two setters above overwrite their value.
    s.weapon_add_ammo = [](object* obj, int32_t rounds) {
      if (fake_weapon* w = weapon_state(obj)) w->reserve += rounds;
    };
    s.weapon_has_ammo = [](object* obj) {
      const fake_weapon* w = weapon_state(obj);
      // Rounds in either place count, so an empty clip with a reserve still has ammunition.
      return w && w->loaded + w->reserve > 0;
    };
    s.item_set_held = [](object* obj, human* holder, bool held) {
      if (fake_weapon* w = weapon_state(obj)) {
        w->held = held;
        // The holder follows the pointer and not the held flag; only a null holder clears it.
        w->holder = holder ? holder->handle : OBJECT_HANDLE_NONE;
      }
    };
    s.item_set_owner = [](object* obj, object_handle owner) {
      if (fake_weapon* w = weapon_state(obj)) w->owner = owner;
    };
    s.item_set_fade = [](object* obj, float fade) {
      if (fake_weapon* w = weapon_state(obj)) w->fade = fade;
    };
    s.item_create = [](const item_info* row, const vector3& at, const matrix33&) -> object_handle {
      ++g_fakes->item_creations;
      if (g_fakes->fail_items) return OBJECT_HANDLE_NONE;
      object* obj = make_object("item", at);
      if (!obj) return OBJECT_HANDLE_NONE;
      // Keeps the pointer and not a copy, so a test that changes the row's flags afterwards sees
      // the change through item_row_flags.
      g_fakes->items_made[obj->handle] = reinterpret_cast<const fake_item_row*>(row);
      return obj->handle;
    };
    s.item_row_flags = [](const item_info* row) {
      return row ? reinterpret_cast<const fake_item_row*>(row)->flags : 0u;
    };
    s.item_row_of = [](object* obj) -> const item_info* {
      // A null object takes the same path as an unknown one and gives null.
      auto it = obj ? g_fakes->items_made.find(obj->handle) : g_fakes->items_made.end();
      return it == g_fakes->items_made.end() ? nullptr : reinterpret_cast<const item_info*>(it->second);
    };
    // Every object has one tag, "weapon_handle" at index 0; other names give -1.
    s.item_find_tag = [](object*, const char* name) { return strcmp(name, "weapon_handle") == 0 ? 0 : -1; };
  }

  // Looks a record up without adding one. The pointer stays good while other weapons are added,
  // since std::map does not move its elements.
  static fake_weapon* weapon_state(object* obj) {
    if (!obj) return nullptr;
    auto it = g_fakes->weapons.find(obj->handle);
    return it == g_fakes->weapons.end() ? nullptr : &it->second;
  }
  // Static so that the service lambdas can call it. Two classes need an extra property naming a
  // row that must exist, so that row is loaded or added first.
  static object* make_object(const char* class_name, const vector3& at) {
    prop_block block;
    float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    if (strcmp(class_name, "object_action_node") == 0) {
      test_action_node_types_load();
      prop_block_add_string(TEST_ACTION_NODE_TYPE, &block, pk_animation_type);
    }
    // A mission start node names a mission of the mission table's stand-in.
    if (strcmp(class_name, "object_mission_start_node") == 0) {
      mission_add("test_mission", MISSION_FLAG_UNLOCKED);
      prop_block_add_string("test_mission", &block, pk_mission_info);
    }
    return object_create(g_fakes->w, object_type_id(class_name), &block, g_fakes->zone, OBJECT_HANDLE_NONE);
  }

  human* make_human(const char* class_name) {
    prop_block block;
    float xyz[3] = {fakes_.origin.x, fakes_.origin.y, fakes_.origin.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    prop_block_add_string("guard", &block, pk_npc_type);
    human* h = human_of(object_create(fakes_.w, object_type_id(class_name), &block, fakes_.zone, OBJECT_HANDLE_NONE));
    EXPECT_NE(h, nullptr) << thread_scratch_text();
    return h;
  }
  human* make_npc() { return make_human("npc"); }
  player* make_player() {
    human* h = make_human("player");
    // A failed creation has already been reported by make_human; the null then passes through the
    // cast.
    if (h) h->is_player = h->is_local_player = true;
    return static_cast<player*>(h);
  }

  // Adds row i with the ammunition given (-1 none).
  inventory_entry* give(human* h, int i, int32_t ammo = -1, int32_t slot = -1) {
    // Passes the address of the fixture's item, which is what weapon_row_of_item recognises.
    return inventory_add_weapon(h, &fakes_.items[i], 0, ammo, slot, false, false, false);
  }
  // Give it an entry whose held object is a weapon made here: for an unknown handle the index
  // operator adds a blank record with row -1.
  fake_weapon& weapon_of(const inventory_entry* e) { return fakes_.weapons[e->held]; }
  static int ring_size(const human* h) { return inventory_count(h); }

  // Loads the switch set: the four switch actions, each with its marker.
  void load_switch_set(bool with_markers = true, int marker_frame = SWITCH_MARKER_FRAME) {
    static const char* const actions_named[] = {"equip", "unequip", "move equip", "move unequip"};
    std::vector<controller_clip> clips;
    std::string actions;
    for (const char* name : actions_named) {
      // The path ties the three parts together: the clip, the action record and, further down, the
      // marker. For "equip" it is "m\equip.anim".
      std::string path = std::string("m\\") + name + ".anim";
      clips.emplace_back(path, 60);
      actions += set_id("Action", name, path);
    }
    // The characters' set stays beside it: the humans made before keep their controllers' set.
    clips.emplace_back("demo_stand.anim", 60);
    load(clips, default_group("", actions), "", "", demo_anim_set_record());
    // Leaves the actions playable but without "impact start", for tests of a switch that has no
    // marker to wait for.
    if (!with_markers) return;
    const int marker = anim_marker_name_add("impact start");
    for (const char* name : actions_named)
      ASSERT_GE(anim_marker_add(lib((std::string("m\\") + name + ".anim").c_str()), marker, marker_frame), 0);
    // Comes after the name is added and the clips are marked, so that resolving finds the new
    // name.
    anim_marker_names_resolve();
  }
  bool switch_plays(const char* action) const {
    const int id = anim_action_from_name(action);
    // Looks only at the equip group. An unknown action name gives a negative id and counts as not
    // playing, whatever the controller returns.
    return id >= 0 && anim_controller_get_action(HUMAN_GROUP_EQUIP, c_) == id;
  }

  equipment_fakes fakes_;
  alignas(16) uint8_t buffer_[1 << 14];
  mempool pool_{buffer_, sizeof buffer_, "equipment test", 8};
};
