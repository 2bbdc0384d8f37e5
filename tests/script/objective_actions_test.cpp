// The objective and map actions run through their registered descriptors with parsed argument
// nodes, against an interface that records what it was asked and keeps its sets as the real one
// does: objects that are not loaded are skipped and not remembered, the bitmaps' icon kinds, the
// squads' icons on their living members, the completion events of unknown rows, the objective
// line, the fog of war's set and the districts' objects by the territory's cells.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "destruction/object_mover.h"
#include "destruction/zvk_mover.h"
#include "script/script_runtime.h"
#include "script/ui_services.h"
#include "services/interface_services.h"
#include "tests/characters/damage_fixture.h"
#include "tests/script/action_runner.h"
#include "tests/script_event_watch.h"
#include "tests/world/zone_fixture.h"
#include "world/districts.h"
#include "world/gameplay_properties.h"
#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/activity_nodes.h"
#include "world/level_objects/activity_stand_ins.h"
#include "world/level_objects/population.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/level_objects/squad_hooks.h"
#include "world/level_objects/start_nodes.h"

namespace {

// The completion test counts raised events by these two numbers. A mission objective is expected
// to raise the second and a plain objective the first, so the two are not interchangeable in its
// table.
constexpr int EVENT_OBJECTIVE_COMPLETE = 28;
constexpr int EVENT_MISSION_OBJECTIVE_COMPLETE = 29;
constexpr uint32_t NONE = OBJECT_HANDLE_NONE;

// What the interface was asked, and the state it keeps as the game's interface keeps it.
struct asked {
  // The bitmap is recorded as the number the script gave, so 3 arrives as 3. A map icon's kind has
  // been translated before it arrives: bitmap 4 comes in as 40.
  struct objective_icon {
    int32_t bitmap, row;
    uint32_t object;
    bool closest;
  };
  struct map_icon {
    uint32_t object;
    int32_t kind;
    bool priority;
  };
  // The mode tells which action placed the marker: the offset form is expected to pass 0, the
  // action node form 1 with a zero offset.
  struct marker {
    uint32_t host;
    float radius;
    vector3 offset;
    int32_t mode;
  };
  std::vector<int32_t> added, completed, deactivated;
  int notices = 0;
  // One string for plain and mission objectives alike: the last one added overwrites it, and
  // deactivating any row empties it.
  std::string objective_line;  // the HUD's objective line
  std::vector<objective_icon> objective_icons;
  std::vector<std::pair<int32_t, uint32_t>> objective_icons_removed;
  std::vector<map_icon> map_icons;
  // Filled by a test as input, not by the recorders. A handle's parity decides which of the two
  // find services answers for it.
  std::set<uint32_t> listed;  // the objects the map lists an icon for
  std::vector<vector3> gps;
  std::vector<std::pair<uint32_t, int32_t>> patrol_paths;  // style -1: removed
  std::vector<marker> markers;
  std::vector<std::pair<uint32_t, int32_t>> highlights;
  std::vector<uint32_t> highlights_removed;
  std::set<uint32_t> fow;
  // Counts calls, while the set above holds distinct objects. The two differ when an object is
  // added twice, which lets a test tell a caller that asks first from one that leaves duplicates
  // to the set.
  int fow_adds = 0;
  // Starts at -1 so that "never asked" differs from 0, which is what removing the icons passes.
  int hostage_count = -1;
  std::vector<uint32_t> hostages;
  std::vector<std::string> fullscreen;
  bool tool_tips = false;

  // Everything asked that changes what is shown (the fog set's insert attempts count).
  size_t changes() const {
    // A recorder for these lists adds one entry per call, so a test can demand a rise of exactly
    // one. The hostage icons, the objective line and removals from the fog set are not in the sum
    // and must be checked on their own.
    return added.size() + completed.size() + deactivated.size() + notices + objective_icons.size() +
           objective_icons_removed.size() + map_icons.size() + gps.size() + patrol_paths.size() + markers.size() +
           highlights.size() + highlights_removed.size() + fow_adds + fullscreen.size();
  }
};
// The recorders capture nothing and reach the running test's record through this pointer. SetUp
// points it at the fixture's member and TearDown nulls it, so no recorder may run outside that
// span.
asked* g_asked = nullptr;

// The objective rows: "obj_a" 0 and "obj_b" 1, mission objective "mobj_a" 0.
int objective_row_of(const char* name, bool mission) {
  // Building a string from a null pointer is undefined, so a null name becomes an empty one, which
  // matches no row and gives -1.
  const std::string n = name ? name : "";
  // Mission objectives have their own names and numbering: "obj_a" asked for as a mission
  // objective gives -1, and row 0 exists on both sides.
  if (mission) return n == "mobj_a" ? 0 : -1;
  return n == "obj_a" ? 0 : n == "obj_b" ? 1 : -1;
}

// Writes straight into the live service table and leaves the entries it does not name as they
// were. The caller has to copy the table beforehand to be able to put it back.
void install_recording_interface() {
  script_ui_services& ui = script_ui_services_get();
  ui.objective_index = objective_row_of;
  ui.objective_add = [](int32_t row) {
    g_asked->added.push_back(row);
    // Only the row reaches this call, so "obj_a" and "mobj_a" both write "OBJECTIVE_0". A test
    // that needs to see which objective is on the line has to use "obj_b", row 1.
    g_asked->objective_line = "OBJECTIVE_" + std::to_string(row);
  };
  ui.objective_complete_set = [](int32_t row) { g_asked->completed.push_back(row); };
  // The line is cleared without comparing rows, so removing row 0 also wipes a line that shows row
  // 1.
  ui.objective_deactivate = [](int32_t row) {
    g_asked->deactivated.push_back(row);
    g_asked->objective_line.clear();
  };
  ui.hud_objective_complete_show = [] { ++g_asked->notices; };
  ui.map_objective_icon_add = [](int32_t bitmap, int32_t row, object_handle o, bool closest) {
    g_asked->objective_icons.push_back({bitmap, row, o, closest});
  };
  ui.objective_icon_remove = [](int32_t row, object_handle o) {
    g_asked->objective_icons_removed.emplace_back(row, o);
  };
  ui.map_icon_add = [](object_handle o, int32_t kind, bool priority) {
    g_asked->map_icons.push_back({o, kind, priority});
  };
  // A listed handle is found by exactly one of the two find services, the even ones here and the
  // odd ones below. An action that asked just one of them would miss half of the listed objects.
  ui.map_icon_find = [](object_handle o) { return g_asked->listed.count(o) > 0 && (o & 1) == 0; };
  ui.map_icon_find_priority = [](object_handle o) { return g_asked->listed.count(o) > 0 && (o & 1) == 1; };
  ui.gps_marker_set = [](const vector3& at) { g_asked->gps.push_back(at); };
  ui.map_patrol_path_add = [](object_handle o, int32_t style) { g_asked->patrol_paths.emplace_back(o, style); };
  // Removals go into the same list as additions, with style -1, so one comparison checks both the
  // calls and their order.
  ui.map_patrol_path_remove = [](object_handle o) { g_asked->patrol_paths.emplace_back(o, -1); };
  ui.target_marker_add = [](object_handle host, float radius, const vector3& offset, int32_t mode) {
    g_asked->markers.push_back({host, radius, offset, mode});
  };
  ui.objective_highlight_add = [](object_handle o, int32_t colour) { g_asked->highlights.emplace_back(o, colour); };
  ui.highlight_remove = [](object_handle o) { g_asked->highlights_removed.push_back(o); };
  ui.fow_visible_set_add = [](object_handle o) {
    // Counted before the insert, so a duplicate counts too. The return value is false when the
    // object was already in the set.
    ++g_asked->fow_adds;
    return g_asked->fow.insert(o).second;
  };
  ui.fow_visible_set_remove = [](object_handle o) { g_asked->fow.erase(o); };
  ui.fow_visible_set_contains = [](object_handle o) { return g_asked->fow.count(o) > 0; };
  ui.hud_hostage_icons_set = [](int32_t count, const object_handle* handles) {
    g_asked->hostage_count = count;
    // Three handles are copied whatever the count says, so the caller must pass an array of three
    // even with count 0, with the empty places filled by the no-object handle.
    g_asked->hostages.assign(handles, handles + 3);
  };
  ui.tool_tip_option = [] { return g_asked->tool_tips; };
  ui.map_fullscreen_open = [](const char* tip) { g_asked->fullscreen.emplace_back(tip); };
}

// The squads' icons on their members, as the interface is asked for them.
struct member_icon {
  uint32_t member;
  // The row also tells which service was called: -1 comes from the squad map icon, any other value
  // is the row handed to the objective icon.
  int32_t kind, row;  // row -1: a map icon
  bool mode_1;
};
// Squads put icons on their members through the interface services and not through the script
// services, so those calls are kept apart from the record above. A test can thus tell an icon on
// the squad itself from icons on its members.
std::vector<member_icon> g_member_icons;
// The member hook reports a handle as alive just when it is in this set, so a member dies for a
// test by being left out, without any damage being dealt.
std::set<uint32_t> g_living;

// Each test gets a new fixture and so an empty record, but the services, hooks and tables are
// global. SetUp swaps them in and TearDown puts back or clears what it lists, so a test that fills
// another global table needs its clearing added there.
class objective_actions : public damage_testing::damage_world_test {
 protected:
  void SetUp() override {
    damage_world_test::SetUp();
    // The copy has to come before the recorders go in. Taken afterwards it would hold the
    // recorders, and TearDown would leave them installed for later tests.
    saved_ = script_ui_services_get();
    g_asked = &asked_;
    install_recording_interface();
    g_member_icons.clear();
    g_living.clear();
    // This service has no mode argument, so the recorded mode is a fixed true and carries meaning
    // for map icons only.
    interface_services_get().objective_icon_add = [](object_handle m, int32_t kind, int32_t row) {
      g_member_icons.push_back({m, kind, row, true});
    };
    interface_services_get().squad_map_icon_add = [](object_handle m, int32_t kind, bool mode_1, bool) {
      g_member_icons.push_back({m, kind, -1, mode_1});
    };
    // Answers for any handle as an NPC, so a squad's view of its members depends on the set of
    // living handles and not on the state of the objects.
    squad_object_hooks_get().member = [](object_handle m, squad_member_view* out) {
      *out = squad_member_view{};
      out->npc = true;
      out->alive = g_living.count(m) > 0;
      return true;
    };
    squad_tables_clear();
    // The definition is looked up by the name "three" when a squad or a squad spawn node is made,
    // so this table has to be loaded before either is placed.
    xml_node* t = xtbl_open_text(
        "<root><Table><Squads><Name>three</Name><team_name>VIZ</team_name><member_count>3</member_count></Squads>"
        "</Table></root>");
    ASSERT_NE(t, nullptr);
    squad_definitions_load_from(t);
    xtbl_close(t);
    // The activities' records the nodes name: a defensive and an offensive raid and a delivery.
    activity_hooks_reset();
    activity_stand_ins_clear();
    // "hill" and "storm" differ in their kind alone, 0 and 1, so when the fog test shows one and
    // not the other, the kind is what decided it.
    t = xtbl_open_text(
        "<root><Table><Activity><Name>raid</Name></Activity><Raid><Name>hill</Name><Activity>raid</Activity>"
        "<Kind>0</Kind></Raid><Raid><Name>storm</Name><Activity>raid</Activity><Kind>1</Kind></Raid>"
        "<Delivery><Name>parcel</Name><Activity>raid</Activity></Delivery></Table></root>");
    ASSERT_NE(t, nullptr);
    activity_stand_ins_load_from(t);
    xtbl_close(t);
    // The completion test demands exactly one event, so anything raised during the set-up is
    // dropped here.
    script_events_clear();
  }
  void TearDown() override {
    // The real table goes back before the pointer is nulled, so there is no moment at which an
    // installed script recorder could follow a null pointer.
    script_ui_services_get() = saved_;
    g_asked = nullptr;
    squad_object_hooks_reset();
    squad_tables_clear();
    activity_stand_ins_clear();
    activity_hooks_reset();
    district_stand_in_clear();
    damage_world_test::TearDown();
  }

  // The elements are XML text, one per argument in the descriptor's order. They are parsed into
  // the fixture's pool and the action is called through its registration, so a wrong signature
  // shows up here as well.
  void run(const char* action, const std::vector<std::string>& elements) { run_script_action(action, elements, &xml_); }

  // An object of the class at a point of the world, in the test's zone.
  object* place(const char* class_name, vector3 at, const prop_key* key = nullptr, const char* text = nullptr) {
    prop_block block;
    const float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    // The optional key carries the one string property a class needs beside its position, such as
    // a raid node's type. The text must be given whenever the key is.
    if (key) prop_block_add_string(text, &block, *key);
    object* o = object_create(w_, object_type_id(class_name), &block, zone_, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    // The fatal ASSERT macros need a function that returns void, so a failure is only noted here
    // and null is returned. A caller that uses the object has to check it.
    EXPECT_NE(o, nullptr) << class_name << ": " << thread_scratch_text();
    return o;
  }
  // A squad of three members, all living but the last.
  object_squad* squad_of_three(object* members[3]) {
    prop_block block;
    const float xyz[3] = {origin_.x, origin_.y, origin_.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    const int32_t index = squad_definition_index_of("three");
    prop_block_set_value(&block, pk_squad_def_index.hash, &index, 4);
    object_squad* s =
        squad_from_object(object_create(w_, object_type_id("object_squad"), &block, zone_, OBJECT_HANDLE_NONE));
    prop_block_free(&block);
    EXPECT_NE(s, nullptr) << thread_scratch_text();
    if (!s) return nullptr;
    for (int i = 0; i < 3; ++i) {
      members[i] = make_npc({static_cast<float>(i), 0.0f, 2.0f});
      if (!members[i]) return nullptr;
      // Members 0 and 1 count as living and member 2 as dead, which is why the tests expect two
      // member icons from a squad of three.
      if (i < 2) g_living.insert(members[i]->handle);
      squad_add_member(s, members[i]->handle);
    }
    // Icons recorded while the members were joining are dropped, so a test counts just those its
    // own action asks for.
    g_member_icons.clear();
    return s;
  }
  // The centre of a territory cell, `dx` off it along x.
  static vector3 cell_point(int column, int row, float dx = 0.0f) {
    // Cells are 511 wide from the corner at x -4088, z 4088, and z falls as the row rises. Cell
    // (3, 4) gives x -4088 + 3.5 * 511 = -2299.5 and z 4088 - 4.5 * 511 = 1788.5. An offset below
    // 255.5 either way stays inside the cell.
    return {-4088.0f + (column + 0.5f) * 511.0f + dx, 0.0f, 4088.0f - (row + 0.5f) * 511.0f};
  }

  asked asked_;
  script_ui_services saved_{};
  fixed_mempool<1 << 14> xml_{"objective actions xml"};
};

std::string with_handle(std::string text, uint32_t handle) {
  const std::string h = object_element(handle);
  // Searches from the start after every replacement, so it ends only because an object's element
  // holds no "@" itself. Text without the sign comes back unchanged.
  for (size_t at; (at = text.find("@")) != std::string::npos;) text.replace(at, 1, h);
  return text;
}

// The same calls run twice, before and after the object exists, with a script step in between. The
// first pass shows that they are skipped, the step that none was put off, and the second that the
// arguments were good all along.
TEST_F(objective_actions, an_object_of_a_zone_not_loaded_changes_nothing_and_is_not_asked_for_again_once_loaded) {
  // The object of a neighbouring zone that is not loaded yet.
  world_zone* other = world_zone_add(w_, "terr_08_07");
  ASSERT_NE(other, nullptr) << thread_scratch_text();
  // The handle is built from column 8 and row 7 to match the zone added above. The two have to be
  // changed together.
  const uint32_t handle = zone_test::level_handle(8, 7, 0x123);
  // If the handle already resolved, the first pass would test loaded objects and prove nothing
  // about skipped ones.
  ASSERT_EQ(object_from_handle(handle), nullptr);
  const struct {
    const char* action;
    std::vector<std::string> args;  // "@": the object
  } cases[] = {
      {"add_icon", {"@", "<number>1</number>"}},
      {"add_objective_icon", {"<objective>obj_a</objective>", "<number>2</number>", "@"}},
      {"add_mission_objective_icon_closest",
       {"<mission_objective>mobj_a</mission_objective>", "<number>4</number>", "@"}},
      {"add_player_marker", {"@"}},
      {"mission_add_ground_marker_offset", {"@", "<number>2</number>", "<number>1</number>", "<number>3</number>"}},
      {"mission_add_ground_marker_action_node", {"@", "<number>2</number>"}},
      {"objective_highlight_add_list", {"<object_list>@</object_list>", "<number>1</number>"}},
      {"objective_highlight_add_func", {"<number>2</number>", "@"}},
      {"building_show_damage_on_minimap", {"@"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(with_handle(a, handle));
    run(c.action, args);
    // Checked after every action and not once at the end, so the trace names the action that asked
    // for something.
    EXPECT_EQ(asked_.changes(), 0u);
  }
  // The zone loads: the building is made from its record with its level handle.
  other->state = ZONE_STATE_OBJECTS_CREATED;
  // Made under the very handle the scripts were given, so a request kept from the first pass would
  // now find its object.
  object* o = object_create_with_handle(w_, object_type_id("zvk_mover"), handle, OBJECT_HANDLE_NONE);
  ASSERT_NE(o, nullptr) << thread_scratch_text();
  prop_block block;
  // The centre of cell (8, 7) is x 255.5, z 255.5, which puts the building in the cell its handle
  // names.
  const vector3 at = cell_point(8, 7);
  const float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  ASSERT_TRUE(object_add_to_world(w_, o, &block)) << thread_scratch_text();
  prop_block_free(&block);
  ASSERT_EQ(object_from_handle(handle), o);
  // A request that had been put off would get its chance in this step.
  script_process();
  EXPECT_EQ(asked_.changes(), 0u) << "nothing was kept for later";
  // The minimap action sets a flag on the mover and asks the interface nothing, so the change
  // count cannot see it and the flag is checked separately, here and in the second pass.
  EXPECT_EQ(static_cast<object_mover*>(o)->mover_flags & MOVER_DAMAGE_ON_MINIMAP, 0u);
  // Asked again now, each action acts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    // The record is not cleared between the actions, so each is measured against the count just
    // before it. One loaded object must give exactly one request.
    const size_t before = asked_.changes();
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(with_handle(a, handle));
    run(c.action, args);
    if (std::string(c.action) == "building_show_damage_on_minimap")
      EXPECT_NE(static_cast<object_mover*>(o)->mover_flags & MOVER_DAMAGE_ON_MINIMAP, 0u);
    else
      EXPECT_EQ(asked_.changes(), before + 1);
  }
}

TEST_F(objective_actions, add_icon_maps_the_five_bitmaps_to_their_kinds_and_nothing_beyond) {
  object* crate = make_npc({3.0f, 0.0f, 0.0f});
  ASSERT_NE(crate, nullptr);
  const struct {
    const char* bitmap;
    // The first four kinds equal their bitmap numbers and the fifth does not, so passing the
    // number straight through would fail at "4". The values 5 and -1 lie just outside either end.
    int32_t kind;  // -1: no icon
  } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 40}, {"5", -1}, {"-1", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bitmap);
    asked_.map_icons.clear();
    run("add_icon", {object_element(crate->handle), std::string("<number>") + c.bitmap + "</number>"});
    if (c.kind < 0) {
      EXPECT_TRUE(asked_.map_icons.empty());
      continue;
    }
    ASSERT_EQ(asked_.map_icons.size(), 1u);
    EXPECT_EQ(asked_.map_icons[0].object, crate->handle);
    EXPECT_EQ(asked_.map_icons[0].kind, c.kind);
    EXPECT_TRUE(asked_.map_icons[0].priority);
  }
  // A squad shows the sticky icon of the kind on its living members, not on itself.
  object* members[3] = {};
  object_squad* s = squad_of_three(members);
  ASSERT_NE(s, nullptr);
  asked_.map_icons.clear();
  // Bitmap 4 is used because its kind, 40, differs from its number, which shows that the squad's
  // path translates it too.
  run("add_icon", {object_element(s->handle), "<number>4</number>"});
  EXPECT_TRUE(asked_.map_icons.empty());
  ASSERT_EQ(g_member_icons.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g_member_icons[i].member, members[i]->handle);
    EXPECT_EQ(g_member_icons[i].kind, 40);
    EXPECT_EQ(g_member_icons[i].row, -1);
    EXPECT_TRUE(g_member_icons[i].mode_1);
  }
}

TEST_F(objective_actions, objective_icons_go_on_each_object_and_on_every_living_member_of_a_squad) {
  object* members[3] = {};
  object_squad* s = squad_of_three(members);
  ASSERT_NE(s, nullptr);
  object* crate = make_npc({3.0f, 0.0f, 0.0f});
  object* tower = place("zvk_mover", origin_ + vector3{-6.0f, 0.0f, 0.0f});
  ASSERT_TRUE(crate && tower);
  // The squad stands between two plain objects, so the tower's icon shows that the list goes on
  // after a squad.
  const std::vector<std::string> objects = {object_element(crate->handle), object_element(s->handle),
                                            object_element(tower->handle)};
  std::vector<std::string> args = {"<objective>obj_b</objective>", "<number>3</number>"};
  args.insert(args.end(), objects.begin(), objects.end());
  run("add_objective_icon", args);
  ASSERT_EQ(asked_.objective_icons.size(), 2u) << "the crate and the tower";
  EXPECT_EQ(asked_.objective_icons[0].object, crate->handle);
  EXPECT_EQ(asked_.objective_icons[1].object, tower->handle);
  for (const auto& icon : asked_.objective_icons) {
    EXPECT_EQ(icon.bitmap, 3);
    EXPECT_EQ(icon.row, 1);
    EXPECT_FALSE(icon.closest);
  }
  ASSERT_EQ(g_member_icons.size(), 2u) << "the dead member carries none";
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g_member_icons[i].member, members[i]->handle);
    EXPECT_EQ(g_member_icons[i].row, 1);
    EXPECT_EQ(g_member_icons[i].kind, 3);
  }
  // The closest form gives the squad itself the icon; an unknown row or a sixth bitmap nothing.
  asked_.objective_icons.clear();
  g_member_icons.clear();
  // Only the objective changes. Bitmap 3 and the three objects stay, so the different result for
  // the squad comes from the action alone.
  args[0] = "<mission_objective>mobj_a</mission_objective>";
  run("add_mission_objective_icon_closest", args);
  ASSERT_EQ(asked_.objective_icons.size(), 3u);
  EXPECT_EQ(asked_.objective_icons[1].object, s->handle);
  for (const auto& icon : asked_.objective_icons) EXPECT_TRUE(icon.closest);
  EXPECT_TRUE(g_member_icons.empty());
  asked_.objective_icons.clear();
  for (const char* refused :
       {"<objective>nobody</objective>|<number>3</number>", "<objective>obj_a</objective>|<number>5</number>"}) {
    SCOPED_TRACE(refused);
    const std::string text = refused;
    std::vector<std::string> bad = {text.substr(0, text.find('|')), text.substr(text.find('|') + 1)};
    bad.insert(bad.end(), objects.begin(), objects.end());
    run("add_objective_icon", bad);
    EXPECT_TRUE(asked_.objective_icons.empty());
    EXPECT_TRUE(g_member_icons.empty());
  }
}

TEST_F(objective_actions, icons_are_removed_only_from_objects_the_map_lists) {
  // Even handles are on the main list, odd ones on the priority list.
  const uint32_t main_listed = 0x20, priority_listed = 0x31, unlisted = 0x42;
  asked_.listed = {main_listed, priority_listed};
  // None of these handles belongs to an object made here, so the map's lists decide and not
  // whether the object is loaded. The unlisted one sits in the middle to show that it is passed
  // over without ending the loop.
  run("remove_objective_icon", {"<objective>obj_a</objective>", object_element(main_listed), object_element(unlisted),
                                object_element(priority_listed)});
  const std::vector<std::pair<int32_t, uint32_t>> removed = {{0, main_listed}, {0, priority_listed}};
  EXPECT_EQ(asked_.objective_icons_removed, removed);
}

TEST_F(objective_actions, completing_an_objective_raises_its_event_with_the_row_even_for_an_unknown_one) {
  const struct {
    const char* action;
    const char* objective;
    int32_t row;  // -1: nothing is set
    int notices;
    int event;
  } cases[] = {
      {"complete_objective", "<objective>obj_b</objective>", 1, 1, EVENT_OBJECTIVE_COMPLETE},
      {"complete_objective", "<objective>nobody</objective>", -1, 0, EVENT_OBJECTIVE_COMPLETE},
      {"complete_objective_silent", "<objective>obj_a</objective>", 0, 0, EVENT_OBJECTIVE_COMPLETE},
      {"complete_mission_objective", "<mission_objective>mobj_a</mission_objective>", 0, 1,
       EVENT_MISSION_OBJECTIVE_COMPLETE},
      {"complete_mission_objective", "<mission_objective>obj_a</mission_objective>", -1, 0,
       EVENT_MISSION_OBJECTIVE_COMPLETE},
      {"complete_mission_objective_silent", "<mission_objective>mobj_a</mission_objective>", 0, 0,
       EVENT_MISSION_OBJECTIVE_COMPLETE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.objective);
    // Assigning over the record keeps its address, so the recorders' pointer stays valid while
    // every list and count starts afresh.
    asked_ = asked{};
    script_events_clear();
    run(c.action, {c.objective});
    // One expectation serves two lists: completing a known row also deactivates it, and an unknown
    // objective does neither.
    const std::vector<int32_t> rows = c.row >= 0 ? std::vector<int32_t>{c.row} : std::vector<int32_t>{};
    EXPECT_EQ(asked_.completed, rows);
    EXPECT_EQ(asked_.deactivated, rows);
    EXPECT_EQ(asked_.notices, c.notices);
    // The total and the count of the expected kind are both 1, which rules out a second event of
    // another kind.
    EXPECT_EQ(script_event_count(), 1);
    EXPECT_EQ(script_event_count_of(c.event), 1);
    // The row travels in the event's handle field, so for an unknown objective -1 arrives as
    // 0xffffffff.
    EXPECT_EQ(script_last_event_handle(0), static_cast<uint32_t>(c.row));
  }
}

TEST_F(objective_actions, removing_an_objective_empties_the_objective_line_though_another_objective_shows_there) {
  run("add_objective", {"<objective>obj_a</objective>"});
  run("add_mission_objective", {"<mission_objective>mobj_a</mission_objective>"});
  run("add_objective", {"<objective>obj_b</objective>"});
  // The middle 0 is the mission objective's row and the first is "obj_a"; the record does not tell
  // them apart.
  EXPECT_EQ(asked_.added, (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(asked_.objective_line, "OBJECTIVE_1");
  run("remove_objective", {"<objective>obj_a</objective>"});
  EXPECT_EQ(asked_.deactivated, std::vector<int32_t>{0});
  EXPECT_EQ(asked_.objective_line, "");
  // An unknown objective is neither added nor removed.
  run("add_objective", {"<objective>nobody</objective>"});
  run("remove_mission_objective", {"<mission_objective>nobody</mission_objective>"});
  EXPECT_EQ(asked_.added.size(), 3u);
  EXPECT_EQ(asked_.deactivated.size(), 1u);
}

TEST_F(objective_actions, a_building_made_visible_over_the_fog_twice_is_in_the_set_once) {
  // No object is made under this handle, so the action is expected to work on the bare handle,
  // unlike the icon actions, which skip objects that are not loaded.
  const uint32_t building = 0x77;
  run("mover_set_visible_over_fow", {object_element(building), "<flag>true</flag>"});
  run("mover_set_visible_over_fow", {object_element(building), "<flag>true</flag>"});
  // Both calls reach the interface, and it is the set that drops the second. The district action
  // further down is held to asking first.
  EXPECT_EQ(asked_.fow_adds, 2);
  EXPECT_EQ(asked_.fow, std::set<uint32_t>{building});
  run("mover_set_visible_over_fow", {object_element(building), "<flag>false</flag>"});
  EXPECT_TRUE(asked_.fow.empty());
  run("mover_set_visible_over_fow", {"<object>ffffffff</object>", "<flag>true</flag>"});
  EXPECT_EQ(asked_.fow_adds, 2) << "no object, no insert";
}

TEST_F(objective_actions, the_important_objects_of_a_district_show_over_the_fog_by_the_territory_cells) {
  // The harbour covers cells (3, 3) and (3, 4); every other cell is the default district's.
  constexpr uint32_t DOCKS = 0x0d000001, HARBOUR = 0x0d000002;
  ASSERT_TRUE(district_stand_in_add(DOCKS, "docks", true));
  ASSERT_TRUE(district_stand_in_add(HARBOUR, "harbour", false));
  district_stand_in_set_cell(3, 3, HARBOUR);
  district_stand_in_set_cell(3, 4, HARBOUR);
  gameplay_properties medium, low;
  medium.importance = IMPORTANCE_MEDIUM;
  low.importance = IMPORTANCE_LOW;
  std::vector<uint32_t> shown;
  // Places a mover and notes its handle if it should be shown, so the expected set grows along
  // with the scene. The mover keeps a pointer to the properties, which therefore have to outlive
  // the action.
  auto building = [&](vector3 at, const gameplay_properties* props, bool expected) {
    auto* m = static_cast<zvk_mover*>(place("zvk_mover", at));
    ASSERT_NE(m, nullptr);
    m->mover_props = props;
    m->team = 0;
    if (expected) shown.push_back(m->handle);
  };
  auto node = [&](const char* class_name, vector3 at, bool expected, const prop_key* key = nullptr,
                  const char* type = nullptr) -> object* {
    object* o = place(class_name, at, key, type);
    if (o && expected) shown.push_back(o->handle);
    return o;
  };
  // Cell (3, 4) lies south of z 2070, cell (3, 3) north of it.
  building(cell_point(3, 4), &medium, true);
  // Same cell as the building before it and 20 units along, so importance is the only difference
  // that matters.
  building(cell_point(3, 4, 20.0f), &low, false);
  // The centre of this cell is at z 2299.5, and the building is expected to stay hidden though the
  // cell is the harbour's. The riding shotgun node placed at the same point below is expected to
  // show, so buildings and nodes are not chosen alike.
  building(cell_point(3, 3), &medium, false);
  building(cell_point(4, 4), &medium, false);
  // Delivery nodes on both sides of the edge between columns 3 and 4 (x -2044).
  node("object_delivery_node", {-2044.5f, 0.0f, cell_point(3, 4).z}, true, &pk_delivery_type, "parcel");
  // Half a unit past the edge: (-2043.5 + 4088) / 511 is just over 4, so this node falls in column
  // 4. The one before it gives just under 4 and falls in column 3.
  node("object_delivery_node", {-2043.5f, 0.0f, cell_point(3, 4).z}, false, &pk_delivery_type, "parcel");
  node("object_riding_shotgun_node", cell_point(3, 3), true);
  node("object_area_defense_node", cell_point(3, 4, 40.0f), true);
  node("object_raid_node", cell_point(3, 4, 50.0f), true, &pk_raid_type, "storm");
  node("object_raid_node", cell_point(3, 4, 60.0f), false, &pk_raid_type, "hill");
  const struct {
    uint8_t start_node_type;
    // A spawn of the riding shotgun type is left out, though the riding shotgun node itself is
    // shown.
    bool shown;
  } spawns[] = {{RAID_NODE_TYPE, true}, {HOUSE_ARREST_NODE_TYPE, true}, {RIDING_SHOTGUN_NODE_TYPE, false}};
  float dx = 70.0f;
  for (const auto& spawn : spawns) {
    // The offset grows before each use, giving 80, 90 and 100, so the spawns stand apart from the
    // nodes above and still within the cell's half width of 255.5.
    object* o = node("object_activity_spawn", cell_point(3, 4, dx += 10.0f), spawn.shown, &pk_activity_type, "raid");
    ASSERT_NE(o, nullptr);
    activity_spawn_from_object(o)->start_node_type = spawn.start_node_type;
  }
  // One already shown is not inserted again.
  asked_.fow.insert(shown.back());
  // The district was added as "harbour", so this also shows that letter case does not matter in
  // the name.
  run("fog_of_war_show_important_buildings", {"<district>Harbour</district>"});
  EXPECT_EQ(asked_.fow, std::set<uint32_t>(shown.begin(), shown.end()));
  // Seven objects are expected and one was there beforehand, so six inserts are asked for. A
  // seventh would mean that the action did not look in the set first.
  EXPECT_EQ(asked_.fow_adds, static_cast<int>(shown.size()) - 1);
  // A name that is no district's shows nothing.
  asked_.fow.clear();
  asked_.fow_adds = 0;
  run("fog_of_war_show_important_buildings", {"<district>nowhere</district>"});
  EXPECT_EQ(asked_.fow_adds, 0);
}

TEST_F(objective_actions, markers_highlights_hostages_and_the_full_screen_map_ask_the_interface_as_their_rows_say) {
  object* host = make_npc({3.0f, 0.0f, 0.0f});
  ASSERT_NE(host, nullptr);
  const std::string h = object_element(host->handle);
  run("mission_add_ground_marker_offset", {h, "<number>2.5</number>", "<number>1</number>", "<number>-3</number>"});
  run("mission_add_ground_marker_action_node", {h, "<number>4</number>"});
  ASSERT_EQ(asked_.markers.size(), 2u);
  EXPECT_EQ(asked_.markers[0].host, host->handle);
  EXPECT_FLOAT_EQ(asked_.markers[0].radius, 2.5f);
  // The two numbers after the radius are x and z; the height stays 0.
  EXPECT_LT(vector3_length(asked_.markers[0].offset - vector3{1.0f, 0.0f, -3.0f}), 1e-6f);
  EXPECT_EQ(asked_.markers[0].mode, 0);
  EXPECT_LT(vector3_length(asked_.markers[1].offset), 1e-6f);
  EXPECT_EQ(asked_.markers[1].mode, 1);
  // A colour the highlights do not know is red; a list skips what is not loaded.
  run("objective_highlight_add_list",
      {"<object_list><object>999</object>" + h + "</object_list>", "<number>7</number>"});
  // The colour comes first here and last in the list form. The object that is not loaded is put
  // after the good one here and before it there.
  run("objective_highlight_add_func", {"<number>2</number>", h, "<object>999</object>"});
  const std::vector<std::pair<uint32_t, int32_t>> highlights = {{host->handle, 0}, {host->handle, 2}};
  EXPECT_EQ(asked_.highlights, highlights);
  run("objective_highlight_remove_func", {h, "<object>999</object>"});
  // Unlike adding, removing hands on a handle that is not loaded, so 0x999 is asked for as well.
  EXPECT_EQ(asked_.highlights_removed, (std::vector<uint32_t>{host->handle, 0x999}));
  // The GPS leads to the object's position.
  run("add_player_marker", {h});
  ASSERT_EQ(asked_.gps.size(), 1u);
  EXPECT_LT(vector3_length(asked_.gps[0] - host->position), 1e-6f);
  // The full-screen map opens only with tool tips on.
  run("fullscreen_map_show", {});
  EXPECT_TRUE(asked_.fullscreen.empty());
  asked_.tool_tips = true;
  run("fullscreen_map_show", {});
  EXPECT_EQ(asked_.fullscreen, std::vector<std::string>{"GPS_Path"});
}

TEST_F(objective_actions, hostage_icons_show_the_first_member_of_up_to_three_nodes_squads) {
  object* members[3] = {};
  object_squad* s = squad_of_three(members);
  ASSERT_NE(s, nullptr);
  // One node more than there are icons, so the limit of three is put to the test.
  object_squad_spawn_node* nodes[4] = {};
  std::string list = "<object_list>";
  for (auto*& n : nodes) {
    n = squad_spawn_node_from_object(
        place("object_squad_spawn_node", origin_ + vector3{5.0f, 0.0f, 5.0f}, &pk_squad_def, "three"));
    ASSERT_NE(n, nullptr);
    list += object_element(n->handle);
  }
  list += "</object_list>";
  // Node 1 gets no squad, and its place is expected to stay empty instead of being closed up by
  // the next node. The other three share one squad, so they show the same first member.
  nodes[0]->squad = s->handle;
  nodes[2]->squad = s->handle;
  nodes[3]->squad = s->handle;
  run("mission_hostage_icons_show", {list});
  EXPECT_EQ(asked_.hostage_count, 3) << "three icons at most";
  EXPECT_EQ(asked_.hostages, (std::vector<uint32_t>{members[0]->handle, NONE, members[0]->handle}));
  run("mission_hostage_icons_remove", {});
  EXPECT_EQ(asked_.hostage_count, 0);
  // Removal is the same request with count 0 and three empty places, so no old handle is left
  // behind.
  EXPECT_EQ(asked_.hostages, (std::vector<uint32_t>{NONE, NONE, NONE}));
}

TEST_F(objective_actions, patrol_paths_go_on_the_maps_in_their_style_and_only_for_patrols) {
  prop_block block;
  const float xyz[3] = {origin_.x, origin_.y, origin_.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  const uint32_t start = 0x4444;
  prop_block_set_value(&block, pk_patrol_start.hash, &start, 4);
  object* patrol = object_create(w_, object_type_id("object_patrol"), &block, zone_, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  ASSERT_NE(patrol, nullptr) << thread_scratch_text();
  object* guard = make_npc({2.0f, 0.0f, 0.0f});
  ASSERT_NE(guard, nullptr);
  for (const char* action :
       {"patrol_path_add_to_map", "patrol_path_add_to_map_korrid", "patrol_path_remove_from_map"}) {
    // The guard goes first for each action, and its absence from the expected list shows that
    // something other than a patrol is ignored on adding and on removing.
    run(action, {object_element(guard->handle)});
    run(action, {object_element(patrol->handle)});
  }
  const std::vector<std::pair<uint32_t, int32_t>> paths = {
      {patrol->handle, 0}, {patrol->handle, 1}, {patrol->handle, -1}};
  EXPECT_EQ(asked_.patrol_paths, paths) << "VIZ style, korrid style, removed; the guard is no patrol";
}

// Needs no fixture, since it reads the registered descriptors and runs none of them.
TEST(objective_action_rows, each_action_takes_the_arguments_of_its_row_in_its_category) {
  constexpr int32_t N = SCRIPT_VALUE_NUMBER, S = SCRIPT_VALUE_STRING, F = SCRIPT_VALUE_FLAG, O = SCRIPT_VALUE_OBJECT,
                    L = SCRIPT_VALUE_OBJECT_LIST, E = SCRIPT_VALUE_ENUMERATED;
  constexpr const char* OBJECTIVES = "Objectives and Icons";
  constexpr const char* MISSIONS = "Missions";
  constexpr const char* GENERAL = "General";
  const struct {
    const char* name;
    // For example -3 with {E, N, O} is an objective, a number and then a run of objects, while 2
    // with {O, N} takes exactly those two.
    int count;  // negative: variadic, the last type repeating
    int32_t types[4];
    const char* category;
  } rows[] = {
      {"add_objective", 1, {E}, OBJECTIVES},
      {"add_mission_objective", 1, {E}, OBJECTIVES},
      {"remove_objective", 1, {E}, OBJECTIVES},
      {"remove_mission_objective", 1, {E}, OBJECTIVES},
      {"complete_objective", 1, {E}, OBJECTIVES},
      {"complete_objective_silent", 1, {E}, OBJECTIVES},
      {"complete_mission_objective", 1, {E}, OBJECTIVES},
      {"complete_mission_objective_silent", 1, {E}, OBJECTIVES},
      {"add_objective_icon", -3, {E, N, O}, OBJECTIVES},
      {"add_mission_objective_icon", -3, {E, N, O}, OBJECTIVES},
      {"add_mission_objective_icon_closest", -3, {E, N, O}, OBJECTIVES},
      {"remove_objective_icon", -2, {E, O}, OBJECTIVES},
      {"add_icon", 2, {O, N}, OBJECTIVES},
      {"remove_icon", 1, {O}, OBJECTIVES},
      {"building_show_damage_on_minimap", 1, {O}, OBJECTIVES},
      {"add_player_marker", 1, {O}, OBJECTIVES},
      {"remove_player_marker", 0, {}, OBJECTIVES},
      {"patrol_path_add_to_map", 1, {O}, OBJECTIVES},
      {"patrol_path_add_to_map_korrid", 1, {O}, OBJECTIVES},
      {"patrol_path_remove_from_map", 1, {O}, OBJECTIVES},
      {"mission_add_ground_marker_offset", 4, {O, N, N, N}, MISSIONS},
      {"mission_add_ground_marker_action_node", 2, {O, N}, MISSIONS},
      {"mission_add_ground_marker_vehicle_entry", 2, {O, N}, MISSIONS},
      {"mission_remove_ground_marker", 1, {O}, MISSIONS},
      {"objective_highlight_add_list", 2, {L, N}, MISSIONS},
      {"objective_highlight_remove_list", 1, {L}, MISSIONS},
      {"objective_highlight_add_func", -2, {N, O}, MISSIONS},
      {"objective_highlight_remove_func", -1, {O}, MISSIONS},
      {"mission_hostage_icons_show", 1, {L}, MISSIONS},
      {"mission_hostage_icons_remove", 0, {}, MISSIONS},
      {"enable_minimap_static_zone", 2, {O, N}, MISSIONS},
      {"disable_minimap_static_zone", 0, {}, MISSIONS},
      {"show_important_buildings", 1, {F}, MISSIONS},
      {"mover_set_visible_over_fow", 2, {O, F}, GENERAL},
      {"fog_of_war_show_important_buildings", 1, {S}, GENERAL},
      {"fullscreen_map_show", 0, {}, GENERAL},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const script_action_descriptor* d = script_find_action(row.name);
    // Fatal, because the descriptor is read right below. A missing action therefore ends the test,
    // and the rows after it go unchecked.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->signature.count, row.count);
    // The sign is dropped to get the number of listed types, so a variadic row of -3 compares
    // three entries and a row of 0 none.
    for (int i = 0; i < (row.count < 0 ? -row.count : row.count); ++i) EXPECT_EQ(d->signature.types[i], row.types[i]);
    EXPECT_STREQ(d->category, row.category);
    EXPECT_EQ(d->result_kind, SCRIPT_VALUE_NONE);
  }
}

}  // namespace
