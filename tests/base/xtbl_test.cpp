/*
 * Tests the table layer on top of the XML parser: opening and closing tables, and reading typed
 * fields from their rows. The plain parsers write zero on refusal, while the field readers built
 * on them keep the caller's value. Required readers explain an absent field, optional ones stay
 * silent about it, and a present field that does not parse goes to a watch or, without one, to
 * debug output. Open tables share a limited set of places, so each test must close what it opens;
 * several check that the count returns to zero.
 */
#include "base/xtbl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/resource.h>

#include "base/message.h"
#include "base/random.h"
#include "base/say_once.h"
#include "tests/base/test_files.h"

namespace {

// One row with a field for each situation: good values, text that is no number, an empty element,
// a vector without its Z, an unknown flag, and lists with an empty or unreadable element. Tests
// depend on these exact values, so a change here reaches many of them.
const char* const ROWS =
    "<root><Table>"
    "<Row><Name>Tank</Name><Count>-12</Count><Hex>0x1F</Hex><Speed>2.5</Speed><Armed>yes</Armed>"
    "<Bad>abc</Bad><Empty/><Pos><X>1</X><Y>-2.5</Y><Z>3</Z></Pos><Half><X>1</X><Y>2</Y></Half>"
    "<Flag>wheels</Flag><Flag>TURRET</Flag><Flag>wings</Flag><Kind>Heavy</Kind>"
    "<List><Element>alpha</Element><Element>a much longer name</Element><Element/><Element>x</Element></List>"
    "<Floats><Element>1.5</Element><Element>0x3</Element><Element>-2</Element></Floats>"
    "<Model><Filename>tank.mesh</Filename></Model><Filename>row.bin</Filename></Row>"
    "</Table></root>";

struct xtbl_fixture : testing::Test {
  xml_node* table = nullptr;
  xml_node* row = nullptr;
  void SetUp() override {
    table = xtbl_open_text(ROWS);
    ASSERT_NE(table, nullptr) << thread_scratch_text();
    row = xml_find_child(table, "row");
    // Opening may leave text behind, and tests that expect an empty message would then fail.
    msg_clear();
  }
  // Without an argument this closes the table opened last, which is the one from SetUp.
  void TearDown() override { xtbl_close(); }
};

template <typename T>
struct parse_case {
  // `value` is what the output must hold afterwards, for refused texts too, where the parsers
  // write zero or false.
  const char* text;
  bool ok;
  T value;
};

// Runs `parse` over the cases; a refused text must leave "before TEXT after" as the message.
template <typename T, size_t N>
void expect_parses(const parse_case<T> (&cases)[N], bool (*parse)(const char*, T*), const char* before,
                   const char* after) {
  for (const parse_case<T>& c : cases) {
    // A value that no case expects for a number, so an output left untouched shows up. As a
    // Boolean it becomes true, which does the same for refused words.
    T value = static_cast<T>(77);
    msg_clear();
    EXPECT_EQ(parse(c.text, &value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    std::string message = c.ok ? "" : before + std::string(c.text) + after;
    EXPECT_EQ(std::string(thread_scratch_text()), message) << '"' << c.text << '"';
  }
}

TEST(xtbl_parse, integers_signs_hex_empty_garbage_and_range) {
  // A number at the front is enough: "12abc" gives 12 and "3.9" gives 3. An exponent is not cut
  // off that way, so "-2e3" is refused instead of becoming -2. Hexadecimal may use all 32 bits,
  // making 0xFFFFFFFF -1, while the same amount in decimal, 4294967295, is out of range.
  const parse_case<int32_t> cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"-42", true, -42},
      {"0x1F", true, 31},
      {"0XfF", true, 255},
      {"-0x10", true, -16},
      {" 7", true, 7},
      {"12abc", true, 12},
      {"3.9", true, 3},
      {"0x", true, 0},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"0xFFFFFFFF", true, -1},
      {"", false, 0},
      {"abc", false, 0},
      {"-", false, 0},
      {"+5", false, 0},
      {"0x100000000", false, 0},
      {"99999999999", false, 0},
      {"-2147483649", false, 0},
      {"2147483648", false, 0},
      {"4294967295", false, 0},
      {"-0x80000001", false, 0},
      {"1e39", false, 0},
      {"-2e3", false, 0},
      {"nan", false, 0},
      {"inf", false, 0},
      {"-inf", false, 0},
  };
  expect_parses(cases, xtbl_parse_int, "Could not parse \"", "\" into an integer.");
  // The unsigned parser takes decimals up to 4294967295 and refuses any of these outside 0 to that
  // limit, with the same message as the signed one.
  const parse_case<uint32_t> unsigned_cases[] = {{"0xFFFFFFFF", true, 0xFFFFFFFFu},
                                                 {"4000000000", true, 4000000000u},
                                                 {"4294967295", true, 0xFFFFFFFFu},
                                                 {"4294967296", false, 0},
                                                 {"-1", false, 0}};
  expect_parses(unsigned_cases, xtbl_parse_uint, "Could not parse \"", "\" into an integer.");
}

TEST(xtbl_parse, floats_accept_plain_decimals_and_refuse_hex_and_garbage) {
  // At least one digit must come before any exponent: "7." and ".5" pass, "." and "e5" do not.
  // Hexadecimal is refused outright, not read as its leading 0.
  const parse_case<float> cases[] = {
      {"1.5", true, 1.5f}, {"-2.25", true, -2.25f},    {"3", true, 3.0f},       {"7.", true, 7.0f}, {".5", true, 0.5f},
      {"1e5", true, 1e5f}, {" -0.125", true, -0.125f}, {"", false, 0},          {"-", false, 0},    {".", false, 0},
      {"abc", false, 0},   {"0x10", false, 0},         {"-0X1", false, 0},      {"nan", false, 0},  {"inf", false, 0},
      {"-inf", false, 0},  {"e5", false, 0},           {"2.5E-1", true, 0.25f},
  };
  expect_parses(cases, xtbl_parse_float, "Could not convert \"", "\" to a float.");
  // Digits past the float range would read as infinity.
  for (const std::string& text :
       {std::string(39, '9'), "-" + std::string(40, '1') + ".5", std::string("1e39"), std::string("-1e39")}) {
    // 39 nines are nearly 1e39, above the float limit of about 3.4e38. Such text is well formed,
    // so the message gains a reason that plain garbage does not get.
    float value = 77;
    msg_clear();
    EXPECT_FALSE(xtbl_parse_float(text.c_str(), &value)) << text;
    EXPECT_EQ(value, 0.0f) << text;
    EXPECT_EQ(std::string(thread_scratch_text()), "Could not convert \"" + text + "\" to a float: it is out of range.");
  }
}

TEST(xtbl_parse, booleans_take_four_words_in_any_case) {
  // The whole text must be one of the words, so "yes!" fails. "1" fails too, although xml_get_bool
  // takes it as true.
  const parse_case<bool> cases[] = {{"true", true, true},    {"YES", true, true},   {"False", true, false},
                                    {"no", true, false},     {"1", false, false},   {"", false, false},
                                    {"maybe", false, false}, {"yes!", false, false}};
  expect_parses(cases, xtbl_parse_bool, "\"", "\" is not a Boolean value.");
}

TEST_F(xtbl_fixture, required_readers_fill_present_fields) {
  int32_t count = 0, hex = 0;
  uint32_t unsigned_hex = 0;
  float speed = 0;
  bool armed = false;
  float pos[3] = {};
  // Field names match in any case: the row spells this one "Count".
  EXPECT_TRUE(xtbl_read_int(&count, row, "count"));
  EXPECT_TRUE(xtbl_read_int(&hex, row, "Hex"));
  EXPECT_TRUE(xtbl_read_uint(&unsigned_hex, row, "Hex"));
  EXPECT_TRUE(xtbl_read_float(&speed, row, "Speed"));
  EXPECT_TRUE(xtbl_read_bool(&armed, row, "Armed"));
  EXPECT_TRUE(xtbl_read_vector(pos, row, "Pos"));
  EXPECT_EQ(count, -12);
  EXPECT_EQ(hex, 31);
  EXPECT_EQ(unsigned_hex, 31u);
  EXPECT_EQ(speed, 2.5f);
  EXPECT_TRUE(armed);
  EXPECT_EQ(pos[1], -2.5f);
  float same[3] = {};
  // With a null name the element passed is itself the vector, so X, Y and Z are looked up directly
  // below it.
  EXPECT_TRUE(xtbl_read_vector(same, xml_find_child(row, "Pos"), nullptr));
  EXPECT_EQ(same[2], 3.0f);
}

TEST_F(xtbl_fixture, missing_or_bad_fields_are_reported_and_leave_the_output_alone) {
  struct report_case {
    const char* field;
    const char* message;
  };
  // An absent field gives two lines, one from the lookup and one from the reader. An empty element
  // is found, so only the reader's line appears.
  const report_case cases[] = {
      {"Missing", "Attribute \"Missing\" not found.\nAttribute \"Missing\" could not be found."},
      {"Empty", "Attribute \"Empty\" could not be found."},
      {"Bad", "Could not parse \"abc\" into an integer."},
  };
  for (const report_case& c : cases) {
    int32_t value = 5;
    EXPECT_FALSE(xtbl_read_int(&value, row, c.field));
    // The parser below writes zero on "abc", but the reader must not pass that on to the caller.
    EXPECT_EQ(value, 5);
    EXPECT_STREQ(thread_scratch_text(), c.message);
  }
  float speed = 5;
  EXPECT_FALSE(xtbl_read_float(&speed, row, "Bad"));
  EXPECT_STREQ(thread_scratch_text(), "Could not convert \"abc\" to a float.");
  bool flag = true;
  EXPECT_FALSE(xtbl_read_bool(&flag, row, "Count"));
  EXPECT_STREQ(thread_scratch_text(), "\"-12\" is not a Boolean value.");
  EXPECT_TRUE(flag);
  EXPECT_EQ(speed, 5.0f);
  int32_t value = 5;
  // A null row is reported as such, before any field name comes into it.
  EXPECT_FALSE(xtbl_read_int(&value, nullptr, "Count"));
  EXPECT_STREQ(thread_scratch_text(), "Specified root does not exist.");
  float pos[3] = {7, 7, 7};
  EXPECT_FALSE(xtbl_read_vector(pos, row, "Half"));
  EXPECT_STREQ(thread_scratch_text(), "Attribute \"Z\" not found.\nAttribute \"Z\" could not be found.");
  // X and Y of "Half" are readable, but without a Z none of the three places may be written.
  EXPECT_EQ(pos[0], 7.0f);

  char buffer[8] = "keep";
  EXPECT_FALSE(xtbl_read_string(buffer, sizeof buffer, row, "Missing"));
  EXPECT_STREQ(buffer, "keep");
  EXPECT_STREQ(thread_scratch_text(), "Attribute \"Missing\" not found.\nAttribute \"Missing\" could not be found.");
  EXPECT_FALSE(xtbl_read_string(buffer, sizeof buffer, row, "Empty"));
  EXPECT_STREQ(buffer, "keep");
  // The size counts the terminator: 4 bytes hold three characters, so "Tank" is cut to "Tan" and
  // the call still succeeds.
  EXPECT_TRUE(xtbl_read_string(buffer, 4, row, "Name"));
  EXPECT_STREQ(buffer, "Tan");
}

TEST_F(xtbl_fixture, optional_readers_write_only_when_the_field_is_there) {
  int32_t value = 5;
  uint32_t unsigned_value = 5;
  float number = 5;
  bool flag = false;
  float pos[3] = {7, 7, 7};
  char text[16] = "keep";
  msg_clear();
  EXPECT_FALSE(xtbl_try_read_int(&value, row, "Missing"));
  EXPECT_FALSE(xtbl_try_read_int(&value, row, "Empty"));
  EXPECT_FALSE(xtbl_try_read_uint(&unsigned_value, row, "Missing"));
  EXPECT_FALSE(xtbl_try_read_float(&number, row, "Missing"));
  EXPECT_FALSE(xtbl_try_read_bool(&flag, row, "Missing"));
  EXPECT_FALSE(xtbl_try_read_vector(pos, row, "Missing"));
  EXPECT_FALSE(xtbl_try_read_vector(pos, row, "Half"));
  EXPECT_FALSE(xtbl_try_read_string(text, sizeof text, row, "Missing"));
  // Absent, empty and incomplete fields must all pass without a word, since the optional readers
  // are meant for fields that may not be there.
  EXPECT_STREQ(thread_scratch_text(), "");
  EXPECT_EQ(value, 5);
  EXPECT_EQ(unsigned_value, 5u);
  EXPECT_EQ(number, 5.0f);
  EXPECT_FALSE(flag);
  EXPECT_EQ(pos[2], 7.0f);
  EXPECT_STREQ(text, "keep");
  // Here the field exists but is no number. The result looks the same to the caller as an absent
  // field: false, with the old value kept.
  EXPECT_FALSE(xtbl_try_read_int(&value, row, "Bad"));
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(xtbl_try_read_int(&value, row, "Count"));
  EXPECT_TRUE(xtbl_try_read_float(&number, row, "speed"));
  EXPECT_TRUE(xtbl_try_read_bool(&flag, row, "Armed"));
  EXPECT_TRUE(xtbl_try_read_vector(pos, row, "Pos"));
  EXPECT_TRUE(xtbl_try_read_string(text, sizeof text, row, "Name"));
  EXPECT_EQ(value, -12);
  EXPECT_EQ(number, 2.5f);
  EXPECT_TRUE(flag);
  EXPECT_EQ(pos[2], 3.0f);
  EXPECT_STREQ(text, "Tank");
}

TEST_F(xtbl_fixture, lookups_report_the_parent_and_the_missing_name) {
  EXPECT_EQ(xtbl_get_required(row, "Nope"), nullptr);
  // The message joins the parent's name and the wanted name with a colon; a null parent gets a
  // placeholder in its stead.
  EXPECT_STREQ(thread_scratch_text(), "Could not find required attribute Row:Nope.");
  EXPECT_EQ(xtbl_get_required(nullptr, "Nope"), nullptr);
  EXPECT_STREQ(thread_scratch_text(), "Could not find required attribute (null root):Nope.");
  // Finding the element is not enough for this call, which needs text and says so separately.
  EXPECT_EQ(xtbl_get_required_text(row, "Empty"), nullptr);
  EXPECT_STREQ(thread_scratch_text(), "Attribute \"Empty\" contains no text.");
  EXPECT_EQ(xtbl_get_required_text(nullptr, "Name"), nullptr);
  EXPECT_STREQ(thread_scratch_text(), "Specified root does not exist.");
  msg_clear();
  // The plain lookups give the same null as the required ones but leave the message empty.
  EXPECT_EQ(xtbl_find(row, "Nope"), nullptr);
  EXPECT_EQ(xtbl_get_text(row, "Nope"), nullptr);
  EXPECT_STREQ(thread_scratch_text(), "");
  EXPECT_STREQ(xtbl_get_required_text(row, "NAME"), "Tank");
  // Only direct children count. The "tank.mesh" of the nested Model comes earlier in the text and
  // must not be picked up.
  EXPECT_STREQ(xtbl_get_filename(row), "row.bin");
  EXPECT_STREQ(xtbl_get_required_filename(row, "Model"), "tank.mesh");
  EXPECT_EQ(xtbl_get_required_filename(row, "Pos"), nullptr);
  EXPECT_STREQ(thread_scratch_text(), "Could not find required attribute Pos:Filename.");
}

TEST_F(xtbl_fixture, flags_types_and_lists) {
  const char* const names[] = {"Turret", "Wheels", "Tracks"};
  // A flag's bit is its position in `names`: Turret is 1 and Wheels is 2, together 3. The unknown
  // "wings" is reported and adds nothing, without stopping the others.
  EXPECT_EQ(xtbl_read_flags(row, names, 3, false), 3u);
  EXPECT_STREQ(thread_scratch_text(), "\"wings\" is not a valid flag name!");
  msg_clear();
  // The last argument silences the report of unknown names; the bits stay the same.
  EXPECT_EQ(xtbl_read_flags(row, names, 3, true), 3u);
  EXPECT_STREQ(thread_scratch_text(), "");
  EXPECT_EQ(xtbl_read_flags(nullptr, names, 3, false), 0u);

  const char* const kinds[] = {"Light", "heavy"};
  EXPECT_EQ(xtbl_read_type(xml_find_child(row, "Kind"), kinds, 2), 1);
  // An unknown word gives -1, since 0 is the valid index of the first name.
  EXPECT_EQ(xtbl_read_type(xml_find_child(row, "Name"), kinds, 2), -1);
  EXPECT_STREQ(thread_scratch_text(), "\"Tank\" is not a valid type string!");

  char list[3][8];
  // Three places of 8 bytes for four elements: the fourth is left out, the second is cut to seven
  // characters plus the terminator, and the empty one keeps its place as an empty string.
  EXPECT_EQ(xtbl_read_string_list(xml_find_child(row, "List"), &list[0][0], 8, 3), 3);
  EXPECT_STREQ(list[0], "alpha");
  EXPECT_STREQ(list[1], "a much ");
  EXPECT_STREQ(list[2], "");
  float floats[2] = {};
  EXPECT_EQ(xtbl_read_float_list(floats, 2, xml_find_child(row, "Floats")), 2);
  EXPECT_EQ(floats[0], 1.5f);
  // The unreadable "0x3" takes its place as zero, so the numbers around it keep their positions.
  // The third element does not fit in the two places.
  EXPECT_EQ(floats[1], 0.0f);
  EXPECT_STREQ(thread_scratch_text(), "Could not convert \"0x3\" to a float.");
}

TEST(xtbl_open, reports_missing_and_invalid_tables_and_releases_every_pool) {
  // The count is shared by the whole process, so a table left open by an earlier test would upset
  // the limits tested below.
  ASSERT_EQ(xtbl_open_count(), 0);
  EXPECT_EQ(xtbl_open("/no/such/table.xtbl"), nullptr);
  EXPECT_STREQ(thread_scratch_text(),
               "The table file \"/no/such/table.xtbl\" is missing or invalid.\n"
               "File \"/no/such/table.xtbl\" does not exist.");
  std::string no_table = write_test_file("no_table.xtbl", "<root><Rows/></root>");
  EXPECT_EQ(xtbl_open(no_table.c_str()), nullptr);
  EXPECT_EQ(std::string(thread_scratch_text()),
            "The table file \"" + no_table + "\" is missing or invalid.\nNo \"Table\" element.");
  // Text has no file name to show, so the first line of the message leaves it out. The second line
  // is the parser's own reason.
  EXPECT_EQ(xtbl_open_text("<Table><Row>"), nullptr);
  EXPECT_STREQ(thread_scratch_text(), "The table file is missing or invalid.\n(line 1): Unclosed tag in XML file!");
  // All three failures came after different amounts of work, and none may keep its place or pool.
  EXPECT_EQ(xtbl_open_count(), 0);

  std::string good = write_test_file("good.xtbl", "<root><Table><Row><A>1</A></Row></Table></root>");
  xml_node* tables[XTBL_MAX_OPEN];
  for (xml_node*& table : tables) {
    table = xtbl_open(good.c_str());
    ASSERT_NE(table, nullptr) << thread_scratch_text();
  }
  // The text is a valid table; it is refused only because every place is taken.
  EXPECT_EQ(xtbl_open_text("<Table/>"), nullptr);
  EXPECT_EQ(xtbl_open_count(), XTBL_MAX_OPEN);
  // Closing by element frees that table; closing with no argument frees the one opened last.
  xtbl_close(tables[0]);
  EXPECT_EQ(xtbl_open_count(), XTBL_MAX_OPEN - 1);
  xml_node* reopened = xtbl_open_text("<Table><Only/></Table>");
  ASSERT_NE(reopened, nullptr);
  // Closes `reopened`, the newest table, even if it sits in the place that tables[0] gave up.
  // Choosing by place instead of by age would close the wrong one.
  xtbl_close();
  // The neighbours must still be readable after that close.
  EXPECT_EQ(xml_count_children(tables[1], "Row"), 1);
  // Starts at 1 because tables[0] is already closed.
  for (int i = 1; i < XTBL_MAX_OPEN; ++i) xtbl_close();
  EXPECT_EQ(xtbl_open_count(), 0);
  // With no table open the call does nothing, and the count must not drop below zero.
  xtbl_close();
  EXPECT_EQ(xtbl_open_count(), 0);
}

long minor_faults() {
  rusage usage{};
  // Counts only the calling thread, so work on other threads does not disturb the figure. Minor
  // faults are the ones met without reading from disk, as when fresh memory is first touched.
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// Opens the table, reads a field of every row and closes it; the page faults it took.
long faults_of_one_open(const std::string& path, int rows) {
  long before = minor_faults();
  xml_node* table = xtbl_open(path.c_str());
  int count = 0;
  for (xml_node* row = xml_find_child(table, "Row"); row; row = xml_find_next(table, row, "Row")) {
    int32_t value = 0;
    // Row i holds the number i, so `count` is also the next value expected. If row 7 could not be
    // read, the count would stay at 7 and no later row would match, which the comparison with
    // `rows` reveals.
    count += xtbl_read_int(&value, row, "Value") && value == count;
  }
  xtbl_close(table);
  EXPECT_EQ(count, rows);
  return minor_faults() - before;
}

TEST(xtbl_open, a_table_opened_again_touches_no_fresh_page_until_trimmed) {
  const int rows = 5000;  // about 250 KB of text, 600 KB of parsed records
  std::string text = "<root><Table>";
  for (int i = 0; i < rows; ++i) text += "<Row><Name>row</Name><Value>" + std::to_string(i) + "</Value></Row>";
  text += "</Table></root>";
  std::string path = write_test_file("big.xtbl", text);
  faults_of_one_open(path, rows);  // the first open commits the pages
  long again = faults_of_one_open(path, rows);
  // Roughly 850 KB of text and records is over 200 pages of 4 KB. The limits of 32 here and 100
  // below lie well to either side of reusing them and touching them afresh.
  EXPECT_LT(again, 32) << "page faults on a second open";
  // Closing keeps the memory for the next table; trimming gives it back, so the open that follows
  // must pay for the pages again.
  xtbl_trim();
  EXPECT_GT(faults_of_one_open(path, rows), 100) << "trim kept the pages";
}

TEST(xtbl_open, finds_content_package_variants_when_present) {
  // The package files are looked up by bare name, so the working directory has to change before
  // they are written and opened.
  scoped_temp_cwd in_temp;
  write_test_file("dlc03_vehicles.xtbl", "<root><Table><Row><Name>Buggy</Name></Row></Table></root>");
  // Cut off on purpose: a package file that exists but cannot be parsed.
  write_test_file("dlc04_vehicles.xtbl", "<root><Table><Row>");
  char name[32];
  // The number is padded to two digits, 3 giving "dlc03_". The result has 19 characters and needs
  // 20 bytes, so a size of 8 is refused, and so is package 100 with its third digit.
  EXPECT_TRUE(xtbl_dlc_file_name(name, sizeof name, 3, "vehicles.xtbl"));
  EXPECT_STREQ(name, "dlc03_vehicles.xtbl");
  EXPECT_FALSE(xtbl_dlc_file_name(name, 8, 3, "vehicles.xtbl"));
  EXPECT_FALSE(xtbl_dlc_file_name(name, sizeof name, 100, "vehicles.xtbl"));

  xml_node* table = xtbl_open_dlc(3, "vehicles.xtbl");
  ASSERT_NE(table, nullptr) << thread_scratch_text();
  EXPECT_STREQ(xtbl_get_text(xml_find_child(table, "Row"), "Name"), "Buggy");
  xtbl_close(table);

  msg_clear();
  // A package that is not installed is an ordinary case and gives null without the usual
  // complaint. Package 4 is there but damaged, and that must be reported.
  EXPECT_EQ(xtbl_open_dlc(5, "vehicles.xtbl"), nullptr);
  EXPECT_EQ(strstr(thread_scratch_text(), "missing or invalid"), nullptr);
  EXPECT_EQ(xtbl_open_dlc(4, "vehicles.xtbl"), nullptr);
  EXPECT_NE(strstr(thread_scratch_text(), "The table file \"dlc04_vehicles.xtbl\" is missing or invalid."), nullptr);
  EXPECT_EQ(xtbl_open_count(), 0);
}

TEST(xtbl_open, damaged_tables_are_refused_or_read_without_harm) {
  // Mostly characters with a meaning in markup or numbers, so that the edits hit tags, entities
  // and values often.
  const char alphabet[] = "<>/&;#x\"' \nAa0-";
  // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
  mt_random_generator generator(1234);
  const char* const names[] = {"Turret", "Wheels"};
  for (int round = 0; round < 300; ++round) {
    std::string text = ROWS;
    for (int edits = 1 + generator.next() % 4; edits > 0; --edits) {
      // The remainder needs a length above zero. Four edits remove at most 32 characters, far
      // fewer than the row text has.
      size_t at = generator.next() % text.size();
      // The - 1 leaves out the array's closing zero, which would end the text early.
      char c = alphabet[generator.next() % (sizeof alphabet - 1)];
      switch (generator.next() % 3) {
        case 0: text[at] = c; break;
        case 1: text.insert(at, 1, c); break;
        default: text.erase(at, 1 + generator.next() % 8); break;
      }
    }
    xml_node* table = xtbl_open_text(text.c_str());
    // A refused table is null, for which the child lookup gives null, so the loop is skipped.
    for (xml_node* row = xml_find_child(table, "Row"); row; row = xml_find_next(table, row, "Row")) {
      int32_t value = 0;
      float pos[3] = {};
      char buffer[16];
      // The results are ignored because damage may change any field. The readers only have to come
      // through it.
      xtbl_read_int(&value, row, "Count");
      xtbl_read_vector(pos, row, "Pos");
      xtbl_read_string(buffer, sizeof buffer, row, "Name");
      xtbl_read_flags(row, names, 2, false);
    }
    if (table) xtbl_close(table);
  }
  // Refused and accepted tables alike must have given back their place after 300 rounds.
  EXPECT_EQ(xtbl_open_count(), 0);
}

// Records the fields a watch is told about.
struct watch_log {
  std::string fields;
  // Static, so it can serve as a plain function pointer; the log itself arrives through `context`.
  // The scratch text already holds the reason when the watch is called, which lets the entry
  // include it.
  static void refused(void* context, const xml_node* owner, const xml_node* field) {
    auto* log = static_cast<watch_log*>(context);
    log->fields += std::string(owner->name) + "/" + field->name + ":" + thread_scratch_text() + ";";
  }
};

TEST_F(xtbl_fixture, a_watch_is_told_of_every_present_field_that_does_not_parse_and_of_no_missing_one) {
  watch_log log;
  // Setting a watch returns the one before it, which has to be kept and put back, since this watch
  // points to a local object.
  xtbl_watch outer = xtbl_set_watch({watch_log::refused, &log});
  int32_t value = 5;
  uint32_t unsigned_value = 5;
  float number = 5, pos[3] = {}, list[4] = {};
  bool flag = false;
  EXPECT_FALSE(xtbl_try_read_int(&value, row, "Missing"));
  EXPECT_FALSE(xtbl_try_read_int(&value, row, "Empty"));
  EXPECT_FALSE(xtbl_read_int(&value, row, "Missing"));
  EXPECT_FALSE(xtbl_try_read_vector(pos, row, "Half"));
  // An absent field, an empty one and a vector without its Z count as not there, even for a
  // required reader, so the watch hears nothing.
  EXPECT_EQ(log.fields, "");
  EXPECT_FALSE(xtbl_try_read_int(&value, row, "Bad"));
  EXPECT_FALSE(xtbl_read_float(&number, row, "Bad"));
  // "-12" is a good signed number and is refused only because the field is read as unsigned.
  EXPECT_FALSE(xtbl_try_read_uint(&unsigned_value, row, "Count"));
  EXPECT_FALSE(xtbl_try_read_bool(&flag, row, "Name"));
  // The list reader goes on past "0x3" and returns all three. The watch gets the list as the owner
  // and the single element as the field.
  EXPECT_EQ(xtbl_read_float_list(list, 4, xml_find_child(row, "Floats")), 3);
  EXPECT_EQ(log.fields,
            "Row/Bad:Could not parse \"abc\" into an integer.;Row/Bad:Could not convert \"abc\" to a float.;"
            "Row/Count:Could not parse \"-12\" into an integer.;Row/Name:\"Tank\" is not a Boolean value.;"
            "Floats/Element:Could not convert \"0x3\" to a float.;");
  EXPECT_EQ(value, 5);
  EXPECT_EQ(number, 5.0f);
  // Putting the old watch back returns ours, which proves it was still the one in force.
  EXPECT_EQ(xtbl_set_watch(outer).context, &log);
}

// The debug sink receives only the line and no context, so the text is gathered in a global.
std::string g_debug_lines;
void keep_debug_line(const char* line) { g_debug_lines += line; }

// Without a watch a damaged number is still never taken silently: debug output names the file,
// the field's line and the field once per kind of problem, and the caller keeps its default and
// the reason.
TEST(xtbl_open, an_unwatched_damaged_number_is_said_once_with_file_line_and_field) {
  scoped_temp_cwd in_temp;
  // What has been said is remembered across tests, so an earlier report of the same kind could
  // silence the one expected here.
  say_once_reset();
  write_test_file("rows.xtbl",
                  "<root><Table>\n<Row><Name>a</Name>\n<Speed>nan</Speed></Row>\n"
                  "<Row><Name>b</Name><Speed>inf</Speed></Row>\n<Row><Count>-2147483649</Count></Row></Table></root>");
  xml_node* table = xtbl_open("rows.xtbl");
  ASSERT_NE(table, nullptr) << thread_scratch_text();
  g_debug_lines.clear();
  debug_set_sink(keep_debug_line);
  float speed = 5;
  int32_t count = 5;
  // Taken straight from the child and sibling links, so the three rows are at hand without further
  // lookups.
  const xml_node* rows[3] = {table->child, table->child->next, table->child->next->next};
  EXPECT_FALSE(xtbl_try_read_float(&speed, rows[0], "Speed"));
  // Writing to debug output must not disturb the scratch text, where the caller still finds the
  // reason.
  EXPECT_STREQ(thread_scratch_text(), "Could not convert \"nan\" to a float.");
  // The same field with the same sort of problem as the first row, so it is counted but gives no
  // new line.
  EXPECT_FALSE(xtbl_read_float(&speed, rows[1], "Speed"));
  EXPECT_FALSE(xtbl_try_read_int(&count, rows[2], "Count"));
  // Taken away before the checks, so that nothing more is added to the text they examine.
  debug_set_sink(nullptr);
  EXPECT_EQ(speed, 5.0f);
  EXPECT_EQ(count, 5);
  EXPECT_NE(g_debug_lines.find("The table \"rows.xtbl\" (line 3): Field \"Row/Speed\": Could not convert \"nan\""),
            std::string::npos)
      << g_debug_lines;
  EXPECT_EQ(g_debug_lines.find("\"inf\""), std::string::npos) << "a like problem is counted, not said again";
  // Another field is another kind of problem, so it gets its own line even though "Speed" has
  // already been reported.
  EXPECT_NE(g_debug_lines.find("(line 5): Field \"Row/Count\": Could not parse \"-2147483649\""), std::string::npos)
      << g_debug_lines;
  // Of the three refusals two were written out and one was held back, and the summary returns 1.
  EXPECT_EQ(say_once_summary("table numbers"), 1);
  xtbl_close(table);
}

}  // namespace
