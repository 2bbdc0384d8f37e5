#pragma once
// 16-bit wide text (char16_t, as the game's localised texts) and our own formatting for it.
// Every writer takes the capacity in characters, writes at most capacity - 1 of them and always
// terminates (nothing is written when the capacity is 0). Narrow text widens byte by byte
// (Latin-1); wide text narrows to the low byte of each character.
//
// Formatting understands flags "-+ 0#", width and precision (digits or '*'), the length
// modifiers h, hh, l, ll, z, j, t and the conversions d i u o x X c e E f F g G p %.
// "%s" and "%hs" take a narrow `const char*`; "%ls" takes a wide `const char16_t*`; "%c" takes
// a character code (int). A null text prints "(null)".

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Capacity of the buffer that wide_sprintf fills.
constexpr int WIDE_SPRINTF_CAPACITY = 1024;
// Characters lock_color_text writes, terminator included.
constexpr int LOCK_COLOR_TEXT_SIZE = 9;

size_t wide_length(const char16_t* text);
// strcmp order on the 16-bit code units; null sorts before every text.
int wide_compare(const char16_t* a, const char16_t* b);
// The same with 'A'..'Z' lowered.
int wide_compare_nocase(const char16_t* a, const char16_t* b);

// The functions below return the length written.
int ansi_to_wide(char16_t* out, int capacity, const char* in);
int wide_to_ansi(char* out, int capacity, const char16_t* in);
int wstring_copy_bounded(char16_t* out, const char16_t* in, int capacity);

int wide_vsnprintf(char16_t* buffer, int capacity, const char16_t* format, va_list args);
int wide_snprintf(char16_t* buffer, int capacity, const char16_t* format, ...);
// Into a buffer of WIDE_SPRINTF_CAPACITY characters.
int wide_sprintf(char16_t* buffer, const char16_t* format, ...);
// A narrow format ("%d") producing wide text.
int wide_sprintf_narrow_format(char16_t* buffer, int capacity, const char* format, ...);

// The text with its first "%d" replaced by the count in decimal; everything else, other
// conversions and "%%" among it, is copied as written, so a translated text never acts as a
// format. A null text gives the empty text.
int wide_insert_count(char16_t* out, int capacity, const char16_t* text, int32_t count);

// The four bytes of `rgba` (red in the high byte) as "%.2X%.2X%.2X%.2X" into a buffer of at
// least LOCK_COLOR_TEXT_SIZE characters.
void lock_color_text(char16_t* buffer, uint32_t rgba);
