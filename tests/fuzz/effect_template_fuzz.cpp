// ".cefct_pc" effect templates: one file loaded, its emitters asked for particles and its
// expressions run, then released; seeded with the writer's files of every version (with a mesh that
// does not read and a box mesh with its materials).
#include <cstring>
#include <vector>

#include "effects/vfx/effect_instance.h"
#include "effects/vfx/effect_template.h"
#include "effects/vfx/emitters.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/effect_writer.h"

namespace {

void run(const uint8_t* data, size_t size) {
  // An exact-size copy, so reads past the end are caught.
  std::vector<uint8_t> bytes(data, data + size);
  // No partner data is passed, so templates are loaded here from their CPU file alone.
  vfx_effect_template* t = effect_template_load("fuzz.cefct_pc", bytes.data(), bytes.size(), nullptr, 0);
  if (!t) return;
  // One default frame serves all the emitters, while each emitter fills a fresh particle, position
  // first and direction second.
  vfx_emitter_frame frame;
  for (const vfx_emitter_record& r : t->emitters) {
    // A record can be without an emitter object, and such records are passed over.
    if (!r.object) continue;
    vfx_emit_particle p;
    r.object->emit_position(p, frame);
    r.object->emit_direction(p, frame);
    for (const vfx_curve& c : r.object->curves) curve_evaluate(c, 0.5f);
  }
  // The instance is built on the template, so it is destroyed before the template is released. A
  // null instance just skips the step.
  if (effect_instance* instance = effect_instance_create(t)) {
    effect_instance_advance(instance, 0.1f);
    effect_instance_destroy(instance);
  }
  effect_template_release(t);
}

void seeds(fuzz_seed_list& out) {
  // Builds one file per version, both ends included, with the same content each time, so that the
  // loader's handling of each version starts from a full effect.
  for (int32_t version = VFX_TEMPLATE_VERSION_MIN; version <= VFX_TEMPLATE_VERSION_CURRENT; ++version) {
    effect_desc d;
    d.version = version;
    for (const char* kind : {"point", "sphere", "box", "cylinder", "plane"}) {
      effect_desc_emitter e;
      e.name = kind;
      uint32_t id = 0;
      effect_class_id(kind, &id);
      // Property values are passed as doubles, which hold any 32-bit id exactly. The id stays 0 if
      // the kind's name is not found.
      effect_emitter_set(&e, "class_id", {double(id)});
      e.shape = {1.0f, 2.0f, 3.0f};
      e.curves[VFX_CURVE_EMISSION_RATE].values = {0, 10, 1, 0};
      e.curves[VFX_CURVE_ORIENTATION].values = {0, 0, 0, 0, 1};
      e.material.textures.push_back({"diffuse_map", "vfx_smoke.tga"});
      e.material.params.push_back({"tint", {1, 1, 1, 1}});
      e.material.vertex_params = {0};
      d.emitters.push_back(e);
    }
    // Set after the loop, when all five emitters exist: point is 0, sphere 1 and box 2, so both
    // child numbers are in range.
    d.emitters[0].children = {1, 2};
    effect_desc_filter f;
    f.name = "wind";
    f.class_id = 0x4a8fb92d;
    f.emitters = {0};
    f.properties = {{{0, 1}}, {{0, 0.5f}}, {}, {}};
    d.filters.push_back(f);
    effect_desc_light l;
    l.intensity.values = {0, 1};
    d.lights.push_back(l);
    effect_desc_corona c;
    c.curves[8].values = {0, 0, 0, 0, 1, 1, 1, 1};
    d.coronas.push_back(c);
    effect_desc_mesh m;
    m.data = {1, 2, 3, 4};
    // This mesh carries material handles, whereas the box mesh below carries full materials, so
    // both ways of giving them are seeded.
    m.material_handles = {7};
    d.meshes.push_back(m);
    effect_desc_mesh box;
    box.data = effect_mesh_box({-1, -1, -1}, {1, 1, 1});
    effect_desc_material rock;
    rock.shader = "rl_standard";
    rock.textures.push_back({"diffuse_map", "debris_d.tga"});
    rock.params.push_back({"tint", {1, 1, 1, 1}});
    // The same material is used twice, giving the box two entries.
    box.materials = {rock, rock};
    d.meshes.push_back(box);
    effect_desc_expression x;
    x.name = "clerp_size_scale";
    x.inputs.push_back({"fuzz_variable"});
    // Adds four default inputs after the named variable, five in all.
    for (int i = 0; i < 4; ++i) x.inputs.emplace_back();
    d.expressions.push_back(x);
    out.push_back(effect_file_write(d));
  }
}

}  // namespace

ZVK_FUZZ_TARGET(effect_template, seeds, run, nullptr);
