#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "destruction/destroyable_base.h"
#include "platform/physics/kit_shape.h"
#include "tests/destruction/chunk_fixture.h"

namespace {

chunk_piece_desc piece(float x, const char* material, vector3 half = {0.5f, 0.5f, 0.5f}) {
  chunk_piece_desc p;
  p.position = {x, half.y, 0.0f};
  p.half_extents = half;
  p.material = material;
  return p;
}

// One destroyable of the given pieces, linked in a row (piece i to i + 1).
chunk_desc row_of(std::vector<chunk_piece_desc> pieces, std::vector<std::string> materials) {
  chunk_desc d;
  d.materials = std::move(materials);
  chunk_destroyable_desc b;
  b.groups.push_back({"g", matrix33()});
  b.pieces = std::move(pieces);
  for (size_t i = 0; i + 1 < b.pieces.size(); ++i)
    b.links.push_back({static_cast<int>(i), static_cast<int>(i + 1), 1.0f});
  d.destroyables.push_back(b);
  return d;
}

TEST_F(chunk_test, base_data_takes_flags_masses_and_strengths_from_the_materials) {
  const chunk_desc d =
      row_of({piece(0.5f, "steel"), piece(1.5f, "steel"), piece(2.5f, "glass"), piece(3.5f, "concrete"),
              piece(4.05f, "concrete", {0.05f, 0.05f, 0.05f}), piece(4.5f, "unobtainium")},
             {"steel", "glass", "concrete", "unobtainium"});
  ASSERT_TRUE(load("base", write(d))) << thread_scratch_text();
  const destroyable_base* b = chunk_find_by_name("base")->destroyables[0];
  // Two indestructible pieces: unbreakable, flag 0x02.
  EXPECT_EQ(b->links[0].strength, DESTROYABLE_UNBREAKABLE);
  EXPECT_EQ(b->links[0].flags, LINK_BOTH_INDESTRUCTIBLE);
  EXPECT_EQ(destroyable_state_link_strength(b, 0), DESTROYABLE_UNBREAKABLE);
  EXPECT_EQ(b->pieces[0].flags & PIECE_INDESTRUCTIBLE, PIECE_INDESTRUCTIBLE);
  // Glass shatters and is not structural; its links to other pieces carry 0x04.
  EXPECT_EQ(b->pieces[2].flags, PIECE_SHATTER | PIECE_SHATTERS | PIECE_NON_STRUCTURAL);
  EXPECT_EQ(b->links[1].flags, LINK_ONE_SHATTERS);
  EXPECT_EQ(b->links[2].flags, LINK_ONE_SHATTERS);
  // Volume times density, except at 0.004 m^3 or less.
  EXPECT_FLOAT_EQ(b->pieces[3].mass, 2400.0f);
  EXPECT_FLOAT_EQ(b->pieces[4].mass, chunk_piece_volume(d.destroyables[0].pieces[4]));
  EXPECT_LE(b->pieces[4].mass, DESTROYABLE_MIN_VOLUME);
  // A material the table lacks: the default.
  EXPECT_EQ(b->pieces[5].material_id, 0);
  EXPECT_EQ(b->piece_shapes[5].material_key, 0u);
  EXPECT_FLOAT_EQ(b->pieces[5].mass, 1000.0f);
  // Steel pieces were flagged indestructible by the link pass, after the structural sum.
  EXPECT_NEAR(b->structural_mass, 2 * 7800.0f + 2400.0f + 0.001f + 1000.0f, 0.01f);
}

TEST(destroyable_link_strength, follows_area_and_the_weaker_material) {
  materials_tables saved = materials_main();
  materials_tables& t = materials_main();
  t.materials = chunk_test_materials();
  t.material_count = 4;
  t.default_material_id = 0;
  t.default_material = &t.materials[0];
  struct row {
    float area;
    uint8_t a, b;
    int32_t strength;
  } rows[] = {
      {1.0f, 1, 1, 4000},                     // n 256, m 4000
      {0.5f, 1, 0, 500},                      // n 128, m 1000
      {2.0f, 3, 1, 1000},                     // n 512, m 500
      {0.001f, 0, 0, 3},                      // n at least 1
      {0.0f, 1, 1, 15},                       // n 1, m 4000: 4000 x 256 >> 16
      {1.0f, 200, 1, 1000},                   // an unknown id is the default
      {1.0f, 2, 1, 4000},                     // one indestructible piece: the formula
      {1.0f, 2, 2, DESTROYABLE_UNBREAKABLE},  // both
      {NAN, 1, 1, 15},
  };
  for (const row& r : rows) {
    destroyable_piece a, b;
    EXPECT_EQ(destroyable_link_strength(r.a, r.b, &a, &b, r.area), r.strength) << r.area << " " << int{r.a};
  }
  materials_main() = saved;
}

TEST_F(chunk_test, convex_pieces_get_a_translate_wrapper_in_an_upright_group_else_a_transform) {
  chunk_desc d;
  d.materials = {"concrete"};
  chunk_destroyable_desc b;
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  b.groups.push_back({"upright", matrix33()});
  b.groups.push_back({"turned", matrix33{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}});
  for (int g = 0; g < 2; ++g) {
    chunk_piece_desc p;
    p.position = {3.0f * g, 0, 0};
    p.points = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0, 0, 0.5f}, {0, 1, 0}};
    p.group = g;
    p.material = "concrete";
    b.pieces.push_back(p);
  }
  d.destroyables.push_back(b);
  ASSERT_TRUE(load("wrappers", write(d))) << thread_scratch_text();
  const destroyable_base* base = chunk_find_by_name("wrappers")->destroyables[0];
  EXPECT_EQ(kit_shape_type(base->piece_shapes[0].child), KIT_SHAPE_TRANSLATE);
  EXPECT_EQ(kit_shape_type(base->piece_shapes[1].child), KIT_SHAPE_TRANSFORM);
  EXPECT_EQ(kit_shape_wrapper_transform(base->piece_shapes[1].child).translation.x, 3.0f);
}

TEST(destroyable_contact_area, overlap_face_or_outline_along_the_centres) {
  struct row {
    bbox a, b;
    float area;
  } rows[] = {
      {{{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}}, 1.0f},        // touching faces
      {{{0, 0, 0}, {1, 2, 1}}, {{0.5f, 0, 0}, {2, 2, 1}}, 2.0f},     // overlap 0.5 x 2 x 1
      {{{0, 0, 0}, {1, 1, 1}}, {{1.1f, 0, 0}, {2.1f, 1, 1}}, 1.0f},  // a gap along x
      // Offset: the centres line up along the direction, so the whole outline (1.6 / 1.208 by 1).
      {{{0, 0, 0}, {1, 1, 1}}, {{1.1f, 0.5f, 0}, {2.1f, 1.5f, 1}}, 1.3245f},
      {{{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}, 0.0f},  // no extent
  };
  for (const row& r : rows) EXPECT_NEAR(destroyable_piece_contact_area(r.a, r.b), r.area, 0.1f);
}

}  // namespace
