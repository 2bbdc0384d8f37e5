// Console scripts: run line by line from a data folder against a few commands and variables, and
// one line run directly.
#include <string>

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
}

void init() {
  cf_init(fuzz_scratch_folder().c_str());
  console_command_create("god", "Toggles invulnerability", 0, god);
  console_command_create("spawn_count", "Sets the spawn count", 0, count);
  console_command_create("echo", "Prints its arguments", 0, echo);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(
      fuzz_bytes("// start-up\ngod\ngod off\nspawn_count 12\nhelp god\nstatus spawn_count\n"
                 "echo a b c d e f\nspawn_count ?\nnothing here\r\n"));
}

}  // namespace

ZVK_FUZZ_TARGET(console, seeds, run, init);
