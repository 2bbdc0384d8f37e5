#pragma once
// Vehicle tables read from text: the demo defaults (content/vehicle_defaults.xtbl, with elements
// replaced where a case needs), groups and vehicles parsed into the fixture's own records and pools.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/build_paths.h"
#include "vehicles/tables/vehicle_cover.h"
#include "vehicles/tables/vehicle_defaults.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tables/vehicle_parse_set.h"

inline std::string vehicle_content_text(const char* name) {
  std::string text;
  std::string path = build_paths::source_dir() + "/content/" + name;
  if (FILE* file = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    fclose(file);
  }
  return text;
}

// Replaces the first "<element>...</element>" of `text` with `replacement` ("" removes it).
inline std::string vehicle_text_replace(std::string text, const std::string& element, const std::string& replacement) {
  size_t start = text.find("<" + element + ">");
  size_t end = text.find("</" + element + ">", start);
  if (start == std::string::npos || end == std::string::npos) return text;
  return text.replace(start, end + element.size() + 3 - start, replacement);
}

inline std::string vehicle_table(const std::string& records) { return "<root><Table>" + records + "</Table></root>"; }

// The parse set with a cover pool and a problem list of its own.
struct vehicle_tables : vehicle_parse_set {
  vehicle_cover_pool covers;
  table_problems problems{"vehicle table", "test"};

  vehicle_tables() {
    context.covers = &covers;
    context.problems = &problems;
  }

  bool read_defaults(const std::string& table_text) {
    xml_node* table = xtbl_open_text(table_text.c_str());
    if (!table) return false;
    bool ok = vehicle_defaults_read(&defaults, table, &problems);
    xtbl_close(table);
    return ok;
  }
  bool read_demo_defaults() { return read_defaults(vehicle_content_text("vehicle_defaults.xtbl")); }

  // Parses one record ("Vehicle_Group" or "Vehicle" element text) into `out`.
  bool parse(vehicle_info* out, const std::string& element_text, bool group) {
    xml_node* table = xtbl_open_text(vehicle_table(element_text).c_str());
    if (!table) return false;
    const xml_node* element = table->child;
    bool ok = vehicle_info_parse(out, element, group, false, context);
    xtbl_close(table);
    return ok;
  }
  bool add_group(const std::string& body) {
    xml_node* table = xtbl_open_text(vehicle_table("<Vehicle_Group>" + body + "</Vehicle_Group>").c_str());
    if (!table) return false;
    bool ok = vehicle_parse_set::add_group(table->child);
    xtbl_close(table);
    return ok;
  }
  bool parse_vehicle(vehicle_info* out, const std::string& body) {
    return parse(out, "<Vehicle>" + body + "</Vehicle>", false);
  }
};

inline std::unique_ptr<vehicle_tables> vehicle_tables_make() { return std::make_unique<vehicle_tables>(); }
