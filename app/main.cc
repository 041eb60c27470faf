// The morva executable: the program on the real terminal.
#include <cstdio>
#include <string>

#include "app/morva_main.h"
#include "host/terminal_host.h"

int main(int argc, char** argv) {
  morva::TerminalHost terminal;
  std::string error;
  if (!terminal.start(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  morva::set_host(&terminal);
  const int status = morva::morva_main(argc, argv);
  terminal.stop();
  return status;
}
