/*
 * Tests error_kind, which rewrites a compiler message so that the same mistake made with different
 * names gives the same text. Each name inside quotes becomes "_" unless it is an Ada reserved
 * word. Each run of digits outside quotes becomes N, and a closing "(more references follow)" is
 * dropped. is_ada_reserved_word, which decides what stays, compares whole words in any letter
 * case.
 */
#include "report/error_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Inside quotes digits stay and a word holding letters becomes "_", so "3rd" gives "3_" and "x2"
// gives "_". An unclosed quote keeps quoting to the end, so "B 12 c gives "_ 12 _. An escape such
// as \035 is kept whole, so 16\035FF becomes N\035FF. UTF-8 accented letters count as parts of a
// name.
TEST(ErrorKind, NamesInQuotesNumbersOutsideAndWhatStays) {
  const struct {
    std::string label, message, kind;
  } cases[] = {
      {"a name", R"("Y" is undefined)", R"("_" is undefined)"},
      {"a name inside a longer quoted text", R"("end M1;" expected)", R"("end _;" expected)"},
      {"punctuation alone stays", R"(missing ";")", R"(missing ";")"},
      {"a reserved word stays", R"(missing "then")", R"(missing "then")"},
      {"reserved words in any letter case", R"("END IF;" expected, "Loop" here)", R"("END IF;" expected, "Loop" here)"},
      {"a reserved word of Ada 2005", R"("overriding" not allowed)", R"("overriding" not allowed)"},
      {"a reserved word of Ada 2012", R"(missing "some")", R"(missing "some")"},
      {"a selected name is one name", R"("Ada.Text_IO.Put_Line" is not visible)", R"("_" is not visible)"},
      {"a name that begins like a reserved word", R"("endif" is undefined, "Ender" too)",
       R"("_" is undefined, "_" too)"},
      {"every name of a quoted text", R"("procedure Mission1 is" expected)", R"("procedure _ is" expected)"},
      {"numbers outside quotes", "expected 3 arguments, found 12 at line 07",
       "expected N arguments, found N at line N"},
      {"digits inside quotes stay", R"(value "42" and "x2" out of range 1 .. 10)",
       R"(value "42" and "_" out of range N .. N)"},
      {"digits glued to a word outside quotes", "mission12.adb not found", "missionN.adb not found"},
      {"a name after digits in quotes", R"("3rd" is not a name)", R"("3_" is not a name)"},
      {"more references follow, at the end only", R"("X" is undefined (more references follow))",
       R"("_" is undefined)"},
      {"more references follow elsewhere stays", R"((more references follow) "X")", R"((more references follow) "_")"},
      {"a quote left open runs to the end", R"(missing "end Mission1 ...)", R"(missing "end _ ...)"},
      {"a quote left open after a closed one", R"("A" and "B 12 c)", R"("_" and "_ 12 _)"},
      {"an accented name is a name", "\"\xc3\x89lodie\" is undefined", R"("_" is undefined)"},
      {"a name with an accented letter inside", "\"Cl\xc3\xa9_2\" is undefined", R"("_" is undefined)"},
      {"an escaped '#' stays whole, in quotes and out", R"(missing "\035" after 16\035FF)",
       R"(missing "\035" after N\035FF)"},
      {"an escaped tab stays whole in quotes", R"("\tX" is undefined)", R"("\t_" is undefined)"},
      {"a backslash that begins no escape", R"("\x" and \ 5)", R"("\_" and \ N)"},
      {"a message cut at its length", R"("Very_Long_Name" is not ...)", R"("_" is not ...)"},
      {"empty", "", ""},
      {"quotes only", R"("")", R"("")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(report::error_kind(c.message), c.kind);
  }
}

TEST(ErrorKind, TwoStudentsSameMistakeSameKind) {
  EXPECT_EQ(report::error_kind(R"("Compteur" is undefined (more references follow))"),
            report::error_kind(R"("I" is undefined)"));
  EXPECT_EQ(report::error_kind(R"("end Mission1;" expected)"), report::error_kind(R"("end Td3;" expected)"));
  EXPECT_NE(report::error_kind(R"(missing ";")"), report::error_kind(R"(missing "then")"));
}

// Words that only begin or end like a reserved word, or carry punctuation, are not reserved, and
// "parallel" is not in the list.
TEST(ErrorKind, AdaReservedWords) {
  for (const std::string word : {"abort", "XOR", "Begin", "interface", "Synchronized", "some", "overriding", "end"})
    EXPECT_TRUE(report::is_ada_reserved_word(word)) << word;
  for (const std::string word : {"", "ends", "x", "put_line", "interfaces", "end.", "begin_", "parallel"})
    EXPECT_FALSE(report::is_ada_reserved_word(word)) << word;
}

// Binary bytes, control bytes and huge messages are read in one pass: the kind is never longer
// than the message.
TEST(ErrorKind, AnyBytesInLinearTime) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  EXPECT_LE(report::error_kind(bytes).size(), bytes.size());
  // A megabyte of quotes is a run of empty quoted texts, so it comes back unchanged.
  const std::string quotes(1 << 20, '"');
  EXPECT_EQ(report::error_kind(quotes), quotes);
  std::string names;
  while (names.size() < (1 << 20)) names += "\"a1 b2 ";
  const std::string kind = report::error_kind(names);
  EXPECT_LE(kind.size(), names.size());
  // Trace: the first quote opens, so a1 and b2 become "_". The next quote closes, so the a1 b2
  // that follow read as aN bN. Each 14 bytes give 12, so the kind stays shorter than the message.
  EXPECT_EQ(kind.substr(0, 12), "\"_ _ \"aN bN ");
}

}  // namespace
