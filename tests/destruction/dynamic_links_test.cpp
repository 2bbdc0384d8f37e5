#include "destruction/dynamic_links.h"

#include <gtest/gtest.h>

#include <vector>

#include "destruction/building_runtime.h"
#include "destruction/general_mover.h"
#include "tests/destruction/building_scene.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world_zone.h"

namespace {

class dynamic_links_test : public building_scene {};

TEST_F(dynamic_links_test, barely_touching_pieces_link_with_the_least_strength) {
  ASSERT_NE(load_grid("cube", 1, 1, 1), nullptr);
  zvk_mover* a = building("cube", {0, 0, 0}, 601);
  // Face to face: 1 m^2; corner to corner (a 0.005 x 0.001 sliver): the least area, 0.01.
  zvk_mover* face = building("cube", {0, 1, 0}, 602);
  zvk_mover* sliver = building("cube", {0.995f, -0.999f, 0}, 603);
  ASSERT_TRUE(a && face && sliver);
  building_anchor_contact(a, 0, nullptr, 0);  // a rests on the world
  EXPECT_EQ(building_support_level(a), 0);
  building_anchor_contact(a, 0, face, 0);
  const dynamic_link* l = dynamic_link_get(dynamic_link_find(face->handle, 0));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->strength, 4000u) << "1 m^2 of concrete on concrete: the piece links' strength";
  EXPECT_EQ(building_support_level(face), 1);
  // A piece links to one other mover only, and one link per piece.
  building_anchor_contact(face, 0, sliver, 0);
  EXPECT_EQ(dynamic_link_find(sliver->handle, 0), DYNAMIC_LINK_NONE);
  building_anchor_contact(sliver, 0, face, 0);
  EXPECT_EQ(dynamic_link_find(sliver->handle, 0), DYNAMIC_LINK_NONE) << "the face's piece links to a third mover";
  dynamic_link_break(face, 0, true);
  building_anchor_contact(sliver, 0, a, 0);
  l = dynamic_link_get(dynamic_link_find(sliver->handle, 0));
  ASSERT_NE(l, nullptr);
  // The least area, 0.01, is kept as 10 (x 1024, truncated); activation gives that area the
  // materials' strength: trunc(10 / 1024 x 256) = 2, times 4000 x 256, over 65536: 31.
  EXPECT_EQ(l->strength, 31u);
}

TEST_F(dynamic_links_test, a_link_takes_the_weaker_materials_strength_as_piece_links_do) {
  // A steel cube (link strength 9000) on a concrete cube (4000), face to face (1 m^2); and a
  // building with one steel and one concrete piece side by side, whose piece link has that area.
  auto steel = [](int nx) {
    chunk_desc d = grid(nx, 1, 1);
    d.destroyables[0].pieces[0].material = "steel";
    return d;
  };
  ASSERT_TRUE(load("steel_concrete", write(steel(2))));
  ASSERT_TRUE(load("steel_cube", write(steel(1))));
  ASSERT_NE(load_grid("concrete_cube", 1, 1, 1), nullptr);
  const destroyable_base* pair = chunk_find_by_name("steel_concrete")->destroyables[0];
  ASSERT_EQ(pair->link_count, 1u);
  const int32_t piece_link = destroyable_state_link_strength(pair, 0);
  EXPECT_EQ(piece_link, 4000) << "concrete's link strength, the weaker of the two";

  zvk_mover* below = building("concrete_cube", {0, 0, 0}, 661);
  zvk_mover* above = building("steel_cube", {0, 1, 0}, 662);
  ASSERT_TRUE(below && above);
  ASSERT_NE(below->shape->base->pieces[0].material_id, above->shape->base->pieces[0].material_id);
  building_anchor_contact(below, 0, nullptr, 0);
  building_anchor_contact(below, 0, above, 0);
  const dynamic_link* l = dynamic_link_get(dynamic_link_find(above->handle, 0));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->strength, static_cast<uint32_t>(piece_link));
}

TEST_F(dynamic_links_test, collected_anchors_chain_support_levels_and_a_broken_link_drops_the_upper_side) {
  ground();
  ASSERT_NE(load_grid("slab", 1, 2, 1), nullptr);  // two pieces high: one below, one above
  zvk_mover* bottom = building("slab", {0, -0.01f, 0}, 611);
  zvk_mover* middle = building("slab", {0, 1.98f, 0}, 612);
  zvk_mover* top = building("slab", {0, 3.97f, 0}, 613);
  ASSERT_TRUE(bottom && middle && top);
  ASSERT_TRUE(building_collect_anchors(bottom));
  EXPECT_TRUE(bottom->shape->state->pieces[0].flags & PIECE_ANCHORED);
  EXPECT_FALSE(middle->shape->state->pieces[0].flags & PIECE_ANCHORED);
  EXPECT_EQ(building_support_level(bottom), 0);
  EXPECT_EQ(building_support_level(middle), 1);
  EXPECT_EQ(building_support_level(top), 2);
  EXPECT_EQ(dynamic_links_active_count(), 2);
  EXPECT_TRUE(middle->mover_flags & MOVER_ANCHORS_COLLECTED) << "drawn in and collected";
  EXPECT_EQ(top->mtype, 0) << "held by others: stays fixed";
  int d = 0;
  ASSERT_TRUE(dynamic_link_direction(middle, 0, &d));
  EXPECT_GT(d, 0) << "its lower piece rests on the bottom building";
  ASSERT_TRUE(dynamic_link_direction(middle, 1, &d));
  EXPECT_LT(d, 0) << "its upper piece holds the top building";

  // The top building's piece links to the middle one; breaking it leaves the top unsupported.
  dynamic_link_break(top, 0, true);
  EXPECT_EQ(dynamic_links_active_count(), 1);
  EXPECT_FALSE(top->shape->state->pieces[0].flags & PIECE_STATE_DYNAMIC_LINK);
  EXPECT_EQ(top->shape->state->pieces[0].dynamic_link, PIECE_NONE);
  EXPECT_EQ(building_support_level(top), SUPPORT_LEVEL_UNKNOWN);
  EXPECT_EQ(building_support_level(middle), 1);
  dynamic_links_remove_mover(middle->handle);
  EXPECT_EQ(dynamic_links_used_count(), 0);
}

TEST_F(dynamic_links_test, link_damage_wears_the_strength_then_breaks_the_link) {
  ASSERT_NE(load_grid("cube4", 1, 1, 1), nullptr);
  zvk_mover* a = building("cube4", {0, 0, 0}, 651);
  zvk_mover* b = building("cube4", {0, 1, 0}, 652);
  ASSERT_TRUE(a && b);
  building_anchor_contact(a, 0, nullptr, 0);
  building_anchor_contact(a, 0, b, 0);
  const int link = dynamic_link_find(b->handle, 0);
  ASSERT_TRUE(dynamic_link_live(a, link));
  EXPECT_FALSE(dynamic_link_live(a, link + 1));
  uint16_t mine = 0, other = 0;
  zvk_mover* across = nullptr;
  ASSERT_TRUE(dynamic_link_levels(b, 0, &mine, &other, &across));
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(across, a);
  EXPECT_FALSE(dynamic_link_damage(b, 0, 1000));
  EXPECT_EQ(dynamic_link_get(link)->strength, 3000u);
  EXPECT_TRUE(dynamic_link_damage(b, 0, 3000));
  EXPECT_FALSE(dynamic_link_live(a, link));
  EXPECT_FALSE(dynamic_link_levels(b, 0, &mine, &other, &across));
}

TEST_F(dynamic_links_test, a_building_touching_nothing_becomes_dynamic) {
  ASSERT_NE(load_grid("free", 2, 1, 1), nullptr);
  zvk_mover* m = building("free", {0, 5, 0}, 621);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->mtype, 0);
  ASSERT_TRUE(building_collect_anchors(m));
  EXPECT_EQ(m->mtype, 1);
  EXPECT_EQ(kit_body_motion_type(m->body), KIT_MOTION_DYNAMIC);
  EXPECT_TRUE(building_collect_anchors(m)) << "collected once";
}

TEST_F(dynamic_links_test, saved_links_are_checked_and_restored_once) {
  ASSERT_NE(load_grid("cube2", 1, 1, 1), nullptr);
  zvk_mover* a = building("cube2", {0, 0, 0}, 631);
  zvk_mover* b = building("cube2", {0, 1, 0}, 632);
  ASSERT_TRUE(a && b);
  building_anchor_contact(a, 0, nullptr, 0);
  building_anchor_contact(a, 0, b, 0);
  ASSERT_EQ(dynamic_links_active_count(), 1);
  // The side whose partner has the smaller handle saves the link.
  zvk_mover* saver = a->handle > b->handle ? a : b;
  zvk_mover* other = saver == a ? b : a;
  ASSERT_TRUE(dynamic_links_write(saver));
  ASSERT_TRUE(dynamic_links_write(other));
  uint16_t size = 0;
  const uint8_t* saved = state_block_slot(saver->state_block, STATE_SLOT_LINKS, &size);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(size, DYNAMIC_LINK_RECORD_BYTES);
  EXPECT_EQ(state_block_slot(other->state_block, STATE_SLOT_LINKS, nullptr), nullptr);
  const dynamic_link l = dynamic_link_decode(saved);
  EXPECT_EQ(l.strength, 4000u | DYNAMIC_LINK_RESTORED);
  std::vector<uint8_t> records(saved, saved + size);
  state_block_clear_slot(&saver->state_block, STATE_SLOT_LINKS);
  // A property write while the building holds its shape (a zone that unloads at once) carries them too.
  prop_block written;
  ASSERT_TRUE(saver->serialize_prop_block(&written, false));
  const uint8_t* property = nullptr;
  ASSERT_EQ(prop_block_get_buffer_view(pk_dynamic_links, &written, &property), DYNAMIC_LINK_RECORD_BYTES);
  EXPECT_EQ(std::vector<uint8_t>(property, property + DYNAMIC_LINK_RECORD_BYTES), records);
  state_block_clear_slot(&saver->state_block, STATE_SLOT_LINKS);

  // A restore finds the live record instead of adding one; bad records are skipped.
  dynamic_links_restore(saver, records.data(), 1);
  EXPECT_EQ(dynamic_links_used_count(), 1);
  std::vector<uint8_t> bad(3 * DYNAMIC_LINK_RECORD_BYTES);
  dynamic_link foreign = l, out_of_range = l, missing = l;
  foreign.movers[0] = foreign.movers[1] = 0x12345678;
  (out_of_range.movers[0] == saver->handle ? out_of_range.pieces[0] : out_of_range.pieces[1]) = 7;
  (missing.movers[0] == saver->handle ? missing.movers[1] : missing.movers[0]) = 0x01ff0bad;
  dynamic_link_encode(foreign, bad.data());
  dynamic_link_encode(out_of_range, bad.data() + DYNAMIC_LINK_RECORD_BYTES);
  dynamic_link_encode(missing, bad.data() + 2 * DYNAMIC_LINK_RECORD_BYTES);
  dynamic_links_free_all();
  dynamic_links_restore(saver, bad.data(), 3);
  EXPECT_EQ(dynamic_links_active_count(), 0);
  EXPECT_LE(dynamic_links_used_count(), 1) << "a record whose other side is away stays inactive";
  dynamic_links_free_all();

  // Restored with the mark: activated as saved, the strength kept.
  dynamic_links_restore(saver, records.data(), 1);
  ASSERT_EQ(dynamic_links_active_count(), 1);
  EXPECT_EQ(dynamic_link_get(dynamic_link_find(saver->handle, 0))->strength, 4000u);
  EXPECT_NE(a->shape->state->pieces[0].dynamic_link, PIECE_NONE);
}

TEST_F(dynamic_links_test, an_unanchored_side_that_does_not_save_only_deactivates) {
  ASSERT_NE(load_grid("cube3", 1, 1, 1), nullptr);
  zvk_mover* a = building("cube3", {0, 0, 0}, 641);
  zvk_mover* b = building("cube3", {0, 1, 0}, 642);
  ASSERT_TRUE(a && b);
  building_anchor_contact(a, 0, nullptr, 0);
  building_anchor_contact(a, 0, b, 0);
  const int link = dynamic_link_find(b->handle, 0);
  ASSERT_NE(link, DYNAMIC_LINK_NONE);
  const bool b_saves = dynamic_link_saved_by(*dynamic_link_get(link), b->handle);
  dynamic_link_break(b, 0, false);
  if (b_saves) {
    EXPECT_EQ(dynamic_link_get(link), nullptr) << "the saving side destroys the link";
  } else {
    ASSERT_NE(dynamic_link_get(link), nullptr);
    EXPECT_FALSE(dynamic_link_is_active(link));
    EXPECT_TRUE(dynamic_link_get(link)->strength & DYNAMIC_LINK_RESTORED);
    dynamic_links_frame();
    EXPECT_TRUE(dynamic_link_is_active(link)) << "both sides present: the link pass activates it again";
  }
  // The anchored side always destroys it.
  if (dynamic_link_get(link)) {
    dynamic_link_break(a, 0, false);
    EXPECT_EQ(dynamic_link_get(link), nullptr);
  }
}

// A piece mover's anchor query: resting on a piece of an anchored building it takes a dynamic link
// to that piece; resting on the ground it is held; in the air nothing holds it.
TEST_F(dynamic_links_test, a_piece_mover_links_to_the_building_it_rests_on_or_is_held_by_the_ground) {
  ground();
  ASSERT_NE(load_grid("post", 1, 2, 1), nullptr);  // piece 0 below, piece 1 above
  general_mover_install();
  general_mover_hooks_get().destroy_object = [](object* obj) { object_destroy(obj, &world_main(), false); };
  zone_->state = ZONE_STATE_OBJECTS_CREATED;
  zvk_mover* b = building("post", {0, -0.01f, 0}, 631);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(building_collect_anchors(b));
  ASSERT_TRUE(b->shape->state->pieces[0].flags & PIECE_ANCHORED);
  const int links = dynamic_links_used_count();

  // The upper piece leaves as a mover, at its place on the lower one.
  destroyable_shape_set_piece(b->shape, 1, false);
  general_mover_debris_desc desc;
  desc.building = b;
  desc.piece = 1;
  desc.motion_type = 3;
  general_mover* m = general_mover_create_debris(desc);
  ASSERT_NE(m, nullptr) << thread_scratch_text();
  if (!kit_object_world(m->body)) {
    ASSERT_TRUE(kit_world_add_body(kit_, m->body, false)) << kit_last_error();
  }
  EXPECT_EQ(mover_anchor_query(m), 2);
  EXPECT_EQ(dynamic_links_used_count(), links + 1);
  const dynamic_link* l = dynamic_link_get(dynamic_link_find(b->handle, 0));
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->movers[0] == m->handle || l->movers[1] == m->handle);
  EXPECT_TRUE(m->mover_flags & MOVER_DYNAMIC_LINKS);
  dynamic_links_remove_mover(m->handle);

  // Set down on the ground beside the building: held, no link.
  m->position = {3.0f, -1.01f, 0.0f};
  EXPECT_EQ(mover_anchor_query(m), 1);
  EXPECT_EQ(dynamic_links_used_count(), links);
  // High above everything: free.
  m->position = {3.0f, 20.0f, 0.0f};
  EXPECT_EQ(mover_anchor_query(m), 0);
  object_destroy(m, w_, false);
}

}  // namespace
