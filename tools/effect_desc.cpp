// Effect descriptions (XML, child elements only; docs/formats.md) into `effect_desc`.
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/file_bytes.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "base/xml.h"
#include "effects/vfx/filter_classes.h"
#include "tools/effect_writer.h"
#include "tools/tool_files.h"

namespace {

std::string at_line(const xml_node* node) { return "line " + std::to_string(node->line) + ": "; }

// Element names match without regard to case, so Emitter and emitter are the same element.
bool is(const xml_node* node, const char* name) { return strcasecmp(node->name, name) == 0; }

// Every number of the element's text; false when a word is not a number.
bool numbers(const xml_node* node, std::vector<double>* out, std::string* error) {
  // An element without text gives an empty list and still succeeds, so callers that need a certain
  // count have to test it themselves.
  out->clear();
  std::istringstream words(xml_get_text(node, ""));
  std::string word;
  while (words >> word) {
    char* end = nullptr;
    const double v = strtod(word.c_str(), &end);
    // strtod stops at the first character it can't use, and anything left in the word is an error:
    // "1,2" stops at the comma and is refused, while "1 2" gives two numbers.
    if (!end || *end) {
      *error = at_line(node) + "\"" + word + "\" is not a number";
      return false;
    }
    out->push_back(v);
  }
  return true;
}

// Parses as double and narrows. The target is assigned only after the whole text has parsed, so a
// bad word leaves its old contents alone.
bool floats(const xml_node* node, std::vector<float>* out, std::string* error) {
  std::vector<double> v;
  if (!numbers(node, &v, error)) return false;
  out->assign(v.begin(), v.end());
  return true;
}

// Goes through numbers() as well, so 2.0 and 1e3 are accepted and a fraction is cut toward zero:
// 2.9 becomes 2.
bool ints(const xml_node* node, std::vector<int32_t>* out, std::string* error) {
  std::vector<double> v;
  if (!numbers(node, &v, error)) return false;
  out->assign(v.begin(), v.end());
  return true;
}

// Leaves out alone on failure. An empty element fails too, as it holds zero numbers.
bool one_number(const xml_node* node, double* out, std::string* error) {
  std::vector<double> v;
  if (!numbers(node, &v, error)) return false;
  if (v.size() != 1) {
    *error = at_line(node) + "<" + node->name + "> holds one number";
    return false;
  }
  *out = v[0];
  return true;
}

// A curve's keys: whole keys of `key_floats` floats.
bool curve(const xml_node* node, int32_t key_floats, effect_desc_curve* out, std::string* error) {
  // A repeated element replaces the curve's values rather than adding to them. An empty text makes
  // a curve with no keys; with key_floats 4, 8 numbers are two keys and 6 are an error.
  if (!floats(node, &out->values, error)) return false;
  if (out->values.size() % size_t(key_floats) == 0) return true;
  *error = at_line(node) + "<" + node->name + "> holds keys of " + std::to_string(key_floats) + " numbers";
  return false;
}

// <curve><slot>N</slot><keys>...</keys></curve>
bool slot_curve(const xml_node* node, int32_t slots, const int32_t* key_floats, effect_desc_curve* curves,
                std::string* error) {
  // curves and key_floats are parallel arrays of `slots` entries, and the slot picks the same
  // index in both. Slot and keys are looked up by name, so either may come first.
  double slot = -1;
  const xml_node* s = xml_find_child(node, "slot");
  const xml_node* k = xml_find_child(node, "keys");
  if (!s || !k || !one_number(s, &slot, error) || slot < 0 || slot >= slots) {
    // one_number may already have left a more exact reason, which is kept. This relies on error
    // being empty on entry, which is why effect_desc_read_text clears it before the walk.
    if (error->empty())
      *error = at_line(node) + "a <curve> needs a <slot> 0.." + std::to_string(slots - 1) + " and <keys>";
    return false;
  }
  return curve(k, key_floats[int(slot)], &curves[int(slot)], error);
}

// Shared by emitters, coronas and meshes. Textures and params add up in document order, while a
// repeated shader, vertex or pixel element replaces the earlier one.
bool material(const xml_node* node, effect_desc_material* out, std::string* error) {
  for (const xml_node* c = node->child; c; c = c->next) {
    if (is(c, "shader")) {
      out->shader = xml_get_text(c, "");
    } else if (is(c, "texture")) {
      out->textures.push_back(
          {xml_get_text(xml_find_child(c, "sampler"), ""), xml_get_text(xml_find_child(c, "bitmap"), "")});
    } else if (is(c, "param")) {
      effect_desc_param p;
      p.name = xml_get_text(xml_find_child(c, "name"), "");
      std::vector<float> v;
      const xml_node* value = xml_find_child(c, "value");
      if (value && !floats(value, &v, error)) return false;
      // Numbers past the fourth are dropped; with fewer, the remaining components keep their
      // initial values.
      for (size_t i = 0; i < v.size() && i < 4; ++i) p.value[i] = v[i];
      out->params.push_back(p);
    } else if (is(c, "vertex") || is(c, "pixel")) {
      std::vector<int32_t> v;
      if (!ints(c, &v, error)) return false;
      auto& list = is(c, "vertex") ? out->vertex_params : out->pixel_params;
      list.assign(v.begin(), v.end());
    } else {
      *error = at_line(c) + "unknown material element <" + c->name + ">";
      return false;
    }
  }
  return true;
}

// An unknown class name fails the whole read rather than leaving a default class in place.
bool class_of(const xml_node* node, uint32_t* out, std::string* error) {
  if (effect_class_id(xml_get_text(node, ""), out)) return true;
  *error = at_line(node) + "unknown class \"" + xml_get_text(node, "") + "\"";
  return false;
}

// Floats per key for each emitter curve slot, filled by emitter() before it reads a curve.
int32_t slot_key_floats_table[VFX_CURVE_SLOTS];
// Floats per key for each corona curve slot, indexed by slot number. Slot 2 takes 5, so ten
// numbers there are two keys.
constexpr int32_t CORONA_FLOATS[VFX_CORONA_CURVES] = {2, 4, 5, 2, 2, 2, 2, 2, 8, 8, 2, 2, 2,
                                                      2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

// Elements with a layout of their own are matched first; other names are looked up with
// effect_emitter_field, so a field known there needs no branch here.
bool emitter(const xml_node* node, effect_desc_emitter* out, std::string* error) {
  // The key sizes come in bytes, while curve() counts floats, hence the division by 4.
  for (int32_t s = 0; s < VFX_CURVE_SLOTS; ++s) slot_key_floats_table[s] = vfx_curve_slot_key_size(s) / 4;
  for (const xml_node* c = node->child; c; c = c->next) {
    std::vector<double> v;
    if (is(c, "name")) {
      out->name = xml_get_text(c, "");
    } else if (is(c, "class")) {
      uint32_t id = 0;
      if (!class_of(c, &id, error)) return false;
      // The id is stored through the same setter as the numeric fields; a double holds any 32-bit
      // id exactly.
      effect_emitter_set(out, "class_id", {double(id)});
    } else if (is(c, "material")) {
      if (!material(c, &out->material, error)) return false;
    } else if (is(c, "curve")) {
      if (!slot_curve(c, VFX_CURVE_SLOTS, slot_key_floats_table, out->curves, error)) return false;
    } else if (is(c, "children")) {
      if (!ints(c, &out->children, error)) return false;
    } else if (is(c, "shape")) {
      if (!floats(c, &out->shape, error)) return false;
    } else if (is(c, "matrix")) {
      if (!floats(c, &out->matrix, error)) return false;
      // Unlike shape and children, which take any count here, a matrix has to be complete.
      if (out->matrix.size() != 9) {
        *error = at_line(c) + "a <matrix> holds nine numbers";
        return false;
      }
    } else if (effect_emitter_field(c->name)) {
      if (!numbers(c, &v, error)) return false;
      const effect_field* field = effect_emitter_field(c->name);
      // All values are range checked before the field is set, so one that doesn't fit keeps the
      // whole element from being stored.
      for (double value : v) {
        if (effect_field_fits(field->kind, value)) continue;
        *error = at_line(c) + "<" + c->name + "> " + std::to_string(value) + " is out of the field's range";
        return false;
      }
      // The setter's refusal is reported as a wrong count, with the expected number taken from the
      // field's entry.
      if (!effect_emitter_set(out, c->name, v)) {
        *error =
            at_line(c) + "<" + c->name + "> holds " + std::to_string(effect_emitter_field(c->name)->count) + " numbers";
        return false;
      }
    } else {
      *error = at_line(c) + "unknown emitter element <" + c->name + ">";
      return false;
    }
  }
  return true;
}

bool filter(const xml_node* node, effect_desc_filter* out, std::string* error) {
  double n = 0;
  for (const xml_node* c = node->child; c; c = c->next) {
    if (is(c, "name")) {
      out->name = xml_get_text(c, "");
    } else if (is(c, "class")) {
      if (!class_of(c, &out->class_id, error)) return false;
    } else if (is(c, "enabled") || is(c, "mesh")) {
      if (!one_number(c, &n, error)) return false;
      (is(c, "enabled") ? out->enabled : out->mesh) = int32_t(n);
    } else if (is(c, "emitters") || is(c, "meshes")) {
      if (!ints(c, is(c, "emitters") ? &out->emitters : &out->meshes, error)) return false;
    } else if (is(c, "position")) {
      if (!curve(c, 4, &out->position, error)) return false;
    } else if (is(c, "orientation")) {
      if (!curve(c, 5, &out->orientation, error)) return false;
    } else if (is(c, "property")) {
      // Each property element adds one curve, so the order in the text is the index in properties.
      out->properties.emplace_back();
      // The key size depends on class_id as read so far, so a vortex filter needs its class
      // element ahead of its properties. Its keys are then 4 floats, where other classes take 2.
      if (!curve(c, out->class_id == VFX_FILTER_VORTEX_ID ? 4 : 2, &out->properties.back(), error)) return false;
    } else {
      *error = at_line(c) + "unknown filter element <" + c->name + ">";
      return false;
    }
  }
  return true;
}

bool light(const xml_node* node, effect_desc_light* out, std::string* error) {
  double n = 0;
  for (const xml_node* c = node->child; c; c = c->next) {
    std::vector<float> v;
    if (is(c, "name")) {
      out->name = xml_get_text(c, "");
    } else if (is(c, "type")) {
      if (!one_number(c, &n, error)) return false;
      out->type = int16_t(n);
    } else if (is(c, "colour") || is(c, "position") || is(c, "direction")) {
      // The three share a key size of 4 floats, so only the target differs.
      effect_desc_curve* k = is(c, "colour") ? &out->colour : is(c, "position") ? &out->position : &out->direction;
      if (!curve(c, 4, k, error)) return false;
    } else if (is(c, "intensity")) {
      if (!curve(c, 2, &out->intensity, error)) return false;
    } else if (is(c, "cone")) {
      if (!floats(c, &v, error)) return false;
      // Only the first two numbers count; a single one sets cone[0] and leaves cone[1] as it was.
      for (size_t i = 0; i < v.size() && i < 2; ++i) out->cone[i] = v[i];
    } else if (is(c, "parameter") || is(c, "radius")) {
      if (!one_number(c, &n, error)) return false;
      (is(c, "radius") ? out->radius : out->parameter) = float(n);
    } else {
      *error = at_line(c) + "unknown light element <" + c->name + ">";
      return false;
    }
  }
  return true;
}

// Walks its children like emitter(), but corona curve slots have their own numbering and take
// their key sizes from CORONA_FLOATS.
bool corona(const xml_node* node, effect_desc_corona* out, std::string* error) {
  double n = 0;
  for (const xml_node* c = node->child; c; c = c->next) {
    std::vector<int32_t> v;
    if (is(c, "name")) {
      out->name = xml_get_text(c, "");
    } else if (is(c, "material")) {
      if (!material(c, &out->material, error)) return false;
    } else if (is(c, "value")) {
      if (!one_number(c, &n, error)) return false;
      out->value = int32_t(n);
    } else if (is(c, "options")) {
      if (!ints(c, &v, error)) return false;
      // Takes up to three options, each converted to a byte; those left off the end keep their
      // initial values.
      for (size_t i = 0; i < v.size() && i < 3; ++i) out->options[i] = uint8_t(v[i]);
    } else if (is(c, "curve")) {
      if (!slot_curve(c, VFX_CORONA_CURVES, CORONA_FLOATS, out->curves, error)) return false;
    } else {
      *error = at_line(c) + "unknown corona element <" + c->name + ">";
      return false;
    }
  }
  return true;
}

// folder goes directly in front of the name in a file element, so it must be empty or end in a
// slash.
bool mesh(const xml_node* node, const std::string& folder, effect_desc_mesh* out, std::string* error) {
  double n = 0;
  for (const xml_node* c = node->child; c; c = c->next) {
    std::vector<float> v;
    if (is(c, "name")) {
      out->name = xml_get_text(c, "");
    } else if (is(c, "flags") || is(c, "debris_row")) {
      if (!one_number(c, &n, error)) return false;
      (is(c, "flags") ? out->flags : out->debris_row) = int32_t(n);
    } else if (is(c, "debris_scale")) {
      if (!one_number(c, &n, error)) return false;
      out->debris_scale = float(n);
    } else if (is(c, "position") || is(c, "scale")) {
      if (!curve(c, 4, is(c, "position") ? &out->position : &out->scale, error)) return false;
    } else if (is(c, "orientation")) {
      if (!curve(c, 5, &out->orientation, error)) return false;
    } else if (is(c, "opacity")) {
      if (!curve(c, 2, &out->opacity, error)) return false;
    } else if (is(c, "offset") || is(c, "params")) {
      if (!floats(c, &v, error)) return false;
      float* to = is(c, "offset") ? out->offset : out->params;
      // The limit has to go with the array picked above; surplus numbers are dropped instead of
      // running on past it.
      const size_t room = is(c, "offset") ? 3 : 9;
      for (size_t i = 0; i < v.size() && i < room; ++i) to[i] = v[i];
    } else if (is(c, "packfile")) {
      out->packfile = xml_get_text(c, "");
    } else if (is(c, "material")) {
      // Appended first and filled in place, so a material's index follows document order even when
      // the element is empty.
      out->materials.emplace_back();
      if (!material(c, &out->materials.back(), error)) return false;
    } else if (is(c, "box")) {
      if (!floats(c, &v, error)) return false;
      if (v.size() != 6) {
        *error = at_line(c) + "<box> takes six numbers (the corners)";
        return false;
      }
      // The first three numbers are one corner and the last three the other. box and file share
      // out->data, so a box replaces what an earlier file element loaded.
      out->data = effect_mesh_box({v[0], v[1], v[2]}, {v[3], v[4], v[5]});
    } else if (is(c, "file")) {
      const std::string path = folder + xml_get_text(c, "");
      // The bytes are kept as read, with no look at their contents; a file that can't be read
      // fails the whole description.
      if (!read_whole_file(path.c_str(), out->data)) {
        *error = at_line(c) + path + ": " + thread_scratch_text();
        return false;
      }
    } else {
      *error = at_line(c) + "unknown mesh element <" + c->name + ">";
      return false;
    }
  }
  return true;
}

// Named variables and constant inputs go into one list, so their order in the text is the order of
// the inputs.
bool expression(const xml_node* node, effect_desc_expression* out, std::string* error) {
  double n = 0;
  for (const xml_node* c = node->child; c; c = c->next) {
    if (is(c, "name")) {
      out->name = xml_get_text(c, "");
    } else if (is(c, "emitter")) {
      if (!one_number(c, &n, error)) return false;
      out->emitter = int32_t(n);
    } else if (is(c, "variable")) {
      effect_desc_input in;
      in.variable = xml_get_text(c, "");
      out->inputs.push_back(in);
    } else if (is(c, "input")) {
      std::vector<float> v;
      if (!floats(c, &v, error)) return false;
      if (v.size() != 1 && v.size() != 4) {
        *error = at_line(c) + "an <input> holds one or four numbers";
        return false;
      }
      // floats tells a single number from a group of four: "0.5" gives floats 1 and value[0] 0.5,
      // and the other components keep their initial values.
      effect_desc_input in;
      in.floats = int32_t(v.size());
      for (size_t i = 0; i < v.size(); ++i) in.value[i] = v[i];
      out->inputs.push_back(in);
    } else {
      *error = at_line(c) + "unknown expression element <" + c->name + ">";
      return false;
    }
  }
  return true;
}

// Walks the root's children once and hands each to its reader. No child is required: absent
// elements keep effect_desc's defaults, while an unknown one ends the read. On failure out holds
// whatever was read up to then.
bool effect(const xml_node* root, const std::string& folder, effect_desc* out, std::string* error) {
  if (!is(root, "effect")) {
    *error = at_line(root) + "the description's root is <effect>";
    return false;
  }
  // Starts at 0 because n is converted below even when one_number fails and leaves it alone; the
  // ok test at the end of the loop then ends the read.
  double n = 0;
  for (const xml_node* c = root->child; c; c = c->next) {
    bool ok = true;
    if (is(c, "version")) {
      ok = one_number(c, &n, error);
      out->version = int32_t(n);
    } else if (is(c, "duration")) {
      ok = one_number(c, &n, error);
      out->duration = float(n);
    } else if (is(c, "emitter")) {
      // Added before it is read, as with the other lists below, so the reader fills the entry in
      // place and indices follow document order.
      out->emitters.emplace_back();
      ok = emitter(c, &out->emitters.back(), error);
    } else if (is(c, "filter")) {
      out->filters.emplace_back();
      ok = filter(c, &out->filters.back(), error);
    } else if (is(c, "light")) {
      out->lights.emplace_back();
      ok = light(c, &out->lights.back(), error);
    } else if (is(c, "corona")) {
      out->coronas.emplace_back();
      ok = corona(c, &out->coronas.back(), error);
    } else if (is(c, "mesh")) {
      out->meshes.emplace_back();
      ok = mesh(c, folder, &out->meshes.back(), error);
    } else if (is(c, "expression")) {
      out->expressions.emplace_back();
      ok = expression(c, &out->expressions.back(), error);
    } else {
      *error = at_line(c) + "unknown element <" + c->name + ">";
      ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool effect_desc_read_text(const char* text, const std::string& folder, effect_desc* out, std::string* error) {
  dynamic_mempool pool;
  // The null test has to come before strlen. The pool grows with the text: 10,000 characters ask
  // for 160,000 + 65,536 = 225,536 bytes.
  if (!text || !pool.create(strlen(text) * 16 + (1u << 16), "effect description")) {
    *error = "no memory for the description";
    return false;
  }
  // The parser works from the pool, which ends with this call, so nothing put into out may point
  // into the tree.
  const xml_node* root = xml_parse_text(text, &pool);
  if (!root) {
    *error = thread_scratch_text();
    return false;
  }
  *out = effect_desc{};
  // out has just been reset, so a failure in the walk leaves a partial description, while a parse
  // failure above leaves the caller's old one.
  error->clear();
  return effect(root, folder, out, error);
}

// Uses the description's own folder as the base for mesh files, and starts each failure message
// with the path.
bool effect_desc_read(const char* path, effect_desc* out, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!tool_read_text(path, &bytes)) {
    *error = std::string(path) + ": " + thread_scratch_text();
    return false;
  }
  // The text is handed on as a C string and measured with strlen, so it needs a closing zero.
  bytes.push_back(0);
  std::string folder = path;
  const size_t slash = folder.find_last_of('/');
  // The slash is kept: fx/fire.xml gives fx/. A bare fire.xml gives an empty folder, so relative
  // mesh files are then looked up from the current directory.
  folder = slash == std::string::npos ? "" : folder.substr(0, slash + 1);
  if (effect_desc_read_text(reinterpret_cast<const char*>(bytes.data()), folder, out, error)) return true;
  *error = std::string(path) + ": " + *error;
  return false;
}
