// The foley settings table: its values, its capped lists, the far variants against the foley
// table, and a value that does not parse.

#include <cmath>
#include <cstring>
#include <string>

#include "base/xtbl.h"
#include "tests/audio/audiolib_fixture.h"

namespace {

// `count` copies of `element` with "%d" replaced by the copy's number.
std::string repeated(const char* element, int count) {
  // Returns an empty string for a count of 0 or less.
  std::string out;
  char text[256];
  for (int i = 0; i < count; ++i) {
    // The number is passed twice so that an element may hold one or two "%d"; with one, the second
    // argument is ignored, and with two, both get the same number. A copy longer than 255
    // characters would be cut off.
    snprintf(text, sizeof text, element, i, i);
    out += text;
  }
  return out;
}

// Wraps the body in the root and table elements the reader starts from, reads it for one pass and
// closes the tree, so what the tests look at afterwards has to live in the library and not in the
// tree. Pass 1 is used here for global_settings and pass 2 for FarVariants; 0 means the read went
// through and -1 that it was refused.
int read_text(const std::string& body, int pass) {
  xml_node* table = xtbl_open_text(("<root><Table>" + body + "</Table></root>").c_str());
  // An EXPECT and not an ASSERT, because a fatal googletest assertion returns without a value and
  // so can't stand in a function that returns int.
  EXPECT_NE(table, nullptr);
  const int read = foley_settings_read_table(table, "foley_settings.xtbl", pass);
  xtbl_close(table);
  return read;
}

}  // namespace

TEST_F(audiolib_test, foley_settings_values_and_capped_lists) {
  // The three lists are longer than their caps, so the counts checked below are the caps and not
  // the number of entries in the text.
  const std::string body =
      "<global_settings><general_settings><speed_of_sound>340</speed_of_sound><Duck_volume>0.25</Duck_volume>"
      "<Duck_fade_time>800</Duck_fade_time></general_settings><ListenerAngles><FrontAngle>90</FrontAngle>"
      "</ListenerAngles><Min_Max_Distances><Entries>" +
      repeated("<Min_Max><Min_Distance>%d</Min_Distance><Max_Dist_Ext>%d</Max_Dist_Ext></Min_Max>", 205) +
      "</Entries></Min_Max_Distances><DoNotDuck><DoNotDuckTheseFoleys>" + repeated("<Foley>quiet_%d</Foley>", 105) +
      "</DoNotDuckTheseFoleys></DoNotDuck><SatelliteMode><SatelliteDistance>12</SatelliteDistance>"
      "<SatelliteModeFoleys>" +
      repeated("<Foley>sat_%d</Foley>", 35) + "</SatelliteModeFoleys></SatelliteMode></global_settings>";
  ASSERT_EQ(read_text(body, 1), 0) << thread_scratch_text();
  const audiolib_foley_settings& s = audiolib_foley_settings_get();
  EXPECT_FLOAT_EQ(s.speed_of_sound, 340.0f);
  EXPECT_FLOAT_EQ(s.duck_volume, 0.25f);
  EXPECT_EQ(s.duck_fade_ms, 800);
  EXPECT_FLOAT_EQ(s.default_volume, 0.8f) << "an absent key keeps its default";
  // The table gives degrees and the setting holds radians: 90 becomes pi / 2.
  EXPECT_NEAR(s.front_angle, 3.14159265 / 2, 1e-6);
  EXPECT_EQ(s.distance_class_count, AUDIOLIB_DISTANCE_CLASSES);
  EXPECT_FLOAT_EQ(s.distances[199].min_distance, 199.0f);
  // The entries carry no Max_Distance, so this one stays at 100; their Max_Dist_Ext goes to
  // alternate_max instead, as entry 7 shows.
  EXPECT_FLOAT_EQ(s.distances[199].max_distance, 100.0f);
  EXPECT_FLOAT_EQ(s.distances[7].alternate_max, 7.0f);
  EXPECT_EQ(s.no_duck_count, AUDIOLIB_NO_DUCK_FOLEYS);
  EXPECT_EQ(s.satellite_count, AUDIOLIB_SATELLITE_FOLEYS);
  // SatelliteDistance is what fills the listener's height offset.
  EXPECT_FLOAT_EQ(s.listener_height_offset, 12.0f);
  // The lists mark the foleys of their names when the foley table is read.
  const audiolib_foley_record* quiet = audiolib_foley_get(add_foley("quiet_99"));
  // The numbers start at 0, so quiet_99 is the hundredth name and the last one kept, while
  // quiet_100 is the first one dropped.
  const audiolib_foley_record* loud = audiolib_foley_get(add_foley("quiet_100"));
  const audiolib_foley_record* sat = audiolib_foley_get(add_foley("sat_29"));
  ASSERT_TRUE(quiet && loud && sat);
  EXPECT_TRUE(quiet->flags2 & FOLEY_NO_DUCK);
  EXPECT_FALSE(loud->flags2 & FOLEY_NO_DUCK) << "past the list's 100";
  EXPECT_TRUE(sat->flags2 & FOLEY_LISTENER_HEIGHT);
  EXPECT_EQ(foley_settings_read("no_such_settings.xtbl", 1), 0) << "a missing file keeps the values";
}

// Unlike the lists of pass 1, which mark foleys added after the read, the variants are matched
// against foleys that exist already, so both are added before the table is read.
TEST_F(audiolib_test, far_variants_take_a_slot_each_and_mark_their_near_foley) {
  const foley_id near = add_foley("gun");
  const foley_id far = add_foley("gun_far");
  const std::string body =
      "<FarVariants><Foleys>"
      "<NearFarVariants><NearFoley>nothing</NearFoley><FarFoley>gun_far</FarFoley></NearFarVariants>"
      "<NearFarVariants><NearFoley>gun</NearFoley><FarFoley>gun_far</FarFoley></NearFarVariants>" +
      repeated("<NearFarVariants><NearFoley>n%d</NearFoley><FarFoley>f%d</FarFoley></NearFarVariants>", 260) +
      "</Foleys></FarVariants>";
  ASSERT_EQ(read_text(body, 2), 0) << thread_scratch_text();
  // Just one entry names two known foleys, yet the count reaches the cap: entries that match
  // nothing use up slots too, and the rest of the 262 are dropped without failing the read.
  EXPECT_EQ(audiolib_far_variant_count(), AUDIOLIB_FAR_VARIANTS);
  EXPECT_EQ(audiolib_far_variant_at(0)->near_id, -1) << "an unknown name takes its slot";
  EXPECT_EQ(audiolib_far_variant_at(1)->far_id, far);
  // Slot 0 names the same far foley, but its near id is -1, so the look-up by near foley finds the
  // pair in slot 1.
  EXPECT_EQ(audiolib_far_variant_of(near), far);
  EXPECT_TRUE(audiolib_foley_get(near)->flags2 & FOLEY_HAS_FAR_VARIANT);
  EXPECT_FALSE(audiolib_foley_get(far)->flags2 & FOLEY_HAS_FAR_VARIANT);
  foley_info info;
  ASSERT_EQ(audiolib_foley_get_info(near, &info), 0);
  EXPECT_EQ(info.far_variant, far);
}

TEST_F(audiolib_test, a_foley_settings_value_that_does_not_parse_refuses_the_table) {
  struct bad_case {
    const char* body;
    int pass;
    const char* element;
    const char* key;
  };
  // Three cases hold text where a number belongs; the last leaves out FarFoley altogether, which
  // is refused in the same way.
  const bad_case cases[] = {
      {"<global_settings><general_settings><speed_of_sound>fast</speed_of_sound></general_settings>"
       "</global_settings>",
       1, "general_settings", "speed_of_sound"},
      {"<global_settings><Occlusion><max_occlusions>many</max_occlusions></Occlusion></global_settings>", 1,
       "Occlusion", "max_occlusions"},
      {"<global_settings><Min_Max_Distances><Entries><Min_Max><Max_Distance>x</Max_Distance></Min_Max></Entries>"
       "</Min_Max_Distances></global_settings>",
       1, "Min_Max", "Max_Distance"},
      {"<FarVariants><Foleys><NearFarVariants><NearFoley>gun</NearFoley></NearFarVariants></Foleys></FarVariants>", 2,
       "NearFarVariants", "FarFoley"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.key);
    // Puts the defaults back, so that the speed of sound compared below can't come from an earlier
    // case.
    audiolib_foley_settings_reset();
    EXPECT_EQ(read_text(c.body, c.pass), -1);
    // Copied at once, since the scratch text is shared by the thread and later calls may overwrite
    // it.
    const std::string message = thread_scratch_text();
    EXPECT_NE(message.find("foley_settings.xtbl"), std::string::npos) << message;
    EXPECT_NE(message.find(c.element), std::string::npos) << message;
    EXPECT_NE(message.find(c.key), std::string::npos) << message;
    EXPECT_FLOAT_EQ(audiolib_foley_settings_get().speed_of_sound, 343.5f) << "nothing is taken";
    // read_text has closed its own tree, so the check gets a new one. It takes no pass, and one
    // call has to refuse the faults of either.
    xml_node* table = xtbl_open_text((std::string("<root><Table>") + c.body + "</Table></root>").c_str());
    EXPECT_FALSE(foley_settings_check(table, "foley_settings.xtbl"));
    xtbl_close(table);
  }
}
