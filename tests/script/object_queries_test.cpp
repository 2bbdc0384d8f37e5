// The queries over world objects, run through their registered descriptors with parsed arguments:
// the player's horizontal radius, the story character found by its name's checksum, and a
// vehicle's functional test over its physics body (upright, or moving on faster than 1 m/s).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/mempool.h"
#include "base/message.h"
#include "base/xml.h"
#include "physics/physics_membership.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "script/script_arguments.h"
#include "script/script_nodes.h"
#include "script/script_story_characters.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/characters/damage_fixture.h"

namespace {

// The damage fixture's rows and one of the story characters' names.
std::string table_with_story_character() {
  std::string text = damage_testing::TABLE_TEXT;
  const std::string zor =
      "<Character><Name>Zor</Name><Model><Filename>z.cmesh_pc</Filename></Model><Rig><Filename>g</Filename></Rig>"
      "<Anim_Set>demo_human</Anim_Set><Team>VIZ</Team><max_hit_points>100</max_hit_points><knock_down_hits>1</"
      "knock_down_hits><Flags></Flags><Sex>Male</Sex><Inventory></Inventory></Character>";
  // Puts the row in front of the first closing table tag, after the rows already there. The tag
  // must be present: find would otherwise give npos, and insert throws on that.
  text.insert(text.find("</Table>"), zor);
  return text;
}

// Swaps in a character table that includes Zor, and keeps a list of the nodes and bodies the tests
// make so that TearDown can give them back.
class object_queries : public damage_testing::damage_world_test {
 protected:
  // Runs once before the first test of the suite, as the vehicle bodies need a physics world to be
  // created in.
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }

  void SetUp() override {
    damage_world_test::SetUp();
    character_tables_clear();
    const xml_node* parsed = xtbl_open_text(table_with_story_character().c_str());
    ASSERT_NE(parsed, nullptr);
    ASSERT_TRUE(character_table_read(parsed, "test", &table_pool_, true, nullptr)) << thread_scratch_text();
    // Closed only after character_table_read is done with it. The rows are read with table_pool_,
    // which lives as long as the test.
    xtbl_close(parsed);
    script_story_characters_clear();
  }
  void TearDown() override {
    player_set_local(nullptr);
    for (script_node* node : nodes_) node->release();
    for (const auto& [v, body] : bodies_) {
      // The vehicle gives up its handle before the body is released, so it never holds one to a
      // released body. The base fixture is torn down after that.
      object_set_body(v, BODY_NONE);
      physkit_rigid_body_release(body);
    }
    physics_entity_remove_flush();
    script_story_characters_clear();
    damage_world_test::TearDown();
  }

  // The value of a "<function>" element's text, asked once.
  script_node* function(const std::string& text) {
    const xml_node* root = xml_parse_text(text.c_str(), &xml_);
    // Text that does not parse as XML and an argument the script code refuses both end as null.
    // That is recorded as a failure and still returned, so callers assert on it before use.
    script_node* node = root ? script_parse_argument(root, nullptr) : nullptr;
    EXPECT_NE(node, nullptr) << text << ": " << thread_scratch_text();
    if (node) nodes_.push_back(node);
    return node;
  }
  static std::string object(uint32_t handle) {
    char text[32];
    // Hexadecimal without a prefix, as the parser expects. The longest text takes 8 digits, 17
    // characters of tags and the terminator, 26 of the 32 bytes.
    std::snprintf(text, sizeof text, "<object>%x</object>", handle);
    return text;
  }
  static std::string number(float value) { return "<number>" + std::to_string(value) + "</number>"; }

  // A bare car with a dynamic box body of its own at the origin.
  vehicle* car_with_body() {
    vehicle* v = bare_vehicle_testing::bare_car_create(w_, zone_, origin_);
    if (!v) return nullptr;
    physkit_body_create_info ci;
    // The defaults go in first; the assignments below replace only what matters for a car.
    physkit_body_init_defaults(&ci);
    ci.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    ci.box_size = vector3{2.0f, 1.5f, 4.0f};
    ci.position = v->position;
    ci.motion_type = KIT_MOTION_DYNAMIC;
    ci.mass = 1000.0f;
    ci.filter_info = COLLISION_INFO_VEHICLE;
    const body_handle body = physkit_rigid_body_create(ci);
    EXPECT_NE(body, BODY_NONE) << thread_scratch_text();
    object_set_body(v, body);
    bodies_.push_back({v, body});
    return v;
  }

  fixed_mempool<1 << 14> xml_{"object queries xml"};
  // Declared before table_pool_, which is built over it: members are made in this order and
  // destroyed in reverse.
  alignas(16) uint8_t table_buffer_[1 << 14];
  mempool table_pool_{table_buffer_, sizeof table_buffer_, "object queries table", 8};
  std::vector<script_node*> nodes_;
  std::vector<std::pair<vehicle*, body_handle>> bodies_;
};

// The offset (6, 0, 8) lies exactly 10 m away, since 36 + 64 = 100: outside a radius of 10 but
// inside 10.5. For (9, 50, 0) only the 9 counts; with the height it would be about 50.8 and fail.
TEST_F(object_queries, player_in_radius_measures_over_the_ground_alone) {
  player* p = make_player();
  ASSERT_NE(p, nullptr);
  player_set_local(p);
  const struct {
    vector3 offset;
    float radius;
    bool inside;
  } cases[] = {
      {{9.0f, 50.0f, 0.0f}, 10.0f, true},                                       // 50 m above does not count
      {{0.0f, -30.0f, 9.9f}, 10.0f, true}, {{6.0f, 0.0f, 8.0f}, 10.0f, false},  // exactly the radius is not below it
      {{6.0f, 0.0f, 8.0f}, 10.5f, true},   {{9.0f, 0.0f, 0.0f}, 8.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset.x << " " << c.offset.y << " " << c.offset.z << " r " << c.radius);
    // Characters of earlier cases stay in the world. They do not disturb the result, because each
    // query names its own character by handle.
    npc* n = make_npc(c.offset);
    ASSERT_NE(n, nullptr);
    script_node* f = function("<function>player_in_radius" + object(n->handle) + number(c.radius) + "</function>");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->value_as_flag(), c.inside);
  }
}

TEST_F(object_queries, get_npc_by_name_finds_the_character_whose_type_name_has_the_names_checksum) {
  npc* guard = make_npc({2.0f, 0.0f, 0.0f}, "guard");
  npc* zor = make_npc({4.0f, 0.0f, 0.0f}, "Zor");
  ASSERT_NE(guard, nullptr);
  ASSERT_NE(zor, nullptr);
  ASSERT_NE(zor->info, nullptr);
  script_story_characters_refresh();
  const struct {
    const char* name;
    uint32_t handle;
  } cases[] = {
      {"Zor", zor->handle},
      {"ZOR", zor->handle},     // the checksum takes no case
      {"Vodivo", 0xffffffffu},  // a story character no human holds
      {"guard", 0xffffffffu},   // a character, but not a story character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The name is part of the parsed text, so each case needs a node of its own.
    script_node* f = function(std::string("<function>get_npc_by_name<string>") + c.name + "</string></function>");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->value_as_handle(), c.handle);
  }
}

TEST_F(object_queries, vehicle_is_functional_holds_for_an_overturned_car_only_while_it_moves_on) {
  vehicle* v = car_with_body();
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v->body, BODY_NONE);
  // Parsed once and asked again in every case, so the answer has to come from the vehicle's state
  // at the time of asking.
  script_node* f = function("<function>vehicle_is_functional" + object(v->handle) + "</function>");
  ASSERT_NE(f, nullptr);
  const matrix33 upright{};
  // Half a turn about the z axis: x and y are negated while z stays, so forward is the same as for
  // the upright car.
  const matrix33 upside_down{{-1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  const struct {
    const char* name;
    const matrix33* orientation;
    float forward_speed;
    uint64_t flags;
    bool functional;
  } cases[] = {
      {"upright at rest", &upright, 0.0f, 0, true},
      {"upside down at 2 m/s", &upside_down, 2.0f, 0, true},
      {"upside down at rest", &upside_down, 0.0f, 0, false},
      {"upside down at 1 m/s", &upside_down, 1.0f, 0, false},
      {"upside down backing at 2 m/s", &upside_down, -2.0f, 0, false},
      {"upright and burning", &upright, 0.0f, VEH_F_ON_FIRE, false},
      {"upright and dead", &upright, 0.0f, VEH_F_DESTROYED, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the whole flag word, so the burning case does not carry over into the dead one.
    v->veh_flags = c.flags;
    v->orientation = *c.orientation;
    // The vehicle and its body each hold an orientation; both are set so that they agree whichever
    // one is read.
    physkit_body_set_transform(v->body, v->position, *c.orientation);
    // The speed is signed along forward. Overturned, the car passes at 2, but not at exactly 1 and
    // not at -2, where it moves just as fast but backwards.
    physkit_body_set_linear_velocity(v->body, c.orientation->forward * c.forward_speed);
    EXPECT_EQ(f->value_as_flag(), c.functional);
  }
}

}  // namespace
