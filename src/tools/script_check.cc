/*
 * Checks an installer script without carrying out its statements and gathers what a run would stop
 * at, report or silently ignore. The script is split into lines here, but its tables are filled by
 * the run's own declaration and label passes on a private RunState whose console is captured. The
 * sections and then the body are walked line by line, imitating the order in which the run reads
 * them. That order matters: the walk over the sections finds BEGIN and the label declarations, the
 * walk over the body collects the jumps, and the label check compares the two. The split and
 * lookup helpers leave their results in fields of the shared RunState, so callers copy a result
 * out before the next call. CheckMode prints the findings of several scripts and turns them into
 * an exit code.
 */
#include "tools/script_check.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "engine/keywords.h"
#include "engine/main_sequence.h"
#include "engine/passes.h"
#include "engine/statement_loop.h"
#include "host/disk/posix_disk.h"
#include "host/dos_console.h"
#include "host/text/charset.h"
#include "language/arguments.h"
#include "language/evaluators.h"
#include "language/scanners.h"
#include "language/tables.h"
#include "language/text_helpers.h"
#include "run/messages.h"
#include "run/program_end.h"
#include "statements/argument_forms.h"

namespace kolu::tools {
namespace {

using namespace language;
namespace msg = run;
using statements::Arg;
using statements::ArgForm;
using statements::FormOf;
using statements::StatementForm;

// The English of the system's messages.
std::string Gloss(std::string_view message) {
  // The texts are compared whole, including the opening parenthesis they end in before the line
  // number. RunPasses therefore cuts its captured message just after that parenthesis.
  const std::pair<std::string_view, const char*> messages[] = {
      {msg::kSyntaxError, "syntax error"},
      {msg::kDuplicateString, "STRING variable declared twice"},
      {msg::kDuplicateWord, "WORD variable declared twice"},
      {msg::kDuplicateInt, "INT variable declared twice"},
      {msg::kDuplicateLabel, "label declared twice"},
      {msg::kUndefinedLabel, "undefined label"},
      {msg::kUndefinedVariable, "undefined variable"},
      {msg::kLoopError, "loop error"},
      {msg::kBranchError, "branch error"},
      {msg::kConditionError, "the condition is wrong"},
      {msg::kNoThen, "THEN is missing"},
      {msg::kBadNumber, "the number is not valid"},
  };
  for (const auto& [text, english] : messages) {
    if (message == text) return english;
  }
  // The subjects of the range errors, as RangeError puts them before its message.
  const std::pair<std::string_view, const char*> subjects[] = {
      {msg::kSubjectX, "X"},
      {msg::kSubjectY, "Y"},
      {msg::kSubjectYCoordinate, "Y coordinate"},
      {msg::kSubjectInnerY, "inner Y"},
      {msg::kSubjectColor, "colour"},
      {msg::kSubjectHeight, "height"},
      {msg::kSubjectLength, "length"},
      {msg::kSubjectStartColumn, "start column"},
      {msg::kSubjectCount, "character count"},
  };
  // A range message is a subject followed by a common tail, so no single constant equals it. Both
  // parts are joined here for the comparison, and the subject supplies the first words of the
  // gloss.
  for (const auto& [subject, english] : subjects) {
    if (message == std::string(subject) + std::string(msg::kRangeErrorTail))
      return std::string(english) + " out of range";
  }
  // A message found in neither table still gets a gloss, so Error can put the result between
  // parentheses without testing it.
  return "error";
}

std::string Utf8(std::string_view sjis) { return host::SjisToUtf8(sjis); }
// A piece of script text in a finding: control characters as ^J and the like, so that every
// finding stays one line.
std::string Quoted(const CountedString& text) {
  // Byte 0x09 becomes ^I, since 0x09 + 0x40 is 0x49. The cast to unsigned is needed because a
  // plain char may be signed: the bytes of a Japanese character would then be negative and count
  // as control characters.
  std::string shown;
  for (char c : Utf8(text.View())) {
    if (static_cast<unsigned char>(c) < 0x20) {
      shown += '^';
      shown += static_cast<char>(c + 0x40);
    } else {
      shown += c;
    }
  }
  return "'" + shown + "'";
}

// DOS output of the passes, kept for the report instead of shown.
class CapturingConsole : public host::DosConsole {
 public:
  // The text piles up until someone clears it: RunPasses reads the message of a failed pass from
  // here, while Number and Argument throw away what a refused evaluation wrote.
  void Write(std::string_view bytes) override { Text.append(bytes); }
  std::string Text;
};

// Raw is kept beside Text because the length warning and the search for the first non-ASCII line
// need the bytes that Text drops.
struct Line {
  uint32_t Number = 0;
  std::string Raw;     // every byte up to the line end
  CountedString Text;  // what the program reads: the first 255 bytes
};

// The lines as the script reader gives them: LF ends lines in a file without any CR, else CR
// and one LF after it; a Ctrl-Z ends the readable text.
std::vector<Line> SplitLines(const std::string& bytes) {
  std::vector<Line> lines;
  // find returns npos, the largest size_t, when there is no Ctrl-Z, so the minimum is then the
  // file's size.
  const size_t end = std::min(bytes.find('\x1a'), bytes.size());
  // One CR anywhere in the file, even behind the Ctrl-Z, decides the line end for the whole file.
  // From then on an LF that does not directly follow a CR is ordinary text inside its line.
  const bool lfEnds = bytes.find('\r') == std::string::npos;
  const char lineEnd = lfEnds ? '\n' : '\r';
  size_t pos = 0;
  // A line end at the very end of the text adds no empty line: "A\n" gives one line and "A\n\nB"
  // gives three. An empty file gives none, so users of the result must not count on a first line.
  while (pos < end) {
    size_t stop = std::min(bytes.find(lineEnd, pos), end);
    Line line;
    line.Number = static_cast<uint32_t>(lines.size() + 1);
    line.Raw = bytes.substr(pos, stop - pos);
    line.Text = CountedString(line.Raw);
    lines.push_back(std::move(line));
    pos = stop;
    if (pos < end) {
      ++pos;
      // Just one LF is taken with its CR. "A\r\n\nB" gives the lines "A" and "\nB".
      if (!lfEnds && pos < end && bytes[pos] == '\n') ++pos;
    }
  }
  return lines;
}

// Tests the shape of the sequences: the lead byte gives the length, and the bytes after it must
// have the form 10xxxxxx. 0xE3 shifted right by four is 14, so three bytes are expected. The
// Shift-JIS pair 0x83 0x41 fails at once, as 0x83 is no lead byte. A sequence cut off by the end
// of the text is invalid too.
bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

bool HasQuote(const CountedString& text) { return text.View().find('\'') != std::string_view::npos; }

// Recognises a would-be comment: " ;text" gives true, while ";text" gives false because it is a
// real comment.
bool StartsWithBlanksThenSemicolon(const CountedString& text) {
  int i = 0;
  while (i < text.Length() && IsBlank(text[i])) ++i;
  return i > 0 && i < text.Length() && text[i] == ';';
}

// The Levenshtein distance, the number of single-letter insertions, deletions and replacements,
// worked with one row instead of a full table. Before step i, row[j] is the distance between the
// first i - 1 letters of a and the first j of b. As the row is overwritten from left to right,
// diagonal saves the old value of the cell to the left, which a replacement starts from. "PAUS"
// and "PAUSE" are 1 apart.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Every word a statement line may begin with, for "did you mean".
std::string NearestWord(std::string_view word) {
  std::string best;
  // Starting at 3 with a strict comparison admits candidates at most two edits away. Among equally
  // near ones the first stays.
  size_t bestDistance = 3;
  auto consider = [&](std::string_view candidate) {
    size_t d = EditDistance(word, candidate);
    if (d < bestDistance) {
      bestDistance = d;
      best = candidate;
    }
  };
  // Keywords without a statement are passed over, since suggesting one for the start of a line
  // would lead to another finding.
  for (const engine::Keyword& k : engine::Keywords()) {
    if (k.Statement != nullptr) consider(k.Word);
  }
  for (const engine::BlockEnd& b : engine::BlockEnds()) consider(b.Word);
  // Two edits can turn a word of one or two letters into nearly anything, so short words get no
  // suggestion. An empty result means there is nothing to suggest.
  return word.size() >= 3 ? best : std::string();
}

// Checks one script per object: findings, open blocks and label counts build up in the members and
// are not reset, so Run is meant to be called once. The methods for the single kinds of line add
// findings and carry on where a run would stop, so that one check shows as much as possible.
class Checker {
 public:
  // The state is given pointers to console_ and disk_, which must outlive it. Those members are
  // declared before state_ and are therefore destroyed after it.
  explicit Checker(const std::string& path) : path_(path) {
    HostServices services;
    services.Console = &console_;
    services.Disk = &disk_;
    state_ = std::make_unique<RunState>(services);
  }

  std::vector<Finding> Run() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
      findings_.push_back({0, true, "cannot open the script (the run says \"Scriptfile Not Found!\")"});
      return findings_;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    lines_ = SplitLines(bytes);
    CheckEncoding(bytes);
    RunPasses();
    WalkSections();
    // The body checks look names up in the tables. With tables left half filled by a failed pass,
    // they would report names as undefined that the script does declare, so they are skipped.
    if (tablesComplete_) {
      WalkBody();
      CheckLabels();
    }
    // Findings do not arise in line order: an unclosed block is reported after the whole body, and
    // at its head. The stable sort keeps several findings on one line in the order in which the
    // checks made them.
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.Line < b.Line; });
    return findings_;
  }

 private:
  // The values serve as indexes into the kHeads and kEnds arrays, so a change of order here must
  // be made there as well.
  enum class BlockKind { kFor, kIf, kCase };
  struct Block {
    BlockKind Kind;
    uint32_t Line;
  };

  void Warn(uint32_t line, std::string text) { findings_.push_back({line, false, std::move(text)}); }
  // An error the run reports with the system's message, `message` + line + ")".
  void Error(uint32_t line, std::string_view message, const std::string& detail) {
    std::string text = Utf8(message) + std::to_string(line & 0xFFFF) + ") (" + Gloss(message) + ")";
    if (!detail.empty()) text += ": " + detail;
    findings_.push_back({line, true, std::move(text)});
  }

  void CheckEncoding(const std::string& bytes) {
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
      Warn(1,
           "the script begins with a UTF-8 byte-order mark, which is part of its first line "
           "(save it as Shift-JIS without one)");
      // The mark already tells that the script is UTF-8, so the general warning about UTF-8 below
      // is not added to it.
      return;
    }
    const std::string readable = bytes.substr(0, std::min(bytes.find('\x1a'), bytes.size()));
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. If the conversion from
    // Shift-JIS yields none, the text passes as Shift-JIS, even when it would be valid UTF-8 too.
    if (host::SjisToUtf8(readable).find("\xEF\xBF\xBD") == std::string::npos) return;
    // Bytes that are garbled as Shift-JIS but no valid UTF-8 either get no warning, because the
    // advice to convert from UTF-8 would not help.
    if (!IsValidUtf8(readable)) return;
    uint32_t line = 1;
    // Points at the first line with a byte above 0x7F. The ASCII lines before it show nothing of
    // the encoding.
    for (const Line& l : lines_) {
      if (!IsValidUtf8(l.Raw) || std::any_of(l.Raw.begin(), l.Raw.end(), [](char c) { return c & 0x80; })) {
        line = l.Number;
        break;
      }
    }
    Warn(line,
         "the script is UTF-8, not Shift-JIS: its Japanese text shows garbled "
         "(convert it: iconv -f UTF-8 -t CP932)");
  }

  // The run's own passes fill the tables; an error that ends them is reported as the run
  // reports it, and the checks that need complete tables are left out.
  void RunPasses() {
    RunState& s = *state_;
    // The passes are handed nothing but the state, so the script's name and host path must be in
    // it before they start.
    s.ScriptFileName = path_;
    s.ScriptPath = host::DiskPath::Host(path_);
    engine::ResetTables(s);
    try {
      engine::DeclarationPass(s);
      engine::LabelPass(s);
      return;
    } catch (const run::ProgramEnd& end) {
      // Set for any early end of a pass, before the message is looked at, so that Run leaves out
      // the body checks even when the message cannot be taken apart.
      tablesComplete_ = false;
      // An end that carries its own report is passed on as it stands, for the whole file.
      // Otherwise the message is what the pass wrote to the captured console.
      if (!end.Report.empty()) {
        findings_.push_back({0, true, end.Report});
        return;
      }
    }
    std::string text = console_.Text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The line number stands behind the last parenthesis. A text ending in "(12)" is split into
    // the message up to and including "(" and the number 12, where stoul stops at the ")".
    const size_t open = text.rfind('(');
    if (open == std::string::npos) return;
    const std::string message = text.substr(0, open + 1);
    const uint32_t line = static_cast<uint32_t>(std::stoul(text.substr(open + 1)));
    std::string detail = "the run stops here";
    // The line number comes out of a printed text, so it is held against the number of lines
    // before it serves as an index.
    if (message == msg::kUndefinedLabel && line >= 1 && line <= lines_.size()) {
      const CountedString& t = lines_[line - 1].Text;
      CountedString cut = CutAtSemicolon(t);
      CountedString name;
      // Rebuilds the label name the pass looked for: the line without its comment, up to the first
      // colon, then without blanks and in upper case.
      for (int i = 0; i < cut.Length() && cut[i] != ':'; ++i) name.Append(cut[i]);
      name = StripBlanks(UpperCase(name));
      detail = "a colon outside quotes makes this a label line, and " + Quoted(name) +
               " is no declared label (put a text with a colon in quotes, 'A:\\X'); the run stops here";
    } else if (message != msg::kUndefinedLabel) {
      detail = "declared again on this line; the run stops here";
    }
    Error(line, message, detail);
  }

  // The sections, read as the two passes read them.
  void WalkSections() {
    // A section word closes an open section unless justOpened is still set. The flag keeps the
    // opening line, itself a section word, from closing its own section at once. It also means
    // that a section without content stays open past the next section word, unless that word
    // closes it explicitly.
    struct Section {
      bool open = false, justOpened = false;
    } var, label;
    // lowerBegin remembers a near miss such as "begin", which has its own warning, so that the
    // closing remark about a missing BEGIN is not given as well.
    bool seenBegin = false, lowerBegin = false;
    for (const Line& line : lines_) {
      const CountedString& t = line.Text;
      if (line.Raw.size() > 255) {
        Warn(line.Number, "the line is " + std::to_string(line.Raw.size()) +
                              " bytes long: only its first 255 are read, the rest is dropped");
      }
      const bool comment = t.Length() > 0 && t[0] == ';';
      // A line that becomes a section word once its blanks are gone and its letters are raised,
      // but is none as written, was probably meant as one. Comment lines are exempt.
      const CountedString squeezed = UpperCase(StripBlanks(t));
      if (!comment && IsSectionWord(squeezed) && !IsSectionWord(t)) {
        SectionWordWarning(line.Number, t, squeezed, seenBegin);
        if (squeezed == "BEGIN" && !seenBegin) lowerBegin = true;
      }
      if (t == "BEGIN" && !seenBegin) {
        seenBegin = true;
        beginIndex_ = line.Number;
      }
      // The declaration pass.
      if (t == "VAR") var.open = var.justOpened = true;
      // BEGIN and LABEL end the declarations in any letter case, although VAR opens them only in
      // its exact form. A line "begin" thus closes the VAR section without starting the body.
      const CountedString upper = UpperCase(t);
      if (upper == "BEGIN" || upper == "LABEL") var.open = var.justOpened = false;
      const bool inVar = var.open && !IsSectionWord(t) && !t.Empty();
      if (inVar) {
        // Cleared for comment lines too: they are content as far as closing is concerned, though
        // nothing is declared on them.
        var.justOpened = false;
        if (!comment) CheckDeclaration(line);
      }
      // Closes the section at any other section word once it has had content. On the VAR line
      // itself justOpened is set, so the section survives.
      if (IsSectionWord(t) && var.open && !var.justOpened) var.open = false;
      // The first scan of the label pass.
      if (t == "LABEL") label.open = label.justOpened = true;
      const bool inLabel = label.open && !IsSectionWord(t) && !t.Empty();
      if (inLabel) {
        CheckLabelDeclaration(line, comment);
        label.justOpened = false;
      }
      // Take LABEL directly followed by BEGIN: justOpened is still set, so the test below does not
      // close the section, and the first lines of the body count as label names. This must be
      // tested before the closing rule.
      if (IsSectionWord(t) && label.open && label.justOpened && t != "LABEL") {
        Warn(line.Number, "the LABEL section above is empty, so it stays open: the lines after " + Utf8(t.View()) +
                              " up to the next section word are taken as label names");
      }
      if (IsSectionWord(t) && label.open && !label.justOpened) label.open = false;
      // Near misses of section words are left out here because they were reported above. Lines
      // that a section took in are left out even if they declare nothing, since CheckDeclaration
      // judges those.
      if (!seenBegin && !inVar && !inLabel && !comment && !IsSectionWord(t) && !StripBlanks(t).Empty() &&
          !IsSectionWord(squeezed)) {
        Warn(line.Number, "this line stands before BEGIN and in no section: it is never run");
      }
    }
    if (!seenBegin && !lowerBegin) {
      Warn(lines_.empty() ? 1 : lines_.back().Number, "no line is exactly BEGIN: the run executes nothing");
    }
  }

  void SectionWordWarning(uint32_t line, const CountedString& t, const CountedString& word, bool seenBegin) {
    // If raising the letters alone does not give the word, blanks are in the way. " begin" gets
    // the reason about blanks although its case is wrong too, and "begin" gets the one about upper
    // case.
    const bool blanks = UpperCase(t) != word;
    std::string what = "'" + Utf8(t.View()) + "' is no section word (" +
                       (blanks ? "section words stand alone, without blanks" : "section words are upper case") + ")";
    if (word == "VAR") what += ": no VAR section opens, and the declarations below it are ignored";
    else if (word == "LABEL") what += ": no LABEL section opens, and the labels below it are ignored";
    else if (word == "BEGIN" && !seenBegin) what += ": the statement loop never starts, and nothing runs";
    else if (word == "END") what += ": the line does nothing";
    Warn(line, what);
  }

  void CheckDeclaration(const Line& line) {
    RunState& s = *state_;
    // Blanks go first, so "N : WORD" is split into the names "N" and the type "WORD". Both parts
    // are copied, because SplitArgs below works on the same state.
    SplitAtColon(s, StripBlanks(line.Text));
    const CountedString type = UpperCase(s.RightPart);
    const CountedString names = s.LeftPart;
    if (!(type == "STRING" || type == "WORD" || type == "INT")) {
      if (!HasColonOutsideQuotes(line.Text) && line.Text.View().find(':') == std::string_view::npos) {
        Warn(line.Number, "this declaration declares nothing: it has no ': STRING', ': WORD' or ': INT'");
      } else {
        // A comment is not cut from a declaration: "N:WORD;count" has the type "WORD;COUNT", which
        // matches none of the three.
        Warn(line.Number,
             "this declaration declares nothing: the type " + Quoted(type) + " is none of STRING, WORD and INT" +
                 (type.View().find(';') != std::string_view::npos ? " (a comment after the type is part of it)" : ""));
      }
      return;
    }
    const int count = SplitArgs(s, names);
    // Argument slots count from 1, here and wherever SplitArgs or SplitWords is used.
    for (int slot = 1; slot <= count; ++slot) {
      const CountedString name = UpperCase(s.ArgSlots[slot]);
      if (name.Empty()) {
        Warn(line.Number, "an empty name is declared (two commas together, or a comma at an end)");
      } else if (name.Length() > kNameCapacity) {
        // The name is cut, not refused, so two long names that agree in their first 20 characters
        // meet in the table as the same name.
        Warn(line.Number, Quoted(name) + " is longer than 20 characters: it is stored as " +
                              Quoted(CountedString(name.View().substr(0, kNameCapacity))) + ", and only that finds it");
      }
    }
  }

  void CheckLabelDeclaration(const Line& line, bool comment) {
    if (comment) {
      Warn(line.Number, "a comment line in the LABEL section is read as label names");
      return;
    }
    RunState& s = *state_;
    const int count = SplitArgs(s, line.Text);
    for (int slot = 1; slot <= count; ++slot) {
      // The declaring line is remembered with the name because the label table holds the line a
      // label stands on, not where it was declared. CheckLabels needs both.
      labelDeclarations_.push_back({UpperCase(StripBlanks(s.ArgSlots[slot])), line.Number});
    }
  }

  // ---- The body, read as the statement loop reads it.

  void WalkBody() {
    // Without an exact BEGIN there is no body to check, and WalkSections has already said why.
    if (beginIndex_ == 0) return;
    // The last line that runs: no comment, not blank, not END.
    for (size_t k = lines_.size(); k-- > beginIndex_;) {
      const CountedString& t = lines_[k].Text;
      if (!(t.Length() > 0 && t[0] == ';') && !StripBlanks(t).Empty() && !(t == "END")) {
        // Found beforehand so that an END is reported only if something that runs comes after it.
        // A final END followed by comments or blank lines draws no warning.
        lastRunLine_ = k;
        break;
      }
    }
    // current_ and the state's line number advance together, since the checks below take the line
    // from current_ and hand the state to the run's own helpers.
    for (size_t i = beginIndex_; i < lines_.size(); ++i) {
      current_ = &lines_[i];
      state_->LineNumber = current_->Number;
      BodyLine(i);
    }
    // Close removes blocks as their ends come, so what is left here was not closed by anything.
    // The warning goes to the line that opened the block.
    for (const Block& block : blocks_) {
      static const char* const kEnds[] = {"FOREND", "ENDIF", "CASEEND"};
      static const char* const kHeads[] = {"FOR", "IF", "CASE"};
      const int k = static_cast<int>(block.Kind);
      Warn(block.Line, std::string("this ") + kHeads[k] + " is never closed: no " + kEnds[k] + " follows it");
    }
  }

  // Judges one body line. The label pass's view is brought up to date first, because that pass
  // counts comments and blank lines too. Next come the lines the statement loop passes over, then
  // control words, and at last assignments and statements.
  void BodyLine(size_t index) {
    RunState& s = *state_;
    const CountedString& t = current_->Text;
    const uint32_t n = current_->Number;
    // The label pass counts CASE blocks its own way, in any letter case; an empty line leaves
    // its word as the last line left it.
    bool labelLine = false;
    if (!t.Empty()) {
      SplitWords(s, t);
      labelPassWord_ = UpperCase(s.ArgSlots[1]);
    }
    // An empty line after "CASE N" finds the word CASE still in place and counts a second block. A
    // single CASEEND then brings the count back to 1, not 0, and lines with a colon are not taken
    // as label lines while it stays above 0.
    if (labelPassWord_ == "CASE") ++labelPassCases_;
    if (labelPassWord_ == "CASEEND" && labelPassCases_ > 0) --labelPassCases_;
    // Inside a CASE a colon marks a branch, so a line is a label line only while no block is
    // counted as open.
    if (labelPassCases_ == 0) {
      CountedString cut = CutAtSemicolon(t);
      labelLine = !cut.Empty() && HasColonOutsideQuotes(cut);
    }

    if (t.Length() > 0 && t[0] == ';') return;
    if (StripBlanks(t).Empty()) return;
    if (t == "END") {
      if (index < lastRunLine_) Warn(n, "END does not end the run: the lines after it run too");
      return;
    }
    const int words = SplitWords(s, t);
    // The words are copied because later splits overwrite the slots. Taking at least one keeps
    // w[0] valid even if the split reports no words.
    std::vector<CountedString> w(s.ArgSlots.begin() + 1, s.ArgSlots.begin() + 1 + std::max(words, 1));
    // BranchLabel is called for its findings as well as its answer, and before the line is
    // classified, so a control line with a colon is judged too. caseOpen_ still has its value from
    // before this line, so the CASE line that opens the outermost block is not held against its
    // own selector.
    bool branchLine = caseOpen_ && BranchLabel(t);
    const CountedString first = w[0];
    const engine::LineClass what = engine::ClassifyLine(first, t);
    if (what.Kind == engine::LineKind::kControl) {
      BlockLine(what.Block(), w);
      return;
    }
    if (engine::IsControlWord(UpperCase(first))) {
      Warn(n, "'" + Utf8(first.View()) + "' in lower case is no control word: FOR, IF, GOTO and CASE are upper case");
      // Remembered for this line so that Assignment words its error differently and StatementLine
      // does not add an unknown-word warning to the one just given.
      lowerControl_ = true;
    } else {
      lowerControl_ = false;
    }
    if (branchLine) beforeFirstBranch_ = 0;
    const bool runs = what.Kind == engine::LineKind::kAssignment || what.Kind == engine::LineKind::kStatement;
    if (beforeFirstBranch_ != 0 && runs && !branchLine) {
      Warn(n, "this line stands between the CASE of line " + std::to_string(beforeFirstBranch_) +
                  " and its first branch label: it never runs");
    }
    if (what.Kind == engine::LineKind::kAssignment) {
      Assignment();
      return;
    }
    StatementLine(what, labelLine || branchLine);
  }

  // A line inside an open CASE holding a colon outside quotes: its value is compared with the
  // selector of the outer CASE.
  bool BranchLabel(const CountedString& t) {
    RunState& s = *state_;
    CountedString cut = CutAtSemicolon(t);
    if (cut.Empty() || !HasColonOutsideQuotes(cut)) return false;
    CountedString value;
    int i = 0;
    while (i < cut.Length() && IsBlank(cut[i])) ++i;
    // Blanks before the value are skipped but those before the colon are kept: "1 :" gives "1 "
    // with its blank, which is what the number test then sees.
    for (; i < cut.Length() && cut[i] != ':'; ++i) value.Append(cut[i]);
    const uint32_t n = current_->Number;
    // When the CASE names no declared variable, none of the three kinds is set and the label is
    // not judged, as the CASE line already has its error.
    if (selectorString_ && !IsQuotedLiteral(value) && !FindStringVar(s, value)) {
      Error(
          n, msg::kUndefinedVariable,
          "the branch label " + Quoted(value) + " is neither a quoted text nor a STRING variable; the run stops here");
    } else if ((selectorWord_ || selectorInt_) && !ReadNumber(value)) {
      Error(
          n, msg::kBadNumber,
          "the branch label " + Quoted(value) + " is no number (a blank before the colon counts); the run stops here");
    }
    return true;
  }

  void Open(BlockKind kind) { blocks_.push_back({kind, current_->Number}); }
  int Depth(BlockKind kind) const {
    return static_cast<int>(
        std::count_if(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.Kind == kind; }));
  }
  // Closes the innermost block of `kind`, as the run's counters do, and says when blocks of
  // other kinds opened inside it are still open.
  void Close(BlockKind kind, const char* word) {
    static const char* const kHeads[] = {"FOR", "IF", "CASE"};
    for (size_t k = blocks_.size(); k-- > 0;) {
      if (blocks_[k].Kind != kind) continue;
      if (k + 1 < blocks_.size()) {
        const Block& inner = blocks_.back();
        Warn(current_->Number, std::string(word) + " closes the " + kHeads[static_cast<int>(kind)] + " of line " +
                                   std::to_string(blocks_[k].Line) + " while the " +
                                   kHeads[static_cast<int>(inner.Kind)] + " of line " + std::to_string(inner.Line) +
                                   " inside it is still open");
      }
      blocks_.erase(blocks_.begin() + static_cast<long>(k));
      return;
    }
  }

  void ForLine(const std::vector<CountedString>& w) {
    RunState& s = *state_;
    const uint32_t n = current_->Number;
    CountedString start;
    size_t stop = 0;
    // The words before TO are joined without blanks: "FOR I = 1 TO 10" gives "I=1", which
    // SplitAssignment then divides. Word 0 is FOR itself, so 0 is free to mean that no TO or
    // DOWNTO was found.
    for (size_t k = 1; k < w.size(); ++k) {
      if (w[k] == "TO" || w[k] == "DOWNTO") {
        stop = k;
        break;
      }
      start.Append(w[k]);
    }
    if (stop == 0) {
      bool lower = std::any_of(w.begin() + 1, w.end(), [](const CountedString& x) {
        CountedString u = UpperCase(x);
        return u == "TO" || u == "DOWNTO";
      });
      // Returning without Open matches the run, which opens no loop here. The FOREND that follows
      // is then matched with an outer loop or reported as having none.
      Warn(n, std::string("FOR without a TO or DOWNTO word") +
                  (lower ? " (TO and DOWNTO are upper case)" : " (each stands as a word of its own)") +
                  ": no loop is opened, and its FOREND counts another loop");
      return;
    }
    Open(BlockKind::kFor);
    // Depth already includes the loop opened just above.
    if (Depth(BlockKind::kFor) > kMaxForDepth) {
      Warn(n, "a twelfth loop inside eleven open ones ends the run here, without a message");
    }
    SplitAssignment(s, start);
    const CountedString name = UpperCase(StripBlanks(s.LeftPart));
    const CountedString startText = s.RightPart;
    if (!FindWordVar(s, name)) {
      Error(n, msg::kUndefinedVariable, "the loop variable " + Quoted(name) + " is no WORD variable; the run goes on");
    }
    if (!ReadNumber(startText)) {
      Warn(n, "the start " + Quoted(startText) + " is no number: the loop starts at 0 (a variable is not read here)");
    }
    // Just the one word after TO or DOWNTO is the limit. If nothing follows, an empty text is
    // judged instead of reading past the last word.
    const CountedString limit = stop + 1 < w.size() ? w[stop + 1] : CountedString();
    if (!FindWordVar(s, UpperCase(StripBlanks(limit))) && !ReadNumber(limit)) {
      Warn(n, "the limit " + Quoted(limit) + " is neither a WORD variable nor a number: it counts as 0");
    }
  }

  void IfLine(const std::vector<CountedString>& w) {
    RunState& s = *state_;
    const uint32_t n = current_->Number;
    CountedString condition;
    bool hasThen = false, lowerThen = false;
    // The words up to an exact THEN are joined without blanks, so "IF N = 3 THEN" gives "N=3". A
    // word such as "then" does not stop the loop and becomes part of the condition.
    for (size_t k = 1; k < w.size(); ++k) {
      if (w[k] == "THEN") {
        hasThen = true;
        break;
      }
      if (UpperCase(w[k]) == "THEN") lowerThen = true;
      condition.Append(w[k]);
    }
    const CountedString op = SplitCondition(s, condition);
    // Without an operator no block is opened, just as in the run, so a later ENDIF counts for
    // another IF. A missing THEN, in contrast, is reported and the block still opens.
    if (op.Empty()) {
      Error(n, msg::kConditionError,
            "the IF has no comparison (=, <>, <, <=, >, >=): no IF block opens; the run goes on");
      return;
    }
    if (!hasThen) {
      Error(n, msg::kNoThen,
            std::string(lowerThen ? "THEN must be upper case" : "THEN must stand as a word of its own") +
                "; the IF works as with THEN and the run goes on");
    }
    Open(BlockKind::kIf);
    const CountedString left = s.LeftPart;
    const CountedString right = s.RightPart;
    if (FindStringVar(s, left)) {
      if (!(op == "=" || op == "<>")) {
        Error(n, msg::kConditionError,
              "a STRING compares only with = and <>: the IF's first branch runs; the run goes on");
      } else if (!FindStringVar(s, right) && !HasQuote(right)) {
        Warn(n, "the right side " + Quoted(right) +
                    " is neither a STRING variable nor quoted: it compares with empty text");
      }
      return;
    }
    const bool isWord = FindWordVar(s, left);
    if (isWord || FindIntVar(s, left)) {
      // The right side must be a variable of the same kind as the left, or a number. An INT
      // variable compared with a WORD one is not read, and the comparison is with 0.
      const bool sameKind = isWord ? FindWordVar(s, right) : FindIntVar(s, right);
      if (!sameKind && !ReadNumber(right)) {
        Warn(n, "the right side " + Quoted(right) + " is neither a " + (isWord ? "WORD" : "INT") +
                    " variable nor a number: it compares with 0");
      }
      return;
    }
    std::string text = "the left side " + Quoted(left) + " names no variable: the condition always holds";
    // Tried in upper case merely to explain the failure; the name as written stays unknown to the
    // IF.
    const CountedString upper = UpperCase(left);
    if (FindStringVar(s, upper) || FindWordVar(s, upper) || FindIntVar(s, upper)) {
      text += " (an IF finds a name only as declared, in upper case)";
    }
    Warn(n, text);
  }

  void CaseLine(const std::vector<CountedString>& w) {
    RunState& s = *state_;
    const CountedString name = w.size() >= 2 ? UpperCase(w[1]) : CountedString();
    const bool isString = FindStringVar(s, name), isWord = FindWordVar(s, name), isInt = FindIntVar(s, name);
    if (!isString && !isWord && !isInt) {
      // Reported, but the block is opened all the same. Otherwise its CASEEND would draw a second
      // error with the same cause.
      Error(current_->Number, msg::kSyntaxError,
            "CASE on " + Quoted(name) + ", which is no declared variable; the run stops here");
    }
    // Only the outermost CASE sets the selector kinds. An inner one leaves them alone, so its
    // branch labels are judged by the outer selector, as BranchLabel describes.
    if (!caseOpen_) {
      caseOpen_ = true;
      selectorString_ = isString;
      selectorWord_ = isWord;
      selectorInt_ = isInt;
    }
    Open(BlockKind::kCase);
    beforeFirstBranch_ = current_->Number;
  }

  void GotoLine(const std::vector<CountedString>& w) {
    RunState& s = *state_;
    const uint32_t n = current_->Number;
    if (w.size() != 2) {
      Error(n, msg::kSyntaxError,
            "GOTO takes exactly one label (a comment after it counts as more words); the run stops here");
      return;
    }
    // Looked up exactly as written, since the table holds upper-case names. The second lookup, in
    // upper case, just decides whether to add the hint.
    if (!FindLabel(s, w[1])) {
      std::string text = Quoted(w[1]) + " is no declared label";
      if (FindLabel(s, UpperCase(w[1])))
        text += " (labels are stored in upper case: GOTO " + Utf8(UpperCase(w[1]).View()) + ")";
      Error(n, msg::kUndefinedLabel, text + "; the run goes on");
      return;
    }
    // Only jumps that resolve are noted, so a GOTO with a misspelt name does not make the intended
    // label count as used.
    jumped_.insert(w[1].Str());
  }

  void Assignment() {
    RunState& s = *state_;
    const CountedString& t = current_->Text;
    const uint32_t n = current_->Number;
    SplitAssignment(s, t);
    // Both sides are copied at once: the lookups and the argument checks below work on the same
    // state and may split again.
    const CountedString left = s.LeftPart;
    const CountedString value = s.RightPart;
    const CountedString name = UpperCase(StripBlanks(left));
    const CountedString word = LeadingWord(value);
    const engine::Keyword* keyword = engine::FindKeyword(word);
    if (FindStringVar(s, name)) {
      // A value word into a STRING variable has its arguments checked only if it delivers text.
      // Otherwise the assignment has no effect, and there is nothing to check in them.
      if (keyword != nullptr && keyword->ValueWord) {
        if (keyword->StringValue != nullptr) Arguments(word, ParenText(value));
        else
          Warn(n, Utf8(word.View()) + " delivers no text: the assignment does nothing, and " + Quoted(name) +
                      " keeps its value");
        return;
      }
      if (HasConcatenation(value)) {
        StringExpression(value);
      } else if (!FindStringVar(s, UpperCase(StripBlanks(value))) && !HasQuote(value)) {
        Warn(n, BareText(value, Quoted(name) + " gets empty text"));
      }
      return;
    }
    const bool isWord = FindWordVar(s, name);
    const bool isInt = !isWord && FindIntVar(s, name);
    if (!isWord && !isInt) {
      std::string text;
      // The blank-and-semicolon case comes first because it names the real cause. Called merely
      // undeclared, the comment text would look like a variable that needs declaring.
      if (StartsWithBlanksThenSemicolon(t))
        text = "only a ; in the first column starts a comment, so this line is an assignment to " + Quoted(name);
      else if (lowerControl_) text = "the line is read as an assignment to " + Quoted(name);
      else text = Quoted(name) + " is not declared";
      Error(n, msg::kUndefinedVariable, text + "; the run goes on");
      return;
    }
    if (keyword != nullptr && keyword->NumberValue != nullptr) {
      // The arguments are checked for an INT target too, before the warning that the value is not
      // stored, since they can stop the run either way.
      Arguments(word, ParenText(t));
      if (isInt) Warn(n, "the value of " + Utf8(word.View()) + " is never stored into an INT variable");
      return;
    }
    if (ReadNumber(value)) return;
    if (isInt) {
      Warn(n, "an INT variable takes only a number (no variable, no expression): nothing is stored");
      return;
    }
    if (keyword != nullptr && keyword->StringValue != nullptr) {
      Error(n, msg::kSyntaxError,
            Utf8(word.View()) + " delivers a text: store it into a STRING variable; the run stops here");
      return;
    }
    // The value is not needed here. Number is called for the error it reports when an operand is
    // no number and no WORD variable.
    Number(value);
  }

  // A numeric text: its value when it is made of numbers alone; nothing when it involves a
  // variable, or when it stops the run (reported here: an operand that is no number and no
  // WORD variable).
  std::optional<uint16_t> Number(const CountedString& text) {
    RunState& s = *state_;
    std::optional<uint16_t> value = ReadNumber(text);
    // A lone WORD variable leaves here with no value, which tells the caller that the range cannot
    // be checked.
    if (value || FindWordVar(s, StripBlanks(text))) return value;
    try {
      // Worked twice, with every WORD variable 0 and then 1: the same result both times means
      // the chain is made of numbers alone.
      for (int k = 0; k < s.WordVarCount; ++k) s.WordVars.Values[k] = 0;
      // "2+3" gives 5 in both rounds, so 5 is its value and the range check can use it. "N+1"
      // gives 1 and then 2, so no value is returned. Overwriting the variables does no harm,
      // because the checker does not follow what a script stores in them.
      const uint16_t a = EvalNumber(s, text);
      for (int k = 0; k < s.WordVarCount; ++k) s.WordVars.Values[k] = 1;
      const uint16_t b = EvalNumber(s, text);
      if (a == b) value = a;
    } catch (const run::ProgramEnd&) {
      // The refused evaluation may have written its message to the captured console. It is
      // dropped, since the finding below takes its place.
      console_.Text.clear();
      Error(current_->Number, msg::kSyntaxError, BadOperand(text) + "; the run stops here");
    }
    return value;
  }

  void Range(const CountedString& text, uint16_t value, const ArgForm& form) {
    // Both bounds are inside the range. With bounds 0-79, the text 40*2 is reported as "'40*2' is
    // 80, which lies outside 0-79", and a plain 80 as "80 lies outside 0-79".
    if (value >= form.Low && value <= form.High) return;
    const std::string number = std::to_string(value);
    const std::string what = StripBlanks(text) == number ? number : Quoted(text) + " is " + number + ", which";
    Error(
        current_->Number, std::string(form.Subject) + std::string(msg::kRangeErrorTail),
        what + " lies outside " + std::to_string(form.Low) + "-" + std::to_string(form.High) + "; the run stops here");
  }

  // Why a numeric text stops the run: its first operand that is no number and no WORD variable.
  std::string BadOperand(const CountedString& text) {
    RunState& s = *state_;
    CountedString operand;
    // Returns an empty text for a good operand, so the callers below take the first that is not
    // empty, from left to right.
    auto judge = [&](const CountedString& raw) -> std::string {
      const CountedString o = StripBlanks(raw);
      if (ReadNumber(o) || FindWordVar(s, o)) return {};
      if (o.Empty()) return "an operator has no number on one side (a sign belongs only to a lone number)";
      std::string why = Quoted(o) + " is neither a number nor a WORD variable";
      if (FindStringVar(s, o) || FindIntVar(s, o)) why += " (STRING and INT variables are no numbers here)";
      else if (FindWordVar(s, UpperCase(o))) why += " (WORD names are upper case here)";
      return why;
    };
    for (int i = 0; i < text.Length(); ++i) {
      const uint8_t c = text[i];
      // Splits at each operator. "N+-3" has the operands "N", "" and "3", and the empty one in the
      // middle brings the remark that a sign belongs only to a lone number.
      if (c == '+' || c == '-' || c == '*') {
        if (std::string why = judge(operand); !why.empty()) return why;
        operand.Clear();
      } else {
        operand.Append(c);
      }
    }
    std::string why = judge(operand);
    // If each operand is good on its own and the evaluator still refused the text, a general
    // reason is given instead of an empty one.
    return why.empty() ? Quoted(text) + " is no number and no numeric expression" : why;
  }

  // The operands of a string expression, split at every "+" as the evaluator splits them.
  void StringExpression(const CountedString& text) {
    RunState& s = *state_;
    CountedString operand;
    std::vector<CountedString> operands;
    // The split takes no notice of quotes: 'a+b' in an expression falls into the pieces 'a and b',
    // each with one quote.
    for (int i = 0; i < text.Length(); ++i) {
      if (text[i] == '+') {
        operands.push_back(operand);
        operand.Clear();
      } else {
        operand.Append(text[i]);
      }
    }
    operands.push_back(operand);
    for (const CountedString& o : operands) {
      // Looked up with its blanks and letter case as they stand. The squeezed form further down
      // serves for the hint alone.
      if (FindStringVar(s, o)) continue;
      if (HasQuote(o)) {
        // An odd number of quotes shows that a literal was split. One warning covers the whole
        // text, and the check ends there because the other pieces would only repeat it.
        if (std::count(o.View().begin(), o.View().end(), '\'') % 2 != 0) {
          Warn(current_->Number,
               "a + inside quotes splits the text " + Quoted(text) + " in an expression: write it as two literals");
          return;
        }
        continue;
      }
      std::string why = Quoted(o) + " in the expression names no STRING variable: it adds nothing";
      const CountedString squeezed = UpperCase(StripBlanks(o));
      if (FindStringVar(s, squeezed)) why += " (names stand as declared, upper case, with no blanks around +)";
      else if (o.View().find_first_of(":\\") != std::string_view::npos) why += " (texts need quotes)";
      Warn(current_->Number, why);
    }
  }

  // What a bare word as a text gives, and why.
  std::string BareText(const CountedString& text, const std::string& result) {
    // The reasons are tried from the most specific to the general one. The case of the blank in
    // front arises from Argument, which looks the name up with its blanks; Assignment strips them
    // first and does not come here for a declared STRING variable.
    RunState& s = *state_;
    const CountedString squeezed = UpperCase(StripBlanks(text));
    if (text.Empty()) return "the text is empty: " + result;
    if (FindStringVar(s, squeezed)) return "a blank in front of the variable name hides it: " + result;
    if (FindWordVar(s, squeezed) || FindIntVar(s, squeezed))
      return Quoted(text) + " is a number variable, no text: " + result;
    if (text.View().find_first_of(":\\") != std::string_view::npos)
      return Quoted(text) + " needs quotes (a : or \\ outside quotes): " + result;
    return Quoted(text) + " is neither a STRING variable nor quoted: " + result;
  }

  void Arguments(const CountedString& word, const CountedString& paren) {
    RunState& s = *state_;
    const uint32_t n = current_->Number;
    // A word without a known form is left unchecked instead of being reported.
    const StatementForm* found = FormOf(word.View());
    if (found == nullptr) return;
    const StatementForm& form = *found;
    if (form.Min < 0) return;  // CLS, HALT, GETDOSLINE: the rest of the line is not read
    const int count = SplitArgs(s, paren);
    if (count < form.Min || count > form.Max) {
      std::string takes = form.Min == form.Max       ? std::to_string(form.Min)
                          : form.Max == form.Min + 1 ? std::to_string(form.Min) + " or " + std::to_string(form.Max)
                                                     : std::to_string(form.Min) + " to " + std::to_string(form.Max);
      std::string text = std::string(form.Word) + " takes " + takes + " argument" + (form.Max == 1 ? "" : "s") +
                         ", not " + std::to_string(count);
      if (current_->Text.View().find('(') == std::string_view::npos) text += " (the arguments go in parentheses)";
      Error(n, msg::kSyntaxError, text + "; the run stops here");
      return;
    }
    // Copied because checking one argument may split texts again and overwrite the slots of the
    // next.
    const std::vector<CountedString> args(s.ArgSlots.begin() + 1, s.ArgSlots.begin() + 1 + count);
    // Arguments beyond the listed forms share the last one: with two forms listed, the third
    // argument also uses Args[1]. This needs at least one listed form wherever arguments are
    // allowed.
    auto formOf = [&](int k) -> const ArgForm& { return form.Args[std::min<size_t>(k, form.Args.size() - 1)]; };
    // In the statements' own order: every number is worked, then the ranges are checked, then
    // the texts are read.
    std::vector<std::optional<uint16_t>> values(count);
    for (int k = 0; k < count; ++k) {
      if (formOf(k).Kind == Arg::kNumber) values[k] = Number(args[k]);
    }
    for (int k = 0; k < count; ++k) {
      // Arguments that depend on a variable or could not be worked have no value and are passed
      // over. The loops go on after an error, so each argument out of range gets its own finding.
      if (formOf(k).Kind == Arg::kNumber && values[k]) Range(args[k], *values[k], formOf(k));
    }
    for (int k = 0; k < count; ++k) {
      if (formOf(k).Kind != Arg::kNumber) Argument(form, formOf(k), args[k], k + 1);
    }
  }

  // Checks one argument that is not a plain number, by the rule of its kind. `position` counts
  // from 1 and serves for the wording only.
  void Argument(const StatementForm& form, const ArgForm& a, const CountedString& arg, int position) {
    RunState& s = *state_;
    const uint32_t n = current_->Number;
    const CountedString upper = UpperCase(arg);
    const std::string which = std::string(form.Word) + "'s argument " + std::to_string(position);
    switch (a.Kind) {
      case Arg::kNumber: return;  // worked by Arguments
      case Arg::kText:
        if (FindStringVar(s, upper)) return;
        if (HasConcatenation(arg)) StringExpression(arg);
        else if (!HasQuote(arg)) Warn(n, BareText(arg, which + " is empty text"));
        return;
      case Arg::kShown:
      case Arg::kInitial: {
        // The statements' own reading decides what stops the run.
        bool refused = false;
        // The run's own reader is called and its refusal caught, so that the check cannot drift
        // from what the run accepts. An initial text refuses number variables where a shown one
        // prints them, hence the two modes.
        try {
          StrictText(s, arg, a.Kind == Arg::kShown ? NumberVariables::kShown : NumberVariables::kRefused);
        } catch (const run::ProgramEnd&) {
          console_.Text.clear();
          refused = true;
        }
        if (!refused) {
          // An accepted expression may still hold operands that name nothing and silently add
          // nothing, so its parts are looked at as well.
          if (HasConcatenation(arg)) StringExpression(arg);
          return;
        }
        std::string why = HasQuote(arg)
                              ? Quoted(arg) + " is no literal of exactly two quotes"
                              : BareText(arg, a.Kind == Arg::kShown ? std::string(form.Word) + " cannot show it"
                                                                    : "INPUT takes no such initial text");
        // Replaces the reason chosen above, which would say no more than that the name is a number
        // variable.
        if (a.Kind == Arg::kInitial && (FindWordVar(s, upper) || FindIntVar(s, upper)))
          why = "INPUT's initial text cannot be a number variable";
        Error(n, msg::kSyntaxError, why + "; the run stops here");
        return;
      }
      case Arg::kTicks:
        if (!FindWordVar(s, upper) && !ReadNumber(arg)) {
          Warn(n, Quoted(arg) + " is neither a number nor a WORD variable: PAUSE counts it as 0 and waits for a key");
        }
        return;
      case Arg::kVariable:
        if (!FindWordVar(s, upper) && !FindIntVar(s, upper)) {
          Error(n, msg::kSyntaxError, Quoted(arg) + " is no WORD or INT variable; the run stops here");
        }
        return;
      case Arg::kStep:
        if (!ReadNumber(upper)) {
          Error(n, msg::kSyntaxError,
                "the step " + Quoted(arg) + " is no number (no variable, no expression); the run stops here");
        }
        return;
    }
  }

  // A control word's line (`w` its words), or a block end's by the rules the run applies to
  // every such line.
  void BlockLine(engine::BlockWord word, const std::vector<CountedString>& w) {
    const uint32_t n = current_->Number;
    switch (word) {
      case engine::BlockWord::kFor: ForLine(w); return;
      case engine::BlockWord::kIf: IfLine(w); return;
      case engine::BlockWord::kCase: CaseLine(w); return;
      case engine::BlockWord::kGoto: GotoLine(w); return;
      case engine::BlockWord::kForEnd:
        if (Depth(BlockKind::kFor) == 0) Error(n, msg::kLoopError, "FOREND without FOR; the run goes on");
        else Close(BlockKind::kFor, "FOREND");
        return;
      case engine::BlockWord::kEndIf:
        if (Depth(BlockKind::kIf) == 0) Error(n, msg::kBranchError, "ENDIF without IF; the run goes on");
        else Close(BlockKind::kIf, "ENDIF");
        return;
      case engine::BlockWord::kEndElse:
        // ENDELSE leaves the list of open blocks as it is, so the IF remains open until its ENDIF.
        if (Depth(BlockKind::kIf) == 0) Warn(n, "ENDELSE without IF: the lines after it are skipped");
        return;
      case engine::BlockWord::kCaseEnd:
        // caseOpen_ is true exactly while blocks_ holds a CASE, since CaseLine sets both and the
        // last CASEEND clears both. Close therefore finds a block to remove.
        if (!caseOpen_) {
          Error(n, msg::kBranchError, "CASEEND without CASE; the run stops here");
          return;
        }
        Close(BlockKind::kCase, "CASEEND");
        beforeFirstBranch_ = 0;
        // With the outermost CASE closed, the selector kinds are forgotten and the next CASE sets
        // its own.
        if (Depth(BlockKind::kCase) == 0) caseOpen_ = selectorString_ = selectorWord_ = selectorInt_ = false;
        return;
    }
  }

  // Handles what is neither control word nor assignment. A statement has its arguments checked, a
  // block end goes on to BlockLine without words, and the rest of the method explains why a line
  // does nothing.
  void StatementLine(const engine::LineClass& what, bool labelLine) {
    const CountedString& t = current_->Text;
    const uint32_t n = current_->Number;
    const CountedString word = LeadingWord(t);
    switch (what.Kind) {
      case engine::LineKind::kStatement: Arguments(word, ParenText(t)); return;
      case engine::LineKind::kBlockEnd: BlockLine(what.Block(), {}); return;
      case engine::LineKind::kControl:
      case engine::LineKind::kAssignment: return;  // told apart by BodyLine
      case engine::LineKind::kNoStatement: break;
    }
    // A line holding just a label has no statement to report, and a lower-case control word was
    // reported in BodyLine.
    if (labelLine || lowerControl_) return;
    if (what.Word != nullptr) {
      Warn(n, Utf8(word.View()) + " gives a value only in an assignment (S = " + Utf8(word.View()) +
                  "(...)): alone on a line it does nothing");
      return;
    }
    if (StartsWithBlanksThenSemicolon(t)) {
      Warn(n, "only a ; in the first column starts a comment: this line is read as a statement, and does nothing");
      return;
    }
    std::string text = "unknown statement word " + Quoted(word) + ": the line does nothing";
    // Without a tab, find gives npos and substr takes the whole word. With one, the remark about
    // the tab is preferred to a suggestion, as the word in front of it may well be right.
    const size_t tab = word.View().find('\t');
    const std::string nearest = NearestWord(word.View().substr(0, tab));
    if (tab != std::string_view::npos) text += " (a tab before the ( belongs to the word)";
    else if (!nearest.empty()) text += " (did you mean " + nearest + "?)";
    Warn(n, text);
  }

  void CheckLabels() {
    RunState& s = *state_;
    std::set<std::string> reported;
    for (const auto& [name, line] : labelDeclarations_) {
      // A name declared more than once is handled at its first declaration. One that is not in the
      // table is passed over.
      if (!reported.insert(name.Str()).second || !FindLabel(s, name)) continue;
      // FindLabel leaves the index of its hit in FoundLabel, so the value must be read before
      // another lookup. It is the line the label stands on, with 0 for none.
      const uint16_t at = s.Labels.Values[s.FoundLabel];
      if (at == 0) {
        Warn(line, "the label " + Quoted(name) + " is declared but stands on no line (write " + Utf8(name.View()) +
                       ": on the line to jump to)");
      } else if (!jumped_.count(name.Str())) {
        // This warning goes to the label's own line in the body, whereas the one about a missing
        // line goes to the declaration.
        Warn(at, "the label " + Quoted(name) + " is never jumped to");
      }
    }
  }

  std::string path_;
  CapturingConsole console_;
  host::PosixDisk disk_{host::DriveFolders{}};  // the script's host path only: no drive is mapped
  std::unique_ptr<RunState> state_;
  std::vector<Line> lines_;
  std::vector<Finding> findings_;
  bool tablesComplete_ = true;
  uint32_t beginIndex_ = 0;  // number of the BEGIN line the statement loop starts after
  size_t lastRunLine_ = 0;   // index of the last body line that runs
  // Points into lines_, which must not grow or shrink once the body walk has begun.
  const Line* current_ = nullptr;
  std::vector<std::pair<CountedString, uint32_t>> labelDeclarations_;
  std::set<std::string> jumped_;
  // The open blocks, outermost first. An end may remove one from the middle.
  std::vector<Block> blocks_;
  // The kind of the outermost open CASE's selector. All three kinds stay false when its variable
  // is not declared.
  bool caseOpen_ = false, selectorString_ = false, selectorWord_ = false, selectorInt_ = false;
  CountedString labelPassWord_;
  // The label pass's own count of open CASE blocks. It can differ from the number in blocks_,
  // because lower-case words and empty lines affect it.
  int labelPassCases_ = 0;
  bool lowerControl_ = false;
  uint32_t beforeFirstBranch_ = 0;  // the CASE line whose first branch label has not come yet
};

}  // namespace

std::vector<Finding> CheckScript(const std::string& path) { return Checker(path).Run(); }

// Gives one valid sample for each required argument; optional ones are left out. nullopt means an
// unknown word, while an empty list means that nothing is required, which includes the words whose
// Min is negative.
std::optional<std::vector<ArgumentSketch>> ArgumentsOf(std::string_view word) {
  const StatementForm* form = FormOf(word);
  if (form == nullptr) return std::nullopt;
  std::vector<ArgumentSketch> sketches;
  for (int k = 0; k < form->Min; ++k) {
    const ArgForm& a = form->Args[std::min<size_t>(k, form->Args.size() - 1)];
    ArgumentSketch sketch;
    switch (a.Kind) {
      // The lower bound serves as the sample because the range includes it.
      case Arg::kNumber: sketch = {true, a.Low, a.High, std::to_string(a.Low)}; break;
      // N is just a name, so a script built from this sample must declare N as WORD or INT.
      case Arg::kVariable: sketch.Valid = "N"; break;
      case Arg::kStep:
      case Arg::kTicks: sketch.Valid = "1"; break;
      default: sketch.Valid = "'x'"; break;
    }
    sketches.push_back(sketch);
  }
  return sketches;
}

std::string FormatFinding(const std::string& file, const Finding& finding) {
  std::string text = file;
  if (finding.Line != 0) text += ":" + std::to_string(finding.Line);
  text += finding.Error ? ": error: " : ": warning: ";
  return text + finding.Text;
}

// Returns 64 for wrong usage, 1 if a script has an error, or a warning under --strict, and
// otherwise 0. After a "--" the remaining arguments are script names, even those that begin with
// dashes.
int CheckMode(const std::vector<std::string>& args) {
  bool strict = false;
  std::vector<std::string> scripts;
  bool options = true;
  for (const std::string& arg : args) {
    if (options && arg == "--") options = false;
    else if (options && arg == "--strict") strict = true;
    else if (options && arg.rfind("--", 0) == 0) {
      // A misspelt option is no script name: "--strcit" would be reported as a missing script.
      std::fprintf(stderr, "kolu --check: unknown option %s\n", arg.c_str());
      // Emptying the list leads to the usage text and code 64 below, so no script is checked even
      // if good names came before the unknown option.
      scripts.clear();
      break;
    } else scripts.push_back(arg);
  }
  if (scripts.empty()) {
    std::fprintf(stderr, "Usage: kolu --check [--strict] [--] SCRIPT...\n");
    return 64;
  }
  // The flags gather over all the scripts, so one bad script decides the exit code but does not
  // keep the later ones from being checked.
  bool errors = false, warnings = false;
  for (const std::string& script : scripts) {
    for (const Finding& finding : CheckScript(script)) {
      (finding.Error ? errors : warnings) = true;
      // A finding quotes the script, which may come from any floppy: it reaches the terminal
      // as text only.
      const std::string shown = host::Utf8Shown(FormatFinding(script, finding)) + "\n";
      std::fwrite(shown.data(), 1, shown.size(), stdout);
    }
  }
  std::fflush(stdout);
  // The conditional operator binds more loosely than ||, so the whole test before the question
  // mark chooses between 1 and 0.
  return errors || (strict && warnings) ? 1 : 0;
}

}  // namespace kolu::tools
