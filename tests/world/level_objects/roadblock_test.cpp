// Roadblocks: the two tables with their pools and skipped children, the node's road, the layout
// facing the approach (mirrored from behind), spawning once, the closed road link, the squads'
// default orders and their pursuit orders once the player is past, and the deferred removal of
// the barricades' movers.
#include <string>

#include "ai/navigation/road_search.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "render/scene/render_world.h"
#include "tests/world/level_objects/barricade_mover.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/level_objects/bounding_box.h"
#include "world/level_objects/dummy.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/level_placed_hooks.h"
#include "world/level_objects/roadblock.h"
#include "world/level_objects/roadblock_tables.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/object_attach.h"
#include "world/object_type_registry.h"

namespace {

// Two readers take this same text: the squad loader uses the Squads record and the vehicle loader
// uses the group "cars". The roadblock types below refer to both by name, so a name not defined
// here, such as "bikes" or "nobody", cannot be resolved.
const char SQUADS[] =
    "<root><Table>"
    "<Squads><Name>sq</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
    "<Vehicle_Spawn_Group><Name>cars</Name><Vehicle>demo_car</Vehicle></Vehicle_Spawn_Group>"
    "</Table></root>";

// A null argument leaves its element out altogether, while "0" still writes one. That is how the
// tables below make a position with a missing value rather than a zero one. The extra text goes
// inside the pos element.
std::string spot(const char* x, const char* z, const char* rotation, const std::string& extra = "") {
  std::string s = "<pos>";
  if (x) s += std::string("<offset_x>") + x + "</offset_x>";
  if (z) s += std::string("<offset_z>") + z + "</offset_z>";
  if (rotation) s += std::string("<offset_rotation>") + rotation + "</offset_rotation>";
  return s + extra + "</pos>";
}

// In "pair" the third barricade has no offset_z and the second turret no type, so two barricades
// and one turret remain. The single position of "hollow" lacks z and rotation, which leaves that
// formation without barricades. "bare" has no turret grid at all.
const std::string FORMATIONS =
    "<root><Table>"
    "<formation_info><Name>pair</Name><barricade_pos_grid>" +
    spot("-3", "0", "0") + spot("3", "2", "90") + spot("1", nullptr, "0") + "</barricade_pos_grid><turret_pos_grid>" +
    spot("0", "-4", "0", "<turret_type>mg</turret_type>") + spot("0", "-4", "0") +
    "</turret_pos_grid></formation_info>"
    "<formation_info><Name>bare</Name><barricade_pos_grid>" +
    spot("0", "0", "0") +
    "</barricade_pos_grid></formation_info>"
    "<formation_info><Name>hollow</Name><barricade_pos_grid>" +
    spot("0", nullptr, nullptr) + "</barricade_pos_grid></formation_info></Table></root>";

// Fixes offset_x at 2 and the rotation at 180 degrees, so entries differ in definition, z and
// whatever flags or vehicle type the extra text adds.
std::string squad(const char* def, const char* z, const std::string& extra = "") {
  return std::string("<squad><squad_def>") + def + "</squad_def><offset_x>2</offset_x><offset_z>" + z +
         "</offset_z><offset_rotation>180</offset_rotation>" + extra + "</squad>";
}

// Covers the ways an entry or a record can fail. The fourth squad of "full" names an unknown
// vehicle group, "lost" has a good squad but an unknown formation, and "unmanned" has an undefined
// squad as its single entry.
const std::string TYPES =
    "<root><Table>"
    "<roadblock_data><Name>full</Name><barrier_pattern>pair</barrier_pattern><squad_grid>" +
    squad("sq", "-8", "<allow_pursuit>true</allow_pursuit>") +
    squad("sq", "-10", "<stay_in_vehicle>true</stay_in_vehicle>") +
    squad("sq", "-12", "<vehicle_type>cars</vehicle_type><stay_in_vehicle>true</stay_in_vehicle>") +
    squad("sq", "-14", "<vehicle_type>bikes</vehicle_type>") +
    "</squad_grid></roadblock_data>"
    "<roadblock_data><Name>light</Name><barrier_pattern>bare</barrier_pattern><squad_grid>" +
    squad("sq", "-6") +
    "</squad_grid></roadblock_data>"
    "<roadblock_data><Name>lost</Name><barrier_pattern>nowhere</barrier_pattern><squad_grid>" +
    squad("sq", "-6") +
    "</squad_grid></roadblock_data>"
    "<roadblock_data><Name>unmanned</Name><squad_grid>" +
    squad("nobody", "-6") + "</squad_grid></roadblock_data></Table></root>";

// Gives back the reader's count, or -1 when the text does not parse, which also fails the test.
// The tree is closed before the caller looks at the tables, so later checks see just what the
// tables kept.
int load(const std::string& text, int (*reader)(const xml_node*)) {
  xml_node* table = xtbl_open_text(text.c_str());
  EXPECT_NE(table, nullptr) << thread_scratch_text();
  const int n = table ? reader(table) : -1;
  if (table) xtbl_close(table);
  return n;
}

// The order matters: a roadblock type looks up its squad definitions, vehicle groups and formation
// while it is read, so those three must be loaded before TYPES. Clearing first keeps records of an
// earlier test out of the counts.
void load_tables() {
  squad_tables_clear();
  roadblock_tables_clear();
  load(SQUADS, squad_definitions_load_from);
  load(SQUADS, spawn_vehicle_groups_load_from);
  load(FORMATIONS, roadblock_formations_load_from);
  load(TYPES, roadblock_types_load_from);
}

TEST(roadblock_tables, children_without_values_are_skipped_and_records_without_barricades_or_squads_given_back) {
  load_tables();
  // Asked in capitals although the table says "pair", so the lookup must ignore case.
  const formation_info* pair = roadblock_formation_find("PAIR");
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->barricade_count, 2);
  EXPECT_EQ(pair->turret_count, 1);  // the second turret names no type
  EXPECT_STREQ(pair->turrets[0].turret_type, "mg");
  // The table holds degrees and the record radians: 90 becomes about 1.5708.
  EXPECT_NEAR(pair->barricades[1].rotation, 90.0f * 0.017453f, 1e-6f);
  EXPECT_FLOAT_EQ(pair->barricades[1].offset.z, 2.0f);
  EXPECT_EQ(roadblock_formation_find("hollow"), nullptr);

  const roadblock_data* full = roadblock_type_find("full");
  ASSERT_NE(full, nullptr);
  // The type holds a pointer to the formation record itself, not a copy of it.
  EXPECT_EQ(full->formation, pair);
  ASSERT_EQ(full->squad_count, 3);  // "bikes" is no vehicle group
  EXPECT_EQ(full->squads[0]->flags, ROADBLOCK_SQUAD_ALLOW_PURSUIT);
  EXPECT_EQ(full->squads[1]->flags, 0);  // "stay_in_vehicle" only with a vehicle
  EXPECT_EQ(full->squads[2]->flags, ROADBLOCK_SQUAD_STAY_IN_VEHICLE);
  EXPECT_EQ(roadblock_type_find("lost"), nullptr);
  EXPECT_EQ(roadblock_type_find("unmanned"), nullptr);
  // Three entries for "full" and one for "light". The entries tried for "bikes", "lost" and
  // "unmanned" must be back in the pool, or the count would be higher.
  EXPECT_EQ(roadblock_squad_entries_used(), 4);  // the dropped records gave theirs back
  EXPECT_GT(roadblock_table_problems(), 0);

  // A record read again under its name is read into the same record and its entries.
  EXPECT_EQ(load("<root><Table><roadblock_data><Name>Light</Name><squad_grid>" + squad("sq", "-2") + squad("sq", "-3") +
                     "</squad_grid></roadblock_data></Table></root>",
                 roadblock_types_load_from),
            1);
  // "Light" matched the record "light". Its one entry was given back before two were read, so the
  // pool goes from 4 to 3 + 2 = 5. The new text names no barrier_pattern, and the old formation
  // link is not carried over.
  const roadblock_data* light = roadblock_type_find("light");
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->squad_count, 2);
  EXPECT_EQ(light->formation, nullptr);
  EXPECT_EQ(roadblock_squad_entries_used(), 5);

  // Without squad definitions every entry fails.
  squad_tables_clear();
  // The roadblock tables are emptied too, so no earlier record can be counted, and the formations
  // are loaded again so that the missing squad definitions alone explain the result of 0.
  roadblock_tables_clear();
  load(FORMATIONS, roadblock_formations_load_from);
  EXPECT_EQ(load(TYPES, roadblock_types_load_from), 0);
  roadblock_tables_clear();
}

// Puts one straight road of five nodes into the world, with the tables loaded and a test mover in
// place of the game's. Nodes are made beside that road, and with no second road in the world a
// closed link leaves no way round.
class roadblock_test : public road_world {
 protected:
  // The base comes first, since the road needs its world and zone. The tables and the mover hook
  // must be in place before a test makes a node, because a node finds its type when it is created.
  void SetUp() override {
    road_world::SetUp();
    load_tables();
    g_barricade_movers = 0;
    level_placed_hooks_get().mover_create_from_chunk = barricade_test_mover;
    roadblock_deferred_removals_clear();
    camera_view_clear();
    // A road along x: nodes every 50 m from -100 to 100, links 0 to 3.
    road_ = straight(-100.0f, 100.0f, 0.0f, 5);
    ASSERT_NE(road_, nullptr) << message();
  }
  // The player handle and the deferred list refer to objects of this world, so they are cleared
  // before it is torn down. The hook and the tables outlast the world and are reset after it.
  void TearDown() override {
    local_player_set_handle(OBJECT_HANDLE_NONE);
    roadblock_deferred_removals_clear();
    camera_view_reset();
    road_world::TearDown();
    level_placed_hooks_reset();
    roadblock_tables_clear();
    squad_tables_clear();
  }

  // The default point is 3 m beside the road at x = 10, between road nodes 2 and 3. The result is
  // null when the node refuses to be created, and some tests expect just that.
  object_roadblock_node* node(const char* type, vector3 at = {10.0f, 0.0f, 3.0f}) {
    prop_block block;
    place(&block, at);
    prop_block_add_string(type, &block, pk_roadblock_type);
    object* o = make("object_roadblock_node", &block);
    prop_block_free(&block);
    return roadblock_node_from_object(o);
  }
  object* player_at(vector3 at) {
    object* p = create("player", at, zone_);
    EXPECT_NE(p, nullptr) << message();
    if (p) local_player_set_handle(p->handle);
    return p;
  }
  // The objects below the node by type.
  int count_below(object* o, uint8_t type) {
    int n = 0;
    // Goes down through every level, because the barricade dummies hang below the bounding box and
    // not directly below the node. The object passed in is not counted itself.
    for (object* c = o->first_child; c; c = object_next_child(o, c)) n += (c->type == type) + count_below(c, type);
    return n;
  }
  // Destroyed objects leave the world at the end of the frame.
  bool gone(object_handle handle) {
    // Runs the pending deletions first, since a destroyed object can still be found by its handle
    // until then. This removes whatever else is waiting for deletion as well.
    world_run_pending(w_, PENDING_DELETE);
    return object_from_handle(handle) == nullptr;
  }
  // The arguments are node numbers on the one road, so travel from 0 to 4 must use links 0 to 3 in
  // turn. A search that finds no way gives no steps.
  bool road_open(int from, int to) {
    road_path_step steps[32];
    return road_path_find(road_, from, road_, to, 0, steps, 32) > 0;
  }

  object_path_road* road_ = nullptr;
};

TEST_F(roadblock_test, a_node_needs_a_known_type_and_a_road_within_sixty_metres) {
  EXPECT_EQ(node("nonesuch"), nullptr);
  // 70 m from the road, which runs along z = 0, and so past the sixty-metre limit.
  EXPECT_EQ(node("full", {10.0f, 0.0f, 70.0f}), nullptr);
  object_roadblock_node* n = node("FULL");
  ASSERT_NE(n, nullptr) << message();
  EXPECT_EQ(n->road_handle, road_->handle);
  EXPECT_NEAR(n->road_point.x, 10.0f, 0.5f);
  EXPECT_NEAR(n->road_point.z, 0.0f, 1e-3f);
  EXPECT_NEAR(n->road_dir.x, 1.0f, 1e-4f);
  // With the road direction along +x, the side vector points to -z, the right hand of someone
  // looking down the road. The left is therefore +z.
  EXPECT_NEAR(n->road_side.z, -1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(n->road_width, 4.0f);
  // The nodes stand at x = -100, -50, 0, 50 and 100, so x = 10 lies on the link that starts at
  // node 2. The whole part of the parameter is that link's number.
  EXPECT_EQ(static_cast<int>(n->road_param), 2);
}

TEST_F(roadblock_test, the_layout_faces_the_approach_and_a_second_spawn_makes_nothing) {
  object_roadblock_node* ahead = node("full");
  object_roadblock_node* behind = node("full", {-60.0f, 0.0f, 3.0f});
  ASSERT_TRUE(ahead && behind);
  player_at({60.0f, 0.0f, 0.0f});  // down the road from the first, behind the second... both ahead of it
  // The point passed in decides the facing, not the player, who stands at x = 60 for both calls.
  // From x = 60 the first node is approached on its +x side; from x = -120 the second, at x = -60,
  // is approached on its -x side and gets the mirrored layout.
  ASSERT_TRUE(roadblock_spawn({60.0f, 0.0f, 0.0f}, ahead));
  ASSERT_TRUE(roadblock_spawn({-120.0f, 0.0f, 0.0f}, behind));
  EXPECT_FALSE(ahead->roadblock_flags & ROADBLOCK_AGAINST_ROAD);
  EXPECT_TRUE(behind->roadblock_flags & ROADBLOCK_AGAINST_ROAD);
  for (object_roadblock_node* n : {ahead, behind}) {
    object_bounding_box* box = bounding_box_from_object(n->first_child);
    ASSERT_NE(box, nullptr);
    // The mirrored layout turns both forward and right about, so one sign serves every check of
    // the two nodes.
    const float sign = n == ahead ? 1.0f : -1.0f;
    EXPECT_NEAR(box->orientation.forward.x, sign, 1e-5f);
    EXPECT_NEAR(box->orientation.right.z, -sign, 1e-5f);
    EXPECT_EQ(count_below(n, DUMMY_TYPE), 2);
    EXPECT_EQ(count_below(n, TURRET_SPAWN_NODE_TYPE), 1);
    // One guard post for each of the two barricades.
    EXPECT_EQ(count_below(n, GUARD_NODE_TYPE), 2);
    EXPECT_EQ(count_below(n, SQUAD_SPAWN_NODE_TYPE), 3);
    // The first barricade 3 m to the left of the road point, its guard post 1.5 m behind it.
    for (object* c = box->first_child; c; c = object_next_child(box, c)) {
      if (!dummy_from_object(c)) continue;
      // The first barricade's offset is -3 to the right. With right along -z that gives z = +3 for
      // the first node, and the mirrored one gets z = -3. Its forward offset is 0, so x stays at
      // the road point; the second barricade stands 2 m forward and would not match.
      EXPECT_NEAR(c->position.z, 3.0f * sign, 1e-3f);
      EXPECT_NEAR(c->position.x, n->road_point.x, 1e-3f);
      break;
    }
  }
  // Asked again by handle the standing roadblock answers true and makes nothing.
  const int squads = count_below(ahead, SQUAD_SPAWN_NODE_TYPE);
  // A rebuilt layout would have a new box, so an unchanged handle shows that nothing was made
  // again.
  const object_handle box = ahead->first_child->handle;
  EXPECT_TRUE(roadblock_spawn_by_handle(ahead->handle));
  EXPECT_EQ(ahead->first_child->handle, box);
  EXPECT_EQ(count_below(ahead, SQUAD_SPAWN_NODE_TYPE), squads);
}

TEST_F(roadblock_test, a_formation_without_turrets_spawns_barricades_guard_posts_and_squads) {
  object_roadblock_node* n = node("light");
  ASSERT_NE(n, nullptr);
  ASSERT_TRUE(roadblock_spawn_by_handle(n->handle));  // no player: laid out against the road point
  EXPECT_EQ(count_below(n, TURRET_SPAWN_NODE_TYPE), 0);
  EXPECT_EQ(count_below(n, DUMMY_TYPE), 1);
  EXPECT_EQ(count_below(n, GUARD_NODE_TYPE), 1);
  EXPECT_EQ(count_below(n, SQUAD_SPAWN_NODE_TYPE), 1);
}

TEST_F(roadblock_test, the_road_link_is_closed_both_ways_while_it_stands) {
  object_roadblock_node* n = node("full");
  ASSERT_NE(n, nullptr);
  // Checked before the spawn, so that the failing searches below can be put down to the roadblock.
  ASSERT_TRUE(road_open(0, 4) && road_open(4, 0));
  player_at({40.0f, 0.0f, 0.0f});
  ASSERT_TRUE(roadblock_spawn_by_handle(n->handle));
  EXPECT_FALSE(road_open(0, 4));
  EXPECT_FALSE(road_open(4, 0));
  EXPECT_TRUE(road_open(0, 2));  // links before the roadblock stay open
  // The flags are cleared and the link opened within the call itself. The children stay until the
  // pending deletions have run, which is why first_child is checked last.
  roadblock_despawn(n);
  EXPECT_EQ(n->roadblock_flags, 0u);
  EXPECT_TRUE(road_open(0, 4));
  EXPECT_TRUE(road_open(4, 0));
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(n->first_child, nullptr);
}

TEST_F(roadblock_test, squads_get_their_default_orders_and_are_sent_after_the_player_once_past) {
  object_roadblock_node* n = node("full");
  ASSERT_NE(n, nullptr);
  object* player = player_at({40.0f, 0.0f, 0.0f});
  ASSERT_TRUE(roadblock_spawn_by_handle(n->handle));
  ASSERT_EQ(n->spawned_squad_count, 3);
  // In the order of the squads in "full". The second asks to stay in its vehicle but has none, so
  // it is on foot like the first.
  const int32_t expected_orders[] = {ROADBLOCK_ORDERS_ON_FOOT, ROADBLOCK_ORDERS_ON_FOOT, ROADBLOCK_ORDERS_IN_VEHICLE};
  for (int i = 0; i < 3; ++i) {
    object_squad_spawn_node* s = squad_spawn_node_from_object(object_from_handle(n->spawned_squads[i].spawn_node));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->default_orders, expected_orders[i]) << i;
  }
  // Still on the side it faces (30 m ahead), then past it but 60 m away: nothing.
  player->position = {40.0f, 0.0f, 0.0f};
  roadblocks_update_pass();
  // The node stands at x = 10 facing +x, so -50 is behind it but 60 m off.
  player->position = {-50.0f, 0.0f, 0.0f};
  roadblocks_update_pass();
  EXPECT_FALSE(n->roadblock_flags & ROADBLOCK_SQUADS_ORDERED);
  // Past it within 50 m: the pursuing squad is ordered after the player, once.
  player->position = {-20.0f, 0.0f, 0.0f};
  roadblocks_update_pass();
  ASSERT_TRUE(n->roadblock_flags & ROADBLOCK_SQUADS_ORDERED);
  object_squad* pursuer = squad_from_handle(n->spawned_squads[0].squad);
  ASSERT_NE(pursuer, nullptr);
  const orders* orders = orders_from_id(pursuer->override_orders);
  ASSERT_NE(orders, nullptr);
  EXPECT_EQ(orders->kind, ORDERS_KIND_ATTACK);
  EXPECT_EQ(orders->target, player->handle);
  EXPECT_EQ(pursuer->member_order_resets, 1);
  // This squad lacks the allow_pursuit flag and must be left alone although its roadblock has been
  // passed.
  object_squad* staying = squad_from_handle(n->spawned_squads[1].squad);
  ASSERT_NE(staying, nullptr);
  EXPECT_EQ(staying->member_order_resets, 0);
  const int32_t first = pursuer->override_orders;
  player->position = {-10.0f, 0.0f, 0.0f};
  roadblocks_update_pass();
  EXPECT_EQ(pursuer->override_orders, first);
  EXPECT_EQ(pursuer->member_order_resets, 1);
}

TEST_F(roadblock_test, barricades_in_view_wait_on_a_bounded_list_and_go_once_unseen) {
  object_roadblock_node* n = node("full");
  ASSERT_NE(n, nullptr);
  object* player = player_at({12.0f, 0.0f, 0.0f});
  // The node is streamed in before it spawns, and the spawn is expected to make one mover for each
  // barricade of "pair".
  n->stream_in_out(true);
  ASSERT_TRUE(roadblock_spawn_by_handle(n->handle));
  ASSERT_EQ(g_barricade_movers, 2);
  // The player stands beside it: the barricades stay, cut loose, on the deferred list.
  roadblock_despawn(n);
  EXPECT_EQ(roadblock_deferred_removals(), 2);
  int standing = 0;
  // The type list holds indices into the world's object array, not pointers.
  const world_object_list& movers = w_->type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < movers.count; ++i) {
    object* m = w_->objects[movers.items[i]];
    ++standing;
    EXPECT_EQ(m->parent_handle, OBJECT_HANDLE_NONE);
  }
  EXPECT_EQ(standing, 2);

  // Fill the list with movers that stay; one more finds no room and stays in the world.
  object* extra[ROADBLOCK_DEFERRED_REMOVALS_MAX];
  for (object*& m : extra) {
    m = create("zvk_mover", {12.0f, 0.0f, 5.0f}, zone_);
    ASSERT_NE(m, nullptr) << message();
  }
  // The two barricades already hold two places, so MAX - 2 more fill the list and the next mover
  // is refused.
  for (int i = 0; i < ROADBLOCK_DEFERRED_REMOVALS_MAX - 2; ++i) EXPECT_TRUE(roadblock_defer_removal(extra[i]->handle));
  EXPECT_FALSE(roadblock_defer_removal(extra[ROADBLOCK_DEFERRED_REMOVALS_MAX - 2]->handle));
  EXPECT_EQ(roadblock_deferred_removals(), ROADBLOCK_DEFERRED_REMOVALS_MAX);
  // Once one listed mover is gone its place is free again.
  object_destroy(extra[0], w_, false);
  // No pending deletions run in between: a place can be used again as soon as its mover has been
  // destroyed.
  EXPECT_TRUE(roadblock_defer_removal(extra[ROADBLOCK_DEFERRED_REMOVALS_MAX - 2]->handle));

  // In view at 50 m nothing goes; at 150 m every listed mover goes.
  player->position = {12.0f, 0.0f, 50.0f};
  roadblocks_update_pass();
  EXPECT_EQ(roadblock_deferred_removals(), ROADBLOCK_DEFERRED_REMOVALS_MAX);
  EXPECT_TRUE(object_from_handle(extra[1]->handle));
  player->position = {12.0f, 0.0f, 150.0f};
  roadblock_deferred_removals_clear();  // the pass timer starts again
  // The clear emptied the list as well, so the movers are listed again. The first is left out
  // because it was destroyed above, and the two barricades are no longer listed.
  for (int i = 1; i < ROADBLOCK_DEFERRED_REMOVALS_MAX; ++i) roadblock_defer_removal(extra[i]->handle);
  // The handles are copied now, because the objects may be gone once the pass has run.
  const object_handle first = extra[1]->handle, last = extra[ROADBLOCK_DEFERRED_REMOVALS_MAX - 1]->handle;
  roadblocks_update_pass();
  EXPECT_EQ(roadblock_deferred_removals(), 0);
  EXPECT_TRUE(gone(first));
  EXPECT_TRUE(gone(last));
}

TEST_F(roadblock_test, removing_when_unseen_keeps_what_the_player_is_near_or_looking_at) {
  object* mover = create("zvk_mover", {0.0f, 0.0f, 0.0f}, zone_);
  ASSERT_NE(mover, nullptr);
  const object_handle kept = mover->handle;
  EXPECT_FALSE(object_remove_when_unseen(nullptr));
  // A true result does not prove that the object was destroyed. Without a player the call answers
  // true and leaves the mover in the world, as the next line checks.
  EXPECT_TRUE(object_remove_when_unseen(mover));  // no player: nothing destroyed
  EXPECT_FALSE(gone(kept));
  object* player = player_at({10.0f, 0.0f, 0.0f});
  EXPECT_FALSE(object_remove_when_unseen(mover));  // within 20 m
  player->position = {60.0f, 0.0f, 0.0f};
  // At 60 m the mover is beyond the 20 m limit, so being streamed in and in view is what keeps it.
  // At 120 m it goes in spite of the flag.
  mover->flags_b |= OBJECT_B_STREAMED_IN;
  EXPECT_FALSE(object_remove_when_unseen(mover));  // in the world and in view
  EXPECT_FALSE(gone(kept));
  player->position = {120.0f, 0.0f, 0.0f};
  EXPECT_TRUE(object_remove_when_unseen(mover));
  EXPECT_TRUE(gone(kept));
}

}  // namespace
