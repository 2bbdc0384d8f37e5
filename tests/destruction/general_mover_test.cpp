/*
 * Tests the general mover from its properties through streaming, damage and destruction, with
 * recording hooks in place of the game's effects, explosions and removal. A test loads a chunk,
 * builds a mover from a property block, streams it in, hits it or sets a flag, and then runs the
 * state step or pass, because hits mostly leave flags that a later step acts on. What the hooks
 * saw is gathered in one shared record that is renewed before each test. Debris tests also need a
 * streamed-in building, whose shape keeps track of which mover owns a piece. Movers and buildings
 * are streamed out again before a test ends, and the teardown checks that neither the state pass
 * nor the pool of level-object states still holds anything.
 */
#include "destruction/general_mover.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/match_state.h"
#include "base/clock.h"
#include "base/message.h"
#include "base/random.h"
#include "destruction/chunk_build.h"
#include "destruction/destroyable_shape.h"
#include "destruction/zvk_mover.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_types.h"
#include "services/script_services.h"
#include "tests/destruction/destroyable_fixture.h"
#include "world/explosion_info.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"
#include "world/zone_grid.h"

namespace {

// Collects what the hooks report. It counts calls, not outcomes: explosions goes up even when a
// test's hook refuses the request. Assigning record{} clears everything at once, including the
// handle map.
struct record {
  std::vector<object*> destroyed;
  std::vector<int32_t> effects;
  std::vector<vector3> effect_positions;
  int explosions = 0;
  int material_effects = 0;
  // Filled by adopt with plain pointers; the fixture's movers_ owns the objects.
  std::map<object_handle, object*> handles;
};
// At namespace scope so that the hook lambdas, which capture nothing, can still reach it.
record g_seen;

// Uses find rather than the index operator, so an unknown handle gives null and leaves no empty
// entry behind. Buildings are not entered in the map, so their handles give null here too.
object* lookup(object_handle h) {
  auto it = g_seen.handles.find(h);
  return it == g_seen.handles.end() ? nullptr : it->second;
}

// Fixture for all the tests below. Its helpers return objects at different stages: chunk_object,
// debris and copy only read the properties and leave stream-in to the test, while building is
// already streamed in.
class general_mover_test : public destroyable_test {
 protected:
  void SetUp() override {
    // The base fixture comes first. The hooks are then reset before the recording ones are set, so
    // nothing set by an earlier test carries over.
    destroyable_test::SetUp();
    level_object_states_refill();
    g_seen = record{};
    general_mover_hooks_reset();
    script_services_reset();
    general_mover_hooks& h = general_mover_hooks_get();
    h.destroy_object = [](object* obj) { g_seen.destroyed.push_back(obj); };
    h.effect_play = [](int32_t row, const vector3& at, const matrix33&, object_handle, bool) {
      g_seen.effects.push_back(row);
      g_seen.effect_positions.push_back(at);
      // The row is already stored when the handle is made, so the first effect gets 0x501 and the
      // second 0x502. Distinct handles let a test check that the effect stopped is the one that
      // was started.
      return static_cast<object_handle>(0x500 + g_seen.effects.size());
    };
    // Returning true tells the mover that its request was accepted. The prefix-effect test swaps
    // in a hook that returns false.
    h.explosion_request = [](general_mover*, const explosion_info*, const vector3&, const matrix33&) {
      ++g_seen.explosions;
      return true;
    };
    h.material_effect = [](general_mover*, const vector3&, uint8_t, int) { ++g_seen.material_effects; };
    // Tests compare the owner of a piece with a mover pointer, so handles have to resolve through
    // the map that adopt fills.
    destroyable_shape_hooks_get().object_from_handle = lookup;
    general_mover_install();
  }
  void TearDown() override {
    // Movers go before buildings, and both go while the recording hooks are still set. The counts
    // below are read afterwards, so whatever a destructor gives back is already included.
    movers_.clear();
    buildings_.clear();
    general_mover_hooks_reset();
    script_services_reset();
    EXPECT_EQ(general_mover_count(), 0) << "movers left on the state pass";
    EXPECT_EQ(level_object_states_free_count(), LEVEL_OBJECT_STATES) << "level-object states left behind";
    destroyable_test::TearDown();
  }

  // The key's value is written as four bytes. ASSERT_TRUE needs a function that returns void, and
  // on failure it leaves only this helper, not the test that called it.
  static void set(prop_block& block, const prop_key& key, uint32_t value) {
    ASSERT_TRUE(prop_block_set_value(&block, key.hash, &value, sizeof value));
  }

  // Makes an empty mover without going through a world, so type, subtype and handle are set by
  // hand. Each mover has its own allocation, so the returned pointer stays valid when movers_
  // grows. The handle is registered before any properties are read.
  general_mover* adopt(object_handle handle) {
    movers_.push_back(std::make_unique<general_mover>());
    general_mover* m = movers_.back().get();
    m->type = OBJECT_TYPE_MOVER;
    m->subtype = 0;
    m->handle = handle;
    g_seen.handles[handle] = m;
    return m;
  }

  // A chunk object of the sample building's chunk ("crate_a" has the key 0x200).
  general_mover* chunk_object(uint32_t key, object_handle handle = 0x7001) {
    prop_block block;
    // The helpers that return a pointer use EXPECT, since the ASSERT macros only work in functions
    // returning void. A failure is therefore recorded and the helper carries on.
    EXPECT_TRUE(prop_block_set_transform(&block, pk_op, vector3{2, 0, 0}, matrix33()));
    prop_block_add_string("site", &block, pk_chunk_name);
    set(block, pk_uid, key);
    general_mover* m = adopt(handle);
    // With true the call reads the block into the mover; with false, as in copy, it writes the
    // mover into the block.
    EXPECT_TRUE(m->serialize_prop_block(&block, true)) << thread_scratch_text();
    return m;
  }

  // second_shape is the index of the shape the object takes when broken, and -1 means it has none.
  // It is changed in the description before writing, because the chunk is loaded from the written
  // form.
  bool load_site(int second_shape) {
    chunk_desc d = sample_building();
    d.general_objects[0].second_shape = second_shape;
    return load("site", write(d));
  }

  // A streamed-in building of the grid chunk "bldg".
  zvk_mover* building(object_handle handle = 0x6001) {
    prop_block block;
    EXPECT_TRUE(prop_block_set_transform(&block, pk_op, vector3{10, 0, 0}, matrix33()));
    prop_block_add_string("bldg", &block, pk_chunk_name);
    set(block, pk_uid, 0x100);
    set(block, pk_shape_uid, 900);
    buildings_.push_back(std::make_unique<zvk_mover>());
    zvk_mover* b = buildings_.back().get();
    b->handle = handle;
    b->type = OBJECT_TYPE_MOVER;
    b->subtype = 1;
    EXPECT_TRUE(b->serialize_prop_block(&block, true)) << thread_scratch_text();
    // Streamed in here because debris needs b->shape, both to take the piece out and to fill in
    // the creation properties.
    EXPECT_TRUE(b->stream_in_out(true)) << thread_scratch_text();
    return b;
  }

  // The piece leaves the building and a debris mover is read from its creation properties.
  general_mover* debris(zvk_mover* b, uint32_t piece, object_handle handle) {
    destroyable_shape_set_piece(b->shape, piece, false);
    prop_block block;
    general_mover_debris_desc desc;
    desc.building = b;
    desc.piece = piece;
    // The motion type comes back as ctype and the 77 as destruct_uid; the save test checks that
    // both survive a round trip.
    desc.motion_type = 1;
    desc.destruct_uid = 77;
    EXPECT_TRUE(general_mover_debris_properties(desc, &block)) << thread_scratch_text();
    general_mover* m = adopt(handle);
    EXPECT_TRUE(m->serialize_prop_block(&block, true)) << thread_scratch_text();
    return m;
  }

  // Passes a mover through its own properties, as a save and reload would. The source mover lives
  // on, so a debris source still has to give up its piece before the copy can be shown to own it.
  general_mover* copy(general_mover* from, object_handle handle) {
    prop_block block;
    EXPECT_TRUE(from->serialize_prop_block(&block, false));
    general_mover* m = adopt(handle);
    EXPECT_TRUE(m->serialize_prop_block(&block, true)) << thread_scratch_text();
    return m;
  }

  // Current and initial hit points are set alike, so the damage fraction starts at zero. The mover
  // keeps the pointer to info, so the record has to outlive the hits and steps that use it.
  static void give_info(general_mover* m, const level_object_info* info, int32_t hitpoints) {
    m->info = info;
    m->state->hitpoints = hitpoints;
    m->initial_hitpoints = hitpoints;
  }

  // Members are destroyed in reverse order, which would take buildings_ first; TearDown empties
  // movers_ explicitly to get the other order.
  std::vector<std::unique_ptr<general_mover>> movers_;
  std::vector<std::unique_ptr<zvk_mover>> buildings_;
};

TEST_F(general_mover_test, a_chunk_object_streams_in_with_a_fixed_body_and_its_first_shape) {
  ASSERT_TRUE(load_site(-1));
  general_mover* m = chunk_object(0x200);
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  EXPECT_TRUE(m->streamed);
  EXPECT_EQ(m->general_object, 0);
  ASSERT_NE(m->body, BODY_NONE);
  EXPECT_EQ(physkit_body_get_motion_type(m->body), KIT_MOTION_FIXED);
  const chunk_record* chunk = chunk_find_by_name("site");
  EXPECT_EQ(kit_body_shape(m->body), chunk_shape_lookup(chunk->general_objects[0].shape));
  // Stream-in puts the mover on the state pass and stream-out takes it off again, which the second
  // count below confirms.
  EXPECT_EQ(general_mover_count(), 1);
  ASSERT_TRUE(m->stream_in_out(false));
  EXPECT_EQ(m->body, BODY_NONE);
  EXPECT_TRUE(m->gm_flags & GM_STREAMED_OUT);
  EXPECT_EQ(general_mover_count(), 0);
  // Streaming out drops the body but is not a destruction, so the destroy hook must not have been
  // called.
  EXPECT_TRUE(g_seen.destroyed.empty());
}

TEST_F(general_mover_test, a_weightless_record_still_gives_a_movable_body) {
  ASSERT_TRUE(load_site(-1));
  level_object_info info;
  info.weight = 0.0f;
  general_mover* m = chunk_object(0x200);
  // Set before stream-in, so the zero weight is already in place when the body is made.
  m->info = &info;
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  // Setting the flag directly skips the damage that normally leads to it; the next step then makes
  // the fixed body movable.
  m->gm_flags |= GM_DISLODGE;
  general_mover_state_step(m);
  EXPECT_TRUE(physkit_body_is_movable(m->body));
  EXPECT_GT(physkit_body_get_mass(m->body), 0.0f);
  ASSERT_TRUE(m->stream_in_out(false));
}

TEST_F(general_mover_test, a_chunk_object_whose_key_is_missing_is_destroyed_at_stream_in) {
  ASSERT_TRUE(load_site(-1));
  // The properties read without complaint even though no object has the key 0x333. The lookup
  // fails only at stream-in, which returns false and asks for the mover's destruction.
  general_mover* m = chunk_object(0x333);
  EXPECT_FALSE(m->stream_in_out(true));
  ASSERT_EQ(g_seen.destroyed.size(), 1u);
  EXPECT_EQ(g_seen.destroyed[0], m);
  EXPECT_EQ(m->body, BODY_NONE);
  // The hook only recorded the request, so the mover still exists. Streaming it out after a failed
  // stream-in must leave nothing behind, which the teardown counts check.
  m->stream_in_out(false);
}

// A mover of 100 hit points hit for 150: it breaks once, plays its death effect once and either
// takes its second shape or goes away.
TEST_F(general_mover_test, a_mover_hit_past_its_hit_points_breaks_once) {
  for (int second : {0, -1}) {
    SCOPED_TRACE(second);
    // Both rounds use the chunk name "site", so the earlier chunk has to go before one with a
    // different second shape is loaded.
    chunk_registry_unload_all();
    g_seen = record{};
    ASSERT_TRUE(load_site(second));
    level_object_info info;
    info.death_effect = 42;
    info.release_effect = -1;
    // Gives the handle 0x7100 in the first round and 0x70ff in the second, where second is -1.
    general_mover* m = chunk_object(0x200, static_cast<object_handle>(0x7100 + second));
    ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
    give_info(m, &info, 100);
    EXPECT_TRUE(m->take_hit(OBJECT_HANDLE_NONE, 150.0f, nullptr, nullptr, OBJECT_HANDLE_NONE, HIT_KIND_BULLET, 0));
    // 100 - 150 would be -50; the hit points stop at zero. The hit itself only raises GM_BREAK,
    // and the mover is not dead until a step has run.
    EXPECT_EQ(m->state->hitpoints, 0);
    EXPECT_TRUE(m->gm_flags & GM_BREAK);
    EXPECT_FALSE(m->is_dead());
    general_mover_state_step(m);
    // The second step shows that breaking happens once: the effect list below must still hold a
    // single 42.
    general_mover_state_step(m);
    EXPECT_TRUE(m->is_dead());
    EXPECT_EQ(g_seen.effects, std::vector<int32_t>{42});
    const chunk_record* chunk = chunk_find_by_name("site");
    if (second >= 0) {
      EXPECT_TRUE(g_seen.destroyed.empty());
      EXPECT_EQ(kit_body_shape(m->body), chunk_shape_lookup(chunk->general_objects[0].second_shape));
    } else {
      ASSERT_EQ(g_seen.destroyed.size(), 1u);
      EXPECT_EQ(g_seen.destroyed[0], m);
    }
    // Hit again while broken: no second break.
    m->take_hit(OBJECT_HANDLE_NONE, 150.0f, nullptr, nullptr, OBJECT_HANDLE_NONE, HIT_KIND_BULLET, 0);
    general_mover_state_step(m);
    EXPECT_EQ(g_seen.effects.size(), 1u);
    ASSERT_TRUE(m->stream_in_out(false));
    // Drops this round's mover before the next round unloads the chunk it was made from.
    movers_.clear();
  }
}

TEST_F(general_mover_test, a_broken_mover_streams_back_in_with_its_shape_and_breaks_again) {
  for (int second : {0, -1}) {
    SCOPED_TRACE(second);
    chunk_registry_unload_all();
    ASSERT_TRUE(load_site(second));
    general_mover* m = chunk_object(0x200, static_cast<object_handle>(0x7200 + second));
    // Set before stream-in, as if the flag had come from saved properties.
    m->gm_flags |= GM_BROKEN;
    ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
    const chunk_general_object& go = chunk_find_by_name("site")->general_objects[0];
    // With second_shape 0 the body takes the second shape at once. With -1 there is none to take,
    // so it keeps the first one until the break has run again.
    EXPECT_EQ(kit_body_shape(m->body), chunk_shape_lookup(second >= 0 ? go.second_shape : go.shape));
    EXPECT_TRUE(m->gm_flags & GM_BREAK);
    ASSERT_TRUE(m->stream_in_out(false));
    movers_.clear();
  }
}

TEST_F(general_mover_test, an_exploding_mover_queues_one_explosion) {
  ASSERT_TRUE(load_site(-1));
  static const explosion_info blast{"blast"};
  level_object_info info;
  info.flags |= LEVEL_OBJECT_HAS_DEATH_EXPLOSION;
  info.death_explosion[0].info = &blast;
  general_mover* m = chunk_object(0x200);
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  give_info(m, &info, 10);
  // The first hit already takes the 10 points to zero. The second arrives before any step has run
  // and must not lead to another explosion.
  m->take_hit(OBJECT_HANDLE_NONE, 20.0f, nullptr, nullptr, OBJECT_HANDLE_NONE, HIT_KIND_EXPLOSION, 0);
  m->take_hit(OBJECT_HANDLE_NONE, 20.0f, nullptr, nullptr, OBJECT_HANDLE_NONE, HIT_KIND_EXPLOSION, 0);
  // The pass steps the movers that are streamed in, unlike general_mover_state_step, which takes a
  // single one. Four frames leave room for a wrongly repeated request to show up.
  for (int frame = 0; frame < 4; ++frame) general_mover_state_pass();
  EXPECT_EQ(g_seen.explosions, 1);
  EXPECT_TRUE(m->gm_flags & GM_EXPLODED);
  EXPECT_FALSE(m->gm_flags & GM_EXPLODE);
  // The spent state is kept in the properties, the run-time bits are not.
  m->gm_flags |= GM_DESTROY;
  prop_block block;
  ASSERT_TRUE(m->serialize_prop_block(&block, false));
  uint32_t saved = 0;
  ASSERT_TRUE(prop_block_get_value(pk_gm_flags.hash, &block, &saved, sizeof saved));
  // The run-time bits are masked out only in the block; the live mover keeps them.
  EXPECT_EQ(saved, m->gm_flags & ~GM_RUNTIME_FLAGS);
  EXPECT_TRUE(saved & GM_EXPLODED);
  ASSERT_TRUE(m->stream_in_out(false));
}

// Once the explosion the mover queued has run (no script point of the mover spent it), the
// general mover breaks: its destruction step runs again and leaves it dead.
TEST_F(general_mover_test, the_run_explosion_of_an_exploded_mover_breaks_it) {
  ASSERT_TRUE(load_site(-1));
  // Connects the notice that an explosion is over to the general mover. This test sets the hook
  // itself and so resets it at the end.
  object_mover_hooks_get().explosion_lost = general_mover_explosion_lost;
  static const explosion_info blast{"blast"};
  level_object_info info;
  info.flags |= LEVEL_OBJECT_HAS_DEATH_EXPLOSION;
  info.death_explosion[0].info = &blast;
  general_mover* m = chunk_object(0x200);
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  give_info(m, &info, 10);
  m->take_hit(OBJECT_HANDLE_NONE, 20.0f, nullptr, nullptr, OBJECT_HANDLE_NONE, HIT_KIND_EXPLOSION, 0);
  for (int frame = 0; frame < 4; ++frame) general_mover_state_pass();
  ASSERT_EQ(g_seen.explosions, 1);
  ASSERT_TRUE(m->gm_flags & GM_EXPLODED);
  EXPECT_FALSE(m->is_dead()) << "the explosion is still queued";
  // Plays the part of the blast having run. The mover goes from GM_EXPLODED back to GM_BREAK, and
  // the next pass finishes it off.
  mover_stop_owned_effect(m, &blast);
  EXPECT_TRUE(m->gm_flags & GM_BREAK);
  EXPECT_FALSE(m->gm_flags & GM_EXPLODED);
  general_mover_state_pass();
  EXPECT_TRUE(m->is_dead());
  EXPECT_EQ(g_seen.explosions, 1) << "breaking again queues no second explosion";
  object_mover_hooks_reset();
  ASSERT_TRUE(m->stream_in_out(false));
}

// Prefix effects start at the chunk tag they name and hold the explosion back until their time
// is up; an explosion without a free request breaks the mover instead.
TEST_F(general_mover_test, prefix_effects_delay_the_explosion_and_a_refused_request_breaks_the_mover) {
  ASSERT_TRUE(load_site(-1));
  static const explosion_info blast{"blast"};
  level_object_info info;
  info.flags |= LEVEL_OBJECT_HAS_DEATH_EXPLOSION;
  info.death_explosion[0].info = &blast;
  // Equal minimum and maximum fix the duration at 400 ms, so the clock steps below have a known
  // result.
  info.prefix_min_duration_ms = 400;
  info.prefix_max_duration_ms = 400;
  info.prefix_hitpoints = 30;
  info.prefix_effects[0].effect = 9;
  // The chunk's tag is written "door", so this also checks that the match ignores case.
  info.prefix_effects[0].attachment_point = "DOOR";
  info.prefix_effects[1].effect = 8;
  general_mover* m = chunk_object(0x200);
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  give_info(m, &info, 10);
  game_clock_reset();
  m->take_hit(OBJECT_HANDLE_NONE, 20.0f, nullptr, nullptr, OBJECT_HANDLE_NONE, HIT_KIND_EXPLOSION, 0);
  EXPECT_TRUE(m->gm_flags & GM_PREFIX_RUNNING);
  // The hit takes the 10 points to zero, and the start of the prefix effects then gives the mover
  // 30 new ones.
  EXPECT_EQ(m->state->hitpoints, 30);
  ASSERT_EQ(g_seen.effects, (std::vector<int32_t>{9, 8}));
  // The tag "door" lies at (1, 2, 3) in the chunk; the mover stands at (2, 0, 0).
  EXPECT_FLOAT_EQ(g_seen.effect_positions[0].x, 3.0f);
  EXPECT_FLOAT_EQ(g_seen.effect_positions[0].z, 3.0f);
  // The second effect names no attachment point and plays at the mover's own position, x = 2.
  EXPECT_FLOAT_EQ(g_seen.effect_positions[1].x, 2.0f);
  // With 30 points left of an initial 10, the plain ratio would be 1 - 30/10 = -2. While the
  // prefix effects run the fraction reads as fully damaged instead.
  EXPECT_FLOAT_EQ(general_mover_damage_fraction(m), 1.0f);
  general_mover_state_pass();
  EXPECT_EQ(g_seen.explosions, 0);
  // The clock counts in microseconds: 500 * 1000 is 500 ms, past the 400 ms of the prefix.
  game_clock_advance(500 * 1000, 500 * 1000);
  general_mover_state_pass();  // the prefix effects stop
  EXPECT_FALSE(m->gm_flags & GM_PREFIX_RUNNING);
  // Swapped in between two passes: the one above has only ended the prefix effects, and the next
  // one makes the request that is now refused.
  general_mover_hooks_get().explosion_request = [](general_mover*, const explosion_info*, const vector3&,
                                                   const matrix33&) {
    ++g_seen.explosions;
    return false;
  };
  general_mover_state_pass();
  EXPECT_EQ(g_seen.explosions, 1);
  EXPECT_TRUE(m->gm_flags & GM_BREAK) << "no request was free: the mover breaks instead";
  general_mover_state_pass();
  EXPECT_TRUE(m->is_dead());
  ASSERT_TRUE(m->stream_in_out(false));
}

// A broken mover with a second shape starts its release effect after the delay and stops it once
// the loop time has passed.
TEST_F(general_mover_test, the_release_effect_runs_from_its_delay_for_its_loop_time) {
  ASSERT_TRUE(load_site(0));
  level_object_info info;
  info.release_effect = 5;
  info.release_delay_ms = 100;
  info.release_loop_ms = 300;
  static object_handle stopped;
  // A static is initialised only once per process, so it is cleared by assignment on each run of
  // the test.
  stopped = OBJECT_HANDLE_NONE;
  general_mover_hooks_get().effect_stop = [](object_handle h) { stopped = h; };
  general_mover* m = chunk_object(0x200);
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  give_info(m, &info, 1);
  game_clock_reset();
  m->take_hit(OBJECT_HANDLE_NONE, 5.0f, nullptr, nullptr, OBJECT_HANDLE_NONE, HIT_KIND_BULLET, 0);
  general_mover_state_pass();
  // The break has happened at time 0, but the release effect is not due until 100 ms.
  EXPECT_TRUE(g_seen.effects.empty());
  // At 150 ms the delay of 100 ms is over. The first pass starts the effect and the second must
  // not start it again.
  game_clock_advance(150 * 1000, 150 * 1000);
  general_mover_state_pass();
  general_mover_state_pass();
  ASSERT_EQ(g_seen.effects, std::vector<int32_t>{5}) << "started once";
  const object_handle running = m->release_effect;
  EXPECT_NE(running, OBJECT_HANDLE_NONE);
  // The clock now reads 450 ms, which is 300 ms after the pass that started the effect, so the
  // loop time is used up.
  game_clock_advance(300 * 1000, 300 * 1000);
  general_mover_state_pass();
  EXPECT_EQ(stopped, running);
  EXPECT_EQ(m->release_effect, OBJECT_HANDLE_NONE);
  // One more pass after the stop: the cleared handle must not be taken as a reason to start the
  // effect again.
  general_mover_state_pass();
  EXPECT_EQ(g_seen.effects.size(), 1u);
  ASSERT_TRUE(m->stream_in_out(false));
}

TEST_F(general_mover_test, a_chunk_object_dislodges_into_a_dynamic_body) {
  ASSERT_TRUE(load_site(-1));
  general_mover* m = chunk_object(0x200);
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  // Dislodging has its own points, apart from the hit points. A hit of 6 uses up these 5 and sets
  // GM_DISLODGE; the step then frees the body, clears the flag and asks for the anchors to be
  // collected.
  m->state->dislodge_hitpoints = 5;
  m->take_hit(OBJECT_HANDLE_NONE, 6.0f, nullptr, nullptr, OBJECT_HANDLE_NONE, HIT_KIND_BULLET, 0);
  EXPECT_TRUE(m->gm_flags & GM_DISLODGE);
  general_mover_state_step(m);
  EXPECT_TRUE(physkit_body_is_movable(m->body));
  EXPECT_TRUE(m->mover_flags & MOVER_COLLECT_ANCHORS);
  EXPECT_FALSE(m->gm_flags & GM_DISLODGE);
  ASSERT_TRUE(m->stream_in_out(false));
}

TEST_F(general_mover_test, a_debris_piece_carries_its_piece_with_a_body_of_at_least_one) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  // Changed in the loaded chunk before the building and the debris are made. The body's mass is
  // raised to 1 from the piece's 0.2.
  chunk_find_by_name("bldg")->destroyables[0]->pieces[5].mass = 0.2f;
  zvk_mover* b = building();
  general_mover* m = debris(b, 5, 0x7301);
  EXPECT_EQ(m->state->hitpoints, GENERAL_MOVER_DEBRIS_HITPOINTS);
  EXPECT_EQ(m->state->dislodge_hitpoints, GENERAL_MOVER_DEBRIS_DISLODGE_HITPOINTS);
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  EXPECT_FLOAT_EQ(physkit_body_get_mass(m->body), 1.0f);
  EXPECT_TRUE(physkit_body_is_movable(m->body));
  EXPECT_FALSE(destroyable_shape_owns(b->shape, 5));
  EXPECT_EQ(destroyable_shape_piece_owner(5, b->shape), m);
  EXPECT_EQ(kit_body_shape(m->body), chunk_find_by_name("bldg")->destroyables[0]->piece_shapes[5].child);
  // Its box is the piece's box in the building's frame.
  vector3 min, max;
  m->get_local_bbox(&min, &max);
  // The grid is four pieces wide, so piece 5 = 1 * 4 + 1 lies in column 1 of row 1. Its unit box
  // runs from 1 to 2 in both x and y.
  EXPECT_FLOAT_EQ(min.x, 1.0f);
  EXPECT_FLOAT_EQ(max.y, 2.0f);
  // Removal gives the piece back (no owner).
  m->on_destroy();
  EXPECT_EQ(destroyable_shape_piece_owner(5, b->shape), nullptr);
  ASSERT_TRUE(m->stream_in_out(false));
  ASSERT_TRUE(b->stream_in_out(false));
}

TEST_F(general_mover_test, a_saved_debris_piece_reloads_with_the_same_piece) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  zvk_mover* b = building();
  general_mover* m = debris(b, 7, 0x7401);
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  ASSERT_TRUE(m->stream_in_out(false));
  general_mover* again = copy(m, 0x7402);
  // The front mover is the original m, as buildings are kept in a list of their own. It gives up
  // piece 7 before the copy streams in and claims it.
  movers_.front()->on_destroy();
  EXPECT_TRUE(again->is_debris());
  EXPECT_EQ(again->piece, 7);
  EXPECT_EQ(again->destruct_uid, 77u);
  EXPECT_EQ(again->original_object, b->handle);
  EXPECT_EQ(again->ctype, 1);
  ASSERT_TRUE(again->stream_in_out(true)) << thread_scratch_text();
  EXPECT_EQ(destroyable_shape_piece_owner(7, b->shape), again);
  EXPECT_EQ(again->piece_shape()->base, b->shape->base);
  ASSERT_TRUE(again->stream_in_out(false));
  ASSERT_TRUE(b->stream_in_out(false));
}

TEST_F(general_mover_test, a_damaged_debris_index_or_shape_id_is_refused) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  zvk_mover* b = building();
  general_mover* m = debris(b, 3, 0x7501);
  prop_block saved;
  ASSERT_TRUE(m->serialize_prop_block(&saved, false));
  // One damaged property per case, together with a part of the message that stream-in has to
  // leave.
  struct bad {
    const char* what;
    const prop_key* key;
    int32_t value;
    const char* message;
  } cases[] = {
      {"index past the pieces", &pk_idx, 12, "outside its building"},
      {"negative index", &pk_idx, -2, "outside its building"},
      {"shape id of nothing", &pk_sh_ptr, 0x4444, "is not its building's"},
  };
  object_handle handle = 0x7510;
  for (const bad& c : cases) {
    SCOPED_TRACE(c.what);
    g_seen.destroyed.clear();
    prop_block block;
    // A fresh block for each case, so that only the one key under test is damaged.
    ASSERT_TRUE(m->serialize_prop_block(&block, false));
    ASSERT_TRUE(prop_block_set_value(&block, c.key->hash, &c.value, sizeof c.value));
    general_mover* broken = adopt(handle++);
    // Reading the damaged value succeeds; it is stream-in that compares it with the building and
    // refuses.
    ASSERT_TRUE(broken->serialize_prop_block(&block, true));
    EXPECT_FALSE(broken->stream_in_out(true));
    EXPECT_NE(std::string(thread_message_buffer()).find(c.message), std::string::npos) << thread_message_buffer();
    ASSERT_EQ(g_seen.destroyed.size(), 1u);
    EXPECT_EQ(broken->body, BODY_NONE);
    broken->stream_in_out(false);
  }
  ASSERT_TRUE(b->stream_in_out(false));
}

TEST_F(general_mover_test, debris_damage_scales_with_mass_and_crushable_pieces_break) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  // The material table is shared, so the flag is taken off again at the end of the test.
  materials_main().materials[1].flags |= MATERIAL_CRUSHABLE;  // concrete
  zvk_mover* b = building();
  general_mover* m = debris(b, 2, 0x7601);
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  const float mass = m->get_mass();
  m->take_hit(OBJECT_HANDLE_NONE, 10.0f, nullptr, nullptr, OBJECT_HANDLE_NONE, HIT_KIND_BULLET, -1);
  // Debris damage is scaled by 200 / mass and cut to a whole number: a hit of 10 costs 5 points at
  // a mass of 400 and 10 points at a mass of 200.
  EXPECT_EQ(m->state->hitpoints, GENERAL_MOVER_DEBRIS_HITPOINTS - static_cast<int32_t>(10.0f * 200.0f / mass));
  EXPECT_FALSE(m->mover_flags & MOVER_REMOVAL_PENDING);
  // An extreme hit saturates rather than overflowing the integer damage.
  m->take_hit(OBJECT_HANDLE_NONE, 1e30f, nullptr, nullptr, OBJECT_HANDLE_NONE, HIT_KIND_BULLET, -1);
  EXPECT_EQ(m->state->hitpoints, 0);
  EXPECT_TRUE(m->mover_flags & MOVER_REMOVAL_PENDING);
  // The material effect belongs to the hit that used up the last points; the first hit played
  // none.
  EXPECT_EQ(g_seen.material_effects, 1);
  // A pending removal writes nothing.
  prop_block block;
  EXPECT_FALSE(m->serialize_prop_block(&block, false));
  materials_main().materials[1].flags &= ~MATERIAL_CRUSHABLE;
  ASSERT_TRUE(m->stream_in_out(false));
  ASSERT_TRUE(b->stream_in_out(false));
}

TEST_F(general_mover_test, script_points_that_take_a_debris_hit_spare_its_own_points) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  zvk_mover* b = building();
  general_mover* m = debris(b, 1, 0x7701);
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  // Returning true means a script point has taken the damage, so the hit of 100 never reaches the
  // mover's own hit points.
  script_services_get().script_point_damage = [](general_mover*, object_handle, float, int, int) { return true; };
  m->take_hit(OBJECT_HANDLE_NONE, 100.0f, nullptr, nullptr, OBJECT_HANDLE_NONE, HIT_KIND_BULLET, -1);
  EXPECT_EQ(m->state->hitpoints, GENERAL_MOVER_DEBRIS_HITPOINTS);
  ASSERT_TRUE(m->stream_in_out(false));
  ASSERT_TRUE(b->stream_in_out(false));
}

// Resting debris fades beyond 35 m (odd piece) or 50 m (even piece); moving debris never does.
TEST_F(general_mover_test, resting_debris_fades_by_piece_parity) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  zvk_mover* b = building();
  general_mover* odd = debris(b, 3, 0x7801);
  general_mover* even = debris(b, 4, 0x7802);
  for (general_mover* m : {odd, even}) ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  // The distance is passed squared. 40 m gives 1600, which lies between 35 * 35 = 1225 and 50 * 50
  // = 2500, so only the odd piece is beyond its limit.
  const float d2 = 40.0f * 40.0f;
  // Active bodies: no fade at any distance.
  EXPECT_TRUE(general_mover_distance_fade(odd, d2));
  EXPECT_FALSE(odd->mover_flags & MOVER_FADING_OUT);
  // Making the bodies fixed stands in for debris that has come to rest.
  physkit_body_set_motion_type(odd->body, KIT_MOTION_FIXED);
  physkit_body_set_motion_type(even->body, KIT_MOTION_FIXED);
  general_mover_distance_fade(odd, d2);
  general_mover_distance_fade(even, d2);
  EXPECT_TRUE(odd->mover_flags & MOVER_FADING_OUT) << "the odd piece starts fading at 40 m";
  EXPECT_FALSE(even->mover_flags & MOVER_FADING_OUT) << "the even piece stays until 50 m";
  ASSERT_EQ(general_mover_count(), 2);
  ASSERT_TRUE(odd->stream_in_out(false));
  ASSERT_EQ(general_mover_count(), 1);
  // The list closes up when a mover leaves: the remaining one is found at index 0, and an index
  // past the end gives null.
  EXPECT_EQ(general_mover_at(0), even);
  EXPECT_EQ(general_mover_at(1), nullptr);
  ASSERT_TRUE(even->stream_in_out(false));
  ASSERT_TRUE(b->stream_in_out(false));
}

TEST_F(general_mover_test, damage_fraction_and_time_since_hit) {
  ASSERT_TRUE(load_site(-1));
  general_mover* m = chunk_object(0x200);
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  level_object_info info;
  give_info(m, &info, 200);
  // Kept high so the hit of 50 does not dislodge the mover, because the melee check below needs a
  // fixed body that is not dislodging.
  m->state->dislodge_hitpoints = 1000;
  // -1 means the mover has not been hit yet.
  EXPECT_EQ(general_mover_time_since_hit(m), -1);
  EXPECT_FLOAT_EQ(general_mover_damage_fraction(m), 0.0f);
  m->take_hit(OBJECT_HANDLE_NONE, 50.0f, nullptr, nullptr, OBJECT_HANDLE_NONE, HIT_KIND_BULLET, 0);
  // 50 of the 200 initial points are gone: 50 / 200 = 0.25.
  EXPECT_FLOAT_EQ(general_mover_damage_fraction(m), 0.25f);
  EXPECT_GE(general_mover_time_since_hit(m), 0);
  // A melee hit on a fixed body that is not dislodging is refused.
  EXPECT_FALSE(m->take_hit(OBJECT_HANDLE_NONE, 1.0f, nullptr, nullptr, OBJECT_HANDLE_NONE, HIT_KIND_MELEE, 0));
  ASSERT_TRUE(m->stream_in_out(false));
}

// Through the world: a building placed in a zone breaks off a piece and the debris mover the
// fracture pass asks for is a streamed-in general mover that owns the piece.
TEST_F(general_mover_test, debris_made_through_the_world_owns_its_piece) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  ASSERT_TRUE(world_module_init()) << thread_scratch_text();
  world* w = &world_main();
  // Takes out the fixture's lookup, which knows only movers made by adopt. The general mover is
  // then installed again on top of the reset hooks.
  destroyable_shape_hooks_reset();
  general_mover_install();
  // Here objects belong to the world, so a destroy request has to really remove them and not just
  // be noted.
  general_mover_hooks_get().destroy_object = [](object* obj) { object_destroy(obj, &world_main(), false); };
  // The zone whose cell holds the building.
  int column = 0, row = 0;
  ASSERT_TRUE(position_to_zone_cell(vector3{10, 0, 0}, &column, &row));
  char name[32];
  // The zone name carries the cell with two digits each, so column 3 and row 12 would give
  // terr_03_12.
  std::snprintf(name, sizeof name, "terr_%02d_%02d", column, row);
  world_zone* zone = world_zone_add(w, name);
  ASSERT_NE(zone, nullptr);
  // Set by hand, as no zone is loaded here; the building has to stream in when it is created.
  zone->state = ZONE_STATE_OBJECTS_CREATED;
  prop_block block;
  ASSERT_TRUE(prop_block_set_transform(&block, pk_op, vector3{10, 0, 0}, matrix33()));
  prop_block_add_string("bldg", &block, pk_chunk_name);
  set(block, pk_uid, 0x100);
  set(block, pk_shape_uid, 901);
  object* placed = object_create(w, object_type_id("zvk_mover"), &block, zone, OBJECT_HANDLE_NONE);
  ASSERT_NE(placed, nullptr) << thread_scratch_text();
  zvk_mover* b = static_cast<zvk_mover*>(placed);
  ASSERT_NE(b->shape, nullptr) << "the building streamed in";
  destroyable_shape_set_piece(b->shape, 6, false);
  general_mover_debris_desc desc;
  desc.building = b;
  desc.piece = 6;
  desc.motion_type = 1;
  // Does in one call what the debris helper does in steps: fills in the properties, creates the
  // object and has it streamed in.
  general_mover* m = general_mover_create_debris(desc);
  ASSERT_NE(m, nullptr) << thread_scratch_text();
  EXPECT_EQ(std::string(m->get_class_name()), "general_mover");
  EXPECT_TRUE(m->is_debris());
  EXPECT_TRUE(m->streamed);
  EXPECT_NE(m->body, BODY_NONE);
  EXPECT_EQ(m->original_object, b->handle);
  EXPECT_EQ(destroyable_shape_piece_owner(6, b->shape), m);
  EXPECT_EQ(object_from_handle(m->handle), m);
  // Zone states keep about one run-time debris piece in twenty.
  random_seed(7);
  int kept = 0;
  // Each call draws anew. One in twenty of 1000 draws is about 50, and the limits of 25 and 80
  // leave room for chance.
  for (int i = 0; i < 1000; ++i) kept += m->get_save_kind() == SAVE_KIND_PROPERTIES;
  EXPECT_GT(kept, 25);
  EXPECT_LT(kept, 80);
  // The flag overrides the draw, so from here on the answer is the same on each call.
  m->mover_flags |= MOVER_ALWAYS_SAVED;
  EXPECT_EQ(m->get_save_kind(), SAVE_KIND_PROPERTIES);
  // A piece outside the building is refused before anything is made.
  desc.piece = 12;
  EXPECT_EQ(general_mover_create_debris(desc), nullptr);
  // The world owns these objects, not movers_ or buildings_, so releasing it is what takes the
  // debris off the state pass.
  world_release(w);
  EXPECT_EQ(general_mover_count(), 0);
}

// Anchors: a mover touching nothing turns dynamic, one resting on another object stays fixed, and
// a dynamic link to a building marks the mover and ends its dislodging.
TEST_F(general_mover_test, collected_anchors_decide_the_motion) {
  ASSERT_TRUE(load_site(-1));
  static int answer;
  general_mover_hooks_get().anchor_query = [](general_mover*) { return answer; };
  // The answer of the anchor query, then whether the body should be movable and whether it should
  // be marked as linked to a building.
  struct {
    int answer;
    bool movable;
    bool linked;
  } cases[] = {{0, true, false}, {1, false, false}, {2, false, true}};
  object_handle handle = 0x7900;
  for (auto c : cases) {
    SCOPED_TRACE(c.answer);
    answer = c.answer;
    general_mover* m = chunk_object(0x200, handle++);
    ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
    // Every case starts out dislodging, so the check below can show that only a dynamic link ends
    // it.
    m->gm_flags |= GM_DISLODGE;
    EXPECT_TRUE(general_mover_collect_anchors(m));
    EXPECT_EQ(physkit_body_is_movable(m->body), c.movable);
    EXPECT_EQ((m->mover_flags & MOVER_DYNAMIC_LINKS) != 0, c.linked);
    EXPECT_EQ((m->gm_flags & GM_DISLODGE) == 0, c.linked);
    EXPECT_TRUE(m->mover_flags & MOVER_ANCHORS_COLLECTED);
    // An answer of 0 would free the body if the query ran again. The second call must return true
    // and leave the motion as it was.
    answer = 0;
    EXPECT_TRUE(general_mover_collect_anchors(m)) << "collected once";
    EXPECT_EQ(physkit_body_is_movable(m->body), c.movable);
    general_mover_release_anchors(m);
    EXPECT_FALSE(m->mover_flags & (MOVER_ANCHORS_COLLECTED | MOVER_DYNAMIC_LINKS));
    // Releasing also sets the content stamp back to all ones, along with clearing the two anchor
    // flags.
    EXPECT_EQ(m->content_stamp, 0xffffffffu);
    ASSERT_TRUE(m->stream_in_out(false));
    EXPECT_FALSE(general_mover_collect_anchors(m)) << "no body";
  }
}

TEST_F(general_mover_test, the_anchor_ring_builds_each_wanted_piece_model_once) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  zvk_mover* b = building();
  general_mover* built = debris(b, 1, 0x7a01);
  general_mover* refused = debris(b, 2, 0x7a02);
  for (general_mover* m : {built, refused}) ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  static int builds;
  builds = 0;
  general_mover_hooks_get().render_model_build = [](general_mover* m) {
    ++builds;
    if (m->piece == 2) return false;
    m->render_model = m;
    return true;
  };
  general_mover_anchor_ring_add(built);
  // Adding the same mover twice must not build twice: the count of 2 below is one build for each
  // mover.
  general_mover_anchor_ring_add(built);
  general_mover_anchor_ring_add(refused);
  general_mover_anchor_pass();
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(built->render_model, built);
  EXPECT_FALSE(built->mover_flags & MOVER_PIECE_MODEL_WANTED);
  ASSERT_EQ(g_seen.destroyed.size(), 1u) << "a piece without a model goes";
  // The hook only records the request, so the refused mover still exists and can be streamed out
  // below.
  EXPECT_EQ(g_seen.destroyed[0], refused);
  general_mover_anchor_pass();
  EXPECT_EQ(builds, 2) << "the ring is empty";
  // The address put there by the hook is no real model, so it is removed before stream-out.
  built->render_model = nullptr;
  for (general_mover* m : {built, refused}) ASSERT_TRUE(m->stream_in_out(false));
  ASSERT_TRUE(b->stream_in_out(false));
}

TEST_F(general_mover_test, a_networked_copy_hides_what_it_may_not_destroy) {
  ASSERT_TRUE(load_site(-1));
  general_mover* m = chunk_object(0x200);
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  // The match state is global, so a full copy is kept and put back before the last part of the
  // test.
  const multi_match_state saved = g_multi_match;
  // Networked but not the host: in this state the mover is only a copy and may not decide on its
  // own destruction.
  g_multi_match.network_mode = 1;
  g_multi_match.host = 0;
  general_mover_destroy_or_hide(m);
  EXPECT_EQ(m->alpha, 0);
  EXPECT_TRUE(g_seen.destroyed.empty());
  // A copy ignores hits: the host decides.
  EXPECT_TRUE(m->take_hit(OBJECT_HANDLE_NONE, 1e6f, nullptr, nullptr, OBJECT_HANDLE_NONE, HIT_KIND_BULLET, 0));
  EXPECT_FALSE(m->gm_flags & (GM_BREAK | GM_EXPLODE));
  g_multi_match = saved;
  // With the saved state back, the same call destroys the mover instead of hiding it.
  general_mover_destroy_or_hide(m);
  EXPECT_EQ(g_seen.destroyed.size(), 1u);
  ASSERT_TRUE(m->stream_in_out(false));
}

}  // namespace
