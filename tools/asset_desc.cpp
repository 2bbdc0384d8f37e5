/*
 * Reads line-based text descriptions of meshes, materials and rigs into the description structs
 * the caller passes in. for_each_statement cuts the text into words and hands each statement to a
 * handler, which returns a reason or an empty string; the first reason stops the reading and is
 * reported with its line number. For a mesh, one mesh_builder gathers shared geometry and
 * per-vertex weights as the statements run, and its finish then derives ranges, boxes and vertex
 * bytes, so it must come after the last statement. Order matters in the text too: a material
 * precedes its textures, a rig precedes weights, and a parent bone precedes its children.
 */
#include "tools/asset_desc.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/hash.h"
#include "base/whole_file.h"

namespace {

using words = std::vector<std::string>;

// Without a '#', find returns npos and substr keeps the whole line. Carriage returns count as
// white space, so files with either line ending split alike. A line holding only a remark gives no
// words, which callers skip. OBJ files go through here as well.
words split(const std::string& line) {
  std::string text = line.substr(0, line.find('#'));
  std::istringstream in(text);
  words out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The parse must end at the terminator, so "1.5x" is refused, and the isfinite test turns away
// "inf" and "nan", which strtof accepts. errno is cleared first because strtof sets it on a range
// error but does not reset it. *out is written even when the result is false.
bool number(const std::string& text, float* out) {
  char* end;
  errno = 0;
  *out = strtof(text.c_str(), &end);
  return !text.empty() && *end == 0 && errno == 0 && std::isfinite(*out);
}

// Decimal only: "010" is 10, and "0x10" is refused because the parse stops at the x. Both bounds
// are inclusive. On overflow strtol returns the nearest limit and sets errno, so the errno test
// keeps such a value from passing as a real one.
bool whole(const std::string& text, long min, long max, long* out) {
  char* end;
  errno = 0;
  *out = strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == 0 && errno == 0 && *out >= min && *out <= max;
}

// Words w[first .. first + count - 1] as floats.
bool floats(const words& w, size_t first, size_t count, float* out) {
  // The count is exact, so surplus words are refused: with first 1 and count 3 the statement must
  // have four words. Handlers rely on this as their only length check.
  if (w.size() != first + count) return false;
  for (size_t i = 0; i < count; ++i)
    if (!number(w[first + i], &out[i])) return false;
  return true;
}

// Words w[first .. first + count - 1] as floats, whatever follows them.
bool leading_floats(const words& w, size_t first, size_t count, float* out) {
  // For statements whose floats are followed by whole numbers, such as dome and ridge; those
  // callers check the total word count themselves.
  if (w.size() < first + count) return false;
  for (size_t i = 0; i < count; ++i)
    if (!number(w[first + i], &out[i])) return false;
  return true;
}

// Reads the lines of `text`, handing each statement's words to `statement`, which returns a reason
// ("" when accepted).
template <typename F>
bool for_each_statement(const char* text, std::string* error, F statement) {
  // Null text reads as empty and succeeds here; the callers find the missing content afterwards
  // and report that.
  std::istringstream in(text ? text : "");
  int line_number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counted before empty lines are skipped, so the number in an error matches the text as an
    // editor shows it.
    ++line_number;
    words w = split(line);
    if (w.empty()) continue;
    std::string reason = statement(w);
    if (!reason.empty()) {
      *error = "line " + std::to_string(line_number) + ": " + reason;
      return false;
    }
  }
  return true;
}

// "material", "texture" and "vector"; "" when accepted, "?" when the statement is not one of them.
std::string material_statement(const words& w, std::vector<material_record_desc>* materials,
                               std::vector<std::string>* names) {
  if (w[0] == "material") {
    if (w.size() != 3) return "expected: material NAME SHADER";
    material_record_desc m;
    m.name_crc = name_crc(w[1].c_str());
    m.shader_crc = name_crc(w[2].c_str());
    // materials and names grow together, so index i means the same material in both; the submesh
    // and tint statements depend on that. A repeated name is not refused, and lookups by name then
    // find the first one.
    materials->push_back(m);
    if (names) names->push_back(w[1]);
    return "";
  }
  if (w[0] == "texture") {
    if (materials->empty()) return "a texture before any material";
    long flags = 0;
    // The word count is tested before w[3] is touched. Without a fourth word, flags stays 0.
    if ((w.size() != 3 && w.size() != 4) || (w.size() == 4 && !whole(w[3], 0, 7, &flags)))
      return "expected: texture NAME SAMPLER [ADDRESS_FLAGS 0-7]";
    materials->back().textures.push_back({w[1], name_crc(w[2].c_str()), 0, static_cast<uint8_t>(flags)});
    return "";
  }
  if (w[0] == "vector") {
    if (materials->empty()) return "a vector before any material";
    std::array<float, 4> v;
    if (w.size() != 6 || !floats(w, 2, 4, v.data())) return "expected: vector NAME X Y Z W";
    if (materials->back().vectors.size() >= 32) return "more than 32 vectors";
    // Name and value are pushed as a pair, so vector_names[i] always labels vectors[i]; tint
    // searches the one to change the other.
    materials->back().vector_names.push_back(name_crc(w[1].c_str()));
    materials->back().vectors.push_back(v);
    return "";
  }
  // A signal to the caller, not a message: each caller tries its own statements next or turns it
  // into an "unknown statement" reason.
  return "?";
}

// The state of one mesh description while its statements run. d points at the caller's output, is
// not owned, and must be set before the first statement. Positions and indices of all LODs collect
// in g, where each sub-mesh is a contiguous run of the index list; they reach d->mesh only in
// finish.
struct mesh_builder {
  mesh_file_desc* d = nullptr;
  std::string folder;
  mesh_geometry g;
  std::vector<std::string> material_names;
  bool in_submesh = false;
  bool lit = false;  // format 18: every triangle's own corners with its face normal
  bool has_rig = false;
  std::vector<std::string> rig_bones;        // the bone names of the "rig" statement's rig
  std::vector<mesh_vertex_weights> weights;  // per vertex, where `weighted` says so
  std::vector<uint8_t> weighted;
  size_t added_first = 0, added_end = 0;  // the vertices the statement before added

  // Makes the first LOD on demand, so a description without a "lod" statement still gets one. The
  // reference points into a vector and is invalid once another LOD is added.
  mesh_lod_desc& lod() {
    if (d->mesh.lods.empty()) d->mesh.lods.emplace_back();
    return d->mesh.lods.back();
  }
  // The sub-mesh new triangles join; one of material 0 when none was started.
  void open_submesh(uint16_t material) {
    mesh_submesh_desc s;
    s.material = material;
    // The run begins at the current end of the index list and has no triangles yet; finish refuses
    // a sub-mesh that stays that way.
    s.start_index = static_cast<uint32_t>(g.indices.size());
    lod().submeshes.push_back(s);
    in_submesh = true;
  }
  // Recomputes the count from the whole list instead of adding to it, which works because the last
  // sub-mesh runs to the end: start 36 with 72 indices in total gives 36. It has to be called
  // after indices are added and before another sub-mesh opens.
  void close_triangles() {
    if (!in_submesh) open_submesh(0);
    mesh_submesh_desc& s = lod().submeshes.back();
    s.index_count = static_cast<uint32_t>(g.indices.size()) - s.start_index;
  }
  std::string triangle(long a, long b, long c) {
    // A triangle can name only vertices that already exist. The vertex and obj statements stop at
    // 65536 positions, so an accepted index there is at most 65535 and fits the 16-bit cast.
    const long n = static_cast<long>(g.positions.size());
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) return "a triangle names a vertex that is not there";
    if (!in_submesh) open_submesh(0);
    for (long i : {a, b, c}) g.indices.push_back(static_cast<uint16_t>(i));
    close_triangles();
    return "";
  }
  std::string obj(const std::string& file) {
    std::vector<uint8_t> bytes;
    if (!read_whole_file((folder + file).c_str(), bytes)) return "cannot read " + file;
    // Indices in the file count from its own first vertex, while g may already hold others. With
    // 100 positions present, index 1 becomes 100 + 1 - 1 = 100.
    const long base = static_cast<long>(g.positions.size());
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(in, line);) {
      words w = split(line);
      if (w.empty()) continue;
      // Only "v" and "f" lines are used; others, such as normals and texture coordinates, are
      // passed over. Words after the third coordinate are ignored.
      if (w[0] == "v") {
        float p[3];
        if (w.size() < 4 || !number(w[1], &p[0]) || !number(w[2], &p[1]) || !number(w[3], &p[2]))
          return file + ": bad vertex";
        if (g.positions.size() >= 65536) return file + ": more than 65536 vertices";
        g.positions.push_back({p[0], p[1], p[2]});
      } else if (w[0] == "f") {
        std::vector<long> corner;
        for (size_t i = 1; i < w.size(); ++i) {
          long v;
          // Keeps the position index of a corner: "7/2/5" gives "7".
          std::string index = w[i].substr(0, w[i].find('/'));
          if (!whole(index, -1000000, 1000000, &v) || v == 0) return file + ": bad face";
          // A negative index counts back from the newest vertex read so far: with 103 positions,
          // -1 is 102. Zero has no meaning in either form and was refused above.
          corner.push_back(v > 0 ? base + v - 1 : static_cast<long>(g.positions.size()) + v);
        }
        if (corner.size() < 3) return file + ": a face of fewer than 3 corners";
        // Splits the face into a fan around its first corner, keeping the winding: corners 0 1 2 3
        // become 0 1 2 and 0 2 3.
        for (size_t i = 2; i < corner.size(); ++i) {
          std::string reason = triangle(corner[0], corner[i - 1], corner[i]);
          if (!reason.empty()) return file + ": " + reason;
        }
      }
    }
    return "";
  }

  // Every statement but "weights" leaves the vertices it added for a "weights" that follows.
  std::string statement(const words& w) {
    // The added vertices are the range from before up to the new size: with 10 positions, a
    // "vertex" statement leaves 10 to 11. A statement that adds none, such as "material", leaves
    // an empty range, so "weights" after it is refused.
    const size_t before = g.positions.size();
    std::string reason = w[0] == "weights" ? weights_statement(w) : w[0] == "include" ? include(w) : statement_body(w);
    if (w[0] != "weights") {
      // Weights right after an included description would reach into it: none may follow it.
      added_first = w[0] == "include" ? g.positions.size() : before;
      added_end = g.positions.size();
    }
    return reason;
  }

  // "include FILE": the statements of a description beside this one, in place (a variant of a
  // mesh reads its base first); at most four deep.
  int include_depth = 0;
  std::string include(const words& w) {
    if (w.size() != 2) return "expected: include FILE";
    // With '/' refused, an included file's own includes resolve against the same folder as the
    // outer ones.
    if (w[1].find('/') != std::string::npos) return "include names a file beside the description: " + w[1];
    // The limit also ends the reading of a file that includes itself.
    if (include_depth == 4) return "includes nest more than 4 deep at " + w[1];
    std::vector<uint8_t> bytes;
    if (!read_whole_file((folder + w[1]).c_str(), bytes)) return "cannot read " + w[1];
    ++include_depth;
    std::string error;
    // The included statements run on this same builder, so its materials, rig, "lit" flag and open
    // sub-mesh carry on into the including description.
    const bool ok = for_each_statement(std::string(bytes.begin(), bytes.end()).c_str(), &error,
                                       [&](const words& inner) { return statement(inner); });
    --include_depth;
    return ok ? "" : w[1] + ": " + error;
  }

  // "tint MATERIAL X Y Z W": the Tint vector of a material named before, set or added.
  std::string tint(const words& w) {
    float f[4];
    if (w.size() != 6 || !floats(w, 2, 4, f)) return "expected: tint MATERIAL X Y Z W";
    const auto found = std::find(material_names.begin(), material_names.end(), w[1]);
    if (found == material_names.end()) return "no material named " + w[1];
    material_record_desc& m = d->materials[static_cast<size_t>(found - material_names.begin())];
    const uint32_t name = name_crc("Tint");
    // An existing Tint is overwritten in place, so an including description can recolour a
    // material from its base without adding a second vector. The limit of 32 therefore applies
    // only when one is added.
    for (size_t i = 0; i < m.vector_names.size(); ++i)
      if (m.vector_names[i] == name) {
        m.vectors[i] = {f[0], f[1], f[2], f[3]};
        return "";
      }
    if (m.vectors.size() >= 32) return "more than 32 vectors";
    m.vector_names.push_back(name);
    m.vectors.push_back({f[0], f[1], f[2], f[3]});
    return "";
  }

  std::string rig(const std::string& file) {
    std::vector<uint8_t> bytes;
    if (!read_whole_file((folder + file).c_str(), bytes)) return "cannot read " + file;
    rig_desc desc;
    std::string error;
    if (!rig_desc_build_text(std::string(bytes.begin(), bytes.end()).c_str(), "rig", &desc, &error))
      return file + ": " + error;
    // Only the bone names are kept, in rig order, so that a name's position is its bone index. A
    // later rig statement replaces them all, but weights already stored keep their indices.
    rig_bones.clear();
    for (const rig_bone_desc& b : desc.bones) rig_bones.push_back(b.name);
    has_rig = true;
    return "";
  }

  // A bone of the skeleton by index or rig bone name; -1 with the reason.
  long bone_of(const std::string& word, std::string* reason) const {
    // The skeleton: the rig's bones, then the bone map's further bones; the palette holds 64.
    const size_t skeleton = std::min<size_t>(MESH_MAX_BONES, std::max(rig_bones.size(), d->bone_map.size()));
    long bone = -1;
    // A number is tried first, so a bone whose name is a whole number can be reached only by
    // index. With 20 rig bones and 24 bone map entries, index 22 is accepted though it has no
    // name. The bone map is measured at this moment, so entries for such bones must come before
    // the weights that use them.
    if (!whole(word, 0, 0x7fffffff, &bone)) {
      auto found = std::find(rig_bones.begin(), rig_bones.end(), word);
      if (found == rig_bones.end()) {
        *reason = "no bone named " + word + " in the rig";
        return -1;
      }
      bone = static_cast<long>(found - rig_bones.begin());
    }
    if (static_cast<size_t>(bone) >= skeleton) {
      *reason = "bone " + word + " is past the rig's " + std::to_string(skeleton) + " bones";
      return -1;
    }
    return bone;
  }

  // "weights B0 W0 [B1 W1 ...]": the bones and weights of the vertices the statement before added.
  std::string weights_statement(const words& w) {
    // The keyword plus pairs always makes an odd number of words. The upper limit also keeps the
    // loop within the two fixed arrays below.
    if (w.size() < 3 || w.size() % 2 == 0 || w.size() > 1 + 2 * size_t{MESH_MAX_INFLUENCES})
      return "expected: weights BONE WEIGHT [BONE WEIGHT ...] (1 to 4 bones)";
    if (!has_rig) return "weights before any rig statement";
    if (added_first == added_end) return "weights must follow a vertex, box, capsule or obj statement";
    uint8_t bones[MESH_MAX_INFLUENCES];
    float values[MESH_MAX_INFLUENCES];
    int count = 0;
    float sum = 0.0f;
    for (size_t i = 1; i + 1 < w.size(); i += 2) {
      std::string reason;
      const long bone = bone_of(w[i], &reason);
      if (bone < 0) return reason;
      if (!number(w[i + 1], &values[count]) || values[count] < 0.0f || values[count] > 1.0f)
        return "a weight is a number from 0 to 1: " + w[i + 1];
      // Only the first count entries have been filled, so the search stops there. The cast loses
      // nothing because bone_of keeps the index below the palette size.
      if (std::find(bones, bones + count, static_cast<uint8_t>(bone)) != bones + count)
        return "bone " + w[i] + " is named twice";
      bones[count] = static_cast<uint8_t>(bone);
      sum += values[count++];
    }
    // The tolerance admits rounded decimals: three weights of 0.333 sum to 0.999 and pass, while
    // 0.5 and 0.4 are refused.
    if (std::fabs(sum - 1.0f) > 0.01f) {
      char text[64];
      snprintf(text, sizeof text, "the weights sum to %g, not 1", static_cast<double>(sum));
      return text;
    }
    // Both arrays are brought level with the positions only here; vertices added since the last
    // weights come in as unweighted.
    weights.resize(g.positions.size());
    weighted.resize(g.positions.size());
    // The whole range is tested before any of it is written. This is what refuses a second
    // "weights" line after the same shape.
    for (size_t v = added_first; v < added_end; ++v)
      if (weighted[v]) return "the vertices have their weights already";
    const mesh_vertex_weights packed = mesh_weights_quantize(bones, values, count);
    for (size_t v = added_first; v < added_end; ++v) {
      weights[v] = packed;
      weighted[v] = 1;
    }
    return "";
  }

  // Material statements are tried first, and "?" lets the rest through. The float array is sized
  // for the longest statement, a tag with a position and three axes.
  std::string statement_body(const words& w) {
    std::string reason = material_statement(w, &d->materials, &material_names);
    if (reason != "?") return reason;
    const std::string& s = w[0];
    float f[12];
    if (s == "tint") return tint(w);
    if (s == "kind") {
      if (w.size() != 2) return "expected: kind static|character|foliage";
      if (w[1] == "static")
        d->kind = MESH_FILE_STATIC;
      else if (w[1] == "character")
        d->kind = MESH_FILE_CHARACTER;
      else if (w[1] == "foliage")
        d->kind = MESH_FILE_FOLIAGE;
      else
        return "unknown kind " + w[1];
      return "";
    }
    if (s == "lit") {
      if (w.size() != 1) return "expected: lit";
      // Only a flag until finish, so "lit" may stand anywhere and applies to the whole mesh.
      lit = true;
      return "";
    }
    if (s == "lod") {
      if (w.size() != 1 && !floats(w, 1, 3, f)) return "expected: lod [X Y Z]";
      d->mesh.lods.emplace_back();
      if (w.size() == 4) d->mesh.lods.back().centre = {f[0], f[1], f[2]};
      // Without this, triangles of the new LOD would find a sub-mesh marked open that belongs to
      // the LOD before. The next triangle now opens one of material 0 unless "submesh" comes
      // first.
      in_submesh = false;
      return "";
    }
    if (s == "submesh") {
      if (w.size() != 2) return "expected: submesh MATERIAL";
      for (size_t i = 0; i < material_names.size(); ++i) {
        if (material_names[i] != w[1]) continue;
        open_submesh(static_cast<uint16_t>(i));
        return "";
      }
      return "no material named " + w[1];
    }
    if (s == "vertex") {
      if (!floats(w, 1, 3, f)) return "expected: vertex X Y Z";
      if (g.positions.size() >= 65536) return "more than 65536 vertices";
      g.positions.push_back({f[0], f[1], f[2]});
      return "";
    }
    if (s == "triangle") {
      long t[3];
      if (w.size() != 4) return "expected: triangle A B C";
      for (int i = 0; i < 3; ++i)
        if (!whole(w[1 + i], 0, 65535, &t[i])) return "expected: triangle A B C";
      return triangle(t[0], t[1], t[2]);
    }
    if (s == "box") {
      if (!floats(w, 1, 6, f)) return "expected: box X0 Y0 Z0 X1 Y1 Z1";
      // The sub-mesh must be open before the shape adds its indices. Opened afterwards by
      // close_triangles, it would start behind them and count none. The other shapes below follow
      // the same order.
      if (!in_submesh) open_submesh(0);
      if (!g.add_box({f[0], f[1], f[2]}, {f[3], f[4], f[5]})) return "more than 65536 vertices";
      close_triangles();
      return "";
    }
    if (s == "capsule") {
      if (!floats(w, 1, 7, f) || !(f[6] > 0.0f)) return "expected: capsule X0 Y0 Z0 X1 Y1 Z1 RADIUS";
      if (!in_submesh) open_submesh(0);
      if (!g.add_capsule({f[0], f[1], f[2]}, {f[3], f[4], f[5]}, f[6])) return "more than 65536 vertices";
      close_triangles();
      return "";
    }
    if (s == "dome") {
      long n[2];
      // Words 1 to 5 are floats and the last two are whole numbers with their own ranges. The size
      // test comes first, so w[6] and w[7] exist when they are read.
      if (w.size() != 8 || !leading_floats(w, 1, 5, f) || !whole(w[6], 3, 256, &n[0]) || !whole(w[7], 1, 64, &n[1]))
        return "expected: dome X Y Z RADIUS HEIGHT SIDES RINGS";
      if (!in_submesh) open_submesh(0);
      if (!g.add_dome({f[0], f[1], f[2]}, f[3], f[4], int(n[0]), int(n[1]))) return "more than 65536 vertices";
      close_triangles();
      return "";
    }
    if (s == "ridge") {
      long n[2];
      if (w.size() != 10 || !leading_floats(w, 1, 7, f) || !whole(w[8], 3, 1024, &n[0]) ||
          !whole(w[9], 0, 65535, &n[1]))
        return "expected: ridge X Y Z RADIUS BOTTOM LOW HIGH SIDES SEED";
      if (!in_submesh) open_submesh(0);
      if (!g.add_ridge({f[0], f[1], f[2]}, f[3], f[4], f[5], f[6], int(n[0]), uint32_t(n[1])))
        return "more than 65536 vertices";
      close_triangles();
      return "";
    }
    if (s == "obj") return w.size() == 2 ? obj(w[1]) : "expected: obj FILE";
    if (s == "rig") return w.size() == 2 ? rig(w[1]) : "expected: rig FILE";
    if (s == "tag") {
      matrix43 t;
      // The number of words picks the form: 5 gives a position only and leaves the orientation at
      // its default, 14 gives a position and the three axes.
      if (w.size() == 5 && floats(w, 2, 3, f)) {
        t.position = {f[0], f[1], f[2]};
      } else if (w.size() == 14 && floats(w, 2, 12, f)) {
        t.position = {f[0], f[1], f[2]};
        t.orientation.right = {f[3], f[4], f[5]};
        t.orientation.up = {f[6], f[7], f[8]};
        t.orientation.forward = {f[9], f[10], f[11]};
      } else {
        return "expected: tag NAME X Y Z [RIGHT UP FORWARD as 9 numbers]";
      }
      d->tags.push_back({w[1], t});
      return "";
    }
    if (s == "bone_map") {
      // Entries are appended, so a long map can be spread over several statements; their order
      // sets the positions in the map.
      for (size_t i = 1; i < w.size(); ++i) {
        long b;
        if (!whole(w[i], 0, 255, &b)) return "bone_map takes bone indices 0-255";
        d->bone_map.push_back(static_cast<uint32_t>(b));
      }
      return "";
    }
    if (s == "record24") {
      std::array<float, 6> r;
      if (!floats(w, 1, 6, r.data())) return "expected: record24 and 6 numbers";
      d->records24.push_back(r);
      return "";
    }
    if (s == "record40") {
      std::array<float, 10> r;
      if (!floats(w, 1, 10, r.data())) return "expected: record40 and 10 numbers";
      d->records40.push_back(r);
      return "";
    }
    if (s == "user") {
      for (size_t i = 1; i < w.size(); ++i) {
        long v;
        if (!whole(w[i], 0, 0x7fffffff, &v)) return "user takes whole numbers";
        // Each number becomes four bytes, lowest first: 258 is stored as 2, 1, 0, 0.
        for (int b = 0; b < 4; ++b) d->user_block.push_back(static_cast<uint8_t>(v >> (8 * b)));
      }
      return "";
    }
    if (s == "collision") {
      if (w.size() != 2) return "expected: collision FILE";
      if (!read_whole_file((folder + w[1]).c_str(), d->collision)) return "cannot read " + w[1];
      return "";
    }
    return "unknown statement " + s;
  }

  // Vertex ranges of the sub-meshes and the boxes of the LODs from the vertices they use.
  std::string finish() {
    if (d->mesh.lods.empty() || g.indices.empty()) return "the mesh has no triangles";
    for (mesh_lod_desc& lod : d->mesh.lods) {
      // Reset for each LOD, so that its box spans all of its sub-meshes and nothing from the other
      // LODs.
      bool any = false;
      for (mesh_submesh_desc& s : lod.submeshes) {
        // When no material was named, index 0 is allowed, since that is what open_submesh(0) gives
        // triangles without a "submesh" statement.
        if (s.material >= material_names.size() && !(material_names.empty() && s.material == 0))
          return "a sub-mesh without its material";
        if (s.index_count == 0) return "a sub-mesh without triangles";
        uint32_t low = 0xffff, high = 0;
        for (uint32_t i = s.start_index; i < s.start_index + s.index_count; ++i) {
          const uint32_t v = g.indices[i];
          low = v < low ? v : low;
          high = v > high ? v : high;
          const vector3& p = g.positions[v];
          // The box starts at the first vertex used and not at zero; otherwise a mesh away from
          // the origin would have a box stretched to reach it.
          if (!any) lod.box_min = lod.box_max = p;
          any = true;
          lod.box_min = {std::min(lod.box_min.x, p.x), std::min(lod.box_min.y, p.y), std::min(lod.box_min.z, p.z)};
          lod.box_max = {std::max(lod.box_max.x, p.x), std::max(lod.box_max.y, p.y), std::max(lod.box_max.z, p.z)};
        }
        // First vertex and count: indices 8, 10 and 9 give 8 and 3. Vertices between low and high
        // count even if this sub-mesh does not use them.
        s.vertex_range[0] = low;
        s.vertex_range[1] = high - low + 1;
      }
      if (!any) return "a LOD without sub-meshes";
    }
    // Stores the plain form first; the skinned and lit paths below then replace parts of it, so
    // they must come after.
    g.store(&d->mesh);
    // One weighted vertex makes the whole mesh skinned, and then every vertex needs weights. The
    // resize below marks vertices added after the last "weights" statement as unweighted, so the
    // loop reports them.
    const bool skinned = std::find(weighted.begin(), weighted.end(), 1) != weighted.end();
    if (skinned) {
      if (d->kind != MESH_FILE_CHARACTER) return "bone weights are for character meshes (kind character)";
      weighted.resize(g.positions.size());
      weights.resize(g.positions.size());
      for (size_t v = 0; v < g.positions.size(); ++v)
        if (!weighted[v]) return "vertex " + std::to_string(v) + " has no weights";
      if (!lit) store_skinned_shared();
    }
    if (lit) return store_lit(skinned);
    return "";
  }

  // Vertex format 1 over the shared vertices, each with its averaged normal and texture
  // coordinates from its position.
  void store_skinned_shared() {
    // Replaces only the vertex bytes and their format. Vertex order stays as in g, so the stored
    // indices and the ranges from finish still hold.
    const std::vector<vector3> normals = g.vertex_normals();
    memory_sink v;
    byte_writer vw(v);
    for (size_t k = 0; k < g.positions.size(); ++k) {
      const vector3& p = g.positions[k];
      mesh_write_skinned_vertex(vw, p, normals[k], weights[k], coordinate(p.x + p.z), coordinate(p.y));
    }
    d->mesh.vertex_stride = MESH_SKINNED_STRIDE;
    d->mesh.vertex_format = MESH_SKINNED_FORMAT;
    d->mesh.vertices = v.bytes();
  }

  // A texture coordinate in 1/4096 (0 for a position sum that is not a number).
  static int16_t coordinate(float f) {
    // 0.5 becomes 2048, and values from about 8 upwards stay at 32767. The clamp comes before the
    // cast because converting a float outside the 16-bit range is undefined; it also handles an
    // infinite sum, but not NaN, hence the separate test.
    const float scaled = f * 4096.0f;
    return std::isnan(scaled) ? 0 : static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
  }

  // Vertex format 18 (position, byte normal, two short texture coordinates, a pad word), or
  // format 1 with each corner's bones and weights for a skinned mesh: three vertices of its own for
  // each triangle, with the face normal of its clockwise corners and texture coordinates from the
  // position.
  std::string store_lit(bool skinned) {
    const size_t n = g.indices.size();
    // Each corner becomes a vertex with its own 16-bit index, so the limit is on corners, not on
    // shared vertices: 21845 triangles at most.
    if (n > 0x10000) return "more than 65536 corners for a lit mesh";
    memory_sink v, i;
    byte_writer vw(v), iw(i);
    for (size_t t = 0; t + 2 < n; t += 3) {
      const vector3 &a = g.positions[g.indices[t]], &b = g.positions[g.indices[t + 1]],
                    &c = g.positions[g.indices[t + 2]];
      vector3 normal = vector3_cross(b - a, c - a);
      const float length = vector3_length(normal);
      // Corners so far apart that the normal overflows get the upward one, as degenerate ones do.
      normal = length > 0.0f && std::isfinite(length) ? normal * (1.0f / length) : vector3{0, 1, 0};
      for (size_t corner = 0; corner < 3; ++corner) {
        const vector3* p = &g.positions[g.indices[t + corner]];
        if (skinned) {
          mesh_write_skinned_vertex(vw, *p, normal, weights[g.indices[t + corner]], coordinate(p->x + p->z),
                                    coordinate(p->y));
          continue;
        }
        write_xyz(vw, *p);
        // Maps -1..1 to 0..255 with rounding: -1 gives 0, 0 gives 128 and 1 gives 255.
        for (float f : {normal.x, normal.y, normal.z}) vw.u8(static_cast<uint8_t>((f * 0.5f + 0.5f) * 255.0f + 0.5f));
        vw.u8(255);
        vw.i16(coordinate(p->x + p->z));
        vw.i16(coordinate(p->y));
        vw.u32(0);
      }
    }
    // Corners were written in index order, so the new index list simply counts up. Each sub-mesh
    // keeps its start_index and index_count, and the same two numbers become its vertex range
    // below, replacing the range finish computed for the shared vertices.
    for (size_t k = 0; k < n; ++k) iw.u16(static_cast<uint16_t>(k));
    d->mesh.vertex_stride = skinned ? MESH_SKINNED_STRIDE : 24;
    d->mesh.vertex_format = skinned ? MESH_SKINNED_FORMAT : 18;
    d->mesh.vertex_count = static_cast<uint32_t>(n);
    d->mesh.vertices = v.bytes();
    d->mesh.indices = i.bytes();
    for (mesh_lod_desc& lod : d->mesh.lods)
      for (mesh_submesh_desc& s : lod.submeshes) {
        s.vertex_range[0] = s.start_index;
        s.vertex_range[1] = s.index_count;
      }
    return "";
  }
};

}  // namespace

// The output is reset first, and after a failure it holds whatever was gathered until then. *error
// is written only on failure. An empty folder leaves file names as given; otherwise a closing
// slash is added if it lacks one.
bool mesh_desc_build_text(const char* text, const std::string& folder, mesh_file_desc* out, std::string* error) {
  *out = mesh_file_desc{};
  mesh_builder b;
  b.d = out;
  b.folder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  if (!for_each_statement(text, error, [&](const words& w) { return b.statement(w); })) return false;
  std::string reason = b.finish();
  if (!reason.empty()) *error = reason;
  return reason.empty();
}

// Takes only the material, texture and vector statements. No name list is needed, as nothing here
// looks a material up by name. Text without a material is an error even when every line was
// accepted.
bool material_desc_build_text(const char* text, std::vector<material_record_desc>* out, std::string* error) {
  out->clear();
  bool ok = for_each_statement(text, error, [&](const words& w) {
    std::string reason = material_statement(w, out, nullptr);
    return reason == "?" ? "unknown statement " + w[0] : reason;
  });
  if (ok && out->empty()) {
    *error = "no material";
    return false;
  }
  return ok;
}

bool rig_desc_build_text(const char* text, const std::string& name, rig_desc* out, std::string* error) {
  *out = rig_desc{};
  out->name = name;
  // Finds only bones read so far, and -1 means none. That is what forces parents, and the bones of
  // tags, to be listed before their use.
  auto bone_index = [&](const std::string& bone) {
    for (size_t i = 0; i < out->bones.size(); ++i)
      if (out->bones[i].name == bone) return static_cast<int>(i);
    return -1;
  };
  bool ok = for_each_statement(text, error, [&](const words& w) -> std::string {
    float f[3];
    if (w[0] == "bone") {
      if (w.size() != 6 || !floats(w, 3, 3, f)) return "expected: bone NAME PARENT|- X Y Z";
      if (out->bones.size() >= 64) return "more than 64 bones";
      if (bone_index(w[1]) >= 0) return "bone " + w[1] + " named twice";
      rig_bone_desc b;
      b.name = w[1];
      // "-" makes a root, and more than one is allowed. As a parent must already be listed, its
      // index is always lower than its child's.
      b.parent = w[2] == "-" ? -1 : bone_index(w[2]);
      if (w[2] != "-" && b.parent < 0) return "no bone named " + w[2] + " before this one";
      b.from_parent = {f[0], f[1], f[2]};
      // The parent's bind position is complete by now, so a sum of offsets is enough: a root at 0
      // 1 0 with a child at 0 0.5 0 puts the child at 0 1.5 0.
      b.bind = b.parent < 0 ? b.from_parent : out->bones[static_cast<size_t>(b.parent)].bind + b.from_parent;
      out->bones.push_back(b);
      return "";
    }
    if (w[0] == "tag") {
      if (w.size() != 6 || !floats(w, 3, 3, f)) return "expected: tag NAME BONE X Y Z";
      rig_tag_desc t;
      t.name = w[1];
      t.bone = bone_index(w[2]);
      if (t.bone < 0) return "no bone named " + w[2];
      t.transform.position = {f[0], f[1], f[2]};
      out->tags.push_back(t);
      return "";
    }
    return "unknown statement " + w[0];
  });
  if (ok && out->bones.empty()) {
    *error = "no bone";
    return false;
  }
  return ok;
}
