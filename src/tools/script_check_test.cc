#include "tools/script_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/keywords.h"
#include "engine/statement_loop.h"
#include "host/dos_console.h"
#include "host/text/charset.h"
#include "run/program_end.h"

namespace kolu::tools {
namespace {

namespace fs = std::filesystem;

// Lines 1-5; the body starts at line 6.
const std::string kHead = "VAR\nS,T:STRING\nN:WORD\nI:INT\nBEGIN\n";

// One table case; CheckLine also builds one, with an empty Kind, to reuse the route through the
// temporary file.
struct Row {
  // Shown only when the row fails, through SCOPED_TRACE; it plays no part in the check.
  const char* Kind;
  std::string Script;  // UTF-8; written in Shift-JIS unless `AsUtf8`
  // The whole list in the order reported: an extra, missing or reordered finding fails the row,
  // and an empty list demands silence.
  std::vector<std::string> Findings;
  // Set by the rows whose subject is the encoding itself: their bytes reach the file unconverted,
  // a byte-order mark included.
  bool AsUtf8 = false;
};

// The findings of a script, each as "LINE: error|warning: text".
std::vector<std::string> Check(const Row& row) {
  // The process id keeps test processes that run side by side off each other's file. Within one
  // process the name is always the same, so each call overwrites and then removes it.
  const fs::path path = fs::temp_directory_path() / ("kolu-check-" + std::to_string(getpid()) + ".scr");
  // The stream is a temporary object, so the file is flushed and closed when this statement ends,
  // before CheckScript opens it. Binary mode keeps CR and LF just as the row gives them.
  std::ofstream(path, std::ios::binary) << (row.AsUtf8 ? row.Script : host::Utf8ToSjis(row.Script));
  std::vector<std::string> out;
  for (const Finding& f : CheckScript(path.string())) {
    // With an empty file name the line starts with the colon that would follow the name, as in
    // ":6: warning: ..."; substr(1) drops it, so that rows need not know the temporary path.
    out.push_back(FormatFinding("", f).substr(1));
  }
  fs::remove(path);
  return out;
}

TEST(ScriptCheck, OneRowPerKind) {
  // Long enough to pass the 255-byte cut: 13 bytes up to the opening quote, 250 of text and 2 to
  // close make 265. The cut keeps 242 of the x's and loses the closing quote, hence the second
  // finding of that row.
  const std::string longText(250, 'x');
  const Row rows[] = {
      {"clean", kHead + "PRINT(0,0,7,S)\nS=T+'\\'\nN = N*2+1\nIF S = 'a' THEN\nENDELSE\nENDIF\n", {}},
      {"unknown statement word",
       kHead + "PRITN(0,0,7,'x')\n",
       {"6: warning: unknown statement word 'PRITN': the line does nothing (did you mean PRINT?)"}},
      {"value statement alone",
       kHead + "INPUT(0,0,5,'x')\n",
       {"6: warning: INPUT gives a value only in an assignment (S = INPUT(...)): alone on a line it does nothing"}},
      {"block left open", kHead + "FOR N = 1 TO 3\n", {"6: warning: this FOR is never closed: no FOREND follows it"}},
      {"FOREND without FOR",
       kHead + "FOREND\n",
       {"6: error: ループ関数エラーです(6) (loop error): FOREND without FOR; the run goes on"}},
      {"CASEEND without CASE",
       kHead + "CASEEND\n",
       {"6: error: 分岐関数エラーです(6) (branch error): CASEEND without CASE; the run stops here"}},
      {"ENDELSE without IF", kHead + "ENDELSE\n", {"6: warning: ENDELSE without IF: the lines after it are skipped"}},
      {"blocks crossed",
       kHead + "IF N = 1 THEN\nFOR N = 1 TO 2\nENDIF\nFOREND\n",
       {"8: warning: ENDIF closes the IF of line 6 while the FOR of line 7 inside it is still open"}},
      {"lower-case section word",
       "var\nS:STRING\nBEGIN\n",
       {"1: warning: 'var' is no section word (section words are upper case): no VAR section opens, and the "
        "declarations below it are ignored",
        "2: warning: this line stands before BEGIN and in no section: it is never run"}},
      {"lower-case begin",
       "begin\nCLS\n",
       {"1: warning: 'begin' is no section word (section words are upper case): the statement loop never starts, "
        "and nothing runs",
        "2: warning: this line stands before BEGIN and in no section: it is never run"}},
      {"END before more lines",
       kHead + "END\nCLS\n",
       {"6: warning: END does not end the run: the lines after it run too"}},
      {"END at the end", kHead + "CLS\nEND\n;done\n", {}},
      {"lower-case control word",
       kHead + "if N = 1 then\n",
       {"6: warning: 'if' in lower case is no control word: FOR, IF, GOTO and CASE are upper case",
        "6: error: 定義されていない変数です(6) (undefined variable): the line is read as an assignment to 'IFN'; "
        "the run goes on"}},
      {"lower-case TO",
       kHead + "FOR N = 1 to 3\nFOREND\n",
       {"6: warning: FOR without a TO or DOWNTO word (TO and DOWNTO are upper case): no loop is opened, and its "
        "FOREND counts another loop",
        "7: error: ループ関数エラーです(7) (loop error): FOREND without FOR; the run goes on"}},
      {"undeclared assignment target",
       kHead + "X = 1\n",
       {"6: error: 定義されていない変数です(6) (undefined variable): 'X' is not declared; the run goes on"}},
      {"indented comment with =",
       kHead + "  ; N = 1\n",
       {"6: error: 定義されていない変数です(6) (undefined variable): only a ; in the first column starts a comment, "
        "so this line is an assignment to ';N'; the run goes on"}},
      {"undeclared in a string expression",
       kHead + "S=T+U\n",
       {"6: warning: 'U' in the expression names no STRING variable: it adds nothing"}},
      {"undeclared in a number",
       kHead + "N = N+M\n",
       {"6: error: 構文エラーです(6) (syntax error): 'M' is neither a number nor a WORD variable; the run stops here"}},
      {"undeclared in a condition",
       kHead + "IF M = 1 THEN\nENDIF\n",
       {"6: warning: the left side 'M' names no variable: the condition always holds"}},
      {"undeclared in an argument",
       kHead + "COPY(SRC,T)\n",
       {"6: warning: 'SRC' is neither a STRING variable nor quoted: COPY's argument 1 is empty text"}},
      {"blank before a name",
       kHead + "PRINT(0,0,7, S)\n",
       {"6: error: 構文エラーです(6) (syntax error): a blank in front of the variable name hides it: PRINT cannot "
        "show it; the run stops here"}},
      {"declares nothing",
       "VAR\nI:WROD\nN:WORD;count\nBEGIN\n",
       {"2: warning: this declaration declares nothing: the type 'WROD' is none of STRING, WORD and INT",
        "3: warning: this declaration declares nothing: the type 'WORD;COUNT' is none of STRING, WORD and INT (a "
        "comment after the type is part of it)"}},
      {"label on no line",
       "LABEL\nNOWHERE\nBEGIN\n",
       {"2: warning: the label 'NOWHERE' is declared but stands on no line (write NOWHERE: on the line to jump to)"}},
      {"label never jumped to", "LABEL\nDONE\nBEGIN\nDONE:\n", {"4: warning: the label 'DONE' is never jumped to"}},
      {"empty LABEL section",
       "LABEL\nBEGIN\nCLS\n",
       {"2: warning: the LABEL section above is empty, so it stays open: the lines after BEGIN up to the next "
        "section word are taken as label names",
        "3: warning: the label 'CLS' is declared but stands on no line (write CLS: on the line to jump to)"}},
      {"undeclared label in GOTO",
       "LABEL\nLOOP\nBEGIN\nLOOP:\nGOTO loop\n",
       {"4: warning: the label 'LOOP' is never jumped to",
        "5: error: 定義されていないラベルです(5) (undefined label): 'loop' is no declared label (labels are stored in "
        "upper case: GOTO LOOP); the run goes on"}},
      {"GOTO with a comment",
       "LABEL\nLOOP\nBEGIN\nLOOP:\nGOTO LOOP ;again\n",
       {"4: warning: the label 'LOOP' is never jumped to",
        "5: error: 構文エラーです(5) (syntax error): GOTO takes exactly one label (a comment after it counts as more "
        "words); the run stops here"}},
      {"wrong argument count",
       kHead + "PRINT(0,0,7)\nCOLOR 3\n",
       {"6: error: 構文エラーです(6) (syntax error): PRINT takes 4 arguments, not 3; the run stops here",
        "7: error: 構文エラーです(7) (syntax error): COLOR takes 1 argument, not 0 (the arguments go in parentheses); "
        "the run stops here"}},
      {"number out of range",
       kHead + "BOX(0,0,1,10,7)\nLOCATE(-1,2+60)\n",
       {"6: error: 高さ が範囲外です(6) (height out of range): 1 lies outside 2-40; the run stops here",
        "7: error: X が範囲外です(7) (X out of range): '-1' is 65535, which lies outside 0-80; the run stops here",
        "7: error: Y が範囲外です(7) (Y out of range): '2+60' is 62, which lies outside 0-50; the run stops here"}},
      {"in the run's order: numbers, ranges, texts",
       kHead + "PRINT(81,Q,7,abc)\n",
       {"6: error: 構文エラーです(6) (syntax error): 'Q' is neither a number nor a WORD variable; the run stops here",
        "6: error: X が範囲外です(6) (X out of range): 81 lies outside 0-80; the run stops here",
        "6: error: 構文エラーです(6) (syntax error): 'abc' is neither a STRING variable nor quoted: PRINT cannot show "
        "it; the run stops here"}},
      {"text that needs quotes",
       kHead + "MKDIR(C\\APP)\n",
       {"6: warning: 'C\\APP' needs quotes (a : or \\ outside quotes): MKDIR's argument 1 is empty text"}},
      {"colon outside quotes",
       kHead + "COPY(A:\\X,'C:\\')\n",
       {"6: error: 定義されていないラベルです(6) (undefined label): a colon outside quotes makes this a label line, "
        "and 'COPY(A' is no declared label (put a text with a colon in quotes, 'A:\\X'); the run stops here"}},
      {"branch label not a number",
       kHead + "CASE N\n2 :\nCASEEND\n",
       {"7: error: 数値が正しくありません(7) (the number is not valid): the branch label '2 ' is no number (a blank "
        "before the colon counts); the run stops here"}},
      {"before the first branch label",
       kHead + "CASE N\nCLS\n1:\nCLS\nCASEEND\n",
       {"7: warning: this line stands between the CASE of line 6 and its first branch label: it never runs"}},
      {"duplicate declaration",
       "VAR\nS:STRING\ns:STRING\nBEGIN\n",
       {"3: error: STRING 変数名が重複しています (3) (STRING variable declared twice): declared again on this line; "
        "the run stops here"}},
      {"line cut at 255 bytes",
       kHead + "PRINT(0,0,7,'" + longText + "')\n",
       {"6: warning: the line is 265 bytes long: only its first 255 are read, the rest is dropped",
        "6: error: 構文エラーです(6) (syntax error): ''" + std::string(79, 'x') +
            "' is no literal of exactly two quotes; the run stops here"}},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "BEGIN\n",
       {"1: warning: the script begins with a UTF-8 byte-order mark, which is part of its first line (save it as "
        "Shift-JIS without one)",
        "1: warning: this line stands before BEGIN and in no section: it is never run",
        "1: warning: no line is exactly BEGIN: the run executes nothing"},
       true},
      {"UTF-8 script",
       kHead + "PRINT(0,0,7,'インストール')\n",
       {"6: warning: the script is UTF-8, not Shift-JIS: its Japanese text shows garbled (convert it: iconv -f UTF-8 "
        "-t CP932)"},
       true},
  };
  for (const Row& row : rows) {
    // Every row shares the one EXPECT below, so the trace is what tells which row failed; the rows
    // after it still run.
    SCOPED_TRACE(row.Kind);
    EXPECT_EQ(Check(row), row.Findings);
  }
}

TEST(ScriptCheck, ReadsLineEndsAsTheRunDoes) {
  // A lone LF in a file that holds a CR is part of the line: the two assignments are one.
  Row crlf{"CR LF", "VAR\r\nN:WORD\r\nBEGIN\r\nN = 1\nX = 2\r\n", {}};
  EXPECT_EQ(Check(crlf), std::vector<std::string>{"4: error: 構文エラーです(4) (syntax error): '1^JX=2' is neither "
                                                  "a number nor a WORD variable; the run stops here"});
}

// DOS output of a run, as UTF-8.
class CapturedConsole : public host::DosConsole {
 public:
  // Appends, as a message may arrive in several writes; the bytes stay in the run's Shift-JIS
  // until RunLine converts them.
  void Write(std::string_view bytes) override { text += bytes; }
  std::string text;
};

// What the run says of one body line at line 5 of a script with STRING S and WORD N, up to the
// end of its first message.
std::string RunLine(const std::string& line) {
  CapturedConsole console;
  HostServices services;
  services.Console = &console;
  RunState state(services);
  // The state is filled by hand in place of a VAR section: one name in slot 0 of each table and a
  // count of 1. The names must match those that CheckLine declares.
  state.StringVars.Names[0] = "S";
  state.StringVarCount = 1;
  state.WordVars.Names[0] = "N";
  state.WordVarCount = 1;
  state.LineNumber = 5;
  // An error that stops the run leaves HandleLine as an exception; it is dropped here because only
  // the text already written to the console matters.
  try {
    engine::HandleLine(state, CountedString(line));
  } catch (const run::ProgramEnd&) {
  }
  // Cutting at the first CR is sound before the conversion, as no Shift-JIS character has 0Dh as
  // its second byte. Without a CR find gives npos and the whole text is kept, so a silent line
  // gives an empty string.
  return host::SjisToUtf8(console.text.substr(0, console.text.find('\r')));
}

// What the check says of the same line: its first error's message, or nothing.
std::string CheckLine(const std::string& line) {
  for (const std::string& finding : Check({"", "VAR\nS:STRING\nN:WORD\nBEGIN\n" + line + "\n", {}})) {
    // The prefix is 10 bytes long and passes over warnings and other lines. From "5: error:
    // 構文エラーです(5) (syntax error): ..." this keeps "構文エラーです(5)", which is the part the run prints
    // too.
    if (finding.rfind("5: error: ", 0) == 0) return finding.substr(10, finding.find(" (") - 10);
  }
  return {};
}

// Every keyword the check knows, and every range it holds, agree with the statements: a list one
// argument short and a number just outside its range give the message the run gives; the ends
// of the range give none.
TEST(ScriptCheck, RangesAreTheStatements) {
  for (const engine::Keyword& keyword : engine::Keywords()) {
    const std::string word(keyword.Word);
    SCOPED_TRACE(word);
    const auto args = ArgumentsOf(word);
    // Fails when the engine has a keyword the check does not know. It must be an ASSERT, since
    // args is dereferenced from here on.
    ASSERT_TRUE(args.has_value());
    // Builds a call with `value` as argument `at`, counted from 0, and the sketch's Valid text for
    // the others, so that only one argument can be at fault. An `at` equal to the number of
    // arguments replaces none.
    auto line = [&](size_t at, uint32_t value) {
      std::string list;
      for (size_t k = 0; k < args->size(); ++k) {
        list += (k ? "," : "") + (k == at ? std::to_string(value) : (*args)[k].Valid);
      }
      std::string call = word + "(" + list + ")";
      // A keyword that gives a value does nothing alone on a line, so it is assigned to the
      // variable of its type; otherwise its arguments would go untested.
      if (keyword.StringValue != nullptr) return "S = " + call;
      if (keyword.NumberValue != nullptr) return "N = " + call;
      return call;
    };
    if (!args->empty()) {
      // One argument too few.
      const std::string full = line(args->size(), 0);
      // Cuts at the last comma, so PRINT(0,0,7,'x') becomes PRINT(0,0,7); a call with a single
      // argument has no comma and is cut after the parenthesis, leaving COLOR().
      const std::string shorter =
          full.substr(0, full.rfind(',') == std::string::npos ? full.find('(') + 1 : full.rfind(',')) + ")";
      EXPECT_EQ(CheckLine(full), "");
      EXPECT_EQ(CheckLine(shorter), RunLine(shorter)) << shorter;
      // Two empty strings would also be equal, so the message itself is demanded as well.
      EXPECT_NE(CheckLine(shorter), "");
    }
    for (size_t k = 0; k < args->size(); ++k) {
      const ArgumentSketch& a = (*args)[k];
      if (!a.Number) continue;
      // Counted from 1, as the check numbers arguments in its findings.
      SCOPED_TRACE(k + 1);
      EXPECT_EQ(CheckLine(line(k, a.Low)), "");
      EXPECT_EQ(CheckLine(line(k, a.High)), "");
      // A range that ends at 65535 has no 16-bit number above it to try. For one that ends at 80,
      // the value tried is 81.
      if (a.High < 65535) {
        EXPECT_EQ(CheckLine(line(k, a.High + 1u)), RunLine(line(k, a.High + 1u)));
        EXPECT_NE(CheckLine(line(k, a.High + 1u)), "");
      }
      // With Low at 0 the unsigned subtraction would wrap round to 4294967295 instead of giving a
      // number just below the range.
      if (a.Low > 0) {
        EXPECT_EQ(CheckLine(line(k, a.Low - 1u)), RunLine(line(k, a.Low - 1u)));
      }
    }
  }
}

TEST(ScriptCheck, MissingScriptIsAnError) {
  const std::vector<Finding> findings = CheckScript("/nonexistent/SCRIPT.SCR");
  // Stops the test before findings[0] is read from an empty list.
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_TRUE(findings[0].Error);
}

}  // namespace
}  // namespace kolu::tools
