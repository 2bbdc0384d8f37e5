#pragma once
// Everything ai/ registers: its hook tables.

bool ai_register();
