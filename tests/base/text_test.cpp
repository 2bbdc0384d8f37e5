/*
 * Compares the narrow and UTF-16 text helpers with known results, mostly at the edges: full
 * buffers, size 0, null text and odd format strings. For the bounded writers the capacity includes
 * the terminator, and the return value counts the characters written without it. Buffers are
 * filled with a marker character before some calls, so that a missing terminator or a write at
 * size 0 shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/text.h"
#include "base/wide_text.h"

namespace {

// Copies the text up to its terminator, so that EXPECT_EQ compares characters and not addresses.
// The argument must not be null.
std::u16string wide(const char16_t* text) { return std::u16string(text); }

}  // namespace

TEST(text, bounded_copies_truncate_and_terminate) {
  char buf[8];
  memset(buf, 'x', sizeof(buf));
  // The full text "12345-abcdef" has 12 characters, but the result is the 7 that were kept; the C
  // library's snprintf would return 12.
  EXPECT_EQ(str_snprintf(buf, sizeof(buf), "%d-%s", 12345, "abcdef"), 7);
  EXPECT_STREQ(buf, "12345-a");
  EXPECT_EQ(str_snprintf(buf, sizeof(buf), "%s", "ok"), 2);
  EXPECT_STREQ(buf, "ok");
  buf[0] = 'x';
  EXPECT_EQ(str_snprintf(buf, 0, "abc"), 0);
  EXPECT_EQ(buf[0], 'x');  // size 0 writes nothing

  memset(buf, 'x', sizeof(buf));
  EXPECT_EQ(str_ncopy(buf, "longer than eight", sizeof(buf)), 7u);
  EXPECT_STREQ(buf, "longer ");
  EXPECT_EQ(str_ncopy(buf, nullptr, sizeof(buf)), 0u);
  EXPECT_STREQ(buf, "");
  // Size 1 has room for the terminator alone.
  EXPECT_EQ(str_ncopy(buf, "abc", 1), 0u);
  EXPECT_STREQ(buf, "");
}

TEST(text, case_and_search) {
  // The byte 0xc9 is a capital letter in Latin-1, yet it must pass through both conversions
  // unchanged.
  char text[] = "Mixed Case 123 \xc9";
  str_to_lower(text);
  EXPECT_STREQ(text, "mixed case 123 \xc9");
  str_to_upper(text);
  EXPECT_STREQ(text, "MIXED CASE 123 \xc9");

  const char* zone = "Terrain_PERSISTENT_01";
  // "Terrain_" is 8 characters long, so the match starts at offset 8.
  EXPECT_EQ(str_find_nocase(zone, "persistent"), zone + 8);
  EXPECT_EQ(str_find_nocase(zone, "_01"), zone + 18);
  EXPECT_EQ(str_find_nocase(zone, ""), zone);
  EXPECT_EQ(str_find_nocase(zone, "01x"), nullptr);  // runs past the end of the text
  EXPECT_EQ(str_find_nocase("", "a"), nullptr);
  EXPECT_EQ(str_find_nocase(static_cast<const char*>(nullptr), "a"), nullptr);
  EXPECT_EQ(str_find_nocase(zone, nullptr), nullptr);
  const char* repeat = "aaB";
  EXPECT_EQ(str_find_nocase(repeat, "ab"), repeat + 1);  // a false start does not skip the match
}

TEST(text, format_count_grouped_rotates_buffers) {
  // The last case is the largest uint64_t: 20 digits and 6 commas, so a buffer needs 27 bytes with
  // the terminator.
  struct {
    uint64_t n;
    const char* text;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {123456, "123,456"},
               {1234567, "1,234,567"},
               {18446744073709551615ull, "18,446,744,073,709,551,615"}};
  for (const auto& c : cases) EXPECT_STREQ(format_count_grouped(c.n), c.text);
  // Sixteen texts stay valid side by side; the seventeenth reuses the first buffer.
  const char* first = format_count_grouped(1);
  for (int i = 0; i < 15; ++i) format_count_grouped(2);
  EXPECT_STREQ(first, "1");
  format_count_grouped(3);
  EXPECT_STREQ(first, "3");
}

TEST(wide_text, conversions_are_bounded) {
  char16_t w[6];
  // Six characters go into six places: the '!' gives way to the terminator.
  EXPECT_EQ(ansi_to_wide(w, 6, "Name\xe9!"), 5);
  EXPECT_EQ(wide(w), u"Name\u00e9");  // bytes widen as Latin-1
  EXPECT_EQ(ansi_to_wide(w, 1, "abc"), 0);
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(ansi_to_wide(w, 6, nullptr), 0);

  char n[4];
  // The fourth character is dropped to leave room for the terminator.
  EXPECT_EQ(wide_to_ansi(n, 4, u"\u0141ab\u00e9"), 3);
  EXPECT_STREQ(n, "Aab");  // 0x141 narrows to its low byte 0x41

  EXPECT_EQ(wstring_copy_bounded(w, u"abcdefgh", 6), 5);
  EXPECT_EQ(wide(w), u"abcde");

  EXPECT_EQ(wide_length(u"abc"), 3u);
  EXPECT_EQ(wide_length(nullptr), 0u);
  EXPECT_EQ(wide_compare(u"abc", u"abc"), 0);
  EXPECT_LT(wide_compare(u"abc", u"abd"), 0);
  EXPECT_GT(wide_compare(u"abcd", u"abc"), 0);
  EXPECT_NE(wide_compare(u"ABC", u"abc"), 0);
  EXPECT_EQ(wide_compare_nocase(u"ABC", u"abc"), 0);
  // Null sorts before the empty string, although wide_length gives 0 for both.
  EXPECT_LT(wide_compare(nullptr, u""), 0);
}

TEST(wide_text, a_count_goes_into_its_marker_and_nothing_else_is_formatted) {
  struct insert_case {
    const char16_t* text;
    int32_t count;
    const char16_t* shown;
  };
  const insert_case cases[] = {
      {u"%d fighters join you", 2, u"2 fighters join you"},
      {u"%s %n %d", 12, u"%s %n 12"},
      {u"%d and %d", -3, u"-3 and %d"},  // one marker: the second stays as written
      {u"100%% %d", 5, u"100%% 5"},      // "%%" is text, not an escape
      {u"%%d %d", 7, u"%%d 7"},
      {u"no marker %x %", 4, u"no marker %x %"},
      {nullptr, 4, u""},
  };
  char16_t out[32];
  for (const insert_case& c : cases) {
    EXPECT_EQ(wide_insert_count(out, 32, c.text, c.count), static_cast<int>(wide_length(c.shown)));
    EXPECT_EQ(wide(out), c.shown);
  }
  char16_t small[4];
  // The digits themselves may be cut: "123456!" becomes "123" with room for three characters.
  EXPECT_EQ(wide_insert_count(small, 4, u"%d!", 123456), 3);
  EXPECT_EQ(wide(small), u"123");
  small[0] = u'#';
  EXPECT_EQ(wide_insert_count(small, 0, u"%d", 1), 0);
  EXPECT_EQ(small[0], u'#');
}

TEST(wide_text, formatting) {
  char16_t buf[WIDE_SPRINTF_CAPACITY];
  // Taking the arguments by value turns string literals into pointers before they reach the
  // variadic call. The result is a copy, so the next call may reuse buf.
  auto wide_fmt = [&](const char16_t* format, auto... args) {
    wide_sprintf(buf, format, args...);
    return wide(buf);
  };
  EXPECT_EQ(wide_fmt(u"%d %ls", 5, u"KILLS"), u"5 KILLS");
  EXPECT_EQ(wide_fmt(u"%ls: %ls \n%ls:\r %i", u"UPGRADE", u"Level", u"PRICE", -250), u"UPGRADE: Level \nPRICE:\r -250");
  EXPECT_EQ(wide_fmt(u"[%5d|%-5d|%05d|%+d|%x|%X|%#x|%u]", 42, 42, 42, 42, 255, 255, 255, 4000000000u),
            u"[   42|42   |00042|+42|ff|FF|0xff|4000000000]");
  // Exact halves round to the even digit: 2.5 gives 2 and -1.25 gives -1.2.
  EXPECT_EQ(wide_fmt(u"%.2f %f %.0f %6.1f %g", 3.14159, 1.5, 2.5, -1.25, 0.0001), u"3.14 1.500000 2   -1.2 0.0001");
  // The short forms keep only the low bits: 70000 - 65536 = 4464 for %hd and 300 - 256 = 44 for
  // %hhu.
  EXPECT_EQ(wide_fmt(u"%lld %ld %hd %hhu %zu", -9000000000ll, -7l, 70000, 300, size_t{12}),
            u"-9000000000 -7 4464 44 12");
  // %s takes narrow text and %ls takes UTF-16 text. In %6.2s the precision cuts "xyz" to "xy"
  // before the width pads it to six.
  EXPECT_EQ(wide_fmt(u"<%s|%-6s|%6.2s|%ls|%.3ls>", "narrow", "ab", "xyz", u"\u00e9t\u00e9", u"wide"),
            u"<narrow|ab    |    xy|\u00e9t\u00e9|wid>");
  // Each '*' takes an int ahead of its value: 4 is the width for the first 7, 3 the width for the
  // second, and 1 the precision for 2.25.
  EXPECT_EQ(wide_fmt(u"%c%c%3c|%*d|%-*d|%.*f", 'a', 0x20ac, 'z', 4, 7, 3, 7, 1, 2.25), u"a\u20ac  z|   7|7  |2.2");
  EXPECT_EQ(wide_fmt(u"100%% %s %ls", static_cast<const char*>(nullptr), static_cast<const char16_t*>(nullptr)),
            u"100% (null) (null)");
  // Unknown conversions show as written without taking an argument; a lone '%' ends the text.
  EXPECT_EQ(wide_fmt(u"%q %d %", 9), u"%q 9 %");

  // Truncation keeps the terminator inside the capacity and reports what was written.
  char16_t small[6];
  for (auto& c : small) c = u'#';
  EXPECT_EQ(wide_snprintf(small, 6, u"%ls=%d", u"score", 12345), 5);
  EXPECT_EQ(wide(small), u"score");
  EXPECT_EQ(wide_snprintf(small, 6, u"%*d", 1000000, 1), 5);  // huge widths stop at the capacity
  EXPECT_EQ(wide(small), u"     ");
  small[0] = u'#';
  EXPECT_EQ(wide_snprintf(small, 0, u"abc"), 0);
  EXPECT_EQ(small[0], u'#');

  EXPECT_EQ(wide_sprintf_narrow_format(small, 6, "%d", -42), 3);
  EXPECT_EQ(wide(small), u"-42");
  // The format string is narrow here, but %ls still expects a UTF-16 argument.
  EXPECT_EQ(wide_sprintf_narrow_format(buf, 64, "%d %ls %s", 5, u"streak", "x"), 10);
  EXPECT_EQ(wide(buf), u"5 streak x");

  // Must be long enough to fill the buffer: if WIDE_SPRINTF_CAPACITY grew beyond 2001, this text
  // would no longer reach the limit.
  std::u16string long_text(2000, u'w');
  EXPECT_EQ(wide_sprintf(buf, u"%ls", long_text.c_str()), WIDE_SPRINTF_CAPACITY - 1);
  EXPECT_EQ(wide_length(buf), static_cast<size_t>(WIDE_SPRINTF_CAPACITY - 1));

  char16_t color[LOCK_COLOR_TEXT_SIZE];
  // The value is written as eight upper-case hex digits with leading zeros kept.
  lock_color_text(color, 0xE6AA00FFu);
  EXPECT_EQ(wide(color), u"E6AA00FF");
  lock_color_text(color, 0x00000a01u);
  EXPECT_EQ(wide(color), u"00000A01");
}
