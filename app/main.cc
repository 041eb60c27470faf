// The morva executable: the command line, then the program on the real
// terminal.
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/morva_main.h"
#include "host/terminal_host.h"

int main(int argc, char** argv) {
  morva::command_line options;
  std::string error;
  switch (morva::parse_command_line(argc, argv, &options, &error)) {
    case morva::command_line_action::help:
      std::fputs(morva::usage_text().c_str(), stdout);
      return 0;
    case morva::command_line_action::version:
      std::printf("morva %s\n", MORVA_VERSION);
      return 0;
    case morva::command_line_action::usage_error:
      std::fprintf(stderr, "morva: %s\n%s", error.c_str(), morva::usage_text().c_str());
      return morva::exit_usage;
    case morva::command_line_action::run:
      break;
  }
  morva::TerminalHost terminal;
  if (!terminal.start(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return morva::exit_no_terminal;
  }
  morva::set_host(&terminal);
  const int status = morva::morva_main(options);
  terminal.stop();
  return status;
}
