/*
 * Keeps one process-wide mode number, stored exactly as given.
 */
#include "ui/ui_control_mode.h"

namespace {

int g_mode = 0;

}  // namespace

int ui_control_mode() { return g_mode; }
void ui_control_mode_set(int mode) { g_mode = mode; }
