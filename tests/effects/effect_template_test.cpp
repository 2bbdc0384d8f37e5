// Effect template files: what the writer puts in, the loader gives back for every version; damaged
// files are refused with their first fault and leave nothing allocated; unknown classes and
// expressions are skipped; the template pool and table.
#include "effects/vfx/effect_template.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/message.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/expressions.h"
#include "effects/vfx/filter_classes.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "tests/base/scratch_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/effect_writer.h"

namespace {

// Overwrites four bytes in place, lowest byte first, so 0x100000 is stored as 00 00 10 00. The
// vector does not grow; at + 4 must lie within it.
void put_le32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
}
// The top byte is widened to uint32_t before the shift, since a value of 128 or more shifted by 24
// would not fit an int. The signed result lets FF FF FF FF read as -1.
int32_t get_le32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24);
}

// One of everything, with values that differ from every default.
effect_desc full_desc(int32_t version) {
  effect_desc d;
  d.version = version;
  d.duration = 3.5f;
  effect_desc_emitter e;
  e.name = "flamen";  // reads back as "flamea"
  // Emitter values are set by name and passed as doubles, ids too; a double holds any 32-bit id
  // exactly.
  effect_emitter_set(&e, "class_id", {double(VFX_EMITTER_SPHERE_ID)});
  e.shape = {2.5f};
  e.material.shader = "rl_particle_additive";
  e.material.textures.push_back({"diffuse_map", "vfx_fire.tga"});
  e.material.params.push_back({"tint", {1.0f, 0.5f, 0.25f, 1.0f}});
  e.material.pixel_params = {0};
  effect_emitter_set(&e, "lifetime", {1.25});
  effect_emitter_set(&e, "spread", {0.5, 0.75});
  effect_emitter_set(&e, "max_particles", {64});
  effect_emitter_set(&e, "render_type", {3});
  effect_emitter_set(&e, "render_param", {0.5});
  effect_emitter_set(&e, "render_colour_a", {0.1, 0.2, 0.3});
  effect_emitter_set(&e, "render_colour_b", {0.4, 0.5, 0.6});
  effect_emitter_set(&e, "last_param", {0.25});
  effect_emitter_set(&e, "render_options", {1, 0, 1, 0});
  effect_emitter_set(&e, "weight_birth", {1.5});
  // Keys are flat lists of a time followed by its value: 40 at time 0 and 10 at time 1. Scale is a
  // vector curve, so its single key is a time and three components.
  e.curves[VFX_CURVE_EMISSION_RATE].values = {0, 40, 1, 10};
  e.curves[VFX_CURVE_TEXTURE_ANIM_RATE].values = {0, 12};
  e.curves[VFX_CURVE_SCALE].values = {0, 2, 3, 4};
  e.curves[VFX_CURVE_HEIGHT_START + 9].values = {0, 7};
  e.matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  d.emitters.push_back(e);
  effect_desc_emitter child;
  child.name = "smoke";
  d.emitters.push_back(child);
  // Children are indices into the description's emitter list, here 1 for "smoke". The list is set
  // on d.emitters[0] because push_back stored a copy, and changing e now would have no effect.
  d.emitters[0].children = {1};
  effect_desc_filter f;
  f.name = "breeze";
  f.class_id = VFX_FILTER_WIND_ID;
  f.emitters = {0, 1};
  f.position.values = {0, 1, 2, 3};
  // The third property is left empty on purpose, to show that a gap keeps its place and the fourth
  // is still read as the fourth.
  f.properties = {{{0, 5}}, {{0, 0.1f, 1, 0.2f}}, {}, {{0, 9}}};
  d.filters.push_back(f);
  effect_desc_light l;
  l.name = "glow light";
  l.type = 2;
  l.intensity.values = {0, 4, 1, 0};
  l.radius = 6.0f;
  l.cone[0] = 0.3f;
  d.lights.push_back(l);
  effect_desc_corona c;
  c.name = "flare";
  c.value = 9;
  c.options[1] = 1;
  c.curves[1].values = {0, 1, 2, 3};
  c.curves[10].values = {0, 5};
  d.coronas.push_back(c);
  effect_desc_mesh m;
  m.flags = 6;
  m.data = {1, 2, 3, 4, 5, 6, 7, 8};
  m.packfile = "debris.cpf_pc";
  m.debris_row = 3;
  m.opacity.values = {0, 1, 1, 0};
  d.meshes.push_back(m);
  effect_desc_expression x;
  x.name = "clerp_opacity_scale";
  x.emitter = 0;
  // Five inputs: the game variable, then the constants 0, 10, 0 and 1. They map a speed of 0 to 10
  // onto an opacity of 0 to 1, which the test that drives the expression relies on.
  x.inputs.push_back({"vehicle_speed"});
  for (float v : {0.0f, 10.0f, 0.0f, 1.0f}) {
    effect_desc_input in;
    in.value[0] = v;
    x.inputs.push_back(in);
  }
  d.expressions.push_back(x);
  return d;
}

class effect_template_test : public testing::Test {
 protected:
  // Runs before the members are destroyed, so the templates go while the file bytes in files_
  // still exist.
  void TearDown() override {
    for (vfx_effect_template* t : loaded_) effect_template_release(t);
  }
  // Keeps its own copy of the bytes for the fixture's lifetime, as the loader is given a bare
  // pointer. Growing files_ moves the inner vectors, and a move keeps their buffers, so earlier
  // pointers stay valid. A refused load returns null and is not listed for release.
  vfx_effect_template* load(const std::vector<uint8_t>& bytes, const char* name = "test.cefct_pc") {
    files_.push_back(bytes);
    vfx_effect_template* t = effect_template_load(name, files_.back().data(), files_.back().size(), nullptr, 0);
    if (t) loaded_.push_back(t);
    return t;
  }
  // Tests that release early must come through here: the template also leaves loaded_, or TearDown
  // would release it a second time.
  void release(vfx_effect_template* t) {
    effect_template_release(t);
    std::erase(loaded_, t);
  }
  std::vector<std::vector<uint8_t>> files_;
  std::vector<vfx_effect_template*> loaded_;
};

TEST_F(effect_template_test, every_version_gives_back_what_was_written) {
  files_.reserve(16);
  // The same description is written in each version from 21, the oldest tried here (the damage
  // test has 20 refused), to 26. Values that an older format does not hold must come back as
  // defaults, hence the checks that depend on version.
  for (int32_t version = 21; version <= 26; ++version) {
    SCOPED_TRACE(version);
    vfx_effect_template* t = load(effect_file_write(full_desc(version)));
    ASSERT_NE(t, nullptr) << thread_message_buffer();
    EXPECT_EQ(t->debug_tag, VFX_TEMPLATE_TAG);
    EXPECT_TRUE(t->loaded);
    EXPECT_EQ(t->version, version);
    EXPECT_FLOAT_EQ(t->duration, 3.5f);
    ASSERT_EQ(t->emitters.size(), 2u);
    const vfx_emitter_record& r = t->emitters[0];
    EXPECT_STREQ(r.name, "flamea") << "a trailing n reads as a";
    EXPECT_STREQ(t->emitters[1].name, "smoke");
    EXPECT_EQ(r.class_id, VFX_EMITTER_SPHERE_ID);
    ASSERT_NE(r.object, nullptr);
    // The record holds its emitter through the base class. The cast is right only because the
    // class id checked above is the sphere's.
    const auto* sphere = static_cast<const vfx_particle_system_emitter_sphere*>(r.object);
    EXPECT_FLOAT_EQ(sphere->radius, 2.5f);
    EXPECT_FLOAT_EQ(sphere->lifetime, 1.25f);
    EXPECT_FLOAT_EQ(sphere->spread_a, 0.5f);
    EXPECT_FLOAT_EQ(sphere->spread_b, 0.75f);
    EXPECT_EQ(sphere->max_particles, 64);
    EXPECT_EQ(sphere->render_type, 3);
    EXPECT_FLOAT_EQ(sphere->weight_birth, 1.5f);
    EXPECT_FLOAT_EQ(sphere->effect_duration, 3.5f);
    EXPECT_TRUE(sphere->has_matrix);
    ASSERT_EQ(sphere->children.size(), 1u);
    // The child index 1 in the file has become a pointer to the second emitter's object, so
    // children are linked after the objects they name are built.
    EXPECT_EQ(sphere->children[0], t->emitters[1].object);
    EXPECT_EQ(sphere->curves[VFX_CURVE_EMISSION_RATE].count, 2);
    // Halfway between 40 at time 0 and 10 at time 1 lies 25, so the keys are blended linearly.
    EXPECT_FLOAT_EQ(curve_evaluate(sphere->curves[VFX_CURVE_EMISSION_RATE], 0.5f), 25.0f);
    EXPECT_FLOAT_EQ(curve_evaluate(sphere->curves[VFX_CURVE_TEXTURE_ANIM_RATE], 0.0f), 12.0f);
    EXPECT_FLOAT_EQ(curve_evaluate(sphere->curves[VFX_CURVE_HEIGHT_START + 9], 0.0f), 7.0f);
    EXPECT_FLOAT_EQ(vfx_sampled_vector(sphere->curves[VFX_CURVE_SCALE], 0.0f).z, 4.0f);
    EXPECT_EQ(sphere->curves[VFX_CURVE_SPEED].count, 1) << "an unwritten slot keeps its one-key default";
    ASSERT_EQ(r.material.textures.size(), 1u);
    EXPECT_EQ(r.material.textures[0].sampler_checksum, name_crc("diffuse_map"));
    // Textures refer to the template's string list by index and to their sampler by the checksum
    // of its name; the sampler name itself is not compared.
    EXPECT_STREQ(t->strings[size_t(r.material.textures[0].string_index)], "vfx_fire.tga");
    ASSERT_EQ(r.material.params.size(), 1u);
    EXPECT_FLOAT_EQ(r.material.params[0].value[2], 0.25f);
    EXPECT_EQ(r.render.flags, (1u << 4) | (1u << 5) | (1u << 7));
    // Version defaults of the renderable's values.
    EXPECT_FLOAT_EQ(r.render.further, version >= 22 ? 0.5f : 1.0f);
    // Version 21 drops the written colours and gives black. The fourth component was not written
    // in any version and reads as 1.
    EXPECT_FLOAT_EQ(r.render.colours[0][0], version >= 22 ? 0.1f : 0.0f);
    EXPECT_FLOAT_EQ(r.render.colours[1][2], version >= 22 ? 0.6f : 0.0f);
    EXPECT_FLOAT_EQ(r.render.colours[1][3], 1.0f);
    // This value arrives two versions later than the colours: up to version 23 the written 0.25 is
    // ignored and 0.8 is used.
    EXPECT_FLOAT_EQ(r.render.last, version >= 24 ? 0.25f : 0.8f);
    // Filters, lights, coronas, meshes and expressions.
    ASSERT_EQ(t->filters.size(), 1u);
    const vfx_filter_record& f = t->filters[0];
    EXPECT_STREQ(f.name, "breeze");
    EXPECT_EQ(f.emitters, (std::vector<int32_t>{0, 1}));
    ASSERT_NE(f.object, nullptr);
    EXPECT_FLOAT_EQ(curve_evaluate(f.object->curves[0], 0.0f), 5.0f);
    EXPECT_FLOAT_EQ(curve_evaluate(f.object->curves[1], 0.5f), 0.15f);
    EXPECT_EQ(f.object->curves[2].count, 0);
    EXPECT_FLOAT_EQ(curve_evaluate(f.object->curves[3], 0.0f), 9.0f);
    EXPECT_FLOAT_EQ(vfx_sampled_vector(f.object->position, 0.0f).y, 2.0f);
    ASSERT_EQ(t->lights.size(), 1u);
    EXPECT_STREQ(t->lights[0].name, "glow light");
    EXPECT_EQ(t->lights[0].type, 2);
    EXPECT_FLOAT_EQ(t->lights[0].radius, 6.0f);
    EXPECT_FLOAT_EQ(vfx_sampled_float(t->lights[0].intensity, 0.5f), 2.0f);
    ASSERT_EQ(t->coronas.size(), version >= 23 ? 1u : 0u) << "no coronas before version 23";
    if (version >= 23) {
      const vfx_corona_record& c = t->coronas[0];
      EXPECT_EQ(c.value, 9);
      EXPECT_EQ(c.options[1], 1);
      EXPECT_FLOAT_EQ(vfx_sampled_vector(c.curves[1], 0.0f).z, 3.0f);
      // The eleventh curve has one key in each version that has coronas, but before 26 that key is
      // a default of 0 and not the written 5.
      EXPECT_EQ(c.curves[10].count, 1);
      EXPECT_FLOAT_EQ(curve_evaluate(c.curves[10], 0.0f), version >= 26 ? 5.0f : 0.0f);
    }
    ASSERT_EQ(t->meshes.size(), 1u);
    // Versions before 25 do not carry the written flags of 6; the mesh then gets 1.
    EXPECT_EQ(t->meshes[0].flags, version >= 25 ? 6 : 1);
    EXPECT_EQ(t->meshes[0].debris_row, 3);
    EXPECT_STREQ(t->meshes[0].packfile_name, "debris.cpf_pc");
    // Loading keeps the packfile's name but does not resolve it: the index stays -1.
    EXPECT_EQ(t->meshes[0].packfile, -1);
    // The size may come back larger than the 8 bytes written, so only a lower bound is checked,
    // and then the last written byte.
    ASSERT_GE(t->meshes[0].mesh_data_size, 8u);
    EXPECT_EQ(t->meshes[0].mesh_data[7], 8);
    ASSERT_EQ(t->expressions.size(), 1u);
    EXPECT_EQ(t->expressions[0].input_count, 5);
    EXPECT_EQ(t->expressions[0].inputs[0].kind, VFX_INPUT_GAME_VARIABLE);
    EXPECT_EQ(t->expressions[0].inputs[0].variable_checksum, name_crc("vehicle_speed"));
    // The variable was found from its checksum at load, so a negative index would mean the name is
    // not known. Input 2 is the second constant, 10, because input 0 is the variable.
    EXPECT_GE(t->expressions[0].inputs[0].variable, 0);
    EXPECT_FLOAT_EQ(t->expressions[0].inputs[2].value[0], 10.0f);
  }
}

TEST_F(effect_template_test, the_tool_writes_a_description_and_lists_what_the_loader_reads) {
  scratch_dir dir;
  // The description is given as text this time, so the tool's own reading is tested too: names
  // instead of ids for the classes, and curves by slot number.
  std::ofstream(dir.path + "fire.xml") << "<effect><duration>1.5</duration>"
                                          "<emitter><name>embers</name><class>box</class><shape>1 2 3</shape>"
                                          "<lifetime>0.5</lifetime><curve><slot>3</slot><keys>0 30 1 0</keys></curve>"
                                          "</emitter><filter><name>fall</name><class>gravity</class>"
                                          "<property>0 9.8</property></filter></effect>";
  const std::string out = dir.path + "fire.cefct_pc";
  // 22 and 26 lie on either side of the format changes at 23 to 26, yet the listing of this simple
  // effect has to show the same values for both.
  for (int version : {22, 26}) {
    tool_result r =
        run_command(tool_effect_main, {"create", dir.path + "fire.xml", out, "--version", std::to_string(version)});
    ASSERT_EQ(r.code, 0) << r.output;
    r = run_command(tool_effect_main, {"list", out});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.out.find("version " + std::to_string(version) + ", duration 1.5"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("emitter 0 \"embers\" class 0xb3269acc (box)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("lifetime 0.5"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("curve 3 2: (0 30) (1 0)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("property 1: (0 9.8)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(version >= 24 ? "last 0.8" : "last 0.8"), std::string::npos) << r.out;
  }
  // The partner has the same stem and differs in the extension, "gefct_pc" instead of "cefct_pc".
  // Opening it is the whole check; its contents are not read.
  std::ifstream partner(dir.path + "fire.gefct_pc", std::ios::binary);
  EXPECT_TRUE(partner.good()) << "the partner file is written beside it";
  // An unknown class fails the tool with code 1 and its name on the error stream. The loader is
  // more lenient: there an unknown class id costs just that emitter.
  std::ofstream(dir.path + "bad.xml") << "<effect><emitter><class>teapot</class></emitter></effect>";
  const tool_result bad = run_command(tool_effect_main, {"create", dir.path + "bad.xml", out});
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("unknown class \"teapot\""), std::string::npos) << bad.err;
}

// Names of 15, 16 and 17 letters come back whole through the writer, the loader and the listing;
// only a last letter n reads as a, and the listing shows the stored name beside it.
TEST_F(effect_template_test, names_of_any_length_survive_the_writer_the_loader_and_the_listing) {
  files_.reserve(8);
  scratch_dir dir;
  const struct {
    const char* stored;
    const char* loaded;
  } cases[] = {
      {"abcdefghijklmno", "abcdefghijklmno"},     {"rocket_explosion", "rocket_explosioa"},
      {"rocket_explosionx", "rocket_explosionx"}, {"rocket_explosionn", "rocket_explosiona"},
      {"abcdefghijklmnop", "abcdefghijklmnop"},
  };
  // Each name takes both routes: straight through the loader, and through a file that the tool
  // lists. Just the final letter changes, so "rocket_explosionn" becomes "rocket_explosiona" and
  // keeps its inner n.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    effect_desc d;
    effect_desc_emitter e;
    e.name = c.stored;
    effect_emitter_set(&e, "class_id", {double(VFX_EMITTER_BOX_ID)});
    d.emitters.push_back(e);
    const std::vector<uint8_t> bytes = effect_file_write(d);
    vfx_effect_template* t = load(bytes);
    ASSERT_NE(t, nullptr) << thread_message_buffer();
    ASSERT_EQ(t->emitters.size(), 1u);
    EXPECT_STREQ(t->emitters[0].name, c.loaded);
    const std::string out = dir.path + "names.cefct_pc";
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const tool_result r = run_command(tool_effect_main, {"list", out});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.out.find("emitter 0 \"" + std::string(c.loaded) + "\""), std::string::npos) << r.out;
    // The stored name is listed only when it differs from the loaded one. "rocket_explosion" shows
    // it, while "abcdefghijklmno" must have no such note at all.
    const size_t stored_at = r.out.find("(stored \"" + std::string(c.stored) + "\"");
    if (std::strcmp(c.stored, c.loaded) != 0)
      EXPECT_NE(stored_at, std::string::npos) << r.out;
    else
      EXPECT_EQ(r.out.find("(stored"), std::string::npos) << r.out;
  }
}

// A file whose first emitter is a box, for the refusals.
std::vector<uint8_t> box_file() {
  // The curve and the shape are written out so that the file has an offset for both; the damage
  // cases below overwrite those offsets.
  effect_desc d;
  effect_desc_emitter e;
  e.name = "box";
  effect_emitter_set(&e, "class_id", {double(VFX_EMITTER_BOX_ID)});
  e.shape = {1, 2, 3};
  e.curves[VFX_CURVE_SPEED].values = {0, 1, 1, 2};
  d.emitters.push_back(e);
  return effect_file_write(d);
}

TEST_F(effect_template_test, damaged_files_are_refused_with_their_first_fault_and_leave_nothing_allocated) {
  const std::vector<uint8_t> good = box_file();
  // The header holds the place of the emitter records at byte 52 and of the string table at byte
  // 32. They are read from the good file, so the cases follow the layout the writer chose.
  const size_t emitter = size_t(get_le32(good, 52));
  // The curve table starts 492 bytes into the emitter record with 8 bytes per slot, so slot 6 lies
  // 48 bytes further, at 540.
  const size_t speed = emitter + 492 + 6 * 8;  // slot 6 is the seventh pair
  const size_t strings = size_t(get_le32(good, 32));
  // The damage functions are plain function pointers and cannot capture, so the offsets worked out
  // above are passed to each of them, needed or not.
  struct refusal {
    const char* name;
    void (*damage)(std::vector<uint8_t>&, size_t emitter, size_t speed, size_t strings);
    const char* reason;
  } cases[] = {
      {"bad magic", [](std::vector<uint8_t>& b, size_t, size_t, size_t) { b[0] = 'X'; }, "the magic is"},
      {"version 20", [](std::vector<uint8_t>& b, size_t, size_t, size_t) { put_le32(b, 4, 20); }, "version 20"},
      {"truncated header", [](std::vector<uint8_t>& b, size_t, size_t, size_t) { b.resize(40); }, "80-byte header"},
      {"emitters past the end", [](std::vector<uint8_t>& b, size_t, size_t, size_t) { put_le32(b, 48, 1000); },
       "emitter records"},
      {"offset -2", [](std::vector<uint8_t>& b, size_t, size_t, size_t) { put_le32(b, 52, uint32_t(-2)); },
       "the offset -2"},
      {"curve keys past the end",
       [](std::vector<uint8_t>& b, size_t, size_t speed, size_t) { put_le32(b, speed, 0x100000); },
       "runs past the end"},
      {"unterminated string",
       [](std::vector<uint8_t>& b, size_t, size_t, size_t strings) {
         // Four letters without a closing zero are added at the very end and string 0 is pointed
         // at them, so a search for the terminator runs into the end of the file.
         b.insert(b.end(), {'a', 'b', 'c', 'd'});
         put_le32(b, strings, uint32_t(b.size() - 4));
       },
       "string 0 is not terminated"},
      {"shape data past the end",
       [](std::vector<uint8_t>& b, size_t emitter, size_t, size_t) {
         // Leaves four bytes after the new offset, too few for the three values of a box shape.
         // The start is inside the file; only the end is not.
         put_le32(b, emitter + 720, uint32_t(b.size() - 4));
       },
       "shape data runs past the end"},
  };
  // Taken before the loop and compared after each case: a refusal late in the load, after the
  // template and its emitter were made, has to give both back to their pools.
  const int templates = effect_templates_used();
  const int boxes = vfx_emitter_pool_available(VFX_EMITTER_BOX_ID);
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy, so a file has exactly one fault and the reason reported can
    // only be that one.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes, emitter, speed, strings);
    // Emptied so that the text of the previous case cannot satisfy the search for this one's
    // reason.
    msg_clear();
    EXPECT_EQ(load(bytes, "damaged.cefct_pc"), nullptr);
    EXPECT_NE(std::string(thread_message_buffer()).find("damaged.cefct_pc"), std::string::npos)
        << thread_message_buffer();
    EXPECT_NE(std::string(thread_message_buffer()).find(c.reason), std::string::npos) << thread_message_buffer();
    EXPECT_EQ(effect_templates_used(), templates);
    EXPECT_EQ(vfx_emitter_pool_available(VFX_EMITTER_BOX_ID), boxes);
  }
  // The same bytes without damage must load, or the refusals above would prove nothing.
  EXPECT_NE(load(good), nullptr) << "the undamaged file loads: " << thread_message_buffer();
  std::vector<uint8_t> no_matrix = good;
  // -1 is the one negative offset with a meaning, "none"; the -2 tried above is refused.
  put_le32(no_matrix, emitter + 348, uint32_t(-1));
  const vfx_effect_template* t = load(no_matrix);
  ASSERT_NE(t, nullptr) << "a matrix offset of -1 means none: " << thread_message_buffer();
  EXPECT_FALSE(t->emitters[0].object->has_matrix);
}

TEST_F(effect_template_test, an_unknown_class_loses_its_emitter_and_an_unknown_expression_all_expressions) {
  effect_desc d = full_desc(26);
  effect_emitter_set(&d.emitters[1], "class_id", {double(0x12345678)});
  // The filter's class is unknown as well, so skipped_classes counts one emitter and one filter,
  // which gives 2.
  d.filters[0].class_id = 0x87654321;
  vfx_effect_template* t = load(effect_file_write(d));
  ASSERT_NE(t, nullptr) << thread_message_buffer();
  EXPECT_NE(t->emitters[0].object, nullptr);
  EXPECT_EQ(t->emitters[1].object, nullptr);
  // The lost emitter keeps its place in its parent's child list as a null pointer, so code that
  // walks children has to expect null.
  EXPECT_EQ(t->emitters[0].object->children, (std::vector<vfx_particle_system_emitter*>{nullptr}));
  EXPECT_EQ(t->filters[0].object, nullptr);
  EXPECT_EQ(t->skipped_classes, 2);
  EXPECT_EQ(t->expressions.size(), 1u);

  // A fresh description removes the unknown classes, so the expression is the only thing wrong in
  // the second file. The first template stays listed in loaded_ although t is reused.
  d = full_desc(26);
  effect_desc_expression unknown;
  unknown.checksum = 0xdeadbeef;
  d.expressions.push_back(unknown);
  t = load(effect_file_write(d));
  ASSERT_NE(t, nullptr) << thread_message_buffer();
  EXPECT_TRUE(t->expressions.empty()) << "one unknown expression drops them all";
  EXPECT_NE(t->emitters[0].object, nullptr) << "the emitters stay";
}

TEST_F(effect_template_test, the_pool_refuses_the_351st_template_and_loads_again_after_a_release) {
  const std::vector<uint8_t> file = effect_file_write(effect_desc{});
  files_.push_back(file);
  // Counts the room left instead of assuming an empty pool, so templates still held by earlier
  // tests do not upset the loop.
  const int free = VFX_TEMPLATE_POOL - effect_templates_used();
  std::vector<vfx_effect_template*> made;
  for (int i = 0; i < free; ++i) made.push_back(load(file));
  ASSERT_EQ(std::count(made.begin(), made.end(), nullptr), 0);
  EXPECT_EQ(effect_templates_used(), VFX_TEMPLATE_POOL);
  msg_clear();
  EXPECT_EQ(load(file, "one_more.cefct_pc"), nullptr);
  // The number is spelled out in the search, so it has to change together with VFX_TEMPLATE_POOL.
  EXPECT_NE(std::string(thread_message_buffer()).find("all 350 templates are in use"), std::string::npos);
  // Releasing moves the table's last template into the freed slot.
  vfx_effect_template* first = made.front();
  vfx_effect_template* last = made.back();
  // Read before the release, because first must not be touched afterwards.
  const int32_t slot = first->table_index;
  release(first);
  EXPECT_EQ(last->table_index, slot);
  EXPECT_NE(load(file, "one_more.cefct_pc"), nullptr);
}

TEST_F(effect_template_test, expressions_drive_the_shared_emitter_through_their_variable) {
  // A speed of 5 lies halfway from 0 to 10 and gives 0.5; -3 and 12 lie outside and are clamped to
  // 0 and 1.
  vfx_effect_template* t = load(effect_file_write(full_desc(26)));
  ASSERT_NE(t, nullptr) << thread_message_buffer();
  const int32_t speed = vfx_variable_index(name_crc("vehicle_speed"));
  ASSERT_GE(speed, 0);
  effect_instance* instance = effect_instance_create(t);
  ASSERT_NE(instance, nullptr);
  const struct {
    float variable;
    float opacity;
  } cases[] = {{5.0f, 0.5f}, {-3.0f, 0.0f}, {12.0f, 1.0f}};
  for (const auto& c : cases) {
    // The variable is set first and takes effect with the next advance, which evaluates the
    // expression. The result is read from the template's emitter object, not from the instance, so
    // instances of one template share it.
    vfx_variable_set(speed, c.variable);
    effect_instance_advance(instance, 0.1f);
    EXPECT_FLOAT_EQ(t->emitters[0].object->opacity_scale, c.opacity) << c.variable;
  }
  // The instance goes before TearDown releases the template it was made from.
  effect_instance_destroy(instance);
}

// A description whose first mesh is a box with two materials and whose second embeds bytes that
// are no mesh record.
effect_desc mesh_desc() {
  // The good mesh comes first and the broken one second, so the test can tell that a failed record
  // does not cost the mesh before it.
  effect_desc d;
  effect_desc_mesh box;
  box.data = effect_mesh_box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  effect_desc_material rock;
  rock.shader = "rl_standard";
  rock.textures.push_back({"diffuse_map", "debris_d.tga"});
  rock.params.push_back({"tint", {0.5f, 0.25f, 1.0f, 1.0f}});
  effect_desc_material dust;
  dust.shader = "rl_standard";
  dust.textures.push_back({"diffuse_map", "dust_d.tga"});
  box.materials = {rock, dust};
  d.meshes.push_back(box);
  effect_desc_mesh broken;
  broken.data = {1, 2, 3, 4, 5, 6, 7, 8};
  d.meshes.push_back(broken);
  return d;
}

TEST_F(effect_template_test, meshes_and_their_materials_are_built_at_load_and_given_back_at_release) {
  // The live counts are program-wide, so the test compares differences: one mesh and two materials
  // more while loaded, and the old numbers after the release.
  const int meshes = rl_mesh_live_count(), materials = rl_material_live_count(), maps = rl_material_map_live_count();
  vfx_effect_template* t = load(effect_file_write(mesh_desc()));
  ASSERT_NE(t, nullptr) << thread_message_buffer();
  ASSERT_EQ(t->meshes.size(), 2u);
  // An embedded record that does not read is tolerated: the template loads, meshes keeps both
  // entries, and mesh_count counts the one that was built.
  EXPECT_EQ(t->mesh_count, 1) << "the record that does not read has no mesh";
  EXPECT_EQ(t->meshes[1].mesh, nullptr);
  const vfx_mesh_record& box = t->meshes[0];
  ASSERT_NE(box.mesh, nullptr);
  ASSERT_NE(box.mesh->data, nullptr);
  // Corners are not shared between faces: 6 faces with 4 vertices make 24, and 6 faces with 2
  // triangles of 3 indices make 36.
  EXPECT_EQ(box.mesh->data->vertex_count, 24u);
  EXPECT_EQ(box.mesh->data->index_count, 36u);
  ASSERT_EQ(box.materials.count, 2u);
  ASSERT_NE(box.materials.map, nullptr);
  EXPECT_EQ(box.materials.map->count, 2u);
  ASSERT_EQ(box.material_handles.size(), 2u);
  const char* textures[] = {"debris_d.tga", "dust_d.tga"};
  for (uint32_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(box.material_handles[k], box.materials.handles[k]) << "the list holds the library's handles";
    // The handle is resolved through the library, which shows that the materials are registered
    // there as well as being listed in the mesh record.
    const rl_material* m = rl_material_library_resolve(box.material_handles[k]);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->params->texture_count, 1u);
    EXPECT_STREQ(m->params->textures[0].name, textures[k]);
    EXPECT_EQ(m->params->shader_crc, name_crc("rl_standard"));
  }
  EXPECT_FLOAT_EQ(box.materials.materials[0]->params->vectors[0][1], 0.25f);
  EXPECT_EQ(rl_mesh_live_count(), meshes + 1);
  EXPECT_EQ(rl_material_live_count(), materials + 2);
  release(t);
  EXPECT_EQ(rl_mesh_live_count(), meshes);
  EXPECT_EQ(rl_material_live_count(), materials);
  EXPECT_EQ(rl_material_map_live_count(), maps);
}

TEST_F(effect_template_test, damaged_mesh_materials_are_refused_and_leave_nothing_allocated) {
  const std::vector<uint8_t> good = effect_file_write(mesh_desc());
  // The header gives the start of the shared material data at byte 36 and of the mesh records at
  // byte 44.
  const size_t shared = size_t(get_le32(good, 36));
  const size_t mesh = size_t(get_le32(good, 44));
  // One four-byte value is overwritten per case. The second patches the header field itself: the
  // good offset is a multiple of 16, so adding 4 breaks the alignment. The third claims 3
  // materials in the mesh record while the list holds 2.
  struct refusal {
    const char* name;
    size_t at;
    uint32_t value;
    const char* reason;
  } cases[] = {
      {"shared data past the end", shared, 0x100000, "shared material data"},
      {"shared data off its boundary", 36, uint32_t(shared + 4), "16-byte boundary"},
      {"more materials than listed", mesh + 52, 3, "lists 2 materials but has 3"},
      {"a damaged material record", shared + 16, 0x7fffffff, "mesh record 0"},
  };
  const int meshes = rl_mesh_live_count(), materials = rl_material_live_count(), maps = rl_material_map_live_count();
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    put_le32(bytes, c.at, c.value);
    msg_clear();
    // Unlike embedded mesh bytes that do not read, a damaged material makes the loader refuse the
    // whole file, and meshes, materials and maps built before the fault must be gone.
    EXPECT_EQ(load(bytes, "damaged.cefct_pc"), nullptr);
    EXPECT_NE(std::string(thread_message_buffer()).find(c.reason), std::string::npos) << thread_message_buffer();
    EXPECT_EQ(rl_mesh_live_count(), meshes);
    EXPECT_EQ(rl_material_live_count(), materials);
    EXPECT_EQ(rl_material_map_live_count(), maps);
  }
}

TEST_F(effect_template_test, the_tool_embeds_a_box_mesh_with_its_materials) {
  // The box is given by two corners in the text, and the tool builds the mesh record from them.
  // The listing then reads the file back, so both directions are covered.
  scratch_dir dir;
  std::ofstream(dir.path + "chunks.xml")
      << "<effect><mesh><box>-1 -1 -1 1 1 1</box><material><shader>rl_standard</shader>"
         "<texture><sampler>diffuse_map</sampler><bitmap>chunk_d.tga</bitmap></texture></material></mesh></effect>";
  const std::string out = dir.path + "chunks.cefct_pc";
  tool_result r = run_command(tool_effect_main, {"create", dir.path + "chunks.xml", out});
  ASSERT_EQ(r.code, 0) << r.output;
  r = run_command(tool_effect_main, {"list", out});
  ASSERT_EQ(r.code, 0) << r.output;
  // Again four vertices for each of the six faces, 24 in all, as for the box made directly with
  // effect_mesh_box.
  EXPECT_NE(r.out.find("mesh record version 5 vertices 24"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("textures: \"chunk_d.tga\""), std::string::npos) << r.out;
}

}  // namespace
