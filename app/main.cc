// The morva executable: the command line, then the program on the real
// terminal.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/morva_main.h"
#include "host/os_files.h"
#include "host/terminal_host.h"
#include "tools/ksy_dump.h"

namespace {

// Where structure templates are looked for: the user's folder, then the
// installed ones, and the source tree's when the program runs from its
// build tree.
std::vector<std::string> template_folders() {
  std::vector<std::string> folders;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config != nullptr && *config != '\0') {
    folders.push_back(std::string(config) + "/morva/templates");
  } else if (home != nullptr && *home != '\0') {
    folders.push_back(std::string(home) + "/.config/morva/templates");
  }
  folders.push_back(MORVA_TEMPLATE_DIR);
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, static_cast<size_t>(n));
    dir = dir.substr(0, dir.rfind('/'));
    if (dir == MORVA_BINARY_DIR) folders.push_back(std::string(MORVA_SOURCE_DIR) + "/templates");
  }
  return folders;
}

// A wrong command line: the error where the terminal still shows it, not
// scrolled off by the whole usage.
void usage_error(const std::string& error) {
  std::fprintf(stderr, "morva: %s\nTry 'morva --help' for more information.\n", error.c_str());
}

int write_fields(const morva::command_line& options) {
  morva::OsFiles os_files;
  morva::set_files(&os_files);
  morva::ksy::fields_request r;
  r.file = options.file;
  r.template_name = options.template_name;
  r.folders = options.template_folders;
  r.limits.clock = [] {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  };
  std::string error;
  const int status = morva::ksy::run_fields(
      r, [](std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }, &error);
  std::fflush(stdout);
  if (!error.empty()) std::fprintf(stderr, "morva: %s\n", error.c_str());
  return status;
}

}  // namespace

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
      // The error where the terminal still shows it, not scrolled off by
      // the whole usage.
      usage_error(error);
      return morva::exit_usage;
    case morva::command_line_action::run:
      break;
  }
  options.template_folders = template_folders();
  if (options.fields) return write_fields(options);
  // Data piped in: read from a descriptor of its own, the keys from the
  // terminal, which becomes standard input, as less does.
  if (options.standard_input || (options.names == 0 && !::isatty(STDIN_FILENO))) {
    if (::isatty(STDIN_FILENO)) {
      usage_error("- reads the data from standard input, which is the terminal");
      return morva::exit_usage;
    }
    options.standard_input = true;
    options.data_source = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (options.data_source < 0 || tty < 0 || ::dup2(tty, STDIN_FILENO) < 0) {
      std::fprintf(stderr, "morva needs a terminal on its standard input and output\n");
      return morva::exit_no_terminal;
    }
    ::close(tty);
  }
  if (options.has_offset) {
    // An offset must lie in the file it names; said now, before the screen
    // is taken over.
    int64_t size = -1;
    if (!options.file.empty()) {
      const int fd = morva::os_open_file(options.file.c_str(), morva::file_mode::read_only);
      if (fd >= 0) {
        size = morva::os_file_size(fd);
        morva::os_close_file(fd);
      }
    }
    std::string problem;
    if (options.file.empty() && !options.standard_input) {
      problem = "--offset needs a FILE";
    } else if (size >= 0 && options.offset >= size) {
      problem = "offset " + std::to_string(options.offset) + " is past the last byte of " +
                options.file + " (" + std::to_string(size) + " bytes)";
    }
    if (!problem.empty()) {
      usage_error(problem);
      return morva::exit_usage;
    }
  }
  morva::TerminalHost terminal;
  if (!terminal.start(&error, options.mouse)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return morva::exit_no_terminal;
  }
  morva::set_host(&terminal);
  morva::OsFiles os_files;
  morva::set_files(&os_files);
  morva::editor_state_t state;
  const int status = morva::morva_main(state, options);
  terminal.stop();
  return status;
}
