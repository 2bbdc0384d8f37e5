// Console scripts, and the lines they keep for play: run line by line from a data folder against a
// few commands and variables, and one line run directly.
#include <string>

#include "app/console_on_play.h"
#include "base/cfile.h"
#include "base/console.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

bool g_god;
int g_count;

void god() { g_god = console_bool_variable(g_god, "god", "invulnerability"); }
void count() { g_count = console_int_variable("spawn_count", "the spawn count", g_count); }
void echo() {
  for (int i = 0; i < console_arg_count(); ++i) console_arg(i);
}

void run(const uint8_t* data, size_t size) {
  fuzz_put_file("fuzz.txt", data, size);
  console_run_script("fuzz.txt");
  std::string line(reinterpret_cast<const char*>(data), size);
  console_execute(line.c_str());
  console_on_play_run(0.0f);  // the lines kept for play run as commands of their own
  console_on_play_clear();
}

void init() {
  cf_init(fuzz_scratch_folder().c_str());
  console_command_create("god", "Toggles invulnerability", 0, god);
  console_command_create("spawn_count", "Sets the spawn count", 0, count);
  console_command_create("echo", "Prints its arguments", 0, echo);
  console_on_play_register();
}

void seeds(fuzz_seed_list& out) {
  out.push_back(
      fuzz_bytes("// start-up\ngod\ngod off\nspawn_count 12\nhelp god\nstatus spawn_count\n"
                 "echo a b c d e f\nspawn_count ?\nnothing here\r\n"));
  out.push_back(fuzz_bytes("on_play echo a\non_play on_play god\non_play\non_play spawn_count 3\n"));
}

}  // namespace

ZVK_FUZZ_TARGET(console, seeds, run, init);
