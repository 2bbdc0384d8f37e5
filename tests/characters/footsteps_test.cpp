// The footstep table: sets and their foley sounds, the first definition of a material filling
// every shape type and later ones refining single shape types, the fallback to the default
// material, the shape-type names, refused set names and the character table's reference.
#include "characters/footsteps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/ai_services.h"
#include "characters/character_services.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "world/materials.h"

namespace {

// The order must match the constants below, since SetUp puts name i into material row i.
constexpr const char* MATERIAL_NAMES[] = {"default", "concrete", "metal"};
constexpr int MATERIAL_DEFAULT = 0, MATERIAL_CONCRETE = 1, MATERIAL_METAL = 2;

// Effect names are their number: "e7" is effect 7.
int effect_number(const char* name) { return name && name[0] == 'e' ? atoi(name + 1) : -1; }
// Foley names work the same way with an "f": "f13" is 13. Null, an empty name or another first
// letter gives -1, so "unknown" is not found.
int foley_number(const char* name) { return name && name[0] == 'f' ? atoi(name + 1) : -1; }

// Swaps the global material table for three rows and the effect and foley lookups for the number
// parsers above, so a test can read off from a result which element it came from.
class footsteps_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // A copy of the whole table by value; TearDown writes it back. The reference on the next line
    // is to the global itself, so the assignments below take effect there.
    saved_ = materials_main();
    materials_tables& t = materials_main();
    for (int i = 0; i < 3; ++i) {
      // The fresh value zeroes the name, and copying at most size minus one characters keeps the
      // final zero.
      materials_[i] = destruction_material();
      strncpy(materials_[i].name, MATERIAL_NAMES[i], sizeof materials_[i].name - 1);
      // The checksum has to belong to the same name, for lookups that go by checksum.
      materials_[i].name_crc = name_crc(MATERIAL_NAMES[i]);
    }
    t.materials = materials_;
    t.material_count = 3;
    // The default is given both as an index and as a pointer; both must mean row 0.
    t.default_material_id = MATERIAL_DEFAULT;
    t.default_material = &materials_[0];
    character_services_get().effect_find_index = effect_number;
    audio_services_get().foley_find = foley_number;
  }
  void TearDown() override {
    // The sets go first, while the fixture's pool and materials are still there.
    footsteps_clear();
    materials_main() = saved_;
    character_services_reset();
    character_ai_services_reset();
    audio_services_reset();
    multiplayer_services_reset();
    script_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    character_world_state_services_reset();
  }

  // Reads a table of the given "Footsteps" elements; false when the read fails.
  bool read(const std::string& sets, int* refused = nullptr) {
    const std::string text = "<root><Table>" + sets + "</Table></root>";
    xml_node* parsed = xtbl_open_text(text.c_str());
    if (!parsed) return false;
    // The result is kept until the parsed text is closed, so the tree is released whether or not
    // the read succeeds. Sets are read into pool_.
    const bool ok = footsteps_read(parsed, "test footsteps", &pool_, refused);
    xtbl_close(parsed);
    return ok;
  }

  // The four effects go in the order left walking, left running, right walking, right running. An
  // empty string still writes its element, which is not the same case as leaving the element out.
  static std::string step(const char* material, const char* shape, const char* lw, const char* lr, const char* rw,
                          const char* rr) {
    return std::string("<FootstepDefinition><FootstepMaterial>") + material + "</FootstepMaterial><FootstepShapeType>" +
           shape + "</FootstepShapeType><LeftFootstepWalking>" + lw + "</LeftFootstepWalking><LeftFootstepRunning>" +
           lr + "</LeftFootstepRunning><RightFootstepWalking>" + rw + "</RightFootstepWalking><RightFootstepRunning>" +
           rr + "</RightFootstepRunning></FootstepDefinition>";
  }
  // The last two arguments are the jump effect and the landing effect.
  static std::string jump(const char* material, const char* shape, const char* j, const char* l) {
    return std::string("<JumpDefinition><JumpMaterial>") + material + "</JumpMaterial><JumpShapeType>" + shape +
           "</JumpShapeType><JumpDefault>" + j + "</JumpDefault><LandDefault>" + l + "</LandDefault></JumpDefinition>";
  }
  // The foley elements sit directly under the set, between its name and the controls. Both control
  // elements are written even when empty.
  static std::string set(const char* name, const std::string& steps, const std::string& jumps = "",
                         const std::string& foley = "") {
    return std::string("<Footsteps><Name>") + name + "</Name>" + foley + "<FootstepsControl>" + steps +
           "</FootstepsControl><JumpControl>" + jumps + "</JumpControl></Footsteps>";
  }

  // 65536 bytes, ample for the sets of one test; the test of a full pool brings its own.
  alignas(16) uint8_t buffer_[1 << 16];
  mempool pool_{buffer_, sizeof buffer_, "footsteps test", 8};
  destruction_material materials_[3];
  materials_tables saved_;
};

TEST_F(footsteps_test, the_first_definition_of_a_material_fills_every_shape_type) {
  // Only "Pole", shape type 2, is defined, yet the loop expects its effects for every shape type.
  // Four different numbers show up any mix-up of foot and gait.
  ASSERT_TRUE(read(set("boots", step("concrete", "Pole", "e1", "e2", "e3", "e4"))));
  // Asking for "BOOTS" also checks that set names are found regardless of case.
  const footstep_set* s = footstep_set_find("BOOTS");
  ASSERT_NE(s, nullptr);
  for (int shape = 0; shape < FOOTSTEP_SHAPE_TYPES; ++shape) {
    EXPECT_EQ(footstep_step_effect(s, MATERIAL_CONCRETE, FOOTSTEP_LEFT, shape, FOOTSTEP_WALKING), 1) << shape;
    EXPECT_EQ(footstep_step_effect(s, MATERIAL_CONCRETE, FOOTSTEP_LEFT, shape, FOOTSTEP_RUNNING), 2) << shape;
    EXPECT_EQ(footstep_step_effect(s, MATERIAL_CONCRETE, FOOTSTEP_RIGHT, shape, FOOTSTEP_WALKING), 3) << shape;
    EXPECT_EQ(footstep_step_effect(s, MATERIAL_CONCRETE, FOOTSTEP_RIGHT, shape, FOOTSTEP_RUNNING), 4) << shape;
  }
}

TEST_F(footsteps_test, a_later_definition_changes_only_its_own_shape_type) {
  // "Pole" comes first and fills all shape types with 1 to 4. "Solid" then refines shape type 0 to
  // 11, 13 and 14, while its empty left running effect leaves the 2 in place.
  ASSERT_TRUE(read(set(
      "boots", step("concrete", "Pole", "e1", "e2", "e3", "e4") + step("concrete", "Solid", "e11", "", "e13", "e14"))));
  const footstep_set* s = footstep_set_find("boots");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(footstep_step_effect(s, MATERIAL_CONCRETE, FOOTSTEP_LEFT, 0, FOOTSTEP_WALKING), 11);
  EXPECT_EQ(footstep_step_effect(s, MATERIAL_CONCRETE, FOOTSTEP_LEFT, 0, FOOTSTEP_RUNNING), 2) << "an empty effect";
  EXPECT_EQ(footstep_step_effect(s, MATERIAL_CONCRETE, FOOTSTEP_RIGHT, 0, FOOTSTEP_RUNNING), 14);
  // The other shape types must still hold the values of the first definition.
  for (int shape = 1; shape < FOOTSTEP_SHAPE_TYPES; ++shape) {
    EXPECT_EQ(footstep_step_effect(s, MATERIAL_CONCRETE, FOOTSTEP_LEFT, shape, FOOTSTEP_WALKING), 1) << shape;
    EXPECT_EQ(footstep_step_effect(s, MATERIAL_CONCRETE, FOOTSTEP_RIGHT, shape, FOOTSTEP_RUNNING), 4) << shape;
  }
}

TEST_F(footsteps_test, a_material_without_definitions_falls_back_to_the_default_material) {
  ASSERT_TRUE(
      read(set("boots", step("default", "Solid", "e5", "", "", "") + step("concrete", "Solid", "", "e6", "", ""),
               jump("default", "Solid", "e7", "e8"))));
  const footstep_set* s = footstep_set_find("boots");
  ASSERT_NE(s, nullptr);
  // Metal has no definition, so the lookup moves to the default material. That was defined for
  // "Solid" only, but as its first definition it filled shape type 2 as well.
  EXPECT_EQ(footstep_step_effect(s, MATERIAL_METAL, FOOTSTEP_LEFT, 2, FOOTSTEP_WALKING), 5) << "metal has no table";
  EXPECT_EQ(footstep_step_effect(s, MATERIAL_CONCRETE, FOOTSTEP_LEFT, 0, FOOTSTEP_WALKING), 5)
      << "concrete's empty slot";
  // Fallback works slot by slot: concrete has its own running effect and uses it, though its
  // walking slot falls back.
  EXPECT_EQ(footstep_step_effect(s, MATERIAL_CONCRETE, FOOTSTEP_LEFT, 0, FOOTSTEP_RUNNING), 6);
  EXPECT_EQ(footstep_step_effect(s, MATERIAL_DEFAULT, FOOTSTEP_LEFT, 0, FOOTSTEP_RUNNING), -1)
      << "the default material has no further fallback";
  // Jump tables follow the same rules: the "Solid" definition of the default material answers for
  // metal at shape type 3.
  EXPECT_EQ(footstep_jump_effect(s, MATERIAL_METAL, 3, FOOTSTEP_JUMP), 7);
  EXPECT_EQ(footstep_jump_effect(s, MATERIAL_METAL, 3, FOOTSTEP_LAND), 8);
  // There are three materials, so 200 is no valid row; it is treated like a material without
  // definitions.
  EXPECT_EQ(footstep_step_effect(s, 200, FOOTSTEP_LEFT, 0, FOOTSTEP_WALKING), 5) << "a row past the materials";
  EXPECT_EQ(footstep_step_effect(nullptr, MATERIAL_DEFAULT, 0, 0, 0), -1);
  // Feet are 0 and 1, so 2 gives no effect.
  EXPECT_EQ(footstep_step_effect(s, MATERIAL_DEFAULT, 2, 0, 0), -1) << "a foot out of range";
}

TEST_F(footsteps_test, shape_type_names_and_unknown_materials) {
  struct shape_case {
    const char* text;
    int shape;
  };
  // Case does not matter, and both an unknown name and an empty one count as "Solid", 0.
  const shape_case cases[] = {{"Solid", 0},   {"sheet", 1}, {"POLE", 2}, {"Fence", 3},
                              {"Catwalk", 4}, {"Ramp", 0},  {"", 0}};
  for (const shape_case& c : cases) EXPECT_EQ(footstep_shape_type(c.text), c.shape) << c.text;
  EXPECT_EQ(footstep_shape_type(nullptr), 0);
  // A definition with an unknown shape type refines "Solid"; one of an unknown material is skipped.
  ASSERT_TRUE(read(set("boots", step("metal", "Pole", "e1", "", "", "") + step("metal", "Ramp", "e9", "", "", "") +
                                    step("marble", "Solid", "e4", "", "", ""))));
  const footstep_set* s = footstep_set_find("boots");
  ASSERT_NE(s, nullptr);
  // "Pole" fills every metal slot with 1; "Ramp" is unknown, so it lands on shape type 0 and puts
  // 9 there, leaving 2 at 1.
  EXPECT_EQ(footstep_step_effect(s, MATERIAL_METAL, FOOTSTEP_LEFT, 0, FOOTSTEP_WALKING), 9);
  EXPECT_EQ(footstep_step_effect(s, MATERIAL_METAL, FOOTSTEP_LEFT, 2, FOOTSTEP_WALKING), 1);
  // The "marble" effect must not end up in the default material, which has no definition here.
  EXPECT_EQ(footstep_step_effect(s, MATERIAL_DEFAULT, FOOTSTEP_LEFT, 0, FOOTSTEP_WALKING), -1);
}

TEST_F(footsteps_test, foley_sounds_are_read_when_given) {
  // Covers four cases: a known foley, a missing element, an unknown name and an empty element. The
  // last three all give -1.
  ASSERT_TRUE(read(set("boots", "", "", "<Walk>f10</Walk><Run>f11</Run><Land>f13</Land>") +
                   set("sandals", "", "", "<Walk>unknown</Walk><Run></Run>")));
  ASSERT_EQ(footstep_set_count(), 2);
  // Index 0 is the first set of the text, so sets keep their reading order.
  const footstep_set* boots = footstep_set_at(0);
  EXPECT_EQ(boots->walk_foley, 10);
  EXPECT_EQ(boots->run_foley, 11);
  EXPECT_EQ(boots->jump_foley, -1) << "no \"Jump\" element";
  EXPECT_EQ(boots->land_foley, 13);
  const footstep_set* sandals = footstep_set_at(1);
  EXPECT_EQ(sandals->walk_foley, -1) << "an unknown foley";
  EXPECT_EQ(sandals->run_foley, -1) << "an empty element";
}

TEST_F(footsteps_test, a_set_name_of_twenty_characters_or_more_is_refused) {
  int refused = 0;
  // The names have 19 and 20 characters. The longer one is skipped and counted, yet the read
  // succeeds and goes on to "next", which is why two sets remain.
  ASSERT_TRUE(read(set("abcdefghijklmnopqrs", step("metal", "Solid", "e1", "", "", "")) +
                       set("abcdefghijklmnopqrst", step("metal", "Solid", "e2", "", "", "")) + set("next", ""),
                   &refused));
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(footstep_set_count(), 2);
  EXPECT_NE(footstep_set_find("abcdefghijklmnopqrs"), nullptr) << "19 characters fit";
  EXPECT_EQ(footstep_set_find("abcdefghijklmnopqrst"), nullptr);
  EXPECT_NE(footstep_set_find("next"), nullptr);
}

TEST_F(footsteps_test, a_missing_effect_element_gives_none_and_a_message) {
  // Written by hand because step always writes all four elements, and here three of them must be
  // absent.
  const std::string partial =
      "<FootstepDefinition><FootstepMaterial>metal</FootstepMaterial><FootstepShapeType>Solid</FootstepShapeType>"
      "<LeftFootstepWalking>e3</LeftFootstepWalking></FootstepDefinition>";
  // A missing element does not fail the read; it leaves the slot at -1 and a message.
  ASSERT_TRUE(read(set("boots", partial)));
  const footstep_set* s = footstep_set_find("boots");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(footstep_step_effect(s, MATERIAL_METAL, FOOTSTEP_LEFT, 0, FOOTSTEP_WALKING), 3);
  EXPECT_EQ(footstep_step_effect(s, MATERIAL_METAL, FOOTSTEP_RIGHT, 0, FOOTSTEP_RUNNING), -1);
  EXPECT_NE(strstr(thread_scratch_text(), "Unrecognized effect version \"RightFootstepRunning\""), nullptr)
      << thread_scratch_text();
}

TEST_F(footsteps_test, a_pool_without_room_fails_the_read) {
  // 64 bytes cannot hold the two sets. The buffer is static so that it still exists when TearDown
  // calls footsteps_clear after this body has returned.
  alignas(16) static uint8_t small[64];
  mempool tiny(small, sizeof small, "tiny", 8);
  const std::string text = "<root><Table>" + set("boots", "") + set("sandals", "") + "</Table></root>";
  // Parses by itself because the fixture's read would use the large pool_.
  xml_node* parsed = xtbl_open_text(text.c_str());
  ASSERT_NE(parsed, nullptr);
  // Running out of room has to come back as false; the parsed text is still the caller's to close.
  EXPECT_FALSE(footsteps_read(parsed, "test", &tiny));
  xtbl_close(parsed);
}

}  // namespace
