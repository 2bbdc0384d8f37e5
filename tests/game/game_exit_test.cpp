// The built game's runs as a player or a test harness sees them: a fixed frame time that makes two
// runs repeat, to the bytes of their mix, a frame count too small to reach the level, the capture of a short run, the
// developers' diagnostics behind "-verbose", and the user folder the help describes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/base/run_program.h"
#include "tests/base/scratch_dir.h"
#include "tests/base/x_display.h"
#include "tests/game/guard_beside_start.h"
#include "tests/game/house_soldiers.h"
#include "tools/png_image.h"

namespace {

// A headless run with its own user folder, without the house's soldiers unless asked and with the
// guard beside the start; never lets a run hang the suite.
program_result run_headless(const scratch_dir& home, std::vector<std::string> args, std::vector<std::string> env,
                            bool house_soldiers = false) {
  if (!house_soldiers) {
    const std::vector<std::string> leave_out = house_soldiers_left_out();
    args.insert(args.end(), leave_out.begin(), leave_out.end());
  }
  const std::vector<std::string> guard = demo_guard_beside_start();
  args.insert(args.end(), guard.begin(), guard.end());
  args.insert(args.begin(), {"timeout", "300", game_program()});
  env.insert(env.begin(),
             {"DISPLAY", "WAYLAND_DISPLAY", "ZVK_DATA", "ZVK_VIDEO=null", "ZVK_FRAME_TIME", "ZVK_HOME=" + home.path});
  return run_program(args, env);
}

// Two headless runs of the same arguments at once, each in its own user folder and writing the
// audio's mix there (ZVK_AUDIO_CAPTURE): what they printed and the mixes they wrote.
struct twin_runs {
  program_result runs[2];
  std::string mixes[2];
};
twin_runs run_twice_with_mix(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  twin_runs twins;
  scratch_dir homes[2];
  const auto one = [&](int i) {
    std::vector<std::string> with_capture = env;
    with_capture.push_back("ZVK_AUDIO_CAPTURE=" + homes[i].path + "mix.wav");
    twins.runs[i] = run_headless(homes[i], args, with_capture);
    std::ifstream in(homes[i].path + "mix.wav", std::ios::binary);
    twins.mixes[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  std::thread second(one, 1);
  one(0);
  second.join();
  return twins;
}

// The lines of `out` that begin with `head`, in order.
std::vector<std::string> lines_with(const std::string& out, const std::string& head) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    if (out.compare(at, head.size(), head) == 0) lines.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// With a fixed frame time the charge on the tower comes out the same, piece for piece, in two runs:
// the clock, the physics step, the seeds and the streaming budgets no longer follow the machine.
// The exit lines come in the order of what happened: the level as it went, its release, the run.
TEST(game_exit, two_runs_with_a_fixed_frame_time_give_the_same_exit_lines) {
  // The audio's mix, written by each run, is the same to the byte too.
  std::string outs[2], mixes[2];
  for (int run = 0; run < 2; ++run) {
    scratch_dir home;
    const std::string capture = home.path + "mix.wav";
    const program_result r =
        run_headless(home, {"-script", "demo_explosion.txt"},
                     {"ZVK_QUIT_AFTER_FRAMES=600", "ZVK_FRAME_TIME=0.02", "ZVK_AUDIO_CAPTURE=" + capture});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    outs[run] = r.out;
    std::ifstream in(capture, std::ios::binary);
    mixes[run].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(outs[0], outs[1]);
  EXPECT_GT(mixes[0].size(), 48000u * 2 * 4 * 10) << "ten seconds of the mix at least";
  EXPECT_TRUE(mixes[0] == mixes[1]) << "the two runs' mixes differ";
  EXPECT_NE(outs[0].find("zvk: 600 frames run, mean frame time 20.000 ms"), std::string::npos) << outs[0];
  const std::vector<std::string> lines = lines_with(outs[0], "zvk: ");
  std::vector<std::string> heads;
  for (const std::string& line : lines) heads.push_back(line.substr(0, line.find_first_of("0123456789(")));
  // Two pedestrians on the walkways by the player join him against the guard (the nearest
  // civilians join first); the pedestrians who go out of his reach walk off and vanish as their
  // despawn behaviour asks, which the scripted behaviour line counts.
  const std::vector<std::string> expected = {"zvk: territory demo started in zone demo_",
                                             "zvk: script> alert_bounds ",
                                             "zvk: script> explode_at ",
                                             "zvk: territory demo: ",
                                             "zvk: building tower: ",
                                             "zvk: world state: alert level ",
                                             "zvk: population: pedestrians ",
                                             "zvk: ai: ",
                                             "zvk: cover searches: ",
                                             "zvk: combat behaviour: ",
                                             "zvk: ai reactions: ",
                                             "zvk: scripted behaviour: ",
                                             "zvk: territory demo released: ",
                                             "zvk: ",
                                             "zvk: explosions: ",
                                             "zvk: combat: ",
                                             "zvk: spawn types at exit: characters ",
                                             "zvk: world pools: ",
                                             "zvk: physics world created, stepped ",
                                             "zvk: vehicles: ",
                                             "zvk: activities: started ",
                                             "zvk: audio: on, layout ",
                                             "zvk: local player at "};
  EXPECT_EQ(heads, expected) << outs[0];
  // Leaving the level gave back every pool of the world state, the population and the behaviours.
  const std::vector<std::string> pools = lines_with(outs[0], "zvk: world pools: ");
  ASSERT_EQ(pools.size(), 1u) << outs[0];
  EXPECT_EQ(pools[0].find("; not back: "), std::string::npos) << pools[0];
  // The framework runs, and nothing offers an activity yet.
  const std::vector<std::string> activities = lines_with(outs[0], "zvk: activities: ");
  ASSERT_EQ(activities.size(), 1u) << outs[0];
  EXPECT_EQ(activities[0],
            "zvk: activities: started 0, succeeded 0, failed 0, cancelled 0, offered 0, current modal at exit 0, "
            "critical area warnings 0, failures 0, rewards paid 0, relevant peak 0");
  // The audio line ends with the music: its state and progression at exit (the day's first one in
  // the morning of the demo), the highest state it reached and its number of state changes.
  const std::vector<std::string> audio = lines_with(outs[0], "zvk: audio: ");
  ASSERT_EQ(audio.size(), 1u) << outs[0];
  const size_t music = audio[0].find(", music state ");
  ASSERT_NE(music, std::string::npos) << audio[0];
  int state = -2, highest = -2, changes = -1;
  char progression[64] = {};
  ASSERT_EQ(
      std::sscanf(audio[0].c_str() + music, ", music state %d, progression %63[^,], highest state %d, state changes %d",
                  &state, progression, &highest, &changes),
      4)
      << audio[0];
  EXPECT_STREQ(progression, "MUS_PROGRESSION_01_DAY");
  EXPECT_GE(highest, state);
  EXPECT_EQ(changes == 0, highest == -1) << audio[0];
  // The switch gives the same run as the variable.
  scratch_dir home;
  const program_result r = run_headless(home, {"-frame_time", "0.02", "-script", "demo_explosion.txt"},
                                        {"ZVK_QUIT_AFTER_FRAMES=600", "ZVK_FRAME_TIME=0.05"});
  EXPECT_EQ(r.out, outs[0]);
}

// The scripted shot headless: two rockets leave the launcher, both detonate and their explosions
// are applied, the first breaks tower pieces, the blasts leave scorch marks, and the effects of the
// muzzle, the explosions and the debris run their particles; two runs print the same lines, the
// audio's among them, and mix the same sound to the byte. Without the scripts nothing is fired.
TEST(game_exit, the_scripted_shot_fires_two_rockets_and_breaks_the_tower) {
  const twin_runs twins = run_twice_with_mix({"-script", "demo_shot.txt", "-input", "demo_shot_input.txt"},
                                             {"ZVK_QUIT_AFTER_FRAMES=600", "ZVK_FRAME_TIME=0.0333"});
  std::string outs[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(twins.runs[i].exit_code, 0) << twins.runs[i].err;
    outs[i] = twins.runs[i].out;
  }
  EXPECT_EQ(outs[0], outs[1]);
  EXPECT_EQ(lines_with(outs[0], "zvk: audio: on, ").size(), 1u) << outs[0];
  EXPECT_GT(twins.mixes[0].size(), 48000u * 2 * 4 * 10) << "ten seconds of the mix at least";
  EXPECT_TRUE(twins.mixes[0] == twins.mixes[1]) << "the two runs' mixes differ";
  const std::vector<std::string> combat = lines_with(outs[0], "zvk: combat: ");
  ASSERT_EQ(combat.size(), 1u) << outs[0];
  int rounds = -1, created = -1, detonated = -1, muzzle = -1, projectile = -1, explosion = -1, debris = -1, impact = -1,
      peak = -1, decals = -1, mode = -1;
  ASSERT_EQ(std::sscanf(combat[0].c_str(),
                        "zvk: combat: %d rounds fired, %d projectiles created, %d detonated; effect objects created: "
                        "%d muzzle, %d projectile, %d explosion, %d debris, %d impact; peak of %d live particles; %d "
                        "decals placed; camera mode %d at exit",
                        &rounds, &created, &detonated, &muzzle, &projectile, &explosion, &debris, &impact, &peak,
                        &decals, &mode),
            11)
      << combat[0];
  // The fall is worth orange: the VIZ wave and the korrid's allied squad come in by the east road
  // and fire at each other, so the player's two rockets are the rounds the NPCs did not fire.
  const std::vector<std::string> behaviour = lines_with(outs[0], "zvk: combat behaviour: ");
  ASSERT_EQ(behaviour.size(), 1u) << outs[0];
  int bursts = -1, npc_rounds = -1;
  ASSERT_EQ(
      std::sscanf(behaviour[0].c_str(), "zvk: combat behaviour: %d bursts started by NPCs, %d rounds fired by them",
                  &bursts, &npc_rounds),
      2)
      << behaviour[0];
  EXPECT_EQ(rounds - npc_rounds, 2) << "the player's two rockets";
  EXPECT_EQ(created, 2);
  EXPECT_EQ(detonated, 2);
  EXPECT_EQ(muzzle, rounds) << "a muzzle flash a round";
  EXPECT_GT(explosion, 0);
  EXPECT_GT(debris, 0);
  EXPECT_GT(peak, 0);
  EXPECT_GE(decals, 2) << "a scorch mark on the tower and one on the ground";
  EXPECT_EQ(mode, 10) << "the on-foot camera";
  EXPECT_NE(outs[0].find("zvk: explosions: 2 run, 0 waiting"), std::string::npos) << outs[0];
  const std::vector<std::string> tower = lines_with(outs[0], "zvk: building tower: ");
  ASSERT_EQ(tower.size(), 1u) << outs[0];
  unsigned pieces = 0, intact = 0;
  ASSERT_EQ(std::sscanf(tower[0].c_str(), "zvk: building tower: %u pieces = %u intact", &pieces, &intact), 2);
  EXPECT_LT(intact, pieces) << "tower pieces broke";
  // Without the scripts the player fires nothing: the only rounds are the demo guard's rifle bursts
  // at the player (a Korid to the VIZ guard), no projectile, no explosion.
  scratch_dir home;
  const program_result quiet = run_headless(home, {}, {"ZVK_QUIT_AFTER_FRAMES=600", "ZVK_FRAME_TIME=0.0333"});
  ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
  const std::vector<std::string> quiet_combat = lines_with(quiet.out, "zvk: combat: ");
  ASSERT_EQ(quiet_combat.size(), 1u) << quiet.out;
  int guard_rounds = -1, quiet_created = -1, quiet_detonated = -1;
  ASSERT_EQ(std::sscanf(quiet_combat[0].c_str(), "zvk: combat: %d rounds fired, %d projectiles created, %d detonated",
                        &guard_rounds, &quiet_created, &quiet_detonated),
            3)
      << quiet_combat[0];
  EXPECT_GE(guard_rounds, 0);
  EXPECT_EQ(quiet_created, 0);
  EXPECT_EQ(quiet_detonated, 0);
  EXPECT_NE(quiet.out.find("zvk: explosions: 0 run, 0 waiting"), std::string::npos) << quiet.out;
  // A stray round of the guard's may chip a piece off a wall; without rounds nothing breaks.
  if (guard_rounds == 0) {
    EXPECT_TRUE(lines_with(quiet.out, "zvk: building ").empty()) << quiet.out;
  }
}

// The demo drive headless: the player boards the car, drives it through the tower's restricted
// area and gets out again; the run ends cleanly (no leak under the sanitizers) and its vehicles line
// says so: the car is left with nobody in it, the player on foot, and the area entered and left once.
// Two runs at once print the same lines and mix the same sound to the byte.
TEST(game_exit, the_demo_drive_ends_with_the_player_on_foot_and_its_vehicles_line) {
  const twin_runs twins = run_twice_with_mix({"-input", "demo_drive.txt", "-script", "demo_drive_peace.txt"},
                                             // The line counts every car's occupants: no ambient traffic.
                                             {"ZVK_QUIT_AFTER_FRAMES=900", "ZVK_FRAME_TIME=0.0333", "ZVK_AMBIENT=off"});
  for (const program_result& run : twins.runs) ASSERT_EQ(run.exit_code, 0) << run.err;
  const program_result& r = twins.runs[0];
  EXPECT_EQ(r.out, twins.runs[1].out);
  EXPECT_EQ(lines_with(r.out, "zvk: audio: on, ").size(), 1u) << r.out;
  EXPECT_GT(twins.mixes[0].size(), 48000u * 2 * 4 * 10) << "ten seconds of the mix at least";
  EXPECT_TRUE(twins.mixes[0] == twins.mixes[1]) << "the two runs' mixes differ";
  const std::vector<std::string> line = lines_with(r.out, "zvk: vehicles: ");
  ASSERT_EQ(line.size(), 1u) << r.out;
  int live = -1, occupants = -1, wrecks = -1, debris = -1, entered = -1, left = -1;
  long long player_vehicle = 0;
  float distance = -1.0f, top_speed = -1.0f;
  ASSERT_EQ(std::sscanf(line[0].c_str(),
                        "zvk: vehicles: %d live, the local player's vehicle %lld, the driven car %f m at up to %f "
                        "m/s, %d occupants, %d wrecks, %d debris pieces; restricted areas: entered %d times, left %d "
                        "times",
                        &live, &player_vehicle, &distance, &top_speed, &occupants, &wrecks, &debris, &entered, &left),
            9)
      << line[0];
  EXPECT_GE(live, 1);
  EXPECT_EQ(player_vehicle, -1) << "the player got out";
  EXPECT_GT(distance, 20.0f) << "four seconds of full throttle and a turn";
  EXPECT_GT(top_speed, 5.0f);
  EXPECT_LE(top_speed, 40.2336f);
  EXPECT_EQ(occupants, 0);
  EXPECT_EQ(wrecks, 0);
  EXPECT_EQ(debris, 0);
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(left, 1);
}

// The demo walk headless as the README runs it, twice at once: the same lines, the audio's among
// them, and the same mix to the byte.
TEST(game_exit, the_demo_walk_runs_alike_twice_to_the_bytes_of_its_mix) {
  const twin_runs twins =
      run_twice_with_mix({"-input", "demo_walk.txt"}, {"ZVK_QUIT_AFTER_FRAMES=330", "ZVK_FRAME_TIME=0.0333"});
  for (const program_result& run : twins.runs) ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(twins.runs[0].out, twins.runs[1].out);
  EXPECT_EQ(lines_with(twins.runs[0].out, "zvk: audio: on, ").size(), 1u) << twins.runs[0].out;
  EXPECT_GT(twins.mixes[0].size(), 48000u * 2 * 4 * 10) << "ten seconds of the mix at least";
  EXPECT_TRUE(twins.mixes[0] == twins.mixes[1]) << "the two runs' mixes differ";
}

// A frame count that ends the run before the level has started and been drawn starts and draws it
// first: the level's start is never aborted by the count, and the run ends as usual.
TEST(game_exit, a_frame_count_too_small_for_the_level_starts_it_first) {
  for (const char* frames : {"1", "2", "3"}) {
    SCOPED_TRACE(frames);
    scratch_dir home;
    const program_result r = run_headless(home, {"-verbose"}, {std::string("ZVK_QUIT_AFTER_FRAMES=") + frames});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ((r.out + r.err).find("level start failed"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("zvk: territory demo started in zone demo_08_08"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("zvk: scene renderer steps run: [cull]"), std::string::npos) << "the level was drawn\n"
                                                                                      << r.err;
  }
  // A level that cannot start ends the run with the failure code and its reason, even on a count
  // that would have quit before the start.
  scratch_dir home, data;
  std::filesystem::copy(build_paths::data_dir(), data.path, std::filesystem::copy_options::recursive);
  std::ofstream(data.path + "zvk_last_level_pc.txt") << "nowhere_08_08\nsingle\n";
  const program_result r = run_headless(home, {}, {"ZVK_QUIT_AFTER_FRAMES=2", "ZVK_DATA=" + data.path});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("The level \"nowhere_08_08\" could not start"), std::string::npos) << r.err;
}

// Start-up stops, with the failure code and a reason naming the file, on a table that exists and
// does not parse (empty, cut or random), on a start zone whose file is missing and on one whose
// file is damaged.
TEST(game_exit, a_damaged_optional_table_or_a_missing_start_zone_stops_the_run_with_the_file) {
  struct {
    const char* file;
    const char* text;
    const char* named;
  } cases[] = {
      {"weather.xtbl", "<Table><Weather>", "weather.xtbl"},
      {"glass.xtbl", "not a table", "glass.xtbl"},
      {"glares.xtbl", "<Table><Glare></Table>", "glares.xtbl"},
      {"tire_track_decal.xtbl", "", "tire_track_decal.xtbl"},
      {"vehicle_cover.xtbl", "<root><Table><Vehicle_Cover><Name>demo", "vehicle_cover.xtbl"},
      {"ambient_action_types.xtbl", "\x01\x7f<\x02&&]]>zz", "ambient_action_types.xtbl"},
      {"zvk_last_level_pc.txt", "demo_09_09\nsingle\n", "demo_09_09.zvkzone_pc"},
      {"demo_08_08.zvkzone_pc", "ZVKZ\x01\x00\x00", "start zone \"demo_08_08\" did not load"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    scratch_dir home, data;
    std::filesystem::copy(build_paths::data_dir(), data.path, std::filesystem::copy_options::recursive);
    std::ofstream(data.path + c.file, std::ios::trunc) << c.text;
    const program_result r = run_headless(home, {}, {"ZVK_QUIT_AFTER_FRAMES=2", "ZVK_DATA=" + data.path});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.out << r.err;
  }
}

// A spring distance of the vehicle defaults beyond the wheels' reach (the first physics step walked
// the terrain along a wheel cast of 4e9 m and never ended) is refused with its field, and the run
// goes on with the demo car on its wheels.
TEST(game_exit, a_spring_distance_beyond_reach_is_refused_and_the_run_goes_on) {
  struct {
    const char* field;
    const char* value;
  } cases[] = {{"Spring_Compression_Distance", "4294967296"},
               {"Spring_Compression_Distance", "-2147483649"},
               {"Spring_Extension_Distance", "-2147483649"},
               {"Spring_Extension_Distance", "2147483647"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    scratch_dir home, data;
    std::filesystem::copy(build_paths::data_dir(), data.path, std::filesystem::copy_options::recursive);
    std::ifstream in(data.path + "vehicle_defaults.xtbl");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string open = std::string("<") + c.field + ">";
    const size_t at = text.find(open), end = text.find("</", at);
    ASSERT_NE(at, std::string::npos);
    text.replace(at + open.size(), end - at - open.size(), c.value);
    std::ofstream(data.path + "vehicle_defaults.xtbl", std::ios::trunc) << text;
    const program_result r =
        run_headless(home, {}, {"ZVK_QUIT_AFTER_FRAMES=100", "ZVK_FRAME_TIME=0.0333", "ZVK_DATA=" + data.path});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("zvk: 100 frames run"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(std::string("Field \"") + c.field + "\" is "), std::string::npos) << r.err;
  }
}

// A file the level needs stops start-up with its name; one the game runs without is named once in a
// warning and the run goes on.
TEST(game_exit, a_missing_data_file_is_named_and_stops_the_run_only_when_the_level_needs_it) {
  struct {
    const char* file;
    int exit_code;
    const char* said;
  } cases[] = {
      {"weapons.xtbl", 1, "File \"weapons.xtbl\" does not exist"},
      {"tweak_table.xtbl", 0, "The table \"tweak_table.xtbl\" does not exist"},
      {"items_inventory.xtbl", 0, "The table \"items_inventory.xtbl\" does not exist"},
      {"zvk_last_level_pc.txt", 0, "No level to start: \"zvk_last_level_pc.txt\" does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    scratch_dir home, data;
    std::filesystem::copy(build_paths::data_dir(), data.path, std::filesystem::copy_options::recursive);
    std::filesystem::remove(data.path + c.file);
    const program_result r = run_headless(home, {}, {"ZVK_QUIT_AFTER_FRAMES=2", "ZVK_DATA=" + data.path});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    const std::string all = r.out + r.err;
    EXPECT_NE(all.find(c.said), std::string::npos) << all;
    EXPECT_EQ(all.find(c.said, all.find(c.said) + 1), std::string::npos) << "said once: " << all;
  }
}

// A name that no row of the table it names carries stops start-up with the file, record and name.
TEST(game_exit, a_misspelt_name_of_another_tables_row_stops_the_run_with_the_file_and_name) {
  scratch_dir home, data;
  std::filesystem::copy(build_paths::data_dir(), data.path, std::filesystem::copy_options::recursive);
  std::ifstream in(data.path + "weapons.xtbl");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find("<Explosion>rocket</Explosion>");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 29, "<Explosion>rockett</Explosion>");
  std::ofstream(data.path + "weapons.xtbl", std::ios::trunc) << text;
  const program_result r = run_headless(home, {}, {"ZVK_QUIT_AFTER_FRAMES=2", "ZVK_DATA=" + data.path});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("weapons.xtbl, Weapon \"rocket_launcher\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Explosion \"rockett\" names no row of explosions.xtbl"), std::string::npos) << r.err;
}

// What the game was asked to run and cannot is refused with its name and the failure code, rather
// than run without it: a missing animation clip ends start-up (the player would still "walk"), a
// console script that is not there ends it before the level starts, and a script line that fails
// (an unknown command, arguments its command refuses) ends the run once the script has run, each
// failed line named with its file and line (a line kept for play when it runs).
TEST(game_exit, what_cannot_be_run_is_refused_with_its_name_and_exit_code_1) {
  struct {
    const char* label;
    const char* removed;      // from the copy of the data; null: none
    const char* script_text;  // written to h_script.txt; null: none
    std::vector<std::string> args;
    bool level_started;
    std::vector<std::string> said;
  } cases[] = {
      {"missing clip", "walk.anim_pc", nullptr, {}, false, {"walk.anim_pc"}},
      {"missing script", nullptr, nullptr, {"-script", "nosuch.txt"}, false, {"nosuch.txt", "-script"}},
      {"unknown command",
       nullptr,
       "// a misspelt command\nalert_bound 0 0 0 10\n",
       {"-script", "h_script.txt"},
       true,
       {"h_script.txt:2: the line failed: Unknown command \"alert_bound\"", "has 1 failed line"}},
      {"refused arguments",
       nullptr,
       "explode_at 1 2\non_frame 5 nosuch_command\n",
       {"-script", "h_script.txt"},
       true,
       {"h_script.txt:1: the line failed: Usage: explode_at X Y Z", "h_script.txt:2: the line failed: Unknown command",
        "has 2 failed lines"}},
      {"refused arguments in play",
       nullptr,
       "// kept for the first frame of play\non_play explode_at 1\n",
       {"-script", "h_script.txt"},
       true,
       {"zvk: on play> explode_at 1", "h_script.txt:2: the line failed: Usage: explode_at X Y Z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    scratch_dir home, data;
    std::filesystem::copy(build_paths::data_dir(), data.path, std::filesystem::copy_options::recursive);
    if (c.removed) std::filesystem::remove(data.path + c.removed);
    if (c.script_text) std::ofstream(data.path + "h_script.txt") << c.script_text;
    const program_result r = run_headless(home, c.args, {"ZVK_QUIT_AFTER_FRAMES=30", "ZVK_DATA=" + data.path});
    const std::string all = r.out + r.err;
    EXPECT_EQ(r.exit_code, 1) << all;
    for (const std::string& said : c.said) EXPECT_NE(all.find(said), std::string::npos) << said << "\n" << all;
    EXPECT_EQ(all.find("territory demo started") != std::string::npos, c.level_started) << all;
  }
}

// A frame count too small for the level alone still gives the level's picture: the capture is
// of the drawn level, not of the black frames before it.
TEST(game_exit, a_short_run_captures_the_drawn_level) {
  x_display display;
  if (!display.start()) GTEST_SKIP() << "no display and no Xvfb: the GL capture run is skipped";
  scratch_dir home;
  const std::string capture = home.path + "frame.png";
  const program_result r =
      run_program({"timeout", "120", game_program()},
                  {"WAYLAND_DISPLAY", "ZVK_VIDEO", "ZVK_FRAME_TIME", "SDL_VIDEODRIVER", "ZVK_DATA",
                   "ZVK_WINDOW=320x180", "ZVK_QUIT_AFTER_FRAMES=3", "ZVK_HOME=" + home.path, "ZVK_CAPTURE=" + capture});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("zvk: capture:"), std::string::npos) << r.err;
  rgba_image frame;
  ASSERT_TRUE(png_read(capture.c_str(), frame)) << r.err;
  size_t lit = 0;
  for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4)
    lit += frame.pixels[i] + frame.pixels[i + 1] + frame.pixels[i + 2] > 60;
  EXPECT_GT(lit, frame.pixels.size() / 4 / 2) << "the capture is mostly black";
}

// A run that draws only its last frames (ZVK_DRAW_FROM_FRAME, as the picture tests run) moves the
// world as one that draws every frame: the combat scene on the GL device ends with the same exit
// lines, and the frames it drew give its capture.
TEST(game_exit, a_gl_run_drawing_only_its_last_frames_ends_as_one_drawing_all) {
  x_display display;
  if (!display.start()) GTEST_SKIP() << "no display and no Xvfb: the GL runs are skipped";
  constexpr int FRAMES = 120;
  std::string outs[2];
  for (int drawn_from : {0, FRAMES - 4}) {
    scratch_dir home;
    const std::string capture = home.path + "frame.png";
    std::vector<std::string> env = {"WAYLAND_DISPLAY",       "ZVK_VIDEO",
                                    "SDL_VIDEODRIVER",       "ZVK_DATA",
                                    "ZVK_DRAW_FROM_FRAME",   "ZVK_WINDOW=64x64",
                                    "ZVK_FRAME_TIME=0.0333", "ZVK_QUIT_AFTER_FRAMES=" + std::to_string(FRAMES),
                                    "ZVK_HOME=" + home.path, "ZVK_CAPTURE=" + capture};
    if (drawn_from > 0) env.push_back("ZVK_DRAW_FROM_FRAME=" + std::to_string(drawn_from));
    const program_result r = run_program(
        {"timeout", "300", game_program(), "-script", "demo_combat_setup.txt", "-input", "demo_combat.txt"}, env);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    rgba_image frame;
    EXPECT_TRUE(png_read(capture.c_str(), frame)) << r.err;
    outs[drawn_from > 0] = r.out;
  }
  EXPECT_EQ(outs[0], outs[1]);
  EXPECT_NE(outs[0].find("zvk: combat behaviour: "), std::string::npos) << outs[0];
}

// The developers' diagnostics print with "-verbose" only; a run leaves the user folder as the help
// says (it promises no log), and the help names no file the run did not write.
TEST(game_exit, diagnostics_wait_for_verbose_and_the_help_matches_the_user_folder) {
  const char* diagnostics[] = {"Direct3D 10 profile", "overflow word", "scene renderer steps run",
                               "zvk: renderer: ", "zvk: demo meshes: "};
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "quiet");
    scratch_dir home;
    std::vector<std::string> args = {"-script", "demo_explosion.txt"};
    if (verbose) args.push_back("-verbose");
    const program_result r = run_headless(home, args, {"ZVK_QUIT_AFTER_FRAMES=30"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const char* line : diagnostics)
      EXPECT_EQ((r.out + r.err).find(line) != std::string::npos, verbose) << line << "\n" << r.out << r.err;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(home.path))
      left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << "the run wrote " << left.size() << " files, first " << left[0];
  }
  const program_result help = run_program({game_program(), "--help"});
  std::string words;  // the help's text with its line breaks and indents as single spaces
  for (char c : help.out) {
    if (c == '\n' || c == ' ') {
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += c;
    }
  }
  for (const char* promise : {"log", "logging.dat"})
    EXPECT_EQ(words.find(promise), std::string::npos) << promise << "\n" << help.out;
  EXPECT_NE(words.find("a run that saves nothing leaves it as it was"), std::string::npos) << help.out;
}

// The combat and civilians scene headless, as the demo's command line runs it: the soldiers fire
// bursts, one grenade is thrown and goes off, the civilians flee, the civilian's car cruises off
// along the road, the cover searches keep within the frame's limit; two runs print the same lines.
TEST(game_exit, the_combat_scene_runs_alike_twice_with_its_behaviour_counts) {
  std::string outs[2];
  for (std::string& out : outs) {
    scratch_dir home;
    const program_result r = run_headless(home, {"-script", "demo_combat_setup.txt", "-input", "demo_combat.txt"},
                                          {"ZVK_QUIT_AFTER_FRAMES=1800", "ZVK_FRAME_TIME=0.0333"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    out = r.out;
  }
  EXPECT_EQ(outs[0], outs[1]);
  const std::vector<std::string> cover = lines_with(outs[0], "zvk: cover searches: ");
  ASSERT_EQ(cover.size(), 1u) << outs[0];
  long long searches = -1, at_limit = -1;
  int most = -1, limit = -1;
  ASSERT_EQ(std::sscanf(cover[0].c_str(),
                        "zvk: cover searches: %lld searches, at most %d in a frame, %lld frames at the limit of %d",
                        &searches, &most, &at_limit, &limit),
            4)
      << cover[0];
  EXPECT_GT(searches, 0);
  EXPECT_GE(most, 1);
  EXPECT_LE(most, limit);
  const std::vector<std::string> behaviour = lines_with(outs[0], "zvk: combat behaviour: ");
  ASSERT_EQ(behaviour.size(), 1u) << outs[0];
  int bursts = -1, rounds = -1, thrown = -1, detonated = -1, fled = -1, cars = -1, posted = -1, heard = -1;
  int scenes = -1, events = -1;
  float mean = -2.0f, driven = -1.0f;
  ASSERT_EQ(std::sscanf(behaviour[0].c_str(),
                        "zvk: combat behaviour: %d bursts started by NPCs, %d rounds fired by them; %d grenades "
                        "thrown, %d detonated; %d civilians fled, %f m from the last blast at exit on average; %d "
                        "ambient cars drove %f m; %d shouts posted, %d heard; %d director scenes and %d army events "
                        "started",
                        &bursts, &rounds, &thrown, &detonated, &fled, &mean, &cars, &driven, &posted, &heard, &scenes,
                        &events),
            12)
      << behaviour[0];
  EXPECT_GT(bursts, 3);
  EXPECT_GE(rounds, bursts) << "every burst fires at least a round";
  EXPECT_EQ(thrown, 1) << "one grenade after the running player";
  EXPECT_EQ(detonated, 1);
  EXPECT_GE(fled, 4) << "the four strolling civilians run";
  EXPECT_GT(mean, 15.0f) << "and stand well away from the blast at exit";
  EXPECT_EQ(cars, 1) << "the civilian's car sets off on its cruise";
  // The line counts the cruise alone: the car drives on along the road in its flight, uncounted.
  EXPECT_GT(driven, 10.0f) << "and cruises along the west road until its driver hears the fight";
}

// The house's soldiers of the zone file as the demo's command line runs them, with the ambient
// population: the start script puts the player west of the house and the input script walks him
// into their view; two runs at once print the same lines, and at exit all three sit in cover.
TEST(game_exit, the_house_soldiers_run_ends_with_all_three_in_cover_alike_twice) {
  program_result runs[2];
  scratch_dir homes[2];
  const std::vector<std::string> args = {"-script", "demo_ai_start.txt", "-input", "demo_ai.txt"};
  const std::vector<std::string> env = {"ZVK_QUIT_AFTER_FRAMES=900", "ZVK_FRAME_TIME=0.0333"};
  std::thread second([&] { runs[1] = run_headless(homes[1], args, env, true); });
  runs[0] = run_headless(homes[0], args, env, true);
  second.join();
  for (const program_result& r : runs) ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(runs[0].out, runs[1].out);
  const std::vector<std::string> ai = lines_with(runs[0].out, "zvk: ai: ");
  ASSERT_EQ(ai.size(), 1u) << runs[0].out;
  int with_record = -1, in_cover = -1;
  ASSERT_EQ(std::sscanf(ai[0].c_str(), "zvk: ai: %d characters with an AI record, %d in cover at exit", &with_record,
                        &in_cover),
            2)
      << ai[0];
  EXPECT_GE(with_record, 3) << ai[0];
  EXPECT_EQ(in_cover, 3) << "the house's three soldiers: " << ai[0];
}

// The world scene's two minutes (3600 frames of 1/30 s) run twice at once, each in its own user
// folder: both exit cleanly (the sanitizers' leak check among it) and print the same lines, among
// them the world state's (the tower's fall raised the alert to orange and the orange manager sent
// a wave), the population's (pedestrians and cars came, and every car live at exit was counted
// in), the AI's with its searches, vehicle steps and reactions, and the pools' (every pool of the
// world state, the population and the behaviours given back once the world was left).
TEST(game_exit, the_world_scene_runs_alike_twice_with_the_world_state_and_population_lines) {
  program_result runs[2];
  scratch_dir homes[2];
  std::thread second([&] {
    runs[1] = run_headless(homes[1], {"-input", "demo_world.txt", "-script", "demo_world_script.txt"},
                           {"ZVK_QUIT_AFTER_FRAMES=3600", "ZVK_FRAME_TIME=0.0333"});
  });
  runs[0] = run_headless(homes[0], {"-input", "demo_world.txt", "-script", "demo_world_script.txt"},
                         {"ZVK_QUIT_AFTER_FRAMES=3600", "ZVK_FRAME_TIME=0.0333"});
  second.join();
  for (const program_result& r : runs) ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(runs[0].out, runs[1].out);
  const std::string& out = runs[0].out;
  EXPECT_NE(out.find("zvk: 3600 frames run"), std::string::npos) << out;
  const std::vector<std::string> world = lines_with(out, "zvk: world state: ");
  ASSERT_EQ(world.size(), 1u) << out;
  int level = -1, highest = -1;
  float value = -1.0f;
  ASSERT_EQ(std::sscanf(world[0].c_str(), "zvk: world state: alert level %d value %f at exit, highest level %d", &level,
                        &value, &highest),
            3)
      << world[0];
  EXPECT_GE(highest, 2) << "the tower's fall is worth orange";
  int hunts = -1, waves = -1, spawned = -1, released = -1;
  const size_t hunted = world[0].find("reinforcements: ");
  ASSERT_NE(hunted, std::string::npos) << world[0];
  ASSERT_EQ(std::sscanf(world[0].c_str() + hunted,
                        "reinforcements: %d hunt orders given; orange %d waves, %d squads spawned, %d released", &hunts,
                        &waves, &spawned, &released),
            4)
      << world[0];
  EXPECT_GT(hunts, 0) << "the nearest VIZ squad is sent to hunt him";
  EXPECT_GE(waves, 1) << "orange sends a wave";
  EXPECT_LE(released, spawned);
  // The line's other fields: the events by kind, the progression levels, the district's morale and
  // control; the population's most held types, spawn requests by answer and relocated vehicles.
  for (const char* field :
       {"; alert events: ", " kills, ", " building damage, ", " buildings destroyed, ", " vehicle damage, ",
        " vehicles destroyed, ", "; progression tech ", "; district morale ", ", control "})
    EXPECT_NE(world[0].find(field), std::string::npos) << field << "\n" << world[0];
  const std::vector<std::string> population = lines_with(out, "zvk: population: ");
  ASSERT_EQ(population.size(), 1u) << out;
  int peds[4] = {}, cars[4] = {};
  ASSERT_EQ(std::sscanf(population[0].c_str(),
                        "zvk: population: pedestrians %d spawned, %d culled, %d live at exit (target %d); cars %d "
                        "spawned, %d culled, %d live at exit (target %d)",
                        &peds[0], &peds[1], &peds[2], &peds[3], &cars[0], &cars[1], &cars[2], &cars[3]),
            8)
      << population[0];
  EXPECT_GT(peds[0], 0) << population[0];
  EXPECT_LE(peds[1] + peds[2], peds[0]) << "only the pedestrians it spawned are culled or live: " << population[0];
  EXPECT_GT(cars[0], 0) << "ambient cars drive the demo roads: " << population[0];
  EXPECT_GE(cars[0], cars[2]) << "every car live at exit was counted as it came: " << population[0];
  for (const char* field : {" vehicle types held; spawn requests: characters ", " vehicles relocated"})
    EXPECT_NE(population[0].find(field), std::string::npos) << field << "\n" << population[0];
  EXPECT_EQ(lines_with(out, "zvk: ai: ").size(), 1u) << out;
  EXPECT_NE(out.find(" searches started, "), std::string::npos) << out;
  // The wave's squad rode in and got out; the soldiers reacted to the player.
  EXPECT_EQ(lines_with(out, "zvk: ai vehicle steps: ").size(), 1u) << out;
  EXPECT_EQ(lines_with(out, "zvk: ai reactions: ").size(), 1u) << out;
  const std::vector<std::string> pools = lines_with(out, "zvk: world pools: ");
  ASSERT_EQ(pools.size(), 1u) << out;
  EXPECT_EQ(pools[0].find("; not back: "), std::string::npos) << pools[0];
}

}  // namespace
