// Salvage: the table's materials, entries and values, the pieces spawned from it, their clean-up
// after three minutes of game clock and the rule that allows spawning.
#include "weapons/salvage.h"

#include <set>
#include <string>

#include "app/match_state.h"
#include "app/table_check.h"
#include "app/tweak_switches.h"
#include "base/clock.h"
#include "base/message.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "camera/camera_modes.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "services/activity_services.h"
#include "services/script_services.h"
#include "tests/app/table_fixture.h"
#include "tests/world/world_fixture.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "world/script_event_ids.h"

namespace {

std::string item_row(const std::string& name) {
  return "<Item><Name>" + name + "</Name><streaming_category>environmental</streaming_category></Item>";
}

// Builds one material row, with `items` as a comma-separated list that becomes one Item_3d element
// per name. An empty `items` gives an empty Item_list, which differs from the row without any list
// in the refusal test.
std::string material(const std::string& name, const std::string& value, const std::string& items) {
  std::string list;
  // For "scrap_a,scrap_b" the first pass takes characters 0 to 6 and moves on to 8, just past the
  // comma; the second finds no further comma and takes the rest.
  for (size_t at = 0; at < items.size(); at = items.find(',', at) + 1) {
    const size_t end = items.find(',', at);
    list += "<Item_3d>" + items.substr(at, end == std::string::npos ? std::string::npos : end - at) + "</Item_3d>";
    // Needed to end the loop: npos + 1 wraps to 0, so the step would start again at the first
    // name.
    if (end == std::string::npos) break;
  }
  return "<Material><Name>" + name + "</Name><Value>" + value + "</Value><Item_list>" + list +
         "</Item_list></Material>";
}

// False means either that the text did not parse or that the reader refused it. The parsed tree is
// closed in both outcomes of the read, so nothing may keep pointers into it.
bool salvage_read(const std::string& materials) {
  xml_node* parsed = xtbl_open_text(table_test::table_text(materials).c_str());
  if (!parsed) return false;
  const bool ok = salvage_table_read(parsed, "salvage test");
  xtbl_close(parsed);
  return ok;
}

// Plugged into an activity_services hook to make that one condition hold.
bool yes() { return true; }

class salvage_test : public world_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }

  void SetUp() override {
    world_test::SetUp();
    // Salvage entries refer to item rows, so the item table has to be filled before a test reads
    // any materials.
    item_table_main_clear();
    xml_node* parsed = xtbl_open_text(
        table_test::table_text(item_row("scrap_a") + item_row("scrap_b") + item_row("scrap_c") + item_row("rock"))
            .c_str());
    ASSERT_NE(parsed, nullptr);
    table_problems problems{"item table", "test"};
    ASSERT_TRUE(item_table_read(const_cast<item_table&>(item_table_main()), parsed, ITEM_LOAD_BASE, problems));
    xtbl_close(parsed);
    zone("terr_07_07");  // holds the spawning point (-10, 2, 10)
    salvage_table_reset();
    activity_services_reset();
    salvage_pieces_forget();
  }

  // Entries point at item rows, so the salvage table is reset before the item table is cleared.
  // The physics flush follows the world's tear-down to take in removals requested there.
  void TearDown() override {
    salvage_pieces_forget();
    world_test::TearDown();
    physics_entity_remove_flush();
    salvage_table_reset();
    activity_services_reset();
    item_table_main_clear();
  }
};

// `first` and `last` are inclusive indices into one shared entry list: metal holds 0 to 2 and ore
// starts at 3. A material without entries has `first` at -1, and index 3 is already past the last
// material.
TEST_F(salvage_test, materials_keep_their_entries_in_file_order_and_their_values) {
  ASSERT_TRUE(salvage_read(material("metal", "-5", "scrap_a,scrap_b,scrap_c") + material("Ore", "12", "rock")));
  EXPECT_EQ(salvage_material_at(0)->value, -5) << "a leading minus is honoured";
  EXPECT_EQ(salvage_material_at(0)->first, 0);
  EXPECT_EQ(salvage_material_at(0)->last, 2);
  EXPECT_EQ(salvage_material_at(1)->first, 3) << "ore follows metal directly";
  EXPECT_EQ(salvage_material_at(1)->value, 12);
  EXPECT_EQ(salvage_material_at(2)->first, -1) << "chemical has no entries";
  EXPECT_EQ(salvage_entry_at(3)->row, item_info_find("rock"));
  EXPECT_EQ(salvage_material_at(3), nullptr);
}

TEST_F(salvage_test, unknown_materials_and_entries_past_the_32nd_are_refused_with_a_message) {
  std::string many = "scrap_a";
  // One name is there already and the loop adds SALVAGE_ENTRIES_MAX + 2 more, so the list runs
  // three past the limit: 35 names for a limit of 32.
  for (int i = 1; i < SALVAGE_ENTRIES_MAX + 3; ++i) many += ",scrap_a";
  const struct {
    const char* what;
    std::string table;
    int entries;
  } cases[] = {
      {"an unknown material", material("gold", "5", "scrap_a") + material("ore", "1", "rock"), 1},
      {"too many entries", material("metal", "1", many), SALVAGE_ENTRIES_MAX},
      {"no item list", "<Material><Name>ore</Name><Value>1</Value></Material>", 0},
  };
  // A refusal does not undo the rest of the read: after the unknown gold, ore's single entry is
  // still stored, and an overlong list keeps its first SALVAGE_ENTRIES_MAX. The reset makes each
  // count belong to its own case.
  for (const auto& c : cases) {
    salvage_table_reset();
    msg_clear();
    EXPECT_FALSE(salvage_read(c.table)) << c.what;
    EXPECT_NE(std::string(thread_scratch_text()).find("salvage test"), std::string::npos) << c.what;
    EXPECT_EQ(salvage_entry_count(), c.entries) << c.what;
    // Entries that were kept must belong to a known material, even when the read as a whole
    // failed.
    for (int i = 0; i < salvage_entry_count(); ++i) EXPECT_GE(salvage_entry_at(i)->material, 0) << c.what;
  }
}

TEST_F(salvage_test, repeated_spawns_pick_every_row_and_pieces_go_after_three_minutes) {
  ASSERT_TRUE(salvage_read(material("metal", "10", "scrap_a,scrap_b,scrap_c")));
  // The fixed seed makes the 40 draws repeatable. With three equally likely rows, missing one
  // would have a chance of about 3 * (2/3)^40, under one in a million.
  random_seed(11);
  std::set<const item_info*> seen;
  item* first = nullptr;
  for (int i = 0; i < 40; ++i) {
    item* piece = salvage_spawn_piece(0, {-10.0f, 2.0f, 10.0f}, matrix33());
    ASSERT_NE(piece, nullptr) << message();
    if (!first) first = piece;
    seen.insert(piece->info);
    EXPECT_EQ(piece->collision_filter, SALVAGE_COLLISION_FILTER);
    EXPECT_EQ(piece->salvage_material, 0);
  }
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(salvage_spawn_piece(1, {}, matrix33()), nullptr) << "ore has no entries";
  EXPECT_EQ(salvage_spawn_piece(-1, {}, matrix33()), nullptr);

  // The handle is kept because the item itself gets deleted; looking up the handle then gives
  // null, where the old pointer would dangle.
  const object_handle handle = first->handle;
  // The clock takes microseconds, hence the factor 1000: 180000 ms less 1000 ms is 179000000 us.
  game_clock_advance(int64_t{SALVAGE_LIFETIME_MS - 1000} * 1000, 0);
  salvage_pieces_expire();
  // Deletion is carried out by the pending pass, so the handle is checked after it and not
  // straight after the expiry.
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_NE(object_from_handle(handle), nullptr) << "still lying after 179 s";
  // This brings the age to exactly the lifetime, so the limit is inclusive: a piece goes at 180 s,
  // not after it.
  game_clock_advance(int64_t{1000} * 1000, 0);
  salvage_pieces_expire();
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(object_from_handle(handle), nullptr) << "removed at 180 s";
}

TEST_F(salvage_test, spawning_is_refused_in_a_match_the_party_mode_the_satellite_camera_and_by_the_switch) {
  // The baseline: with nothing set, spawning is allowed. Each condition below is then set alone
  // and undone before the next, so a refusal has a single cause.
  EXPECT_TRUE(salvage_spawning_allowed());
  const struct {
    const char* what;
    // A pointer to a data member that is itself a function pointer, which lets the loop replace a
    // different hook on each pass.
    bool (*activity_services::*hook)();
  } hooks[] = {{"activity", &activity_services::activity_suppresses},
               {"vehicle rail", &activity_services::vehicle_rail_riding}};
  for (const auto& h : hooks) {
    activity_services_get().*h.hook = yes;
    EXPECT_FALSE(salvage_spawning_allowed()) << h.what;
    activity_services_reset();
  }
  g_multi_match.network_mode = 1;
  EXPECT_FALSE(salvage_spawning_allowed()) << "match";
  g_multi_match.network_mode = 0;
  g_multi_match.party = 1;
  EXPECT_FALSE(salvage_spawning_allowed()) << "party mode";
  g_multi_match.party = 0;
  ASSERT_TRUE(camera_mode_push(CAMERA_MODE_SATELLITE));
  EXPECT_FALSE(salvage_spawning_allowed()) << "satellite camera";
  camera_mode_pop(CAMERA_MODE_SATELLITE);
  ASSERT_TRUE(named_switch_set(named_game_switches(), "Disable_salvage", true));
  EXPECT_FALSE(salvage_spawning_allowed()) << "Disable_salvage";
  named_switch_set(named_game_switches(), "Disable_salvage", false);
  // Allowed again, which shows that the conditions above were fully undone.
  EXPECT_TRUE(salvage_spawning_allowed());
}

// A breaking building throws out a piece of metal (material 0) from the piece object, pushed by
// the impulse; a missing piece object throws nothing.
int g_spawned = 0;
// The world's item other than `source` (the last one listed).
item* other_item(const item* source) {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_ITEM];
  item* found = nullptr;
  // The list holds indices into `w.objects`, not objects. The result stays null when `source` is
  // the only item.
  for (int i = 0; i < list.count; ++i)
    if (item* it = item_from_object(w.objects[list.items[i]]); it && it != source) found = it;
  return found;
}
TEST_F(salvage_test, a_building_throws_out_metal_from_the_piece_object) {
  ASSERT_TRUE(salvage_read(material("metal", "10", "scrap_a") + material("Ore", "12", "rock")));
  // The lambda captures nothing, so the count is kept in a global.
  script_services_get().raise_event = [](int event, uint32_t, uint32_t) {
    if (event == SCRIPT_EVENT_SALVAGE_CREATED) ++g_spawned;
  };
  // The source is ore, made from rock, so the metal piece made from scrap_a cannot be mistaken for
  // it.
  item* source = salvage_spawn_piece(1, {-10.0f, 2.0f, 10.0f}, matrix33());
  ASSERT_NE(source, nullptr) << message();
  EXPECT_EQ(source->salvage_material, 1);
  // Discards anything counted while the source itself was spawned.
  g_spawned = 0;
  const vector3 push{0.0f, 0.0f, 40.0f};
  salvage_throw_building_piece(source, push);
  EXPECT_EQ(g_spawned, 1) << "the scripts hear of the piece";
  item* piece = other_item(source);
  ASSERT_NE(piece, nullptr) << "a piece was thrown out";
  EXPECT_NE(piece, source);
  EXPECT_EQ(piece->salvage_material, SALVAGE_BUILDING_MATERIAL);
  EXPECT_EQ(piece->info->name, std::string("scrap_a"));
  EXPECT_NEAR(vector3_distance(piece->position, source->position), 0.0f, 1e-5f);
  // The velocity is read only if the piece has a body; the push is along +z, so that component
  // must be positive.
  if (piece->body != BODY_NONE) {
    EXPECT_GT(physkit_body_get_linear_velocity(piece->body).z, 0.0f) << "pushed along the impulse";
  }
  g_spawned = 0;
  salvage_throw_building_piece(nullptr, push);
  EXPECT_EQ(g_spawned, 0);
  script_services_reset();
}

}  // namespace
