#include "base/wide_text.h"

#include <cstdio>
#include <cstring>
#include <sys/types.h>

namespace {

inline char16_t lower_wide(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Bounded output: characters past the capacity are dropped, the terminator always fits.
struct wide_out {
  char16_t* buffer;
  int capacity;
  int length = 0;

  void put(char16_t c) {
    if (length + 1 < capacity) buffer[length++] = c;
  }
  void pad(int count) {
    for (int i = 0; i < count && length + 1 < capacity; ++i) put(u' ');
  }
  int finish() {
    if (capacity > 0) buffer[length] = 0;
    return length;
  }
};

// Widths and precisions are capped: no buffer here is anywhere near this long.
constexpr int MAX_FIELD = 4096;

template <typename C>
int add_digit(int value, C digit) {
  int v = value * 10 + static_cast<int>(digit - '0');
  return v > MAX_FIELD ? MAX_FIELD : v;
}

enum class length_kind { none, hh, h, l, ll, z, j, t };

struct conversion {
  char flags[8] = {};
  int width = -1;
  int precision = -1;
  length_kind length = length_kind::none;
  char kind = 0;

  bool left() const { return strchr(flags, '-') != nullptr; }
};

// Counts the characters of a text (narrow or wide), stopping at the precision when there is one.
template <typename C>
int bounded_length(const C* text, int precision) {
  int n = 0;
  while (text[n] && (precision < 0 || n < precision)) ++n;
  return n;
}

// Emits a text with the conversion's width, precision and '-' flag.
template <typename C>
void put_text(wide_out& out, const conversion& c, const C* text) {
  if (!text) {
    put_text(out, c, "(null)");
    return;
  }
  int n = bounded_length(text, c.precision);
  int padding = c.width > n ? c.width - n : 0;
  if (!c.left()) out.pad(padding);
  for (int i = 0; i < n; ++i) {
    if constexpr (sizeof(C) == 1) {
      out.put(static_cast<unsigned char>(text[i]));
    } else {
      out.put(text[i]);
    }
  }
  if (c.left()) out.pad(padding);
}

// Numbers go through the C library with the conversion rebuilt as a narrow pattern.
template <typename T>
void put_number(wide_out& out, const conversion& c, const char* length, T value) {
  char pattern[48];
  int s = snprintf(pattern, sizeof(pattern), "%%%s", c.flags);
  if (c.width >= 0) s += snprintf(pattern + s, sizeof(pattern) - s, "%d", c.width);
  if (c.precision >= 0) s += snprintf(pattern + s, sizeof(pattern) - s, ".%d", c.precision);
  snprintf(pattern + s, sizeof(pattern) - s, "%s%c", length, c.kind);
  char digits[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  snprintf(digits, sizeof(digits), pattern, value);
#pragma GCC diagnostic pop
  for (const char* p = digits; *p; ++p) out.put(static_cast<unsigned char>(*p));
}

void put_signed(wide_out& out, const conversion& c, va_list& args) {
  long long v = 0;
  switch (c.length) {
    case length_kind::hh: v = static_cast<signed char>(va_arg(args, int)); break;
    case length_kind::h: v = static_cast<short>(va_arg(args, int)); break;
    case length_kind::l: v = va_arg(args, long); break;
    case length_kind::ll: v = va_arg(args, long long); break;
    case length_kind::z: v = va_arg(args, ssize_t); break;
    case length_kind::j: v = va_arg(args, intmax_t); break;
    case length_kind::t: v = va_arg(args, ptrdiff_t); break;
    case length_kind::none: v = va_arg(args, int); break;
  }
  put_number(out, c, "ll", v);
}

void put_unsigned(wide_out& out, const conversion& c, va_list& args) {
  unsigned long long v = 0;
  switch (c.length) {
    case length_kind::hh: v = static_cast<unsigned char>(va_arg(args, unsigned)); break;
    case length_kind::h: v = static_cast<unsigned short>(va_arg(args, unsigned)); break;
    case length_kind::l: v = va_arg(args, unsigned long); break;
    case length_kind::ll: v = va_arg(args, unsigned long long); break;
    case length_kind::z: v = va_arg(args, size_t); break;
    case length_kind::j: v = va_arg(args, uintmax_t); break;
    case length_kind::t: v = static_cast<unsigned long long>(va_arg(args, ptrdiff_t)); break;
    case length_kind::none: v = va_arg(args, unsigned); break;
  }
  put_number(out, c, "ll", v);
}

// Reads flags, width, precision and length after a '%'; returns the position of the
// conversion character.
template <typename C>
const C* parse_conversion(const C* p, conversion& c, va_list& args) {
  int f = 0;
  while (*p == '-' || *p == '+' || *p == ' ' || *p == '0' || *p == '#') {
    if (f < 6 && !strchr(c.flags, static_cast<char>(*p))) c.flags[f++] = static_cast<char>(*p);
    ++p;
  }
  if (*p == '*') {
    c.width = va_arg(args, int);
    if (c.width < 0) {
      if (f < 6 && !c.left()) c.flags[f++] = '-';
      c.width = c.width < -MAX_FIELD ? MAX_FIELD : -c.width;
    }
    if (c.width > MAX_FIELD) c.width = MAX_FIELD;
    ++p;
  } else {
    while (*p >= '0' && *p <= '9') c.width = add_digit(c.width < 0 ? 0 : c.width, *p++);
  }
  if (*p == '.') {
    ++p;
    c.precision = 0;
    if (*p == '*') {
      c.precision = va_arg(args, int);  // negative: as if none was given
      c.precision = c.precision < 0 ? -1 : (c.precision > MAX_FIELD ? MAX_FIELD : c.precision);
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') c.precision = add_digit(c.precision, *p++);
    }
  }
  if (*p == 'h')
    c.length = (*++p == 'h') ? (++p, length_kind::hh) : length_kind::h;
  else if (*p == 'l')
    c.length = (*++p == 'l') ? (++p, length_kind::ll) : length_kind::l;
  else if (*p == 'z')
    c.length = (++p, length_kind::z);
  else if (*p == 'j')
    c.length = (++p, length_kind::j);
  else if (*p == 't')
    c.length = (++p, length_kind::t);
  return p;
}

// One formatter for wide and narrow formats.
template <typename C>
int format_wide(char16_t* buffer, int capacity, const C* format, va_list& args) {
  wide_out out{buffer, capacity};
  if (!buffer || capacity <= 0) return 0;
  if (!format) return out.finish();
  for (const C* p = format; *p; ++p) {
    if (*p != '%') {
      if constexpr (sizeof(C) == 1) {
        out.put(static_cast<unsigned char>(*p));
      } else {
        out.put(*p);
      }
      continue;
    }
    const C* start = p;
    conversion c;
    p = parse_conversion(p + 1, c, args);
    c.kind = static_cast<char>(*p);
    switch (*p) {
      case '%': out.put(u'%'); break;
      case 'd':
      case 'i': put_signed(out, c, args); break;
      case 'u':
      case 'o':
      case 'x':
      case 'X': put_unsigned(out, c, args); break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G': put_number(out, c, "", va_arg(args, double)); break;
      case 'p': put_number(out, c, "", va_arg(args, void*)); break;
      case 'c': {
        char16_t text[2] = {static_cast<char16_t>(va_arg(args, int)), 0};
        c.precision = -1;
        put_text(out, c, text);
        break;
      }
      case 's':
        if (c.length == length_kind::l) {
          put_text(out, c, va_arg(args, const char16_t*));
        } else {
          put_text(out, c, va_arg(args, const char*));
        }
        break;
      default:
        // Unknown or unfinished conversion: shown as written, no argument taken.
        for (const C* q = start; q <= p && *q; ++q) out.put(static_cast<char16_t>(*q));
        if (!*p) return out.finish();
        break;
    }
  }
  return out.finish();
}

}  // namespace

size_t wide_length(const char16_t* text) {
  size_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

int wide_compare(const char16_t* a, const char16_t* b) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  while (*a && *a == *b) ++a, ++b;
  return static_cast<int>(*a) - static_cast<int>(*b);
}

int wide_compare_nocase(const char16_t* a, const char16_t* b) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  while (*a && lower_wide(*a) == lower_wide(*b)) ++a, ++b;
  return static_cast<int>(lower_wide(*a)) - static_cast<int>(lower_wide(*b));
}

int ansi_to_wide(char16_t* out, int capacity, const char* in) {
  wide_out o{out, capacity};
  if (!out || capacity <= 0) return 0;
  for (const char* p = in; p && *p; ++p) o.put(static_cast<unsigned char>(*p));
  return o.finish();
}

int wide_to_ansi(char* out, int capacity, const char16_t* in) {
  if (!out || capacity <= 0) return 0;
  int n = 0;
  for (const char16_t* p = in; p && *p && n + 1 < capacity; ++p) out[n++] = static_cast<char>(*p & 0xff);
  out[n] = 0;
  return n;
}

int wstring_copy_bounded(char16_t* out, const char16_t* in, int capacity) {
  wide_out o{out, capacity};
  if (!out || capacity <= 0) return 0;
  for (const char16_t* p = in; p && *p && o.length + 1 < capacity; ++p) o.put(*p);
  return o.finish();
}

int wide_vsnprintf(char16_t* buffer, int capacity, const char16_t* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = format_wide(buffer, capacity, format, copy);
  va_end(copy);
  return n;
}

int wide_snprintf(char16_t* buffer, int capacity, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = wide_vsnprintf(buffer, capacity, format, args);
  va_end(args);
  return n;
}

int wide_sprintf(char16_t* buffer, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = format_wide(buffer, WIDE_SPRINTF_CAPACITY, format, args);
  va_end(args);
  return n;
}

int wide_sprintf_narrow_format(char16_t* buffer, int capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = format_wide(buffer, capacity, format, args);
  va_end(args);
  return n;
}

int wide_insert_count(char16_t* out, int capacity, const char16_t* text, int32_t count) {
  wide_out o{out, capacity};
  if (!out || capacity <= 0) return 0;
  bool inserted = false;
  for (const char16_t* p = text; p && *p; ++p) {
    if (p[0] == u'%' && p[1] == u'%') {
      o.put(*p++);
      o.put(*p);
    } else if (!inserted && p[0] == u'%' && p[1] == u'd') {
      char digits[16];
      snprintf(digits, sizeof digits, "%d", static_cast<int>(count));
      for (const char* d = digits; *d; ++d) o.put(static_cast<char16_t>(*d));
      inserted = true;
      ++p;
    } else {
      o.put(*p);
    }
  }
  return o.finish();
}

void lock_color_text(char16_t* buffer, uint32_t rgba) {
  wide_sprintf_narrow_format(buffer, LOCK_COLOR_TEXT_SIZE, "%.2X%.2X%.2X%.2X", (rgba >> 24) & 0xff, (rgba >> 16) & 0xff,
                             (rgba >> 8) & 0xff, rgba & 0xff);
}
