// The checksums of a range or the whole file (Alt-D), and a range copied
// as code, base64 or a dump (Alt-E): known values, and every form read
// back by the tool that reads it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "criterr/critical.h"
#include "tests/editor_fixture.h"
#include "tools/checksums.h"
#include "tools/copy_as.h"

namespace morva {
namespace {

class ChecksumTest : public EditorTest {
 protected:
  // Alt-D, then Enter on each line in turn: the value each line copies.
  std::vector<std::string> all_values(const std::string& path,
                                      std::initializer_list<key_code> before = {}) {
    host_.clipboards.clear();
    host_.keys(before);
    for (int line = 0; line < 7; ++line) {
      host_.keys({key_alt_d, TestHost::no_key_now});
      for (int i = 0; i < line; ++i) host_.keys({key_down});
      host_.keys({key_enter});
    }
    run_loop(path, {key_esc});
    return host_.clipboards;
  }
  // Whether the status line said the message as any key was read.
  bool said(const std::string& message) const {
    for (size_t i = 0; i < host_.screens_at_read.size(); ++i) {
      if (status_at_read(i) == message) return true;
    }
    return false;
  }
  // When the error buzz sounded.
  std::vector<uint64_t> buzzes() const {
    std::vector<uint64_t> out;
    for (const auto& tone : host_.tones) {
      if (tone.kind == sound_kind::error_buzz) out.push_back(tone.start_ms);
    }
    return out;
  }
  bool shown(const std::string& text, int row_from = 1, int row_to = 25) const {
    for (size_t i = 0; i < host_.screens_at_read.size(); ++i) {
      for (int row = row_from; row <= row_to; ++row) {
        if (host_.row_at_read(i, row).find(text) != std::string::npos) return true;
      }
    }
    return false;
  }
};

// Known values of every kind, for no bytes, "abc", and a range inside a
// file (the same three bytes between others).
TEST_F(ChecksumTest, KnownValuesOfEveryKind) {
  const std::vector<std::string> empty = {
      "00000000",
      "00000001",
      "d41d8cd98f00b204e9800998ecf8427e",
      "da39a3ee5e6b4b0d3255bfef95601890afd80709",
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
      "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
      "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e",
      "2d06800538d394c2"};
  const std::vector<std::string> abc = {
      "352441c2",
      "024d0127",
      "900150983cd24fb0d6963f7d28e17f72",
      "a9993e364706816aba3e25717850c26c9cd0d89d",
      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
      "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
      "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
      "78af5f94892f3950"};
  EXPECT_EQ(all_values(make_file("", "empty.bin")), empty);
  EXPECT_EQ(all_values(make_file("abc", "abc.bin")), abc);
  // The range 3 to 5 of "xyzabcxyz".
  EXPECT_EQ(all_values(make_file("xyzabcxyz", "in.bin"),
                       {key_right, key_right, key_right, key_alt_m, key_right, key_right}),
            abc);
  EXPECT_TRUE(shown("The range from offset 3 to 5, 3 bytes"));
  // The copied line's bytes are Morva's clipboard: Alt-V writes them.
  EXPECT_EQ(run_state.session.clipboard,
            (std::vector<uint8_t>{0x78, 0xaf, 0x5f, 0x94, 0x89, 0x2f, 0x39, 0x50}));
  EXPECT_TRUE(said("Copied the XXH3-64 value, 8 bytes"));
}

// A million "a"s, and a file of several read blocks with a range that
// starts and ends inside blocks: the values of the bytes fed in order.
TEST_F(ChecksumTest, ValuesOverManyBlocks) {
  EXPECT_EQ(all_values(make_file(std::string(1000000, 'a'), "a.bin"))[4],
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");

  const std::string bytes = pattern_bytes(3 * 1048576 + 1000);
  const int64_t first = 700, last = 3 * 1048576 + 500;
  const uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()) + first,
                            static_cast<size_t>(last - first + 1));
  char want[9];
  std::snprintf(want, sizeof want, "%08lx", crc);
  host_.clipboards.clear();
  host_.keys({key_alt_g});
  host_.text(std::to_string(first));
  host_.keys({key_enter, key_alt_m, key_alt_g});
  host_.text(std::to_string(last));
  host_.keys({key_enter, key_alt_d, TestHost::no_key_now, key_enter, key_esc, key_esc});
  host_.forget_reads();
  run_loop(make_file(bytes, "big.bin"), {});
  ASSERT_EQ(host_.clipboards.size(), 1u);
  EXPECT_EQ(host_.clipboards[0], want);
}

// Typed bytes not yet saved are in the values, and the pop-up says so; the
// file stays as it was when they are given up.
TEST_F(ChecksumTest, TypedBytesAreIncludedAndSaid) {
  const std::string path = make_file("xbc");
  // A key the pop-up does not take is refused; the pop-up stays.
  run_loop(path, {key_f3,    'a',
                  key_alt_d, TestHost::no_key_now,
                  'x',       key_enter,
                  key_alt_d, TestHost::no_key_now,
                  key_down,  key_down,
                  key_up,    key_enter,
                  key_alt_d, TestHost::no_key_now,
                  key_up,    key_enter,
                  key_alt_d, TestHost::no_key_now,
                  key_down,  key_down,
                  key_down,  key_down,
                  key_down,  key_down,
                  key_down,  key_down,
                  key_enter, key_f3,
                  key_esc,   'n'});
  ASSERT_FALSE(buzzes().empty());
  EXPECT_EQ(buzzes()[0], host_.times_at_read.at(3));
  // Down, Down, Up: the second line; Up on the first, Down past the last:
  // they stay.
  EXPECT_EQ(host_.clipboards, (std::vector<std::string>{"352441c2", "024d0127", "352441c2",
                                                        "78af5f94892f3950"}));  // of "abc"
  EXPECT_TRUE(shown("Typed bytes not yet saved are included."));
  EXPECT_EQ(read_file(path), "xbc");
}

// Esc while the values are made stops: nothing is shown or copied; any
// other key is refused and the work goes on. Past the file's end there is
// nothing to make them of.
TEST_F(ChecksumTest, EscStopsAndNothingIsShown) {
  const std::string path = make_file(pattern_bytes(4 * 1048576));
  run_loop(path, {key_alt_d, 'x', key_esc, TestHost::no_key_now, key_esc});
  EXPECT_TRUE(host_.clipboards.empty());
  EXPECT_TRUE(said("Checksums: 0 of 4194304 bytes, Esc stops"));  // as x is read
  EXPECT_TRUE(said("Checksums stopped, none made"));
  EXPECT_FALSE(shown("Checksums", 5, 6));
  EXPECT_EQ(host_.tones.size(), 2u);  // the refused x, the message

  host_.forget_reads();
  run_loop(make_file("abc", "small.bin"),
           {key_ctrl_pgdn, key_right, key_right, key_alt_m, key_alt_d, key_esc, key_esc});
  EXPECT_TRUE(said("Nothing to checksum past the end of the file!!"));
}

// A read that fails while the values are made brings the device-error
// prompt: Try again makes them of the bytes read then; after Ignore no
// value is made of bytes never read.
TEST_F(ChecksumTest, AFailedReadBringsThePrompt) {
  install_critical_handler();
  const std::string path = make_file("abc");
  struct answer_case {
    const char* name;
    std::vector<key_code> answer;
    std::vector<std::string> copied;
    std::string message;
  };
  const std::vector<answer_case> cases = {
      {"try again", {key_enter}, {"352441c2"}, "Copied the CRC-32 value, 4 bytes"},
      {"ignore", {'i', key_enter}, {}, "Checksums not made: the file could not be read!!"},
  };
  for (const answer_case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.clipboards.clear();
    host_.forget_reads();
    // The read fails once the window is loaded: as Alt-D is read.
    host_.key_source = [&]() -> std::optional<key_code> {
      host_.key_source = nullptr;
      host_.failing_reads = 1;
      host_.keys({key_alt_d, TestHost::no_key_now});
      for (const key_code k : c.answer) host_.keys({k});
      host_.keys({TestHost::no_key_now, key_enter, key_esc});
      return std::nullopt;
    };
    run_loop(path, {});
    EXPECT_TRUE(shown("Read fault:", 25));
    EXPECT_EQ(host_.clipboards, c.copied);
    EXPECT_TRUE(said(c.message)) << c.message;
  }
  set_critical_handler(nullptr);
}

// The values are the same on any count of threads, and equal to what
// sha256sum says of the file; a scan stopped part-way, by a read that comes
// short (the file shrank) or a read that fails, leaves no thread running.
TEST_F(ChecksumTest, TheValuesDoNotDependOnTheThreads) {
  const std::string path = make_file(pattern_bytes(5 * 1048576 + 1000), "threads.bin");
  editor_state_t& s = run_state;
  s.file.handle = file_open(path.c_str(), file_mode::read_only);
  ASSERT_GE(s.file.handle, 0);
  s.file.size = file_length(s.file.handle);
  const auto values = [](int threads) {
    const editor_state_t& s = run_state;
    checksum_scan scan(s, 0, s.file.size, checksummer::all(), threads);
    EXPECT_EQ(scan.threads(), threads);
    while (!scan.step()) {
    }
    EXPECT_FALSE(scan.failed());
    std::vector<std::string> out;
    for (const checksum_value& v : scan.finish())
      out.push_back(std::string(v.name) + " " + v.hex());
    return out;
  };
  const std::vector<std::string> alone = values(0);
  ASSERT_EQ(alone.size(), 7u);
  for (const int threads : {1, 2, 7}) EXPECT_EQ(values(threads), alone) << threads << " threads";
  FILE* tool = ::popen(("sha256sum '" + path + "'").c_str(), "r");
  ASSERT_NE(tool, nullptr);
  char line[200] = "";
  ASSERT_NE(std::fgets(line, sizeof line, tool), nullptr);
  ::pclose(tool);
  EXPECT_EQ(alone[4], "SHA-256 " + std::string(line).substr(0, 64));

  // Stopped part-way with every thread at work: the scan ends, none left.
  {
    checksum_scan scan(s, 0, s.file.size, checksummer::all(), 7);
    EXPECT_FALSE(scan.step());
    EXPECT_FALSE(scan.step());
  }
  // The file shrinks under the scan: the read that comes short fails it.
  {
    checksum_scan scan(s, 0, s.file.size, checksummer::all(), 7);
    EXPECT_FALSE(scan.step());
    ASSERT_EQ(::truncate(path.c_str(), 1048576 + 5), 0);
    EXPECT_TRUE(scan.step());
    EXPECT_TRUE(scan.failed());
  }
  // A read that fails (ignored at the prompt, or with none): no value.
  {
    host_.reads_before_failing = 1;
    host_.failing_reads = 1;
    checksum_scan scan(s, 0, s.file.size, checksummer::all(), 7);
    EXPECT_FALSE(scan.step());
    EXPECT_TRUE(scan.step());
    EXPECT_TRUE(scan.failed());
  }
}

// While the values are made, a change of the terminal's size, a mouse
// report and a paste leave the work going on (none of them a key to
// refuse); the pop-up comes at the new size, and the next key acts in it.
TEST_F(ChecksumTest, AResizeAMouseReportAndAPasteLeaveTheWorkGoingOn) {
  const std::string bytes = pattern_bytes(4 * 1048576);
  const std::string path = make_file(bytes);
  host_.keys({key_alt_d});
  host_.no_key_for_looks(1);
  host_.resize(100, 30);
  host_.no_key_for_looks(1);
  host_.paste("pasted");
  host_.click(10, 10);
  host_.keys({TestHost::no_key_now, key_down, key_enter, key_esc});
  run_loop(path, {});
  const uLong adler =
      adler32_z(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
  char want[9];
  std::snprintf(want, sizeof want, "%08lx", adler);
  EXPECT_EQ(host_.clipboards, std::vector<std::string>{want});
  EXPECT_TRUE(buzzes().empty());
  // The paste and the mouse report were read while the work went on, its
  // progress on the status line, the last row at the new size.
  ASSERT_EQ(host_.screens_at_read.size(), 7u);
  for (size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(host_.cols_at_read[i], 100);
    EXPECT_NE(TestHost::row_text(host_.screens_at_read[i], 30, 100).find("Checksums: "),
              std::string::npos);
  }
  // The pop-up at the new size as Down was read; the copy said after Enter.
  bool popup = false;
  for (int row = 1; row <= 30; ++row) {
    popup |= TestHost::row_text(host_.screens_at_read[4], row, 100).find(" Checksums ") !=
             std::string::npos;
  }
  EXPECT_TRUE(popup);
  EXPECT_NE(TestHost::row_text(host_.screens_at_read[6], 30, 100)
                .find("Copied the Adler-32 value, 4 bytes"),
            std::string::npos);
}

using CopyAsTest = ChecksumTest;

// Every form of a range of all 256 byte values, read back by the tool made
// for it: the C array compiled and run, the Python literal evaluated,
// base64 -d, xxd -r (and the dump is xxd's own, to the character).
TEST_F(CopyAsTest, EveryFormReadsBackToTheSameBytes) {
  const std::string bytes = byte_ramp(300);
  const std::string path = make_file(bytes);
  host_.keys({key_alt_m, key_alt_g});
  host_.text("299");
  host_.keys({key_enter});
  for (const key_code digit : {'1', '2', '3', '4'}) host_.keys({key_alt_e, digit});
  // The last form by Down, past the last line too; a key the pop-up does
  // not take is refused.
  host_.keys({key_alt_e, 'x', key_down, key_down, key_down, key_down, key_down, key_enter});
  run_loop(path, {key_esc, key_esc});
  EXPECT_EQ(buzzes().size(), 1u);
  ASSERT_EQ(host_.clipboards.size(), 5u);
  EXPECT_TRUE(said("Copied 300 bytes, as a C array"));
  EXPECT_EQ(status_at_read(22), "Copied 300 bytes, as an xxd dump");  // Enter closed the pop-up

  const auto write = [this](const std::string& name, const std::string& text) {
    const std::string file = make_file(text, name);
    return file;
  };
  const auto run = [this](const std::string& command) {
    const std::string out = dir_ + "/out.bin";
    files_.push_back(out);
    EXPECT_EQ(std::system((command + " > " + out).c_str()), 0) << command;
    return read_file(out);
  };
  // Hex pairs, upper case, a blank between.
  EXPECT_EQ(host_.clipboards[0].substr(0, 12), "00 07 0E 15 ");
  EXPECT_EQ(host_.clipboards[0].size(), 300u * 3 - 1);
  const std::string c_file =
      write("array.cc", "#include <cstdio>\n" + host_.clipboards[1] +
                            "int main() { std::fwrite(data_bin, 1, data_bin_len, stdout); }\n");
  const std::string program = dir_ + "/array";
  files_.push_back(program);
  ASSERT_EQ(std::system((std::string(MORVA_CXX) + " -o " + program + " " + c_file).c_str()), 0);
  EXPECT_TRUE(run(program) == bytes) << "the C array";
  // The array as xxd -i writes it, named after the file.
  EXPECT_EQ(host_.clipboards[1], run("cd " + dir_ + " && xxd -i data.bin"));
  const std::string py = write("literal.py", host_.clipboards[2]);
  EXPECT_TRUE(run("python3 -c 'import sys; sys.stdout.buffer.write(eval(open(\"" + py +
                  "\").read()))'") == bytes)
      << "the Python literal";
  EXPECT_TRUE(run("base64 -d " + write("b64.txt", host_.clipboards[3])) == bytes) << "base64";
  EXPECT_TRUE(run("xxd -r " + write("dump.txt", host_.clipboards[4])) == bytes) << "xxd -r";
  EXPECT_EQ(host_.clipboards[4], run("xxd " + path));
}

// The C array's name: the file's last part, what may not stand in an
// identifier made '_'.
TEST(CopyAs, CIdentifiers) {
  EXPECT_EQ(c_identifier("/x/My-File 2.BIN"), "My_File_2_BIN");
  EXPECT_EQ(c_identifier("9lives.bin"), "_9lives_bin");
  EXPECT_EQ(c_identifier("dir/"), "data");
  EXPECT_EQ(c_identifier("(standard input)"), "_standard_input_");
  EXPECT_EQ(c_identifier("Zz_09"), "Zz_09");
}

// Nothing marked, Esc at the pop-up, a range longer than terminals take:
// nothing reaches the terminal's clipboard, and the status line says why.
TEST_F(CopyAsTest, WhatIsNotCopied) {
  const std::string path = make_file(byte_ramp(20000));
  run_loop(path, {key_alt_e, key_alt_m, key_alt_e, key_esc, key_esc, key_esc});
  EXPECT_TRUE(said("No range marked, Alt-M first!!"));
  EXPECT_TRUE(host_.clipboards.empty());
  host_.keys({key_alt_m, key_alt_g});
  host_.text("16384");
  host_.keys({key_enter, key_alt_e, '4', key_esc, key_esc});
  run_loop(path, {});
  EXPECT_TRUE(host_.clipboards.empty());
  EXPECT_TRUE(said("Copied 16385 bytes, to Morva's clipboard only (over 16384)"));
  EXPECT_EQ(run_state.session.clipboard.size(), 16385u);
}

}  // namespace
}  // namespace morva
