// zvktool cloth: writes cloth simulation files (".sim_pc") from an XML description of a strip or a
// grid of particles, and prints what a cloth file holds. The description format is in
// docs/formats.md.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/message.h"
#include "base/path.h"
#include "base/whole_file.h"
#include "render/assets/cloth_sim_file.h"
#include "tools/cloth_sim_writer.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

// Builds a cloth simulation from an XML description and saves it, or parses a saved one and prints
// every part of it. Both directions meet in cloth_sim_file: create has it filled from the text and
// turned into bytes, list has it filled from the bytes and prints it. Each command returns an exit
// code and stops at the first step that fails.
const char TOOL_CLOTH_HELP[] =
    "usage: zvktool cloth create OUT.sim_pc DESC.xml\n"
    "       zvktool cloth list FILE.sim_pc\n"
    "  create  writes a cloth simulation file from an XML description: a strip or a grid of\n"
    "          particles with rows pinned on named bones, constraints along its edges, capsules\n"
    "  list    prints the header, every particle, constraint and capsule\n"
    "The description format: docs/formats.md (\"Cloth descriptions\").\n";

namespace {

// A float passed to printf becomes a double in any case; the helper makes that conversion explicit
// and does not change the value.
double d(float value) { return static_cast<double>(value); }

int create(const char* out_arg, const char* desc_arg) {
  std::string out_file, desc_file;
  if (!tool_output_path(out_arg, &out_file) || !tool_input_path(desc_arg, TOOL_FILE, &desc_file))
    return tool_usage_error("cloth", thread_scratch_text());
  std::vector<uint8_t> text;
  if (!tool_read_text(desc_file, &text)) return tool_fail("cloth", thread_scratch_text());
  // cloth_desc_build_text gets a bare pointer without a length, so the text needs this terminator.
  text.push_back(0);
  // The output file's name, without directory and extension, is handed to the builder as the name:
  // "out/cape.sim_pc" gives "cape". The buffer size limits how long it can be.
  char stem[CLOTH_SIM_NAME_SIZE] = {};
  path_strip_extension(stem, sizeof stem, path_get_filename(out_file.c_str()));
  cloth_sim_file sim;
  std::string error;
  // The builder explains a failure in `error`, not in the scratch text that the other steps use,
  // so the message is printed here with the description's name.
  if (!cloth_desc_build_text(reinterpret_cast<const char*>(text.data()), stem, &sim, &error)) {
    fprintf(stderr, "zvktool cloth: %s: %s\n", desc_file.c_str(), error.c_str());
    return 1;
  }
  // The file is complete in memory before the output is opened, so a bad description does not
  // disturb an existing file.
  std::vector<uint8_t> bytes = cloth_sim_write(sim);
  if (!write_whole_file(out_file.c_str(), bytes)) return tool_fail("cloth", thread_scratch_text());
  printf("%s: %d particles (%d pinned), %zu constraints, %zu capsules, %zu bytes\n", out_file.c_str(),
         sim.pinned_count + sim.free_count, sim.pinned_count, sim.constraints.size(), sim.capsules.size(),
         bytes.size());
  return 0;
}

int list(const char* arg) {
  std::string file;
  if (!tool_input_path(arg, TOOL_FILE, &file)) return tool_usage_error("cloth", thread_scratch_text());
  std::vector<uint8_t> bytes;
  cloth_sim_file sim;
  // Parsing runs only if the read succeeded, and both failures share one exit.
  if (!read_whole_file(file.c_str(), bytes) || !cloth_sim_parse(file.c_str(), bytes.data(), bytes.size(), &sim))
    return tool_fail("cloth", thread_scratch_text());
  printf("name: %s\n", sim.name);
  printf("sub-steps: %d\n", sim.substeps);
  printf("damping: %g, fast damping: %g, gravity: %g\n", d(sim.rest_damping), d(sim.fast_damping),
         d(sim.gravity_scale));
  printf("wind scale: %g, calm wind: %g\n", d(sim.wind_scale), d(sim.calm_wind_max));
  printf("particles: %d (pinned %d, free %d)\n", sim.pinned_count + sim.free_count, sim.pinned_count, sim.free_count);
  printf("constraints: %zu\n", sim.constraints.size());
  printf("capsules: %zu\n", sim.capsules.size());
  // This loop follows the particle array itself, while the count printed above is the sum of the
  // pinned and free counters.
  for (size_t i = 0; i < sim.particles.size(); ++i) {
    const cloth_sim_particle& p = sim.particles[i];
    printf("particle %zu: bone %d link %d primary %d mask 0x%x wind %g rest (%g %g %g) normal (%g %g %g)\n", i, p.bone,
           p.link, p.primary, p.collide_mask, d(p.wind_weight), d(p.rest.x), d(p.rest.y), d(p.rest.z), d(p.normal.x),
           d(p.normal.y), d(p.normal.z));
  }
  for (size_t i = 0; i < sim.constraints.size(); ++i) {
    const cloth_sim_constraint& c = sim.constraints[i];
    printf("constraint %zu: %u-%u mask 0x%x rest %g tolerance %g\n", i, c.a, c.b, c.collide_mask, d(c.rest_length),
           d(c.tolerance));
  }
  for (size_t i = 0; i < sim.capsules.size(); ++i) {
    const cloth_sim_capsule& c = sim.capsules[i];
    // An unbounded capsule is marked after its bone number; its length is printed all the same.
    printf("capsule %zu: bone %d%s radius %g length %g offset (%g %g %g) axis (%g %g %g) reference (%g %g %g)\n", i,
           c.bone, c.unbounded ? " unbounded" : "", d(c.radius), d(c.length), d(c.offset.x), d(c.offset.y),
           d(c.offset.z), d(c.axis.x), d(c.axis.y), d(c.axis.z), d(c.reference.x), d(c.reference.y), d(c.reference.z));
  }
  return 0;
}

}  // namespace

// The word count includes the subcommand, so create needs exactly two paths after it and list
// exactly one. Everything else falls through to the usage error.
int tool_cloth_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error("cloth", thread_scratch_text());
  const std::vector<const char*>& words = args.words;
  if (words.size() == 3 && strcmp(words[0], "create") == 0) return create(words[1], words[2]);
  if (words.size() == 2 && strcmp(words[0], "list") == 0) return list(words[1]);
  return tool_usage_error("cloth", "expected: cloth create OUT.sim_pc DESC.xml | cloth list FILE");
}
