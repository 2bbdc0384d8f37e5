#pragma once
// Bounded 8-bit text routines. Every writer takes the buffer size in bytes, writes at most
// size - 1 characters and always terminates (nothing is written when the size is 0).

#include <cstddef>
#include <cstdint>

// printf-style formatting into `buffer`; returns the length written (truncated texts are cut).
int str_snprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Copies at most size - 1 characters of `source`; null source gives an empty text.
// Returns the length copied.
size_t str_ncopy(char* destination, const char* source, size_t size);

// 'A'..'Z' to 'a'..'z' (and back) in place; other bytes stay.
void str_to_lower(char* text);
void str_to_upper(char* text);

// First occurrence of `word` in `text` ignoring ASCII case, or null. An empty word is found at
// the start; a null text or word finds nothing.
const char* str_find_nocase(const char* text, const char* word);
char* str_find_nocase(char* text, const char* word);
// Index of `name` among names[0 .. count - 1] ignoring ASCII case (null entries never match);
// -1 when absent or when `name` is null.
int str_list_find_nocase(const char* const* names, int count, const char* name);

// `n` with commas between groups of three digits ("1,234,567"). The text lives in one of 16
// rotating buffers of 513 bytes (per thread): valid until 16 more calls on the same thread.
const char* format_count_grouped(uint64_t n);

// The offset of the first byte no text file holds (a control character other than tab, line
// feed, carriage return and form feed, or a byte outside well-formed UTF-8); -1 when it is text.
long text_first_binary_byte(const uint8_t* bytes, size_t size);
