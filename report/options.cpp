/*
 * Turns the command line into an options struct and makes the texts of --help, --config and an
 * unmatched --group. parse_options walks the arguments once: bare words and "-" are logs, flags
 * are set, and an option with a value takes it after "=" or as the next argument, each value
 * checked as it is read. Checks that join several options (date order, a key without --anonymise,
 * --every without --follow, standard input read twice) run after the loop, where the --follow
 * defaults for window and stuck-after are also filled in. parse_day and parse_count accept only
 * plain decimal digits of the expected shape.
 */
#include "report/options.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/escape.h"
#include "catalogue/settings.h"

namespace report {
namespace {

// A page's name: one that ends in .html or .htm, in any letter case, so that a forgotten name
// never makes the page replace the log named after the option.
bool page_name(const std::string& name) {
  // Lower-casing first lets "Report.HTM" pass as well as "report.html".
  const std::string lowered = base::ascii_lower(name);
  return lowered.ends_with(".html") || lowered.ends_with(".htm");
}

// Precondition: at + count is within text; parse_count passes the whole text and parse_day has
// checked for 10 characters first.
bool digits(const std::string& text, std::size_t at, std::size_t count) {
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// A whole number from `low` to `high` written in decimal, or -1.
long long parse_count(const std::string& text, long long low, long long high) {
  // Twelve digits stay below 10^12, which always fits a long long, so stoll can neither throw nor
  // overflow; the digit check also refuses the signs and leading spaces that stoll would accept.
  if (text.empty() || text.size() > 12 || !digits(text, 0, text.size())) return -1;
  const long long value = std::stoll(text);
  return value < low || value > high ? -1 : value;
}

// The longest --window or --stuck-after: a hundred years, in minutes.
constexpr long long k_longest_minutes = 100LL * 366 * 24 * 60;

// The longest --every: an hour, in seconds.
constexpr long long k_longest_every = 3600;

// How many of the groups found an unmatched --group lists, before "...".
constexpr std::size_t k_groups_listed = 20;

}  // namespace

// found is taken by value because it is sorted here for the message; the first asked group that
// matches no found one, letter case ignored, ends the search.
std::string unmatched_group(const std::vector<std::string>& asked, std::vector<std::string> found) {
  for (const std::string& g : asked) {
    const bool matched =
        std::any_of(found.begin(), found.end(), [&](const std::string& f) { return base::same_ignoring_case(g, f); });
    if (matched) continue;
    std::sort(found.begin(), found.end());
    std::string list;
    // With 21 or more names found, the 21st place shows "..." and the rest are left out; with 20
    // or fewer, every name is listed.
    for (std::size_t i = 0; i < found.size() && i <= k_groups_listed; ++i)
      list += (i == 0 ? "" : ", ") + (i == k_groups_listed ? std::string("...") : base::escape_log_text(found[i]));
    // No group found in any log read gives "none" rather than an empty list.
    if (found.empty()) list = "none";
    return "--group " + base::escape_log_text(g) + " matches no group of the logs read (groups: " + list + ")";
  }
  return "";
}

// The shape is checked before stoi, so stoi only ever sees digits.
long long parse_day(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digits(text, 0, 4) || !digits(text, 5, 2) ||
      !digits(text, 8, 2)) {
    return -1;
  }
  const int year = std::stoi(text.substr(0, 4));
  const int month = std::stoi(text.substr(5, 2));
  const int day = std::stoi(text.substr(8, 2));
  // The Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // For 2023-02-29, February's length is 28 + 0, so day 29 is refused; 2024-02-29 passes with 28 +
  // 1.
  if (month < 1 || month > 12 || day < 1 || day > lengths[month - 1] + (month == 2 && leap ? 1 : 0)) return -1;
  // As a number, YYYYMMDD keeps the order of dates: 2024-03-04 gives 20240304, below 20240308, so
  // since and until compare directly.
  return year * 10000LL + month * 100 + day;
}

std::string parse_options(const std::vector<std::string>& args, options& out) {
  // After "--", every later argument is a log, even one that starts with "-"; the *_given flags
  // record which of --every, --window and --stuck-after were set, for the checks after the loop.
  bool only_logs = false, every_given = false, window_given = false, after_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A copy, because it is cut at "=" below, while args[i] keeps the whole text for the
    // unknown-option message.
    std::string arg = args[i];
    // A lone "-" is standard input, so it is taken as a log, not an option.
    if (only_logs || arg == "-" || !arg.starts_with("-")) {
      out.logs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_logs = true;
      continue;
    }
    if (arg == "--help") {
      out.help = true;
      continue;
    }
    if (arg == "--version") {
      out.version = true;
      continue;
    }
    if (arg == "--config") {
      out.config = true;
      continue;
    }
    if (arg == "--anonymise") {
      out.anonymise = true;
      continue;
    }
    if (arg == "--follow") {
      out.follow = true;
      continue;
    }
    // Options with a value: "--name VALUE" or "--name=VALUE".
    std::string value;
    // Only the first "=" splits, so "--group=a=b" asks for group "a=b".
    const std::size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg.resize(equals);
    }
    const bool stuck_option = arg == "--stuck-attempts" || arg == "--window" || arg == "--stuck-after";
    if (arg != "--since" && arg != "--every" && arg != "--until" && arg != "--group" && arg != "--csv" &&
        arg != "--html" && arg != "--anonymise-key" && !stuck_option) {
      // A flag given a value, such as "--follow=yes", reaches here as "--follow" and is refused as
      // unknown, shown with its whole text.
      return "unknown option " + args[i];
    }
    if (equals == std::string::npos) {
      // The next argument becomes the value as it stands, even when it starts with "-", and ++i
      // keeps it from being read again as an argument.
      if (i + 1 == args.size()) return arg + " needs a value";
      value = args[++i];
    }
    if (arg == "--every") {
      // parse_count's -1 marks a refused value, so out.every is negative exactly when the value
      // was refused.
      out.every = parse_count(value, 1, k_longest_every);
      if (out.every < 0)
        return "--every needs a whole number of seconds from 1 to " + std::to_string(k_longest_every) + ", not '" +
               value + "'";
      every_given = true;
    } else if (stuck_option) {
      // --stuck-after may be 0, its default, and the other two must be at least 1;
      // --stuck-attempts goes up to a million, the two minute options up to a hundred years.
      const long long low = arg == "--stuck-after" ? 0 : 1;
      const long long high = arg == "--stuck-attempts" ? 1000000 : k_longest_minutes;
      const long long n = parse_count(value, low, high);
      if (n < 0)
        return arg + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" +
               value + "'";
      (arg == "--stuck-attempts" ? out.stuck_attempts : arg == "--window" ? out.window : out.stuck_after) = n;
      // Remembered so that the --follow defaults below never replace a value given on the command
      // line.
      window_given = window_given || arg == "--window";
      after_given = after_given || arg == "--stuck-after";
    } else if (arg == "--since" || arg == "--until") {
      const long long day = parse_day(value);
      // parse_day refuses the empty text too, so the dates never reach the emptiness check below.
      if (day < 0) return arg + " needs a date YYYY-MM-DD, not '" + value + "'";
      (arg == "--since" ? out.since : out.until) = day;
    } else if (value.empty()) {
      // Only --group, --csv, --anonymise-key and --html get this far, and each of them needs text;
      // the numeric and date options have already refused an empty value.
      return arg + " needs a value that is not empty";
    } else if (arg == "--group") {
      // --group adds up when repeated, while a repeated --csv, --anonymise-key or --html keeps the
      // last value.
      out.groups.push_back(value);
    } else if (arg == "--csv") {
      out.csv_dir = value;
    } else if (arg == "--anonymise-key") {
      out.anonymise_key = value;
    } else if (!page_name(value)) {
      // --html is the only option left at this point, and its name must pass page_name.
      return "--html needs a file name ending in .html or .htm, not '" + value + "'";
    } else {
      out.html_file = value;
    }
  }
  // These checks come after the loop, so the order of options on the command line never matters;
  // -1 means unset, so one date bound alone always passes.
  if (out.since >= 0 && out.until >= 0 && out.since > out.until) return "--since comes after --until";
  // A key alone would anonymise nothing, which the user cannot have meant.
  if (!out.anonymise_key.empty() && !out.anonymise) return "--anonymise-key needs --anonymise";
  // every_given is checked rather than out.every, since the default of 10 is set whatever the
  // command line says.
  if (every_given && !out.follow) return "--every needs --follow";
  // While the lab works, who has been stuck for ten minutes of the last twenty.
  if (out.follow && !window_given) out.window = 20;
  if (out.follow && !after_given) out.stuck_after = 10;
  // The names are learnt in a first reading of the logs, and standard input cannot be read twice;
  // the log followed is learnt piece by piece as it is read.
  for (std::size_t i = 0; i < out.logs.size(); ++i) {
    // Only the last log is followed, so "-" in last place passes with --follow and --anonymise,
    // while "-" anywhere earlier is refused.
    const bool followed = out.follow && i + 1 == out.logs.size();
    if (out.anonymise && out.logs[i] == "-" && !followed)
      return "--anonymise reads each log twice, which standard input cannot be";
  }
  return "";
}

// The key path comes from the build's settings; the rest of the text is fixed.
std::string usage_text() {
  return "Usage: orvik-report [options] [LOG...]\n"
         "Summarises orvik's usage logs: builds and outcomes per student, group and exercise, the\n"
         "course rules broken and the time students take to fix a failed build.\n"
         "LOG is a usage log, gzip-compressed when its name ends in .gz, or - for standard input;\n"
         "without LOG, the site's usage log is read. A central syslog host's file reads too.\n"
         "\n"
         "  --since DATE    only entries of DATE (YYYY-MM-DD, local time) or later\n"
         "  --until DATE    only entries of DATE or earlier\n"
         "  --group G       only group G (may be repeated)\n"
         "  --csv DIR       also write attempts.csv, builds.csv, faults.csv, stuck.csv, students.csv,\n"
         "                  exercises.csv, progress.csv, groups.csv, hosts.csv, identities.csv,\n"
         "                  skipped.csv in DIR\n"
         "  --html FILE     also write a self-contained page of charts and tables to FILE (.html, .htm)\n"
         "  --follow        then keep reading what is appended to the last LOG (or the site's usage\n"
         "                  log) as it grows, through rotations, and rewrite the outputs as it does,\n"
         "                  until interrupted; with --csv, the files of one row per line are written\n"
         "                  at the end. Stuck then means the last attempt within 20 minutes of the\n"
         "                  clock and the first at least 10 minutes before it\n"
         "  --every S       with --follow, refresh every S seconds when lines came (default 10, 1 to\n"
         "                  3600), and at least once a minute\n"
         "  --stuck-attempts N  a student is stuck on an exercise after N attempts in a row failed\n"
         "                  or refused (default 3)...\n"
         "  --window M      ...the last of them within M minutes of now (default 1440)...\n"
         "  --stuck-after M ...and the first at least M minutes before now (default 0); now is the\n"
         "                  latest attempt counted, no later than the newest log's modification time\n"
         "  --anonymise     replace each student (login and uid) by a pseudonym etudiant-<12 hex digits>\n"
         "                  and each uid by uid-<12 hex digits> wherever they stand, and keep only the\n"
         "                  exercise's part of each directory (each log is read twice: not standard input)\n"
         "  --anonymise-key FILE\n"
         "                  the key of --anonymise, instead of the site's " +
         std::string(catalogue::anonymise_key_path) +
         "\n"
         "  --config        show what this build was configured with (log, incident file, site\n"
         "                  paths, what it logs, the key's path, version) and exit\n"
         "  --help          show this help and exit\n"
         "  --version       show the version and exit\n"
         "\n"
         "Pseudonyms come from the key: the same student has the same pseudonym in every report made\n"
         "with the same key, and a new or lost key gives every student a new one. Copy the key to every\n"
         "host that makes reports, readable by root and the log readers' group only, and never give it\n"
         "to students: with it and a login, anyone can compute the pseudonym. Make one with\n"
         "  head -c 32 /dev/urandom > FILE; chmod 640 FILE\n"
         "\n"
         "Outputs replace their files whole and never one of the logs; a --csv directory everyone may\n"
         "write to is refused, and so is a log that is not a regular file.\n"
         "Exit status: 0 on success, 2 on a usage error, an unreadable log or key, or an unwritable output.\n";
}

std::string config_text() {
  std::string text;
  // Only the value is escaped: the names are literals written here, and a value with a line end
  // could otherwise forge a line.
  const auto line = [&text](std::string_view name, std::string_view value) {
    text += name;
    text += ": ";
    text += base::escape_log_text(value);
    text += '\n';
  };
  // Booleans show as "yes" or "no", like the other values.
  const auto yes_no = [](bool on) { return on ? "yes" : "no"; };
  line("version", catalogue::version);
  // A site whose log goes to the syslog daemon never opens the file: naming it would mislead.
  if (catalogue::log_syslog.empty()) {
    line("usage log", catalogue::log_path);
  } else {
    line("syslog facility", catalogue::log_syslog);
    line("syslog socket", catalogue::syslog_socket);
  }
  line("incident file", catalogue::incident_file);
  line("sources root", catalogue::sources_root);
  line("site script", catalogue::gtkada_config_script);
  line("log faults", yes_no(catalogue::log_faults));
  line("log compiler errors", yes_no(catalogue::log_compiler_errors));
  line("anonymise key", catalogue::anonymise_key_path);
  line("log weeks kept", catalogue::log_keep_weeks);
  return text;
}

}  // namespace report
