// The game audio layer over the started library: its table's kinds and clamps, the reflection
// probes, the wind's engine sound, the low-health filter, sounds at objects, the modes and the
// streaming states. The world's questions are answered by the small world of the fixture.

#include <map>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "audio/audiolib/engine_sounds.h"
#include "audio/game_audio.h"
#include "audio/game_audio_stream.h"
#include "base/mempool_registry.h"
#include "base/xtbl.h"
#include "tests/audio/audiolib_fixture.h"
#include "world/materials.h"

namespace {

// Everything the hooks answer from. A test changes a field and the next step of the game audio
// layer sees it, with no further call needed.
struct small_world {
  struct place {
    vector3 position;
    // The object this one is held by; the gun in the play test names the player here.
    object_handle parent = OBJECT_HANDLE_NONE;
  };
  std::map<object_handle, place> objects;
  bool has_player = true;
  game_audio_player player;
  std::vector<game_audio_hit> hits;  // what every ray meets
  int rays = 0;
  bool detached = false;
  int hud = 0;
  float frame_seconds = 0.05f;
  float wind = 0.0f;
};

// Global because the hooks are lambdas without captures and have no other way to reach the state.
small_world g_world;

game_audio_hooks world_hooks() {
  game_audio_hooks h;
  // The ends of the ray are ignored, so each probe row meets the same hits whatever its direction.
  // The return value is the number written, which stops at the caller's capacity.
  h.ray_hits = [](const vector3&, const vector3&, game_audio_hit* out, int capacity) {
    ++g_world.rays;
    int n = 0;
    for (const game_audio_hit& hit : g_world.hits)
      if (n < capacity) out[n++] = hit;
    return n;
  };
  h.player = [](game_audio_player* out) {
    *out = g_world.player;
    return g_world.has_player;
  };
  // An unknown handle returns false and leaves both outputs as they were.
  h.object_place = [](object_handle handle, vector3* position, object_handle* parent) {
    auto found = g_world.objects.find(handle);
    if (found == g_world.objects.end()) return false;
    *position = found->second.position;
    *parent = found->second.parent;
    return true;
  };
  h.camera_detached = [] { return g_world.detached; };
  h.hud_state = [] { return g_world.hud; };
  h.frame_seconds = [] { return g_world.frame_seconds; };
  h.wind_speed = [] { return g_world.wind; };
  return h;
}

// Filled by the debug sink, which captures nothing and so needs a global to write to.
std::vector<std::string> g_lines;

// Starts each test with a fresh world, hooks, probes and line list on top of the library's own
// fixture. Line capture is off until a test asks for it.
class game_audio_test : public audiolib_test {
 protected:
  void SetUp() override {
    // The library's fixture comes first, because the listener set at the end of this method
    // belongs to it.
    audiolib_test::SetUp();
    g_world = small_world();
    // Handle 1 is the player throughout; the play test places an object under the same handle.
    g_world.player.handle = 1;
    game_audio_hooks_get() = world_hooks();
    game_audio_probes_reset();
    g_lines.clear();
    // The listener stands at the origin, unturned and at rest.
    const vector3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    audiolib_set_listener(vector3{}, axes, vector3{});
  }
  void TearDown() override {
    // The layers come down in reverse: the sink goes first so that lines written while shutting
    // down aren't collected, then the game audio, and the library it plays through last.
    debug_set_sink(nullptr);
    game_audio_shutdown();
    game_audio_hooks_reset();
    audiolib_test::TearDown();
  }
  // Stores the text in the fixture's folder under tables/, so it must be called before the read
  // that opens the table by name.
  void put_table(const char* name, const std::string& text) { files_.folder.put(std::string("tables/") + name, text); }
  static void capture_lines() {
    debug_set_sink([](const char* line) { g_lines.push_back(line); });
  }
  // Counts lines and not occurrences: a line that holds the text twice adds one.
  static int lines_with(const char* text) {
    int n = 0;
    for (const std::string& l : g_lines) n += l.find(text) != std::string::npos;
    return n;
  }
};

std::string game_table(const std::string& entity) {
  return "<root><Table><NewEntity>" + entity + "</NewEntity></Table></root>";
}

// A name look-up of three foleys.
int three_foleys(const char* name) {
  // Built once on the first call and kept for later ones.
  static const std::map<std::string, int> known = {{"beep", 11}, {"heart", 12}, {"coin", 13}};
  auto found = known.find(name);
  return found == known.end() ? -1 : found->second;
}

// Reads the table without starting the game audio, with names resolved by three_foleys instead of
// the foley table. A failed read is reported, but the table is still returned as it stands.
game_audio_table read_text(const std::string& text) {
  game_audio_table out;
  xml_node* table = xtbl_open_text(text.c_str());
  EXPECT_NE(table, nullptr);
  game_audio_names names;
  names.foley = three_foleys;
  EXPECT_TRUE(game_audio_table_read(table, "test", names, nullptr, &out)) << thread_scratch_text();
  xtbl_close(table);
  return out;
}

}  // namespace

TEST_F(game_audio_test, table_values_are_clamped_into_their_ranges) {
  // Each row sets one of the two member pointers and leaves the other null, to say whether the
  // value sits in the table itself or in its low-health part.
  struct value_case {
    const char* entity;
    float game_audio_table::*plain;
    float game_audio_low_health::*low;
    float expected;
  } cases[] = {
      {"<Clear_or_Radio_distance>0.5</Clear_or_Radio_distance>", &game_audio_table::radio_distance, nullptr, 1.0f},
      {"<Clear_or_Radio_distance>25</Clear_or_Radio_distance>", &game_audio_table::radio_distance, nullptr, 20.0f},
      {"<Clear_or_Radio_distance>7</Clear_or_Radio_distance>", &game_audio_table::radio_distance, nullptr, 7.0f},
      {"", &game_audio_table::radio_distance, nullptr, 4.0f},
      {"<Low_Health_Settings><Adjustment_Below_Health>95</Adjustment_Below_Health></Low_Health_Settings>", nullptr,
       &game_audio_low_health::below, 0.9f},
      {"<Low_Health_Settings><Adjustment_Below_Health>50</Adjustment_Below_Health></Low_Health_Settings>", nullptr,
       &game_audio_low_health::below, 0.5f},
      {"<Low_Health_Settings><Adjustment_Above_Health>2</Adjustment_Above_Health></Low_Health_Settings>", nullptr,
       &game_audio_low_health::above, 0.1f},
      {"<Low_Health_Settings><Max_Low_Pass>3</Max_Low_Pass></Low_Health_Settings>", nullptr,
       &game_audio_low_health::max_low_pass, 1.0f},
      {"<Low_Health_Settings><Min_Vol_Level>5</Min_Vol_Level></Low_Health_Settings>", nullptr,
       &game_audio_low_health::min_volume, 0.1f},
      {"<Low_Health_Settings><Fade_Rate>0</Fade_Rate></Low_Health_Settings>", nullptr,
       &game_audio_low_health::fade_rate, 0.01f},
      {"", nullptr, &game_audio_low_health::below, 0.65f},
  };
  // The health limits are percentages in the text and fractions in the table: 50 gives 0.5, 95
  // would give 0.95 and is held at 0.9, and 2 would give 0.02 and is raised to 0.1. The rows with
  // an empty entity show the defaults, 4 and 0.65.
  for (const value_case& c : cases) {
    SCOPED_TRACE(c.entity);
    const game_audio_table t = read_text(game_table(c.entity));
    // The conditional evaluates just the branch it picks, so the null member pointer is not
    // followed.
    EXPECT_FLOAT_EQ(c.plain ? t.*c.plain : t.low_health.*c.low, c.expected);
  }
}

TEST_F(game_audio_test, kinds_keep_their_numbers_and_an_unknown_name_is_said_once) {
  // The sink must be in place before the read, since that is when the unknown name is reported.
  capture_lines();
  const game_audio_table t = read_text(game_table(
      "<UI_Sounds><UI_Navigation><Move_Down>beep</Move_Down><Invalid>nope</Invalid></UI_Navigation>"
      "<Misc><Heartbeat>heart</Heartbeat><Rocket_lockon>nope</Rocket_lockon></Misc>"
      "<Map_sounds><Zoom_in>coin</Zoom_in></Map_sounds><Minimap_sounds><Zoom_out>beep</Zoom_out></Minimap_sounds>"
      "<Multiplayer_sounds><Xp_gain>coin</Xp_gain></Multiplayer_sounds></UI_Sounds>"));
  // A kind the table doesn't mention stays 0, while one that names an unknown foley becomes -1.
  // Zoom_in stands in two groups and is told apart by its group: the map's, 71, gets 13, and the
  // minimap's, 76, stays 0 because just Zoom_out is given there.
  struct kind_case {
    int kind;
    foley_id id;
  } kinds[] = {{0, 11}, {11, -1}, {33, 12}, {97, -1}, {71, 13}, {76, 0}, {77, 11}, {129, 13}, {1, 0}, {47, 0}};
  for (const kind_case& c : kinds) EXPECT_EQ(t.sounds[c.kind], c.id) << c.kind;
  EXPECT_EQ(lines_with("\"nope\""), 1) << "the unknown name is said once for its two kinds";
  // Counts every such line whatever the name, so a second report under another wording of the name
  // would show up too.
  EXPECT_EQ(lines_with("can't be found"), 1);
  struct name_case {
    int kind;
    const char* group;
    const char* name;
  } names[] = {{0, "UI_Navigation", "Move_Down"},     {47, "Timers", "Clock_appears"},
               {76, "Minimap_sounds", "Zoom_in"},     {91, "Misc", "District_liberated"},
               {98, "Popup_sounds", "Killing_spree"}, {129, "Multiplayer_sounds", "Xp_gain"}};
  // Samples from several groups pin the numbers, so that a kind inserted or removed in the middle
  // shifts those after it and fails here.
  for (const name_case& c : names) {
    EXPECT_STREQ(game_audio_kind_group(c.kind), c.group) << c.kind;
    EXPECT_STREQ(game_audio_kind_name(c.kind), c.name) << c.kind;
  }
  // 129 is the last kind; the first number past it has no name.
  EXPECT_EQ(game_audio_kind_name(130), nullptr);
}

TEST_F(game_audio_test, the_start_reads_the_tables_and_the_crossovers_pick_the_counterparts) {
  // Added before the start, because the start resolves the tables' names to ids.
  const foley_id two = add_foley("cheer_2d", CUE_SHORT);
  const foley_id three = add_foley("cheer_3d", CUE_SHORT);
  const foley_id plain = add_foley("plain", CUE_SHORT);
  // One of the two categories and one of the two crossover entries name something unknown. They
  // are left out and the start still succeeds, which is why both counts below are 1.
  put_table("game_audio.xtbl",
            game_table("<Low_Health_Settings><Categories><Category>SFX</Category><Category>none</Category>"
                       "</Categories></Low_Health_Settings><Crossover><two_d_three_d><Entry><Two>cheer_2d</Two>"
                       "<Three>cheer_3d</Three></Entry><Entry><Two>cheer_2d</Two><Three>gone</Three></Entry>"
                       "</two_d_three_d></Crossover><UI_Sounds><Timers><Clock_appears>plain</Clock_appears>"
                       "</Timers></UI_Sounds>"));
  fixed_mempool<1024> named("audio");
  ASSERT_TRUE(mempool_register(&named));
  // The result is kept so that the pool is unregistered before the ASSERT can leave the test;
  // otherwise a failure would leave the registry pointing at a local that is gone.
  const bool on = game_audio_init();
  mempool_unregister(&named);
  ASSERT_TRUE(on) << thread_scratch_text();
  EXPECT_TRUE(game_audio_sound_on());
  EXPECT_EQ(game_audio_sounds()[47], plain);
  EXPECT_EQ(game_audio_table_get().crossover_count, 1);
  EXPECT_EQ(game_audio_table_get().low_health.category_count, 1);
  // Either half of a pair leads to both halves, and a foley in no pair is its own counterpart in
  // both directions.
  struct counterpart_case {
    foley_id id, two_d, three_d;
  } cases[] = {{two, two, three}, {three, two, three}, {plain, plain, plain}};
  for (const counterpart_case& c : cases) {
    EXPECT_EQ(game_audio_two_d_of(c.id), c.two_d) << c.id;
    EXPECT_EQ(game_audio_three_d_of(c.id), c.three_d) << c.id;
  }

  // The player (1), a gun he holds (3), the car he drives (2), a crate (4).
  g_world.player.vehicle = 2;
  // The gun's parent is 1, which ties it to the player; the crate has no parent and stands five
  // metres from the listener.
  g_world.objects = {
      {1, {{0.0f, 0.0f, 0.0f}}}, {2, {{0.0f, 0.0f, 0.0f}}}, {3, {{0.0f, 1.0f, 0.0f}, 1}}, {4, {{5.0f, 0.0f, 0.0f}}}};
  // The player, his vehicle and what he holds sound in 2D and other objects in 3D. Once the camera
  // is detached, even the vehicle is heard in 3D. Object 9 isn't in the world, so nothing plays
  // whatever the camera does.
  struct play_case {
    object_handle object;
    bool detached;
    int two_d;  // 1 the 2D counterpart plays, 0 the 3D one, -1 nothing
  } plays[] = {{1, false, 1}, {2, false, 1}, {3, false, 1}, {4, false, 0}, {2, true, 0}, {9, false, -1}, {9, true, -1}};
  for (const play_case& c : plays) {
    SCOPED_TRACE(c.object);
    g_world.detached = c.detached;
    // The 3D foley is asked for in each case, so a 2D result shows that the counterpart was picked
    // on the way.
    const foley_instance_handle h = game_audio_play_at_object(c.object, three);
    if (c.two_d < 0) {
      EXPECT_EQ(h, -1);
      continue;
    }
    ASSERT_NE(h, -1);
    EXPECT_EQ(audiolib_foley_is_2d(h), c.two_d);
    // Stopped at once so that its instance doesn't run on into the next case.
    audiolib_foley_stop(h);
  }
}

TEST_F(game_audio_test, states_give_the_modes) {
  // A hud state of 1 turns states 2, 4 and 9 into mode 4 but leaves 44 at 3; a hud state of 2
  // gives state 4 the same mode as 0 does.
  struct mode_case {
    int state, hud, mode;
  } cases[] = {{2, 0, 1}, {3, 0, 1}, {55, 0, 1}, {4, 0, 0}, {5, 0, 0},  {0, 0, 3}, {44, 0, 3},
               {7, 0, 3}, {2, 1, 4}, {4, 1, 4},  {9, 1, 4}, {44, 1, 3}, {4, 2, 0}};
  for (const mode_case& c : cases) {
    EXPECT_EQ(game_audio_mode_of_state(c.state, c.hud), c.mode) << c.state << " hud " << c.hud;
    // The first check passes the hud state as an argument. Here it comes through the hook, so it
    // has to be set before the state, and the mode is then read back from the library.
    g_world.hud = c.hud;
    game_audio_set_state(c.state);
    EXPECT_EQ(audiolib_get_mode(), c.mode) << c.state << " hud " << c.hud;
  }
}

TEST_F(game_audio_test, material_classes_of_probe_hits) {
  effect_material solid, sheet, catwalk, pole;
  solid.default_type = IMPACT_SOLID;
  sheet.default_type = IMPACT_SHEET;
  catwalk.default_type = IMPACT_CATWALK;
  pole.default_type = IMPACT_POLE;
  // Stone, sand and terrain go by name, without regard to case, and win over the effect: Stone
  // with a sheet effect is still 5. The others go by the effect's impact type, with 4 for solid, 1
  // for sheet and catwalk, and 0 for pole or for no effect at all.
  struct class_case {
    const char* name;
    const effect_material* effect;
    int expected;
  } cases[] = {{"Stone", &sheet, 5}, {"sAND", nullptr, 5},   {"Terrain", &pole, 5}, {"Concrete", &solid, 4},
               {"Metal", &sheet, 1}, {"Grate", &catwalk, 1}, {"Post", &pole, 0},    {"Cloth", nullptr, 0}};
  for (const class_case& c : cases) {
    destruction_material m;
    snprintf(m.name, sizeof m.name, "%s", c.name);
    m.effect = c.effect;
    EXPECT_EQ(game_audio_material_class(&m), c.expected) << c.name;
  }
  // No material at all counts as class 1, unlike a material without an effect, which is 0.
  EXPECT_EQ(game_audio_material_class(nullptr), 1);
}

TEST_F(game_audio_test, a_probe_counts_enclosed_by_its_first_hit_within_twenty_metres) {
  // That is 2 + 0.9 + 8 + 4 = 14.9, the sum the environment factor is divided by. With just the
  // first row enclosed, the factor is 2 / 14.9, about 0.134.
  const float total = 2.0f * 1 + 0.1f * 9 + 1.0f * 8 + 0.5f * 8;  // the 26 rows' weights
  struct hit_spec {
    float metres;
    object_handle object;
    int material;
  };
  // A hit without an object is skipped, and so is a repeat of an object already stored, so 5, 30
  // and 31 metres leave one hit at 30, too far to enclose. A hit 0.2 metres behind the stored one
  // isn't stored as a second; it takes the first one's place if its class is 0 and the probe isn't
  // probe 0.
  struct probe_case {
    const char* what;
    int row;  // the probe row run (after the rows before it)
    std::vector<hit_spec> hits;
    int stored;
    float first_distance;
    int first_material;
    bool enclosed;
    float weight;
  } cases[] = {
      {"stone at 15 m", 0, {{15.0f, 7, 5}}, 1, 15.0f, 5, true, 2.0f},
      {"stone at 25 m", 0, {{25.0f, 7, 5}}, 1, 25.0f, 5, false, 0.0f},
      {"a far hit after a near one", 0, {{12.0f, 7, 4}, {30.0f, 8, 4}}, 2, 12.0f, 4, true, 2.0f},
      {"no object, then the same object twice",
       0,
       {{5.0f, OBJECT_HANDLE_NONE, 4}, {30.0f, 7, 4}, {31.0f, 7, 4}},
       1,
       30.0f,
       4,
       false,
       0.0f},
      {"a close class-0 hit on probe 1 replaces", 1, {{10.0f, 7, 4}, {10.2f, 8, 0}}, 1, 10.2f, 0, true, 0.1f},
      {"a close class-0 hit on probe 0 does not", 0, {{10.0f, 7, 4}, {10.2f, 8, 0}}, 1, 10.0f, 4, true, 2.0f},
      {"a close hit of another class is passed", 1, {{10.0f, 7, 4}, {10.2f, 8, 4}}, 1, 10.0f, 4, true, 0.1f},
      {"four hits at most", 0, {{1, 1, 4}, {3, 2, 4}, {5, 3, 4}, {7, 4, 4}, {9, 5, 4}}, 4, 1.0f, 4, true, 2.0f},
  };
  const int probe_of_row[] = {0, 1};
  for (const probe_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reset also returns to row 0, which the number of steps below relies on.
    game_audio_probes_reset();
    g_world.hits.clear();
    for (const hit_spec& h : c.hits) {
      game_audio_hit hit;
      // Hits are reported as a fraction of the ray, so the distances in metres are divided by the
      // probe's length here and come back as metres in the probe.
      hit.fraction = h.metres / GAME_AUDIO_PROBE_LENGTH;
      hit.object = h.object;
      hit.material_class = h.material;
      g_world.hits.push_back(hit);
    }
    // Row r is reached by running the rows before it, so a case for row 1 takes two steps and row
    // 0 meets the same hits first.
    for (int r = 0; r <= c.row; ++r) game_audio_probe_step();
    const game_audio_probe* p = game_audio_probe_get(probe_of_row[c.row]);
    ASSERT_EQ(p->hits, c.stored);
    EXPECT_NEAR(p->distances[0], c.first_distance, 1e-4f);
    EXPECT_EQ(p->materials[0], c.first_material);
    EXPECT_EQ(p->enclosed, c.enclosed);
    EXPECT_FLOAT_EQ(p->weight, c.weight);
    // Row 0 has therefore added its own weight of 2 when its first hit was nearer than 20 metres:
    // for row 1 the factor is (0.1 + 2) / 14.9, about 0.141.
    const float weights = c.row == 1 && c.enclosed ? c.weight + (c.hits[0].metres < 20.0f ? 2.0f : 0.0f) : c.weight;
    EXPECT_NEAR(game_audio_environment_factor(), weights / total, 1e-5f);
  }

  // A frame shorter than the physics layer's threshold probes twice; the rows wrap after 26.
  game_audio_probes_reset();
  const vector3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  // 0.04 seconds still gives one row and 0.0333 gives two, so the threshold lies between them. The
  // next row goes 1, 3, 4, 6.
  struct frame_case {
    float seconds;
    int rows;
  } frames[] = {{0.05f, 1}, {0.0333f, 2}, {0.04f, 1}, {0.0f, 2}};
  int row = 0;
  for (const frame_case& f : frames) {
    g_world.frame_seconds = f.seconds;
    game_audio_update(vector3{}, vector3{}, axes);
    row = (row + f.rows) % GAME_AUDIO_PROBES;
    EXPECT_EQ(game_audio_next_probe_row(), row) << f.seconds;
  }
  // One full round of steps ends on the row it began with, which shows the wrap.
  for (int i = 0; i < GAME_AUDIO_PROBES; ++i) game_audio_probe_step();
  EXPECT_EQ(game_audio_next_probe_row(), row);
}

TEST_F(game_audio_test, the_wind_follows_the_intensity_through_its_engine_sound) {
  // Has to exist before the engine table is read, since the table's loop foley is looked up by
  // name. The ghost entry's foley isn't there: that is reported once and the read still returns 0.
  add_foley("amb_wind", CUE_TONE);
  put_table("foley_engine.xtbl",
            "<root><Table><Engine_Sound><Name>wind</Name><Loop_Foley>amb_wind</Loop_Foley></Engine_Sound>"
            "<Engine_Sound><Name>ghost</Name><Loop_Foley>nothing</Loop_Foley></Engine_Sound></Table></root>");
  capture_lines();
  ASSERT_EQ(audiolib_engine_sound_table_read(), 0) << thread_scratch_text();
  EXPECT_EQ(lines_with("\"nothing\""), 1);
  ASSERT_NE(engine_sound_lookup("wind"), -1);
  // While the player falls, his downward speed is added to the wind and the sum is held at 85: 20
  // with a fall of 30 gives 50, and 20 with a fall of 100 gives 85 instead of 120. Upward movement
  // adds nothing, and neither does a downward speed when he isn't falling. The last case follows a
  // running wind, so it shows that the instance goes away at 0.
  struct wind_case {
    float speed;
    bool falling;
    float vertical;
    float intensity;  // 0: no wind instance
  } cases[] = {{0.0f, false, 0.0f, 0.0f},   {20.0f, false, 0.0f, 20.0f},   {20.0f, true, -30.0f, 50.0f},
               {20.0f, true, 10.0f, 20.0f}, {20.0f, true, -100.0f, 85.0f}, {20.0f, false, -30.0f, 20.0f},
               {0.0f, true, -30.0f, 30.0f}, {0.0f, false, 0.0f, 0.0f}};
  for (const wind_case& c : cases) {
    // The sum is just a label for the failure message, not the intensity expected.
    SCOPED_TRACE(c.speed + c.vertical);
    g_world.wind = c.speed;
    g_world.player.falling = c.falling;
    g_world.player.vertical_speed = c.vertical;
    game_audio_wind_step();
    const int32_t wind = game_audio_wind_instance();
    if (c.intensity == 0.0f) {
      EXPECT_EQ(wind, -1);
      continue;
    }
    ASSERT_NE(wind, -1);
    const engine_sound_instance* e = audiolib_engine_sound_instance(wind);
    ASSERT_NE(e, nullptr);
    // The first value carries the intensity and the second the environment factor, which the sound
    // gets anew at each step.
    EXPECT_FLOAT_EQ(e->values[0], c.intensity);
    EXPECT_FLOAT_EQ(e->values[1], game_audio_environment_factor());
  }

  // The volume follows the intensity over the full 85: half the intensity, half the level.
  g_world.player.falling = false;
  // 80 stays under the limit of 85, so halving the speed really halves the intensity.
  g_world.wind = 80.0f;
  game_audio_wind_step();
  // Lets the new level settle before the last finished block is measured.
  run_ms(200);
  const double loud = block_level(frame_now() - AUDIO_BLOCK_FRAMES);
  g_world.wind = 40.0f;
  game_audio_wind_step();
  run_ms(200);
  const double soft = block_level(frame_now() - AUDIO_BLOCK_FRAMES);
  // Guards the division below: without an audible wind the ratio would mean nothing.
  ASSERT_GT(loud, 0.01);
  EXPECT_NEAR(soft / loud, 0.5, 0.05);
}

TEST_F(game_audio_test, the_low_health_filter_engages_after_half_a_second_and_releases_at_once) {
  // The expected amounts are worked out from the table's own settings, so they follow the limits
  // in force; just the health values are fixed. With a threshold of 0.65, a health of 0.63 gives 1
  // - 0.63 / 0.65, about 3 percent of the full low pass.
  const game_audio_low_health& s = game_audio_table_get().low_health;
  // The rows are one continuous run and depend on their order. The filter waits 490 + 20 = 510 ms
  // after the first drop before it engages. A further drop is followed at once, but a rise is
  // limited to 0.04 a step, so the jump from 0.17 to 0.97 counts as 0.21.
  struct filter_case {
    const char* what;
    float health;
    int wait_ms;  // before the step
    float amount;
    float volume;
  } steps[] = {
      {"full health", 1.0f, 0, 0.0f, 1.0f},
      {"the drop sets the timer", 0.63f, 0, 0.0f, 1.0f},
      {"still waiting", 0.63f, 490, 0.0f, 1.0f},
      {"engaged", 0.63f, 20, s.max_low_pass * (1.0f - 0.63f / s.below),
       s.min_volume + 0.63f / s.below * (1.0f - s.min_volume)},
      {"lower", 0.13f, 10, s.max_low_pass * (1.0f - 0.13f / s.below),
       s.min_volume + 0.13f / s.below * (1.0f - s.min_volume)},
      {"a rise in small steps", 0.17f, 10, s.max_low_pass * (1.0f - 0.17f / s.below),
       s.min_volume + 0.17f / s.below * (1.0f - s.min_volume)},
      {"a large rise is followed by the fade rate", 0.97f, 10, s.max_low_pass * (1.0f - 0.21f / s.below),
       s.min_volume + 0.21f / s.below * (1.0f - s.min_volume)},
  };
  for (const filter_case& c : steps) {
    SCOPED_TRACE(c.what);
    g_world.player.health = c.health;
    // Time passes before the step, so the step sees the timer with the wait already added.
    run_ms(c.wait_ms);
    game_audio_filter_step();
    EXPECT_NEAR(game_audio_filter_amount(), c.amount, 1e-4f);
    EXPECT_NEAR(game_audio_filter_volume(), c.volume, 1e-4f);
  }
  // Back above the threshold in small steps: released at the first step above it, and a new drop
  // waits its half second again.
  for (float h = 0.25f; h < 0.7f; h += 0.04f) {
    g_world.player.health = h;
    game_audio_filter_step();
  }
  // Compared exactly, because the release sets the neutral values outright instead of fading
  // towards them.
  EXPECT_EQ(game_audio_filter_amount(), 0.0f);
  EXPECT_EQ(game_audio_filter_volume(), 1.0f);
  g_world.player.health = 0.6f;
  // No time has run since this drop, so the filter is still waiting although the health is below
  // the threshold.
  game_audio_filter_step();
  EXPECT_EQ(game_audio_filter_amount(), 0.0f);
  g_world.has_player = false;
  game_audio_filter_step();
  EXPECT_EQ(game_audio_filter_amount(), 0.0f) << "without a player the health is full";
}

TEST_F(game_audio_test, streaming_states_and_a_wave_bank_no_bank_takes) {
  // The streaming layer's states are mapped one by one to the library's; unloading has no
  // counterpart and gives 0.
  struct state_case {
    uint8_t state;
    int expected;
  } cases[] = {{STREAM2_NOT_LOADED, AUDIOLIB_STREAM_NOT_LOADED},
               {STREAM2_LOADING, AUDIOLIB_STREAM_LOADING},
               {STREAM2_LOADED, AUDIOLIB_STREAM_LOADED},
               {STREAM2_FAILED, AUDIOLIB_STREAM_FAILED},
               {STREAM2_UNLOADING, 0}};
  EXPECT_EQ(game_audio_stream_state(nullptr), AUDIOLIB_STREAM_NOT_LOADED);
  stream2_shutdown();
  ASSERT_TRUE(stream2_init(true)) << thread_scratch_text();
  // Registered before the container is added, because the container names one of these categories.
  ASSERT_TRUE(stream_categories_register());
  stream2_container* held = stream2_container_add("audio_state", GAME_AUDIO_STREAM_CATEGORY, nullptr);
  ASSERT_NE(held, nullptr) << thread_scratch_text();
  for (const state_case& s : cases) {
    // Written by hand, so each state can be tested without a real load running.
    held->state = s.state;
    // The braces turn the byte into an int, so a failure prints a number and not a character.
    EXPECT_EQ(game_audio_stream_state(held), s.expected) << int{s.state};
  }
  // The last case left the container unloading; it is set back so that the shutdown meets one with
  // nothing loaded.
  held->state = STREAM2_NOT_LOADED;
  stream2_shutdown();
  capture_lines();
  // A plain local that isn't added to the streaming layer; the load gets its name from it for the
  // report.
  stream2_container c{};
  snprintf(c.name, sizeof c.name, "%s", "banks_a");
  uint8_t data[16] = {};
  EXPECT_FALSE(game_audio_wavebank_load("missing.xwb_pc", &c, data, sizeof data, nullptr, 0));
  // The same load again: it fails like the first, but the container has already been named, so no
  // second line is written.
  EXPECT_FALSE(game_audio_wavebank_load("missing.xwb_pc", &c, data, sizeof data, nullptr, 0));
  EXPECT_EQ(lines_with("\"banks_a\""), 1) << "the container is named once";
}
