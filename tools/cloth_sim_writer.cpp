/*
 * Turns an XML cloth description into a cloth_sim_file record, and such a record into the bytes of
 * a file. The text entry point parses into a memory pool and hands the tree to the builder, which
 * reads the settings, then the bones, then the grid and the capsules, because the last two name
 * bones and store them as indices. The grid is then laid out as particles and constraints,
 * serialised, and parsed back as a check. The small readers share one convention: a missing
 * element succeeds and leaves the destination alone, so defaults must be stored before they are
 * called.
 */
#include "tools/cloth_sim_writer.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/byte_stream.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/xml.h"
#include "tools/tool_args.h"

namespace {

void write_vector(byte_writer& w, const vector3& v) {
  w.f32(v.x);
  w.f32(v.y);
  w.f32(v.z);
}

// ---- the description ----

struct named_bone {
  std::string name;
  vector3 position;
};

// The initial values are the defaults for elements the description leaves out. With none given,
// the grid is one column of two particles, the second 0.25 below the first.
struct grid_desc {
  int columns = 1, rows = 2;
  vector3 origin, column_step{0.25f, 0.0f, 0.0f}, row_step{0.0f, -0.25f, 0.0f};
  std::vector<int> pin_bone;  // per row: -2 free, -1 pinned to the root, else the bone
  float tolerance = 0.1f, wind_weight = 1.0f, rest_scale = 1.0f;
  bool shear = false, primary = true;
  uint32_t collide = 0;
};

// False only when the element is there and does not hold three numbers. The parse goes through a
// local array, so a failed read leaves *out as it was.
bool child_vector(const xml_node* node, const char* name, vector3* out, std::string* error) {
  const xml_node* child = xml_find_child(node, name);
  if (!child) return true;
  float v[3];
  if (!tool_read_floats(xml_get_text(child), v, 3)) {
    *error = std::string("<") + name + "> needs three numbers";
    return false;
  }
  *out = {v[0], v[1], v[2]};
  return true;
}

bool child_float(const xml_node* node, const char* name, float* out, std::string* error) {
  const xml_node* child = xml_find_child(node, name);
  if (!child) return true;
  if (!tool_read_floats(xml_get_text(child), out, 1)) {
    *error = std::string("<") + name + "> needs a number";
    return false;
  }
  return true;
}

bool child_int(const xml_node* node, const char* name, int low, int high, int* out, std::string* error) {
  const xml_node* child = xml_find_child(node, name);
  if (!child) return true;
  const char* text = xml_get_text(child, "");
  char* end;
  // strtol reports overflow only through errno and does not clear it on success, so an old value
  // would make a good number look bad.
  errno = 0;
  long value = strtol(text, &end, 10);
  // An empty text leaves end at its start, and *end refuses anything after the digits: "12x"
  // fails, and so does "12" with a space behind it. Leading blanks pass, since strtol skips them.
  if (end == text || *end || errno || value < low || value > high) {
    *error =
        std::string("<") + name + "> needs a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  *out = static_cast<int>(value);
  return true;
}

// A bone by name: its index, -1 for "root", -2 (with the reason) for an unknown name.
int bone_index(const std::vector<named_bone>& bones, const char* name, std::string* error) {
  // The root is tested before the list, so a null name means the root, and a described bone called
  // "root" is not reachable by that name. The comparison ignores case, and the first of two equal
  // names wins.
  if (!name || strcasecmp(name, "root") == 0) return -1;
  for (size_t i = 0; i < bones.size(); ++i)
    if (strcasecmp(bones[i].name.c_str(), name) == 0) return static_cast<int>(i);
  *error = std::string("no <bone> named ") + name;
  return -2;
}

// Ors one bit per listed capsule into *out: "0 3" sets bits 0 and 3, giving 0x9. A missing or
// empty list adds no bits.
bool read_mask(const xml_node* node, uint32_t* out, std::string* error) {
  const char* p = xml_get_text(xml_find_child(node, "collide"), "");
  while (*p) {
    char* end;
    long k = strtol(p, &end, 10);
    // The range test also keeps the shift below within the 32 bits of the mask. A number too long
    // for strtol comes back as its largest or smallest value and fails here too.
    if (end == p || k < 0 || k >= CLOTH_SIM_MAX_CAPSULES) {
      *error = "<collide> lists capsule numbers 0 to 31";
      return false;
    }
    *out |= 1u << k;
    // Blanks are skipped here so that a list with trailing blanks ends the loop. Otherwise strtol
    // would run once more, find no digits and refuse the list.
    p = end;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  }
  return true;
}

// The row count has to be known before the pins are read, since it sizes pin_bone and bounds each
// pin's row.
bool read_grid(const xml_node* node, const std::vector<named_bone>& bones, grid_desc* g, std::string* error) {
  if (!child_int(node, "columns", 1, CLOTH_SIM_MAX_PARTICLES, &g->columns, error) ||
      !child_int(node, "rows", 1, CLOTH_SIM_MAX_PARTICLES, &g->rows, error) ||
      !child_vector(node, "origin", &g->origin, error) || !child_vector(node, "column_step", &g->column_step, error) ||
      !child_vector(node, "row_step", &g->row_step, error) || !child_float(node, "tolerance", &g->tolerance, error) ||
      !child_float(node, "wind_weight", &g->wind_weight, error) ||
      !child_float(node, "rest_scale", &g->rest_scale, error) || !read_mask(node, &g->collide, error))
    return false;
  g->shear = xml_get_bool(xml_find_child(node, "shear"), false);
  g->primary = xml_get_bool(xml_find_child(node, "primary"), true);
  // Each side was checked alone; the limit applies to the product as well, because every grid cell
  // becomes a particle.
  if (g->columns * g->rows > CLOTH_SIM_MAX_PARTICLES) {
    *error = "a grid of more than " + std::to_string(CLOTH_SIM_MAX_PARTICLES) + " particles";
    return false;
  }
  g->pin_bone.assign(static_cast<size_t>(g->rows), -2);
  // Two pins on the same row are accepted, and the later one replaces the earlier.
  for (const xml_node* pin = xml_find_child(node, "pin"); pin; pin = xml_find_next(node, pin, "pin")) {
    // Starts at -1, outside the accepted range, so that a missing <row> can be told from row 0.
    int row = -1;
    if (!child_int(pin, "row", 0, g->rows - 1, &row, error)) return false;
    if (row < 0) {
      *error = "<pin> without <row>";
      return false;
    }
    int bone = bone_index(bones, xml_get_text(xml_find_child(pin, "bone")), error);
    // An unknown bone must stop here: -2 in pin_bone means a free row, so storing it would quietly
    // unpin the row. The root's -1 is a valid result and is stored.
    if (bone == -2) return false;
    g->pin_bone[static_cast<size_t>(row)] = bone;
  }
  return true;
}

bool read_capsule(const xml_node* node, const std::vector<named_bone>& bones, cloth_sim_capsule* c,
                  std::string* error) {
  int bone = bone_index(bones, xml_get_text(xml_find_child(node, "bone")), error);
  if (bone == -2) return false;
  c->bone = bone;
  c->unbounded = xml_get_bool(xml_find_child(node, "unbounded"), false) ? 1 : 0;
  // Defaults for the elements that may be missing. Offset and reference get none here and keep
  // what the capsule record starts with.
  c->radius = 0.1f;
  c->length = 1.0f;
  c->axis = {0.0f, 1.0f, 0.0f};
  return child_float(node, "radius", &c->radius, error) && child_float(node, "length", &c->length, error) &&
         child_vector(node, "offset", &c->offset, error) && child_vector(node, "axis", &c->axis, error) &&
         child_vector(node, "reference", &c->reference, error);
}

// Lays the grid's particles (pinned rows first) and constraints into the record.
void lay_grid(const grid_desc& g, const std::vector<named_bone>& bones, cloth_sim_file* sim) {
  const int count = g.columns * g.rows;
  std::vector<int> index(static_cast<size_t>(count));  // grid cell -> particle
  int next = 0;
  // Numbers the cells in two passes, pinned rows first, so that a particle is pinned exactly when
  // its index is below pinned_count. With 2 columns and 3 rows where only row 1 is pinned, row 1
  // gets particles 0 and 1, row 0 gets 2 and 3, and row 2 gets 4 and 5.
  for (int pass = 0; pass < 2; ++pass) {
    for (int r = 0; r < g.rows; ++r) {
      bool is_pinned = g.pin_bone[static_cast<size_t>(r)] != -2;
      if (is_pinned != (pass == 0)) continue;
      for (int c = 0; c < g.columns; ++c) index[static_cast<size_t>(r * g.columns + c)] = next++;
    }
  }
  sim->pinned_count = 0;
  for (int r = 0; r < g.rows; ++r)
    if (g.pin_bone[static_cast<size_t>(r)] != -2) sim->pinned_count += g.columns;
  sim->free_count = count - sim->pinned_count;
  sim->particles.assign(static_cast<size_t>(count), cloth_sim_particle{});
  // Must start empty, as edge() takes a constraint's index from the size of this list.
  sim->constraints.clear();
  auto cell = [&](int r, int c) { return index[static_cast<size_t>(r * g.columns + c)]; };
  auto point = [&](int r, int c) {
    return g.origin + g.column_step * static_cast<float>(c) + g.row_step * static_cast<float>(r);
  };
  // Adds a constraint between two cells and returns its index, or -1 without adding one when both
  // ends are pinned. It needs the final numbering and pinned_count, so it can only run after both
  // are set.
  auto edge = [&](int r0, int c0, int r1, int c1) {
    cloth_sim_constraint e;
    e.a = static_cast<uint16_t>(cell(r0, c0));
    e.b = static_cast<uint16_t>(cell(r1, c1));
    e.collide_mask = g.collide;
    // The length comes from the described positions, not from the bone-relative rest positions
    // stored later. Two cells 0.25 apart with a rest_scale of 0.9 get 0.225, which makes the cloth
    // pull tighter than it was drawn.
    e.rest_length = vector3_distance(point(r0, c0), point(r1, c1)) * g.rest_scale;
    e.tolerance = g.tolerance;
    bool both_pinned = e.a < sim->pinned_count && e.b < sim->pinned_count;
    if (!both_pinned) sim->constraints.push_back(e);
    return both_pinned ? -1 : static_cast<int>(sim->constraints.size()) - 1;
  };
  // The grid is flat, so one normal serves all its particles. The default steps, +x along the
  // columns and -y along the rows, give (0, 0, -1).
  vector3 normal = vector3_normalized_safe(vector3_cross(g.column_step, g.row_step));
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.columns; ++c) {
      cloth_sim_particle& p = sim->particles[static_cast<size_t>(cell(r, c))];
      int pin = g.pin_bone[static_cast<size_t>(r)];
      // A row pinned to the root and a free row both store -1 here; only the particle's place
      // below or above pinned_count tells them apart. The cast fits because the builder refuses
      // more than 128 bones, so the highest index is 127.
      p.bone = static_cast<int8_t>(pin >= 0 ? pin : -1);
      // Links each particle to the one above it in its column; the top row has none.
      p.link = static_cast<int8_t>(r > 0 ? cell(r - 1, c) : -1);
      p.collide_mask = g.collide;
      p.wind_weight = g.wind_weight;
      p.normal = normal;
      // Each cell joins only to neighbours above and to the left, so no pair is added twice. In a
      // 2 by 2 grid with row 0 pinned, cell (1,0) adds constraint 0, its vertical; cell (1,1) adds
      // 1 for its vertical and 2 for its horizontal, then 3 and 4 for the diagonals when shear is
      // on.
      int vertical = r > 0 ? edge(r - 1, c, r, c) : -1;
      if (c > 0) edge(r, c - 1, r, c);
      if (g.shear && r > 0 && c > 0) {
        edge(r - 1, c - 1, r, c);
        edge(r - 1, c, r, c - 1);
      }
      // The index is stored in a signed byte, so a vertical constraint numbered above 127 is not
      // recorded, and the particle keeps its initial primary value. The same holds for the top row
      // and for a vertical skipped between two pinned rows.
      if (g.primary && vertical >= 0 && vertical <= INT8_MAX) p.primary = static_cast<int8_t>(vertical);
    }
  }
  // Rest positions in the frame the game places each particle by: its bone, its linked particle's
  // bone, or the owner's root. Bones rest unturned at their positions.
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.columns; ++c) {
      cloth_sim_particle& p = sim->particles[static_cast<size_t>(cell(r, c))];
      // The search goes one link up and no further. Take a bone at (0, 2, 0), the grid's origin
      // there too, default steps, three rows and row 0 pinned to that bone. Row 0 rests at (0, 0,
      // 0) and row 1, through its link, at (0, -0.25, 0). Row 2 links to row 1, which has no bone,
      // so it rests at (0, 1.5, 0) from the root.
      int frame = p.bone >= 0 ? p.bone : (p.link >= 0 ? sim->particles[static_cast<size_t>(p.link)].bone : -1);
      p.rest = point(r, c) - (frame >= 0 ? bones[static_cast<size_t>(frame)].position : vector3{});
    }
  }
}

}  // namespace

std::vector<uint8_t> cloth_sim_write(const cloth_sim_file& sim) {
  memory_sink sink;
  byte_writer w(sink);
  w.u32(sim.first_word);
  // Copied through a zeroed buffer, so whatever follows the terminator in the record does not
  // reach the file.
  char name[CLOTH_SIM_NAME_SIZE] = {};
  memcpy(name, sim.name, strnlen(sim.name, CLOTH_SIM_NAME_SIZE));
  w.bytes(name, sizeof name);
  w.i32(sim.substeps);
  w.f32(sim.rest_damping);
  w.f32(sim.wind_scale);
  w.f32(sim.calm_wind_max);
  w.f32(sim.gravity_scale);
  w.f32(sim.fast_damping);
  // These two counts come from the record's fields, unlike the next two, which come from the
  // arrays. Their sum has to equal the number of particles written below, as lay_grid leaves it.
  w.i32(sim.pinned_count);
  w.i32(sim.free_count);
  w.i32(static_cast<int32_t>(sim.constraints.size()));
  w.i32(static_cast<int32_t>(sim.capsules.size()));
  for (uint32_t word : sim.address_words) w.u32(word);
  for (const cloth_sim_particle& p : sim.particles) {
    w.i8(p.bone);
    w.i8(p.link);
    w.i8(p.primary);
    w.u8(p.pad);
    w.u32(p.collide_mask);
    w.f32(p.wind_weight);
    write_vector(w, p.rest);
    write_vector(w, p.normal);
  }
  for (const cloth_sim_constraint& c : sim.constraints) {
    w.u16(c.a);
    w.u16(c.b);
    w.u32(c.collide_mask);
    w.f32(c.rest_length);
    w.f32(c.tolerance);
  }
  for (const cloth_sim_capsule& c : sim.capsules) {
    w.i32(c.bone);
    w.i32(c.unbounded);
    w.f32(c.radius);
    w.f32(c.length);
    write_vector(w, c.offset);
    write_vector(w, c.axis);
    write_vector(w, c.reference);
  }
  return sink.bytes();
}

// *out is reset at the start and filled step by step, so after a failure it holds a partial
// record. The error string should come in empty, since the bone loop tests it for that.
bool cloth_desc_build(const xml_node* root, const char* default_name, cloth_sim_file* out, std::string* error) {
  *out = cloth_sim_file{};
  if (!root || strcasecmp(root->name, "cloth") != 0) {
    *error = "the description's root is not <cloth>";
    return false;
  }
  const char* name = xml_get_text(xml_find_child(root, "name"), default_name ? default_name : "");
  if (!*name || strlen(name) >= CLOTH_SIM_NAME_SIZE) {
    *error = "the cloth's name is empty or longer than 27 characters";
    return false;
  }
  // Copies no terminator; the zero comes from the reset above, and the length check leaves room
  // for it.
  memcpy(out->name, name, strlen(name));
  out->rest_damping = 0.98f;
  out->wind_scale = 1.0f;
  out->calm_wind_max = 20.0f;
  out->gravity_scale = 1.0f;
  out->fast_damping = 0.5f;
  if (!child_int(root, "substeps", 1, CLOTH_SIM_MAX_SUBSTEPS, &out->substeps, error) ||
      !child_float(root, "damping", &out->rest_damping, error) ||
      !child_float(root, "wind_scale", &out->wind_scale, error) ||
      !child_float(root, "calm_wind", &out->calm_wind_max, error) ||
      !child_float(root, "gravity", &out->gravity_scale, error) ||
      !child_float(root, "fast_damping", &out->fast_damping, error))
    return false;
  // All bones are collected before the grid and capsules are read, so a <bone> may stand anywhere
  // under the root. Their order matters, because the position in this list is the index stored in
  // the file.
  std::vector<named_bone> bones;
  for (const xml_node* b = xml_find_child(root, "bone"); b; b = xml_find_next(root, b, "bone")) {
    named_bone bone;
    bone.name = xml_get_text(xml_find_child(b, "name"), "");
    if (bone.name.empty() || !child_vector(b, "position", &bone.position, error)) {
      // An empty string here means the name was missing; a bad position has already left its own
      // reason.
      if (error->empty()) *error = "a <bone> without <name>";
      return false;
    }
    bones.push_back(bone);
  }
  if (bones.size() > CLOTH_SIM_MAX_BONE + 1) {
    *error = "more than 128 bones";
    return false;
  }
  const xml_node* grid = xml_find_child(root, "grid");
  grid_desc g;
  if (!grid) {
    *error = "no <grid>";
    return false;
  }
  if (!read_grid(grid, bones, &g, error)) return false;
  for (const xml_node* c = xml_find_child(root, "capsule"); c; c = xml_find_next(root, c, "capsule")) {
    cloth_sim_capsule capsule;
    if (!read_capsule(c, bones, &capsule, error)) return false;
    out->capsules.push_back(capsule);
  }
  lay_grid(g, bones, out);
  // The game's own reader is the check: what it refuses is not written.
  std::vector<uint8_t> bytes = cloth_sim_write(*out);
  // Only the verdict of this parse is used. The caller gets the record as built, not the one read
  // back.
  cloth_sim_file checked;
  if (!cloth_sim_parse(out->name, bytes.data(), bytes.size(), &checked)) {
    *error = thread_scratch_text();
    return false;
  }
  return true;
}

bool cloth_desc_build_text(const char* text, const char* default_name, cloth_sim_file* out, std::string* error) {
  dynamic_mempool pool;
  // Sized from the text: 16 bytes per character plus 64 KiB, so 1000 characters get 81536 bytes.
  // The pool ends with this function, so the finished record must not point into the tree; the
  // name, for one, is copied.
  if (!text || !pool.create(strlen(text) * 16 + (1u << 16), "cloth description")) {
    *error = "no memory for the description";
    return false;
  }
  const xml_node* root = xml_parse_text(text, &pool);
  if (!root) {
    *error = thread_scratch_text();
    return false;
  }
  return cloth_desc_build(root, default_name, out, error);
}
