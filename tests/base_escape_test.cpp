/*
 * Checks the two escapers byte by byte. The incident escaper keeps only printable ASCII, 0x20 to
 * 0x7e. The log escaper keeps every byte but the controls and DEL, so bytes from 0x80 up, such as
 * UTF-8, reach the log unchanged. Both write newline, tab, return and backspace as letter escapes,
 * and any other escaped byte as a backslash and three decimal digits.
 */
#include "base/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Escape, IncidentTextAndLogTextByteByByte) {
  // Escapes are decimal and always three digits wide: 0x0b gives \011 and 0x1b gives \027. So in
  // \00123 the 23 that follows cannot join the escape.
  const struct {
    std::string label, text, incident, log;
  } cases[] = {
      {"printable ASCII unchanged", " !#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}~", " !#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}~",
       " !#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}~"},
      {"double quote and backslash unchanged", R"(Sys_error("a\b"))", R"(Sys_error("a\b"))", R"(Sys_error("a\b"))"},
      {"four named controls", "a\nb\tc\rd\be", R"(a\nb\tc\rd\be)", R"(a\nb\tc\rd\be)"},
      {"NUL", std::string("a\0b", 3), R"(a\000b)", R"(a\000b)"},
      {"other controls", "\x01\x07\x0b\x0c\x1b\x1f", R"(\001\007\011\012\027\031)", R"(\001\007\011\012\027\031)"},
      {"DEL", "\x7f", R"(\127)", R"(\127)"},
      {"top byte: escaped for the incident file only", "\xff", R"(\255)", "\xff"},
      {"UTF-8 e acute: escaped for the incident file only", "\xc3\xa9", R"(\195\169)", "\xc3\xa9"},
      {"a forged log line stays on one line", "bob\n601251999#x#A#victim#1000# compile",
       R"(bob\n601251999#x#A#victim#1000# compile)", R"(bob\n601251999#x#A#victim#1000# compile)"},
      {"digits after an escape stay digits",
       "\x01"
       "23",
       R"(\00123)", R"(\00123)"},
      {"empty", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(base::escape_incident_text(c.text), c.incident);
    EXPECT_EQ(base::escape_log_text(c.text), c.log);
  }
}

TEST(Escape, EveryByteValue) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    // Within ASCII these two sets are complements; bytes 0x80 to 0xff fall in neither, which is
    // where the two escapers differ.
    const bool control = b < 0x20 || b == 0x7f;
    const bool printable = b >= 0x20 && b <= 0x7e;
    const std::string incident = base::escape_incident_text(byte);
    const std::string log = base::escape_log_text(byte);
    EXPECT_EQ(incident == byte, printable);
    EXPECT_EQ(log == byte, !control);
    // Whatever is escaped holds no byte that could end or split a line.
    for (const char c : incident + log) {
      const auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 0x20 && u != 0x7f);
    }
  }
}

}  // namespace
