#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/display_settings.h"
#include "app/entry.h"
#include "app/shutdown.h"
#include "app/startup_steps.h"
#include "app/window_glue.h"
#include "base/command_line.h"
#include "base/job_scheduler.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "base/thread.h"
#include "platform/window.h"
#include "shell_fixture.h"

namespace {

TEST(app_options, read_from_the_environment_values) {
  // A run is headless when the video value is "null" or when the display is unset or empty. An
  // unset or empty frame count gives 0, while the text "0" is refused, as are negative numbers,
  // trailing letters and a number too large for 32 bits.
  struct options_case {
    const char* frames;
    const char* video;
    const char* display;
    bool ok;
    uint32_t quit_after;
    bool headless;
  } cases[] = {
      {nullptr, nullptr, ":0", true, 0, false}, {"300", "null", ":0", true, 300, true},
      {"12", nullptr, nullptr, true, 12, true}, {"", "gl", "", true, 0, true},
      {"0", nullptr, ":0", false, 0, false},    {"-5", nullptr, ":0", false, 0, false},
      {"12x", nullptr, ":0", false, 0, false},  {"99999999999", nullptr, ":0", false, 0, false},
  };
  for (const options_case& c : cases) {
    SCOPED_TRACE(c.frames ? c.frames : "unset");
    app_options options;
    EXPECT_EQ(app_options_read(c.frames, c.video, c.display, &options), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(options.quit_after_frames, c.quit_after);
    EXPECT_EQ(options.headless, c.headless);
  }
}

// A frame count of another variable names that variable when refused.
TEST(app_options, a_draw_from_frame_is_a_positive_frame_count) {
  uint32_t frames = 7;
  EXPECT_TRUE(app_frame_count_read("120", "ZVK_DRAW_FROM_FRAME", &frames));
  EXPECT_EQ(frames, 120u);
  // Unlike in app_options_read, an empty text is refused here. The output keeps its earlier 120
  // after each refusal.
  for (const char* text : {"", "0", "-3", "4x", "99999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(app_frame_count_read(text, "ZVK_DRAW_FROM_FRAME", &frames));
    EXPECT_NE(std::string(thread_scratch_text()).find("ZVK_DRAW_FROM_FRAME"), std::string::npos);
    EXPECT_EQ(frames, 120u);
  }
}

class app_entry : public ::testing::Test {
 protected:
  void SetUp() override { shell_test::reset_shell(); }
  void TearDown() override { shell_test::reset_shell(); }
};

// Frames before the first drawn one run through the hand-off but reach the render thread as
// nothing to draw.
TEST_F(app_entry, frames_before_the_first_drawn_one_are_not_drawn) {
  ASSERT_TRUE(startup_steps_register());
  app_options options;
  options.quit_after_frames = 300;
  // Frames count from 1 and the first drawn one is included, so frames 291 to 300 are drawn: 300 -
  // 291 + 1 = 10.
  options.draw_from_frame = 291;
  options.headless = true;
  app_run_summary summary;
  EXPECT_EQ(app_run(0, nullptr, options, &summary), 0);
  EXPECT_EQ(summary.frames, 300u);
  EXPECT_EQ(render_frames_drawn(), 10u);
}

TEST_F(app_entry, headless_run_quits_after_the_frame_count) {
  ASSERT_TRUE(startup_steps_register());
  app_options options;
  options.quit_after_frames = 300;
  options.headless = true;
  app_run_summary summary;
  EXPECT_EQ(app_run(0, nullptr, options, &summary), 0);
  EXPECT_EQ(summary.frames, 300u);
  EXPECT_EQ(render_frames_drawn(), 300u);
  EXPECT_EQ(game_state_top(), GAME_STATE_QUIT);
  // 300 frames have 299 waits between them, so the mean is 299 * 3.333 / 300, about 3.322 ms, a
  // little under one wait.
  EXPECT_NEAR(summary.mean_frame_ms, 299 * 3.333 / 300,
              1e-3);  // the driven clock moves only by the waits after the first frame
  EXPECT_TRUE(app_is_headless());
}

TEST_F(app_entry, failed_start_up_step_ends_with_the_error_box) {
  // The box function has no captures, so the text goes into a static variable. It is cleared
  // because a static keeps its value if the test is repeated in one process.
  static std::string box;
  box.clear();
  app_set_message_box([](const char* caption, const char* text) { box = std::string(caption) + "|" + text; });
  ASSERT_TRUE(startup_steps_register());
  // A step reports failure by leaving a message and returning false; that message becomes the text
  // of the box, and no frame is run.
  startup_hook_replace(STARTUP_FIRST_INIT, "renderer", [] {
    msg_set("Failed to initialize renderer.");
    return false;
  });
  app_options options;
  app_run_summary summary;
  EXPECT_EQ(app_run(0, nullptr, options, &summary), APP_FATAL_EXIT_CODE);
  EXPECT_EQ(box, "Error|Failed to initialize renderer.");
  EXPECT_EQ(summary.frames, 0u);
  EXPECT_TRUE(thread_render_unset());
}

namespace {

// Hooks and steps are lambdas without captures, so they share this string to record their order.
std::string g_trace;

// Stands for the window being closed: it raises the quit flag and leaves the run to notice it.
void run_ends_with_quit() { quit_requested_flag = true; }

}  // namespace

TEST_F(app_entry, headless_start_up_makes_the_pools_and_loads_the_world_tables_before_physics) {
  ASSERT_TRUE(startup_steps_register());
  g_trace.clear();
  startup_hook_replace(STARTUP_SECOND_INIT, "level objects", [] {
    g_trace += "level objects; ";
    return true;
  });
  startup_hook_replace(STARTUP_SECOND_INIT, "LOD properties", [] {
    g_trace += "LOD properties; ";
    return true;
  });
  // This step fails unless the static memory pool exists, so the pool has to be made before the
  // gameplay properties are loaded.
  startup_hook_replace(STARTUP_SECOND_INIT, "gameplay properties", [] {
    g_trace += "gameplay properties; ";
    return static_memory_pool() != nullptr;
  });
  // The last of the replaced steps records the pool sizes, which shows that the pools exist before
  // physics starts. A pool not found is written as "missing", so the comparison fails with a
  // readable text instead of a null access.
  startup_hook_replace(STARTUP_SECOND_INIT, "physics world", [] {
    g_trace += "physics world; ";
    for (const char* name : {"world_state", "rigs", "Physkit"}) {
      // The cast is unchecked, so a name may be added to this list only if its pool is a
      // static_mempool.
      auto* pool = static_cast<static_mempool*>(mempool_find(name));
      g_trace += std::string(name) + " " + (pool ? std::to_string(pool->size()) : "missing") + "; ";
    }
    return true;
  });
  app_options options;
  options.quit_after_frames = 1;
  options.headless = true;
  app_run_summary summary;
  EXPECT_EQ(app_run(0, nullptr, options, &summary), 0);
  EXPECT_EQ(g_trace,
            "level objects; LOD properties; gameplay properties; physics world; world_state 5242880; rigs 475136; "
            "Physkit 20971520; ");
  EXPECT_EQ(mempool_find("world_state"), nullptr);  // freed at shut-down
}

TEST_F(app_entry, shut_down_hooks_run_once_in_order_on_every_way_out) {
  // Each case gives one way for a run to end. arrange runs after the steps are registered, since
  // it replaces steps or frame hooks. The frame limit is 50, so a smaller count shows that the run
  // ended early.
  struct exit_case {
    const char* name;
    void (*arrange)();
    int exit_code;
    const char* physics;  // the job workers still run for the physics world's shut-down
    uint32_t frames;
  } cases[] = {
      {"normal exit", [] {}, 0, "physics world, 2 workers; ", 50},
      {"fatal start-up error",
       [] {
         // Fails in the first stage of start-up, and the physics hook is then expected to see no
         // job workers. The hooks run all the same.
         startup_hook_replace(STARTUP_FIRST_INIT, "renderer", [] {
           msg_set("Failed to initialize renderer.");
           return false;
         });
       },
       APP_FATAL_EXIT_CODE, "physics world, 0 workers; ", 0},
      {"window closes during start-up",
       [] {
         // The step itself succeeds and just raises the quit flag, so the run ends with exit code
         // 0, no error and no frame.
         startup_hook_replace(STARTUP_SECOND_INIT, "weather", [] {
           run_ends_with_quit();
           return true;
         });
       },
       0, "physics world, 2 workers; ", 0},
      {"window closes while playing", [] { frame_hooks_get().controls_update = run_ends_with_quit; }, 0,
       "physics world, 2 workers; ", 2},
      {"a fault nothing can take over while playing",
       [] { frame_hooks_get().controls_update = [] { app_exit_request(APP_FATAL_EXIT_CODE); }; }, APP_FATAL_EXIT_CODE,
       "physics world, 2 workers; ", 2},
  };
  for (const exit_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh shell, or the steps and hooks replaced by the case before would
    // still be in force.
    shell_test::reset_shell();
    app_set_message_box([](const char*, const char*) {});
    ASSERT_TRUE(startup_steps_register());
    c.arrange();
    g_trace.clear();
    // The two possible texts check an order between threads: the render thread must have stopped
    // before the render world is shut down.
    ASSERT_TRUE(shutdown_hook_replace("render world", [] {
      g_trace += thread_render_unset() ? "render world; " : "render world before the render thread stopped; ";
    }));
    ASSERT_TRUE(shutdown_hook_replace("physics world", [] {
      g_trace += "physics world, " + std::to_string(job_scheduler_worker_count()) + " workers; ";
    }));
    ASSERT_TRUE(shutdown_hook_add("later", [] {
      g_trace += "later; ";
      program_shutdown();  // ending the run again from a hook runs nothing twice
    }));
    // Placed by name in front of an existing hook, while "later" goes to the end, which gives the
    // order render world, between, physics world, later.
    ASSERT_TRUE(shutdown_hook_insert_before("physics world", "between", [] { g_trace += "between; "; }));
    app_options options;
    options.quit_after_frames = 50;
    options.headless = true;
    app_run_summary summary;
    EXPECT_EQ(app_run(0, nullptr, options, &summary), c.exit_code);
    EXPECT_EQ(summary.frames, c.frames);
    // app_run has already shut down, so this further call must add nothing to the trace.
    shutdown_sequence();
    EXPECT_EQ(g_trace, std::string("render world; between; ") + c.physics + "later; ");
    EXPECT_EQ(job_scheduler_worker_count(), 0);
    EXPECT_TRUE(thread_render_unset());
  }
}

// Headless, the box is the line on stderr (with a display a real box would wait for a click).
TEST(app_fatal, shows_the_error_box_and_ends_the_process) {
  // The body runs in a child process, so app_fatal can end it without ending the test program, and
  // the headless setting stays in the child. The last argument is a pattern matched against the
  // child's stderr.
  EXPECT_EXIT(
      {
        app_set_headless(true);
        app_fatal("Failed to create window.");
      },
      ::testing::ExitedWithCode(APP_FATAL_EXIT_CODE), "Error: Failed to create window.");
}

TEST_F(app_entry, reads_the_display_switches_and_refuses_unknown_ones) {
  ASSERT_TRUE(startup_steps_register());
  app_options options;
  options.quit_after_frames = 2;
  options.headless = true;
  // argv takes pointers to writable characters, so the words are arrays and not string literals.
  char program[] = "zvk", nod3d9[] = "-NOD3D9", unknown[] = "-fast", display[] = "-display", two[] = "2";
  char* with_unknown[] = {program, nod3d9, unknown, display, two};
  app_run_summary summary;
  // One unknown switch refuses the whole command line, even though the others are valid, and has
  // an exit code of its own.
  EXPECT_EQ(app_run(5, with_unknown, options, &summary), APP_USAGE_EXIT_CODE);
  EXPECT_STREQ(thread_scratch_text(), "Unknown command-line switch \"-fast\".");
  EXPECT_EQ(command_line_option_find("-fast"), nullptr);
  char* argv[] = {program, nod3d9, display, two};
  EXPECT_EQ(app_run(4, argv, options, &summary), 0);
  // The switch was typed as "-NOD3D9", so names match without regard to case. A known switch that
  // was not given can still be looked up, with found false.
  EXPECT_TRUE(command_line_option_find("-nod3d9")->found);
  EXPECT_FALSE(command_line_option_find("-nod3d10")->found);
  // Displays count from 1 on the command line and adapters from 0, so "-display 2" is adapter 1.
  EXPECT_EQ(app_display_settings().adapter, 1u);
  EXPECT_FALSE(app_render_backends().d3d9_enabled);
  EXPECT_TRUE(app_render_backends().d3d10_enabled);
}

TEST(display_settings, start_at_720p_windowed_and_take_the_switches) {
  rl_display_settings s;
  display_settings_init(&s);
  EXPECT_EQ(s.width, 1280u);
  EXPECT_EQ(s.height, 720u);
  EXPECT_FLOAT_EQ(s.aspect, 16.0f / 9.0f);
  EXPECT_EQ(s.refresh_numerator, 0u);
  EXPECT_EQ(s.refresh_denominator, 1u);
  EXPECT_TRUE(s.windowed);
  EXPECT_EQ(s.flags & (DISPLAY_FLAG_SAVED_OPTIONS | DISPLAY_FLAG_VSYNC), 0u);
  EXPECT_EQ(s.quality.level, 2u);
  EXPECT_EQ(s.quality.multisample, 1u);

  // For refused rows the last three columns are not compared. The row after "-display 3" expects
  // adapter 0 again, so each read must start from the defaults and not from the switches read
  // before.
  struct {
    std::vector<std::string> words;
    bool ok;
    uint32_t adapter;
    bool d3d9, d3d10;
  } cases[] = {
      {{}, true, 0, true, true},
      {{"-display", "1"}, true, 0, true, true},
      {{"-display", "0"}, true, 0, true, true},  // below the first display: the first
      {{"-display", "3", "-nod3d10"}, true, 2, true, false},
      {{"-nod3d9", "-nod3d10"}, true, 0, false, false},
      {{"-display", "abc"}, false, 0, true, true},
      {{"-display", "2x"}, false, 0, true, true},
      {{"-display"}, false, 0, true, true},  // a switch without its value
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = c.words;
    // The first word is the program's name. It is inserted before the pointers are taken, because
    // a later insert could move the strings and leave argv dangling.
    words.insert(words.begin(), "zvk");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    SCOPED_TRACE(words.size() > 1 ? words[1] + " " + words.back() : "none");
    EXPECT_EQ(app_command_line_read(static_cast<int>(argv.size()), argv.data()), c.ok) << thread_scratch_text();
    if (!c.ok) continue;
    EXPECT_EQ(app_display_settings().adapter, c.adapter);
    EXPECT_EQ(app_render_backends().d3d9_enabled, c.d3d9);
    EXPECT_EQ(app_render_backends().d3d10_enabled, c.d3d10);
  }
}

TEST_F(app_entry, window_opens_with_the_size_of_the_display_settings) {
  app_set_headless(true);
  display_settings_init(&app_display_settings());
  // The size differs from the 1280 by 720 default, so a window that ignored the settings would be
  // noticed.
  app_display_settings().width = 640;
  app_display_settings().height = 360;
  ASSERT_TRUE(app_window_step()) << thread_scratch_text();
  int width = 0, height = 0;
  // The size is read while the window is open and compared after it is closed. A failed check here
  // does not stop the test, so the window is closed in any case.
  EXPECT_TRUE(os_window_size(&width, &height));
  app_window_close();
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 360);
}

}  // namespace
