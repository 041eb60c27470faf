// The device-error prompt: when a file operation fails in the operating
// system, row 25 shows the error and three choices until one is confirmed.
#pragma once

#include "host/file_layer.h"

namespace morva {

constexpr int critical_codes = 13;
extern const char* const critical_messages[critical_codes];
extern const char* const critical_choices[3];

// Makes critical_error_handler answer every device error from now on.
void install_critical_handler();
// Shows the prompt for a device error (an index of critical_messages) and
// returns the answer.
// Row 25 and the cursor shape are given back as they were.
critical_answer critical_error_handler(int code);

}  // namespace morva
