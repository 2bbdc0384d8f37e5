// Spawn regions, trigger regions, safehouses with their player starts, and upgrade nodes: what
// each accepts, the enter and leave events with the region's and the humans' previous positions,
// the kill regions, a safehouse's protection, disable reasons and icon, the release of hostile
// squads and npcs on entering, metrics event 20 in "logging.dat", and the upgrade nodes' markers.
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/match_state.h"
#include "app/metrics.h"
#include "base/xtbl.h"
#include "characters/npc.h"
#include "effects/object_effect.h"
#include "services/script_services.h"
#include "tests/base/scratch_dir.h"
#include "tests/effects/effect_rows.h"
#include "tests/world/level_objects/road_fixture.h"
#include "ui/target_markers.h"
#include "world/human_actor.h"
#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/level_region_hooks.h"
#include "world/level_objects/safehouse.h"
#include "world/level_objects/spawn_region.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_hooks.h"
#include "world/level_objects/trigger_region.h"
#include "world/level_objects/upgrade_node.h"
#include "world/script_event_ids.h"

namespace {

// Moves humans and the local player through regions and safehouses and checks the events, hook
// calls and markers that follow. The hooks set in SetUp collect script events in this list and
// answer questions about humans and squad members from records the test controls. Trigger regions
// look at registered humans, whose previous and current positions a test sets before it runs the
// pass; safehouses follow the local player's own object. Lists and hooks are shared by the
// process, so SetUp clears the lists and TearDown resets the hooks.
std::vector<std::pair<int, object_handle>> g_events;
// The answer of the mission_running hook; a test switches it to start or end a mission.
bool g_mission = false;
std::map<object_handle, bool> g_member_alive;  // squad members (probes), team 1

// A human as the regions see it: its own record, found among the registered humans.
bool view_of(object_handle handle, region_human* out) {
  // An unknown handle and a registered actor that is not a human both end as null here, and the
  // caller's record is then left as it was.
  human* h = dynamic_cast<human*>(human_actor_from_handle(handle));
  if (!h) return false;
  *out = region_human{};
  out->position = h->position;
  out->previous_position = h->previous_position;
  out->alive = h->hit_points > 0.0f;
  out->player = h->is_player;
  out->npc = !h->is_player;
  out->team = h->team;
  return true;
}

bool character_of(object_handle handle, level_area_character* out) {
  *out = level_area_character{};
  // Registered humans are looked up first. Squad members are plain probes without a human record,
  // so they are found in the map and described as npcs of team 1. For any other handle the answer
  // is false, with the output already reset.
  if (human* h = dynamic_cast<human*>(human_actor_from_handle(handle))) {
    out->character = true;
    out->npc = !h->is_player;
    out->alive = h->hit_points > 0.0f;
    out->team = h->team;
    return true;
  }
  auto it = g_member_alive.find(handle);
  if (it == g_member_alive.end()) return false;
  out->character = out->npc = true;
  out->alive = it->second;
  out->team = 1;
  return true;
}

class level_regions_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    g_events.clear();
    g_mission = false;
    g_member_alive.clear();
    g_multi_match = multi_match_state();
    safehouses_world_load();
    // Keeps the event number and its first argument, which for the region events is the handle of
    // the human.
    script_services_get().raise_event = [](int event, uint32_t a, uint32_t) { g_events.push_back({event, a}); };
    script_services_get().mission_running = [] { return g_mission; };
    level_region_hooks_get().human_view = view_of;
    level_area_hooks_get().character_info = character_of;
    squad_object_hooks_get().member = [](object_handle m, squad_member_view* out) {
      auto it = g_member_alive.find(m);
      if (it == g_member_alive.end()) return false;
      *out = squad_member_view{};
      out->npc = true;
      out->alive = it->second;
      out->team = 1;
      if (const object* o = object_from_handle(m)) out->position = o->position;
      return true;
    };
    // The same team gives 4, a pair with team 2 gives 2 and all others give 0. That makes teams 0
    // and 1 unfriendly to each other and team 2 the civilians, which the squad test depends on.
    level_area_hooks_get().team_attitude = [](int a, int b) { return a == b ? 4 : (a == 2 || b == 2 ? 2 : 0); };
  }
  void TearDown() override {
    // The registry was given plain pointers to humans that the fixture owns, so it is emptied
    // before the fixture destroys them.
    humans_clear();
    local_player_set_handle(OBJECT_HANDLE_NONE);
    g_multi_match = multi_match_state();
    metrics_mode = METRICS_OFF;
    script_services_reset();
    activity_hooks_reset();
    level_region_hooks_reset();
    level_area_hooks_reset();
    squad_object_hooks_reset();
    road_world::TearDown();
    squad_tables_clear();
    orders_world_reset();
  }

  // A registered human outside the world's object table; the player also becomes the local player
  // as a probe object standing where it stands.
  human* person(vector3 at, int32_t team, bool is_player = false) {
    // Every human is built as an npc, the player too. The hooks tell them apart by is_player
    // alone.
    humans_[used_] = std::make_unique<npc>();
    human* h = humans_[used_++].get();
    // The counter has already gone up, so the handles run from 0x7001.
    h->handle = 0x7000 + used_;
    // Both positions start out equal, so a pass right after this sees a human that has not moved.
    h->position = h->previous_position = at;
    h->team = team;
    h->is_player = is_player;
    human_register(h);
    return h;
  }
  // Walks the human one step to `at` and runs the trigger pass.
  void walk(human* h, vector3 at) {
    // The old position has to be saved before it is overwritten, since the pass works with both
    // ends of the step.
    h->previous_position = h->position;
    h->position = at;
    trigger_regions_update_pass();
  }
  int count(int event) const {
    int n = 0;
    for (const auto& e : g_events) n += e.first == event;
    return n;
  }

  // The edit is a plain function pointer, so lambdas passed here cannot capture anything. It runs
  // after the shape and radius are in the block and before the object is made, which is how a test
  // adds further properties.
  trigger_region* sphere(vector3 at, float radius, void (*edit)(prop_block*) = nullptr,
                         object_handle parent = OBJECT_HANDLE_NONE) {
    prop_block block;
    place(&block, at);
    prop_block_add_string("Sphere", &block, pk_trigger_shape);
    prop_block_set_value(&block, pk_outer_radius.hash, &radius, 4);
    if (edit) edit(&block);
    object* o = object_create(w_, class_id("trigger_region"), &block, zone_, parent);
    EXPECT_NE(o, nullptr) << thread_scratch_text();
    return trigger_region_from_object(o);
  }
  // No shape is written, so these regions rely on the box being the default. The six floats, 24
  // bytes, are the lowest x, y and z and then the highest, relative to the region.
  trigger_region* box(vector3 at, const float bb[6], object_handle parent = OBJECT_HANDLE_NONE) {
    prop_block block;
    place(&block, at);
    prop_block_set_value(&block, pk_bb.hash, bb, 24);
    return trigger_region_from_object(object_create(w_, class_id("trigger_region"), &block, zone_, parent));
  }

  // A low-tag object of a class from a block, as a zone file gives it (fixed handle, tag 0x01).
  object* low_tag(const char* class_name, prop_block* block, object_handle parent = OBJECT_HANDLE_NONE) {
    // The top byte comes from the zone, the next byte is 0x01 and the serial fills the low bits,
    // so each call in a test gets a new handle.
    const object_handle handle = (zone_->handle_tag & 0xff000000u) | 0x00010000u | next_serial_++;
    object* o = object_create_with_handle(w_, class_id(class_name), handle, parent);
    // Null means that one of the two steps refused the object. The spawn region test expects
    // exactly that, while the upgrade node test needs both to succeed.
    if (!o) return nullptr;
    if (!object_add_to_world(w_, o, block)) return nullptr;
    return o;
  }

  object_safehouse* safehouse(vector3 at, void (*edit)(prop_block*) = nullptr) {
    prop_block block;
    place(&block, at);
    const uint8_t visible = 1;
    prop_block_set_value(&block, pk_visible.hash, &visible, 1);
    if (edit) edit(&block);
    object_safehouse* s = safehouse_from_object(make("object_safehouse", &block));
    EXPECT_NE(s, nullptr) << thread_scratch_text();
    if (s) {
      // The safehouse gets a child region that reaches 10 m to each side and 5 m up and down.
      // Tests place the player against these limits, so a change here moves what counts as inside.
      const float bb[6] = {-10, -5, -10, 10, 5, 10};
      EXPECT_NE(box(at, bb, s->handle), nullptr) << thread_scratch_text();
    }
    return s;
  }

  // The fixture owns the humans, as the registry only gets pointers to them. One test can make up
  // to eight.
  std::unique_ptr<npc> humans_[8];
  int used_ = 0;
  uint32_t next_serial_ = 1;
};

// ---- spawn regions ----

TEST_F(level_regions_test, a_spawn_region_accepts_by_kind_team_and_living_parent) {
  // A region without a team takes any team asked for. "VIZ" stands for team 1 here, so asking for
  // team 0 is refused for characters and vehicles alike.
  struct region_case {
    bool npc_only, vehicle_only;
    const char* team;
    int32_t asked_team;
    bool character, vehicle;
  } cases[] = {
      {false, false, nullptr, 3, true, true}, {true, false, nullptr, 1, true, false},
      {false, true, nullptr, 1, false, true}, {true, true, nullptr, 0, true, true},  // both: neither
      {false, false, "VIZ", 1, true, true},   {false, false, "VIZ", 0, false, false},
  };
  for (const region_case& c : cases) {
    prop_block block;
    place(&block, {5, 0, 5});
    const float bb[6] = {-2, 0, -2, 2, 0, 2};  // flat in y: made 1 m deep
    prop_block_set_value(&block, pk_bb.hash, bb, 24);
    const uint8_t npc = c.npc_only, vehicle = c.vehicle_only;
    prop_block_set_value(&block, pk_npc_only.hash, &npc, 1);
    prop_block_set_value(&block, pk_vehicle_only.hash, &vehicle, 1);
    if (c.team) prop_block_add_string(c.team, &block, pk_team);
    object_spawn_region* r = spawn_region_from_object(make("object_spawn_region", &block));
    ASSERT_NE(r, nullptr) << thread_scratch_text();
    // The last argument picks the kind: false asks for a character and true for a vehicle.
    EXPECT_EQ(spawn_region_accepts(r, c.asked_team, false), c.character) << c.npc_only << c.vehicle_only << c.team;
    EXPECT_EQ(spawn_region_accepts(r, c.asked_team, true), c.vehicle) << c.npc_only << c.vehicle_only << c.team;
    EXPECT_EQ(r->region_box.max.y - r->region_box.min.y, 1.0f);
  }
}

TEST_F(level_regions_test, a_spawn_region_whose_parent_died_accepts_nothing_and_low_tag_ones_are_refused) {
  probe_object* parent = probe({0, 0, 0}, zone_);
  prop_block block;
  place(&block, {0, 0, 0});
  object_spawn_region* r =
      spawn_region_from_object(object_create(w_, class_id("object_spawn_region"), &block, zone_, parent->handle));
  ASSERT_NE(r, nullptr);
  // Accepted while the parent lives, so the refusal below comes from the parent handle alone.
  EXPECT_TRUE(spawn_region_accepts(r, 0, false));
  r->parent_handle = zone_->handle_tag | 0x1ff0;  // a parent gone from the world
  EXPECT_FALSE(spawn_region_accepts(r, 0, false));
  // An equally plain block made a region above, so it is the handle with tag 0x01 that is refused
  // here and not the properties.
  prop_block low;
  place(&low, {0, 0, 0});
  EXPECT_EQ(low_tag("object_spawn_region", &low), nullptr);
}

// ---- trigger regions ----

TEST_F(level_regions_test, walking_into_a_sphere_of_10_m_raises_20_once_and_out_21_once) {
  trigger_region* r = sphere({0, 0, 0}, 10.0f);
  ASSERT_NE(r, nullptr);
  human* h = person({11, 0, 0}, 0);
  // The first step stays outside at 11 m. Going from 11 to 9 crosses the border at 10 and raises
  // the event, and going from 9 to 8 stays inside and adds nothing. The way out works alike: 8 to
  // 11 counts and 11 to 12 does not.
  walk(h, {11, 0, 0});
  walk(h, {9, 0, 0});
  walk(h, {8, 0, 0});
  EXPECT_EQ(g_events, (std::vector<std::pair<int, object_handle>>{{SCRIPT_EVENT_ENTER_TRIGGER_REGION, h->handle}}));
  walk(h, {11, 0, 0});
  walk(h, {12, 0, 0});
  EXPECT_EQ(count(SCRIPT_EVENT_ENTER_TRIGGER_REGION), 1);
  EXPECT_EQ(count(SCRIPT_EVENT_EXIT_TRIGGER_REGION), 1);
}

TEST_F(level_regions_test, a_region_moved_onto_a_standing_human_raises_20) {
  const float bb[6] = {-2, -2, -2, 2, 2, 2};
  trigger_region* r = box({20, 0, 0}, bb);
  ASSERT_NE(r, nullptr);
  human* h = person({0, 0, 0}, 0);
  trigger_regions_update_pass();
  EXPECT_TRUE(g_events.empty());
  // The box reaches 2 m to each side, so around x = 0.5 it spans -1.5 to 2.5 and now holds the
  // human at the origin.
  r->set_transform({0.5f, 0, 0}, matrix33(), false);
  EXPECT_TRUE(trigger_region_contains_point(r, h->position));
  EXPECT_LE(r->region_box.min.x, -1.5f);
  // Walking to its own position leaves the human with no movement at all, so the event can only
  // come from the region having moved.
  walk(h, h->position);
  EXPECT_EQ(count(SCRIPT_EVENT_ENTER_TRIGGER_REGION), 1);
}

TEST_F(level_regions_test, in_a_match_a_human_inside_raises_20_every_frame_and_never_21) {
  ASSERT_NE(sphere({0, 0, 0}, 10.0f), nullptr);
  human* h = person({0, 0, 0}, 0);
  g_multi_match.network_mode = 1;
  // Three passes at one spot raise three events, while outside a match a step within the region
  // adds none. The walk to 30 m then leaves without an event.
  for (int i = 0; i < 3; ++i) walk(h, {1, 0, 0});
  walk(h, {30, 0, 0});
  EXPECT_EQ(count(SCRIPT_EVENT_ENTER_TRIGGER_REGION), 3);
  EXPECT_EQ(count(SCRIPT_EVENT_EXIT_TRIGGER_REGION), 0);
}

TEST_F(level_regions_test, a_not_in_mission_region_is_silent_while_a_mission_runs) {
  ASSERT_NE(
      sphere({0, 0, 0}, 10.0f, [](prop_block* b) { prop_block_add_string("not_in_mission", b, pk_trigger_flags); }),
      nullptr);
  human* h = person({20, 0, 0}, 0);
  // Both crossings during the mission are lost rather than saved up: when it has ended, one new
  // entry raises one event.
  g_mission = true;
  walk(h, {0, 0, 0});
  walk(h, {20, 0, 0});
  EXPECT_TRUE(g_events.empty());
  g_mission = false;
  walk(h, {0, 0, 0});
  EXPECT_EQ(count(SCRIPT_EVENT_ENTER_TRIGGER_REGION), 1);
}

TEST_F(level_regions_test, a_mine_region_kills_the_entering_human_and_queues_one_explosion_there) {
  trigger_region* r = sphere({0, 0, 0}, 5.0f, [](prop_block* b) {
    prop_block_add_string("kill human", b, pk_region_type);
    prop_block_add_string("mine", b, pk_region_kill_type);
  });
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kill_type, TRIGGER_KILL_MINE);
  human* h = person({10, 0, 0}, 2);
  walk(h, {1, 0, 2});
  // The second walk ends on the same spot, and neither the kill nor the explosion is repeated.
  walk(h, {1, 0, 2});
  const region_hook_record& rec = region_hook_record_get();
  EXPECT_EQ(rec.kills, 1);
  EXPECT_EQ(rec.last_killed, h->handle);
  EXPECT_LE(h->hit_points, 0.0f);
  EXPECT_EQ(rec.explosions, 1);
  // The centre of the region has z = 0, so 2 shows that the explosion is placed at the human.
  EXPECT_EQ(rec.last_explosion.z, 2.0f);
}

TEST_F(level_regions_test, region_properties_read_their_names_and_write_back) {
  // Names match whatever their case, and two flags can share one string with a comma between them.
  // The name "landslide" is no known kill type and is read as -1.
  trigger_region* r = sphere({0, 0, 0}, 4.0f, [](prop_block* b) {
    prop_block_add_string("KILL HUMAN", b, pk_region_type);
    prop_block_add_string("landslide", b, pk_region_kill_type);
    prop_block_add_string("not_in_activity, not_in_mission", b, pk_trigger_flags);
    const uint8_t off = 0;
    prop_block_set_value(b, pk_enabled.hash, &off, 1);
  });
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->region_type, TRIGGER_REGION_KILL_HUMAN);
  EXPECT_EQ(r->kill_type, -1);
  EXPECT_EQ(r->trigger_flags, TRIGGER_NOT_IN_MISSION | TRIGGER_NOT_IN_ACTIVITY);
  EXPECT_FALSE(r->enabled);
  // A sphere also gets a box around it, here with the radius of 4 m below the centre.
  EXPECT_EQ(r->local_box.min.y, -4.0f);
  prop_block written;
  ASSERT_TRUE(r->serialize_prop_block(&written, false));
  char text[32];
  ASSERT_TRUE(prop_block_get_string(pk_trigger_shape, &written, text, sizeof text));
  // The block said "Sphere", so the lower case shows that the name is written from the stored
  // shape and not copied from the input.
  EXPECT_STREQ(text, "sphere");
  ASSERT_TRUE(prop_block_get_string(pk_region_type, &written, text, sizeof text));
  EXPECT_STREQ(text, "kill human");
  // Trigger flags are not part of what is written, even though this region has two of them set.
  EXPECT_EQ(prop_block_find(&written, pk_trigger_flags.hash), nullptr);
}

// ---- safehouses ----

TEST_F(level_regions_test, a_disabled_safehouse_gives_no_protection_and_its_icon_returns_with_the_last_reason) {
  object_safehouse* s = safehouse({0, 0, 0}, [](prop_block* b) {
    const uint8_t off = 0;
    prop_block_set_value(b, pk_enabled.hash, &off, 1);
  });
  ASSERT_NE(s, nullptr);
  // Reasons are bits. Creating a safehouse that is not enabled sets reason 0, and 1 << 0 is 1.
  EXPECT_EQ(s->disable_reasons, 1u);
  EXPECT_EQ(region_hook_record_get().map_icons, 0);
  human* p = person({1, 0, 1}, 0, true);
  // The safehouse pass goes by the local player's object and not by the human record, so a body is
  // placed at the same spot.
  probe_object* body = probe({1, 0, 1}, zone_);
  local_player_set_handle(body->handle);
  safehouses_update_pass();
  EXPECT_EQ(safehouse_current(), OBJECT_HANDLE_NONE);
  EXPECT_FALSE(player_in_safehouse());
  // Bits 0 and 5 are now set, which is 33. Removing reason 0 leaves 32, so the safehouse stays
  // disabled until reason 5 goes as well. Mind the arguments: disable takes the safehouse first
  // and enable takes the reason first.
  safehouse_disable(s, 5);
  safehouse_enable(0, s);
  EXPECT_EQ(region_hook_record_get().map_icons, 0) << "reason 5 remains";
  safehouse_enable(5, s);
  EXPECT_EQ(region_hook_record_get().map_icons, 1);
  safehouses_update_pass();
  EXPECT_EQ(safehouse_current(), s->handle);
  EXPECT_TRUE(player_in_safehouse());
  (void)p;
}

TEST_F(level_regions_test, streaming_a_safehouse_out_clears_reason_2) {
  object_safehouse* s = safehouse({0, 0, 0});
  ASSERT_NE(s, nullptr);
  safehouse_disable(s, SAFEHOUSE_REASON_STREAMED);
  EXPECT_EQ(s->disable_reasons, 1u << SAFEHOUSE_REASON_STREAMED);
  // Streaming out drops the streamed reason and also the link to the child region. Streaming in
  // finds that region again, so the count returns to 1.
  s->stream_in_out(false);
  EXPECT_EQ(s->disable_reasons, 0u);
  EXPECT_EQ(s->region_count, 0);
  s->stream_in_out(true);
  EXPECT_EQ(s->region_count, 1);
}

TEST_F(level_regions_test, entering_releases_hostile_squads_and_every_unfriendly_npc_forgets_the_player) {
  // The definition has to be loaded before a squad is made, because make_squad looks up its index
  // by name.
  xml_node* t = xtbl_open_text(
      "<root><Table><Squads><Name>patrol</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
      "</Table></root>");
  ASSERT_NE(t, nullptr);
  squad_definitions_load_from(t);
  xtbl_close(t);
  object_safehouse* s = safehouse({0, 0, 0});
  ASSERT_NE(s, nullptr);
  probe_object* body = probe({30, 0, 0}, zone_);
  local_player_set_handle(body->handle);
  person({30, 0, 0}, 0, true);
  // One squad attacks the player from 200 m, one patrols 50 m away, one patrols 300 m away.
  auto make_squad = [&](vector3 at, int kind, object_handle target) {
    prop_block block;
    place(&block, at);
    const int32_t index = squad_definition_index_of("patrol");
    prop_block_set_value(&block, pk_squad_def_index.hash, &index, 4);
    object_squad* sq = squad_from_object(make("object_squad", &block));
    EXPECT_NE(sq, nullptr) << thread_scratch_text();
    if (!sq) return sq;
    // The member is a bare probe. The entry in the map is what makes the hooks report it as a
    // living npc of team 1.
    probe_object* member = probe(at, zone_);
    g_member_alive[member->handle] = true;
    squad_add_member(sq, member->handle);
    orders_info info;
    info.kind = kind;
    info.team = 0;
    info.position = at;
    info.target = target;
    const int32_t id = orders_create(info);
    EXPECT_NE(id, -1);
    squad_set_default_orders(sq, id);
    return sq;
  };
  // Kind 2 with the player as target is the attack, and kind 0 without a target is the patrol. The
  // attacker is released from 200 m away, while of the two patrols only the one at 50 m is.
  object_squad* attacker = make_squad({200, 0, 0}, 2, body->handle);
  object_squad* patrol = make_squad({50, 0, 0}, 0, OBJECT_HANDLE_NONE);
  object_squad* far = make_squad({0, 0, 300}, 0, OBJECT_HANDLE_NONE);
  ASSERT_TRUE(attacker && patrol && far);
  human* near_npc = person({40, 0, 0}, 1);
  person({0, 0, 150}, 1);  // unfriendly, far
  // Team 2 gets attitude 2 towards the player, so this npc is in neither count below although it
  // stands nearest to the safehouse.
  person({5, 0, 0}, 2);    // a civilian
  // Run once with the player at x = 30, outside the box of 10 m, so that the next pass sees a real
  // entry.
  safehouses_update_pass();
  EXPECT_FALSE(player_in_safehouse());
  body->position = {2, 0, 2};
  safehouses_update_pass();
  ASSERT_TRUE(player_in_safehouse());
  EXPECT_TRUE(attacker->squad_flags & SQUAD_RELEASED);
  EXPECT_TRUE(patrol->squad_flags & SQUAD_RELEASED);
  EXPECT_FALSE(far->squad_flags & SQUAD_RELEASED);
  // A reference to the live record, so the checks after the later passes read the new counts
  // through it.
  const region_hook_record& rec = region_hook_record_get();
  EXPECT_EQ(rec.gave_up, 1) << "only the unfriendly npc within 80 m gives up";
  EXPECT_EQ(rec.forgets, 2) << "both unfriendly npcs forget the player";
  EXPECT_EQ(rec.hud_messages, 1);
  // Staying inside runs none of it again; leaving hides the message.
  safehouses_update_pass();
  EXPECT_EQ(rec.forgets, 2);
  body->position = {60, 0, 0};
  safehouses_update_pass();
  EXPECT_EQ(rec.hud_hidden, 1);
  (void)near_npc;
}

TEST_F(level_regions_test, player_start_find_near_answers_a_start_child_before_a_nearer_start) {
  object_safehouse* s = safehouse({0, 0, 0});
  ASSERT_NE(s, nullptr);
  ASSERT_NE(create("player_start", {2, 0, 0}, zone_), nullptr) << thread_scratch_text();
  object* child = create("player_start", {40, 0, 0}, zone_, nullptr, s->handle);
  ASSERT_NE(child, nullptr) << thread_scratch_text();
  vector3 at;
  matrix33 facing;
  EXPECT_TRUE(player_start_find_near(s, &at, &facing));
  EXPECT_EQ(at.x, 40.0f);
  // This object has no start as a child, so distance decides: the start at x = 2 is 22 m away and
  // the one at x = 40 is 60 m away.
  probe_object* lone = probe({-20, 0, 0}, zone_);
  EXPECT_TRUE(player_start_find_near(lone, &at, &facing));
  EXPECT_EQ(at.x, 2.0f);
  // The nearest start is 202 m away and none is accepted. The position is still filled in, with
  // the object's own place, so callers must look at the answer to know whether a start was found.
  probe_object* far = probe({-200, 0, 0}, zone_);
  EXPECT_FALSE(player_start_find_near(far, &at, &facing));
  EXPECT_EQ(at.x, -200.0f);
}

TEST_F(level_regions_test, entering_records_event_20_with_its_nine_fields_at_their_widths) {
  object_safehouse* s = safehouse({0, 0, 0});
  ASSERT_NE(s, nullptr);
  probe_object* body = probe({3, 1, 4}, zone_);
  local_player_set_handle(body->handle);
  scratch_dir dir;
  const std::string path = dir.path + METRICS_LOG_NAME;
  metrics_mode = METRICS_ALL;
  // The 9 given here is expected again in the record, in the byte after the event number.
  metrics_start(9, 0);
  ASSERT_TRUE(metrics_open_log(path.c_str()));
  safehouses_update_pass();
  safehouses_update_pass();  // staying records nothing more
  // The log is closed before it is read, so the file is complete up to the checksum.
  metrics_close();
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(file.size(), 18u);
  // Ten bytes come before the first record. The record opens with eight bytes of its own, the
  // first two being the event number with the low byte first, so the fields start at offset 18.
  size_t at = 10;
  EXPECT_EQ(file[at] | file[at + 1] << 8, SAFEHOUSE_METRICS_EVENT);
  EXPECT_EQ(file[at + 2], 9);
  at += 8;
  // A field is a width byte, one more byte and then the value. Seven fields of 4 bytes and two of
  // 1 take 7 x 6 + 2 x 3 = 48 bytes, so the record ends at 66 and the file, with its checksum, at
  // 70.
  const uint8_t widths[9] = {4, 4, 1, 4, 1, 4, 4, 4, 4};
  float position[3] = {};
  for (int i = 0; i < 9; ++i) {
    ASSERT_LT(at + 2, file.size());
    EXPECT_EQ(file[at], widths[i]) << i;
    // The last three fields are the player's x, y and z. They are copied out with memcpy because a
    // value inside the file need not be aligned for a float.
    if (i >= 6) memcpy(&position[i - 6], &file[at + 2], 4);
    at += 2 + file[at];
  }
  EXPECT_EQ(file.size(), at + 4) << "one record, then its checksum";
  EXPECT_EQ(position[0], 3.0f);
  EXPECT_EQ(position[1], 1.0f);
  EXPECT_EQ(position[2], 4.0f);
}

// ---- upgrade nodes ----

TEST_F(level_regions_test, upgrade_nodes_read_their_type_and_exist_only_in_single_player) {
  // The markers are effects of the ground-marker row (a row with a sound stands in for its visual),
  // made in the zone that holds the nodes.
  const vector3 in_zone{-200.0f, 0.0f, 200.0f};
  zone_->state = ZONE_STATE_OBJECTS_CREATED;
  // If this place lay in another zone, the marker checks below would fail for a reason that has
  // nothing to do with upgrade nodes.
  ASSERT_EQ(zone_from_position(w_, in_zone), zone_);
  // Fetched before the effect rows are loaded and handed back to effect_rows_clear at the end.
  const effect_sound_hooks kept = effect_sound_hooks_get();
  ASSERT_TRUE(effect_rows_load(&TARGET_MARKER_EFFECT_ROW, 1)) << thread_scratch_text();
  prop_block vehicles;
  place(&vehicles, in_zone);
  prop_block_add_string("vehicles", &vehicles, pk_upgrade_type);
  object_upgrade_node* v = upgrade_node_from_object(make("object_upgrade_node", &vehicles));
  ASSERT_NE(v, nullptr) << thread_scratch_text();
  EXPECT_EQ(v->upgrade_type, UPGRADE_TYPE_VEHICLES);
  EXPECT_TRUE(v->has_marker);
  prop_block plain;
  place(&plain, in_zone);
  // Without a type in its block the node becomes a weapons one.
  object_upgrade_node* w = upgrade_node_from_object(make("object_upgrade_node", &plain));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->upgrade_type, UPGRADE_TYPE_WEAPONS);
  EXPECT_EQ(upgrade_node_from_handle(w->handle), w);
  // A live object of another class is not taken for a node and gives null.
  EXPECT_EQ(upgrade_node_from_handle(probe({0, 0, 0}, zone_)->handle), nullptr);
  // In a match the creation itself is refused, while the two nodes made earlier stay. The mode is
  // put back before the markers are counted.
  g_multi_match.network_mode = 1;
  prop_block match;
  place(&match, {0, 0, 0});
  EXPECT_EQ(make("object_upgrade_node", &match), nullptr);
  g_multi_match = multi_match_state();
  EXPECT_EQ(target_marker_count(v->handle), 1);
  EXPECT_EQ(target_marker_count(w->handle), 1);
  upgrade_nodes_mission_start();
  EXPECT_EQ(target_marker_count(v->handle) + target_marker_count(w->handle), 0) << "a mission takes them away";
  upgrade_nodes_mission_end();
  EXPECT_EQ(target_marker_count(v->handle), 1) << "and its end brings them back";
  EXPECT_EQ(target_marker_count(w->handle), 1);
  // The marker effects were made from the loaded row, so they are destroyed before the rows are
  // cleared.
  object_effect_destroy_all();
  effect_rows_clear(kept);
}

TEST_F(level_regions_test, an_upgrade_node_in_a_disabled_safehouse_has_no_marker_even_after_streaming_in) {
  object_safehouse* s = safehouse({0, 0, 0});
  ASSERT_NE(s, nullptr);
  prop_block block;
  // The node gets no parent handle. It stands within the safehouse's box, which reaches 10 m to
  // each side, and disabling the safehouse still switches it off.
  place(&block, {1, 0, 1});
  object_upgrade_node* node = upgrade_node_from_object(low_tag("object_upgrade_node", &block));
  ASSERT_NE(node, nullptr) << thread_scratch_text();
  EXPECT_TRUE(node->has_marker);
  safehouse_disable(s, 3);
  EXPECT_FALSE(node->switched_on);
  EXPECT_FALSE(node->has_marker);
  // Streaming out and in again must not bring the marker back while reason 3 stands.
  node->stream_in_out(false);
  node->stream_in_out(true);
  EXPECT_FALSE(node->has_marker);
  // The marker returns from this call alone, with no further streaming or update pass.
  safehouse_enable(3, s);
  EXPECT_TRUE(node->has_marker);
}

}  // namespace
