/*
 * Builds a run that a test can drive one body line at a time and turns its effects into plain
 * strings to compare. TestRun joins scripted keys, a capturing console and the caller's services
 * into one RunState, fills the variable tables directly, and passes lines to engine::HandleLine.
 * Console output collects as Shift-JIS bytes and becomes UTF-8 when it is read. Scratch folders
 * supply real directories for the drives.
 */
#include "test/test_support.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/statement_loop.h"
#include "host/terminal/glyphs.h"
#include "host/text/charset.h"
#include "run/program_end.h"

namespace kolu::test {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view name) {
  std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  // mkdtemp overwrites the X's in place, so pattern holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder: " + pattern);
  root_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // A test may have left read-only folders behind; they must not keep their files.
  std::error_code ignored;
  // Each folder gets its owner rights before the increment descends into it. Errors go to
  // `ignored`, since an exception leaving a destructor would end the process.
  for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // Links are passed over because fs::permissions follows them and would change a folder outside
    // the scratch tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

// `relative` must not begin with a slash: joining an absolute path would replace root_.
std::string ScratchFolder::Host(std::string_view relative) const { return (root_ / relative).string(); }

void ScratchFolder::Write(std::string_view relative, std::string_view bytes) const {
  fs::create_directories((root_ / relative).parent_path());
  std::ofstream(root_ / relative, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchFolder::Read(std::string_view relative) const {
  std::ifstream in(root_ / relative, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void ScratchFolder::MakeFolders(std::string_view relative) const { fs::create_directories(root_ / relative); }

host::DriveFolders ScratchDrives(const ScratchFolder& scratch, std::string_view letters) {
  host::DriveFolders drives;
  for (char letter : letters) {
    // Letters must be upper case, as folder and index both count from 'A': 'C' gives folder "c"
    // and index 2.
    const std::string folder(1, static_cast<char>(letter - 'A' + 'a'));
    scratch.MakeFolders(folder);
    drives[letter - 'A'] = scratch.Host(folder);
  }
  return drives;
}

void CapturedConsole::Write(std::string_view bytes) {
  for (char c : bytes) {
    // CR and LF are never the second byte of a Shift-JIS character, so bytewise splitting is
    // sound; "A\r\nB\r\n" becomes "A | B".
    if (c == '\r') continue;
    if (c == '\n') {
      lines_ += lines_.empty() ? line_ : " | " + line_;
      line_.clear();
    } else {
      line_ += c;
    }
  }
}

std::string CapturedConsole::Text() const { return host::SjisToUtf8(lines_); }

std::unique_ptr<RunState> NewRunState(const HostServices& services) { return std::make_unique<RunState>(services); }

namespace {

HostServices WithKeysAndConsole(HostServices services, host::ScriptedKeys& keys, CapturedConsole& console) {
  host::ClockSource* clock = services.Clock;
  keys.Attach(services);
  // A clock the caller gave is put back after Attach, so it wins over one set there.
  if (clock != nullptr) services.Clock = clock;
  if (services.Console == nullptr) services.Console = &console;
  return services;
}

template <typename Table, typename Value>
void Declare(Table& table, uint8_t& count, std::string_view name, Value value) {
  // Entries land in order of declaration, so the first WORD is Values[0]; a repeated name takes a
  // new entry.
  table.Names[count] = name;
  table.Values[count++] = value;
}

}  // namespace

TestRun::TestRun(std::string_view keys, HostServices more)
    : keys_(keys), state_(NewRunState(WithKeysAndConsole(more, keys_, console_))) {}

void TestRun::DeclareString(std::string_view name, std::string_view value) {
  Declare(state_->StringVars, state_->StringVarCount, name, StringValue(value));
}

void TestRun::DeclareWord(std::string_view name, uint16_t value) {
  Declare(state_->WordVars, state_->WordVarCount, name, value);
}

void TestRun::DeclareInt(std::string_view name, int16_t value) {
  Declare(state_->IntVars, state_->IntVarCount, name, value);
}

std::string TestRun::Line(std::string_view line) {
  try {
    engine::HandleLine(*state_, CountedString(line));
  } catch (const run::ProgramEnd& end) {
    return console_.Text() + " [end " + std::to_string(end.ExitCode) + "]";
  }
  // The console is not cleared between calls, so a later line's result also contains the earlier
  // output.
  return console_.Text();
}

std::string ScreenText(const console::TextScreen& screen, int x, int y, int width) {
  const host::ShownScreen shown = host::ShowCells(screen, false);
  std::string text;
  for (int i = x; i < x + width && i < console::kScreenColumns; ++i) {
    // A wide character fills two cells; skipping its right half yields it once.
    if (shown[y][i].Shape != host::CellShape::kWideRight) text += host::Utf8(shown[y][i].Glyph);
  }
  // For an all-blank row, npos + 1 wraps to 0 and the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string ScreenRow(const console::TextScreen& screen, int y) {
  return ScreenText(screen, 0, y, console::kScreenColumns);
}

}  // namespace kolu::test
