// Writes a realistic usage log of N entries to standard output, as a year of a course leaves it:
// a few hundred students in 14 groups, 60 exercises, each student working on one exercise for a
// few builds in a row (failures until a success) while others do the same, fault lines of the
// course's rules for some of those runs (an orvik built with ORVIK_LOG_FAULTS), most builds whole
// on their line, and, as older orvik versions left them, some first halves glued to the next
// entry, some outcomes on a line of their own, some refusal texts glued or alone; and before most
// failed builds whole on their line, the compiler-error line of their first error (an orvik with
// compiler-error logging on), the same error often again in a student's next build. Deterministic
// for a given N; the error lines draw from a random stream of their own, so that the rest of the
// log is the same as without them (`grep -v '# erreur '` gives it).
//   report_log_gen N > usage.log
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>

#include "usage_log/format.h"

namespace {

unsigned long long state = 88172645463325252ULL;
unsigned long long next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}
unsigned pick(unsigned n) { return static_cast<unsigned>(next() % n); }

// The stream the compiler-error lines draw from.
unsigned long long error_state = 0x2545F4914F6CDD1DULL;
unsigned pick_error(unsigned n) {
  error_state ^= error_state << 13;
  error_state ^= error_state >> 7;
  error_state ^= error_state << 17;
  return static_cast<unsigned>(error_state % n);
}

// Messages as the compiler prints them after "error: ", "%s" a name of the student's program.
constexpr const char* k_error_messages[] = {
    "\"%s\" is undefined",
    "\"%s\" is undefined (more references follow)",
    "missing \";\"",
    "\"end %s;\" expected",
    "missing \"then\"",
    "expected type \"Standard.Integer\"",
    "too many arguments in call to \"%s\"",
    "invalid operand types for operator \"+\"",
    "unexpected right parenthesis",
    "\"%s\" is not visible",
    "missing \"is\"",
    "statement expected",
};
constexpr const char* k_names[] = {"Compteur", "I", "X", "Total", "Resultat", "Put_Line", "Mission1", "Robot_1"};

constexpr const char* k_groups[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "M", "N", "Zinconnus"};
constexpr const char* k_actors[] = {"ecran", "tarvo", "robot", "dessin", "son", "fichiers", "ada"};
constexpr const char* k_exercises[] = {"mission", "tp", "td", "exam", "projet", "defi"};

// The run record of `student` at `offset`.
std::string record(long long offset, unsigned student) {
  char stamp[32] = "";
  const std::time_t t = static_cast<std::time_t>(offset + usage_log::k_offset_epoch + 3600);
  std::tm tm{};
  if (gmtime_r(&t, &tm) != nullptr) std::strftime(stamp, sizeof stamp, "%Y-%m-%d--%H:%M:%S", &tm);
  char line[256];
  std::snprintf(line, sizeof line, "%lld#%s#%s#etu%03u#%u#", offset, stamp, k_groups[student % 14], student,
                20000 + student);
  return line;
}

// The source of `exercise` in the home of `student`.
std::string source(unsigned student, unsigned exercise) {
  char path[256];
  std::snprintf(path, sizeof path, "/home/etu%03u/ada/%s%u/%s%u.adb (%u bytes) ", student, k_exercises[exercise % 6],
                exercise / 6 + 1, k_exercises[exercise % 6], exercise % 10, 200 + pick(4000));
  return path;
}

// A build entry's first half; `error_head`, when given, gets what a compiler-error line of the same
// build begins with: its record, " erreur " and the source.
std::string first_half(long long offset, unsigned student, unsigned exercise, std::string* error_head = nullptr) {
  std::string actors;
  for (unsigned i = 0, n = pick(4); i < n; ++i) actors += std::string(i ? ", " : "") + k_actors[pick(7)];
  const std::string run = record(offset, student), path = source(student, exercise);
  if (error_head != nullptr) *error_head = run + " erreur " + path;
  return run + " compile " + path + actors + " .. ";
}

// The compiler-error line after `head`: error `message` (an index in `k_error_messages`), at a
// position, of a compile that printed a few errors.
std::string error_line(const std::string& head, unsigned exercise, unsigned message) {
  char text[160];
  std::snprintf(text, sizeof text, k_error_messages[message], k_names[pick_error(8)]);
  return head + k_exercises[exercise % 6] + std::to_string(exercise % 10) +
         ".adb:" + std::to_string(1 + pick_error(80)) + ":" + std::to_string(1 + pick_error(30)) + " " +
         std::to_string(1 + pick_error(5)) + " " + text + "\n";
}

// A fault line: structural faults (rules 1 to 6, "end;" and variables before a subprogram the
// most frequent) and misspelt library names (7).
std::string fault_line(long long offset, unsigned student, unsigned exercise) {
  constexpr unsigned k_rule_weights[] = {3, 10, 5, 2, 3, 8, 4};
  unsigned at = pick(35), rule = 1;
  while (at >= k_rule_weights[rule - 1]) at -= k_rule_weights[rule - 1], ++rule;
  const std::string position = rule == 7 ? "1:1" : std::to_string(2 + pick(60)) + ":" + std::to_string(1 + pick(20));
  return record(offset, student) + " regle " + std::to_string(rule) + " " + source(student, exercise) + position + "\n";
}

std::string outcome(bool ok) { return ok ? "  *OK*\n" : "  *ERREUR* " + std::to_string(1 + pick(4)) + "\n"; }

// A student at work on one exercise: builds until one succeeds, sometimes a few more.
struct session {
  unsigned student = 0, exercise = 0;
  bool done = true;
  unsigned last_error = 0;  // the message of the student's latest error, which comes back often
};

}  // namespace

int main(int argc, char** argv) {
  const long long entries = argc > 1 ? std::atoll(argv[1]) : 1000000;
  long long offset = 500000000;  // late 2023
  std::string out;
  session sessions[24];
  for (long long n = 0; n < entries;) {
    offset += 1 + pick(60);
    // Nobody builds between midnight and eight; Sunday is quieter than the other days.
    const long long local = offset + 1195851500 + 3600;
    const long long hour = local % 86400 / 3600;
    if (hour < 8) offset += (8 - hour) * 3600;
    if ((local / 86400 + 3) % 7 == 6 && pick(3) != 0) continue;
    session& s = sessions[pick(24)];
    if (s.done) s = {pick(400), pick(60), false, 0};
    const unsigned student = s.student, exercise = s.exercise;
    // A run stopped on a fault, a failed build, or a success, after which the student may go on.
    const unsigned attempt = pick(100);
    if (attempt < 8) {
      out += fault_line(offset, student, exercise);
      continue;
    }
    const bool ok = attempt >= 45;
    if (ok && pick(10) < 7) s.done = true;
    const unsigned shape = pick(1000);
    if (shape < 10 && n + 1 < entries) {
      // Two builds at once: a first half, the other's whole entry, then the first's outcome alone.
      out += first_half(offset, student, exercise) + first_half(offset, pick(400), pick(60)) + outcome(pick(10) < 7) +
             outcome(ok);
      n += 2;
    } else if (shape < 15) {
      out += first_half(offset, student, exercise) + "\n";  // the build was killed
      ++n;
    } else if (shape < 20) {
      out += "Erreur avec la commande cd td" + std::to_string(pick(9)) + "\n";
    } else if (shape < 25) {
      out +=
          "*** ORVIK version 0.82-mobile*** Erreur d'invocation de ORVIK.*** La variable d'environnement "
          "ORVIK_SOURCE n'est pas definie." +
          first_half(offset, student, exercise) + outcome(ok);
      ++n;
    } else {
      // The outcome drawn first, as in `first_half(...) + outcome(ok)` compiled by g++ before error
      // lines were written, so that the log without them stays the same.
      const std::string end = outcome(ok);
      std::string error_head;
      const std::string half = first_half(offset, student, exercise, &error_head);
      // Most failed builds have their first error logged: the student's latest one again half the
      // time.
      if (!ok && pick_error(10) < 8) {
        if (pick_error(2) == 0) s.last_error = pick_error(std::size(k_error_messages));
        out += error_line(error_head, exercise, s.last_error);
      }
      out += half + end;
      ++n;
    }
    if (out.size() > (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
