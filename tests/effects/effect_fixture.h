#pragma once
// Effects in the main world: one zone with its objects created around ZONE_POINT, the camera there
// with every sphere in view, the three effect tables read from text and a one-emitter template for
// every visual, the stepped game clock, and 1,400 free particle
// renderables unless a case says otherwise. The fixture may stand over another fixture of the
// test's (its base is set up first and torn down last), for cases whose objects host effects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "effects/sight_blockers.h"
#include "render/scene/render_world.h"
#include "tools/effect_writer.h"
#include "world/camera_position.h"
#include "world/object_moved.h"
#include "world/world.h"
#include "world/world_module.h"

constexpr vector3 ZONE_POINT{-200.0f, 0.0f, -200.0f};
// How long the fixture's templates run, in seconds.
constexpr float FIXTURE_TEMPLATE_DURATION = 2.0f;

// A template file that runs for FIXTURE_TEMPLATE_DURATION with one parametric emitter whose
// particles live 0.05 s: the effect has live particles while it emits and none a frame after its
// emission stops (kept for the whole run: templates read from their file while they live).
inline const std::vector<uint8_t>& fixture_template_file() {
  static const std::vector<uint8_t> bytes = [] {
    effect_desc desc;
    desc.duration = FIXTURE_TEMPLATE_DURATION;
    effect_desc_emitter sparks;
    effect_emitter_set(&sparks, "simulated", {0});
    effect_emitter_set(&sparks, "lifetime", {0.05});
    sparks.curves[VFX_CURVE_EMISSION_RATE].values = {0, 100};
    desc.emitters.push_back(sparks);
    return effect_file_write(desc);
  }();
  return bytes;
}
inline bool fixture_template_load(const char* name) {
  const std::vector<uint8_t>& file = fixture_template_file();
  return effect_template_on_load(name, file.data(), static_cast<uint32_t>(file.size()), nullptr, 0);
}

inline int g_free_renderables = 1400;

template <class base = ::testing::Test>
class effect_world_over : public base {
 protected:
  void SetUp() override {
    base::SetUp();
    if (this->HasFatalFailure()) return;
    game_clock_reset();
    sight_blockers_clear();
    ASSERT_TRUE(world_module_init()) << thread_scratch_text();
    w_ = &world_main();
    zone_ = world_zone_add(w_, "terr_07_08");
    ASSERT_NE(zone_, nullptr) << thread_scratch_text();
    zone_->state = ZONE_STATE_OBJECTS_CREATED;
    ASSERT_EQ(zone_from_position(w_, ZONE_POINT), zone_);
    w_->stream_position = ZONE_POINT;
    camera_set_world_position(ZONE_POINT);
    camera_view_clear();
    g_free_renderables = 1400;
    effect_renderables_counter_set([] { return g_free_renderables; });
    effect_tables_reset();
  }
  void TearDown() override {
    object_effect_destroy_all();
    world_run_pending(w_, PENDING_DELETE);
    EXPECT_EQ(effect_object_count(), 0);
    world_release(w_);
    objects_moved_clear();
    effect_tables_reset();
    sight_blockers_clear();
    effect_renderables_counter_set(nullptr);
    camera_view_reset();
    base::TearDown();
  }

  // Reads the tables (each text is the records inside "Table"); every visual gets its template.
  static bool tables(const std::string& blurs, const std::string& visuals, const std::string& effects) {
    return read(blurs, radial_blur_table_read) && read(visuals, vfx_read) && read(effects, effect_table_read) &&
           templates();
  }
  static bool vfx_read(const xml_node* table, const char* label) { return vfx_table_read(table, label, 0, -1); }
  static bool read(const std::string& records, bool (*reader)(const xml_node*, const char*)) {
    xml_node* table = xtbl_open_text(("<root><Table>" + records + "</Table></root>").c_str());
    if (!table) return false;
    const bool ok = reader(table, "test table");
    xtbl_close(table);
    return ok;
  }
  static bool templates() {
    for (int i = 0; i < vfx_info_count(); ++i)
      if (!fixture_template_load(vfx_info_from_index(i)->file_name)) return false;
    return true;
  }

  // Runs the effect pass and the world's deletions for `seconds` in steps of `dt`.
  void run(float seconds, float dt = 0.1f) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
      game_clock_advance(static_cast<int64_t>(dt * 1e6f), static_cast<int64_t>(dt * 1e6f));
      object_effect_pass(dt);
      world_run_pending(w_, PENDING_DELETE);
    }
  }

  static object_handle at(const char* effect, const vector3& position = ZONE_POINT, bool looping = false) {
    return effect_create_by_index(effect_find_index(effect), position, matrix33(), looping, OBJECT_HANDLE_NONE, -1,
                                  OBJECT_HANDLE_NONE, 1.0f, false, 0);
  }

  world* w_ = nullptr;
  world_zone* zone_ = nullptr;
};

using effect_world_test = effect_world_over<>;

// A visual record: its name, template file and extra elements.
inline std::string visual(const std::string& name, const std::string& extra = "") {
  return "<Effect><Name>" + name + "</Name><VFX><Filename>" + name + ".cefct</Filename></VFX>" +
         "<Singleplayer>True</Singleplayer>" + extra + "</Effect>";
}
// An effect record: its name and elements.
inline std::string effect_row(const std::string& name, const std::string& elements) {
  return "<Effect><Name>" + name + "</Name>" + elements + "</Effect>";
}
