#pragma once
// Tokenizer of the plain-text tables (".tbl"): keywords and quoted strings separated by white
// space (every character below '!'), "//" line comments and "/*" "*/" block comments.

#include <cstddef>

class mempool_base;

class table_reader {
 public:
  // The pool the whole text is loaded into (the reader's temporary pool).
  void set_temp_pool(mempool_base* pool) { pool_ = pool; }
  // Loads the file: 0, or -1 when it cannot be opened ("Parse cannot open file %s: Corx temp
  // mempool was not assigned" / "... not large enough", or the file's own reason).
  int open(const char* file_name);
  // Loads text held in memory, copied into the pool; 0 or -1 as open().
  int open_text(const char* text);
  // Gives the loaded text back to the pool.
  void close();
  bool is_open() const { return text_ != nullptr; }

  // Skips blanks and comments; when the next characters equal `keyword` (any case) consumes
  // them and answers true.
  bool next_token(const char* keyword);
  // Reads a string between `open` and `close` on one line into `buffer`. False, with a report,
  // when the open character is missing ("a string"), the line ends first ("a string
  // terminator"), or the text needs more than capacity - 1 characters ("Not enough storage
  // provided (%d)\nfor parsed C string (len=%d)"; the buffer then holds the cut text).
  bool quoted_string(char* buffer, int capacity, char open = '"', char close = '"');
  // True when only blanks and comments are left.
  bool at_end();

 private:
  int load(const char* file_name, const char* text);
  void skip_blanks();
  void report_expected(const char* what);

  mempool_base* pool_ = nullptr;
  char name_[256] = {};
  char* text_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  size_t mark_ = 0;
};
