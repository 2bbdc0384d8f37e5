#pragma once
// MINIMAL: morph containers and morph instances are not built. This stand-in keeps what the
// deformable mesh instances use of a morph instance: a counted reference, the per-vertex weight
// bytes made on first use, the upload offset the shader-variant choice reads, and upload and bind
// calls that do nothing yet.

#include <cstdint>

class rl_morph_instance {
 public:
  // Vertex count of the mesh the weights cover; `has_container` tells the shader choice that a
  // static morph target exists.
  static rl_morph_instance* create(uint32_t vertex_count, bool has_container);
  void add_reference() { ++references; }
  // Drops one reference; the last one frees the instance.
  void release();

  // The weights (zeroed) are made when missing; false when they cannot be had.
  bool ensure_weights();
  void upload() {}
  void bind() {}

  uint8_t* weights = nullptr;
  uint32_t vertex_count = 0;
  int32_t upload_offset = -1;
  bool has_container = false;
  int32_t references = 0;
  // Tests: refuse the next ensure_weights, as the full "Deformation weights" pool would.
  bool refuse_weights = false;

 private:
  rl_morph_instance() = default;
  ~rl_morph_instance();
};
