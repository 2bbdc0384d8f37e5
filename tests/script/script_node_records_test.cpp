// Saved node records: each node kind saves and loads back equal, and a record whose lengths or
// counts do not fit is refused whole, leaving the pools as they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/byte_stream.h"
#include "base/message.h"
#include "script/script_arguments.h"
#include "script/script_node_records.h"
#include "script/script_nodes.h"
#include "tests/script/script_fixture.h"

namespace {

// Turns script nodes into bytes and back, with a memory sink and a byte reader in place of a save
// file. The round-trip cases parse nodes from XML, save them, load copies and compare the values
// as well as the bytes of a second save. Loaded nodes go through keep() like parsed ones, so the
// fixture releases both. The refusal case writes its records by hand from little-endian words and
// compares the pool counts before and after each load.
class script_node_records : public script_fixture {
 protected:
  // The node's record.
  static std::vector<uint8_t> saved(script_node* node) {
    memory_sink sink;
    byte_writer out(sink);
    EXPECT_TRUE(script_node_save(node, out)) << thread_scratch_text();
    return sink.bytes();
  }
  // The record read back into a new node, which the case gives back at its end.
  script_node* loaded(const std::vector<uint8_t>& bytes) {
    byte_reader in(bytes.data(), bytes.size());
    script_node* node = keep(script_node_load(in, nullptr));
    // Bytes left over would mean that save and load disagree about the record's length, and
    // whatever followed it in a stream would be read from the wrong place. A null node passes
    // through keep() without being stored.
    EXPECT_EQ(in.left(), 0u);
    return node;
  }
  // The pools' counts, to show a refused record took nothing.
  static std::vector<int> counts() {
    return {script_node_pool_used(0), script_node_pool_used(1), script_node_pool_used(2), script_node_pool_used(3)};
  }
};

TEST_F(script_node_records, a_long_string_and_an_object_list_load_back_equal) {
  // 1023 is 0x03ff, so both bytes of the record's 16-bit length are needed to carry it.
  const std::string text(1023, 'q');
  script_node* string = keep(script_parse_argument(element(("<string>" + text + "</string>").c_str()), nullptr));
  std::string list = "<object_list>";
  char hex[16];
  for (int i = 0; i < 40; ++i) {
    // The handles run from 0x100 to 0x127 and are written as hexadecimal text, which is how object
    // elements are read.
    std::snprintf(hex, sizeof hex, "%x", 0x100 + i);
    list += std::string("<object>") + hex + "</object>";
  }
  script_node* objects = keep(script_parse_argument(element((list + "</object_list>").c_str()), nullptr));
  ASSERT_TRUE(string && objects);
  const std::vector<uint8_t> string_record = saved(string);
  // Two 32-bit words for the node kind and the value kind, a 16-bit length, then the characters
  // without a terminator: 1033 bytes.
  EXPECT_EQ(string_record.size(), 8u + 2u + 1023u);
  script_node* string_back = loaded(string_record);
  ASSERT_NE(string_back, nullptr) << thread_scratch_text();
  EXPECT_EQ(string_back->value_kind, SCRIPT_VALUE_STRING);
  EXPECT_EQ(std::string(string_back->value_as_string()), text);
  script_node* objects_back = loaded(saved(objects));
  ASSERT_NE(objects_back, nullptr) << thread_scratch_text();
  const uint32_t* handles = objects_back->value_as_object_list();
  for (int i = 0; i < 40; ++i) EXPECT_EQ(handles[i], uint32_t(0x100 + i)) << i;
  // A handle list ends with the word 0xffffffff, so the entry after the 40 handles has to be that
  // mark.
  EXPECT_EQ(handles[40], 0xffffffffu);
  EXPECT_EQ(saved(objects_back), saved(objects));
}

TEST_F(script_node_records, events_functions_variables_and_points_load_back_equal) {
  script_node* event = keep(script_parse_argument(element("<event>player_exits_any_vehicle</event>"), nullptr));
  script_node* then = keep(script_parse_argument(element("<function>then<flag>yes</flag><function>and<flag>yes</"
                                                         "flag><event>mission_success</event></function></function>"),
                                                 nullptr));
  // The case declares no variable of this name; the reference still has to build, save and load.
  script_node* variable = keep(script_parse_argument(element("<variable_ref>nobody</variable_ref>"), nullptr));
  script_node* point = keep(script_parse_argument(element("<script_point><a>c0</a><b>7</b></script_point>"), nullptr));
  script_node* team = keep(script_parse_argument(element("<alert_level>orange</alert_level>"), nullptr));
  ASSERT_TRUE(event && then && variable && point && team);
  // The count is set by hand, so no event has to be raised; read as a number, the event gives this
  // count.
  static_cast<script_event*>(event)->fired = 3;
  // Evaluating the function changes it, so this call has to come before the save for the record to
  // hold a state other than the starting one.
  then->value_as_flag();  // passes the first input: the state becomes 1.0
  ASSERT_EQ(static_cast<script_function*>(then)->state.number, 1.0f);
  for (script_node* node : {event, then, variable, point, team}) {
    const std::vector<uint8_t> record = saved(node);
    script_node* back = loaded(record);
    ASSERT_NE(back, nullptr) << thread_scratch_text();
    EXPECT_EQ(back->node_kind, node->node_kind);
    EXPECT_EQ(back->value_kind, node->value_kind);
    // Comparing the bytes of a second save also covers recorded fields that no check here reads by
    // itself.
    EXPECT_EQ(saved(back), record);
  }
  EXPECT_EQ(loaded(saved(event))->value_as_number(), 3.0f);
  // The progress has to be in the record; otherwise a loaded "then" would begin again at its first
  // input.
  EXPECT_EQ(static_cast<script_function*>(loaded(saved(then)))->state.number, 1.0f);
  EXPECT_EQ(loaded(saved(point))->value_as_script_point().index, 7);
  EXPECT_EQ(loaded(saved(team))->value_as_enum_index(), 2);
}

// A record that does not fit: the bytes after the first, and the reason.
struct refused_record {
  const char* what;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> le(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> out;
  for (int32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
  return out;
}

std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(script_node_records, records_that_do_not_fit_are_refused_and_take_nothing) {
  // The length 1025 is stored as the bytes 1 and 4, since 4 * 256 + 1 = 1025. All 1025 characters
  // really follow, so the limit on the length is the one thing that can refuse this record.
  std::vector<uint8_t> long_string = le({1, 2});
  long_string.push_back(1025 & 0xff);
  long_string.push_back(1025 >> 8);
  long_string.resize(long_string.size() + 1025, 'x');
  // Here the length is well within the limit, but it claims 10 characters and 4 follow.
  std::vector<uint8_t> short_string = le({1, 2});
  short_string.push_back(10);
  short_string.push_back(0);
  short_string.resize(short_string.size() + 4, 'x');
  std::vector<uint8_t> unknown_event = le({2, 3});
  unknown_event.push_back(3);
  unknown_event.push_back(0);
  for (char c : std::string("zzz")) unknown_event.push_back(static_cast<uint8_t>(c));
  std::vector<uint8_t> and_name = {3, 0, 'a', 'n', 'd'};
  // Each row breaks one thing. The list count of 1000 would need 4000 bytes where 8 follow. The
  // cut "and" announces two arguments: the first is a whole atom holding 0x3f800000, which is 1.0,
  // and the second ends after its node kind, so loading fails with one argument already built.
  const refused_record cases[] = {
      {"a string length of 1025", long_string},
      {"a string longer than the bytes left", short_string},
      {"an object list count beyond the bytes left", le({1, 5, 1000, 1, 2})},
      {"a negative object list count", le({1, 5, -2})},
      {"an unknown node kind", le({7, 1, 0})},
      {"an atom kind without a literal form", le({1, 22, 0})},
      {"an unknown event name", unknown_event},
      // "and" with two arguments of which the second is cut short: the first is given back.
      {"a cut argument list", cat(cat(le({3, 3}), and_name), le({2, 1, 3, 0x3f800000, 1}))},
      {"an argument count beyond the bytes left", cat(cat(le({3, 3}), and_name), le({1000000}))},
      {"a record cut short", le({1})},
  };
  const std::vector<int> before = counts();
  for (const refused_record& c : cases) {
    SCOPED_TRACE(c.what);
    byte_reader in(c.bytes.data(), c.bytes.size());
    // The text is cleared for each row, so the message found below has to come from this load and
    // not from the row before.
    msg_clear();
    EXPECT_EQ(script_node_load(in, nullptr), nullptr);
    EXPECT_NE(std::string(thread_scratch_text()).find("saved script node"), std::string::npos) << thread_scratch_text();
    // For the cut argument list this shows that the argument already built went back to its pool.
    EXPECT_EQ(counts(), before);
  }
}

TEST_F(script_node_records, an_argument_list_saves_its_count_and_loads_into_a_new_array) {
  // Argument arrays end at the first null, so the fourth entry has to stay empty for the count to
  // come out as 3.
  script_node* args[4] = {};
  args[0] = keep(script_parse_argument(element("<number>2.5</number>"), nullptr));
  args[1] = keep(script_parse_argument(element("<flag>yes</flag>"), nullptr));
  args[2] = keep(script_parse_argument(element("<object>ab</object>"), nullptr));
  memory_sink sink;
  byte_writer out(sink);
  ASSERT_TRUE(script_arguments_save(args, out));
  byte_reader in(sink.bytes().data(), sink.bytes().size());
  script_node** back = script_arguments_load(in, nullptr);
  ASSERT_NE(back, nullptr) << thread_scratch_text();
  ASSERT_EQ(script_arguments_count(back), 3);
  EXPECT_EQ(back[0]->value_as_number(), 2.5f);
  EXPECT_TRUE(back[1]->value_as_flag());
  EXPECT_EQ(back[2]->value_as_handle(), 0xabu);
  EXPECT_EQ(back[3], nullptr);
  // The array holds nodes that are now the caller's to release, so each is handed to the fixture;
  // otherwise the pool counts at the end of the case would be three too high.
  for (int i = 0; i < 3; ++i) keep(back[i]);
}

}  // namespace
