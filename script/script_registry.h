#pragma once
// The mission scripts' registrations: their hook tables and every atom of the script files.

bool script_register();
