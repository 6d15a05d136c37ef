// Writes a realistic usage log of N entries to standard output, as a year of a course leaves it:
// a few hundred students in 14 groups, 60 exercises, most builds whole on their line, and, as older
// orvik versions left them, some first halves glued to the next entry, some outcomes on a line of
// their own, some refusal texts glued or alone. Deterministic for a given N.
//   report_log_gen N > usage.log
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

unsigned long long state = 88172645463325252ULL;
unsigned long long next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}
unsigned pick(unsigned n) { return static_cast<unsigned>(next() % n); }

constexpr const char* k_groups[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "M", "N", "Zinconnus"};
constexpr const char* k_actors[] = {"ecran", "tarvo", "robot", "dessin", "son", "fichiers", "ada"};
constexpr const char* k_exercises[] = {"mission", "tp", "td", "exam", "projet", "defi"};

std::string first_half(long long offset, unsigned student) {
  char stamp[32] = "";
  const std::time_t t = static_cast<std::time_t>(offset + 1195851500 + 3600);
  std::tm tm{};
  if (gmtime_r(&t, &tm) != nullptr) std::strftime(stamp, sizeof stamp, "%Y-%m-%d--%H:%M:%S", &tm);
  const unsigned exercise = pick(60);
  std::string actors;
  for (unsigned i = 0, n = pick(4); i < n; ++i) actors += std::string(i ? ", " : "") + k_actors[pick(7)];
  char line[1024];
  std::snprintf(line, sizeof line, "%lld#%s#%s#etu%03u#%u# compile /home/etu%03u/ada/%s%u/%s%u.adb (%u bytes) %s .. ",
                offset, stamp, k_groups[student % 14], student, 20000 + student, student, k_exercises[exercise % 6],
                exercise / 6 + 1, k_exercises[exercise % 6], exercise % 10, 200 + pick(4000), actors.c_str());
  return line;
}

std::string outcome() { return pick(10) < 7 ? "  *OK*\n" : "  *ERREUR* " + std::to_string(1 + pick(4)) + "\n"; }

}  // namespace

int main(int argc, char** argv) {
  const long long entries = argc > 1 ? std::atoll(argv[1]) : 1000000;
  long long offset = 500000000;  // late 2023
  std::string out;
  for (long long n = 0; n < entries;) {
    offset += 1 + pick(60);
    // Nobody builds between midnight and eight; Sunday is quieter than the other days.
    const long long local = offset + 1195851500 + 3600;
    const long long hour = local % 86400 / 3600;
    if (hour < 8) offset += (8 - hour) * 3600;
    if ((local / 86400 + 3) % 7 == 6 && pick(3) != 0) continue;
    const unsigned student = pick(400);
    const unsigned shape = pick(1000);
    if (shape < 10 && n + 1 < entries) {
      // Two builds at once: a first half, the other's whole entry, then the first's outcome alone.
      out += first_half(offset, student) + first_half(offset, pick(400)) + outcome() + outcome();
      n += 2;
    } else if (shape < 15) {
      out += first_half(offset, student) + "\n";  // the build was killed
      ++n;
    } else if (shape < 20) {
      out += "Erreur avec la commande cd td" + std::to_string(pick(9)) + "\n";
    } else if (shape < 25) {
      out +=
          "*** ORVIK version 0.82-mobile*** Erreur d'invocation de ORVIK.*** La variable d'environnement "
          "ORVIK_SOURCE n'est pas definie." +
          first_half(offset, student) + outcome();
      ++n;
    } else {
      out += first_half(offset, student) + outcome();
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
