// The item class: creation from property blocks, the body, the "$ground" tag, damage and its
// explosion, the parent's destruction, the pool and the row saved by index.
#include "weapons/item.h"

#include <string>
#include <vector>

#include "app/table_check.h"
#include "base/clock.h"
#include "base/frame_timer.h"
#include "base/xtbl.h"
#include "characters/anim/anim_controller.h"
#include "destruction/explosion_requests.h"
#include "effects/explosion_table.h"
#include "game/render_wiring.h"
#include "physics/physics_world.h"
#include "physics/projectile_contact.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_shape.h"
#include "render/assets/cloth_owner.h"
#include "render/assets/mesh_libraries.h"
#include "tests/app/table_fixture.h"
#include "tests/audio/named_sounds.h"
#include "tests/world/world_fixture.h"
#include "tools/asset_file_writer.h"
#include "tools/mesh_writer.h"
#include "weapons/item_body.h"
#include "weapons/item_passes.h"
#include "weapons/item_table.h"
#include "world/constraint_object.h"
#include "world/object_attach.h"
#include "world/property_helpers.h"

namespace {

const explosion_info EXPLOSIONS[] = {{"test_blast"}};

// Builds one Item record. The extra fields go in as raw XML after the name and the category, so
// they must be well formed; left empty, they give a record with nothing but those two elements.
std::string row(const std::string& name, const std::string& fields = "") {
  return "<Item><Name>" + name + "</Name><streaming_category>environmental</streaming_category>" + fields + "</Item>";
}

// The rows differ in just what the cases compare. Bomb and dud, for example, share 10 hitpoints
// and the bullet flag, but dud has neither can_explode nor an Explosion. Changing a number here
// changes the results expected further down.
const std::string ROWS =
    row("crate", "<Mass>5</Mass>") +
    row("ball", "<Mass>2</Mass><Item_Flags><Flag>collide_as_box</Flag><Flag>collide_as_sphere</Flag></Item_Flags>") +
    row("bomb",
        "<Damage_Info><Hitpoints>10</Hitpoints><Flags><Flag>can_explode</Flag><Flag>damaged_by_bullets</Flag>"
        "</Flags></Damage_Info><Explosion>test_blast</Explosion>") +
    row("dud", "<Damage_Info><Hitpoints>10</Hitpoints><Flags><Flag>damaged_by_bullets</Flag></Flags></Damage_Info>") +
    row("grounded", "<Mesh><Filename>ground_box.smeshx</Filename></Mesh>") +
    row("ghost", "<Item_Flags><Flag>ignore_physics</Flag></Item_Flags>") +
    row("shield",
        "<Item_Flags><Flag>is_personal_shield</Flag></Item_Flags><Damage_Info><Hitpoints>10</Hitpoints>"
        "<Flags><Flag>damaged_by_melee</Flag></Flags></Damage_Info>") +
    row("doll",
        "<character_mesh><Filename>doll.cmeshx</Filename><rig><Filename>doll.rigx</Filename></rig>"
        "<Anim_set>doll_set</Anim_set></character_mesh>") +
    row("flag",
        "<Cloth_Sound>flag_flap</Cloth_Sound><Damage_Info><Hitpoints>20</Hitpoints><Flags>"
        "<Flag>damaged_by_collisions</Flag></Flags></Damage_Info>");

// Fixture that gives each case a freshly read item table, a zone to create in and a starting count
// of the item pool. The helpers create items through the generic object path, so a refused
// creation shows up in the cases as a null item.
class item_test : public world_test {
 protected:
  // Being a member, it stands before SetUp reads the table and goes after TearDown. The flag row's
  // Cloth_Sound needs that to become a sound index of zero or more.
  named_sounds names_;  // the tables' sound names resolve
  // Runs once for the suite, so the cases share one physics world and TearDown has to leave no
  // removals pending for the next one.
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }

  void SetUp() override {
    world_test::SetUp();
    // Put in place before the item rows are read, because the bomb row names test_blast and the
    // read must end without problems.
    explosion_table_stand_in(EXPLOSIONS, 1);
    item_table_main_clear();
    xml_node* parsed = xtbl_open_text(table_test::table_text(ROWS).c_str());
    ASSERT_NE(parsed, nullptr);
    table_problems problems{"item table", "test"};
    // The accessor gives a const table. The cast is there because item_info_find and the creation
    // code look rows up in the main table, so a separate copy would not be seen.
    ASSERT_TRUE(item_table_read(const_cast<item_table&>(item_table_main()), parsed, ITEM_LOAD_BASE, problems));
    xtbl_close(parsed);
    // The read reports problems by counting them as well as by its return value, so both are
    // checked; the first problem's text explains a failure.
    ASSERT_EQ(problems.count, 0) << problems.first;
    zone_ = zone("terr_07_07");
    // Requests left waiting from before would shift the counts of the damage test, which expects
    // to start at none.
    explosion_discard_requests();
    // The world may hold items already, so the pool cases measure against this count and not
    // against zero.
    items_at_start_ = items_used();
  }

  // The world goes first, since its items point into the item table through info, and the queued
  // body removals are flushed after it. The tables are emptied once nothing made from them is
  // left.
  void TearDown() override {
    world_test::TearDown();
    physics_entity_remove_flush();
    explosion_discard_requests();
    mesh_libraries_clear();
    item_table_main_clear();
    explosion_table_stand_in(nullptr, 0);
  }

  // Creates without a parent in the fixture's zone. The result is null when the class refuses the
  // block, and the refusal cases test for exactly that.
  item* create_from(prop_block* block) {
    return item_from_object(object_create(w_, class_id("item"), block, zone_, OBJECT_HANDLE_NONE));
  }

  // Makes an item of the named row. A mass of -1 asks for the row's own mass, while another value
  // overrides it, as the first case shows with 5 and 3.
  item* make(const char* name, float mass = -1.0f, vector3 at = {10.0f, 2.0f, 10.0f}) {
    prop_block block;
    // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns a pointer.
    EXPECT_TRUE(item_create_props_init(&block, at, matrix33(), item_info_find(name), 0, COLLISION_INFO_ITEM, mass));
    return create_from(&block);
  }

  world_zone* zone_ = nullptr;
  int items_at_start_ = 0;
};

// A missing mass property is not the same as -1. The crate row weighs 5: with no override the body
// gets 1, with -1 it gets the row's 5, and with 3 it gets 3.
TEST_F(item_test, the_body_weighs_the_override_or_one_without_it_and_the_rows_mass_with_minus_one) {
  prop_block plain;
  // This block is put together by hand because make hands a mass to the block builder in each
  // call, even if it is -1. It names its row by string, where a saved item uses an index.
  ASSERT_TRUE(prop_block_make_transform({1, 2, 3}, &plain, matrix33(), nullptr));
  ASSERT_NE(prop_block_add_string("crate", &plain, pk_item_type), nullptr);
  item* without = create_from(&plain);
  ASSERT_NE(without, nullptr) << message();
  EXPECT_STREQ(without->get_class_name(), "item");
  EXPECT_EQ(without->type, OBJECT_TYPE_ITEM);
  EXPECT_EQ(without->subtype, ITEM_SUBTYPE_PLAIN);
  const struct {
    item* it;
    float mass;
  } cases[] = {{without, 1.0f}, {make("crate", -1.0f), 5.0f}, {make("crate", 3.0f), 3.0f}};
  for (const auto& c : cases) {
    ASSERT_NE(c.it, nullptr) << message();
    // Creation may leave the item without a body, so one is made here if needed; the mass can be
    // read from a body and not from the item alone.
    if (c.it->body == BODY_NONE) {
      ASSERT_TRUE(item_create_physics_body(c.it)) << message();
    }
    EXPECT_FLOAT_EQ(physkit_body_get_mass(c.it->body), c.mass);
  }
}

// The ball row carries both shape flags and the sphere wins. The crate has neither and gets
// something other than a sphere.
TEST_F(item_test, a_row_with_sphere_and_box_gets_a_sphere_and_a_plain_row_a_box) {
  const struct {
    const char* row;
    int shape;
  } cases[] = {{"ball", KIT_SHAPE_SPHERE}, {"crate", KIT_SHAPE_BOX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    item* it = make(c.row);
    ASSERT_NE(it, nullptr) << message();
    if (it->body == BODY_NONE) {
      ASSERT_TRUE(item_create_physics_body(it)) << message();
    }
    kit_shape* shape = physkit_body_get_shape(it->body);
    ASSERT_NE(shape, nullptr);
    int type = kit_shape_type(shape);
    // A shape may come wrapped in a transform or a translation. For the crate the wrapper is
    // accepted, as the check merely rules out a sphere; for the ball a wrapper becomes -1, so the
    // comparison fails unless the shape is a bare sphere.
    if (type == KIT_SHAPE_TRANSFORM || type == KIT_SHAPE_TRANSLATE) type = c.shape == KIT_SHAPE_BOX ? type : -1;
    if (c.shape == KIT_SHAPE_SPHERE)
      EXPECT_EQ(type, KIT_SHAPE_SPHERE);
    else
      EXPECT_NE(type, KIT_SHAPE_SPHERE);
  }
}

// The body carries the item's kind: 2 for salvage, 0 for plain and preplaced items (salvage or
// not); the physics layer reads it as the body's property.
TEST_F(item_test, the_body_carries_the_item_kind_by_salvage_and_placement) {
  // A salvage value of -1 stands for no salvage. With 1 the kind depends on placement: spawned
  // gives the salvage kind, preplaced falls back to plain.
  const struct {
    int32_t salvage;
    bool preplaced;
    uint32_t kind;
  } cases[] = {{-1, false, ITEM_BODY_KIND_PLAIN}, {1, false, ITEM_BODY_KIND_SALVAGE}, {1, true, ITEM_BODY_KIND_PLAIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "salvage " << c.salvage << " preplaced " << c.preplaced);
    prop_block block;
    ASSERT_TRUE(item_create_props_init(&block, {10.0f, 2.0f, 10.0f}, matrix33(), item_info_find("crate"), 0,
                                       COLLISION_INFO_ITEM, -1.0f, c.salvage));
    // The property is written with a length of one byte, so the bool is first copied into a type
    // of that size.
    const uint8_t preplaced = c.preplaced;
    ASSERT_TRUE(prop_block_set_value(&block, pk_preplaced.hash, &preplaced, 1));
    item* it = create_from(&block);
    ASSERT_NE(it, nullptr) << message();
    if (it->body == BODY_NONE) {
      ASSERT_TRUE(item_create_physics_body(it)) << message();
    }
    // The kind is checked twice: as worked out from the item and as stored on the body. The second
    // read falls back to 0, the plain kind, when the body has no such property.
    EXPECT_EQ(item_body_kind(it), c.kind);
    EXPECT_EQ(physkit_entity_get_property_or(it->body, PHYSICS_PROPERTY_ITEM_KIND, 0), c.kind);
  }
}

// A character-mesh row's item animates through a controller of the free ring, which it gives back
// when it goes; with none free the item is not made. Static-mesh rows take none.
TEST_F(item_test, a_character_mesh_item_takes_an_animation_controller_and_gives_it_back) {
  // Fills the ring before counting, so the differences below come from this case's items alone.
  anim_controllers_init();
  const int free_at_start = anim_controllers_free_count();
  item* crate = make("crate");
  ASSERT_NE(crate, nullptr) << message();
  EXPECT_EQ(crate->anim, nullptr);
  item* doll = make("doll");
  ASSERT_NE(doll, nullptr) << message();
  EXPECT_NE(doll->anim, nullptr);
  EXPECT_EQ(anim_controllers_free_count(), free_at_start - 1);
  // Destroying marks the doll; the controller is counted again after the pending deletions have
  // run, which is when the item really goes.
  ASSERT_TRUE(object_destroy(doll, w_, false));
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(anim_controllers_free_count(), free_at_start);

  // Takes controllers until the allocator returns null, so the next doll finds none. They are kept
  // in a list because they must be handed back at the end.
  std::vector<anim_controller*> taken;
  while (anim_controller* c = anim_controller_alloc(nullptr)) taken.push_back(c);
  // Read just before the refused creation, to show that a doll turned away for want of a
  // controller does not keep its place in the item pool.
  const int items = items_used();
  EXPECT_EQ(make("doll"), nullptr);
  EXPECT_NE(message().find("no animation controller"), std::string::npos) << message();
  EXPECT_EQ(items_used(), items);
  // The ring outlasts this case, so the drained controllers go back for the cases that follow.
  for (anim_controller* c : taken) anim_controller_free(c);
}

// The velocity is the last frame's movement over the frame's time, so a step of zero needs its own
// answer: zero velocity instead of a division by zero.
TEST_F(item_test, a_body_made_in_a_frame_of_no_time_gets_no_velocity) {
  item* it = make("crate");
  ASSERT_NE(it, nullptr) << message();
  // The body from creation, if there is one, must go first, so that a new one can be made inside
  // the frame of no time.
  item_remove_physics_body(it);
  // Pretends the item moved 1 m along x since the last frame. Without this movement the velocity
  // would be zero for the wrong reason.
  it->last_position = it->position - vector3{1.0f, 0.0f, 0.0f};
  // A tick while the clock is paused yields a step of exactly zero.
  game_clock_pause();
  frame_timer_tick();
  ASSERT_EQ(frame_time_step(), 0.0f);
  // The results are stored and the clock resumed before anything is asserted, because a failing
  // ASSERT returns at once and would leave the clock paused for later cases.
  const bool made = item_create_physics_body(it);
  const vector3 v = item_last_frame_velocity(it);
  game_clock_resume();
  frame_timer_reset();
  ASSERT_TRUE(made) << message();
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.z, 0.0f);
  // The same 1 m of movement, now in a frame with time, must give a positive x velocity.
  frame_timer_tick();
  ASSERT_GT(frame_time_step(), 0.0f);
  EXPECT_GT(item_last_frame_velocity(it).x, 0.0f) << "a frame with time gives the movement's velocity";
}

TEST_F(item_test, the_ground_tag_lies_on_the_placed_position) {
  // Builds a small mesh in memory, a box standing on y = 0 with a tag below it, and loads it under
  // the name the grounded row leads to. That has to happen before the item is made.
  mesh_file_desc d;
  mesh_geometry g;
  g.add_box({-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f});
  g.store(&d.mesh);
  d.mesh.lods.push_back({{}, {-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, {{0, 0, 36, {0, 8}}}});
  matrix43 tag;
  // With no rotation the item's origin is the placed position less this offset: y is 3 + 0.25 =
  // 3.25 and z is 20 - 0.2 = 19.8, which brings the tag itself to (20, 3, 20).
  tag.position = {0.0f, -0.25f, 0.2f};
  d.tags.push_back({"$ground", tag});
  std::vector<uint8_t> cpu, gpu;
  ASSERT_TRUE(mesh_file_write(d, &cpu, &gpu));
  ASSERT_TRUE(static_mesh_load("ground_box.csmesh_pc", nullptr, cpu.data(), static_cast<uint32_t>(cpu.size()),
                               gpu.data(), static_cast<uint32_t>(gpu.size())))
      << message();
  const vector3 placed{20.0f, 3.0f, 20.0f};
  item* it = make("grounded", -1.0f, placed);
  ASSERT_NE(it, nullptr) << message();
  // Tags belong to the mesh, so the item is streamed in if creation has not done so.
  if (!it->render_created) {
    ASSERT_TRUE(it->stream_in_out(true));
  }
  ASSERT_NE(it->mesh, nullptr);
  const int ground = it->find_tag("$ground");
  ASSERT_GE(ground, 0);
  vector3 at;
  matrix33 orientation;
  it->get_tag_transform(ground, &at, &orientation, nullptr, nullptr);
  EXPECT_NEAR(at.x, placed.x, 1e-4f);
  EXPECT_NEAR(at.y, placed.y, 1e-4f);
  EXPECT_NEAR(at.z, placed.z, 1e-4f);
  EXPECT_NEAR(it->position.y, placed.y + 0.25f, 1e-4f);
}

// Follows the hitpoints down: 10 less 4 leaves 6 and no blast, then 50 takes them to 0 and asks
// for one explosion. Damage after that returns false and adds no request.
TEST_F(item_test, damage_to_zero_explodes_a_can_explode_row_once_and_an_item_at_zero_ignores_damage) {
  object* holder = probe({10.0f, 2.0f, 10.0f}, zone_);
  ASSERT_NE(holder, nullptr);
  item* bomb = make("bomb");
  ASSERT_NE(bomb, nullptr) << message();
  // The owner set here has to come out in the request, so that the blast is credited to the holder
  // and not to the bomb alone.
  item_set_owner(bomb, holder->handle, false);
  const object_handle source = bomb->handle;
  EXPECT_TRUE(bomb->take_damage(4.0f, ITEM_DAMAGE_BULLET, {}, {}, OBJECT_HANDLE_NONE, false));
  EXPECT_EQ(bomb->hitpoints, 6);
  EXPECT_EQ(explosion_requests_waiting(), 0);
  // This hit enters through the bullet path and is larger than the 6 points left; hitpoints stop
  // at 0 and do not turn negative.
  EXPECT_TRUE(bomb->take_bullet_hit(50.0f, bomb->position, {}, OBJECT_HANDLE_NONE));
  EXPECT_EQ(bomb->hitpoints, 0);
  ASSERT_EQ(explosion_requests_waiting(), 1);
  const explosion_request* request = explosion_request_at(0);
  EXPECT_STREQ(request->info->name, "test_blast");
  EXPECT_EQ(request->source, source);
  EXPECT_EQ(request->owner, holder->handle);
  EXPECT_TRUE(bomb->is_being_destroyed());
  EXPECT_FALSE(bomb->take_damage(5.0f, ITEM_DAMAGE_BULLET, {}, {}, OBJECT_HANDLE_NONE, false));
  EXPECT_EQ(explosion_requests_waiting(), 1);

  // The bomb's request is still waiting, so the count stays at 1 when the dud reaches zero.
  item* dud = make("dud");
  ASSERT_NE(dud, nullptr);
  EXPECT_TRUE(dud->take_damage(50.0f, ITEM_DAMAGE_BULLET, {}, {}, OBJECT_HANDLE_NONE, false));
  EXPECT_EQ(dud->hitpoints, 0);
  EXPECT_EQ(explosion_requests_waiting(), 1) << "no Explosion, no explosion";
  EXPECT_FALSE(dud->take_damage(1.0f, ITEM_DAMAGE_BULLET, {}, {}, OBJECT_HANDLE_NONE, false));
}

TEST_F(item_test, destroying_the_holder_destroys_the_items_attached_to_it) {
  object* holder = probe({10.0f, 2.0f, 10.0f}, zone_);
  ASSERT_NE(holder, nullptr);
  item* carried = make("crate");
  ASSERT_NE(carried, nullptr) << message();
  ASSERT_TRUE(object_attach_child(carried, holder));
  // The handle is noted while the item exists. After the deletion pass the pointer may not be
  // used, and looking up the handle is the way to see that the item is gone.
  const object_handle handle = carried->handle;
  ASSERT_TRUE(object_destroy(holder, w_, false));
  // The mark reaches the attached item at once, before the deletion pass; the object can still be
  // read here.
  EXPECT_TRUE(carried->is_being_destroyed());
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(object_from_handle(w_, handle), nullptr);
}

// Ghost rows ignore physics, so filling the pool makes no bodies, and none may appear after
// streaming in and out.
TEST_F(item_test, the_513th_item_is_refused_until_one_is_released_and_streaming_leaves_the_counts) {
  std::vector<item*> items;
  // Counts from the items already there, so the loop stops exactly when the pool is full.
  for (int i = items_at_start_; i < ITEM_POOL_SIZE; ++i) {
    // Spreads the items over a grid 16 wide: number 37 stands at x = 10 + 5 and z = 10 + 2.
    item* it = make("ghost", -1.0f, {10.0f + static_cast<float>(i % 16), 2.0f, 10.0f + static_cast<float>(i / 16)});
    ASSERT_NE(it, nullptr) << i << ": " << message();
    items.push_back(it);
  }
  EXPECT_EQ(items_used(), ITEM_POOL_SIZE);
  EXPECT_EQ(make("ghost"), nullptr);
  EXPECT_NE(message().find("item"), std::string::npos) << message();
  // Taken with the pool full, then compared after the items have streamed in and out, to show that
  // no attach record is left behind.
  const int attach = attach_records_used();
  for (item* it : items) ASSERT_TRUE(it->stream_in_out(true));
  for (item* it : items) ASSERT_TRUE(it->stream_in_out(false));
  EXPECT_EQ(attach_records_used(), attach);
  for (item* it : items) EXPECT_EQ(it->body, BODY_NONE);
  // Discarding frees the place at once, without a deletion pass, so the count drops on the next
  // line and a new item fits.
  object_discard(w_, items.back());
  items.pop_back();
  EXPECT_EQ(items_used(), ITEM_POOL_SIZE - 1);
  item* again = make("ghost");
  EXPECT_NE(again, nullptr) << message();
  items.push_back(again);
  for (item* it : items) object_discard(w_, it);
  EXPECT_EQ(items_used(), items_at_start_);
}

TEST_F(item_test, a_saved_item_names_its_row_by_index_and_an_index_past_the_table_is_refused) {
  item* saved = make("dud");
  ASSERT_NE(saved, nullptr) << message();
  prop_block written;
  ASSERT_TRUE(saved->serialize_prop_block(&written, false));
  // No row has the index -2, so a read that left the variable alone could not match.
  int32_t index = -2;
  ASSERT_TRUE(prop_block_get_value(pk_item_info.hash, &written, &index, 4));
  EXPECT_EQ(index, item_info_index("dud"));
  item* restored = create_from(&written);
  ASSERT_NE(restored, nullptr) << message();
  EXPECT_EQ(restored->info, item_info_find("dud"));

  prop_block damaged;
  ASSERT_TRUE(prop_block_make_transform({1, 2, 3}, &damaged, matrix33(), nullptr));
  // With the nine rows of ROWS the valid indexes are 0 to 8, and this one is 14.
  const int32_t past = item_info_count() + 5;
  ASSERT_TRUE(prop_block_set_value(&damaged, pk_item_info.hash, &past, 4));
  EXPECT_EQ(create_from(&damaged), nullptr);
  EXPECT_NE(message().find("is not in the item table"), std::string::npos) << message();
}

// A block whose "item_srid" names no container of the streaming name table makes no item.
TEST_F(item_test, an_item_srid_naming_no_container_is_refused) {
  prop_block block;
  // The block is complete apart from the identifier set next, so the refusal can be put down to
  // that alone.
  ASSERT_TRUE(item_create_props_init(&block, {10.0f, 2.0f, 10.0f}, matrix33(), item_info_find("crate"), 0,
                                     COLLISION_INFO_ITEM, -1.0f));
  const uint32_t slot = 77;
  ASSERT_TRUE(prop_block_set_value(&block, pk_item_srid.hash, &slot, 4));
  EXPECT_EQ(create_from(&block), nullptr);
  EXPECT_NE(message().find("names no container"), std::string::npos) << message();
  // A refusal gives the item's place in the pool back.
  EXPECT_EQ(items_used(), items_at_start_);
}

struct melee_pass {
  object* holder = nullptr;
  float damage = 0.0f;
  vector3 force;
  int calls = 0;
};
melee_pass g_melee;

// A shield takes no damage from a melee hit: the character holding it takes the hit with a
// quarter of the force. Other items take the hit themselves.
TEST_F(item_test, a_shield_passes_a_melee_hit_to_its_holder_with_a_quarter_of_the_force) {
  g_melee = melee_pass{};
  item_services_get().holder_take_melee_hit = [](object* holder, float damage, const vector3&, const vector3& force,
                                                 object_handle) {
    g_melee.holder = holder;
    g_melee.damage = damage;
    g_melee.force = force;
    ++g_melee.calls;
  };
  object* holder = probe({10.0f, 2.0f, 10.0f}, zone_);
  ASSERT_NE(holder, nullptr);
  item* shield = make("shield");
  ASSERT_NE(shield, nullptr) << message();
  item_set_owner(shield, holder->handle, false);
  // The damage of 6 is passed on whole and the force is quartered: 8 becomes 2 and -4 becomes -1.
  // The false result says that the shield itself took nothing.
  EXPECT_FALSE(shield->take_melee_hit(6.0f, shield->position, {8.0f, 0.0f, -4.0f}, OBJECT_HANDLE_NONE, nullptr));
  EXPECT_EQ(shield->hitpoints, 10) << "the shield takes no damage";
  ASSERT_EQ(g_melee.calls, 1);
  EXPECT_EQ(g_melee.holder, holder);
  EXPECT_FLOAT_EQ(g_melee.damage, 6.0f);
  EXPECT_FLOAT_EQ(g_melee.force.x, 2.0f);
  EXPECT_FLOAT_EQ(g_melee.force.z, -1.0f);
  item* dud = make("dud");
  ASSERT_NE(dud, nullptr);
  dud->take_melee_hit(6.0f, dud->position, {8.0f, 0.0f, 0.0f}, OBJECT_HANDLE_NONE, nullptr);
  EXPECT_EQ(g_melee.calls, 1) << "only shields pass the hit on";
  item_services_reset();
}

// A shield struck by a nano rifle disintegrates: it fades out and is due to go in 2500 ms. An
// object that is no item is left alone.
TEST_F(item_test, a_disintegrating_shield_fades_and_is_due_to_go_in_two_and_a_half_seconds) {
  item* shield = make("shield");
  ASSERT_NE(shield, nullptr) << message();
  EXPECT_FALSE(shield->flags2 & ITEM2_FADING);
  item_disintegrate_shield(shield, shield->position);
  EXPECT_TRUE(shield->flags2 & ITEM2_FADING);
  ASSERT_TRUE(timestamp_valid(shield->deletion_timer));
  // Some time may pass between the call and this check, so the time left is tested as a band:
  // above 2400 ms and at most 2500 ms.
  EXPECT_GT(timestamp_time_left(shield->deletion_timer), ITEM_SHIELD_DISINTEGRATE_MS - 100);
  EXPECT_LE(timestamp_time_left(shield->deletion_timer), ITEM_SHIELD_DISINTEGRATE_MS);
  object* other = probe({10.0f, 2.0f, 10.0f}, zone_);
  ASSERT_NE(other, nullptr);
  // Both an object of another class and a null pointer are accepted and change nothing.
  item_disintegrate_shield(other, other->position);
  item_disintegrate_shield(nullptr, shield->position);
  EXPECT_FALSE(other->is_being_destroyed());
}

// The physics layer's collision handlers and the cloth read items through the game's wiring.
TEST_F(item_test, collision_damage_and_the_flap_sound_come_from_the_row) {
  // Fills the service table with the game's own functions. It has to run before the calls through
  // weapon_services_get below, which test that wiring and not the item class directly.
  ASSERT_TRUE(render_wiring_install()) << message();
  item* flag = make("flag");
  item* crate = make("crate");
  ASSERT_NE(flag, nullptr) << message();
  ASSERT_NE(crate, nullptr) << message();
  const weapon_services& physics = weapon_services_get();
  EXPECT_EQ(physics.item_flags(flag), ITEM_COLLISION_DAMAGE);
  EXPECT_EQ(physics.item_flags(crate), 0u);
  physics.item_collision_damage(flag, 7.5f, flag->position, {0, 1, 0});
  physics.item_collision_damage(crate, 7.5f, crate->position, {0, 1, 0});
  // Hitpoints are whole numbers: 20 less 7.5 ends at 13. The crate has no Damage_Info, starts at 0
  // and stays there.
  EXPECT_EQ(flag->hitpoints, 13);
  EXPECT_EQ(crate->hitpoints, 0);
  vector3 at;
  EXPECT_EQ(cloth_owner_flap_sound(flag, &at), item_info_find("flag")->cloth_sound);
  // A missing sound is -1, so this makes sure the match above was between real sound indexes.
  EXPECT_GE(item_info_find("flag")->cloth_sound, 0);
  EXPECT_TRUE(vector3_nearly_equal(at, flag->position, 0.0f));
  EXPECT_EQ(cloth_owner_flap_sound(crate, &at), -1);
}

}  // namespace

// A doll pinned to another item hangs (flag 11) while that item stands; it comes loose, pin gone
// and fade timer started, once its host is gone or of subtype 0.
TEST_F(item_test, a_pinned_character_mesh_item_comes_loose_when_its_host_lets_go) {
  anim_controllers_init();
  // One value, loose, drives the expectations of a row: the update's result, the hanging flag, the
  // fade timer and the pin agree with one another.
  const struct {
    const char* what;
    bool host_destroyed;
    uint8_t host_subtype;
    bool loose;
  } cases[] = {{"host stands", false, ITEM_SUBTYPE_PLAIN, false},
               {"host of subtype 0", false, 0, true},
               {"host destroyed", true, ITEM_SUBTYPE_PLAIN, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    item* host = make("crate");
    item* doll = make("doll");
    ASSERT_NE(host, nullptr) << message();
    ASSERT_NE(doll, nullptr) << message();
    constraint_template t;
    constraint_template_init(&t);
    t.kind = CONSTRAINT_KIND_PIN;
    prop_block block;
    matrix43 frame;
    // The pin sits at the doll's own position, without rotation.
    matrix43_set(frame, doll->position, matrix33());
    ASSERT_TRUE(constraint_props_build(t, &block, host->handle, doll->handle, -1, -1, -1, frame));
    ASSERT_NE(object_create(w_, class_id("constraint"), &block, zone_, OBJECT_HANDLE_NONE), nullptr) << message();
    // The first update finds the pin and sets the hanging flag; false means that the doll has not
    // come loose.
    EXPECT_FALSE(item_hanging_update(doll));
    EXPECT_TRUE(doll->flags & ITEM_HANGING) << "the pinned doll hangs";
    // In the destroyed case the subtype stays plain, so there the destruction alone has to loosen
    // the doll.
    host->subtype = c.host_subtype;
    if (c.host_destroyed) {
      // The host is marked and not yet deleted when the doll is updated, and the mark is enough.
      ASSERT_TRUE(object_destroy(host, w_, false));
    }
    EXPECT_EQ(item_hanging_update(doll), c.loose);
    EXPECT_EQ((doll->flags & ITEM_HANGING) != 0, !c.loose);
    EXPECT_EQ(timestamp_valid(doll->fade_timer), c.loose);
    EXPECT_EQ(constraint_object_holding(doll->handle) == nullptr, c.loose);
    EXPECT_FALSE(item_hanging_update(doll)) << "it comes loose once";
    // Deletes what was marked in this round before the next one creates a new host and doll.
    world_run_pending(w_, PENDING_DELETE);
  }
}
