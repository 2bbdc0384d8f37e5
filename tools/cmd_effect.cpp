// zvktool effect: effect template files (.cefct_pc + .gefct_pc) from XML descriptions; lists them
// as the game's loader reads them.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/message.h"
#include "base/whole_file.h"
#include "effects/vfx/effect_template.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/filter_classes.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "tools/effect_writer.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

// Compiles an XML effect description into a template file and its partner, or loads a template and
// prints what the loader made of it. tool_effect_main checks the words and the optional version,
// then hands over to create or list. create builds both files from one description and writes them
// in one call. list holds the loaded template until its last line is printed, and walks strings,
// emitters, filters, lights, coronas, meshes and expressions in that order, with print_curve and
// print_material shared between record kinds.
const char TOOL_EFFECT_HELP[] =
    "usage: zvktool effect create DESC.xml OUT.cefct_pc [--version N]\n"
    "       zvktool effect list FILE.cefct_pc\n"
    "create writes the effect template and its .gefct_pc partner beside it from an XML description\n"
    "(docs/formats.md: emitters, filters, lights, coronas, meshes, expressions); --version writes\n"
    "an older version (21 to 26). list prints the header, every record and curve as the game reads them.\n";

namespace {

constexpr const char* COMMAND = "effect";

// Swaps whatever follows the last dot: fire.cefct_pc gives fire.gefct_pc, and a plain fire gives
// fire.gefct_pc too.
std::string partner_name(const std::string& cpu) {
  const size_t dot = cpu.find_last_of('.');
  return (dot == std::string::npos ? cpu : cpu.substr(0, dot)) + ".gefct_pc";
}

int create(const char* desc_arg, const char* out_arg, long version) {
  std::string desc_path, out, error;
  if (!tool_input_path(desc_arg, TOOL_FILE, &desc_path) || !tool_output_path(out_arg, &out))
    return tool_usage_error(COMMAND, thread_scratch_text());
  effect_desc desc;
  if (!effect_desc_read(desc_path.c_str(), &desc, &error)) return tool_fail(COMMAND, error.c_str());
  // Zero stands for no --version option and keeps the version from the description. The override
  // has to come before the two builds below, which both take desc.
  if (version > 0) desc.version = static_cast<int32_t>(version);
  const std::vector<uint8_t> cpu = effect_file_write(desc);
  const std::vector<uint8_t> gpu = effect_partner_write(desc);
  // The list stores the addresses of cpu and gpu, so both have to outlive the write. Building them
  // first means that no file is written until both images exist.
  const std::vector<tool_output> outputs = {{out, &cpu}, {partner_name(out), &gpu}};
  if (!write_files(outputs)) return tool_fail(COMMAND, thread_scratch_text());
  return 0;
}

void print_curve(const char* label, const vfx_curve& c, int32_t key_size) {
  // Empty curves print nothing, which lets callers pass every slot without checking it.
  if (c.count <= 0) return;
  printf("    %s %d:", label, c.count);
  for (int32_t k = 0; k < c.count; ++k) {
    printf(" (");
    // key_size is in bytes and a key is printed as 4-byte floats, so a 16-byte key gives four
    // numbers, for instance (0 1 0.5 1). A size that does not fit the curve would split its keys
    // at the wrong places.
    for (int32_t f = 0; f < key_size / 4; ++f) printf(f ? " %g" : "%g", double(vfx_key_float(c.keys, key_size, k, f)));
    printf(")");
  }
  printf("\n");
}

void print_material(const vfx_material& m) {
  printf("    material shader 0x%08" PRIx32 " (index %d), textures %zu, params %zu, vertex %zu, pixel %zu\n",
         m.shader_checksum, m.shader, m.textures.size(), m.params.size(), m.vertex_params.size(),
         m.pixel_params.size());
  for (const vfx_texture_entry& t : m.textures)
    printf("      texture sampler 0x%08" PRIx32 " string %d bitmap %d slot %u\n", t.sampler_checksum, t.string_index,
           t.bitmap, unsigned(t.sampler_slot));
  for (const vfx_param_entry& p : m.params)
    printf("      param 0x%08" PRIx32 " handle %u value %g %g %g %g\n", p.name_checksum, unsigned(p.handle),
           double(p.value[0]), double(p.value[1]), double(p.value[2]), double(p.value[3]));
}

void print_emitter(const vfx_emitter_record& r, int index) {
  // A record without an emitter object is still listed: its name, material, render values and
  // curves live in the record itself, and only the simulation lines below depend on r.object.
  printf("  emitter %d \"%s\" class 0x%08" PRIx32 " (%s)%s\n", index, r.name ? r.name : "", r.class_id,
         effect_class_name(r.class_id), r.object ? "" : ", not registered: skipped");
  print_material(r.material);
  const vfx_render_values& v = r.render;
  printf("    render flags 0x%x params %g %g cull %g further %g colours (%g %g %g %g) (%g %g %g %g) blend %g last %g\n",
         v.flags, double(v.params[0]), double(v.params[1]), double(v.cull_distance), double(v.further),
         double(v.colours[0][0]), double(v.colours[0][1]), double(v.colours[0][2]), double(v.colours[0][3]),
         double(v.colours[1][0]), double(v.colours[1][1]), double(v.colours[1][2]), double(v.colours[1][3]),
         double(v.blend), double(v.last));
  if (const vfx_particle_system_emitter* e = r.object) {
    printf(
        "    simulated %d render type %d tail %d sub steps %g lifetime %g (variance %g) max %d drag %g spread %g %g\n",
        e->simulated, e->render_type, e->tail_length, double(e->sub_step_rate), double(e->lifetime),
        double(e->lifetime_variance), e->max_particles, double(e->drag), double(e->spread_a), double(e->spread_b));
    printf("    weight %g %g speed variance %g local %d rotation %d mesh %d children %zu\n", double(e->weight_birth),
           double(e->weight_death), double(e->speed_variance), e->local_space, e->rotation_enabled, e->mesh_index,
           e->children.size());
    printf("    colours");
    for (float c : e->colour) printf(" %g", double(c));
    printf("\n");
  }
  // The key size depends on the slot, so it is looked up each time. Labels keep the slot number: a
  // jump from curve 2 to curve 5 means that slots 3 and 4 are empty.
  for (int32_t slot = 0; slot < VFX_CURVE_SLOTS; ++slot) {
    char label[24];
    snprintf(label, sizeof label, "curve %d", slot);
    print_curve(label, r.curves[slot], vfx_curve_slot_key_size(slot));
  }
  if (r.shape_data) printf("    shape data %zu bytes to the end\n", r.shape_room);
}

int list(const char* file_arg) {
  std::string path;
  if (!tool_input_path(file_arg, TOOL_FILE, &path)) return tool_usage_error(COMMAND, thread_scratch_text());
  std::vector<uint8_t> bytes;
  if (!read_whole_file(path.c_str(), bytes)) return tool_fail(COMMAND, (path + ": " + thread_scratch_text()).c_str());
  // From here t is owned by this function. There is no return between the null check and the
  // release at the end; a new one would have to release t first.
  vfx_effect_template* t = effect_template_load(path.c_str(), bytes.data(), bytes.size(), nullptr, 0);
  if (!t) return tool_fail(COMMAND, thread_scratch_text());
  printf("%s: %zu bytes, version %d, duration %g\n", file_arg, bytes.size(), t->version, double(t->duration));
  printf("strings %zu\n", t->strings.size());
  // The loader reads a stored last letter n as a; such a string is shown as loaded and as stored.
  for (size_t i = 0; i < t->strings.size(); ++i) {
    if (!t->string_n_to_a[i]) {
      printf("  %zu \"%s\"\n", i, t->strings[i]);
      continue;
    }
    // The last character is dropped and n put back: a stored rain loads as raia and is printed in
    // both spellings. The flag implies a last letter, so the length is at least 1 and the
    // subtraction cannot wrap.
    const std::string stored = std::string(t->strings[i], strlen(t->strings[i]) - 1) + "n";
    printf("  %zu \"%s\" (stored \"%s\"; a last letter n loads as a)\n", i, t->strings[i], stored.c_str());
  }
  printf("emitters %zu\n", t->emitters.size());
  for (size_t i = 0; i < t->emitters.size(); ++i) print_emitter(t->emitters[i], int(i));
  printf("filters %zu\n", t->filters.size());
  for (size_t i = 0; i < t->filters.size(); ++i) {
    const vfx_filter_record& f = t->filters[i];
    printf("  filter %zu \"%s\" class 0x%08" PRIx32 " (%s) enabled %d mesh %d emitters %zu meshes %zu\n", i,
           f.name ? f.name : "", f.class_id, effect_class_name(f.class_id), f.enabled, f.mesh_index, f.emitters.size(),
           f.meshes.size());
    print_curve("position", f.position, VFX_SAMPLED3_KEY_SIZE);
    print_curve("orientation", f.orientation, VFX_QUAT_KEY_SIZE);
    // Property curves belong to the filter's object and are left out when there is none. They all
    // share one key size, so no lookup by slot is needed.
    if (f.object)
      for (int32_t k = 0; k < f.object->curve_count; ++k)
        print_curve("property", f.object->curves[k], f.object->curve_key_size);
  }
  printf("lights %zu\n", t->lights.size());
  for (size_t i = 0; i < t->lights.size(); ++i) {
    const vfx_light_record& l = t->lights[i];
    printf("  light %zu \"%s\" type %d cone %g %g parameter %g radius %g\n", i, l.name ? l.name : "", l.type,
           double(l.cone[0]), double(l.cone[1]), double(l.parameter), double(l.radius));
    print_curve("colour", l.colour, VFX_SAMPLED3_KEY_SIZE);
    print_curve("intensity", l.intensity, VFX_SAMPLED1_KEY_SIZE);
    print_curve("position", l.position, VFX_SAMPLED3_KEY_SIZE);
    print_curve("direction", l.direction, VFX_SAMPLED3_KEY_SIZE);
  }
  printf("coronas %zu\n", t->coronas.size());
  for (size_t i = 0; i < t->coronas.size(); ++i) {
    const vfx_corona_record& c = t->coronas[i];
    printf("  corona %zu \"%s\" value %d options %u %u %u\n", i, c.name ? c.name : "", c.value, c.options[0],
           c.options[1], c.options[2]);
    print_material(c.material);
    for (int32_t slot = 0; slot < VFX_CORONA_CURVES; ++slot) {
      char label[24];
      snprintf(label, sizeof label, "curve %d", slot);
      // Corona slots get their key size here, not from vfx_curve_slot_key_size as in
      // print_emitter. Slot 2 fails the first test and takes the quaternion size, slots 8 and 9
      // share the colour size, and slot 0 and the rest fall through to the keyed size. The choice
      // has to agree with how the curve is laid out, since print_curve steps through the keys by
      // it.
      const int32_t size = slot == 1                ? VFX_SAMPLED3_KEY_SIZE
                           : slot == 2              ? VFX_QUAT_KEY_SIZE
                           : slot == 8 || slot == 9 ? VFX_COLOUR_KEY_SIZE
                                                    : VFX_KEYED_KEY_SIZE;
      print_curve(label, c.curves[slot], size);
    }
  }
  printf("meshes %zu\n", t->meshes.size());
  for (size_t i = 0; i < t->meshes.size(); ++i) {
    const vfx_mesh_record& m = t->meshes[i];
    printf("  mesh %zu flags %d data %zu bytes materials %zu packfile \"%s\" (%d) debris %d scale %g\n", i, m.flags,
           m.mesh_data_size, m.material_handles.size(), m.packfile_name ? m.packfile_name : "", m.packfile,
           m.debris_row, double(m.debris_scale));
    // Either the mesh or its data can be absent; both cases give a null d and drop this line,
    // while the record's other fields and curves are still printed.
    if (const rl_mesh_data* d = m.mesh ? m.mesh->data : nullptr)
      printf("    mesh record version %u vertices %u stride %u indices %u lods %u\n", d->version, d->vertex_count,
             d->vertex_stride, d->index_count, d->lod_count);
    for (uint32_t k = 0; k < m.materials.count; ++k) {
      // An empty entry is passed over but still counted, so the number printed is the index into
      // handles and materials, not a running count.
      const rl_material_params* p = m.materials.materials[k] ? m.materials.materials[k]->params : nullptr;
      if (!p) continue;
      printf("    material %u handle 0x%08" PRIx32 " shader 0x%08" PRIx32 " vectors %u textures:", k,
             m.materials.handles[k], p->shader_crc, p->vector_capacity);
      for (uint16_t x = 0; x < p->texture_count; ++x) printf(" \"%s\"", p->textures[x].name ? p->textures[x].name : "");
      printf("\n");
    }
    print_curve("position", m.position, VFX_SAMPLED3_KEY_SIZE);
    print_curve("orientation", m.orientation, VFX_QUAT_KEY_SIZE);
    print_curve("scale", m.scale, VFX_SAMPLED3_KEY_SIZE);
    print_curve("opacity", m.opacity, VFX_SAMPLED1_KEY_SIZE);
  }
  printf("expressions %zu\n", t->expressions.size());
  for (size_t i = 0; i < t->expressions.size(); ++i) {
    const vfx_expression& e = t->expressions[i];
    printf("  expression %zu 0x%08" PRIx32 " emitter %d inputs %d:", i, e.name_checksum, e.emitter, e.input_count);
    for (int32_t k = 0; k < e.input_count; ++k) {
      const vfx_expression_input& in = e.inputs[k];
      // A game variable prints its checksum and, in brackets, its number; any other kind prints
      // just the first component of its value.
      if (in.kind == VFX_INPUT_GAME_VARIABLE)
        printf(" variable 0x%08" PRIx32 " (%d)", in.variable_checksum, in.variable);
      else
        printf(" %g", double(in.value[0]));
    }
    printf("\n");
  }
  effect_template_release(t);
  return 0;
}

}  // namespace

int tool_effect_main(int argc, char** argv) {
  tool_args args;
  if (argc >= 1 && strcmp(argv[0], "create") == 0) {
    // Skipping the word create leaves the two paths as the words to count; the version is fetched
    // separately by its option name.
    if (!tool_args_parse(argc - 1, argv + 1, {{"--version", true}}, &args) || args.words.size() != 2)
      return tool_usage_error(COMMAND, "expected: effect create DESC.xml OUT.cefct_pc [--version N]");
    long version = 0;
    // v is null without the option, and version then stays 0, which create takes as "keep the
    // description's". A given number has to lie between the two template version limits.
    if (const char* v = args.value("--version");
        v && !tool_option_number("--version", v, VFX_TEMPLATE_VERSION_MIN, VFX_TEMPLATE_VERSION_CURRENT, &version))
      return tool_usage_error(COMMAND, thread_scratch_text());
    return create(args.words[0], args.words[1], version);
  }
  // list takes no options, so its words are counted directly instead of going through
  // tool_args_parse.
  if (argc == 2 && strcmp(argv[0], "list") == 0) return list(argv[1]);
  return tool_usage_error(COMMAND, "expected: effect create DESC.xml OUT.cefct_pc [--version N] | effect list FILE");
}
