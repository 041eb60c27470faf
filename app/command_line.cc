/*
 * Turns the argument vector into a command_line record and an action telling main what to do next.
 * Parsing runs in two stages: a getopt_long loop fills in the options one by one, then the words
 * left over are taken as file names and checked against those options. Nothing is printed or
 * opened here: a refusal comes back as usage_error with its wording in *error, and main does the
 * output. The record is meant for use only when the action is run, since an early return leaves it
 * partly filled.
 */
#include "app/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/editor_state.h"
#include "tools/dialogs.h"

namespace morva {

namespace {

// With a null flag, getopt_long returns the last column, which is the case label in
// parse_command_line. The letters c, m and f are absent from the short option string there, so
// those three exist only in their long form. The row of zeros ends the table and has to stay last.
const option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"readonly", no_argument, nullptr, 'r'},
    {"width", required_argument, nullptr, 'w'},
    {"offset", required_argument, nullptr, 'o'},
    {"hex", no_argument, nullptr, 'x'},
    {"classes", no_argument, nullptr, 'c'},
    {"no-mouse", no_argument, nullptr, 'm'},
    {"fields", no_argument, nullptr, 'f'},
    {"template", required_argument, nullptr, 't'},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

// The limits 1 to 500 are spelled out here and again in the width error, while the check itself
// uses max_display_width, so a change to that constant has to reach both texts.
std::string usage_text() {
  return "Usage: morva [OPTION]... [FILE [FILE2]]\n"
         "Look through FILE as raw bytes, one screen cell per byte drawn as its code\n"
         "page 437 glyph, and overwrite bytes in place; the file never grows or shrinks.\n"
         "With FILE -, or with no FILE and data piped in, Morva reads standard input\n"
         "(read-only, keys from the terminal). With no FILE, Morva shows its title\n"
         "screen and asks for a file name. A name with * or ? opens a directory\n"
         "browser. With two files, Morva compares them: one above the other, every\n"
         "byte that differs marked.\n"
         "\n"
         "  -r, --readonly     open the file for reading only\n"
         "  -w, --width N      show N bytes a line at start (1 to 500)\n"
         "  -o, --offset N     start with the cursor on byte N (decimal, or hex after 0x)\n"
         "  -x, --hex          start in the hex view\n"
         "      --classes      colour each byte by its class (NUL, printable, blank,\n"
         "                     other control, 0x80 and above)\n"
         "      --no-mouse     leave the mouse to the terminal's own selection\n"
         "      --fields       write FILE's fields by a structure template and leave\n"
         "  -t, --template T   the structure template: a .ksy file or a template's id\n"
         "  -h, --help         show this help and leave\n"
         "  -V, --version      show the version and leave\n"
         "\n"
         "Exit status: 0 normally, 1 when the terminal cannot be used, 2 for a wrong\n"
         "command line or a template that cannot be read, 3 when left at a device\n"
         "error, 4 when --fields stops at a field that does not match.\n"
         "Keys and screens: morva(1).\n";
}

command_line_action parse_command_line(int argc, char** argv, command_line* out,
                                       std::string* error) {
  *out = command_line{};
  optind = 0;  // start afresh, for a second parse in the same process
  opterr = 0;  // the errors are ours to word
  for (;;) {
    // The leading colon makes a missing value come back as ':' instead of '?', which gives it a
    // message of its own.
    const int c = getopt_long(argc, argv, ":hVrw:o:xt:", long_options, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'h':
        // Help and version return at once, so whatever follows them is not looked at: -h --bogus
        // shows the help, --bogus -h is an error.
        return command_line_action::help;
      case 'V':
        return command_line_action::version;
      case 'x':
        out->hex = true;
        break;
      case 'c':
        out->classes = true;
        break;
      case 'm':
        out->mouse = false;
        break;
      case 'r':
        out->read_only = true;
        break;
      case 'f':
        out->fields = true;
        break;
      case 't':
        out->template_name = optarg;
        break;
      case 'w': {
        char* end = nullptr;
        const long width = std::strtol(optarg, &end, 10);
        // An empty value and trailing characters, as in 80x, are both refused. A number too big
        // for long comes back from strtol as its largest value and fails the upper bound.
        if (*optarg == '\0' || *end != '\0' || width < 1 || width > max_display_width) {
          *error =
              "the width must be a whole number from 1 to 500, not '" + std::string(optarg) + "'";
          return command_line_action::usage_error;
        }
        out->width = static_cast<int>(width);
        break;
      }
      case 'o': {
        const int64_t offset = parse_offset(optarg);
        // Tested ahead of the negative case so that a too-large offset keeps its own message.
        if (offset == offset_too_large) {
          *error = "the offset '" + std::string(optarg) + "' is past the end of any file";
          return command_line_action::usage_error;
        }
        if (offset < 0) {
          *error = "the offset must be a number of bytes (decimal, or hex after 0x), not '" +
                   std::string(optarg) + "'";
          return command_line_action::usage_error;
        }
        // A separate flag, because 0 is a valid offset.
        out->has_offset = true;
        out->offset = offset;
        break;
      }
      case ':':
        *error = "option " + std::string(argv[optind - 1]) + " needs a value";
        return command_line_action::usage_error;
      default: {
        std::string what = "-";
        // optopt holds the letter of an unknown short option, but is 0 for an unknown long one,
        // whose whole word is then taken from argv.
        if (optopt != 0) {
          what += static_cast<char>(optopt);
        } else {
          what = argv[optind - 1];
        }
        *error = "unknown option " + what;
        return command_line_action::usage_error;
      }
    }
  }
  // One name opens a file at once, two compare them; none means the form.
  // "-" is standard input (./- names a file of that name).
  out->names = argc - optind;
  if (out->names > 2) {
    *error = "at most two files, to compare them (" + std::to_string(out->names) + " given)";
    return command_line_action::usage_error;
  }
  if (out->names >= 1) out->file = argv[optind];
  if (out->names == 2) {
    out->second = argv[optind + 1];
    if (out->file == "-" || out->second == "-") {
      *error = "standard input cannot be compared: save it to a file first";
      return command_line_action::usage_error;
    }
  }
  // This has to run before "-" is cleared below, since it recognises standard input by that name.
  if (out->fields && (out->names != 1 || out->file == "-")) {
    *error = "--fields reads one FILE";
    return command_line_action::usage_error;
  }
  if (out->file == "-") {
    out->file.clear();
    out->standard_input = true;
  }
  return command_line_action::run;
}

}  // namespace morva
