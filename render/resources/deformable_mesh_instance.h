#pragma once
// `rl_deformable_mesh_instance`: a compound instance whose vertices can be dented. Each vertex has
// a weight byte in the morph instance (0 undamaged, 255 fully deformed) that the vertex shader
// uses to blend towards the static morph target. Impacts are recorded as hits (a program-wide pool
// of 500) and painted into the weights once per frame; weights only grow, up to each hit's cap.

#include <cstdint>

#include "render/resources/compound_mesh_instance.h"

class rl_morph_instance;

constexpr int RL_DEFORMATION_HITS = 500;

struct rl_deformation_hit {
  vector3 position;  // in the instance's space
  float radius = 0.0f;
  float strength = 0.0f;
  uint8_t cap = 0;
  int32_t part = -1;  // -1: every part
  rl_deformation_hit* next = nullptr;
};

class rl_deformable_mesh_instance final : public rl_compound_mesh_instance {
 public:
  static rl_deformable_mesh_instance* create();
  void release() override;
  ~rl_deformable_mesh_instance() override;

  void draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags) override;
  void draw_default(rl_draw_context* context, const rl_view* view, uint32_t part, uint32_t draw_flags) override;
  void draw_material_effects(rl_draw_context* context, int32_t count, rl_decal* const* effects) override;
  void select_shader_variant() override;
  // 25, 26
  virtual void set_morph_instance(rl_morph_instance* new_morph);
  virtual rl_morph_instance* get_morph_instance() { return morph; }

  // Paints one hit into the weights (only with a morph).
  void apply_hit(const rl_deformation_hit& hit);

  rl_morph_instance* morph = nullptr;
  rl_deformation_hit* hits = nullptr;  // oldest first
  rl_deformation_hit* last_hit = nullptr;
  rl_deformable_mesh_instance* pending_next = nullptr;
  rl_deformable_mesh_instance* pending_previous = nullptr;
  bool pending = false;
  bool morph_bound = false;  // this draw's morph streams are bound

 private:
  void apply_hit_to_part(const rl_deformation_hit& hit, int32_t part);
  void upload_morph();
  void unbind_morph();
  void drop_hits();
};

rl_object_pool& rl_deformable_mesh_instance_pool();
rl_deformable_mesh_instance* rl_deformable_mesh_instance_new();
// False when the hit pool is empty (the impact is lost).
bool rl_deformable_mesh_instance_add_hit(rl_deformable_mesh_instance* instance, const vector3& position, float radius,
                                         float strength, uint8_t cap, int32_t part);
// Once per frame (the scene renderer, before the shadow passes): every pending instance's hits.
void rl_deformable_mesh_instances_process_hits();
// Hits out of the pool (tests and diagnostics).
int rl_deformation_hits_in_use();
