// "camera.xtbl": the views read as the camera reads them, then each one applied fresh and blended
// into from the one before over a few frames, with its depth of field published.
#include <string>

#include "base/clock.h"
#include "camera/camera_controller.h"
#include "camera/camera_views.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void seeds(fuzz_seed_list& out) { out.push_back(fuzz_source_file("content/camera.xtbl")); }

void run(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  game_clock_reset();
  camera_record_clear();
  camera_view_table_clear();
  camera_view_read_text(text.c_str(), "fuzz");
  camera_view_controller& views = camera_record().views;
  for (int i = 0; i < camera_view_count(); ++i) {
    // Each view found by its name, as the game finds them.
    const camera_view* v = camera_view_at(i);
    camera_view_apply(views, camera_view_find(v->name), i == 0);
    for (int frame = 0; frame < 3; ++frame) {
      game_clock_advance(100000, 100000);
      camera_view_on_foot_frame();
      camera_view_frame();
    }
  }
  camera_view_table_clear();
  camera_record_clear();
  game_clock_reset();
}

}  // namespace

ZVK_FUZZ_TARGET(camera_views, seeds, run, nullptr);
