// Vehicle descriptions for `zvktool vehicle create`: one statement a line, words separated by
// blanks, '#' starts a comment (docs/formats.md, "Vehicle descriptions").
#include <algorithm>
#include <cmath>
#include <sstream>

#include "base/hash.h"
#include "tools/vehicle_writer.h"

namespace {

// Used only to turn a stored hash back into a name. The kind statement hashes whatever name it is
// given, so a kind missing here can still be written but has no name to print.
constexpr const char* KNOWN_KINDS[] = {
    "Front Wheel", "Rear Wheel",      "Axel Wheel 3",  "Axel Wheel 4",      "Door",          "Hood",   "Trunk", "glass",
    "Bumper",      "Wheel Collision", "Wheel_Bumpers", "Chassis_Collision", "Tread Segment", "Turret", "Body",  "Light",
};

// A cylinder takes 2 + 2 * 12 = 26 vertices and 12 * 4 = 48 triangles, or 144 indices; the vertex
// limit in build_mesh is computed from this constant.
constexpr int CYLINDER_SIDES = 12;
constexpr float PI = 3.14159265f;

// A piece of geometry of an owner (the chassis, a part, a group's on or off sub-mesh).
struct piece {
  bool cylinder = false;
  vector3 a, b;  // box corners, or cylinder ends
  float radius = 0.0f;
  // Index into builder::material_names. A piece that names no material keeps 0, the first material
  // of the description.
  int material = 0;
};

struct submesh_build {
  std::vector<piece> pieces;
};

// What the statements gather before the mesh and the shapes are made.
struct builder {
  // The builder keeps lists in step with those in `out`: part_submesh and part_collides have one
  // entry for each of out->parts, and material_names one for each of out->materials. A statement
  // that adds to one must add to the others, since they are matched by index alone.
  vehicle_mesh_desc* out = nullptr;
  std::vector<submesh_build> submeshes;
  // Stays -1 until the chassis gets its first box or cylinder; the entries of part_submesh work
  // the same way.
  int chassis_submesh = -1;
  bool chassis_collides = true;
  std::vector<int> part_submesh;
  std::vector<bool> part_collides;
  std::vector<std::string> material_names;
  bool morph_wanted = false;
  std::string morph_name;
  float morph_depth = 0.0f;
  // The current owner: -1 the chassis, else a part; the current group (or none).
  int owner = -1;
  // Points into a vector of the current owner, so it must be set again or cleared whenever that
  // vector grows or the owner changes.
  vehicle_prop_group_desc* group = nullptr;
};

// Returns false so that a caller can report and leave in one return statement.
bool fail(std::string* error, int line, const std::string& what) {
  *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

// Once a number is missing the stream stays failed and later reads from it fail too. Optional
// values can therefore stand only at the end of a statement.
bool read_vector(std::istringstream& in, vector3* v) { return static_cast<bool>(in >> v->x >> v->y >> v->z); }

bool read_matrix(std::istringstream& in, matrix33* m) {
  return read_vector(in, &m->right) && read_vector(in, &m->up) && read_vector(in, &m->forward);
}

// Takes the remainder of the line with its inner blanks, which >> would split: "kind Front Wheel"
// has to give "Front Wheel".
std::string rest_of(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  const size_t first = rest.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = rest.find_last_not_of(" \t\r");
  return rest.substr(first, last - first + 1);
}

// The index returned is also the index of the sub-mesh's LOD record, because build_mesh walks this
// list in order and nothing is removed from it.
int new_submesh(builder& b) {
  b.submeshes.emplace_back();
  return static_cast<int>(b.submeshes.size()) - 1;
}

int owner_submesh(builder& b) {
  // A reference, so that the new index is stored with its owner. Sub-meshes are numbered by first
  // use: if a part gets a box before the chassis does, the part has 0 and the chassis 1.
  int& s = b.owner < 0 ? b.chassis_submesh : b.part_submesh[static_cast<size_t>(b.owner)];
  if (s < 0) s = new_submesh(b);
  return s;
}

int material_index(const builder& b, const std::string& name) {
  for (size_t i = 0; i < b.material_names.size(); ++i)
    if (b.material_names[i] == name) return static_cast<int>(i);
  return -1;
}

// "box X0 Y0 Z0 X1 Y1 Z1 [MATERIAL]" or "cylinder X0 Y0 Z0 X1 Y1 Z1 RADIUS [MATERIAL]".
bool read_piece(builder& b, std::istringstream& in, bool cylinder, piece* p, std::string* why) {
  p->cylinder = cylinder;
  if (!read_vector(in, &p->a) || !read_vector(in, &p->b) || (cylinder && !(in >> p->radius))) {
    *why = cylinder ? "cylinder X0 Y0 Z0 X1 Y1 Z1 RADIUS [MATERIAL]" : "box X0 Y0 Z0 X1 Y1 Z1 [MATERIAL]";
    return false;
  }
  // The corners may come in any order, so they are sorted on each axis: (1, 0, 2) and (-1, 1, 0)
  // become (-1, 0, 0) and (1, 1, 2). build_shape relies on this, since its half extents (b - a) /
  // 2, here (1, 0.5, 1), must not be negative.
  if (!cylinder) {
    const vector3 lo{std::min(p->a.x, p->b.x), std::min(p->a.y, p->b.y), std::min(p->a.z, p->b.z)};
    const vector3 hi{std::max(p->a.x, p->b.x), std::max(p->a.y, p->b.y), std::max(p->a.z, p->b.z)};
    p->a = lo;
    p->b = hi;
  } else if (!(p->radius > 0.0f)) {
    *why = "a cylinder's radius must be above 0";
    return false;
  }
  std::string material;
  // The material is optional but must already be declared when it is named, so material statements
  // come before the pieces that use them.
  if (in >> material) {
    p->material = material_index(b, material);
    if (p->material < 0) {
      *why = "unknown material " + material;
      return false;
    }
  }
  return true;
}

void add_cylinder(mesh_geometry& g, const piece& p) {
  vector3 axis = p.b - p.a;
  const float length = vector3_length(axis);
  // When the ends nearly coincide, the upward axis is used instead of dividing by a length close
  // to zero.
  axis = length > 1e-6f ? axis * (1.0f / length) : vector3{0, 1, 0};
  // The helper must not be parallel to the axis, or the cross product would vanish. An axis close
  // to vertical therefore takes the X direction as helper.
  const vector3 helper = std::fabs(axis.y) < 0.9f ? vector3{0, 1, 0} : vector3{1, 0, 0};
  const vector3 side = vector3_normalized(vector3_cross(helper, axis)), across = vector3_cross(axis, side);
  // Layout from `base` on: 0 and 1 are the centres of the ends a and b, 2 to 13 the ring around a,
  // and 14 to 25 the ring around b. The triangles below are written in these offsets. The cast
  // fits because build_mesh checks the vertex count first.
  const uint16_t base = static_cast<uint16_t>(g.positions.size());
  const vector3 middle = (p.a + p.b) * 0.5f;
  g.positions.push_back(p.a);
  g.positions.push_back(p.b);
  for (int end = 0; end < 2; ++end) {
    for (int k = 0; k < CYLINDER_SIDES; ++k) {
      const float angle = 2.0f * PI * static_cast<float>(k) / CYLINDER_SIDES;
      g.positions.push_back((end ? p.b : p.a) + (side * std::cos(angle) + across * std::sin(angle)) * p.radius);
    }
  }
  // Each triangle faces away from the middle of the cylinder.
  auto triangle = [&](int i, int j, int k) {
    const uint16_t t[3] = {static_cast<uint16_t>(base + i), static_cast<uint16_t>(base + j),
                           static_cast<uint16_t>(base + k)};
    const vector3 &x = g.positions[t[0]], &y = g.positions[t[1]], &z = g.positions[t[2]];
    // The vector from the cylinder's middle to the triangle's centre stands for outward. If the
    // normal from the winding points against it, the last two corners are swapped, so callers may
    // pass corners in either order.
    const vector3 outward = (x + y + z) * (1.0f / 3.0f) - middle;
    const bool flip = vector3_dot(vector3_cross(y - x, z - x), outward) < 0.0f;
    g.indices.push_back(t[0]);
    g.indices.push_back(flip ? t[2] : t[1]);
    g.indices.push_back(flip ? t[1] : t[2]);
  };
  // Each side adds one triangle to either end cap and two to the wall. For the last side, k = 11,
  // n wraps to 0 and closes the ring.
  for (int k = 0; k < CYLINDER_SIDES; ++k) {
    const int n = (k + 1) % CYLINDER_SIDES;
    triangle(0, 2 + k, 2 + n);
    triangle(1, 2 + CYLINDER_SIDES + n, 2 + CYLINDER_SIDES + k);
    triangle(2 + k, 2 + CYLINDER_SIDES + k, 2 + n);
    triangle(2 + n, 2 + CYLINDER_SIDES + k, 2 + CYLINDER_SIDES + n);
  }
}

// The render mesh: one LOD record a sub-mesh, its draw ranges one a material it uses.
bool build_mesh(builder& b, std::string* why) {
  mesh_geometry g;
  std::vector<mesh_lod_desc> lods;
  std::vector<size_t> first_vertices;
  for (const submesh_build& s : b.submeshes) {
    mesh_lod_desc lod;
    const size_t first_vertex = g.positions.size();
    first_vertices.push_back(first_vertex);
    // Pieces are gathered one material at a time, whatever their order in the description, so that
    // each material's indices form one unbroken run that a single draw range can cover.
    for (size_t m = 0; m < std::max<size_t>(b.material_names.size(), 1); ++m) {
      const size_t start = g.indices.size(), vertex_start = g.positions.size();
      for (const piece& p : s.pieces) {
        if (static_cast<size_t>(p.material) != m) continue;
        // Indices have 16 bits, so vertex 65535 is the last one they can reach. The room asked for
        // is that of a cylinder, for a box as well.
        if (g.positions.size() + 2 + 2 * CYLINDER_SIDES > 0x10000) {
          *why = "more than 65536 vertices";
          return false;
        }
        if (p.cylinder) {
          add_cylinder(g, p);
        } else {
          g.add_box(p.a, p.b);
        }
      }
      // A material that this sub-mesh does not use gets no draw range.
      if (g.indices.size() == start) continue;
      mesh_submesh_desc d;
      d.material = static_cast<uint16_t>(m);
      d.start_index = static_cast<uint32_t>(start);
      d.index_count = static_cast<uint32_t>(g.indices.size() - start);
      // The vertex range includes both ends, unlike start and count of the indices. A mesh that
      // begins with one cylinder has start_index 0, index_count 144 and vertices 0 to 25; a
      // cylinder of the next material then starts at index 144 with vertices 26 to 51.
      d.vertex_range[0] = static_cast<uint32_t>(vertex_start);
      d.vertex_range[1] = static_cast<uint32_t>(g.positions.size() - 1);
      lod.submeshes.push_back(d);
    }
    if (g.positions.size() == first_vertex) {
      *why = "a sub-mesh without geometry";
      return false;
    }
    // The bounds start from a real vertex. Starting from zero would pull the origin into the box
    // of a sub-mesh that lies away from it.
    lod.box_min = lod.box_max = g.positions[first_vertex];
    for (size_t v = first_vertex; v < g.positions.size(); ++v) {
      const vector3& q = g.positions[v];
      lod.box_min = {std::min(lod.box_min.x, q.x), std::min(lod.box_min.y, q.y), std::min(lod.box_min.z, q.z)};
      lod.box_max = {std::max(lod.box_max.x, q.x), std::max(lod.box_max.y, q.y), std::max(lod.box_max.z, q.z)};
    }
    lod.centre = (lod.box_min + lod.box_max) * 0.5f;
    lods.push_back(lod);
  }
  b.out->mesh = mesh_record_desc{};
  g.store(&b.out->mesh);
  b.out->mesh.lods = lods;
  if (!b.morph_wanted) return true;
  // The body pushed in: every vertex moves toward its sub-mesh's centre by the depth's share.
  morph_target_desc target;
  target.name_checksum = name_crc(b.morph_name.c_str());
  target.offsets.resize(g.positions.size());
  // v runs on from one sub-mesh to the next, and each stretch ends where the next sub-mesh's
  // vertices begin, so every vertex gets one offset. At depth 0.25 a vertex 2 units from its
  // sub-mesh's centre moves 0.5 toward it; depth 1 would bring it to the centre.
  for (size_t s = 0, v = 0; s < lods.size(); ++s) {
    const size_t end = s + 1 < lods.size() ? first_vertices[s + 1] : g.positions.size();
    for (; v < end; ++v) target.offsets[v] = (lods[s].centre - g.positions[v]) * b.morph_depth;
  }
  b.out->has_morph = true;
  b.out->morph.kind = RL_MORPH_KIND_OFFSETS;
  b.out->morph.targets = {target};
  return true;
}

// One list shape an owner that collides: a child a piece (boxes placed at their centres).
int build_shape(builder& b, int submesh) {
  // A box is stored as half extents around its centre, so the child carries the position. A
  // cylinder holds its own end points, so its child position is left at the default.
  collision_shape_desc list;
  list.kind = COLLISION_SHAPE_LIST;
  for (const piece& p : b.submeshes[static_cast<size_t>(submesh)].pieces) {
    collision_list_child child;
    if (p.cylinder) {
      child.shape.kind = COLLISION_SHAPE_CYLINDER;
      child.shape.a = p.a;
      child.shape.b = p.b;
      child.shape.radius = p.radius;
    } else {
      child.position = (p.a + p.b) * 0.5f;
      child.shape.kind = COLLISION_SHAPE_BOX;
      child.shape.half_extents = (p.b - p.a) * 0.5f;
    }
    list.children.push_back(child);
  }
  b.out->shapes.push_back(list);
  return static_cast<int>(b.out->shapes.size()) - 1;
}

void build_shapes(builder& b) {
  // Shape keys count pieces, first those of the chassis and then those of the colliding parts in
  // order; a part stores its first key relative to its parent's. With 3 chassis pieces, a door of
  // 2 and a window of 1 whose parent is the door, the door starts at 3 and the window at 5, stored
  // as 5 - 3 = 2.
  int key = 0;
  if (b.chassis_submesh >= 0 && b.chassis_collides) {
    b.out->chassis_shape = build_shape(b, b.chassis_submesh);
    key += static_cast<int>(b.out->shapes.back().children.size());
  }
  std::vector<int> first_key(b.out->parts.size(), 0);
  for (size_t i = 0; i < b.out->parts.size(); ++i) {
    vehicle_part_desc& part = b.out->parts[i];
    part.submesh = b.part_submesh[i];
    if (part.submesh < 0 || !b.part_collides[i]) continue;
    part.shape = build_shape(b, part.submesh);
    part.shape_key_count = static_cast<uint32_t>(b.out->shapes.back().children.size());
    first_key[i] = key;
    // The parent's entry in first_key is already final here, because the parent statement accepts
    // only earlier parts.
    part.first_shape_key = key - (part.parent >= 0 ? first_key[static_cast<size_t>(part.parent)] : 0);
    key += static_cast<int>(part.shape_key_count);
  }
}

vehicle_prop_point_desc prop_point(const std::string& name, const vector3& position) {
  vehicle_prop_point_desc p;
  p.name = name;
  p.name_crc = name_crc(name.c_str());
  p.transform.position = position;
  return p;
}

std::vector<vehicle_prop_group_desc>& owner_groups(builder& b) {
  // The reference points into out->parts for a part, so it must not be kept across a statement
  // that adds a part.
  return b.owner < 0 ? b.out->prop_groups : b.out->parts[static_cast<size_t>(b.owner)].prop_groups;
}

// Part names are unique, since the part statement refuses a name that is found here; the first
// match is the only one.
int find_part(const builder& b, const std::string& name) {
  for (size_t i = 0; i < b.out->parts.size(); ++i)
    if (b.out->parts[i].name == name) return static_cast<int>(i);
  return -1;
}

// Part statements; false with the reason in `why` (empty when the word is no part statement).
bool part_statement(builder& b, const std::string& word, std::istringstream& in, std::string* why) {
  // `why` doubles as the result: each branch writes to it only on a mistake, and an unknown word
  // fills it too, so an empty text at the end means success.
  vehicle_part_desc& part = b.out->parts[static_cast<size_t>(b.owner)];
  if (word == "kind") {
    part.kind_name = rest_of(in);
    part.kind = stri_hash(part.kind_name.c_str());
    if (part.kind_name.empty()) *why = "kind NAME";
  } else if (word == "parent") {
    std::string name;
    in >> name;
    // The current part is the last one in the list, so a name found is either an earlier part or
    // the part itself, which is refused. Parents thus always have a lower index and cannot form a
    // loop.
    part.parent = find_part(b, name);
    if (part.parent < 0 || part.parent == b.owner) *why = "parent NAME of an earlier part";
  } else if (word == "position") {
    if (!read_vector(in, &part.position)) *why = "position X Y Z";
  } else if (word == "rotation") {
    if (!read_matrix(in, &part.rotation)) *why = "rotation RIGHT UP FORWARD (9 numbers)";
  } else if (word == "flags") {
    if (!(in >> part.flags)) *why = "flags N";
  } else if (word == "damage_class") {
    if (!(in >> part.damage_class) || part.damage_class > VEHICLE_DAMAGE_CLASS_MAX) *why = "damage_class 0..6";
  } else if (word == "physical_material") {
    std::string name;
    if (!(in >> name)) *why = "physical_material NAME";
    part.material = vehicle_material_name_hash(name.c_str());
  } else if (word == "mass") {
    if (!(in >> part.mass) || part.mass < 0.0f) *why = "mass M (0 or more)";
  } else if (word == "centre_of_mass") {
    if (!read_vector(in, &part.centre_of_mass)) *why = "centre_of_mass X Y Z";
  } else if (word == "inertia") {
    if (!read_matrix(in, &part.inertia)) *why = "inertia (9 numbers)";
  } else if (word == "hinge") {
    // The hinge counts only when axis, pivot and angle were all read, seven numbers in this order.
    part.has_hinge = read_vector(in, &part.hinge.axis) && read_vector(in, &part.hinge.pivot) &&
                     static_cast<bool>(in >> part.hinge.max_angle);
    if (!part.has_hinge) *why = "hinge AX AY AZ PX PY PZ MAX_ANGLE";
  } else if (word == "deform_offset") {
    if (!read_vector(in, &part.deform_offset)) *why = "deform_offset X Y Z";
  } else if (word == "deform_rotation") {
    quaternion& q = part.deform_rotation;
    if (!(in >> q.x >> q.y >> q.z >> q.w)) *why = "deform_rotation X Y Z W";
  } else {
    *why = "unknown statement " + word;
  }
  return why->empty();
}

bool statement(builder& b, const std::string& word, std::istringstream& in, std::string* why) {
  // Words that no branch here knows go to part_statement while a part is the owner, so a word
  // handled here hides a part statement of the same name. The owner and group set by one line
  // decide where the following lines put their data.
  vehicle_mesh_desc& d = *b.out;
  if (word == "material") {
    std::string name, shader;
    float rgb[3];
    if (!(in >> name >> shader >> rgb[0] >> rgb[1] >> rgb[2])) {
      *why = "material NAME SHADER R G B";
      return false;
    }
    if (material_index(b, name) >= 0) {
      *why = "material " + name + " given twice";
      return false;
    }
    material_record_desc m;
    m.shader_crc = name_crc(shader.c_str());
    m.name_crc = name_crc(name.c_str());
    // vector_names and vectors are matched by position: the colour goes under "Tint" with a fourth
    // value of 1, and the fixed 16 under "Specular_Power".
    m.vector_names = {name_crc("Tint"), name_crc("Specular_Power")};
    m.vectors = {{rgb[0], rgb[1], rgb[2], 1.0f}, {16.0f, 0.0f, 0.0f, 0.0f}};
    d.materials.push_back(m);
    b.material_names.push_back(name);
  } else if (word == "chassis") {
    b.owner = -1;
    b.group = nullptr;
  } else if (word == "part") {
    std::string name;
    if (!(in >> name) || name.size() >= VEHICLE_PART_NAME_SIZE || find_part(b, name) >= 0) {
      *why = "part NAME (a new name of at most 39 characters)";
      return false;
    }
    if (d.parts.size() >= VEHICLE_MESH_MAX_PARTS) {
      *why = "more than 66 parts";
      return false;
    }
    // The part, its sub-mesh index and its collision flag are added together to keep the three
    // lists the same length. A part starts without geometry and with collision on.
    d.parts.emplace_back();
    d.parts.back().name = name;
    b.part_submesh.push_back(-1);
    b.part_collides.push_back(true);
    b.owner = static_cast<int>(d.parts.size()) - 1;
    // The group is dropped with its owner, so that on, off and point lines cannot reach into the
    // previous owner's group.
    b.group = nullptr;
  } else if (word == "box" || word == "cylinder") {
    piece p;
    if (!read_piece(b, in, word == "cylinder", &p, why)) return false;
    // The piece goes to the owner's own sub-mesh even after a group statement; only on and off add
    // geometry to a group.
    b.submeshes[static_cast<size_t>(owner_submesh(b))].pieces.push_back(p);
  } else if (word == "on" || word == "off") {
    std::string kind;
    piece p;
    if (!b.group || !(in >> kind) || (kind != "box" && kind != "cylinder")) {
      *why = word + " box|cylinder ... after a group statement";
      return false;
    }
    if (!read_piece(b, in, kind == "cylinder", &p, why)) return false;
    // The first piece of each state creates its sub-mesh. These sub-meshes are drawn but get no
    // collision, because build_shapes looks only at those of the chassis and the parts.
    int32_t& s = word == "on" ? b.group->on_submesh : b.group->off_submesh;
    if (s < 0) s = new_submesh(b);
    b.submeshes[static_cast<size_t>(s)].pieces.push_back(p);
  } else if (word == "collision") {
    std::string what;
    if (!(in >> what) || what != "none") {
      *why = "collision none";
      return false;
    }
    // Only a flag is set, as the shapes are made after the last line; the statement works before
    // or after the owner's boxes.
    if (b.owner < 0) {
      b.chassis_collides = false;
    } else {
      b.part_collides[static_cast<size_t>(b.owner)] = false;
    }
  } else if (word == "prop" || word == "point") {
    std::string name;
    vector3 position;
    if (!(in >> name) || !read_vector(in, &position)) {
      *why = word + " NAME X Y Z [RIGHT UP FORWARD]";
      return false;
    }
    vehicle_prop_point_desc p = prop_point(name, position);
    matrix33 rotation;
    // The rotation is used only when all nine numbers are read; otherwise the point keeps its
    // default orientation.
    if (read_matrix(in, &rotation)) p.transform.orientation = rotation;
    if (word == "point") {
      if (!b.group) {
        *why = "point NAME X Y Z after a group statement";
        return false;
      }
      // A point belongs to the current group, while a prop goes to the chassis or part even when a
      // group is open.
      b.group->points.push_back(p);
    } else if (b.owner < 0) {
      d.prop_points.push_back(p);
    } else {
      d.parts[static_cast<size_t>(b.owner)].prop_points.push_back(p);
    }
  } else if (word == "prop_deform") {
    // The last prop point of the vehicle itself moves and turns this far when fully dented.
    if (b.owner >= 0 || b.group || d.prop_points.empty()) {
      *why = "prop_deform after a prop of the chassis";
      return false;
    }
    vehicle_prop_point_desc& p = d.prop_points.back();
    quaternion& q = p.deform_rotation;
    if (!read_vector(in, &p.deform_offset) || !(in >> q.x >> q.y >> q.z >> q.w)) {
      *why = "prop_deform X Y Z QX QY QZ QW";
      return false;
    }
    p.animated = true;
  } else if (word == "group") {
    std::string name;
    if (!(in >> name)) {
      *why = "group NAME";
      return false;
    }
    // A group statement adds a new group to the current owner even if the name was used before.
    // Growing the vector may move its elements, so b.group is taken again from the new last one.
    std::vector<vehicle_prop_group_desc>& groups = owner_groups(b);
    groups.emplace_back();
    groups.back().name = name;
    groups.back().name_crc = name_crc(name.c_str());
    b.group = &groups.back();
  } else if (word == "point_set") {
    vehicle_point_set_desc set;
    // Points are read until three more numbers cannot be had, so six numbers give two points.
    vector3 v;
    while (read_vector(in, &v)) set.points.push_back(v);
    if (set.points.empty()) {
      *why = "point_set X Y Z [X Y Z ...]";
      return false;
    }
    d.point_sets.push_back(set);
  } else if (word == "segment_spacing") {
    if (!(in >> d.segment_spacing)) *why = "segment_spacing F";
  } else if (word == "chassis_inertia") {
    if (!read_matrix(in, &d.chassis_inertia)) *why = "chassis_inertia (9 numbers)";
  } else if (word == "morph") {
    if (!(in >> b.morph_name >> b.morph_depth) || b.morph_wanted) *why = "morph NAME DEPTH (once)";
    b.morph_wanted = true;
  } else if (word == "constraint") {
    std::string kind, part, other;
    vehicle_mesh_constraint c;
    if (!(in >> kind >> part >> other) || !read_vector(in, &c.frame.position)) {
      *why = "constraint KIND PART OTHER|chassis X Y Z [VALUES...]";
      return false;
    }
    // The word is compared with the names from vehicle_constraint_kind_name, so reading and
    // printing share one spelling. -1 remains when none matches.
    c.kind = -1;
    for (int k = VEHICLE_CONSTRAINT_BALL; k <= VEHICLE_CONSTRAINT_RAGDOLL; ++k)
      if (kind == vehicle_constraint_kind_name(k)) c.kind = k;
    // Both parts must be declared above this line. For `other` the word "chassis" gives -1 on
    // purpose, so the check below has to tell it from a name that was not found.
    const int p = find_part(b, part), o = other == "chassis" ? -1 : find_part(b, other);
    if (c.kind < 0 || p < 0 || (o < 0 && other != "chassis")) {
      *why = "constraint: unknown kind or part";
      return false;
    }
    // Stored numbers are shifted by one so that 0 can mean the chassis: a hinge between the second
    // part and the chassis has part 2 and other 0.
    c.part = static_cast<int16_t>(p + 1);
    c.other = static_cast<int16_t>(o + 1);
    // The values are optional; those after the last one given keep their defaults.
    for (float& v : c.values)
      if (!(in >> v)) break;
    c.limited = c.kind == VEHICLE_CONSTRAINT_HINGE ? 1 : 0;
    d.constraints.push_back(c);
  } else if (word == "constraint_frame") {
    // The last constraint's frame axes (rows right, up, forward) and its breaking threshold.
    if (d.constraints.empty() || !read_matrix(in, &d.constraints.back().frame.orientation)) {
      *why = "constraint_frame RIGHT UP FORWARD (9 numbers) [BREAK] after a constraint";
      return false;
    }
    // Read into a local first, so that a line without the threshold leaves the constraint's own
    // value alone.
    float threshold = 0.0f;
    if (in >> threshold) d.constraints.back().break_threshold = threshold;
  } else if (b.owner >= 0) {
    return part_statement(b, word, in, why);
  } else {
    *why = "unknown statement " + word + " (or a part statement before any part)";
  }
  return why->empty();
}

}  // namespace

const char* vehicle_constraint_kind_name(int32_t kind) {
  // The kind is used directly as an index, so the constants must count up from 0 in the order of
  // these names.
  constexpr const char* NAMES[] = {"ball", "hinge", "prismatic", "ragdoll"};
  return kind >= VEHICLE_CONSTRAINT_BALL && kind <= VEHICLE_CONSTRAINT_RAGDOLL ? NAMES[kind] : nullptr;
}

const char* vehicle_part_kind_name(uint32_t kind) {
  // A hash cannot be turned back, so each known name is hashed and compared; null means the kind
  // is not in the list.
  for (const char* name : KNOWN_KINDS)
    if (stri_hash(name) == kind) return name;
  return nullptr;
}

// Works in two passes. The lines are read first, filling the parts, materials and piece lists; the
// mesh and then the shapes are built once all pieces are known, because a later line may still add
// to an earlier sub-mesh. After a failure `out` can be partly filled, so it should be used only
// when the result is true.
bool vehicle_desc_build_text(const char* text, vehicle_mesh_desc* out, std::string* error) {
  *out = vehicle_mesh_desc{};
  builder b;
  b.out = out;
  std::istringstream lines(text ? text : "");
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // The comment is cut before the words are read, so '#' cannot be part of a name. Lines left
    // empty are skipped but still counted, which keeps the reported numbers true to the text.
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::string word, why;
    if (!(in >> word)) continue;
    if (!statement(b, word, in, &why)) return fail(error, number, why);
  }
  // These checks concern the whole description, so the line number they report is that of the last
  // line read.
  if (out->materials.empty()) return fail(error, number, "no material statement");
  if (b.chassis_submesh < 0) return fail(error, number, "the chassis has no geometry");
  out->chassis_submesh = b.chassis_submesh;
  std::string why;
  if (!build_mesh(b, &why)) return fail(error, number, why);
  build_shapes(b);
  return true;
}
