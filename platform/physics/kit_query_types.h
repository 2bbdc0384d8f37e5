#pragma once
// The records of the kit's casts and queries (kit_query.h) that other parts of the kit hold and the
// game's collectors derive from: shape-key paths, the inputs and hits of ray and linear casts, and
// the collectors that receive the hits. Records only: the casts are kit_query.h's.

#include <cstdint>

#include "platform/physics/kit_array.h"
#include "platform/physics/kit_types.h"

struct kit_shape;

// ---- shape-key paths ----
// The keys from the root shape inwards: a list's child index, a collection's own key, a mesh
// triangle or height-field cell. Unused levels hold KIT_KEY_NONE.
constexpr int KIT_KEY_PATH_DEPTH = 8;
struct kit_key_path {
  uint32_t keys[KIT_KEY_PATH_DEPTH] = {KIT_KEY_NONE, KIT_KEY_NONE, KIT_KEY_NONE, KIT_KEY_NONE,
                                       KIT_KEY_NONE, KIT_KEY_NONE, KIT_KEY_NONE, KIT_KEY_NONE};
  int depth = 0;
};
// The innermost key (KIT_KEY_NONE for a path without keys).
inline uint32_t kit_key_path_innermost(const kit_key_path& path) {
  return path.depth > 0 ? path.keys[path.depth - 1] : KIT_KEY_NONE;
}

// ---- ray casts ----
struct kit_ray_input {
  kit_vec3 from;
  kit_vec3 to;
  uint32_t filter_info = 0;
  bool filter_children = true;  // ask the filter about each list or collection child
};

struct kit_ray_hit {
  float fraction = 1.0f;  // along from..to
  kit_vec3 normal;        // world space (the shape's own frame for kit_body_ray_cast)
  kit_object_id root = KIT_NO_OBJECT;
  kit_key_path path;
  int32_t extra_info = -1;  // no shape of the kit sets it
};

// Receives the hits of a cast. Hits at or beyond `early_out_fraction` are not reported; a collector
// lowers it to cut the cast short (0 stops it).
class kit_ray_collector {
 public:
  virtual ~kit_ray_collector() = default;
  virtual void add_hit(const kit_ray_hit& hit) = 0;
  float early_out_fraction = 1.0f;
};

class kit_closest_ray_collector : public kit_ray_collector {
 public:
  kit_ray_hit hit;
  bool has_hit() const { return hit.root != KIT_NO_OBJECT; }
  void reset() {
    hit = kit_ray_hit{};
    early_out_fraction = 1.0f;
  }
  void add_hit(const kit_ray_hit& h) override {
    hit = h;
    early_out_fraction = h.fraction;
  }
};

class kit_all_ray_collector : public kit_ray_collector {
 public:
  kit_array<kit_ray_hit> hits;
  void add_hit(const kit_ray_hit& h) override { hits.push(h); }
  void reset() {
    hits.clear();
    early_out_fraction = 1.0f;
  }
  void sort();  // by fraction, nearest first
};

// ---- linear casts of a convex shape ----
constexpr float KIT_CAST_TOLERANCE = 1.1920929e-7f;

struct kit_linear_cast_input {
  const kit_shape* shape = nullptr;  // convex (sphere, box, capsule, cylinder, triangle, convex vertices)
  kit_transform from;                // the shape's start; it moves without turning
  kit_vec3 to;                       // where the shape's origin ends
  uint32_t filter_info = 0;
  kit_object_id caster = KIT_NO_OBJECT;  // the cast's own body: never hit, and shown to the filter
  bool filter_children = true;
  float max_extra_penetration = KIT_CAST_TOLERANCE;  // Bullet's allowed penetration
  float start_point_tolerance = KIT_CAST_TOLERANCE;  // hits closer than this to the start are kept at 0
};

struct kit_cast_hit {
  float fraction = 1.0f;  // the kit's contact distance of a linear cast: the fraction of the path
  kit_vec3 position;      // the contact point, world space
  kit_vec3 normal;        // the surface normal of the hit body, world space
  kit_object_id root[2] = {KIT_NO_OBJECT, KIT_NO_OBJECT};  // the caster (or none) and the body hit
  kit_key_path path[2];
};

class kit_cast_collector {
 public:
  virtual ~kit_cast_collector() = default;
  virtual void add_hit(const kit_cast_hit& hit) = 0;
  float early_out_fraction = 1.0f;
};

class kit_closest_cast_collector : public kit_cast_collector {
 public:
  kit_cast_hit hit;
  bool has_hit() const { return hit.root[1] != KIT_NO_OBJECT; }
  void reset() {
    hit = kit_cast_hit{};
    early_out_fraction = 1.0f;
  }
  void add_hit(const kit_cast_hit& h) override {
    hit = h;
    early_out_fraction = h.fraction;
  }
};

class kit_all_cast_collector : public kit_cast_collector {
 public:
  kit_array<kit_cast_hit> hits;
  void add_hit(const kit_cast_hit& h) override { hits.push(h); }
  void reset() {
    hits.clear();
    early_out_fraction = 1.0f;
  }
  void sort();
};
