#pragma once
// Runs a registered action as a script runs it: one argument node parsed from each element, each
// accepted by the action's signature, the list ended by null, and every node given back after.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/mempool.h"
#include "base/xml.h"
#include "script/script_arguments.h"
#include "script/script_atoms.h"
#include "script/script_nodes.h"

inline void run_script_action(const char* action, const std::vector<std::string>& elements, mempool_base* xml) {
  const script_action_descriptor* d = script_find_action(action);
  ASSERT_NE(d, nullptr) << action;
  std::vector<script_node*> args(elements.size() + 1, nullptr);
  for (size_t n = 0; n < elements.size(); ++n) {
    script_node* node = script_parse_argument(xml_parse_text(elements[n].c_str(), xml), nullptr);
    if (!node) script_arguments_release(args.data());
    ASSERT_NE(node, nullptr) << elements[n];
    EXPECT_TRUE(script_argument_accepted(node->value_kind, script_signature_type_at(d->signature, static_cast<int>(n))))
        << action << ": " << elements[n];
    args[n] = node;
  }
  d->run(args.data());
  script_arguments_release(args.data());
  xml->reset();
}

inline std::string object_element(uint32_t handle) {
  char text[40];
  std::snprintf(text, sizeof text, "<object>%x</object>", handle);
  return text;
}
