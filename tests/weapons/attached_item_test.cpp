// Items in a human's hands in a kit world: an attached item's body takes the attached-item filter,
// the holder and the material property and floats while held; a carried object used up from the
// inventory is let go with a downward acceleration in place of the gravity cancel, so it falls at
// about twice gravity.
#include <string>

#include "base/frame_timer.h"
#include "base/xtbl.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_equipment.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "game/equipment_wiring.h"
#include "physics/body_actions.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "tests/app/table_fixture.h"
#include "tests/world/world_fixture.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "world/inventory_items.h"
#include "world/materials.h"

namespace {

constexpr int STEPS = 15;  // half a second

// Each test gets a fresh world and an item table with the single row "crate", while the physics
// world is created once for the suite.
class attached_item_test : public world_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    world_test::SetUp();
    item_table_main_clear();
    xml_node* parsed = xtbl_open_text(
        table_test::table_text(
            "<Item><Name>crate</Name><streaming_category>environmental</streaming_category><Mass>5</Mass></Item>")
            .c_str());
    ASSERT_NE(parsed, nullptr);
    table_problems problems{"item table", "test"};
    // The main table is handed out as const, so it takes a cast to fill it.
    ASSERT_TRUE(item_table_read(const_cast<item_table&>(item_table_main()), parsed, ITEM_LOAD_BASE, problems));
    xtbl_close(parsed);
    zone_ = zone("terr_07_07");
    equipment_services_reset();
    multiplayer_services_reset();
    interface_services_reset();
    // Installed after the resets, so that they do not wipe what it sets up.
    ASSERT_TRUE(equipment_wiring_install());
    inventory_entry_pool_init();
    // The holder is a plain member and not an object created in the world, so it is given a handle
    // by hand; the attached body's property is compared with it.
    holder_.handle = 0x7123;
    frame_timer_reset();
  }
  void TearDown() override {
    equipment_services_reset();
    multiplayer_services_reset();
    interface_services_reset();
    inventory_entry_pool_init();
    world_test::TearDown();
    physics_entity_remove_flush();
    item_table_main_clear();
  }

  // The crate starts at a height of 50 m, which leaves ample room for a fall of a few metres.
  item* make_crate() {
    prop_block block;
    EXPECT_TRUE(item_create_props_init(&block, {10.0f, 50.0f, 10.0f}, matrix33(), item_info_find("crate"), 0,
                                       COLLISION_INFO_ITEM, -1.0f));
    item* it = item_from_object(object_create(w_, class_id("item"), &block, zone_, OBJECT_HANDLE_NONE));
    EXPECT_NE(it, nullptr) << thread_scratch_text();
    return it;
  }
  // Height lost by the body over the steps.
  static float drop_over_steps(item* it) {
    vector3 start, end;
    matrix33 turn;
    physkit_body_get_transform(it->body, &start, &turn);
    for (int i = 0; i < STEPS; ++i) physics_world_step();
    physkit_body_get_transform(it->body, &end, &turn);
    // Positive when the body went down.
    return start.y - end.y;
  }

  world_zone* zone_ = nullptr;
  npc holder_;
};

TEST_F(attached_item_test, an_attached_item_floats_with_the_holder_the_filter_and_the_material) {
  item* it = make_crate();
  ASSERT_NE(it, nullptr);
  ASSERT_TRUE(human_setup_attached_item(it, &holder_));
  ASSERT_NE(it->body, BODY_NONE);
  EXPECT_EQ(physkit_body_get_filter_info(it->body), HUMAN_ATTACHED_ITEM_FILTER);
  EXPECT_EQ(physkit_entity_get_property(it->body, PHYSICS_PROPERTY_IGNORE_OBJECT), holder_.handle);
  EXPECT_EQ(physkit_entity_get_property(it->body, PHYSICS_PROPERTY_MATERIAL_B), material_id_from_name("Steel-Normal"));
  EXPECT_TRUE(it->flags & ITEM_FLAG_ATTACHED_BODY);
  EXPECT_TRUE(it->flags & ITEM_HELD);
  // Under plain gravity the crate would lose about 1.2 m in this half second, so 0.05 m leaves
  // room for small drift and nothing more.
  EXPECT_LT(drop_over_steps(it), 0.05f) << "gravity is cancelled";
}

TEST_F(attached_item_test, a_used_up_carried_object_falls_at_about_twice_gravity) {
  item* it = make_crate();
  ASSERT_NE(it, nullptr);
  ASSERT_TRUE(human_setup_attached_item(it, &holder_));
  // The crate stands for a carried "non-inventory" weapon of the holder's inventory.
  static weapon_row_view carried;
  // The hooks below capture nothing, so the data they use is static. The handle is assigned in a
  // statement of its own, because a static initializer would run only once.
  carried.name = "crate";
  carried.flags = WEAPON_ROW_NON_INVENTORY;
  static const inventory_item_info row{.name = "crate"};
  static object_handle crate_handle;
  crate_handle = it->handle;
  equipment_services& s = equipment_services_get();
  // The pointer really leads to a weapon_row_view and is cast back in weapon_row_view_of; nothing
  // may read it as a weapon_info.
  s.weapon_row_of_item = [](const inventory_item_info*) { return reinterpret_cast<const weapon_info*>(&carried); };
  s.weapon_row_of = [](object* obj) {
    return obj && obj->handle == crate_handle ? reinterpret_cast<const weapon_info*>(&carried) : nullptr;
  };
  s.weapon_row_view_of = [](const weapon_info* r, weapon_row_view* out) {
    *out = *reinterpret_cast<const weapon_row_view*>(r);
    return true;
  };
  inventory_entry* entry = inventory_entry_alloc();
  ASSERT_NE(entry, nullptr);
  entry->info = &row;
  entry->held = it->handle;
  entry->count = 1;
  inventory_link_entry(&holder_, entry);
  // The entry holds one round and one is used, so it is used up and leaves the holder's list,
  // which becomes empty.
  ASSERT_TRUE(inventory_use_ammo(&holder_, entry, 1));
  EXPECT_EQ(holder_.inventory, nullptr);
  EXPECT_FLOAT_EQ(it->alpha, 1.0f);
  const float drop = drop_over_steps(it);
  const float t = STEPS * physics_step_length;
  // With t = 0.5 s one gravity gives about 1.23 m and twice gravity about 2.45 m. The bounds are
  // about 1.84 m and 3.06 m, wide enough for the error of stepwise integration but clear of a
  // plain fall.
  EXPECT_GT(drop, 0.5f * 9.8f * t * t * 1.5f) << "faster than one gravity";
  EXPECT_LT(drop, 0.5f * 9.8f * t * t * 2.5f);
}

}  // namespace
