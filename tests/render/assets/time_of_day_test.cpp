/*
 * Checks time of day from XML text to the values handed to the renderer. Keys are read into tracks
 * of 48 half-hour slots, the gaps are filled around midnight, and a track is then sampled at a
 * clock hour. District settings are blended by where the camera stands in its grid cell, while a
 * global file supplies switches and orbitals. The clock, camera, districts and global settings are
 * shared state, so the world tests use a fixture that sets them up and clears them. Those tests
 * load the global file first, then the districts, then place the camera and update before reading
 * results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/calendar.h"
#include "app/gameplay.h"
#include "base/cfile.h"
#include "base/mempool_virtual.h"
#include "base/message.h"
#include "base/xml.h"
#include "game/render_wiring.h"
#include "render/assets/mesh_libraries.h"
#include "render/assets/time_of_day.h"
#include "render/assets/tod_world_hooks.h"
#include "render/scene/effect_hooks.h"
#include "render/scene/render_callbacks.h"
#include "tests/base/scratch_dir.h"
#include "world/districts.h"
#include "world/zone_grid.h"

namespace {

// Parses XML text into a pool of the test's own.
struct xml_text {
  // The parse is given this pool, so root may be used only while the xml_text object is alive.
  virtual_mempool pool;
  xml_node* root = nullptr;
  explicit xml_text(const std::string& text) {
    pool.create("tod test", 4u << 20);
    root = xml_parse_text(text.c_str(), &pool);
  }
};

// Times are passed as text so that a test can write hex or out-of-range keys. {"10", 1.0f} becomes
// a key with time 10 and value 1.000000.
std::string float_track(const char* name, const std::vector<std::pair<std::string, float>>& keys) {
  std::string s = std::string("<") + name + ">";
  for (auto& [time, value] : keys)
    s += "<key><time>" + time + "</time><value>" + std::to_string(value) + "</value></key>";
  return s + "</" + name + ">";
}

// Collects debug lines for one scope. The sink cannot capture, so it writes through the static
// lines pointer; two of these must not overlap, since the second redirects the first and either
// destructor removes the sink.
struct warnings_sink {
  static inline std::vector<std::string>* lines = nullptr;
  std::vector<std::string> captured;
  warnings_sink() {
    lines = &captured;
    debug_set_sink([](const char* line) { lines->push_back(line); });
  }
  ~warnings_sink() { debug_set_sink(nullptr); }
};

// Valid for scalar parameters only: tod_settings_scalar returns null for a colour, and the result
// is dereferenced unchecked.
float slot(const tod_settings& s, int param, int k) { return tod_settings_scalar(s, param)->value[k]; }

TEST(tod_track, fills_between_keys_around_midnight) {
  xml_text xml("<root>" + float_track("fog_ground", {{"10", 1.0f}, {"0x1e", 3.0f}}) +
               float_track("ldr_max", {{"7", 5.0f}}) + "</root>");
  ASSERT_NE(xml.root, nullptr);
  tod_settings s;
  tod_settings_read(xml.root, s, "dir/test.dtodx");
  EXPECT_STREQ(s.name, "test.dtodx");
  // The keys sit in slots 10 and 30 (0x1e). Going forward from 30 to 10 crosses midnight and takes
  // 48 - 30 + 10 = 28 slots, over which the value falls by 2. Slot 40 is 10 steps along, about
  // 2.29, and slot 0 is 18 steps along, about 1.71.
  struct {
    int param, slot;
    float expected;
  } cases[] = {
      {TOD_FOG_GROUND, 10, 1.0f},
      {TOD_FOG_GROUND, 20, 2.0f},
      {TOD_FOG_GROUND, 30, 3.0f},
      {TOD_FOG_GROUND, 40, 3.0f - 2.0f * 10.0f / 28.0f},
      {TOD_FOG_GROUND, 0, 3.0f - 2.0f * 18.0f / 28.0f},
      {TOD_LDR_MAX, 0, 5.0f},  // one key: every slot
      {TOD_LDR_MAX, 47, 5.0f},
      {TOD_FOG_DENSITY_NEW, 13, 0.007f},  // no keys: the default
  };
  for (auto& c : cases) EXPECT_NEAR(slot(s, c.param, c.slot), c.expected, 1e-5f) << c.param << " slot " << c.slot;
}

TEST(tod_track, samples_between_slots_and_across_midnight) {
  tod_track_float t;
  tod_track_reset(t, 0.0f);
  // Each slot holds its own index, so a sample shows its position directly: 5.25 h is slot 10.5.
  // At 23.75 h the position is 47.5, halfway from slot 47 to slot 0, giving 23.5 rather than 47.5.
  for (int k = 0; k < TOD_SLOTS; ++k) t.value[k] = static_cast<float>(k);
  EXPECT_FLOAT_EQ(tod_track_sample_float(t, 23.75f), (47.0f + 0.0f) / 2.0f);
  EXPECT_FLOAT_EQ(tod_track_sample_float(t, 5.25f), 10.5f);
  EXPECT_FLOAT_EQ(tod_track_sample_float(t, 24.0f), 0.0f);
  EXPECT_FLOAT_EQ(tod_track_sample_float(t, NAN), 0.0f);
}

TEST(tod_track, key_outside_the_day_is_skipped_with_a_warning) {
  warnings_sink sink;
  xml_text xml("<root>" + float_track("bloom_amount", {{"48", 9.0f}, {"-1", 9.0f}, {"4", 2.0f}}) + "</root>");
  tod_settings s;
  tod_settings_read(xml.root, s, "zz.dtodx");
  // The valid slots are 0 to 47, so 48 and -1 are dropped, and the one key left fills the whole
  // day.
  for (int k = 0; k < TOD_SLOTS; ++k) ASSERT_FLOAT_EQ(slot(s, TOD_BLOOM_AMOUNT, k), 2.0f);
  ASSERT_EQ(sink.captured.size(), 2u);
  EXPECT_NE(sink.captured[0].find("zz.dtodx"), std::string::npos);
  EXPECT_NE(sink.captured[0].find("bloom_amount"), std::string::npos);
}

// One key per case: its time and value text, and the slot it lands in (-1: skipped with a warning
// that names the file, the parameter, the line and the field).
TEST(tod_track, key_times_are_decimal_or_0x_and_bad_numbers_skip_the_key) {
  // "010" is ten, not octal eight. 4294967304 is 2^32 + 8 and -4294967288 is 8 - 2^32, so both
  // would pass as slot 8 if cut to 32 bits. Hex is accepted for times but not for values, and 1e39
  // is refused because it exceeds the float range while 1e38 fits.
  struct key_case {
    const char* time;
    const char* value;
    int slot;
    float expected;
  } cases[] = {
      {"08", "1.5", 8, 1.5f},      {"010", "1.5", 10, 1.5f}, {"0x0a", "1.5", 10, 1.5f},
      {" 12 ", "1.5", 12, 1.5f},   {"47", "-2", 47, -2.0f},  {"4294967304", "1", -1, 0},
      {"-4294967288", "1", -1, 0}, {"2.5", "1", -1, 0},      {"0x", "1", -1, 0},
      {"nine", "1", -1, 0},        {"", "1", -1, 0},         {"3", "nan", -1, 0},
      {"3", "inf", -1, 0},         {"3", "-inf", -1, 0},     {"3", "1e39", -1, 0},
      {"3", "0x10", -1, 0},        {"3", "1 2", -1, 0},      {"3", "1e38", 3, 1e38f},
  };
  for (const key_case& c : cases) {
    warnings_sink sink;
    xml_text xml(std::string("<root><opacity>\n<key><time>") + c.time + "</time><value>" + c.value +
                 "</value></key></opacity></root>");
    ASSERT_NE(xml.root, nullptr) << c.time;
    tod_track_float track;
    // The reset value 7 differs from every value in the cases, so a skipped key shows as an
    // untouched track.
    tod_track_reset(track, 7.0f);
    tod_read_float_keys(xml_find_child(xml.root, "opacity"), track, "sky.gtodx", "opacity");
    int keyed = -1;
    for (int k = 0; k < TOD_SLOTS; ++k)
      if (track.key[k]) keyed = k;
    EXPECT_EQ(keyed, c.slot) << c.time << " " << c.value;
    if (c.slot >= 0) {
      EXPECT_FLOAT_EQ(track.value[c.slot], c.expected) << c.time << " " << c.value;
      EXPECT_TRUE(sink.captured.empty()) << c.time << " " << c.value;
      continue;
    }
    EXPECT_FLOAT_EQ(track.value[0], 7.0f) << c.time << " " << c.value;
    ASSERT_EQ(sink.captured.size(), 1u) << c.time << " " << c.value;
    const std::string& line = sink.captured[0];
    // Among the refused cases, time "3" is used just where the value is the bad field. The
    // std::string makes this a comparison of text, not of pointers.
    const char* field = std::string(c.time) == "3" ? "<value>" : "<time>";
    for (const char* part : {"sky.gtodx", "opacity", "line 2", field})
      EXPECT_NE(line.find(part), std::string::npos) << line << " lacks " << part;
  }
}

TEST(tod_track, colour_keys_need_four_finite_numbers) {
  struct colour_case {
    const char* value;
    bool kept;
  } cases[] = {{"1 2 3 4", true}, {"1 2 3", false}, {"1 2 3 nan", false}, {"1 inf 3 4", false}, {"1 2 3 4 5", false}};
  for (const colour_case& c : cases) {
    warnings_sink sink;
    xml_text xml(std::string("<tint><key><time>5</time><value>") + c.value + "</value></key></tint>");
    tod_track_vec track;
    tod_track_reset(track, {9, 9, 9, 9});
    tod_read_color_keys(xml.root, track, "sky.gtodx", "tint");
    EXPECT_EQ(track.key[5], c.kept ? 1 : 0) << c.value;
    // The key is in slot 5 but slot 20 is read: a kept key spreads over the whole track, and a
    // refused one leaves the 9 from the reset.
    EXPECT_FLOAT_EQ(track.value[20].w, c.kept ? 4.0f : 9.0f) << c.value;
    EXPECT_EQ(sink.captured.size(), c.kept ? 0u : 1u) << c.value;
  }
}

TEST(tod_settings, colours_read_four_floats_and_names_match_without_case) {
  // The tag is in upper case and the four numbers are split by a space, a newline and a tab; all
  // of these must be accepted.
  xml_text xml("<root><FOG_COLOR><key><time>2</time><value>0.5 0.25\n1\t2</value></key></FOG_COLOR></root>");
  tod_settings s;
  tod_settings_read(xml.root, s, "a.dtodx");
  vector4 v = tod_settings_color(s, TOD_FOG_COLOR)->value[30];
  EXPECT_FLOAT_EQ(v.x, 0.5f);
  EXPECT_FLOAT_EQ(v.w, 2.0f);
  EXPECT_EQ(tod_param_find("Bloom_Slope_A"), TOD_BLOOM_SLOPE_A);
  EXPECT_FLOAT_EQ(tod_param_get(TOD_FOG_MATTE_SCALE).default_value.x, 100.0f);
  EXPECT_EQ(tod_settings_scalar(s, TOD_FOG_COLOR), nullptr);
}

TEST(tod_clock, sun_direction_and_night_factor) {
  // 13.5 and 1.5 are twelve hours apart: z changes sign while y stays the same and positive, so
  // the direction points upwards at night too.
  tod_clock_hours = 13.5f;
  vector3 d = tod_sun_direction(40.0f);
  EXPECT_NEAR(d.x, 0.0f, 1e-4f);
  EXPECT_NEAR(d.y, 0.884f, 1e-3f);
  EXPECT_NEAR(d.z, -0.468f, 1e-3f);
  tod_clock_hours = 1.5f;
  d = tod_sun_direction(40.0f);
  EXPECT_NEAR(d.y, 0.884f, 1e-3f);
  EXPECT_NEAR(d.z, 0.468f, 1e-3f);
  tod_clock_hours = 7.5f;  // sunrise along +x: the minimum height holds
  // m is the sine of 40 degrees, about 0.643. With a horizontal part of length 1 and the height
  // held at m, normalizing gives y = 0.643 / 1.189, about 0.541.
  float m = std::sin(40.0f * 0.017453f);
  EXPECT_NEAR(tod_sun_direction(40.0f).y, m / std::sqrt(1.0f + m * m), 1e-4f);
  struct {
    float hours, factor;
  } nights[] = {{3.0f, 1.0f}, {8.0f, 0.5f}, {12.0f, 0.0f}, {18.0f, 0.5f}, {23.0f, 1.0f}};
  for (auto& n : nights) EXPECT_FLOAT_EQ(tod_night_factor(n.hours), n.factor) << n.hours;
}

TEST(tod_clock, the_game_clock_reaches_the_hours_on_the_next_frame) {
  world_passes_clear();
  ASSERT_TRUE(tod_world_init());
  EXPECT_FLOAT_EQ(tod_clock_hours, 11.0f);
  ASSERT_TRUE(world_pass_add(WORLD_PASS_WORLD_UPDATE, "time of day", tod_update));
  clock_reset();
  // The clock is stopped so that the frame adds no time to 9:30. The hours change only when
  // gameplay_frame runs the registered tod_update pass, and 30 minutes become 0.5.
  clock_running = 0;
  ASSERT_TRUE(clock_set_time(9, 30));
  gameplay_frame();
  EXPECT_FLOAT_EQ(tod_clock_hours, 9.5f);
  world_passes_clear();
  clock_reset();
}

// Districts: "north" owns cell (8, 7), the default district every other cell.
struct tod_world_fixture : testing::Test {
  scratch_dir dir;
  static constexpr uint32_t DEFAULT = 0x100, NORTH = 0x200, MISSING = 0x300;

  void write(const char* name, const std::string& text) { std::ofstream(dir.path + name) << text; }
  void SetUp() override {
    cf_init(dir.path.c_str());
    ASSERT_TRUE(render_wiring_install());
    district_stand_in_clear();
    ASSERT_TRUE(district_stand_in_add(DEFAULT, "", true));
    ASSERT_TRUE(district_stand_in_add(NORTH, "North Side", false));
    ASSERT_TRUE(district_stand_in_add(MISSING, "Nowhere", false));
    district_stand_in_set_cell(8, 7, NORTH);
    ASSERT_TRUE(tod_world_init());
    // The camera view is global, so a position left by an earlier test is wiped here.
    tod_camera() = tod_camera_view{};
  }
  // Loaded districts are dropped before the global settings and the district table they were
  // loaded from, and the file system is shut down last.
  void TearDown() override {
    tod_world_unload();
    tod_global_clear();
    district_stand_in_clear();
    tod_world_hooks_reset();
    static_mesh_collision_hooks_install(nullptr);
    cf_shutdown();
  }
};

TEST_F(tod_world_fixture, districts_load_with_the_default_file_as_fallback) {
  write("default.dtodx", "<root>" + float_track("fog_ground", {{"0", 7.0f}}) + "</root>");
  write("city_North_Side.dtodx", "<root>" + float_track("fog_ground", {{"0", 1.0f}}) + "</root>");
  // The global file's name without its extension is the prefix of the district files, and spaces
  // in a district name become underscores: "city.xtbl" and "North Side" lead to
  // city_North_Side.dtodx.
  tod_load_global("city.xtbl");
  tod_world_load();
  // Only districts whose own file was read get a record; MISSING has none, so the lookup below
  // returns null.
  EXPECT_EQ(tod_district_count(), 2);
  ASSERT_NE(tod_district_find(DEFAULT), nullptr);
  EXPECT_STREQ(tod_district_find(DEFAULT)->settings.name, "default.dtodx");
  EXPECT_STREQ(tod_district_find(NORTH)->settings.name, "city_North_Side.dtodx");
  EXPECT_EQ(tod_district_find(MISSING), nullptr);
  EXPECT_FALSE(tod_load_district(0x999));  // not a district
}

TEST_F(tod_world_fixture, blend_weights_follow_the_cell_edges) {
  write("default.dtodx", "<root>" + float_track("fog_ground", {{"0", 0.0f}}) + "</root>");
  write("city_North_Side.dtodx", "<root>" + float_track("fog_ground", {{"0", 10.0f}}) + "</root>");
  tod_load_global("city");
  tod_world_load();
  bbox cell;
  zone_cell_box(8, 7, &cell);
  vector3 centre = (cell.min + cell.max) * 0.5f;

  tod_camera().position = centre;
  tod_blend_update();
  EXPECT_FLOAT_EQ(tod_blend().weight[0], 1.0f);
  EXPECT_FLOAT_EQ(tod_blended_scalar(TOD_FOG_GROUND), 10.0f);

  // Stopping 0.001 short of the edge keeps the camera inside cell (8, 7). North and the default
  // neighbour then weigh about half each, so the fog is 0.5 * 10 + 0.5 * 0 = 5.
  tod_camera().position = {cell.max.x - 0.001f, 0.0f, centre.z};  // the +x edge
  tod_blend_update();
  EXPECT_NEAR(tod_blend().weight[0], 0.5f, 1e-3f);
  EXPECT_NEAR(tod_blend().weight[1], 0.5f, 1e-3f);
  EXPECT_NEAR(tod_blend().weight[2] + tod_blend().weight[3], 0.0f, 1e-6f);
  EXPECT_NEAR(tod_blended_scalar(TOD_FOG_GROUND), 5.0f, 1e-2f);

  tod_camera().position = {cell.max.x - 0.001f, 0.0f, cell.max.z - 0.001f};  // the corner
  tod_blend_update();
  // At a corner four cells meet and share the weight equally; at the centre the camera's own cell
  // had all of it.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(tod_blend().weight[k], 0.25f, 1e-3f);

  tod_camera().position = {9000.0f, 0.0f, 0.0f};  // outside the grid
  tod_blend_update();
  EXPECT_FLOAT_EQ(tod_blend().weight[0], 1.0f);
  EXPECT_EQ(tod_blend().settings[0], &tod_district_find(DEFAULT)->settings);
}

TEST_F(tod_world_fixture, global_file_orbitals) {
  std::string orbitals;
  for (int i = 0; i < 20; ++i) orbitals += "<orbital><name>body" + std::to_string(i) + "</name></orbital>";
  write("big.gtodx", "<root><orbitals>" + orbitals + "</orbitals><fog_camera_follow>yes</fog_camera_follow></root>");
  tod_load_global("big");
  // Orbitals past the fifteenth are dropped in file order, so the last one kept is body14. One
  // without a map gets the name "missing".
  EXPECT_EQ(tod_orbital_count(), 15);
  EXPECT_TRUE(tod_global().fog_camera_follow);
  EXPECT_STREQ(tod_orbital_get(14)->name, "body14");
  EXPECT_STREQ(tod_orbital_get(0)->map_name, "missing");

  write("sky.gtodx",
        "<root><orbitals><orbital><orbit_time_offset>-1</orbit_time_offset><distance_off_plane>2</distance_off_plane>"
        "<scale><key><time>0</time><value>250</value></key></scale>"
        "<tint><key><time>0</time><value>1 0.5 0 2</value></key></tint>"
        "<opacity><key><time>0</time><value>0.25</value></key></opacity><alpha_blend>true</alpha_blend>"
        "</orbital><orbital><orbit_time_offset>12</orbit_time_offset></orbital><orbital/></orbitals>"
        "<horizon_mountain_enabled>0</horizon_mountain_enabled></root>");
  // A second load replaces the first completely: the orbital list shrinks to 3 and
  // fog_camera_follow, absent from this file, returns to false.
  tod_load_global("sky");
  ASSERT_EQ(tod_orbital_count(), 3);
  EXPECT_FALSE(tod_global().horizon_mountain_enabled);
  EXPECT_FALSE(tod_global().fog_camera_follow);
  // An offset of -1 at 0.5 h gives -0.5, which wraps round the day to 23.5.
  EXPECT_FLOAT_EQ(tod_orbital_hours(*tod_orbital_get(0), 0.5f), 23.5f);
  tod_clock_hours = 3.0f;
  tod_orbital_render r;
  ASSERT_TRUE(tod_orbital_params(0, &r));
  // The file gives scale in hundredths, so 250 becomes 2.5. The tint's fourth number multiplies
  // the other three, (1, 0.5, 0) * 2 = (2, 1, 0), and the opacity takes its place in w.
  EXPECT_FLOAT_EQ(r.scale, 2.5f);
  EXPECT_FLOAT_EQ(r.color.x, 2.0f);
  EXPECT_FLOAT_EQ(r.color.y, 1.0f);
  EXPECT_FLOAT_EQ(r.color.w, 0.25f);
  EXPECT_TRUE(r.alpha_blend);
  // A height beyond the pole is clamped: straight up, not NaN.
  EXPECT_NEAR(r.direction.y, 1.0f, 1e-5f);
  EXPECT_NEAR(r.direction.x, 0.0f, 1e-3f);
  // Orbital 1 runs 12 hours off orbital 2, which has no offset. At the same hour they are half an
  // orbit apart, so x and z are opposite.
  vector3 a = tod_orbital_direction(*tod_orbital_get(2), 3.0f);
  vector3 b = tod_orbital_direction(*tod_orbital_get(1), 3.0f);
  EXPECT_NEAR(a.x, -b.x, 1e-5f);
  EXPECT_NEAR(a.z, -b.z, 1e-5f);
  // Index 3 equals the count and is refused.
  EXPECT_FALSE(tod_orbital_params(3, &r));
  EXPECT_EQ(tod_orbital_effect(0), EFFECT_OBJECT_NONE);  // no effect named

  tod_load_global("absent");  // neither file: built-in switches, no orbitals
  EXPECT_EQ(tod_orbital_count(), 0);
  EXPECT_TRUE(tod_global().horizon_mountain_enabled);
}

TEST_F(tod_world_fixture, render_apply_hands_on_premultiplied_values) {
  // Only the default file exists and it keys one parameter, so the other expected numbers come
  // from built-in defaults.
  write("default.dtodx", "<root>" + float_track("tonemap_lum_range", {{"0", 5.0f}}) + "</root>");
  tod_load_global("city");
  tod_world_load();
  // The hour is written directly because no world update runs here; 18.0 is the evening point
  // where the night factor is 0.5.
  tod_clock_hours = 18.0f;
  tod_camera().position = {1.0f, 2.0f, 3.0f};
  tod_render_apply(nullptr);
  const tod_render_values& v = tod_render_values_get();
  EXPECT_FLOAT_EQ(v.ambient[0], 0.54f * 2.0f);
  EXPECT_FLOAT_EQ(v.back_ambient[2], 0.54f * 2.0f);
  EXPECT_FLOAT_EQ(v.fog_color.y, 0.75f);
  EXPECT_FLOAT_EQ(v.fog_density, 0.007f);
  EXPECT_FLOAT_EQ(v.hdr.lum_range, 5.0f);
  EXPECT_FLOAT_EQ(v.hdr.luminance_conversion.x, 0.2125f);
  EXPECT_FLOAT_EQ(v.hdr.luminance_conversion.w, 3.0f);
  EXPECT_FLOAT_EQ(v.hdr.bloom_curve[1], -0.01f);
  EXPECT_FLOAT_EQ(night_factor, 0.5f);
  EXPECT_FLOAT_EQ(tod_sun_light().color.x, 7.0f);
  // The camera stands at y = 2, so its light sits 1.5 above it.
  EXPECT_FLOAT_EQ(tod_camera_light().position.y, 3.5f);
  vector3 light{v.particle_lighting[8], v.particle_lighting[9], v.particle_lighting[10]};
  EXPECT_NEAR(vector3_length(light), 1.0f, 1e-5f);
  EXPECT_GT(light.y, 0.7f);
}

TEST(render_callbacks, run_in_order_once_round_and_skip_disabled) {
  // The callbacks are not taken off the list here, so they and the data they point to are static
  // and outlive the test. It also lets record use calls without a capture and so convert to a
  // plain function pointer.
  static std::vector<int> calls;
  static int ids[3] = {1, 2, 3};
  static bool off = false;
  auto record = [](void* d) { calls.push_back(*static_cast<int*>(d)); };
  static game_render_callback a{record, &ids[0]}, b{record, &ids[1], &off}, c{record, &ids[2]};
  ASSERT_TRUE(game_prerender_callback_add(&a));
  ASSERT_TRUE(game_prerender_callback_add(&b));
  ASSERT_TRUE(game_prerender_callback_add(&c));
  // Adding the same callback again is refused, so the count stays at 3. In the run, b is passed
  // over because its flag reads false, while a and c have no flag and are called.
  EXPECT_FALSE(game_prerender_callback_add(&c));
  EXPECT_EQ(game_prerender_callbacks().count, 3);
  render_callback_list_run(game_prerender_callbacks());
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

}  // namespace
