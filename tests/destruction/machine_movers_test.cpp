// Machine movers: handler choice, the per-frame entries and the machines' behaviour.
#include "destruction/machine_movers.h"

#include <map>

#include "app/gameplay_tables.h"
#include "base/clock.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "destruction/chunk_file.h"
#include "destruction/destruction_tweaks.h"
#include "destruction/level_object_services.h"
#include "destruction/object_mover.h"
#include "destruction/zvk_mover.h"
#include "game/script_services_wiring.h"
#include "services/audio_services.h"
#include "tests/world/world_fixture.h"
#include "world/gameplay_properties.h"
#include "world/human_actor.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/property_helpers.h"
#include "world/script_event_ids.h"
#include "world/script_listeners.h"

namespace {

// A building mover that reads only the object's own properties (no chunk).
class test_machine : public zvk_mover {
 public:
  const char* get_class_name() override { return "test_machine"; }
  // The qualified calls to object:: in these three overrides bypass the building mover's own
  // versions, so nothing here needs a loaded shape.
  bool serialize_prop_block(prop_block* block, bool read) override { return object::serialize_prop_block(block, read); }
  bool stream_in_out(bool in) override { return object::stream_in_out(in); }
  void detach_all() override { object::detach_all(); }
  // Records the damage and kind and changes nothing else, so a case can count hits without the
  // mover breaking or losing hit points.
  bool take_hit(object_handle, float damage, const vector3*, const vector3*, object_handle, int kind, int) override {
    hits.push_back({damage, kind});
    return true;
  }
  // Defined below the pools, because the body needs machines() to hand the object back.
  void release() override;
  std::vector<std::pair<float, int>> hits;
};

// A general mover that counts its hits.
class test_general : public object_mover {
 public:
  const char* get_class_name() override { return "test_general"; }
  bool take_hit(object_handle, float damage, const vector3*, const vector3*, object_handle, int kind, int) override {
    hits.push_back({damage, kind});
    return true;
  }
  void release() override;
  std::vector<std::pair<float, int>> hits;
};

// Built on first use and kept for the whole run. Its 80 slots match the limit given at
// registration and the size of the fixture's infos_.
object_class_pool<test_machine, 80>& machines() {
  static object_class_pool<test_machine, 80> pool("test machines");
  return pool;
}
object_class_pool<test_general, 16>& generals() {
  static object_class_pool<test_general, 16> pool("test generals");
  return pool;
}
// Returns the object to the pool that the registered factory took it from. The two classes must
// not share a release, as each pool holds one type.
void test_machine::release() { machines().give_back(this); }
void test_general::release() { generals().give_back(this); }

bool register_classes() {
  // The static initializer runs once per process, so every SetUp can call this without registering
  // the names twice. The stored result is returned each time, and a failure of the first
  // registration skips the second.
  static const bool registered = [] {
    uint32_t id;
    return object_type_registry_register(
               &id, "test_machine", [] { return static_cast<object*>(machines().take()); },
               [](uint8_t* type, uint8_t* subtype) {
                 *type = 2;
                 *subtype = 1;
               },
               [] { return 0; }, [] { return "test_machine"; }, 0, 80) &&
           object_type_registry_register(
               &id, "test_general", [] { return static_cast<object*>(generals().take()); },
               [](uint8_t* type, uint8_t* subtype) {
                 *type = 2;
                 *subtype = 0;
               },
               [] { return 0; }, [] { return "test_general"; }, 0, 16);
  }();
  return registered;
}

// What the hooks saw during a case. The hook lambdas capture nothing, so the state they write has
// to be global or static.
struct effect_log {
  int started = 0;
  int stopped = 0;
  int destroyed = 0;
  // Starts at -1, which none of the expected intensities equals, so a hook that was not called
  // shows up.
  float intensity = -1.0f;
  std::map<object_handle, std::pair<object_handle, int>> links;  // tie -> (linked, kind)
};
effect_log g_log;

class machine_movers_test : public world_test {
 protected:
  // Order matters: the hooks are reset before they are filled in, since a reset afterwards would
  // wipe the lambdas set here.
  void SetUp() override {
    ASSERT_TRUE(register_classes());
    world_test::SetUp();
    g_log = effect_log();
    // The map is static and outlives a case, and its keys are addresses of pooled objects that a
    // later case may be given again. Old records would then attach to new movers.
    states.clear();
    machine_mover_hooks_reset();
    destruction_level_object_services_reset();
    audio_services_reset();
    // The listeners live in the scripts' pool, which the game's script services reach (a case
    // before this one may have reset them).
    ASSERT_TRUE(script_services_wiring_install());
    machine_mover_entries_clear();
    machine_mover_hooks& h = machine_mover_hooks_get();
    // Gives a pointer into the map. Map nodes do not move, so it stays valid while more movers are
    // added. Movers without a record, such as the general ones, get null.
    h.level_state = [](object_mover* m) -> level_object_state* {
      auto found = states.find(m);
      return found == states.end() ? nullptr : &found->second;
    };
    // The handle is made from the row alone: row 10 gives 0x700a. Two movers with the same row
    // therefore hold equal handles, and the log counts calls, not distinct effects.
    h.effect_start = [](int row, const vector3&, const matrix33&, object*) {
      ++g_log.started;
      return static_cast<object_handle>(0x7000 + row);
    };
    h.effect_stop = [](object_handle) { ++g_log.stopped; };
    h.effect_destroy = [](object_handle) { ++g_log.destroyed; };
    h.effect_intensity = [](object_mover*, float value) { g_log.intensity = value; };
    // Answers from the links a case has entered. A tie without an entry reports kind -1 and no
    // linked object.
    destruction_level_object_services_get().linked_object = [](object* tie, int* kind) {
      auto found = g_log.links.find(tie->handle);
      *kind = found == g_log.links.end() ? -1 : found->second.second;
      return found == g_log.links.end() ? OBJECT_HANDLE_NONE : found->second.first;
    };
    game_clock_reset();
    z_ = zone("terr_07_07");
    for (auto& info : infos_) info = level_object_info();
  }
  void TearDown() override {
    // Entries and hooks go first, so that nothing set up by the case is still in place while the
    // world is torn down.
    machine_mover_entries_clear();
    machine_mover_hooks_reset();
    destruction_level_object_services_reset();
    audio_services_reset();
    world_test::TearDown();
  }

  // A mover of the class made from the named record with `effects` custom effects.
  template <typename T = test_machine>
  T* mover(const char* props, int effects = 3, const char* cls = "test_machine") {
    // The cast is unchecked, so T and cls must name the same class.
    auto* m = static_cast<T*>(create(cls, {}, z_));
    EXPECT_NE(m, nullptr) << message();
    // Each mover takes the next record and none is handed back, so one case can make at most 80.
    // The state keeps a pointer to the record, which is why the records live in the fixture.
    level_object_info& info = infos_[used_++];
    info.name = props;
    info.hitpoints = 40;
    // Gives effect rows 10, 11, 12 and so on. Slots past the count keep their default and start
    // nothing.
    for (int i = 0; i < effects; ++i) info.custom_effects[i].effect = 10 + i;
    level_object_state s{};
    s.info = &info;
    s.hitpoints = 40;
    // Clears the handles explicitly, because running_effects counts every slot that differs from
    // OBJECT_HANDLE_NONE.
    for (auto& e : s.effects) e = OBJECT_HANDLE_NONE;
    s.values[0] = s.values[1] = -1;
    // Stores a copy, so later changes must go through state(m) and not through the local.
    states[m] = s;
    // Must come last: the handlers are picked by the name in the record, and the level_state hook
    // finds that record through the map.
    machine_mover_handlers_choose(m);
    return m;
  }
  test_general* general() { return static_cast<test_general*>(create("test_general", {}, z_)); }
  // A constraint object between the host and a child of its own, of no kind (nothing pinned).
  object* constraint_on(object* host) {
    // Each call makes a fresh child, so two constraints on one host do not share their other end.
    // Null comes back if the child or the property block cannot be made.
    object* child = general();
    if (!host || !child) return nullptr;
    constraint_template t;
    constraint_template_init(&t);
    prop_block block;
    const matrix43 at{};
    if (!constraint_props_build(t, &block, host->handle, child->handle, -1, -1, -1, at)) return nullptr;
    return object_create(w_, object_type_id("constraint"), &block, z_, OBJECT_HANDLE_NONE);
  }
  // Indexing the map adds an empty record for an unknown mover, so use this with movers made by
  // mover(). A general mover would gain a state it should not have.
  level_object_state& state(object_mover* m) { return states[m]; }
  int running_effects(object_mover* m) {
    int n = 0;
    for (object_handle e : state(m).effects) n += e != OBJECT_HANDLE_NONE;
    return n;
  }
  // Multiplies by a thousand for the clock, so 250 becomes 250000. The long long factor keeps the
  // product out of int range trouble. Both arguments advance by the same amount.
  void advance_ms(int ms) { game_clock_advance(ms * 1000ll, ms * 1000ll); }

  // Static so that the captureless level_state hook can reach it; SetUp empties it for each case.
  static inline std::map<const object_mover*, level_object_state> states;
  world_zone* z_ = nullptr;
  level_object_info infos_[80];
  int used_ = 0;
};

TEST_F(machine_movers_test, handlers_are_chosen_by_the_properties_name) {
  const struct {
    const char* name;
    bool on[4];  // events 30, 0, 2, 51
  } rows[] = {
      {"PA_speaker", {true, false, true, false}},     {"tz_widget", {true, true, true, false}},
      {"miss_comp_adv_A", {true, false, true, true}}, {"0101windmill_a_blades", {true, true, false, false}},
      {"smokestack_a", {true, true, false, false}},   {"res_vent_roof_a", {true, true, true, false}},
      {"tank_fire01_a", {true, false, true, false}},  {"0101machine_big_mining_a_engine", {true, false, true, false}},
      {"some_crate", {true, false, true, false}},
  };
  // Must stay in the order of the columns of on, because the loop pairs them by index.
  const int events[4] = {30, 0, 2, 51};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test_machine* m = mover(row.name);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(machine_mover_handler_of(m, events[i]) != nullptr, row.on[i]) << events[i];
  }
  // A public-address speaker by its gameplay record; a debris piece has none at all.
  gameplay_properties speaker_props;
  speaker_props.chunk_flags = GAMEPLAY_PA_SPEAKER;
  test_machine* speaker = mover("some_crate");
  speaker->mover_props = &speaker_props;
  // Choosing again replaces the earlier set and does not add to it. By name this mover had a
  // handler for event 2 and none for 0; with the speaker flag in its gameplay record it is the
  // other way round.
  machine_mover_handlers_choose(speaker);
  EXPECT_NE(machine_mover_handler_of(speaker, 0), nullptr);
  EXPECT_EQ(machine_mover_handler_of(speaker, 2), nullptr);
  // The speaker flag is still set here, so the missing handler shows that the debris mark wins
  // over it.
  speaker->mover_flags |= MOVER_DEBRIS;
  machine_mover_handlers_choose(speaker);
  EXPECT_EQ(machine_mover_handler_of(speaker, 30), nullptr);
}

TEST_F(machine_movers_test, entries_fill_to_64_and_removal_shifts_the_later_ones) {
  test_machine* m = mover("some_crate");
  machine_mover_entry e;
  e.callback = [](int) {};
  // Fills slots 0 to 63 with handles 1000 to 1063, so a handle minus 1000 is its slot until
  // something is removed.
  for (int i = 0; i < MACHINE_ENTRIES_MAX; ++i) {
    e.mover = 1000u + static_cast<uint32_t>(i);
    ASSERT_EQ(machine_mover_entry_add(e), i);
  }
  // The add beyond the limit returns -1 and leaves a message that names the limit.
  EXPECT_EQ(machine_mover_entry_add(e), -1);
  EXPECT_NE(std::string(thread_scratch_text()).find("64"), std::string::npos);
  // Takes out handle 1003. Handle 1004 moves into slot 3 and 1063 from slot 63 to 62, so an index
  // held across a removal may point at another entry.
  machine_mover_entry_remove(3);
  EXPECT_EQ(machine_mover_entry_at(3)->mover, 1004u);
  EXPECT_EQ(machine_mover_entry_find(1063u), 62);
  machine_mover_entry_remove_by_handle(1063u);
  EXPECT_EQ(machine_mover_entry_count(), 62);
  // Full again: a windmill blade's damage falls back to its default effects.
  e.mover = 1;
  // Two adds bring the 62 remaining entries back to 64. They use the same handle, as the table
  // accepts duplicates.
  machine_mover_entry_add(e);
  machine_mover_entry_add(e);
  test_machine* blade = mover("0101windmill_a_blades");
  // The event still counts as handled: with no room for a timed entry the blade starts its three
  // effects at once.
  EXPECT_TRUE(machine_mover_handle_event(blade, 0, 0.5f));
  EXPECT_EQ(running_effects(blade), 3);
  EXPECT_EQ(machine_mover_entry_find(blade->handle), -1);
  // The pass drops entries whose movers do not resolve; the live one stays.
  machine_mover_entries_clear();
  e.mover = m->handle;
  machine_mover_entry_add(e);
  // A handle that belongs to no object. The pass must drop this entry without calling on a mover,
  // while the first entry stays because its callback does nothing.
  e.mover = 0x12345678u;
  machine_mover_entry_add(e);
  machine_mover_pass();
  EXPECT_EQ(machine_mover_entry_count(), 1);
}

TEST_F(machine_movers_test, a_damaged_windmill_blade_hits_the_rotors_once_then_drops_its_ties) {
  test_machine* blade = mover("0101windmill_a_blades");
  test_machine* hub = mover("0101windmill_a");
  test_general* rotors[2] = {general(), general()};
  object* constraint = constraint_on(blade);
  object* plain_constraint = constraint_on(blade);
  ASSERT_TRUE(constraint && plain_constraint && rotors[0] && rotors[1]) << thread_scratch_text();
  ASSERT_TRUE(object_tie_add(blade, constraint, OBJECT_TIE_CONSTRAINT));
  ASSERT_TRUE(object_tie_add(blade, plain_constraint, OBJECT_TIE_CONSTRAINT));
  // The rotors hang on the hub, not on the blade. The blade reaches them through the object its
  // constraint links to, which the log's links supply.
  for (test_general* r : rotors) ASSERT_TRUE(object_tie_add(hub, r, OBJECT_TIE_DEPENDENT));
  // Both constraints lead to the hub and differ in kind, 1 against 2. The checks below follow the
  // one of kind 1.
  g_log.links[constraint->handle] = {hub->handle, 1};
  g_log.links[plain_constraint->handle] = {hub->handle, 2};
  object_handle constraint_handle = constraint->handle;

  ASSERT_TRUE(machine_mover_handle_event(blade, 0, 0.25f));
  ASSERT_GE(machine_mover_entry_find(blade->handle), 0);
  EXPECT_TRUE(machine_mover_handle_event(blade, 0, 0.5f));  // a second damage event adds nothing
  EXPECT_EQ(machine_mover_entry_count(), 1);
  int elapsed = 0;
  // Twelve passes at 0, 250 and so on up to 2750 ms. The pass runs before the clock moves, so
  // elapsed is the time that pass saw.
  while (elapsed < 3000) {
    machine_mover_pass();
    // The hit falls due with 1750 ms left, first met at elapsed 1250. The count must then stay at
    // 1 through the later passes, which shows the hit is not repeated.
    bool due = 3000 - elapsed <= 1750;
    EXPECT_EQ(rotors[0]->hits.size(), due ? 1u : 0u) << elapsed;
    advance_ms(250);
    elapsed += 250;
  }
  EXPECT_EQ(rotors[1]->hits.size(), 1u);
  EXPECT_EQ(rotors[0]->hits[0], (std::pair<float, int>{1000.0f, 4}));
  EXPECT_EQ(state(blade).hitpoints, 0);
  // The clock now stands at 3000, but the last pass ran at 2750, so the timer's end has not been
  // noticed yet.
  EXPECT_FALSE(constraint->is_being_destroyed());
  machine_mover_pass();  // the first frame after the timer
  EXPECT_TRUE(constraint->is_being_destroyed());
  // Destruction is a mark at this point: the handle still resolves to the object after the pass.
  EXPECT_EQ(object_from_handle(constraint_handle), constraint);
  EXPECT_EQ(machine_mover_entry_find(blade->handle), -1);
  EXPECT_EQ(rotors[0]->hits.size(), 1u);
}

TEST_F(machine_movers_test, the_windmill_hits_its_rotor_once_the_rotor_moves) {
  test_machine* windmill = mover("0101windmill_a");
  test_general* rotor = general();
  ASSERT_TRUE(object_tie_add(windmill, rotor, OBJECT_TIE_DEPENDENT));
  // Any value other than BODY_NONE lets the rotor count as having a body. The velocity comes from
  // the hook below, so no real body is needed.
  rotor->body = 5;
  // Static so that the captureless hook can read it, and the case steers the rotor by assigning to
  // it.
  static vector3 velocity;
  machine_mover_hooks_get().body_linear_velocity = [](object*) { return velocity; };
  machine_mover_handle_event(windmill, 30, 0.0f);
  // Event 30 looks up the tied rotor and keeps its handle in values[0], which mover() had set to
  // -1.
  EXPECT_EQ(static_cast<object_handle>(state(windmill).values[0]), rotor->handle);
  EXPECT_TRUE(machine_mover_handle_event(windmill, 0, 0.0f));  // no damage: the handler stays
  EXPECT_NE(machine_mover_handler_of(windmill, 0), nullptr);
  // Real damage uses up the handler and leaves a per-frame entry that watches the rotor, so
  // further damage events cannot add a second one.
  machine_mover_handle_event(windmill, 0, 0.3f);
  EXPECT_EQ(machine_mover_handler_of(windmill, 0), nullptr);
  // Sideways motion of 0.5 does not set off the hit; the downward 1.0 below does.
  velocity = {0.5f, 0.0f, 0.0f};
  machine_mover_pass();
  EXPECT_TRUE(rotor->hits.empty());
  velocity = {0.0f, -1.0f, 0.0f};
  machine_mover_pass();
  // The extra pass shows that the entry went away with the hit and does not strike again.
  machine_mover_pass();
  ASSERT_EQ(rotor->hits.size(), 1u);
  EXPECT_EQ(machine_mover_entry_count(), 0);
  rotor->body = BODY_NONE;
}

TEST_F(machine_movers_test, smokestacks_and_vents_smoke_only_while_whole) {
  test_machine* damaged = mover("smokestack_a");
  // Set before event 30, because the start handler looks at the damage already taken and leaves
  // the effects off.
  damaged->damage_percent = 0.2f;
  machine_mover_handle_event(damaged, 30, 0.0f);
  EXPECT_EQ(running_effects(damaged), 0);
  // The name carries a prefix and still gets the smokestack handlers, so the match is not on the
  // whole name.
  test_machine* whole = mover("0105smokestack_a", 2);
  machine_mover_handle_event(whole, 30, 0.0f);
  EXPECT_EQ(running_effects(whole), 2);
  machine_mover_handle_event(whole, 0, 0.1f);  // damage stops the smoke
  EXPECT_EQ(running_effects(whole), 0);
  // Exactly the two effects of the whole stack. The damaged one never started any, so it adds no
  // stop.
  EXPECT_EQ(g_log.stopped, 2);

  test_machine* vent = mover("ind_vent_wall01", 1);
  machine_mover_handle_event(vent, 30, 0.0f);
  EXPECT_EQ(running_effects(vent), 1);
  // The one entry is the vent's; the stacks are driven by events alone and add none.
  EXPECT_EQ(machine_mover_entry_count(), 1);
  machine_mover_pass();  // not streamed in, no body: it stops
  EXPECT_EQ(running_effects(vent), 0);
  EXPECT_EQ(machine_mover_entry_count(), 0);
}

TEST_F(machine_movers_test, a_tank_burns_until_three_seconds_after_it_tips) {
  test_machine* tank = mover("tank_fire01_a", 1);
  machine_mover_handle_event(tank, 30, 0.0f);
  EXPECT_EQ(running_effects(tank), 1);
  // An upright pass first, which must not start the timer.
  machine_mover_pass();
  // The up vector's y falls from 1 to 0.5, a tilt of 60 degrees.
  tank->orientation.up = {0.0f, 0.5f, 0.866f};
  // This pass has to run before the clock moves, since the three seconds count from the pass that
  // notices the tilt. Then 2990 ms is still inside them and 3010 ms is past.
  machine_mover_pass();
  advance_ms(2990);
  machine_mover_pass();
  EXPECT_EQ(running_effects(tank), 1);
  advance_ms(20);
  machine_mover_pass();
  EXPECT_EQ(running_effects(tank), 0);
  EXPECT_EQ(machine_mover_entry_count(), 0);
  test_machine* lying = mover("tank_fire01_a", 1);
  // Already on its side when event 30 comes, so the fire does not start at all.
  lying->orientation.up = {1.0f, 0.0f, 0.0f};
  machine_mover_handle_event(lying, 30, 0.0f);
  EXPECT_EQ(running_effects(lying), 0);
}

TEST_F(machine_movers_test, the_mission_computer_switches_its_effects_by_signal) {
  test_machine* computer = mover("miss_comp_adv_A");
  // The node is a child of the computer, so a signal sent to it has to be passed up to the
  // parent's handlers.
  object* node = create("object_action_node", {}, z_, nullptr, computer->handle);
  ASSERT_NE(node, nullptr) << message();
  // The events below go through the script dispatch and not straight to the handler, so without
  // the listeners nothing would reach the computer.
  ASSERT_TRUE(machine_mover_listeners_register());
  // Event 30 starts effects 0 and 2 and leaves 1 off; event 51 then swaps 2 for 1, and event 2
  // stops whatever runs.
  script_listeners_dispatch(30, computer->handle, OBJECT_HANDLE_NONE, 0.0f);
  EXPECT_NE(state(computer).effects[0], OBJECT_HANDLE_NONE);
  EXPECT_EQ(state(computer).effects[1], OBJECT_HANDLE_NONE);
  EXPECT_NE(state(computer).effects[2], OBJECT_HANDLE_NONE);
  script_listeners_dispatch(51, node->handle, OBJECT_HANDLE_NONE, 1.0f);  // through the node's parent
  EXPECT_NE(state(computer).effects[1], OBJECT_HANDLE_NONE);
  EXPECT_EQ(state(computer).effects[2], OBJECT_HANDLE_NONE);
  script_listeners_dispatch(2, computer->handle, OBJECT_HANDLE_NONE, 1.0f);
  EXPECT_EQ(running_effects(computer), 0);
}

TEST_F(machine_movers_test, the_power_core_follows_its_damage) {
  test_machine* core = mover("VIZPower_Core");
  // With 30 of 40 hit points left the start event works out (40 - 30) / 40 = 0.25 as the
  // intensity.
  state(core).hitpoints = 30;
  machine_mover_handle_event(core, 30, 0.0f);
  EXPECT_FLOAT_EQ(g_log.intensity, 0.25f);
  // A damage event passes its own value on as the intensity; the hit points in the state stay at
  // 30 and are not used for it.
  machine_mover_handle_event(core, 0, 0.5f);
  EXPECT_FLOAT_EQ(g_log.intensity, 0.5f);
  EXPECT_NE(machine_mover_handler_of(core, 0), nullptr);
  // Full damage ends it: the handler for event 0 is dropped, while at 0.5 it was kept.
  machine_mover_handle_event(core, 0, 1.0f);
  EXPECT_EQ(machine_mover_handler_of(core, 0), nullptr);
}

// Both the answers the grinder hooks give and the calls they receive. A case changes motor and
// window to steer the code and reads the rest.
struct grinder_log {
  bool motor = true;
  int motor_offs = 0;
  int activations = 0;
  float window = -1.0f;  // the damage after the window; negative: unchanged
  float damage = 0.0f;
  std::vector<vector3> impulses;
  int point_impulses = 0;
  int impacts = 0;
};
grinder_log g_grinder;

TEST_F(machine_movers_test, the_grinding_blade_throws_whoever_touches_it_until_its_engine_stops) {
  g_grinder = grinder_log();
  machine_mover_hooks& h = machine_mover_hooks_get();
  h.attached_by_constraint = [](object*) { return true; };
  destruction_level_object_services_get().motor_running = [](object*) { return g_grinder.motor; };
  destruction_level_object_services_get().motor_off = [](object*) { ++g_grinder.motor_offs; };
  h.body_activate = [](object*) { ++g_grinder.activations; };
  // Puts the pivot at the blade's own position, so the worker's offset from the blade is also the
  // offset from the pivot.
  destruction_level_object_services_get().constraint_pivot = [](object* blade, vector3* out) {
    *out = blade->position;
    return true;
  };
  h.body_angular_velocity = [](object*) { return vector3{0.0f, 0.0f, 3.0f}; };
  h.limit_repeated_damage = [](human_actor*, float amount) {
    return g_grinder.window < 0.0f ? amount : g_grinder.window;
  };
  h.human_damage = [](human_actor*, float amount, int) { g_grinder.damage = amount; };
  h.ragdoll_enter = [](human_actor*) { return true; };
  h.ragdoll_impulse = [](human_actor*, const vector3& v) { g_grinder.impulses.push_back(v); };
  h.ragdoll_point_impulse = [](human_actor*, const vector3&, const vector3&) { ++g_grinder.point_impulses; };
  h.grinder_impact = [](const vector3&) { ++g_grinder.impacts; };

  test_machine* machine = mover("0101machine_big_mining_a");
  test_machine* blade = mover("0101machine_big_mining_a_blade");
  test_machine* engine = mover("0101machine_big_mining_a_engine", 1);
  // Blade and engine are siblings under the machine. The engine's end finds the blade through that
  // shared parent.
  ASSERT_TRUE(object_attach_child(blade, machine) && object_attach_child(engine, machine)) << message();
  // Baseline for the checks below: a running blade holds one listener of its own, and each way of
  // stopping must give it back.
  int listeners = script_listeners_count();
  machine_mover_handle_event(blade, 30, 0.0f);
  EXPECT_EQ(script_listeners_count(), listeners + 1);
  ASSERT_GE(machine_mover_entry_find(blade->handle), 0);
  EXPECT_EQ(running_effects(blade), 3);
  EXPECT_NE(state(blade).flags & LEVEL_OBJECT_GRINDER_RUNS, 0);

  // A worker beside the blade: its hit points, thrown away from the pivot and along the spin.
  npc worker;
  // Registering the worker under this handle lets the touch event find it, as it was not created
  // through the world.
  worker.handle = 0x4242u;
  worker.hit_points = 60.0f;
  // One unit along x and 0.9 down. The expected push is purely along x at full strength, so the
  // height difference does not weaken it.
  worker.position = blade->position + vector3{1.0f, -0.9f, 0.0f};
  human_register(&worker);
  script_listeners_dispatch(SCRIPT_EVENT_MOVER_TOUCHES_HUMAN, blade->handle, worker.handle, 0.0f);
  // Someone who is not the player takes damage equal to all their hit points, here 60.
  EXPECT_FLOAT_EQ(g_grinder.damage, 60.0f);
  ASSERT_EQ(g_grinder.impulses.size(), 1u);
  const destruction_tweak_values& t = g_destruction_tweaks;
  EXPECT_NEAR(g_grinder.impulses[0].x, t.excavator_radial_damage_vel_scalar, 1e-4f);
  // The spin of 3 about z gives the direction y and does not scale the push: the expected value is
  // the scalar itself.
  EXPECT_NEAR(g_grinder.impulses[0].y, t.excavator_tangent_damage_vel_scalar, 1e-4f);  // z_ spin x radial x
  EXPECT_EQ(g_grinder.point_impulses, 1);
  // The player takes the tweak's damage; nothing left after the window: only the radial push.
  worker.is_player = true;
  g_grinder.window = 0.0f;
  script_listeners_dispatch(SCRIPT_EVENT_MOVER_TOUCHES_HUMAN, blade->handle, worker.handle, 0.0f);
  ASSERT_EQ(g_grinder.impulses.size(), 2u);
  EXPECT_NEAR(g_grinder.impulses[1].y, 0.0f, 1e-4f);
  EXPECT_EQ(g_grinder.point_impulses, 1);
  // The impact is reported for both touches, even the one whose damage the window cut to 0.
  EXPECT_EQ(g_grinder.impacts, 2);
  g_grinder.window = -1.0f;
  // With the window open again the damage arrives unchanged, so the tweak's value for the player
  // can be read directly.
  script_listeners_dispatch(SCRIPT_EVENT_MOVER_TOUCHES_HUMAN, blade->handle, worker.handle, 0.0f);
  EXPECT_FLOAT_EQ(g_grinder.damage, t.excavator_player_damage);
  // The worker lives on this function's stack and must leave the registry before it goes out of
  // scope.
  human_unregister(&worker);

  // Running while streamed in with a body; the engine's end stops it.
  blade->flags_b |= OBJECT_B_STREAMED_IN;
  blade->body = 5;
  machine_mover_pass();
  EXPECT_EQ(g_grinder.activations, 1);
  // The event goes to the engine, yet the motor, effects, entry and listener that end are the
  // blade's.
  machine_mover_handle_event(engine, 2, 1.0f);
  EXPECT_EQ(g_grinder.motor_offs, 1);
  EXPECT_EQ(state(blade).flags & LEVEL_OBJECT_GRINDER_RUNS, 0);
  EXPECT_EQ(running_effects(blade), 0);
  EXPECT_EQ(machine_mover_entry_count(), 0);
  EXPECT_EQ(script_listeners_count(), listeners);

  // Started again, a blade that streams out stops but stays marked as running.
  machine_mover_handle_event(blade, 30, 0.0f);
  // The complement is an int after promotion, hence the cast back to the flag's own type.
  blade->flags_b &= static_cast<uint8_t>(~OBJECT_B_STREAMED_IN);
  machine_mover_pass();
  // Unlike the engine's end, streaming out keeps this flag, so the state still says the blade was
  // running.
  EXPECT_NE(state(blade).flags & LEVEL_OBJECT_GRINDER_RUNS, 0);
  EXPECT_EQ(script_listeners_count(), listeners);
  blade->body = BODY_NONE;
  object_detach_child(blade, machine);
  object_detach_child(engine, machine);
}

TEST_F(machine_movers_test, a_speaker_that_is_knocked_loose_breaks) {
  test_machine* speaker = mover("PA_speaker", 1);
  machine_mover_handle_event(speaker, 30, 0.0f);
  EXPECT_EQ(running_effects(speaker), 1);
  static vector3 velocity;
  machine_mover_hooks_get().body_linear_velocity = [](object*) { return velocity; };
  speaker->body = 3;
  // The velocity is still zero, so a speaker that has a body but rests in place is left alone.
  machine_mover_pass();
  EXPECT_TRUE(speaker->hits.empty());
  velocity = {0.0f, -0.2f, 0.0f};
  machine_mover_pass();
  ASSERT_EQ(speaker->hits.size(), 1u);
  // The damage equals the 40 hit points given by mover(), enough to finish the speaker in one hit.
  EXPECT_EQ(speaker->hits[0], (std::pair<float, int>{40.0f, 4}));
  EXPECT_EQ(machine_mover_entry_count(), 0);
  speaker->body = BODY_NONE;
}

TEST_F(machine_movers_test, the_widget_stops_its_effects_when_its_parent_group_is_lost) {
  // Tag i belongs to effect i: losing glass stops effect 1 and losing lamp stops effect 0.
  static chunk_tag tags[2];
  snprintf(tags[0].parent, sizeof tags[0].parent, "lamp");
  snprintf(tags[1].parent, sizeof tags[1].parent, "glass");
  static float lost[2];
  lost[0] = 0.1f;
  lost[1] = 0.0f;
  machine_mover_hooks& h = machine_mover_hooks_get();
  h.chunk_tags = [](object_mover*, const chunk_tag** out) {
    *out = tags;
    return 2;
  };
  // Groups are asked for by the tag's parent name with _parent added, so lamp becomes lamp_parent.
  // Other names get -1.
  h.group_lost_fraction = [](zvk_mover*, const char* group) {
    return strcmp(group, "lamp_parent") == 0 ? lost[0] : strcmp(group, "glass_parent") == 0 ? lost[1] : -1.0f;
  };
  test_machine* widget = mover("tz_widget", 2);
  // The lamp group has already lost 0.1 here. That loss must serve as the starting point, since
  // the next damage event leaves both effects on.
  machine_mover_handle_event(widget, 30, 0.0f);
  machine_mover_handle_event(widget, 0, 0.1f);
  EXPECT_EQ(running_effects(widget), 2);
  // A rise from 0 to 0.05 stops the glass effect although lamp stands at 0.1, so what counts is
  // the change since the start, not a fixed limit.
  lost[1] = 0.05f;
  machine_mover_handle_event(widget, 0, 0.1f);
  EXPECT_EQ(state(widget).effects[1], OBJECT_HANDLE_NONE);
  EXPECT_NE(state(widget).effects[0], OBJECT_HANDLE_NONE);
  lost[0] = 0.5f;
  machine_mover_handle_event(widget, 0, 0.3f);
  EXPECT_EQ(running_effects(widget), 0);
  // Once the last effect has stopped there is nothing left to watch, and the damage handler is
  // dropped.
  EXPECT_EQ(machine_mover_handler_of(widget, 0), nullptr);
}

TEST_F(machine_movers_test, the_install_registers_the_listeners_once_and_a_world_load_empties_the_entries) {
  ASSERT_TRUE(machine_world_install()) << message();
  int listeners = script_listeners_count();
  // A second install must succeed without adding listeners, otherwise each event would be handled
  // twice.
  ASSERT_TRUE(machine_world_install());
  EXPECT_EQ(script_listeners_count(), listeners);
  test_machine* stack = mover("smokestack_a", 1);
  EXPECT_GE(script_listeners_dispatch(30, stack->handle, OBJECT_HANDLE_NONE, 0.0f), 1);
  EXPECT_EQ(running_effects(stack), 1);
  test_machine* vent = mover("VIZ_antenna", 1);
  script_listeners_dispatch(30, vent->handle, OBJECT_HANDLE_NONE, 0.0f);
  // The antenna gets a per-frame entry from event 30 and the smokestack none, so the count is 1.
  EXPECT_EQ(machine_mover_entry_count(), 1);
  // Runs the hooks that the install put on world load. They empty the table, so entries naming
  // movers of the old world do not carry over.
  ASSERT_TRUE(gameplay_hooks_run(GAMEPLAY_HOOK_WORLD_LOAD)) << message();
  EXPECT_EQ(machine_mover_entry_count(), 0);
}

}  // namespace
