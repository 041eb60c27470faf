// F10's map of the file as the user meets it: the classes of made files,
// the marks, narrowing and widening, Enter and Esc, the exact scan stopped,
// a device error and a file that shrinks, and files too small to map.
#include "tools/map_view.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "criterr/critical.h"
#include "tests/editor_fixture.h"

namespace morva {
namespace {

constexpr int map_cols = 78;
constexpr int map_rows = 19;
constexpr int64_t map_cells = map_cols * map_rows;

std::string random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Lines of words: printable through and through.
std::string text_bytes(size_t n) {
  const std::string line = "The map shows where the text lies, and where the zeros are.\n";
  std::string s;
  while (s.size() < n) s += line;
  s.resize(n);
  return s;
}

// Four-byte integers below 100: a table.
std::string small_integers(size_t n) {
  std::mt19937 rng(3);
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i += 4) s[i] = static_cast<char>(rng() % 100);
  return s;
}

// zlib's output of letters at random, as large as asked.
std::string deflated(size_t n) {
  std::mt19937 rng(5);
  std::string in(n * 2, '\0');
  for (auto& c : in) c = static_cast<char>('a' + rng() % 26);
  uLongf size = compressBound(in.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(in.data()), in.size(), 9),
            Z_OK);
  out.resize(std::min<size_t>(size, n));
  return out;
}

class MapViewTest : public EditorTest {
 protected:
  // The glyph and attribute of the map's cell i, as the n-th key was read.
  uint8_t glyph(size_t read, int64_t i) const {
    return TestHost::char_at(host_.screens_at_read.at(read), 2 + static_cast<int>(i % map_cols),
                             5 + static_cast<int>(i / map_cols));
  }
  uint8_t attr(size_t read, int64_t i) const {
    return TestHost::attr_at(host_.screens_at_read.at(read), 2 + static_cast<int>(i % map_cols),
                             5 + static_cast<int>(i / map_cols));
  }
  // The status line's message, without the blanks that centre it.
  std::string status(size_t read) const {
    const std::string row = host_.row_at_read(read, 25);
    return row.substr(std::min(row.find_first_not_of(' '), row.size()));
  }
  std::string title(size_t read) const { return host_.row_at_read(read, 4); }
  // The cells of the map whose glyph is `g`.
  std::vector<int64_t> cells_with(size_t read, uint8_t g) const {
    std::vector<int64_t> out;
    for (int64_t i = 0; i < map_cells; ++i) {
      if (glyph(read, i) == g) out.push_back(i);
    }
    return out;
  }
  // The file opened as a file cycle opens it, without the editor's loop:
  // for a map shown with marks the editor would pass.
  void open(const std::string& path) {
    use_terminal_screen();
    fit_window_to_screen(run_state, false);
    start_file_cycle(run_state);
    run_state.file.handle = file_open(path.c_str(), file_mode::read_update);
    ASSERT_GE(run_state.file.handle, 0);
    run_state.file.size = file_length(run_state.file.handle);
    load_window(run_state);
  }
  // The map with those marks, run until it is left: what it wants then.
  intent show_map(map_marks marks, std::initializer_list<key_code> keys) {
    host_.keys(keys);
    intent want = map_command(run_state, std::move(marks));
    auto* show = std::get_if<wants::show>(&want.what);
    EXPECT_NE(show, nullptr);
    if (show == nullptr) return {};
    std::unique_ptr<mode> m = show->make();
    run_mode(*m, mode_screen::over);
    return show->then(run_state, *m);
  }
};

// Each made file is one class through and through: every cell has its
// glyph, and the status line names it, exact once the scan is done.
TEST_F(MapViewTest, TheClassesOfMadeFiles) {
  constexpr size_t size = 16 << 20;  // slices of 11 KiB: the sample alone is not all
  const struct {
    const char* name;
    std::string bytes;
    uint8_t glyph;
    const char* said;
  } cases[] = {
      {"zeros", std::string(size, '\0'), 0xFA, "zeros, exact"},
      {"text", text_bytes(size), 0xF0, "text, exact"},
      {"random", random_bytes(size, 1), 0xDB, "packed, exact"},
      {"zlib", deflated(size), 0xDB, "packed, exact"},
      {"integers", small_integers(size), 0xB0, "structured, exact"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.forget_reads();
    set_defaults(run_state);
    run_loop(make_file(c.bytes, std::string(c.name) + ".bin"),
             {key_f10, TestHost::no_key_now, key_end, key_esc, key_esc});
    const int64_t count = std::min<int64_t>(map_cells, static_cast<int64_t>(c.bytes.size()));
    EXPECT_EQ(cells_with(1, c.glyph).size(), static_cast<size_t>(count));
    EXPECT_NE(status(1).find(c.said), std::string::npos) << status(1);
    EXPECT_NE(status(2).find(c.said), std::string::npos) << status(2);
  }
  // A hole of a sparse file is known without reading it.
  host_.forget_reads();
  host_.bytes_read = 0;
  set_defaults(run_state);
  const std::string sparse = make_sparse(int64_t{1} << 40);
  run_loop(sparse, {key_f10, TestHost::no_key_now, key_esc, key_esc});
  EXPECT_EQ(cells_with(1, 0xFA).size(), static_cast<size_t>(map_cells));
  EXPECT_NE(status(1).find("hole, exact"), std::string::npos) << status(1);
  EXPECT_LT(host_.bytes_read, 1 << 20);
}

// The cursor's slice is the editor's, in reverse; the slices the editor's
// window shows have its background; the title says how the file is cut.
TEST_F(MapViewTest, TheCursorAndTheWindowAreMarked) {
  const std::string path = make_file(text_bytes(3 << 20));
  std::initializer_list<key_code> keys = {
      key_pgdn, key_pgdn, key_pgdn, key_down, key_f10, TestHost::no_key_now, key_esc, key_esc};
  run_loop(path, keys);
  const size_t at_map = 5;
  const map_slices slices(0, 3 << 20, map_cells);
  const int64_t cursor = 3 * 19 * 78 + 78;
  const int64_t window = 3 * 19 * 78;
  EXPECT_EQ(attr(at_map, slices.slice_of(cursor)), 0x70);
  for (int64_t i = 0; i < map_cells; ++i) {
    const bool shown = slices.end_of(i) > window && slices.start_of(i) < window + 19 * 78;
    if (i == slices.slice_of(cursor)) continue;
    EXPECT_EQ(attr(at_map, i) >> 4, shown ? 1 : 0) << i;
    EXPECT_EQ(glyph(at_map, i), 0xF0) << i;
  }
  EXPECT_NE(title(at_map).find("─ Map of 0-3145727, 2122-2123 bytes a cell ─"), std::string::npos)
      << title(at_map);
}

// The count's matches are marked in the slices of every block read that
// counted any: the slice of each match among them, no slice of a block
// without one.
TEST_F(MapViewTest, ACountsMatchesAreMarked) {
  std::string bytes(16 << 20, '\0');
  const int64_t matches[] = {5 << 20, (5 << 20) + 3000, (11 << 20) + 7};
  for (const int64_t at : matches) bytes.replace(static_cast<size_t>(at), 2, "AB");
  run_loop(make_file(bytes),
           {key_alt_h, '4', '1', '4', '2', key_enter, TestHost::no_key_now, key_alt_n,
            TestHost::no_key_now, key_f10, TestHost::no_key_now, key_esc, key_esc});
  const size_t at_map = 8;
  const auto& count = run_state.marks.count;
  ASSERT_TRUE(count.counted);
  ASSERT_EQ(count.matches, 3);
  const map_slices slices(0, 16 << 20, map_cells);
  std::vector<bool> want(map_cells, false);
  for (size_t k = 0; k < count.steps.size(); ++k) {
    const bool last = k + 1 == count.steps.size();
    if ((last ? count.matches : count.steps[k + 1].second) == count.steps[k].second) continue;
    const int64_t end = last ? count.end : count.steps[k + 1].first;
    for (int64_t i = slices.slice_of(count.steps[k].first); i <= slices.slice_of(end - 1); ++i) {
      want[static_cast<size_t>(i)] = true;
    }
  }
  for (const int64_t at : matches) EXPECT_TRUE(want[static_cast<size_t>(slices.slice_of(at))]);
  for (int64_t i = 0; i < map_cells; ++i) {
    EXPECT_EQ(glyph(at_map, i) == 0x04, want[static_cast<size_t>(i)]) << i;
  }
  // Two blocks of a MiB, about 93 slices each, of the 1482.
  EXPECT_LT(cells_with(at_map, 0x04).size(), 200u);
  EXPECT_NE(host_.row_at_read(at_map, 24).find("match"), std::string::npos);
}

// Bookmarks and differences the editor passes are marked on their slices,
// and named in the legend and on the status line.
TEST_F(MapViewTest, BookmarksAndDifferencesPassedIn) {
  open(make_file(text_bytes(1 << 20)));
  const map_slices slices(0, 1 << 20, map_cells);
  map_marks marks;
  marks.bookmarks = {100000, 900000};
  constexpr int64_t differs_at = 500000;
  marks.differs = [](int64_t first, int64_t end) {
    return first <= differs_at && differs_at < end;
  };
  show_map(marks, {key_home, key_esc});
  EXPECT_EQ(cells_with(0, 0x14),
            (std::vector<int64_t>{slices.slice_of(100000), slices.slice_of(900000)}));
  EXPECT_EQ(cells_with(0, 0xEB), std::vector<int64_t>{slices.slice_of(differs_at)});
  const std::string legend = host_.row_at_read(0, 24);
  EXPECT_NE(legend.find("differs"), std::string::npos) << legend;
  EXPECT_NE(legend.find("mark"), std::string::npos) << legend;
  // Without marks the legend has none.
  host_.forget_reads();
  show_map({}, {key_esc});
  EXPECT_EQ(host_.row_at_read(0, 24).find("differs"), std::string::npos);
  EXPECT_TRUE(cells_with(0, 0x14).empty());
}

// + narrows to the cursor's slice, level by level, down to a byte a cell;
// - widens back, to the cursor the level had. Enter goes to the slice's
// first byte; Esc leaves the editor as it was.
TEST_F(MapViewTest, NarrowWidenEnterAndEsc) {
  const std::string bytes = text_bytes(100000);
  open(make_file(bytes));
  const map_slices top(0, 100000, map_cells);
  const map_slices narrowed(top.start_of(3), top.end_of(3), map_cells);
  intent want = show_map({}, {key_right, key_right, key_right, '+', key_right, '+', '+', '-', '-',
                              '-', key_left, key_enter});
  EXPECT_NE(title(0).find(" Map of 0-99999, 67-68 bytes a cell "), std::string::npos) << title(0);
  EXPECT_NE(title(4).find(" Map of 202-268, 1 byte a cell, narrowed 1 "), std::string::npos)
      << title(4);
  EXPECT_EQ(narrowed.count(), 67);
  EXPECT_EQ(status(5), "Offset 203: 0.00 bits a byte, text, exact");
  EXPECT_NE(host_.row_at_read(4, 24).find(" - widens "), std::string::npos);
  EXPECT_EQ(status(6), "One byte a cell already: - widens");
  EXPECT_NE(title(7).find(" Map of 202-268, "), std::string::npos) << title(7);
  EXPECT_NE(title(8).find(" Map of 0-99999, "), std::string::npos) << title(8);
  EXPECT_EQ(status(8).find("202-268 (67 bytes): "), 0u) << status(8);
  EXPECT_EQ(status(9), "The whole file is shown: + narrows");
  EXPECT_EQ(status(11).find("134-201 (68 bytes): "), 0u) << status(11);
  // The cells past a range shorter than the byte area stay blank.
  EXPECT_EQ(glyph(4, 66), 0xF0);
  EXPECT_EQ(glyph(4, 67), ' ');
  auto* go = std::get_if<wants::go_to>(&want.what);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->offset, top.start_of(2));

  // Through the editor: Enter moves its cursor there, Esc leaves it.
  host_.forget_reads();
  run_loop(make_file(bytes, "b.bin"),
           {key_down, key_f10, key_end, key_enter, key_f10, key_home, key_esc, key_esc});
  EXPECT_EQ(header_at(4).offset, top.start_of(map_cells - 1));
  EXPECT_EQ(header_at(7).offset, top.start_of(map_cells - 1));
  EXPECT_EQ(host_.row_at_read(7, 4).find("Map"), std::string::npos);
}

// Esc while the exact scan runs keeps what is known: the slices counted
// exact, the others drawn from their samples, the map still open.
TEST_F(MapViewTest, EscDuringTheExactScan) {
  const std::string path = make_file(random_bytes(32 << 20, 2) + text_bytes(32 << 20));
  host_.keys({key_f10});
  // Forty steps: the blocks in hand are at most 17 (two a thread, eight
  // threads at most, and one), so at least 23 MiB are counted, however
  // many threads count and however fast they read.
  host_.no_key_for_looks(40);
  run_loop(path, {key_esc, key_end, key_esc, key_esc});
  EXPECT_EQ(status(1).find("Map: "), 0u) << status(1);
  EXPECT_EQ(status(2), "Stopped: the slices not counted are drawn from their samples");
  EXPECT_NE(status(3).find("text, estimated"), std::string::npos) << status(3);
  EXPECT_EQ(glyph(3, 0), 0xDB);
  EXPECT_EQ(attr(3, 1), 0x0C);              // counted: bright
  EXPECT_EQ(attr(3, map_cells - 2), 0x02);  // sampled: dim
  EXPECT_EQ(glyph(3, map_cells - 2), 0xF0);
  // The editor is as it was.
  EXPECT_EQ(header_at(4).offset, 0);
}

// A read that fails: the device-error prompt, and after Ignore that slice
// unread, the rest counted; a sample's failed read is not asked again.
TEST_F(MapViewTest, ADeviceErrorLeavesItsSliceUnread) {
  install_critical_handler();
  const std::string path = make_file(random_bytes(16 << 20, 4));
  const map_slices slices(0, 16 << 20, map_cells);
  for (const int before : {10, 1482 + 3}) {
    SCOPED_TRACE(before);
    host_.forget_reads();
    set_defaults(run_state);
    host_.reads_before_failing = before;
    host_.failing_reads = 1;
    // The prompt comes in the sample, at once, or in the exact scan, as
    // soon as its third block is folded: no key is waiting until it is up.
    host_.keys({key_f10, TestHost::no_key_now});
    run_loop(path, {'i', key_enter, TestHost::no_key_now, key_esc, key_esc});
    EXPECT_EQ(host_.row_at_read(1, 25).substr(0, 11), "Read fault:");
    // The editor's window is the first read, the samples the next 1482.
    const int64_t bad = before == 10 ? 9 : slices.slice_of(2 << 20);

    EXPECT_EQ(cells_with(3, '?'), std::vector<int64_t>{bad});
    EXPECT_EQ(cells_with(3, 0xDB).size(), static_cast<size_t>(map_cells - 1));
    // Asked once: its two keys, none after.
    int asked = 0;
    for (size_t r = 0; r < host_.screens_at_read.size(); ++r) {
      asked += host_.row_at_read(r, 25).rfind("Read fault:", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(host_.reads_past_script(), 0);
  }
  set_critical_handler(nullptr);
}

// The file cut short while the map is read: what was read stays, the rest
// is unread and says why.
TEST_F(MapViewTest, AFileThatShrinks) {
  const std::string path = make_file(random_bytes(16 << 20, 8));
  std::vector<key_code> after = {key_end, key_esc, key_esc};
  bool cut = false;
  host_.key_source = [&]() -> std::optional<key_code> {
    if (!cut) {
      cut = true;
      EXPECT_EQ(::truncate(path.c_str(), 5 << 20), 0);
      host_.no_key();
      return std::nullopt;
    }
    if (after.empty()) return std::nullopt;
    const key_code k = after.front();
    after.erase(after.begin());
    return k;
  };
  run_loop(path, {key_f10});
  const map_slices slices(0, 16 << 20, map_cells);
  const int64_t first_cut = slices.slice_of(5 << 20);
  const std::vector<int64_t> unread = cells_with(1, '?');
  ASSERT_FALSE(unread.empty());
  EXPECT_EQ(unread.front(), first_cut);
  EXPECT_EQ(unread.size(), static_cast<size_t>(map_cells - first_cut));
  EXPECT_NE(status(2).find("): not read: the file is shorter now"), std::string::npos) << status(2);
  EXPECT_NE(status(1).find("exact"), std::string::npos) << status(1);
  host_.key_source = nullptr;
}

// A new size cuts the range again for the cells the byte area has now.
TEST_F(MapViewTest, ANewSizeCutsTheMapAgain) {
  const std::string path = make_file(text_bytes(1 << 20));
  host_.keys({key_f10, TestHost::no_key_now});
  host_.resize(100, 30);
  run_loop(path, {TestHost::no_key_now, key_end, key_esc, key_esc});
  // 24 lines of 98 cells.
  const map_slices slices(0, 1 << 20, 24 * 98);
  EXPECT_NE(host_.row_at_read(1, 4).find(" Map of 0-1048575, 445-446 bytes a cell "),
            std::string::npos)
      << host_.row_at_read(1, 4);
  EXPECT_EQ(TestHost::char_at(host_.screens_at_read.at(1), 99, 28, 100), 0xF0);
  EXPECT_EQ(TestHost::attr_at(host_.screens_at_read.at(2), 99, 28, 100), 0x70);
  const std::string last = host_.row_at_read(2, 30);
  char want[64];
  std::snprintf(want, sizeof want, " %lld-1048575 ",
                static_cast<long long>(slices.start_of(24 * 98 - 1)));
  EXPECT_NE(last.find(want), std::string::npos) << last;
}

// An empty file has no map, only a message; a file of a byte has a map of
// one cell that cannot be narrowed.
TEST_F(MapViewTest, FilesOfNoByteAndOfOne) {
  run_loop(make_file(""), {key_f10, key_esc});
  EXPECT_EQ(status(1), "The file is empty: nothing to map!!");
  EXPECT_EQ(host_.row_at_read(1, 4).find("Map"), std::string::npos);

  host_.forget_reads();
  set_defaults(run_state);
  run_loop(make_file("A", "one.bin"), {key_f10, '+', key_right, key_esc, key_esc});
  EXPECT_EQ(status(1), "Offset 0: 0.00 bits a byte, text, exact");
  EXPECT_NE(title(1).find(" Map of 0-0, 1 byte a cell "), std::string::npos) << title(1);
  EXPECT_EQ(glyph(1, 0), 0xF0);
  EXPECT_EQ(glyph(1, 1), ' ');
  EXPECT_EQ(host_.row_at_read(1, 24).find("narrow"), std::string::npos);
  EXPECT_EQ(status(2).find("One byte a cell already"), 0u) << status(2);
  EXPECT_EQ(status(3), "Offset 0: 0.00 bits a byte, text, exact");
}

}  // namespace
}  // namespace morva
