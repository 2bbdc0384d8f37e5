#pragma once
// A table given as text, parsed and handed to a reader (the population tests' tables).

#include <gtest/gtest.h>

#include "base/xtbl.h"

namespace population_testing {

template <typename F>
void read_table_text(const char* text, F reader) {
  xml_node* table = xtbl_open_text(text);
  ASSERT_NE(table, nullptr);
  reader(table);
  xtbl_close(table);
}

}  // namespace population_testing
