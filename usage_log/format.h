#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The usage log: one line per event, in one of these kinds, ending with one line feed. Each field
// (group, login, directory, source, actor, and the name a refusal text quotes) is written with its
// control bytes and its '#' escaped (base/escape.h: \n \t \r \b, else a backslash and three
// decimal digits, '#' thus \035); every other byte, UTF-8 included, is kept, and the separators
// the grammar writes stay raw. No field can hold a '#', so the first five '#' of a line are its run
// record's. A backslash is not escaped: "\035" typed by a student reads as an escaped '#' does,
// which forges nothing, since what a field holds can never end it.
//
// Run record, the start of every entry:
//   offset "#" stamp "#" group "#" login "#" uid "#"
//   offset: decimal seconds since `k_offset_epoch`, may begin with '-'
//   stamp: the local time "Y-MM-DD--HH:MM:SS", or empty when it could not be read
//   uid: decimal
// Build entry, written whole once the compile is over:
//   record " compile " directory "/" source " (" size " bytes) " actors " .. " outcome
//   size: decimal, -1 when the source could not be read
//   actors: the library names the program uses, in order, joined by ", " (none: empty)
//   outcome: "  *OK*" for status 0, else "  *ERREUR* " and the decimal status
// Its first half (up to and including " .. ") stands without an outcome in older logs, whose
// runs wrote the two halves apart; the reader still takes it.
// Fault line, the run a fault of the student's program ends (with fault logging on):
//   record " regle " rule " " directory "/" source " (" size " bytes) " line ":" column
//   rule: one digit, 1 to `k_rules`
// Compiler-error line, the first error of a failed compile (with ORVIK_LOG_COMPILER_ERRORS on),
// written in the same write as its build entry and directly before it:
//   record " erreur " directory "/" source " (" size " bytes) " file ":" line ":" column " " count
//   " " message
//   record, directory, source and size: exactly those of the build entry that follows
//   file, line, column: as the compiler printed them; count: the error lines of the compile, decimal
//   message: the text after "error: " (after "column: " in the older form without the word), as
//   escaped, cut after 200 bytes of whole UTF-8 characters and escapes, then " ..."
// It is read through its build entry, which must follow it (in a syslog host's file, the next
// entry of the same host): its start is that entry's record, " erreur " and "directory/source
// (size bytes) " exactly; the file runs to the first ":line:column count " after that.
// Start-up error text, a run that stops before it builds: one of `k_refusals`, then its detail.
// A new kind takes its own word after the run record, as " compile ", " regle " and " erreur "
// do, and gets its writer in write.h and its entry_kind in parse.h; a reader that does not know
// the word counts the line as unrecognised.
// Syslog record (syslog_frame.h): the same text after "<PRI>Mmm dd hh:mm:ss orvik[PID]: ", at
// most `k_syslog_max_text` bytes of it. A longer line is cut, each step only when the line is
// still too long and only as far as needed, so that its outcome always arrives:
//   1. a build entry's actors, after a whole name, followed by " ..." (`k_more`);
//   2. the directory in its middle: whole components after the first are taken out from the end
//      of the middle, its first and its last two components kept, and "/ ... " stands for them
//      (`k_directory_more`: /home/ali/ ... /td3/sub);
//   3. the login, then the source (or the name a refusal text quotes), each to its start,
//      followed by " ...";
//   4. the directory, to its start, followed by " ...".
// A compiler-error line is cut with the build entry it precedes: the entry as above, then the error
// line's file, to its start, followed by " ..."; when the error line still does not fit, the head
// both share is cut by steps 2 to 4 until both fit (the entry then keeps no actor), so that the two
// lines keep the same login, directory and source.
// A cut never splits an escape sequence or a UTF-8 sequence.
//
// Reading a line (parse.h), so that nothing a field holds can start another entry or change the
// login, group, host or outcome of the entry it is in:
//   1. A syslog prefix, when the line begins with one, gives the host; the text after it is read.
//   2. The line holds at most one entry, read from its end: the outcome ends the line (or " .. "
//      does, for a first half; or "line:column", for a fault line); before it the actors, back to
//      the last " bytes) " (they hold no blank but after ", " and before a final "..."); the size
//      and " ("; the source, back to the last '/'; the directory, whatever it holds, back to the
//      run record. The run record is the line's last "offset#stamp#group#" (group without '#')
//      followed, after the login, by "#uid# compile " or "#uid# regle "; the login runs to the
//      first such anchor. A record whose rest does not fit is counted as unrecognised. A line
//      without either anchor is read the same way for "#uid# erreur ": a compiler-error line, whose
//      rest after the word is kept as it stands, to be read with the build entry after it.
//   3. What stands before that record is a fragment, counted as such; a time offset glued to
//      digits before it is the longest tail that agrees with the stamp.
//   4. Older logs, written before whole-line writes, glued pieces on one line. Before the record,
//      a whole piece is read on its own, by these rules again, only where it ends in an entry's
//      outcome (" .. " then "  *OK*" or "  *ERREUR* N") that a run record directly follows, or
//      where a start-up error text stands: its detail runs to the next run record, which begins
//      the next piece. A text with no run record is read for start-up error texts, outcomes
//      (orphans when no first half precedes them) and anything else (unrecognised).
//   5. A stamp whose month, day (leap years counted), hour, minute or second is out of range, or
//      whose year is outside 1970 to 2199, leaves its entry undated.
// Rule 4 is the one risk left: in a log written before orvik escaped '#', a student's login or
// directory holding a whole entry, its outcome and the start of a record reads as the glued
// pieces of an older log, and gives an entry for the login it names. Lines written since hold no
// raw '#' in a field, so no record, hence no piece, can begin inside one.

namespace usage_log {

// The time offset counts seconds from 1195851500 (2007-11-23 20:58:20 UTC).
inline constexpr std::int64_t k_offset_epoch = 1195851500;

// What ends each field of a run record.
inline constexpr char k_field_end = '#';

// The words after the run record of a build entry and of a fault line, and the same with the
// record's last '#': the anchors a reader finds them by.
inline constexpr std::string_view k_build_word = " compile ";
inline constexpr std::string_view k_fault_word = " regle ";
inline constexpr std::string_view k_build_anchor = "# compile ";
inline constexpr std::string_view k_fault_anchor = "# regle ";
static_assert(k_build_anchor.substr(1) == k_build_word && k_build_anchor[0] == k_field_end);
static_assert(k_fault_anchor.substr(1) == k_fault_word && k_fault_anchor[0] == k_field_end);

// The same for a compiler-error line.
inline constexpr std::string_view k_compiler_error_word = " erreur ";
inline constexpr std::string_view k_compiler_error_anchor = "# erreur ";
static_assert(k_compiler_error_anchor.substr(1) == k_compiler_error_word && k_compiler_error_anchor[0] == k_field_end);

// A compiler-error line's message is cut after this many bytes (whole UTF-8 characters), then
// followed by `k_more`.
inline constexpr std::size_t k_compiler_message_bytes = 200;

// What stands between a source's size and the field after it.
inline constexpr std::string_view k_size_end = " bytes) ";

// What joins two actor names.
inline constexpr std::string_view k_actor_separator = ", ";

// What ends a build entry's first half, before its outcome.
inline constexpr std::string_view k_half_end = " .. ";

// The outcomes: success, or failure followed by the exit status.
inline constexpr std::string_view k_ok = "  *OK*";
inline constexpr std::string_view k_error = "  *ERREUR* ";

// What follows the actors of a build entry, or a login, a source or a directory, cut to fit a
// syslog record.
inline constexpr std::string_view k_more = " ...";

// What stands for the components cut from the middle of a directory.
inline constexpr std::string_view k_directory_more = "/ ... ";

// The course rules a fault line names: 1 to 6 the structure checker's messages, 7 a misspelt
// library name.
inline constexpr int k_rules = 7;
inline constexpr int k_misspelt_name_rule = 7;

// The start-up errors of a run, each the index of its text in `k_refusals`.
enum class refusal : std::uint8_t { version, invocation, no_source_variable, source_name, directory };

// The texts a start-up error begins with; the detail that follows varies.
inline constexpr std::string_view k_refusals[] = {
    "*** ORVIK version ",
    "*** Erreur d'invocation de ORVIK.",
    "*** La variable d'environnement ORVIK_SOURCE n'est pas definie.",
    "*** Erreur : Le nom du fichier source '",
    "Erreur avec la commande cd ",
};

// What follows the file name in the start-up error of a source name.
inline constexpr std::string_view k_source_name_end = "' devrait se terminer par .adb";

}  // namespace usage_log
