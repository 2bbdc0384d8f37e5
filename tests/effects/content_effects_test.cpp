// The content's effect descriptions as the particle renderer will draw them: an emitter that names
// a particle shader must name the one its render type's vertices are built for (any other reads
// the vertices in a layout they do not have and draws nothing a player can see), and the rocket's
// trail leaves smoke in the world behind the rocket.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "render/scene/particle_passes.h"
#include "render/scene/particle_system.h"
#include "tests/build_paths.h"
#include "tools/effect_writer.h"

namespace {

int32_t field_s32(const effect_desc_emitter& e, const char* name) {
  int32_t v = 0;
  std::memcpy(&v, e.record + effect_emitter_field(name)->offset, sizeof v);
  return v;
}

uint8_t field_u8(const effect_desc_emitter& e, const char* name) {
  return e.record[effect_emitter_field(name)->offset];
}

effect_desc read_content(const std::string& file) {
  effect_desc desc;
  std::string error;
  EXPECT_TRUE(effect_desc_read(file.c_str(), &desc, &error)) << file << ": " << error;
  return desc;
}

TEST(content_effects, every_particle_shader_matches_its_emitters_render_type) {
  const std::string folder = build_paths::source_dir() + "/content/effects";
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".xml") continue;
    const effect_desc desc = read_content(entry.path().string());
    for (const effect_desc_emitter& e : desc.emitters) {
      if (e.material.shader.rfind("rl_particle_", 0) != 0) continue;
      const char* wanted = rl_particle_material_name(field_s32(e, "render_type"), field_u8(e, "simulated") != 0);
      EXPECT_STREQ(e.material.shader.c_str(), wanted ? wanted : "(a type that draws nothing)")
          << entry.path().filename() << ", emitter " << e.name;
      ++checked;
    }
  }
  EXPECT_GT(checked, 10) << "the content's particle emitters were read";
}

TEST(content_effects, the_rocket_trail_leaves_smoke_puffs_in_the_world) {
  const effect_desc desc = read_content(build_paths::source_dir() + "/content/effects/rocket_trail.xml");
  ASSERT_EQ(desc.emitters.size(), 1u);
  const effect_desc_emitter& e = desc.emitters[0];
  EXPECT_EQ(field_s32(e, "render_type"), PARTICLE_TYPE_BILLBOARD);
  EXPECT_EQ(field_u8(e, "local_space"), 0) << "puffs stay where the rocket was, not on it";
  EXPECT_NE(field_u8(e, "simulated"), 0);
  EXPECT_GE(field_s32(e, "max_particles"), 100) << "a trail over the whole flight, not a few puffs";
}

}  // namespace
