/*
 * Builds an indented XML script in memory, one line per call of put, while a stack of open element
 * names supplies the closing tags. An opening tag is written before its name is pushed and a
 * closing tag after it is popped, so the two line up. Text goes in as given, so markup characters
 * must come already escaped.
 */
#include "tools/script_writer.h"

#include <cstdio>

script_writer::script_writer(bool with_version) {
  put("<root>");
  open_[depth_++] = "root";
  if (with_version) put("<version>1</version>");
}

std::string script_writer::arg(const char* tag, const char* text) {
  return std::string("<") + tag + ">" + (text ? text : "") + "</" + tag + ">";
}

std::string script_writer::function(const char* name, const std::string& args) {
  return "<function>" + std::string(name) + args + "</function>";
}

std::string script_writer::event(const char* name, const std::string& args) {
  return "<event>" + std::string(name) + args + "</event>";
}

// `line_` is the number of the line about to be written; a newline inside `text` would put later
// line numbers out of step.
void script_writer::put(const std::string& text) {
  text_ += std::string(static_cast<size_t>(depth_) * 2, ' ') + text + "\n";
  ++line_;
}

void script_writer::var(const char* name) { put(arg("var", name)); }

void script_writer::begin(const char* element, const char* name) {
  put("<" + std::string(element) + ">" + (name ? name : ""));
  open_[depth_++] = element;
}

void script_writer::end() {
  // The root stays open however often this is called; text() closes it.
  if (depth_ <= 1) return;
  --depth_;
  put("</" + open_[depth_] + ">");
}

int script_writer::begin_script(const char* condition, const char* repeatable, bool disabled) {
  // Taken before the element is written: after the root and version lines, the first script gives
  // 3.
  const int at = line_;
  begin("script");
  if (disabled) put("<disabled>1</disabled>");
  if (condition) put("<condition>" + std::string(condition) + "</condition>");
  if (repeatable) put(arg("repeatable", repeatable));
  return at;
}

void script_writer::end_script() { end(); }

void script_writer::action(const char* name, const std::string& args, const char* variable) {
  if (variable) begin("variable", variable);
  put("<action>" + std::string(name) + args + "</action>");
  if (variable) end();
}

void script_writer::begin_delay(float min_seconds, float max_seconds) {
  begin("delay");
  char bounds[96];
  // %g keeps six significant digits: 0.1234567 is written as 0.123457.
  std::snprintf(bounds, sizeof bounds, "<min>%g</min><max>%g</max>", min_seconds, max_seconds);
  put(bounds);
}

void script_writer::end_delay() { end(); }

void script_writer::raw(const std::string& text) { put(text); }

std::string script_writer::text() const {
  // The closing tags go on a copy, innermost first, so writing can continue afterwards.
  std::string all = text_;
  for (int d = depth_ - 1; d >= 0; --d) all += std::string(static_cast<size_t>(d) * 2, ' ') + "</" + open_[d] + ">\n";
  return all;
}
