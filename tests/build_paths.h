#pragma once
// Where the build put the programs and the demo data that tests use. Test binaries sit in
// "tests/" of the build folder, so the folder is found from the running binary (nothing about
// the checkout is compiled in); ZVK_BUILD_DIR names it instead when set.

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace build_paths {

inline const std::string& build_dir() {
  static const std::string dir = [] {
    const char* set = getenv("ZVK_BUILD_DIR");
    if (set && *set) return std::string(set);
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string("./tests/x");
    path.erase(path.rfind('/'));  // the binary's folder, "<build>/tests"
    path.erase(path.rfind('/'));
    return path;
  }();
  return dir;
}

// The checkout: ZVK_SOURCE_DIR (the test runner sets it), else the folder above the build folder.
inline const std::string& source_dir() {
  static const std::string dir = [] {
    const char* set = getenv("ZVK_SOURCE_DIR");
    if (set && *set) return std::string(set);
    std::string path = build_dir();
    path.erase(path.rfind('/'));
    return path;
  }();
  return dir;
}

inline std::string data_dir() { return build_dir() + "/data"; }
inline std::string tool_path() { return build_dir() + "/tools/zvktool"; }
inline std::string game_path() { return build_dir() + "/zvk"; }

}  // namespace build_paths
