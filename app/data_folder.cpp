/*
 * Settles the data folder as text first, from the environment value or the executable's own path,
 * then confirms that it is a directory on disk before the file layer is started on it.
 */
#include "app/data_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/cfile.h"
#include "base/message.h"
#include "platform/os_file.h"

namespace {

char g_folder[OS_PATH_SIZE] = {};

}  // namespace

bool data_folder_choose(char* out, size_t size, const char* env_value, const char* executable_path) {
  int written = 0;
  if (env_value && env_value[0]) {
    written = snprintf(out, size, "%s", env_value);
  } else {
    const char* slash = executable_path ? strrchr(executable_path, '/') : nullptr;
    int folder_length = slash ? static_cast<int>(slash - executable_path) : 0;
    // With "/opt/game/run" the last slash is at 9, which gives "/opt/game/data"; without a path or
    // a slash the result is relative to the working directory.
    written = slash ? snprintf(out, size, "%.*s/data", folder_length, executable_path) : snprintf(out, size, "data");
  }
  // snprintf returns the length the full text needs without its terminator, so a result equal to
  // size was already cut.
  if (written < 0 || static_cast<size_t>(written) >= size) {
    msg_set("The data folder path is too long");
    return false;
  }
  return true;
}

bool data_folder_step() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!data_folder_choose(g_folder, sizeof(g_folder), getenv("ZVK_DATA"), error ? nullptr : executable.c_str()))
    return false;
  os_path_info info;
  if (!os_path_stat(g_folder, &info) || !info.is_dir) {
    msg_set("The data folder \"%s\" does not exist (set ZVK_DATA to the game's data folder)", g_folder);
    return false;
  }
  cf_init(g_folder);
  return true;
}

const char* data_folder_path() { return g_folder; }
