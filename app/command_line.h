// The command line: morva [OPTION]... [FILE [FILE2]].
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morva {

// Exit statuses besides 0: the terminal cannot be used, the command line is
// wrong. (3, leaving at a device error, is the file layer's.)
constexpr int exit_no_terminal = 1;
constexpr int exit_usage = 2;

struct command_line {
  // The file to open at once; empty with no FILE. With a second name, the
  // file compared with it.
  std::string file;
  std::string second;
  bool read_only = false;
  int width = 0;  // 0: as wide as the terminal shows
  bool has_offset = false;
  int64_t offset = 0;
  bool hex = false;      // start in the hex view
  bool classes = false;  // start with bytes coloured by class
  bool mouse = true;     // mouse reports asked of the terminal
  int names = 0;         // how many names the command line gave
  // The data comes from standard input ("-", or no name with standard input
  // not a terminal): read from data_source, once the executable has it.
  bool standard_input = false;
  int data_source = -1;
  // --fields: the file's fields written by a structure template, with no
  // terminal; the template named by -t, else picked for the file.
  bool fields = false;
  std::string template_name;
  // Where templates are looked for (the executable sets them): the
  // user's folder, then the installed ones.
  std::vector<std::string> template_folders;
};

enum class command_line_action { run, help, version, usage_error };

// Reads the options and the file name. On a usage error *error says what is
// wrong.
command_line_action parse_command_line(int argc, char** argv, command_line* out,
                                       std::string* error);
// The text of --help.
std::string usage_text();

}  // namespace morva
