#pragma once
// Destroyable shape tests: grid buildings of 1 m boxes written by the chunk writer and loaded
// through the chunk registry; shapes made here are released by the test.

#include <vector>

#include "destruction/destroyable_shape.h"
#include "tests/destruction/chunk_fixture.h"
#include "world/object.h"

// A stand-in mover: type 2, subtype 0 (a general mover) unless told otherwise.
class test_mover : public object {
 public:
  explicit test_mover(uint8_t sub = 0) {
    type = 2;
    subtype = sub;
  }
  const char* get_class_name() override { return "test_mover"; }
  void release() override {}
};

class destroyable_test : public chunk_test {
 protected:
  void SetUp() override {
    chunk_test::SetUp();
    destroyable_shape_hooks_reset();
    live_ = destroyable_shape_live_count();
  }
  void TearDown() override {
    destroyable_shape_hooks_reset();
    EXPECT_EQ(destroyable_shape_live_count(), live_) << "shapes left behind";
    chunk_test::TearDown();
  }

  // nx x ny x nz touching 1 m boxes, auto-linked; one group per layer of y; alternating
  // concrete and glass when `mixed`.
  static chunk_desc grid(int nx, int ny, int nz, bool mixed = false) {
    chunk_desc d;
    d.materials = {"concrete", "glass", "steel"};
    chunk_destroyable_desc b;
    for (int y = 0; y < ny; ++y) b.groups.push_back({"layer" + std::to_string(y), matrix33()});
    for (int y = 0; y < ny; ++y)
      for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
          chunk_piece_desc p;
          p.position = {x + 0.5f, y + 0.5f, z + 0.5f};
          p.half_extents = {0.5f, 0.5f, 0.5f};
          p.group = y;
          p.material = mixed && (x + y + z) % 3 == 0 ? "glass" : "concrete";
          b.pieces.push_back(p);
        }
    b.auto_links = true;
    d.destroyables.push_back(b);
    d.instances.push_back({0x100, "building", 0, true});
    return d;
  }

  const destroyable_base* load_grid(const char* name, int nx, int ny, int nz, bool mixed = false) {
    if (!load(name, write(grid(nx, ny, nz, mixed)))) return nullptr;
    return chunk_find_by_name(name)->destroyables[0];
  }

  static void attach_all(zvk_destroyable_shape* s) {
    for (uint32_t i = 0; i < s->base->piece_count; ++i) destroyable_shape_set_piece(s, i, true);
  }

  static std::vector<uint32_t> owned(const zvk_destroyable_shape* s) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < s->base->piece_count; ++i)
      if (destroyable_shape_owns(s, i)) out.push_back(i);
    return out;
  }

 private:
  int live_ = 0;
};
