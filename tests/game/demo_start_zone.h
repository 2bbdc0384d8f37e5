#pragma once
// The demo's start zone description (content/demo/demo_08_08.xml) with more objects, for tests
// that write a crowded copy of the start zone with `zvktool zone create`.
#include <fstream>
#include <sstream>
#include <string>

#include "tests/build_paths.h"

// The description with `objects` (XML "<object>" elements) before its end; "" when it cannot be read.
inline std::string demo_start_zone_with(const std::string& objects) {
  std::ifstream in(build_paths::source_dir() + "/content/demo/demo_08_08.xml");
  std::stringstream text;
  text << in.rdbuf();
  std::string zone = text.str();
  const size_t end = zone.rfind("</zone>");
  return end == std::string::npos ? std::string() : zone.insert(end, objects);
}
