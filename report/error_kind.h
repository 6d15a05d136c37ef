#pragma once

#include <string>
#include <string_view>

namespace report {

// The kind of a compiler error: its message with what changes from one program to the next taken
// out, so that the same mistake in two students' programs is counted as one kind.
//   - A final " (more references follow)" is dropped.
//   - Inside double quotes, each name (a letter, then letters, digits, '_' or '.') that is not a
//     reserved word of Ada becomes "_", also inside a longer quoted text: "Y" is undefined gives
//     "_" is undefined, "end M1;" expected gives "end _;" expected, while missing ";" and
//     missing "then" stay as they are.
//   - Outside quotes, each run of decimal digits becomes "N".
// A quote left open runs to the end of the message. Letters are ASCII letters and the bytes of
// UTF-8 characters beyond ASCII, so that a student's accented name is a name too. Reserved words
// are Ada 2012's, in any letter case. The escapes the log writes for control bytes and '#'
// ("\t", "\035") stay whole: their letter or digits stand for one byte, not for a name or number.
// Linear in the message's length, whatever its bytes.
std::string error_kind(std::string_view message);

// The same, written into `kind`, whose memory is used again from one error to the next.
void error_kind(std::string_view message, std::string& kind);

// Whether `word` is a reserved word of Ada 2012, in any letter case.
bool is_ada_reserved_word(std::string_view word);

}  // namespace report
