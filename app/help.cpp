/*
 * Prints the program's help or version line and tells the caller whether it did, so that the
 * caller can end the run. The help joins two fixed tables with sections that other modules
 * register at run time, and every row of either kind goes through print_line, which sets the name
 * column and wraps the text. Registration has to come before app_answer_help, which prints only
 * the sections held at that moment.
 */
#include "app/help.h"

#include <cstdio>
#include <cstring>

#include "app/version.h"

// Rows print in the order they stand here. The null row stops print_lines, and a row with an empty
// text would come out as a heading.
const app_help_line APP_HELP_SWITCHES[] = {
    {"-display N", "render on display adapter N (1 is the first)"},
    {"-nod3d9",
     "accepted and ignored: the game draws with OpenGL (with -nod3d10 as well no render device is left and the "
     "game stops)"},
    {"-nod3d10",
     "the game still draws with OpenGL, but as on an older graphics card (without the Direct3D 10 class features)"},
    {"-script NAME", "run the console script NAME of the data folder once the first level has started"},
    {"-input NAME",
     "replay the input script NAME of the data folder (keys, mouse and a scripted pad at given frames, counted from "
     "the first level start); with -frame_time the run repeats exactly"},
    {"-frame_time SECONDS",
     "every frame lasts exactly SECONDS (0.0034 to 0.1; the switch wins over ZVK_FRAME_TIME) and the frame "
     "limiter is off: two runs with the same data and script repeat exactly"},
    {"-leave_out HANDLES",
     "load the level without the zone-file objects of these handles (comma-separated, e.g. 0x880001c0): a test "
     "scene that stages its own story leaves out the characters placed for another"},
    {"-object_at \"HANDLE X Y Z R00 .. R22\"",
     "load the zone-file object of the handle at this position and orientation (the nine numbers of its rows): a "
     "test scene keeps a character where it was staged"},
    {"-verbose",
     "also print the developers' diagnostics: the render device, the renderer's steps and table overflows, the "
     "video driver, the demo meshes"},
    {"-h, --help", "print this help and quit"},
    {"--version", "print the version line and quit"},
    {nullptr, nullptr},
};

// Only the printout uses these rows; nothing here reads the environment, so a default named in a
// text must be kept in step with the code that applies it.
const app_help_line APP_HELP_ENVIRONMENT[] = {
    {"ZVK_DATA", "the data folder (default: the \"data\" folder beside the executable)"},
    {"ZVK_HOME",
     "the user folder, where saved games and the player profile are written when the game saves them; a run "
     "that saves nothing leaves it as it was (default: $XDG_DATA_HOME/zvk, else ~/.local/share/zvk)"},
    {"ZVK_VIDEO", "\"null\": run headless with the null video device (chosen by itself when there is no display)"},
    {"ZVK_QUIT_AFTER_FRAMES", "quit after this many frames (more when the level needs them to start and be drawn)"},
    {"ZVK_FRAME_TIME", "SECONDS: as -frame_time"},
    {"ZVK_DRAW_FROM_FRAME", "frames before this one run without being drawn (tests that look at a late frame)"},
    {"ZVK_AMBIENT", "\"off\": no ambient pedestrians, traffic or army events (\"on\", the default, runs them)"},
    {"ZVK_DEMO_CAMERA", "1: the camera holds the demo pose although the local player exists (picture tests)"},
    {"ZVK_DEMO_VIEW", "1: only the drawn view holds the demo pose; the camera goes on following the player"},
    {"ZVK_WINDOW", "WIDTHxHEIGHT: the window's size (default 1280x720)"},
    {"ZVK_CAPTURE",
     "FILE.png: write the last frame shown with anything drawn in it there at exit (OpenGL device); when nothing "
     "was drawn the game says so and writes nothing"},
    {"ZVK_AUDIO",
     "the audio engine's output, which the game does not open yet: \"device\": the system's default output (the "
     "default with a display); \"loopback\": mixed into memory only, never to a sound card (the default headless); "
     "\"off\": no sound"},
    {"ZVK_AUDIO_CHANNELS", "2, 6 or 8: the loopback's speaker layout (default 2: stereo)"},
    {"ZVK_AUDIO_CAPTURE", "FILE.wav: write the loopback's mix there at exit (at most its first ten minutes)"},
    {nullptr, nullptr},
};

namespace {

constexpr int HELP_NAME_WIDTH = 24;
constexpr int HELP_TEXT_WIDTH = 72;

// One entry: its name, then its text broken at spaces into lines of at most HELP_TEXT_WIDTH
// characters under each other (a longer word stands alone on its line).
void print_line(const app_help_line& line) {
  if (!line.text[0]) {
    printf("  %s\n", line.name);  // a heading
    return;
  }
  printf("  %-*s", HELP_NAME_WIDTH, line.name);
  const char* text = line.text;
  bool first = true;
  while (*text) {
    int length = static_cast<int>(strlen(text));
    if (length > HELP_TEXT_WIDTH) {
      // The search starts one past the last column that fits, so a blank at index 72 lets a full
      // 72 characters stand on the line. That index exists because the text is longer than 72
      // here.
      int cut = HELP_TEXT_WIDTH;
      while (cut > 0 && text[cut] != ' ') --cut;
      // No blank was found in reach, so the line runs to the end of the long word, or of the text
      // if no blank follows.
      if (cut == 0) cut = static_cast<int>(strcspn(text, " "));
      length = cut;
    }
    // Later lines are indented by 27: the 2 leading blanks, the 24 of the name column and the 1
    // blank that parts name and text on the first line.
    printf("%*s%.*s\n", first ? 1 : HELP_NAME_WIDTH + 3, "", length, text);
    first = false;
    text += length;
    while (*text == ' ') ++text;
  }
  if (first) printf("\n");
}

void print_lines(const app_help_line* lines) {
  for (const app_help_line* line = lines; line->name; ++line) print_line(*line);
}

struct help_section {
  // The pointer is kept, not the characters, so the title must stay valid until the help is
  // printed.
  const char* title;
  app_help_section_fn lines;
  app_help_place place;
};
help_section g_sections[APP_HELP_SECTIONS_MAX];
int g_section_count = 0;

// Handed to each section's function as its `emit`, so added lines get the same columns and
// wrapping as the tables.
void emit_line(const char* name, const char* text) { print_line(app_help_line{name, text}); }

// Sections of one place keep the order in which they were added.
void print_sections(app_help_place place) {
  for (int i = 0; i < g_section_count; ++i) {
    if (g_sections[i].place != place) continue;
    printf("%s:\n", g_sections[i].title);
    g_sections[i].lines(emit_line);
    printf("\n");
  }
}

void print_help() {
  printf("%s\n\n%s\n\n", app_version_line(), APP_USAGE_LINE);
  print_sections(app_help_place::first);
  printf("switches:\n");
  print_lines(APP_HELP_SWITCHES);
  printf("\nenvironment:\n");
  print_lines(APP_HELP_ENVIRONMENT);
  printf("\n");
  print_sections(app_help_place::last);
  printf("Close the window, or press Ctrl-C in the terminal, to quit.\n");
}

}  // namespace

bool app_help_add_section(const char* title, app_help_section_fn lines, app_help_place place) {
  // A refused section leaves the list as it was.
  if (!title || !lines || g_section_count >= APP_HELP_SECTIONS_MAX) return false;
  g_sections[g_section_count++] = {title, lines, place};
  return true;
}

bool app_answer_help(int argc, char** argv) {
  // Starts after the program's own name. The first match wins: "--version --help" prints only the
  // version line.
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      print_help();
      return true;
    }
    if (strcmp(argv[i], "--version") == 0) {
      printf("%s\n", app_version_line());
      return true;
    }
  }
  return false;
}
