/*
 * Tests the XML parser and the readers built on it. Text is parsed into a tree of nodes held in a
 * memory pool, and a failure returns null with the reason in the thread's scratch text. Three
 * families of readers then turn node text into values: getters that return a fallback, child
 * readers that write either the value or the fallback, and checked readers that leave the output
 * alone and explain the refusal. Messages carry over between calls, so loops clear them before
 * each case whose message they compare.
 */
#include "base/xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/mempool_virtual.h"
#include "base/message.h"
#include "tests/base/test_files.h"

namespace {

struct xml_fixture : testing::Test {
  virtual_mempool pool;
  // Each test gets its own 1 MB pool. A failed assertion here keeps the test body from running
  // with a pool that was not created.
  void SetUp() override { ASSERT_TRUE(pool.create("xml test pool", 1 << 20)); }
};

TEST_F(xml_fixture, builds_the_element_tree_and_finds_children_without_case) {
  const char* text =
      "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n"
      "<root kind=\"ignored\">\n"
      "  <Table>\n"
      "    <Row><Name>  first &amp; &lt;best&gt; &#65;&#x42; </Name><Value>1</Value></Row>\n"
      "    <!-- a comment --><row><NAME><![CDATA[a<b]]></NAME></row>\n"
      "    <Other/>\n"
      "    <Row><Name/></Row>\n"
      "  </Table>\n"
      "</root>\n";
  xml_node* root = xml_parse_text(text, &pool);
  ASSERT_NE(root, nullptr) << thread_scratch_text();
  EXPECT_STREQ(root->name, "root");
  // The root holds only white space and elements, which leaves its text null and not an empty
  // string.
  EXPECT_EQ(root->text, nullptr);
  xml_node* table = xml_find_child(root, "table");
  ASSERT_NE(table, nullptr);
  // "Row", "row" and "Row" match in any case, while "Other" is passed over.
  EXPECT_EQ(xml_count_children(table, "ROW"), 3);
  xml_node* first = xml_find_child(table, "row");
  // The outer blanks are trimmed, the named entities decoded, and the decimal 65 and hexadecimal
  // 42 both become letters, A and B.
  EXPECT_STREQ(xml_get_text(xml_find_child(first, "name")), "first & <best> AB");
  xml_node* second = xml_find_next(table, first, "Row");
  // The search resumes after the node given. The name keeps the spelling of the file even though
  // the match ignored case.
  EXPECT_STREQ(second->name, "row");
  // Inside CDATA the "<" is plain text and opens no tag.
  EXPECT_STREQ(xml_get_text(xml_find_child(second, "Name")), "a<b");
  xml_node* third = xml_find_next(table, second, "Row");
  // An element that is there but has no text gives the fallback, just as an absent one would.
  EXPECT_STREQ(xml_get_text(xml_find_child(third, "Name"), "none"), "none");
  EXPECT_EQ(xml_find_next(table, third, "Row"), nullptr);
  // Null parents and null start nodes give null or 0, so lookups can be chained without a test at
  // each step.
  EXPECT_EQ(xml_find_child(nullptr, "Row"), nullptr);
  EXPECT_EQ(xml_find_next(table, nullptr, "Row"), nullptr);
  EXPECT_EQ(xml_count_children(nullptr, "Row"), 0);
  // Each element keeps the line of its start tag, for messages about records.
  EXPECT_EQ(root->line, 3);
  EXPECT_EQ(table->line, 4);
  EXPECT_EQ(first->line, 5);
  EXPECT_EQ(second->line, 6);
  EXPECT_EQ(third->line, 8);
  xml_node* crlf = xml_parse_text("<root>\r\n<A>two\r\nlines\r\n</A>\r\n<B/>\r\n</root>", &pool);
  ASSERT_NE(crlf, nullptr) << thread_scratch_text();
  EXPECT_EQ(xml_find_child(crlf, "B")->line, 5);
}

// A text that must be refused, with a part of the message it must leave. Only a part is compared,
// so a case can leave out the line or the wording.
struct malformed_case {
  const char* text;
  const char* message;
};

TEST_F(xml_fixture, refuses_malformed_text_with_the_line_and_reason) {
  // The entity cases include 0xD800, a surrogate and so no character, and 1114112, which is
  // 0x110000 and one past the last Unicode code point. The final case fixes only the line and
  // leaves the wording open.
  const malformed_case cases[] = {
      {"", "(line 1): No data in XML file!"},
      {"  \n <!-- only a comment -->\n", "(line 3): No data in XML file!"},
      {"<a>\n<b>text\n", "Unclosed tag in XML file!"},
      {"<a><b></a>", "(line 1): Unclosed tag in XML file!"},
      {"<a/>\nloose", "(line 2): Text outside of a tag!"},
      {"loose<a/>", "(line 1): Text outside of a tag!"},
      {"<a>\n\n&nope;</a>", "(line 3): Bad entity in XML file!"},
      {"<a>&#xD800;</a>", "(line 1): Bad entity in XML file!"},
      {"<a>&#1114112;</a>", "(line 1): Bad entity in XML file!"},
      {"<a>&amp</a>", "(line 1): Bad entity in XML file!"},
      {"<a>fine<b/>&bad;</a>", "(line 1): Bad entity in XML file!"},
      {"<a/><b/>", "(line 1): More than one root element in XML file!"},
      {"<a <b/></a>", "(line 1): "},
  };
  for (const malformed_case& c : cases) {
    // Each case starts with an empty pool and no message, so neither a full pool nor the previous
    // case's text can decide the result.
    pool.reset();
    msg_clear();
    EXPECT_EQ(xml_parse_text(c.text, &pool), nullptr) << c.text;
    EXPECT_NE(strstr(thread_scratch_text(), c.message), nullptr) << c.text << " gave: " << thread_scratch_text();
  }
}

TEST_F(xml_fixture, refuses_nesting_deeper_than_the_limit) {
  std::string deep;
  // The "<=" makes XML_MAX_DEPTH + 1 levels, the smallest depth that must be refused.
  for (int i = 0; i <= XML_MAX_DEPTH; ++i) deep += "<n>";
  for (int i = 0; i <= XML_MAX_DEPTH; ++i) deep += "</n>";
  EXPECT_EQ(xml_parse_text(deep.c_str(), &pool), nullptr);
  EXPECT_STREQ(thread_scratch_text(), "(line 1): Nesting too deep in XML file!");

  // Takes off one level: 3 characters for the first "<n>" and 4 for the last "</n>", 7 in all.
  // What is left is exactly XML_MAX_DEPTH deep and must parse.
  std::string allowed = deep.substr(3, deep.size() - 7);
  pool.reset();
  xml_node* node = xml_parse_text(allowed.c_str(), &pool);
  int depth = 0;
  // Each node has a single child, so following the first child counts the levels.
  for (; node; node = node->child) ++depth;
  EXPECT_EQ(depth, XML_MAX_DEPTH);

  std::string very_deep;
  for (int i = 0; i < 10000; ++i) very_deep += "<n>";
  for (int i = 0; i < 10000; ++i) very_deep += "</n>";
  virtual_mempool big;
  // The text takes 70000 bytes. A pool of 8 MB leaves plenty for nodes, so the refusal comes from
  // the depth and not from a lack of memory.
  ASSERT_TRUE(big.create("deep pool", 8 << 20));
  EXPECT_EQ(xml_parse_text(very_deep.c_str(), &big), nullptr);
  EXPECT_STREQ(thread_scratch_text(), "(line 1): Nesting too deep in XML file!");
}

TEST(xml, refuses_an_unclosed_50_mb_text_node) {
  // Built straight in the pool and parsed in place, so the 50 MB are touched only once.
  const size_t size = 3 + (50u << 20);
  virtual_mempool pool;
  ASSERT_TRUE(pool.create("huge pool", size + 1));
  char* text = static_cast<char*>(pool.allocate(size + 1, 1));
  memcpy(text, "<a>", 3);
  memset(text + 3, 'x', size - 3);
  text[size] = 0;
  // The name passed here only serves as the prefix of the message; no file is opened.
  EXPECT_EQ(xml_parse_buffer(text, size, &pool, "huge.xml"), nullptr);
  EXPECT_STREQ(thread_scratch_text(), "huge.xml (line 1): Unclosed tag in XML file!");
}

TEST_F(xml_fixture, load_file_reports_missing_empty_small_pool_and_parse_errors_by_name) {
  EXPECT_EQ(xml_load_file("/no/such/file.xml", &pool), nullptr);
  EXPECT_STREQ(thread_scratch_text(), "File \"/no/such/file.xml\" does not exist.");

  std::string empty = write_test_file("empty.xml", "");
  EXPECT_EQ(xml_load_file(empty.c_str(), &pool), nullptr);
  EXPECT_EQ(std::string(thread_scratch_text()), "File " + empty + " is 0 bytes!");

  std::string bad = write_test_file("bad.xml", "<a>\n<b>\n</a>\n");
  EXPECT_EQ(xml_load_file(bad.c_str(), &pool), nullptr);
  EXPECT_EQ(std::string(thread_scratch_text()), bad + " (line 3): Unclosed tag in XML file!");

  virtual_mempool tiny;
  ASSERT_TRUE(tiny.create("tiny", 16));
  std::string good = write_test_file("good.xml", "<a><b>1</b></a>");
  EXPECT_EQ(xml_load_file(good.c_str(), &tiny), nullptr);
  EXPECT_STREQ(thread_scratch_text(), "Mempool \"tiny\" not large enough!");
  // Room for the text but not for the node records.
  virtual_mempool tight;
  // The text has 15 characters, so with its terminator it fills these 16 bytes and the first node
  // no longer fits.
  ASSERT_TRUE(tight.create("tight", strlen("<a><b>1</b></a>") + 1));
  EXPECT_EQ(xml_parse_text("<a><b>1</b></a>", &tight), nullptr);
  EXPECT_STREQ(thread_scratch_text(), "Mempool \"tight\" not large enough!");
  // The same file loads into the large pool, which shows that the file itself was not the cause of
  // the refusal.
  xml_node* root = xml_load_file(good.c_str(), &pool);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(xml_get_int(xml_find_child(root, "b"), 0), 1);
}

TEST_F(xml_fixture, typed_getters_read_text_or_give_the_fallback) {
  xml_node* root = xml_parse_text(
      "<v><i1>12</i1><i2>0x1F</i2><i3>010</i3><i4>2.5</i4><i5>-7</i5><i6>abc</i6>"
      "<f1>1.25</f1><f2>-3</f2><f3>x</f3><b1>YES</b1><b2>true</b2><b3>1</b3><b4>no</b4><b5>2</b5>"
      "<u1>42</u1><u2>z</u2><e/><vec> 1 2\n 3\t4 </vec><short>1 2 3</short></v>",
      &pool);
  ASSERT_NE(root, nullptr) << thread_scratch_text();
  // Gives null for a name that is not there, so the "missing" rows also test the getters on a null
  // node.
  auto child = [&](const char* name) { return xml_find_child(root, name); };
  const struct {
    const char* name;
    int expected;
  } ints[] = {{"i1", 12}, {"i2", 31}, {"i3", 10}, {"i4", 2}, {"i5", -7}, {"i6", 99}, {"e", 99}, {"missing", 99}};
  // "0x1F" is read as hexadecimal and "010" as decimal 10. "2.5" stops at the point and gives 2,
  // while "abc", an empty element and a null node give 99.
  for (const auto& c : ints) EXPECT_EQ(xml_get_int(child(c.name), 99), c.expected) << c.name;
  EXPECT_EQ(xml_get_uint(child("u1"), 5), 42u);
  EXPECT_EQ(xml_get_uint(child("u2"), 5), 5u);
  EXPECT_FLOAT_EQ(xml_get_float(child("f1"), 9), 1.25f);
  EXPECT_FLOAT_EQ(xml_get_float(child("f2"), 9), -3.0f);
  EXPECT_FLOAT_EQ(xml_get_float(child("f3"), 9), 9.0f);
  EXPECT_FLOAT_EQ(xml_get_float(nullptr, 9), 9.0f);
  const struct {
    const char* name;
    bool fallback;
    bool expected;
  } bools[] = {{"b1", false, true}, {"b2", false, true}, {"b3", false, true},    {"b4", true, false},
               {"b5", true, false}, {"e", true, true},   {"missing", true, true}};
  // For the recognised words the fallback is the opposite of the answer, so a getter that merely
  // returned it would fail. "2" gives false and not the fallback: only an empty or absent field
  // falls back.
  for (const auto& c : bools) EXPECT_EQ(xml_get_bool(child(c.name), c.fallback), c.expected) << c.name;

  int number = 0;
  xml_child_int(root, "i2", &number, 4);
  EXPECT_EQ(number, 31);
  // The output is written either way: the 31 from the call before is replaced by the fallback 4.
  xml_child_int(root, "missing", &number, 4);
  EXPECT_EQ(number, 4);
  float value = 0;
  xml_child_float(root, "f1", &value, 2);
  EXPECT_FLOAT_EQ(value, 1.25f);
  const float fallback[4] = {9, 8, 7, 6};
  float vec[4] = {};
  // Blanks, tabs and line ends all separate the numbers.
  xml_child_vector4(root, "vec", vec, fallback);
  EXPECT_EQ(vec[0], 1.0f);
  EXPECT_EQ(vec[3], 4.0f);
  // Three numbers do not make a vector, so all four places take the fallback and nothing is mixed.
  xml_child_vector4(root, "short", vec, fallback);
  EXPECT_EQ(vec[0], 9.0f);
  EXPECT_EQ(vec[3], 6.0f);
}

// Numbers that do not fit, or are not finite, give the fallback; a leading zero is decimal.
TEST_F(xml_fixture, getters_refuse_what_does_not_fit_instead_of_wrapping) {
  struct int_case {
    const char* text;
    int expected;
  } ints[] = {{"08", 8},
              {"010", 10},
              {"0x10", 16},
              {"2147483647", INT32_MAX},
              {"-2147483648", INT32_MIN},
              {"2147483648", 99},
              {"4294967304", 99},
              {"-2147483649", 99},
              {"0xFFFFFFFF", 99},
              {"99999999999999999999999", 99}};
  // 4294967304 is 2^32 + 8 and would come out as 8 if it wrapped. 0xFFFFFFFF is refused as well
  // and does not turn into -1.
  for (const int_case& c : ints) {
    xml_node* node = xml_parse_text((std::string("<i>") + c.text + "</i>").c_str(), &pool);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(xml_get_int(node, 99), c.expected) << c.text;
  }
  struct uint_case {
    const char* text;
    unsigned expected;
  } uints[] = {{"4294967295", 4294967295u}, {"4294967296", 5u}, {"-1", 5u}, {"010", 10u}};
  // "-1" must give 5; wrapped round it would read as 4294967295.
  for (const uint_case& c : uints) {
    xml_node* node = xml_parse_text((std::string("<u>") + c.text + "</u>").c_str(), &pool);
    EXPECT_EQ(xml_get_uint(node, 5), c.expected) << c.text;
  }
  // 1e39 lies above the largest float, about 3.4e38. Hexadecimal, which the integer getters
  // accept, is refused for floats.
  for (const char* text : {"nan", "inf", "-inf", "1e39", "-1e39", "0x10"}) {
    xml_node* node = xml_parse_text((std::string("<f>") + text + "</f>").c_str(), &pool);
    EXPECT_EQ(xml_get_float(node, 9.0f), 9.0f) << text;
    xml_node* vec = xml_parse_text((std::string("<v><c>1 2 3 ") + text + "</c></v>").c_str(), &pool);
    const float fallback[4] = {9, 8, 7, 6};
    float out[4] = {};
    xml_child_vector4(vec, "c", out, fallback);
    // The array starts at zero, so the 6 can only have come from the fallback.
    EXPECT_EQ(out[3], 6.0f) << text;
  }
}

// The checked readers: the whole text is one number (or `count` numbers) in range; a refusal
// names the line and the element.
TEST_F(xml_fixture, checked_readers_name_the_line_and_field_of_a_refusal) {
  // `hex` says whether the 0x form is allowed, which also changes the wording of the refusal.
  // "-4294967196" is 100 - 2^32: cut to 32 bits it would become 100 and slip inside the range.
  struct read_case {
    const char* text;
    bool hex;
    bool ok;
    int32_t expected;
    const char* message;
  } cases[] = {
      {"08", false, true, 8, ""},
      {" 7 ", false, true, 7, ""},
      {"0x0a", true, true, 10, ""},
      {"0x0a", false, false, 0, "line 2: <n> \"0x0a\" is not a decimal integer"},
      {"2.5", true, false, 0, "line 2: <n> \"2.5\" is not a decimal or 0x hexadecimal integer"},
      {"101", false, false, 0, "line 2: <n> \"101\" is outside -100..100"},
      {"-4294967196", false, false, 0, "line 2: <n> \"-4294967196\" is outside -100..100"},
      {"", false, false, 0, "line 2: <n> \"\" has no number"},
  };
  for (const read_case& c : cases) {
    xml_node* root = xml_parse_text((std::string("<r>\n<n>") + c.text + "</n></r>").c_str(), &pool);
    ASSERT_NE(root, nullptr);
    int32_t value = 55;
    msg_clear();
    EXPECT_EQ(xml_read_int(xml_find_child(root, "n"), &value, -100, 100, c.hex), c.ok) << c.text;
    // 55 is outside the permitted range, so finding it afterwards proves that a refusal wrote
    // nothing.
    EXPECT_EQ(value, c.ok ? c.expected : 55) << c.text;
    EXPECT_STREQ(thread_scratch_text(), c.message) << c.text;
  }
  struct floats_case {
    const char* text;
    int count;
    bool ok;
    const char* message;
  } floats[] = {
      {"1.5 -2", 2, true, ""},
      {"1.5", 2, false, "line 1: <f> \"1.5\" does not hold 2 decimal numbers"},
      {"1 2 3", 2, false, "line 1: <f> \"1 2 3\" has text after its numbers"},
      {"1 nan", 2, false, "line 1: <f> \"1 nan\" holds a number that is not finite"},
      {"1e39 1", 2, false, "line 1: <f> \"1e39 1\" holds a number that is not finite"},
      {"inf", 1, false, "line 1: <f> \"inf\" holds a number that is not finite"},
  };
  for (const floats_case& c : floats) {
    xml_node* node = xml_parse_text((std::string("<f>") + c.text + "</f>").c_str(), &pool);
    float out[2] = {5, 5};
    msg_clear();
    EXPECT_EQ(xml_read_floats(node, out, c.count), c.ok) << c.text;
    EXPECT_STREQ(thread_scratch_text(), c.message) << c.text;
    if (!c.ok) {
      // In "1 nan" the first number is good, yet out[0] keeps its 5: the output is filled only
      // once every number has passed.
      EXPECT_EQ(out[0], 5.0f) << c.text;
    }
  }
}

}  // namespace
