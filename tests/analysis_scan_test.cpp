/*
 * Tests `find_actors` and `scan_tokens`. They read an Ada source, collect the unit names of its
 * with clauses and print them on one line, and with checks on they report structure faults. Each
 * table case runs with LF, CR LF and lone CR line ends, and the fault position must not change.
 * Scans run in a temporary directory holding prog.adb, with standard output captured and a
 * structural fault turned into its positioned message. Other tests cover chunk sizes, a missing
 * file, read errors, the state kept when scanning stops early, and very deep or long inputs.
 */
#include "analysis/scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/structural_fault.h"
#include "base/failure.h"
#include "test_files.h"

namespace analysis {
namespace {

using test_support::scoped_cwd;
using test_support::temp_dir;

// Every line gets the terminator, the last one included, so `with_line_ends` always finds a line
// end to rewrite.
std::string lines(std::initializer_list<const char*> text, const char* line_end = "\n") {
  std::string joined;
  for (const char* line : text) joined += std::string(line) + line_end;
  return joined;
}

// Both `join` overloads render names as "name|", so a `name_list` result and an expected vector
// compare as equal strings.
std::string join(const name_list& names) {
  std::string text;
  for (const std::string_view name : names) text += std::string(name) + "|";
  return text;
}

std::string join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "|";
  return text;
}

// What one scan of prog.adb did.
struct scan_outcome {
  std::string out;     // standard output
  std::string fault;   // the positioned message of the structural fault raised, if any
  std::string actors;  // returned names joined with "|"
};

// Scans `source` as prog.adb, from the directory that holds it.
scan_outcome scan(const std::string& source, bool checks) {
  const temp_dir dir;
  dir.write("prog.adb", source);
  // The file is named relatively, so each fault message starts with "prog.adb:" whatever the
  // temporary path.
  const scoped_cwd in_dir(dir.path);
  scan_outcome outcome;
  // Capture starts before the scan so the actors line is included.
  testing::internal::CaptureStdout();
  try {
    outcome.actors = join(find_actors("prog.adb", checks));
  } catch (const structural_fault& fault) {
    // Only structural faults are caught; any other exception fails the test.
    outcome.fault = positioned_message(fault);
  }
  outcome.out = testing::internal::GetCapturedStdout();
  return outcome;
}

// The expected output: a fixed prefix, each name followed by a blank, and no line at all when no
// names were found.
std::string acteurs_line(const std::vector<std::string>& names) {
  if (names.empty()) return "";
  std::string line = "[orvik] acteurs utilises : ";
  for (const std::string& name : names) line += name + " ";
  return line + "\n";
}

struct program_case {
  const char* name;
  std::string source;
  std::vector<std::string> actors;  // returned with checks off, and with checks on when no fault is reported
  std::string fault;                // the message with checks on, or empty when none is reported
};

// Contains each construct the scan must pass without a fault: nested subprograms ended by name, a
// record, constants, main variables declared after the subprograms, and a declare block in the
// main body.
const std::string k_typical = lines({
    "with Ada.Text_IO; use Ada.Text_IO;",
    "with P_Esiut;",
    "procedure Mission1 is",
    "   procedure Trace (X : Integer; Y : in out Float) is",
    "      Z : Integer := X;",
    "   begin",
    "      Y := Y + Float (Z);",
    "   end Trace;",
    "   function Carre (N : Integer) return Integer is",
    "   begin",
    "      return N * N;",
    "   end Carre;",
    "   type Point is record",
    "      X, Y : Integer;",
    "   end record;",
    "   Max : constant Integer := 3;",
    "   Total : Integer := 0;",
    "   F : Ada.Text_IO.File_Type;",
    "   P : Point;",
    "begin",
    "   Total := Carre (Max);",
    "   if Total > 2 then Put_Line (\"grand\"); end if;",
    "   for I in 1 .. Max loop P.X := I; end loop;",
    "   case Total is when others => null; end case;",
    "   declare",
    "      K : Integer := 1;",
    "   begin",
    "      Total := Total + K;",
    "   end;",
    "end Mission1;",
});

const char* const k_msg1_procedure =
    "Cette procedure n'est pas bien placee. Voir la STRUCTURE d'un programme Ada, page 4 du manuel.\n";
const char* const k_msg2 =
    "Les VARIABLES doivent etre definies dans un sous-programme ou juste avant le begin du programme principal.\n";
const char* const k_msg4 =
    "Le programme doit commencer par 'procedure Mission1 is ...'. Voir la STRUCTURE d'un programme Ada, page 4 du "
    "manuel.\n";
const char* const k_msg5 =
    "La premiere procedure du programme doit etre SANS ARGUMENT : 'procedure Mission1 is ...'. Voir la STRUCTURE "
    "d'un programme Ada, page 4 du manuel.\n";

// The block name comes out capitalised on its first letter only: TRACE_Cercle becomes
// "Trace_cercle", and a declare block becomes "Declare".
std::string msg3(const std::string& word, const std::string& block) {
  return "Cette " + word + " se situe dans le sous-programme " + block +
         ". Un sous-programme ne doit pas se situer dans un autre sous-programme (en 1ere annee en tout cas).\n";
}

std::vector<program_case> program_cases() {
  const std::string msg2_program_tail = "begin\n  null;\nend Mission1;\n";
  // Actors come out most recent first, cut at the first dot, duplicates kept. A fault points at
  // the offending word: the second name in "A, Bb : Integer" at column 7, the name after
  // "function", the '(' of a main procedure's parameters, and the ';' of a nameless end.
  return {
      {"typical program", k_typical, {"P_Esiut", "Ada"}, ""},
      {"keywords and names in capitals",
       lines({"WITH Foo;", "PROCEDURE MISSION1 IS", "BEGIN", "  NULL;", "END Mission1;"}),
       {"Foo"},
       ""},
      {"main procedure may have any name", lines({"procedure Main is", "begin", "  null;", "end Main;"}), {}, ""},
      {"empty file", "", {}, ""},
      {"no subprogram at all", lines({"with Foo;", "pragma Pure;", "X : Integer;"}), {"Foo"}, ""},
      {"open blocks at end of file are not reported", lines({"procedure Mission1 is", "   declare"}), {}, ""},
      // message 1
      {"second procedure after the main one",
       lines({"with A;", "procedure Mission1 is", "begin", "  null;", "end Mission1;", "  procedure Autre is",
              "with B;"}),
       {"A"},
       std::string("prog.adb:6:3: ") + k_msg1_procedure},
      {"function after the main one",
       lines({"procedure Mission1 is", "begin", "  null;", "end Mission1;", "function F return Integer;"}),
       {},
       "prog.adb:5:1: Cette function n'est pas bien placee. Voir la STRUCTURE d'un programme Ada, page 4 du "
       "manuel.\n"},
      // message 2
      {"procedure after a main variable, at the variable",
       lines(
           {"procedure Mission1 is", "   X : Integer;", "   procedure P is", "   begin", "      null;", "   end P;"}) +
           msg2_program_tail,
       {},
       std::string("prog.adb:2:4: ") + k_msg2},
      {"A, B : Integer gives the position of B",
       lines({"procedure Mission1 is", "   A, Bb : Integer;", "   function F return Integer is"}),
       {},
       std::string("prog.adb:2:7: ") + k_msg2},
      {"the latest main variable is shown",
       lines({"procedure Mission1 is", "   X : Integer;", "   Y : Float := 1.0;", "   F : Ada.Text_IO.File_Type;",
              "procedure P is"}),
       {},
       std::string("prog.adb:4:4: ") + k_msg2},
      {"constants, arrays and records are not main variables",
       lines({"procedure Mission1 is", "   X : constant Integer := 1;", "   T : array (1 .. 3) of Integer;",
              "   type R is record", "      C : Integer;", "   end record;", "   procedure P is", "   begin",
              "      null;", "   end P;", "begin", "   null;", "end Mission1;", "with After;"}),
       {"After"},
       ""},
      {"parameters and locals of a subprogram are not main variables",
       lines({"procedure Mission1 is", "   procedure P (X : Integer) is", "      L : Integer;", "   begin",
              "      null;", "   end P;", "   procedure Q is", "   begin", "      null;", "   end Q;", "begin",
              "   null;", "end Mission1;"}),
       {},
       ""},
      {"an assignment in the body does not declare a variable",
       lines({"procedure Mission1 is", "   procedure P is", "   begin", "      null;", "   end P;", "begin",
              "   X := 1;", "end Mission1;", "procedure Q is"}),
       {},
       std::string("prog.adb:9:1: ") + k_msg1_procedure},
      // message 3
      {"procedure inside a nested procedure",
       lines({"procedure Mission1 is", "   procedure TRACE_Cercle is", "      procedure Q is"}),
       {},
       "prog.adb:3:7: " + msg3("procedure", "Trace_cercle")},
      {"function inside a declare block of the main body",
       lines({"procedure Mission1 is", "begin", "   declare", "      function G return Integer is"}),
       {},
       "prog.adb:4:7: " + msg3("function", "Declare")},
      {"procedure inside a record definition",
       lines({"procedure Mission1 is", "   type R is record", "      Action : access procedure;"}),
       {},
       "prog.adb:3:23: " + msg3("procedure", "Record")},
      // message 4
      {"first subprogram a function",
       lines({"with Foo;", "function F return Integer is", "begin", "   return 1;", "end F;"}),
       {"Foo"},
       std::string("prog.adb:2:10: ") + k_msg4},
      // message 5
      {"main procedure with a parameter",
       lines({"procedure Mission1 (N : Integer) is", "with Late;"}),
       {},
       std::string("prog.adb:1:20: ") + k_msg5},
      {"parenthesis without a blank",
       lines({"procedure Mission1(N : Integer) is"}),
       {},
       std::string("prog.adb:1:19: ") + k_msg5},
      // message 6
      {"end; of a subprogram",
       lines({"with Foo;", "procedure Mission1 is", "begin", "   null;", "end;", "with Bar;"}),
       {"Foo"},
       "prog.adb:5:4: missing identifier.\n"},
      {"end ; of a nested procedure",
       lines({"procedure Mission1 is", "   procedure P is", "   begin", "      null;", "   end  ;"}),
       {},
       "prog.adb:5:9: missing identifier.\n"},
      // positions under other line ends and after comments
      {"CR LF line ends",
       lines({"-- commentaire", "procedure Mission1 is", "   X : Integer;", "   procedure P is"}, "\r\n"),
       {},
       std::string("prog.adb:3:4: ") + k_msg2},
      {"lone CR line ends",
       lines({"-- commentaire", "procedure Mission1 is", "   X : Integer;", "   procedure P is"}, "\r"),
       {},
       std::string("prog.adb:3:4: ") + k_msg2},
      {"comment after code and tabs",
       lines({"procedure Mission1 is -- procedure P is", "\tprocedure P is -- end;", "\t\tprocedure Q is"}),
       {},
       "prog.adb:3:3: " + msg3("procedure", "P")},
      // silent ends of the scan
      {"end of a named declare block ends the scan",
       lines({"with A;", "procedure Mission1 is", "begin", "   Bloc : declare", "   begin", "      null;",
              "   end Bloc;", "with B;", "end Mission1;", "procedure Q is"}),
       {"A"},
       ""},
      {"null record leaves a record open",
       lines(
           {"procedure Mission1 is", "   type T is null record;", "begin", "   null;", "end Mission1;", "with Late;"}),
       {},
       ""},
      {"end of another name", lines({"with A;", "procedure Mission1 is", "end Mission2;", "with B;"}), {"A"}, ""},
      {"end record closing a procedure",
       lines({"with A;", "procedure Mission1 is", "end record;", "with B;"}),
       {"A"},
       ""},
      {"end record with nothing open", lines({"end record;", "with B;"}), {}, ""},
      {"end name with nothing open", lines({"end Mission1;", "with B;"}), {}, ""},
      {"end followed by a number", lines({"with A;", "procedure Mission1 is", "end 1;", "with B;"}), {"A"}, ""},
      {"access to a procedure type",
       lines({"with A;", "procedure Mission1 is", "   type Action is access procedure;", "with B;"}),
       {"A"},
       ""},
      {"operator function",
       lines({"with A;", "procedure Mission1 is", "   function \"+\" (L, R : T) return T is", "with B;"}),
       {"A"},
       ""},
      // with clauses
      {"dotted names cut, most recent first", lines({"with Ada.Text_IO, Foo.Bar;"}), {"Foo", "Ada"}, ""},
      {"duplicates kept", lines({"with Foo; with Foo;"}), {"Foo", "Foo"}, ""},
      {"with in capitals, name case kept", lines({"WITH foo;"}), {"foo"}, ""},
      {"use clause alone", lines({"use Foo;"}), {}, ""},
      {"with clause after the main procedure",
       lines({"with A;", "procedure Mission1 is", "begin", "   null;", "end Mission1;", "with B.C;"}),
       {"B", "A"},
       ""},
      {"an identifier right after a with clause is taken as a name too",
       lines({"with Inside;", "X : Integer;", "procedure Mission1 is", "begin", "end Mission1;"}),
       {"X", "Inside"},
       ""},
  };
}

// `source` with each LF line end written as `line_end`; positions must not change. A source
// written with CR already keeps its own line ends.
std::string with_line_ends(const std::string& source, const std::string& line_end) {
  // A case already written with CR line ends runs unchanged under all three endings.
  if (source.find('\r') != std::string::npos) return source;
  std::string text;
  for (const char c : source) text += c == '\n' ? line_end : std::string(1, c);
  return text;
}

const char* const k_line_ends[] = {"\n", "\r\n", "\r"};

std::string line_end_name(const char* line_end) {
  // A leading '\n' is LF, a second byte means CR LF, and a lone '\r' is CR.
  return line_end[0] == '\n' ? "LF" : line_end[1] != '\0' ? "CR LF" : "CR";
}

TEST(Parse, ProgramsWithChecksOff) {
  for (const program_case& c : program_cases()) {
    for (const char* line_end : k_line_ends) {
      SCOPED_TRACE(std::string(c.name) + ", line ends " + line_end_name(line_end));
      // With checks off, no fault may be raised, and the names gathered before any silent stop are
      // returned and printed.
      const scan_outcome outcome = scan(with_line_ends(c.source, line_end), false);
      EXPECT_EQ(outcome.fault, "");
      EXPECT_EQ(outcome.actors, join(c.actors));
      EXPECT_EQ(outcome.out, acteurs_line(c.actors));
    }
  }
}

TEST(Parse, ProgramsWithChecksOn) {
  for (const program_case& c : program_cases()) {
    for (const char* line_end : k_line_ends) {
      SCOPED_TRACE(std::string(c.name) + ", line ends " + line_end_name(line_end));
      const scan_outcome outcome = scan(with_line_ends(c.source, line_end), true);
      EXPECT_EQ(outcome.fault, c.fault);
      if (c.fault.empty()) {
        EXPECT_EQ(outcome.actors, join(c.actors));
        EXPECT_EQ(outcome.out, acteurs_line(c.actors));
      } else {
        // No actors line before the fault's message.
        EXPECT_EQ(outcome.out, "");
      }
    }
  }
}

TEST(Parse, ActorsLineIsExact) {
  const scan_outcome outcome = scan("with Ada.Text_IO, Foo.Bar;\n", false);
  // A blank follows each name, so the line ends in " \n"; the later clause comes first.
  EXPECT_EQ(outcome.out, "[orvik] acteurs utilises : Foo Ada \n");
}

// The same program read in chunks of every small size gives the same result.
TEST(Parse, ChunkSizeDoesNotMatter) {
  const temp_dir dir;
  const std::string typical = dir.write("typical.adb", k_typical);
  const std::string silent = dir.write("silent.adb", "with A;\nprocedure Mission1 is\nend Mission2;\nwith B;\n");
  // Both files are scanned at each size, and their two lines must appear in order.
  for (const std::size_t chunk : {1, 2, 3, 7, 64}) {
    SCOPED_TRACE(chunk);
    testing::internal::CaptureStdout();
    EXPECT_EQ(join(find_actors(typical, false, chunk)), "P_Esiut|Ada|");
    EXPECT_EQ(join(find_actors(silent, false, chunk)), "A|");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[orvik] acteurs utilises : P_Esiut Ada \n[orvik] acteurs utilises : A \n");
  }
}

TEST(Parse, FileThatCannotBeOpened) {
  const temp_dir dir;
  const std::string missing = dir.path + "/missing.adb";
  testing::internal::CaptureStdout();
  try {
    find_actors(missing, true);
    ADD_FAILURE() << "no failure";
  } catch (const base::failure& e) {
    // The failure text quotes the path with the system's message, and nothing is printed.
    EXPECT_EQ(std::string(e.what()), "Sys_error(\"" + missing + ": No such file or directory\")");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A read error ends the scan like the end of the file: a directory opens but cannot be read.
TEST(Parse, ReadErrorEndsTheScanSilently) {
  const temp_dir dir;
  testing::internal::CaptureStdout();
  // A directory opens but fails on read, so no names are returned; an empty list prints no line.
  EXPECT_EQ(join(find_actors(dir.path, true)), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The loop keeps the data of the last token that went through, whatever ends the scan: a
// Parse_error, an Abort, or a failure of the reader.
TEST(Parse, LastStateKeepsTheDataOfTheLastGoodToken) {
  const std::string text = "with A; end X; with B;";
  lexbuf parse_error = make_lexbuf(string_source(text));
  // The unmatched "end X;" stops the scan with a parse error, keeping A but not B.
  EXPECT_EQ(join(scan_tokens(parse_error, true).actors), "A|");

  const std::string faulty = "with A; procedure Mission1 (X : Integer) is with B;";
  lexbuf abort = make_lexbuf(string_source(faulty));
  // With checks off, the parameter on the main procedure raises Abort instead of a fault, and A is
  // still kept.
  EXPECT_EQ(join(scan_tokens(abort, false).actors), "A|");

  // A source that fails once it has given the first clause.
  bool given = false;
  lexbuf failing = make_lexbuf(
      [&given](char* buffer, std::size_t capacity) -> std::size_t {
        if (given) throw std::runtime_error("read");
        given = true;
        const std::string_view first = "with A, B ; with C";
        // The 18-byte text fits in the 64-byte chunk, so the first read gives it whole and the
        // second read throws.
        const std::size_t n = std::min(capacity, first.size());
        std::copy_n(first.data(), n, buffer);
        return n;
      },
      64);
  // "C" may still grow when the reader fails, so it never reaches the checker.
  EXPECT_EQ(join(scan_tokens(failing, true).actors), "A|B|");
}

// Deep nesting and long clause lists are scanned without exhausting the stack.
TEST(Parse, DeepNestingAndManyNames) {
  const temp_dir dir;
  std::string nested = "procedure Mission1 is\nbegin\n";
  // 200,000 nested declare blocks; a scanner recursing per block would exhaust the stack.
  for (int i = 0; i < 200'000; ++i) nested += "declare begin\n";
  for (int i = 0; i < 200'000; ++i) nested += "end;\n";
  nested += "end Mission1;\nwith Last;\n";
  std::string names = "with ";
  // One clause of a million names, ending with the only semicolon.
  for (int i = 0; i < 1'000'000; ++i) names += "N" + std::to_string(i) + (i + 1 < 1'000'000 ? ", " : ";\n");
  const std::string nested_file = dir.write("nested.adb", nested);
  const std::string names_file = dir.write("names.adb", names);
  testing::internal::CaptureStdout();
  EXPECT_EQ(join(find_actors(nested_file, true)), "Last|");
  const name_list actors = find_actors(names_file, true);
  // The captured million-name line is discarded; only the returned list is checked.
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(actors.size(), 1'000'000u);
  // Most recent first: the last name in the clause leads the list.
  EXPECT_EQ(*actors.begin(), "N999999");
  EXPECT_EQ(actors.back(), "N0");
}

}  // namespace
}  // namespace analysis
