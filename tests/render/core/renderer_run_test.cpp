// The built game drawing through the renderer on the null device, and on the GL device in a
// window of a virtual X server (the last frame, after the gameplay state has gone, is the clear).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/base/run_program.h"
#include "tests/base/scratch_dir.h"
#include "tests/base/x_display.h"
#include "tools/png_image.h"

namespace {

// The renderer's account of the run is a developer's diagnostic: "-verbose" asks for it.
program_result run_headless(std::vector<std::string> args, const char* frames) {
  args.insert(args.begin(), {"timeout", "120", game_program(), "-verbose"});
  return run_program(args, {"DISPLAY", "WAYLAND_DISPLAY", "ZVK_DATA", "ZVK_VIDEO=null",
                            std::string("ZVK_QUIT_AFTER_FRAMES=") + frames});
}

TEST(renderer_run, three_hundred_frames_through_the_renderer_on_the_null_device) {
  program_result r = run_headless({}, "300");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("zvk: 300 frames run"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("zvk: render device: null, Direct3D 10 profile"), std::string::npos) << r.err;
  // Every frame begins with a colour clear and a depth clear and presents once, except the last,
  // drawn while the game quits, which is not shown; the frames that show the demo scene add the
  // clears of its passes.
  unsigned frames = 0, clears = 0, presents = 0;
  const size_t at = r.err.find("zvk: renderer: ");
  ASSERT_NE(at, std::string::npos) << r.err;
  ASSERT_EQ(sscanf(r.err.c_str() + at, "zvk: renderer: %u frames; null device: %u clears, %u presents", &frames,
                   &clears, &presents),
            3);
  EXPECT_EQ(frames, 300u);
  EXPECT_EQ(presents, 299u);
  EXPECT_GT(clears, 600u + 200u * 3u) << "the scene's depth, ambient occlusion and colour clears";
  EXPECT_EQ(r.err.find("ERROR: LeakSanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("ERROR: AddressSanitizer"), std::string::npos) << r.err;
  // The whole frame ran (culling, shadows, the batched pass, sky, compositors) and no fixed
  // per-frame table of the renderer ran full in any frame of the demo scene.
  EXPECT_NE(r.err.find("zvk: renderer metrics: overflow word 0x0\n"), std::string::npos) << r.err;
  const size_t steps = r.err.find("zvk: scene renderer steps run:");
  ASSERT_NE(steps, std::string::npos) << r.err;
  const std::string run = r.err.substr(steps, r.err.find('\n', steps) - steps);
  for (const char* step : {"[cull]", "[lists]", "[depth prepass]", "[shadows]", "[ambient occlusion]", "[opaque]",
                           "[sky]", "[main list]", "[hdr prepare]", "[composite]", "[overlay]"})
    EXPECT_NE(run.find(step), std::string::npos) << step << " never ran: " << run;
}

TEST(renderer_run, switches_choose_the_profile_adapter_or_end_the_run) {
  struct {
    std::vector<std::string> args;
    int code;
    const char* err;
  } cases[] = {
      {{"-nod3d9", "-nod3d10"}, 1, "Error: Failed to load Direct3D DLLs."},
      {{"-nod3d10"}, 0, "zvk: render device: null, Direct3D 9 profile, adapter 0"},
      {{"-display", "0"}, 0, "Direct3D 10 profile, adapter 0"},
      {{"-display", "1"}, 0, "Direct3D 10 profile, adapter 0"},
  };
  for (const auto& c : cases) {
    program_result r = run_headless(c.args, "2");
    EXPECT_EQ(r.exit_code, c.code) << c.args[0] << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args[0] << "\n" << r.err;
  }
}

// The GL device draws the renderer's frames into a window; the last presented frame, written at
// exit, is the demo level's last picture: opaque everywhere (an uncleared frame has alpha 0) and
// not one flat colour (the buildings stand out of the background). The frame drawn while the game
// quits is not shown. The run draws its last frames only, in a small window: the software
// rasteriser would spend most of the run on frames nobody looks at.
TEST(renderer_run, gl_window_presents_the_renderer_frames) {
  x_display display;
  if (!display.start()) GTEST_SKIP() << "no display and no Xvfb: the GL window run is skipped";
  scratch_dir dir;
  struct {
    std::vector<std::string> args;
    const char* device;
  } cases[] = {
      {{}, "zvk: render device: gl, Direct3D 10 profile"},
      {{"-nod3d10"}, "zvk: render device: gl, Direct3D 9 profile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    std::string capture = dir.path + "frame.png";
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"timeout", "120", game_program(), "-verbose"});
    program_result r =
        run_program(args, {"WAYLAND_DISPLAY", "ZVK_DATA", "ZVK_VIDEO", "SDL_VIDEODRIVER", "ZVK_QUIT_AFTER_FRAMES=30",
                           "ZVK_DRAW_FROM_FRAME=24", "ZVK_WINDOW=480x270", "ZVK_CAPTURE=" + capture});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("zvk: 30 frames run"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("through SDL's \"x11\" driver with OpenGL"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.device), std::string::npos) << r.err;
    rgba_image frame;
    ASSERT_TRUE(png_read(capture.c_str(), frame)) << r.err;
    ASSERT_GT(frame.width * frame.height, 0u);
    size_t transparent = 0, away_from_first = 0;
    for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4) {
      transparent += frame.pixels[i + 3] != 255;
      for (size_t c = 0; c < 3; ++c) away_from_first += abs(int(frame.pixels[i + c]) - int(frame.pixels[c])) > 8;
    }
    EXPECT_EQ(transparent, 0u) << "pixels that were never cleared in a " << frame.width << "x" << frame.height
                               << " frame";
    EXPECT_GT(away_from_first, frame.width * frame.height / 100) << "the picture is one flat colour";
    remove(capture.c_str());
  }
}

}  // namespace
