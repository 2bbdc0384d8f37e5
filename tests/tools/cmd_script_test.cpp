// zvktool script: the check names every dropped script with its file, line and reason; the list and
// the atoms show what a file holds and what a script may name.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/tool_run.h"
#include "tools/script_writer.h"

namespace {

using zvktool_script = tool_dir_test;

// The simplest condition that is a flag; scripts that use it can be dropped only for some other
// reason.
const std::string YES = script_writer::arg("flag", "yes");

TEST_F(zvktool_script, check_prints_each_dropped_script_and_exits_1) {
  script_writer w;
  // begin_script returns the line its script starts on, kept here to build the expected messages.
  // A null condition leaves the element out.
  const int no_condition = w.begin_script(nullptr);
  w.end_script();
  const int not_flag = w.begin_script(script_writer::arg("number", "2").c_str());
  w.end_script();
  // A valid script between faulty ones: it must not appear in the output, and the check must go on
  // past it to the next fault.
  w.begin_script(YES.c_str());
  w.action("post_message", script_writer::arg("string", "fine"));
  w.end_script();
  const int unknown = w.begin_script(YES.c_str());
  // The unknown name is an argument inside a known action, yet the whole script is dropped.
  w.action("post_message", script_writer::function("no_such_function"));
  w.end_script();
  const std::string path = write("faults.scriptx", w.text());
  tool_result r = run_tool({"script", "check", path});
  EXPECT_EQ(r.code, 1) << r.output;
  const std::string expected = "faults.scriptx (line " + std::to_string(no_condition) +
                               "): script dropped: no \"condition\" element\n"
                               "faults.scriptx (line " +
                               std::to_string(not_flag) +
                               "): script dropped: the condition <number> is a number, not a flag\n"
                               "faults.scriptx (line " +
                               std::to_string(unknown) + "): script dropped: unknown function \"no_such_function\"\n";
  // Comparing the full text, not searching it, fixes the order to that of the file, rules out
  // extra messages and shows that the file is named without its folder.
  EXPECT_EQ(r.err, expected);

  script_writer good;
  good.begin_script(YES.c_str());
  good.end_script();
  r = run_tool({"script", "check", write("good.scriptx", good.text())});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.out.find("good.scriptx: ok (1 scripts)"), std::string::npos) << r.out;

  r = run_tool({"script", "check", write("no_version.scriptx", script_writer(false).text())});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no_version.scriptx (line 1): no \"version\" element"), std::string::npos) << r.err;
  // A file that cannot be found ends with 2, like an unknown sub-command; 1 is for a file that was
  // read and found faulty.
  EXPECT_EQ(run_tool({"script", "check", dir_.path + "missing.scriptx"}).code, 2);
  EXPECT_EQ(run_tool({"script", "frobnicate"}).code, 2);
}

TEST_F(zvktool_script, list_shows_variables_groups_conditions_and_delayed_actions) {
  script_writer w;
  w.var("target");
  w.begin("managed", "tool_list_group");
  // The two arguments are joined as text, so "and" receives both the flag and the event as its
  // children.
  w.begin_script(script_writer::function("and", YES + script_writer::event("mission_success")).c_str(), "0x10");
  w.begin_delay(1, 2);
  // Nested delays add up, low to low and high to high: 1..2 with 0.5..0.5 inside gives the
  // 1.5..2.5 s expected below.
  w.begin_delay(0.5f, 0.5f);
  w.action("object_remove", script_writer::arg("object", "1f"), "target");
  // The ends mirror the begins from the inside out: both delays, the script, then the managed
  // group.
  w.end_delay();
  w.end_delay();
  w.end_script();
  w.end();
  tool_result r = run_tool({"script", "list", write("list.scriptx", w.text())});
  EXPECT_EQ(r.code, 0) << r.output;
  // The indentation is part of the expected text, since it is what shows which item lies inside
  // which.
  for (const char* line :
       {"list.scriptx: 1 scripts\n", "variable target: slot 0\n", "in group tool_list_group, repeatable 0x10\n",
        "  condition:\n    function and\n      flag yes\n      event mission_success\n",
        "    at 1.5..2.5 s: object_remove -> target\n      object 1f\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // The id's value is left open; only the line that carries it is required.
  EXPECT_NE(r.out.find("group tool_list_group: id "), std::string::npos) << r.out;
}

TEST(zvktool_script_atoms, lists_every_atom_and_one_atoms_help) {
  tool_result r = run_tool({"script", "atoms"});
  EXPECT_EQ(r.code, 0);
  for (const char* line :
       {"function and(flag, flag, ...) -> flag [Logic]\n", "function random(number, number) -> number [Math]\n",
        "event mission_success() id 25\n", "event num_buildings_destroyed(object_list) id 2\n",
        "event vehicle_damage_threshold(object, number) id 40\n",
        "action post_message(string) -> none [(deprecated)]\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  // The help is found although the case differs: THEN is asked for and then is printed.
  r = run_tool({"script", "atoms", "THEN"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("[ then ]\n"), std::string::npos) << r.out;
  // An event's help gives a line for each argument.
  r = run_tool({"script", "atoms", "vehicle_damage_threshold"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("[ vehicle_damage_threshold ]\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nOBJECT:\tthe vehicle\nNUMBER:\tthe health fraction\n"), std::string::npos) << r.out;
  // An unknown atom is a failed lookup and ends with 1, unlike an unknown sub-command, which ends
  // with 2.
  EXPECT_EQ(run_tool({"script", "atoms", "no_such_atom"}).code, 1);
}

}  // namespace
