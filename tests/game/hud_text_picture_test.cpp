// The HUD's text on screen: the demo run on the GL device of an X server in a small window, the
// demo camera at its tweak-table pose. With the demo mission's tower objective shown and a mission
// timer running, the upper left shows white text over a dark shadow where the same frame without
// them shows the world; the rest of the frame does not change. Hidden, the HUD draws nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "script/ui_services.h"
#include "tests/game/picture_fork.h"
#include "tests/game/picture_probes.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"
#include "ui/hud_notices.h"
#include "ui/hud_timer.h"
#include "ui/objective_table.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t FRAMES = 30;
// The objective line and the timer's line below it.
constexpr uint32_t TEXT_WIDTH = 200, TEXT_HEIGHT = 44;

struct hud_text_run {
  int exit_code = -1;
  int objective_row = -1;  // the tower's row as the run found it
  char objective_text[HUD_OBJECTIVE_TEXT_SIZE] = {};
};
hud_text_run g_record;
bool g_show = false;
bool g_hide = false;

void show_the_objective(float) {
  if (!g_show) return;
  const int32_t row = script_ui_services_get().objective_index("demo_obj_tower", true);
  g_record.objective_row = row;
  if (row >= 0 && objective_at(row)->active == 0) {
    script_ui_services_get().objective_add(row);
    script_ui_services_get().hud_timer_visible(true);
    script_ui_services_get().hud_timer_text("1:30");
    if (g_hide) script_ui_services_get().hud_hide(true);
  }
  snprintf(g_record.objective_text, sizeof g_record.objective_text, "%s", hud_objective_text());
}

class hud_text_picture : public picture_test {
 protected:
  bool capture(bool show, bool hide, rgba_image* frame, hud_text_run* out) {
    g_show = show;
    g_hide = hide;
    const std::string name = std::string("hud_text_") + (show ? (hide ? "hidden" : "shown") : "none");
    const picture_fork_run run = run_demo_effects(name, FRAMES, "test hud text", show_the_objective, 0);
    const bool ok = picture_fork_capture(run, &g_record, out, frame);
    if (ok && getenv("ZVK_KEEP_CAPTURE")) png_write(("/tmp/zvk_" + name + ".png").c_str(), *frame);
    return ok;
  }
};

// Pixels of the box that are near white in `a` and were not in `b`, and pixels that differ at all.
struct difference {
  int whiter = 0, changed = 0;
};
difference compare(const rgba_image& a, const rgba_image& b, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  difference d;
  for (uint32_t y = y0; y < y1; ++y)
    for (uint32_t x = x0; x < x1; ++x) {
      // One pixel as it is (glyph strokes are a pixel or two wide: no averaging).
      const demo_probes::rgb p = picture_pixel(a, int(x), int(y)), q = picture_pixel(b, int(x), int(y));
      d.changed += p.distance(q) > 12.0f;
      d.whiter += p.r > 225.0f && p.g > 225.0f && p.b > 225.0f && q.distance(p) > 40.0f;
    }
  return d;
}

TEST_F(hud_text_picture, the_objective_and_the_timer_show_as_text_in_the_upper_left) {
  rgba_image shown, none, hidden;
  hud_text_run out;
  ASSERT_TRUE(capture(true, false, &shown, &out)) << "the run with the objective or its capture";
  EXPECT_GE(out.objective_row, 0) << "the demo's mission objectives are read at start-up";
  EXPECT_STREQ(out.objective_text, "Bring down the radio tower");
  ASSERT_TRUE(capture(false, false, &none, &out)) << "the run without it or its capture";
  ASSERT_TRUE(capture(true, true, &hidden, &out)) << "the run with the HUD hidden or its capture";

  const difference text = compare(shown, none, 0, 0, TEXT_WIDTH, TEXT_HEIGHT);
  const difference rest = compare(shown, none, 0, TEXT_HEIGHT + 4, WIDTH, HEIGHT);
  std::printf("upper left: %d white text pixels, %d changed; below it: %d changed\n", text.whiter, text.changed,
              rest.changed);
  EXPECT_GT(text.whiter, 150) << "white text in the upper left";
  EXPECT_LT(rest.changed, int(WIDTH * HEIGHT / 200)) << "the world below the text is the same frame";
  // The objective's line reaches further right than the short timer's line below it.
  EXPECT_GT(compare(shown, none, 100, 0, TEXT_WIDTH, TEXT_HEIGHT / 2).whiter, 20) << "the objective's line";
  EXPECT_GT(compare(shown, none, 0, TEXT_HEIGHT / 2, 60, TEXT_HEIGHT).whiter, 10) << "the timer's line";
  EXPECT_EQ(compare(hidden, none, 0, 0, TEXT_WIDTH, TEXT_HEIGHT).whiter, 0) << "a hidden HUD draws no text";
}

}  // namespace
