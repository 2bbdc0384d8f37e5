// The particle engine's curves, the clerp mapping, the game variable table and the expressions
// that set emitter curves.
#include "effects/vfx/vfx_curves.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/hash.h"
#include "base/message.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/expressions.h"

namespace {

// Little-endian keys from floats (the machine is little-endian, as the files are).
std::vector<uint8_t> keys_of(const std::vector<float>& floats) {
  // Four bytes per float, copied bit for bit. A vfx_curve keeps only a pointer into this vector,
  // so the tests hold the result in a local that outlives the curve.
  std::vector<uint8_t> bytes(floats.size() * 4);
  memcpy(bytes.data(), floats.data(), bytes.size());
  return bytes;
}

TEST(vfx_curves, a_keyed_curve_interpolates_between_its_keys_and_holds_its_ends) {
  // Read as (time, value) pairs this is 1 at time 0 and 3 at time 2. At t = 0.5 the curve is a
  // quarter of the way, 1 + 0.25 x 2 = 1.5; at t = 5 it holds the last value, 3.
  const std::vector<uint8_t> keys = keys_of({0, 1, 2, 3});
  const vfx_curve curve{2, keys.data()};
  const struct { float t, value; } cases[] = {{1.0f, 2.0f}, {5.0f, 3.0f}, {0.0f, 1.0f}, {2.0f, 3.0f}, {0.5f, 1.5f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(curve_evaluate(curve, c.t), c.value) << c.t;
  // The same bytes with a count of 1: the second key is out of bounds for the curve, so t = 7
  // still gives the first key's 1.
  EXPECT_FLOAT_EQ(curve_evaluate(vfx_curve{1, keys.data()}, 7.0f), 1.0f) << "one key is constant";
  // A curve without keys has nothing to read and evaluates to 0.
  EXPECT_FLOAT_EQ(curve_evaluate(vfx_curve{}, 1.0f), 0.0f);
}

TEST(vfx_curves, a_sampled_curve_spreads_its_keys_over_the_effect) {
  // Five three-float keys, the stored time ignored.
  std::vector<float> floats;
  // Each key is four floats: a time, then x = k, y = 10k and z = 0. The time of 99 is the same in
  // each key, so a lookup that used it could not tell the keys apart.
  for (int k = 0; k < 5; ++k) floats.insert(floats.end(), {99.0f, float(k), float(k * 10), 0.0f});
  const std::vector<uint8_t> keys = keys_of(floats);
  const vfx_curve curve{5, keys.data()};
  // Five keys leave four gaps, so 0.5 x 4 = 2 lands on key 2, whose y is 20. The comparison is
  // exact because no blending error is allowed on a key. Below, 0.125 x 4 = 0.5 lies halfway
  // between x = 0 and x = 1.
  EXPECT_EQ(vfx_sampled_vector(curve, 0.5f).y, 20.0f) << "the middle key exactly";
  EXPECT_FLOAT_EQ(vfx_sampled_vector(curve, 0.125f).x, 0.5f);
  EXPECT_EQ(vfx_sampled_vector(curve, 2.0f).x, 4.0f) << "past the end: the last key";
  EXPECT_EQ(vfx_sampled_vector(curve, -1.0f).x, 0.0f) << "before the start: the first key";
  // Sixteen floats for two keys: a colour key takes eight floats, twice the stride of a vector
  // key. Halfway between the two the green is 0.5.
  const std::vector<uint8_t> colour = keys_of({0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0});
  EXPECT_FLOAT_EQ(vfx_sampled_colour(vfx_curve{2, colour.data()}, 0.5f).g, 0.5f);
}

TEST(vfx_curves, clerp_clamps_to_its_range_in_either_order) {
  // The arguments are the value, the two input ends and the two output ends. 5 is half of 0 to 10,
  // hence 0.5; values outside the input range stop at the nearer output end.
  EXPECT_FLOAT_EQ(vfx_clerp(5.0f, 0.0f, 10.0f, 0.0f, 1.0f), 0.5f);
  EXPECT_FLOAT_EQ(vfx_clerp(-3.0f, 0.0f, 10.0f, 0.0f, 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(vfx_clerp(12.0f, 0.0f, 10.0f, 0.0f, 1.0f), 1.0f);
  // With the input running from 10 down to 0, the value 10 is the start and gives 4. Then 2.5 is
  // (2.5 - 10) / (0 - 10) = 0.75 of the way, so 4 + 0.75 x 4 = 7.
  EXPECT_FLOAT_EQ(vfx_clerp(10.0f, 10.0f, 0.0f, 4.0f, 8.0f), 4.0f) << "a reversed range";
  EXPECT_FLOAT_EQ(vfx_clerp(2.5f, 10.0f, 0.0f, 4.0f, 8.0f), 7.0f);
  // Equal input ends would make the fraction a division by zero; the result is the first output
  // end, even for a value above both.
  EXPECT_FLOAT_EQ(vfx_clerp(3.0f, 2.0f, 2.0f, 4.0f, 8.0f), 4.0f) << "an empty range";
  float out[4];
  const float lo[4] = {0, 0, 0, 0}, hi[4] = {1, 2, 3, 4};
  // One fraction, 0.5, is applied to four separate output ranges; the last is 0 to 4 and gives 2.
  vfx_clerp4(out, 5.0f, 0.0f, 10.0f, lo, hi);
  EXPECT_FLOAT_EQ(out[3], 2.0f);
}

TEST(vfx_curves, the_variable_table_refuses_the_101st_name_without_running_past_its_values) {
  // The table is shared by the whole program, and the loop below expects indices from 0 upwards,
  // so it must start empty.
  vfx_variables_reset();
  for (int i = 0; i < VFX_VARIABLES_MAX; ++i) ASSERT_EQ(vfx_variable_index(0x1000u + uint32_t(i)), i);
  EXPECT_EQ(vfx_variable_index(0x1000u + 7u), 7) << "a known name keeps its index";
  // Emptied first so that the text found below can only come from the refused name.
  msg_clear();
  EXPECT_EQ(vfx_variable_index(0x9999u), -1);
  EXPECT_NE(std::string(thread_message_buffer()).find("all 100 game variables are taken"), std::string::npos)
      << thread_message_buffer();
  EXPECT_EQ(vfx_variables_used(), VFX_VARIABLES_MAX);
  // -1 is what a refused name returns, so a caller may pass it straight on; a set outside 0 to 99
  // is ignored, and a read just past the end gives 0.
  vfx_variable_set(-1, 5.0f);
  vfx_variable_set(VFX_VARIABLES_MAX, 5.0f);
  EXPECT_EQ(vfx_variable_value(VFX_VARIABLES_MAX), 0.0f);
  vfx_variables_reset();
}

TEST(vfx_curves, expressions_are_found_by_name_and_set_curves_in_the_emitter_only) {
  EXPECT_EQ(vfx_expression_count(), 40);
  vfx_variables_reset();
  const int32_t heat = vfx_variable_index(name_crc("heat"));
  vfx_variable_set(heat, 5.0f);
  // Input 0 takes its number from the variable; the other four give theirs in value[0]. In order
  // they are the value, the input ends and the output ends: 5 in 0 to 10 maps to 50 in 0 to 100.
  vfx_expression_input in[5];
  in[0].kind = VFX_INPUT_GAME_VARIABLE;
  in[0].variable = heat;
  in[1].value[0] = 0.0f;
  in[2].value[0] = 10.0f;
  in[3].value[0] = 0.0f;
  in[4].value[0] = 100.0f;
  const std::vector<uint8_t> file_keys = keys_of({0, 10, 1, 20});
  vfx_particle_system_emitter_point emitter;
  // The emitter starts on the file's own keys, a rate of 10 rising to 20, so any change made by
  // the expression shows.
  emitter.curves[VFX_CURVE_EMISSION_RATE] = {2, file_keys.data()};
  vfx_expression_find(name_crc("clerp_emission_rate"))(&emitter, in, 5);
  // The expression swaps the two-key curve for a single constant key, so 50 holds at whatever time
  // is asked. That key has storage of its own, which is why the file's keys stay as they were.
  EXPECT_EQ(emitter.curves[VFX_CURVE_EMISSION_RATE].count, 1);
  EXPECT_FLOAT_EQ(curve_evaluate(emitter.curves[VFX_CURVE_EMISSION_RATE], 0.7f), 50.0f);
  EXPECT_EQ(file_keys, keys_of({0, 10, 1, 20})) << "the file's keys are not written";
  // The scale curve is a sampled vector; only y takes the 50, and x keeps the emitter's default of
  // 1.
  vfx_expression_find(name_crc("clerp_scale_y"))(&emitter, in, 5);
  EXPECT_FLOAT_EQ(vfx_sampled_vector(emitter.curves[VFX_CURVE_SCALE], 0.0f).y, 50.0f);
  EXPECT_FLOAT_EQ(vfx_sampled_vector(emitter.curves[VFX_CURVE_SCALE], 0.0f).x, 1.0f);
  vfx_expression_find(name_crc("clerp_opacity_scale"))(&emitter, in, 3);
  EXPECT_FLOAT_EQ(emitter.opacity_scale, 1.0f) << "too few inputs change nothing";
  // An unknown name gives a null pointer, so the result must be tested before the call unless the
  // name is known to be registered.
  EXPECT_EQ(vfx_expression_find(name_crc("clerp_nothing")), nullptr);
  vfx_variables_reset();
}

TEST(vfx_curves, the_forty_parameters_get_setters_unless_their_checksum_is_taken_or_the_table_is_full) {
  const char* const names[] = {"clerp_additive_color_start",
                               "clerp_scale_color_start",
                               "clerp_additive_color_mid_A",
                               "clerp_scale_color_mid_A",
                               "clerp_additive_color_mid_B",
                               "clerp_scale_color_mid_B",
                               "clerp_additive_color_end",
                               "clerp_scale_color_end",
                               "clerp_opacity_scale",
                               "clerp_opacity_start",
                               "clerp_opacity_mid_A",
                               "clerp_opacity_mid_B",
                               "clerp_opacity_end",
                               "clerp_additive_lifetime",
                               "clerp_scale_lifetime",
                               "clerp_additive_speed",
                               "clerp_scale_speed",
                               "clerp_emission_rate",
                               "clerp_emission_rate_scale",
                               "clerp_size_scale",
                               "clerp_additive_size_start",
                               "clerp_scale_size_start",
                               "clerp_additive_size_mida",
                               "clerp_scale_size_mida",
                               "clerp_additive_size_midb",
                               "clerp_scale_size_midb",
                               "clerp_additive_size_end",
                               "clerp_scale_size_end",
                               "clerp_additive_angular_speed_start",
                               "clerp_scale_angular_speed_start",
                               "clerp_additive_angular_speed_end",
                               "clerp_scale_angular_speed_end",
                               "clerp_scale",
                               "clerp_scale_x",
                               "clerp_scale_y",
                               "clerp_scale_z",
                               "clerp_weight_start",
                               "clerp_weight_end",
                               "clerp_weight_scale",
                               "clerp_texture_anim_rate"};
  // Ties the list to the count of 40 expected below, so a name added or lost here stops the build.
  static_assert(std::size(names) == 40);
  for (const char* name : names) EXPECT_NE(vfx_expression_find(name_crc(name, 0)), nullptr) << name;

  // A table of its own, apart from the shared one searched above, so that registration can be
  // counted from empty.
  auto fresh = std::make_unique<vfx_expression_table>();
  EXPECT_EQ(vfx_expressions_register(fresh.get()), 40);

  // A checksum already present keeps its entry and gets no setter.
  const vfx_expression_fn other = [](vfx_particle_system_emitter*, const vfx_expression_input*, int32_t) {};
  // The name is occupied before registration, so one of the 40 setters is skipped and 39 are
  // counted.
  auto taken = std::make_unique<vfx_expression_table>();
  ASSERT_NE(taken->insert(name_crc("clerp_scale_y", 0), other), vfx_expression_table::NONE);
  EXPECT_EQ(vfx_expressions_register(taken.get()), 39);
  EXPECT_EQ(*taken->find(name_crc("clerp_scale_y", 0)), other);

  // A full table takes none.
  auto full = std::make_unique<vfx_expression_table>();
  // 7919 is odd, so its 32-bit multiples differ for different keys; each insert brings a new key
  // and the loop ends once the table is full.
  for (uint32_t key = 1; !full->full(); ++key) full->insert(key * 7919u, other);
  EXPECT_EQ(vfx_expressions_register(full.get()), 0);
  EXPECT_EQ(full->find(name_crc("clerp_scale", 0)), nullptr);
}

TEST(vfx_curves, clerp_scale_y_drives_only_the_emitters_y_scale) {
  // The input low end, in[1], is left at its default and acts as 0: 1 in 0 to 1 then maps to the
  // top of 2 to 3, which is 3.
  vfx_expression_input in[5];
  in[0].value[0] = 1.0f;
  in[2].value[0] = 1.0f;
  in[3].value[0] = 2.0f;
  in[4].value[0] = 3.0f;
  vfx_particle_system_emitter_point emitter;
  // Taken before the setter runs, so x and z are compared with whatever the emitter starts with
  // and not with fixed numbers.
  const vector3 before = vfx_sampled_vector(emitter.curves[VFX_CURVE_SCALE], 0.0f);
  vfx_expression_find(name_crc("clerp_scale_y", 0))(&emitter, in, 5);
  const vector3 after = vfx_sampled_vector(emitter.curves[VFX_CURVE_SCALE], 0.0f);
  EXPECT_FLOAT_EQ(after.y, 3.0f);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.z, before.z);
}

}  // namespace
