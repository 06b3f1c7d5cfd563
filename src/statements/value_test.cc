#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/clock.h"
#include "console/keyboard.h"
#include "engine/statement_loop.h"
#include "host/dos_console.h"
#include "host/environment.h"
#include "host/keys/key_script.h"
#include "host/text/charset.h"
#include "run/program_end.h"
#include "statements/statements.h"
#include "test/test_support.h"

namespace kolu::statements {
namespace {

// A run at line 7 of a script with STRING S, T, P (T = abcdef, P = COMSPEC), WORD N = 5,
// M = 2 and INT I = -1, reading the keys of `keys`.
struct ValueRun {
  explicit ValueRun(const std::string& keys = "", std::vector<std::string> environment = {})
      : environment(std::move(environment)), run(keys, Services(this->environment)), state(&run.State()) {
    run.DeclareString("S", "twenty");
    run.DeclareString("T", "abcdef");
    run.DeclareString("P", "COMSPEC");
    run.DeclareWord("N", 5);
    run.DeclareWord("M", 2);
    run.DeclareInt("I", -1);
    state->LineNumber = 7;
  }
  static HostServices Services(host::FixedEnvironment& environment) {
    HostServices services;
    services.Environment = &environment;
    return services;
  }
  // Runs one body line; what the console shows, and "[end]" when the program ended.
  std::string Run(const std::string& line) { return run.Line(line); }
  uint16_t N() const { return state->WordVars.Values[0]; }
  std::string S() const { return state->StringVars.Values[0].Str(); }

  host::FixedEnvironment environment;
  test::TestRun run;
  RunState* state;
};

TEST(ValueStatements, MalformedStatementsEndTheProgram) {
  const std::pair<std::string, std::string> rows[] = {
      {"INC( N)", "構文エラーです(7) [end 65]"},  // a blank before the name hides it
      {"INC(S)", "構文エラーです(7) [end 65]"},   // no STRING variable
      {"INC(X)", "構文エラーです(7) [end 65]"},
      {"INC(N,M)", "構文エラーです(7) [end 65]"},  // the step is a number, no variable
      {"INC(N,10 )", "構文エラーです(7) [end 65]"},
      {"DEC(N,1,2)", "構文エラーです(7) [end 65]"},
      {"DEC", "構文エラーです(7) [end 65]"},
      {"S = CUT(T,0,1)", "開始桁 が範囲外です(7) [end 65]"},
      {"S = CUT(T,256,0)", "開始桁 が範囲外です(7) [end 65]"},  // start is checked first
      {"S = CUT(T,1,0)", "文字数 が範囲外です(7) [end 65]"},
      {"S = CUT(T,1,256)", "文字数 が範囲外です(7) [end 65]"},
      {"S = CUT(T,1)", "構文エラーです(7) [end 65]"},
      {"S = CUT(T,Q,1)", "構文エラーです(7) [end 65]"},  // start does not evaluate
      {"S = ENV()", "構文エラーです(7) [end 65]"},
      {"S = ENV('A','B')", "構文エラーです(7) [end 65]"},
      {"N = LENGTH(S,T)", "構文エラーです(7) [end 65]"},
      {"PAUSE", "構文エラーです(7) [end 65]"},
      {"PAUSE(1,2)", "構文エラーです(7) [end 65]"},
  };
  for (const auto& [line, want] : rows) {
    SCOPED_TRACE(line);
    ValueRun run;
    EXPECT_EQ(run.Run(line), want);
    EXPECT_EQ(run.N(), 5);
    EXPECT_EQ(run.S(), "twenty");
  }
}

TEST(ValueStatements, EnvFollowsTheLookupRules) {
  const std::vector<std::string> block = {
      "PATH=A:\\BIN",
      "COMSPEC=A:\\COMMAND.COM",
      "path=lower",
      "PATH=second",
      "LONGNAME_ABCDEFGHIJKLMNOPQRSTUV=cut",
      host::Utf8ToSjis("ヂ=kana"),  // second byte 61h: no letter
      "BIG=" + std::string(300, 'x'),
  };
  const std::pair<std::string, std::string> rows[] = {
      {"S = ENV('PATH')", "A:\\BIN"},  // the first entry that matches
      {"S = ENV('path')", "A:\\BIN"},  // the name is upper-cased
      {"S = ENV(PATH)", ""},           // no variable PATH: the empty name
      {"S = ENV(P)", "A:\\COMMAND.COM"},
      {"S = ENV(p)", "A:\\COMMAND.COM"},
      {"S = ENV('COM'+'SPEC')", "A:\\COMMAND.COM"},
      {"S = ENV('NOPE')", ""},
      {"S = ENV('LONGNAME_ABCDEFGHIJKLMNOPQRSTUVWXYZ')", "cut"},  // cut to 31 bytes
      {"S = ENV('ヂ')", "kana"},
      {"S = ENV('BIG')", std::string(127, 'x')},  // the target keeps 127 bytes
  };
  for (const auto& [line, want] : rows) {
    SCOPED_TRACE(line);
    ValueRun run("", block);
    EXPECT_EQ(run.Run(host::Utf8ToSjis(line)), "");
    EXPECT_EQ(run.S(), want);
  }
  ValueRun run("", block);
  EXPECT_EQ(EnvStatement(*run.state, CountedString(" ENV('BIG')")).Length(), 255);
}

// What an assignment does with a value that begins with a keyword: a value word is the
// keyword's (and leaves a STRING target as it was when the keyword delivers no text); a number
// keyword runs whatever the target's kind.
TEST(ValueStatements, KeywordsInAssignments) {
  struct Row {
    std::string line, shown, s;
    uint16_t n;
  };
  const Row rows[] = {
      {"S = CLS", "", "twenty", 5},
      {"S = copy('A:X','A:Y')", "", "twenty", 5},
      {"S = LENGTH(T)", "", "twenty", 5},
      {"S = GETDOSLINE", "", "", 5},  // no value word: read as text, and it holds no quotes
      {"N = LENGTH(T)", "", "twenty", 6},
      {"N = length(T)", "", "twenty", 6},
      {"N = GETDOSLINE", "", "twenty", 24},
      {"I = LENGTH(S,T)", "構文エラーです(7) [end 65]", "twenty", 5},
      {"X = LENGTH(S,T)", "構文エラーです(7) [end 65]", "twenty", 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    ValueRun run;
    EXPECT_EQ(run.Run(row.line), row.shown);
    EXPECT_EQ(run.S(), row.s);
    EXPECT_EQ(run.N(), row.n);
  }
}

// PAUSE on the virtual clock: the ticks counted, the key left, the time taken.
struct PauseResult {
  uint32_t Ticks;
  bool KeyLeft;
  int LastKey;
  friend bool operator==(const PauseResult&, const PauseResult&) = default;
};

std::ostream& operator<<(std::ostream& out, const PauseResult& r) {
  return out << r.Ticks << " ticks, key left " << r.KeyLeft << ", LastKey " << r.LastKey;
}

TEST(Pause, WaitsTicksOrForAKey) {
  struct Row {
    std::string Keys, Line;
    PauseResult Want;
  };
  const Row rows[] = {
      {"", "PAUSE(100)", {101, false, 0}},  // n + 1 ticks
      {"", "PAUSE(N)", {6, false, 0}},
      {"", "PAUSE(n)", {6, false, 0}},
      {"", "PAUSE($10)", {17, false, 0}},
      {"wait:50 a", "PAUSE(100)", {50, true, 0}},  // a key ends the wait and stays unread
      {"a", "PAUSE(100)", {0, true, 0}},
      {"RollUp", "PAUSE(10)", {11, false, 0}},  // ROLL UP sends nothing: no key waits
      {"wait:30 q", "PAUSE(0)", {30, false, 'q'}},
      {"Up", "PAUSE(0)", {0, false, 0x0B}},  // the arrows send their console texts
      {"RollUp x", "PAUSE(0)", {0, false, 'x'}},
      {"x", "PAUSE(abc)", {0, false, 'x'}},  // neither a WORD variable nor a number: 0
      {"x", "PAUSE(100 )", {0, false, 'x'}},
      {"x", "PAUSE(I)", {0, false, 'x'}},  // INT variables are not looked up
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Keys + " / " + row.Line);
    ValueRun run(row.Keys);
    EXPECT_EQ(run.Run(row.Line), "");
    EXPECT_FALSE(run.state->Clock.Running);
    PauseResult got{console::TickCount(*run.state), console::KeyWaiting(*run.state), run.state->Keyboard.LastKey};
    EXPECT_EQ(got, row.Want);
  }
}

TEST(Pause, AKeyWaitWithoutKeysEndsTheRunNamingTheLine) {
  ValueRun run("a");
  run.state->ScriptPath = host::DiskPath::Host("INST.SCR");
  EXPECT_EQ(run.Run("PAUSE(0)"), "");
  try {
    engine::HandleLine(*run.state, CountedString("PAUSE(0)"));
    FAIL() << "PAUSE(0) returned";
  } catch (const run::ProgramEnd& end) {
    EXPECT_EQ(end.ExitCode, run::Code(run::ExitCode::kKeysRanOut));
    EXPECT_EQ(end.Report, "kolu: KOLU_KEYS has no key left for the key wait at line 7 of INST.SCR");
  }
  EXPECT_FALSE(run.state->Clock.Running);
}

}  // namespace
}  // namespace kolu::statements
