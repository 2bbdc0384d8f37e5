#pragma once
// Script actions run through their registered descriptors with parsed argument nodes, as a script
// runs them, in the damage tests' world of one zone (tests/characters/damage_fixture.h).

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "base/mempool.h"
#include "base/xml.h"
#include "script/script_arguments.h"
#include "script/script_atoms.h"
#include "script/script_nodes.h"
#include "tests/characters/damage_fixture.h"

namespace action_testing {

class action_run_test : public damage_testing::damage_world_test {
 protected:
  // Runs the action with one node per element; the nodes are released afterwards.
  void run(const char* action, std::initializer_list<std::string> elements) {
    const script_action_descriptor* d = script_find_action(action);
    ASSERT_NE(d, nullptr) << action;
    script_node* args[SCRIPT_SIGNATURE_TYPES + 1] = {};
    int n = 0;
    for (const std::string& text : elements) {
      script_node* node = script_parse_argument(xml_parse_text(text.c_str(), &xml_), nullptr);
      ASSERT_NE(node, nullptr) << text;
      EXPECT_TRUE(script_argument_accepted(node->value_kind, script_signature_type_at(d->signature, n))) << text;
      args[n++] = node;
    }
    d->run(args);
    script_arguments_release(args);
    xml_.reset();
  }
  static std::string number(float value) {
    char text[48];
    std::snprintf(text, sizeof text, "<number>%g</number>", value);
    return text;
  }
  static std::string text(const char* value) { return std::string("<string>") + value + "</string>"; }
  static std::string flag(bool value) { return value ? "<flag>true</flag>" : "<flag>false</flag>"; }
  static std::string object(uint32_t handle) {
    char text[40];
    std::snprintf(text, sizeof text, "<object>%x</object>", handle);
    return text;
  }

  fixed_mempool<1 << 14> xml_{"action test xml"};
};

}  // namespace action_testing
