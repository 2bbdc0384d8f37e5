#pragma once

// The line the game prints at start-up.
const char* app_version_line();
