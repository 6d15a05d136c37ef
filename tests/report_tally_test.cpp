#include "report/tally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "log_reading.h"
#include "report/figures.h"
#include "report/html_page.h"
#include "report/reading.h"
#include "report/sections.h"

namespace {

using report::tally;
using usage_log::line_items;

// Tallies the entries of `lines`, each a whole log line.
tally tally_lines(const std::vector<std::string>& lines) {
  tally t;
  line_items items;
  for (const std::string& line : lines) {
    usage_log::parse_line(line, items);
    for (const usage_log::log_entry& e : items.entries) report::tally_entry(t, e);
  }
  return t;
}

std::string entry(const std::string& login, const std::string& exercise, const std::string& outcome,
                  const std::string& stamp = "2024-03-07--09:05:00") {
  return "1#" + stamp + "#C#" + login + "#1000# compile /home/" + login + "/" + exercise + " (9 bytes) ecran .. " +
         outcome;
}

// A line of `login`'s attempt at `exercise`, `minutes` after a base time: 'S' a success, 'F' a
// failed build, 'U' a build of unknown outcome, '1' to '7' a fault line of that rule.
std::string attempt_at(const std::string& login, const std::string& exercise, long long minutes, char kind) {
  const std::string record = std::to_string(600000000 + minutes * 60) + "#2026-11-02--10:00:00#C#" + login + "#1000#";
  const std::string path = " /home/" + login + "/" + exercise + " (9 bytes) ";
  if (kind >= '1' && kind <= '7') return record + " regle " + kind + path + "3:1";
  return record + " compile" + path + " .. " + (kind == 'S' ? "  *OK*" : kind == 'F' ? "  *ERREUR* 1" : "");
}

TEST(StuckStudents, FailedOrRefusedInARowRecentlyOnACourseExercise) {
  std::vector<std::string> lines;
  // 24 students who built td1 at once: a class in which one student's own file is a stray.
  for (int i = 0; i < 24; ++i) lines.push_back(attempt_at("f" + std::to_string(i), "td1/a.adb", 0, 'S'));
  for (int i = 0; i < 3; ++i) lines.push_back(attempt_at("f" + std::to_string(i), "td2/b.adb", 0, 'S'));
  for (const auto& [login, exercise, minutes, kind] : std::vector<std::tuple<std::string, std::string, int, char>>{
           {"ann", "td1/a.adb", 0, 'F'},
           {"ann", "td1/a.adb", 10, 'F'},
           {"ann", "td1/a.adb", 20, 'S'},
           {"ann", "td1/a.adb", 30, 'F'},  // ann: one since her success
           {"bob", "td1/a.adb", 100, 'F'},
           {"bob", "td1/a.adb", 110, 'F'},
           {"bob", "td1/a.adb", 115, 'U'},
           {"bob", "td1/a.adb", 120, 'F'},  // an unknown outcome is skipped
           {"dan", "td2/b.adb", 230, '4'},
           {"dan", "td2/b.adb", 200, '5'},
           {"dan", "td2/b.adb", 210, '5'},
           {"dan", "td2/b.adb", 220, '4'},  // refused four times, read out of order
           {"eve", "ada/jeu.adb", 240, 'F'},
           {"eve", "ada/jeu.adb", 250, 'F'},
           {"eve", "ada/jeu.adb", 260, 'F'},
           {"cy", "td1/a.adb", 10, 'F'},
           {"cy", "td1/a.adb", 20, 'F'},
           {"cy", "td1/a.adb", 30, 'F'},
       }) {
    lines.push_back(attempt_at(login, exercise, minutes, kind));
  }
  // A line from ten years ahead, after the log's last change: it cannot be now.
  lines.push_back(attempt_at("zed", "td1/a.adb", 10LL * 365 * 24 * 60, 'S'));
  const struct {
    std::string label;
    report::stuck_rule rule;
    std::string expected;
  } cases[] = {
      {"by default", {}, "cy td1/a.adb 3 250 1; bob td1/a.adb 3 160 1; dan td2/b.adb 4 60 regle 4; "},
      {"the last within 200 minutes", {3, 200, 0}, "bob td1/a.adb 3 160 1; dan td2/b.adb 4 60 regle 4; "},
      {"the first at least 150 minutes before now", {3, 1440, 150}, "cy td1/a.adb 3 250 1; bob td1/a.adb 3 160 1; "},
      {"four in a row", {4, 1440, 0}, "dan td2/b.adb 4 60 regle 4; "},
      {"two in a row: ann's run of one stays out",
       {2, 1440, 0},
       "cy td1/a.adb 3 250 1; bob td1/a.adb 3 160 1; dan td2/b.adb 4 60 regle 4; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    tally t;
    t.stuck = c.rule;
    t.now_limit = 600000000 + 300 * 60;
    line_items items;
    for (const std::string& line : lines) {
      usage_log::parse_line(line, items);
      for (const usage_log::log_entry& e : items.entries) report::tally_entry(t, e);
    }
    report::finish_tally(t);
    ASSERT_TRUE(t.has_now);
    EXPECT_EQ(t.now, 600000000 + 260 * 60);  // eve's last attempt
    EXPECT_TRUE(t.exercises[report::index_find(t.exercise_index, "ada/jeu.adb")].stray);
    std::string shown;
    for (const report::stuck_student& s : report::stuck_students(t)) {
      const report::pair_stats& pair = t.pairs[s.pair];
      shown += t.students[pair.student].login + " " + t.exercises[pair.exercise].name + " " +
               std::to_string(pair.walk.run) + " " + std::to_string(s.minutes) + " " +
               (pair.latest_rule > 0 ? "regle " + std::to_string(pair.latest_rule)
                                     : std::string(pair.latest_status.data(), pair.latest_status_length)) +
               "; ";
    }
    EXPECT_EQ(shown, c.expected);
  }
}

TEST(Stamps, KeptAsNumbersAndCountedBackByTheCalendar) {
  const struct {
    std::string stamp;
    long long seconds;
    std::string expected;
  } cases[] = {
      {"2026-11-02--10:00:00", 0, "2026-11-02--10:00:00"},
      {"2026-11-02--10:00:00", 3 * 3600 + 61, "2026-11-02--06:58:59"},
      {"2026-03-01--00:00:30", 60, "2026-02-28--23:59:30"},     // across a month end
      {"2024-03-01--00:00:30", 60, "2024-02-29--23:59:30"},     // a leap year
      {"2027-01-01--00:10:00", 86400, "2026-12-31--00:10:00"},  // across a year end
      {"1970-01-01--00:00:05", 10, "1969-12-31--23:59:55"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    const long long day = usage_log::stamp_day(c.stamp);
    const report::stamp_number n = report::stamp_number_of(c.stamp, day);
    EXPECT_EQ(report::stamp_string(n), c.stamp);
    EXPECT_EQ(report::stamp_before(n, c.seconds), c.expected);
  }
  EXPECT_EQ(report::stamp_number_of("", -1), 0);
  EXPECT_EQ(report::stamp_string(0), "");
}

TEST(StrayExercises, ASingleStudentsFewTriesOrAFewStudentsInALargeClass) {
  const struct {
    long long students, attempts, class_size;
    bool stray;
  } cases[] = {
      {1, 2, 5, true},     {1, 3, 5, false},    // one student: at most two tries
      {1, 3, 21, true},    {1, 3, 20, false},   // under 5 % of the class
      {2, 10, 41, true},   {2, 10, 40, false},  //
      {3, 3, 1000, false}, {1, 1, 1, true},     // three students are a course's exercise
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.students) + " students, " + std::to_string(c.attempts) + " attempts, class of " +
                 std::to_string(c.class_size));
    EXPECT_EQ(report::is_stray(c.students, c.attempts, c.class_size), c.stray);
  }
}

TEST(Tally, CountsByStudentExerciseGroupDayHourAndLibrary) {
  const tally t = tally_lines({
      entry("ann", "td1/a.adb", "  *OK*", "2024-03-07--09:05:00"),        // Thursday
      entry("ann", "td1/a.adb", "  *ERREUR* 4", "2024-03-10--23:59:59"),  // Sunday
      entry("bob", "td1/a.adb", "", "2024-03-11--00:00:00"),              // Monday
      "2#2024-03-11--08:00:00#D#bob#1001# compile /x/td2/b.adb (1 bytes) ecran, tarvo, ecran .. ",
      "3##D#bob#1001# compile /x/td2/b.adb (1 bytes)  ..   *OK*",
  });
  EXPECT_EQ(t.total.builds, 5);
  EXPECT_EQ(t.total.successes, 2);
  EXPECT_EQ(t.total.failures, 1);
  EXPECT_EQ(t.total.unknown, 2);
  EXPECT_EQ(t.students.size(), 3u);  // bob with uid 1000 and bob with uid 1001 are two students
  EXPECT_EQ(t.exercises.size(), 2u);
  EXPECT_EQ(t.exercises[report::index_find(t.exercise_index, "td1/a.adb")].students, 2);
  EXPECT_EQ(t.groups[report::index_find(t.group_index, "C")].students, 2);
  EXPECT_EQ(t.groups[report::index_find(t.group_index, "D")].counts.builds, 2);
  EXPECT_EQ(t.undated, 1);
  EXPECT_EQ(t.first_day, 20240307);
  EXPECT_EQ(t.last_day, 20240311);
  EXPECT_EQ(t.days.size(), 3u);
  EXPECT_EQ(t.days.at(20240311).builds, 2);
  EXPECT_EQ(t.hours[3][9], 1);   // Thursday 09h
  EXPECT_EQ(t.hours[6][23], 1);  // Sunday 23h
  EXPECT_EQ(t.hours[0][0], 1);   // Monday 00h
  EXPECT_EQ(t.hours[0][8], 1);
  EXPECT_EQ(t.actors[report::index_find(t.actor_index, "ecran")], 4);  // once per entry however often named
  EXPECT_EQ(t.actors[report::index_find(t.actor_index, "tarvo")], 1);
  EXPECT_EQ(report::index_find(t.actor_index, "robot"), UINT32_MAX);
  EXPECT_DOUBLE_EQ(report::success_rate(t.total), 200.0 / 3);
}

TEST(Tally, ALibraryNamedOverAndOverCountsOnceInTime) {
  // An entry of 200,000 names, as a line of up to a megabyte may hold: each library once per entry,
  // found in one pass over the names.
  std::string names = "ecran";
  for (int i = 0; i < 100000; ++i) names += ", tarvo, ecran";
  const tally t = tally_lines({"1##C#a#5# compile /h/m.adb (9 bytes) " + names + " ..   *OK*",
                               "2##C#a#5# compile /h/m.adb (9 bytes) tarvo, robot, tarvo ..   *OK*"});
  EXPECT_EQ(t.actors[report::index_find(t.actor_index, "ecran")], 1);
  EXPECT_EQ(t.actors[report::index_find(t.actor_index, "tarvo")], 2);
  EXPECT_EQ(t.actors[report::index_find(t.actor_index, "robot")], 1);
}

TEST(Tally, BuildsAndOutcomesPerLabMachine) {
  const std::string ok = "  *OK*", failed = "  *ERREUR* 1";
  const auto from = [](const std::string& host, const std::string& line) {
    return "Mar  7 09:05:01 " + host + " orvik[12]: " + line;
  };
  const tally plain = tally_lines({entry("ann", "td1/a.adb", ok)});
  EXPECT_FALSE(report::has_hosts(plain));
  // Hosts alternate from line to line, and a plain line comes between them.
  const tally t = tally_lines({
      from("pc1", entry("ann", "td1/a.adb", ok)),
      from("pc2", entry("bob", "td1/a.adb", failed)),
      from("pc1", entry("ann", "td1/a.adb", failed)),
      entry("cy", "td1/a.adb", ok),
      from("pc1", entry("cy", "td1/a.adb", "")),
      from("pc2", entry("bob", "td1/a.adb", ok)),
  });
  ASSERT_TRUE(report::has_hosts(t));
  std::string shown;
  for (const std::uint32_t i : report::hosts_by_attempts(t)) {
    const report::host_stats& h = t.hosts[i];
    shown += "[" + h.name + "] " + std::to_string(h.counts.builds) + " " + std::to_string(h.counts.successes) + " " +
             std::to_string(h.counts.failures) + " " + std::to_string(h.counts.unknown) + "; ";
  }
  EXPECT_EQ(shown, "[pc1] 3 1 1 1; [pc2] 2 1 1 0; [] 1 1 0 0; ");
}

// A log line of `login`'s attempt at td1/a.adb at `offset`: 'S' a success, 'F' a failed build, 'U'
// a build of unknown outcome, '1' to '7' a fault line of that rule.
std::string attempt(const std::string& login, long long offset, char kind) {
  const std::string record = std::to_string(offset) + "#2024-03-07--09:05:00#C#" + login + "#1000#";
  const std::string path = " /home/" + login + "/td1/a.adb (9 bytes) ";
  if (kind >= '1' && kind <= '7') return record + " regle " + kind + path + "3:1";
  return record + " compile" + path + " .. " + (kind == 'S' ? "  *OK*" : kind == 'F' ? "  *ERREUR* 1" : "");
}

TEST(TimeToFix, EpisodesPerStudentAndExerciseInOrderOfTime) {
  struct timed {
    std::string login;
    long long offset;
    char kind;
  };
  const struct {
    std::string label;
    std::vector<timed> attempts;  // in log order
    std::string expected;         // fixed, median, 90th percentile, open
  } cases[] = {
      {"a fault, then a failed build, then a success",
       {{"ann", 100, '2'}, {"ann", 160, 'F'}, {"ann", 400, 'S'}},
       "fixed 1, median 300, p90 300, open 0"},
      {"two students interleaved on one exercise",
       {{"ann", 100, 'F'},
        {"bob", 110, 'F'},
        {"ann", 150, 'S'},
        {"bob", 170, '7'},
        {"bob", 400, 'S'},
        {"ann", 500, 'F'},
        {"ann", 520, 'S'}},
       "fixed 3, median 50, p90 290, open 0"},
      {"a success with nothing open closes nothing",
       {{"ann", 100, 'S'}, {"ann", 200, 'S'}, {"ann", 300, 'F'}, {"ann", 360, 'S'}, {"ann", 400, 'S'}},
       "fixed 1, median 60, p90 60, open 0"},
      {"unknown outcomes neither open nor close",
       {{"ann", 100, 'U'}, {"ann", 150, 'S'}, {"ann", 200, 'F'}, {"ann", 250, 'U'}, {"ann", 330, 'S'}},
       "fixed 1, median 130, p90 130, open 0"},
      {"episodes open at the end",
       {{"ann", 100, 'F'}, {"ann", 130, 'S'}, {"ann", 200, 'F'}, {"bob", 50, '1'}, {"bob", 60, 'F'}, {"cy", 10, 'U'}},
       "fixed 1, median 30, p90 30, open 2"},
      {"ties on time_offset go in log order: a failure then a success",
       {{"ann", 100, 'F'}, {"ann", 100, 'S'}},
       "fixed 1, median 0, p90 0, open 0"},
      {"ties on time_offset go in log order: a success then a failure",
       {{"ann", 100, 'S'}, {"ann", 100, 'F'}},
       "fixed 0, median -1, p90 -1, open 1"},
      {"an attempt read after later ones takes its place in time",
       {{"ann", 300, 'S'}, {"ann", 400, 'F'}, {"ann", 500, 'S'}, {"ann", 100, '4'}, {"ann", 200, 'F'}},
       "fixed 2, median 100, p90 200, open 0"},
      {"ten episodes: the 5th and 9th of the sorted times",
       {{"a1", 0, 'F'},   {"a1", 70, 'S'}, {"a2", 0, 'F'},  {"a2", 20, 'S'}, {"a3", 0, 'F'},
        {"a3", 100, 'S'}, {"a4", 0, 'F'},  {"a4", 40, 'S'}, {"a5", 0, 'F'},  {"a5", 90, 'S'},
        {"a6", 0, 'F'},   {"a6", 10, 'S'}, {"a7", 0, 'F'},  {"a7", 60, 'S'}, {"a8", 0, 'F'},
        {"a8", 30, 'S'},  {"a9", 0, 'F'},  {"a9", 80, 'S'}, {"a10", 0, 'F'}, {"a10", 50, 'S'}},
       "fixed 10, median 50, p90 90, open 0"},
      {"negative offsets", {{"ann", -100, 'F'}, {"ann", -40, 'S'}}, "fixed 1, median 60, p90 60, open 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> lines;
    for (const timed& a : c.attempts) lines.push_back(attempt(a.login, a.offset, a.kind));
    tally t = tally_lines(lines);
    report::finish_tally(t);
    ASSERT_EQ(t.exercises.size(), 1u);
    const report::exercise_stats& e = t.exercises[0];
    EXPECT_EQ("fixed " + std::to_string(e.fixed) + ", median " + std::to_string(e.median_fix) + ", p90 " +
                  std::to_string(e.p90_fix) + ", open " + std::to_string(e.open),
              c.expected);
  }
}

TEST(TimeToFix, EachExerciseHasItsOwnEpisodes) {
  tally t = tally_lines({
      entry("ann", "td1/a.adb", "  *ERREUR* 1", "2024-03-07--09:05:00"),
      entry("ann", "td2/b.adb", "  *OK*", "2024-03-07--09:05:00"),  // another exercise closes nothing
  });
  report::finish_tally(t);
  EXPECT_EQ(t.exercises[report::index_find(t.exercise_index, "td1/a.adb")].open, 1);
  EXPECT_EQ(t.exercises[report::index_find(t.exercise_index, "td1/a.adb")].fixed, 0);
  EXPECT_EQ(t.exercises[report::index_find(t.exercise_index, "td2/b.adb")].fixed, 0);
}

TEST(Faults, ByRuleWithTheStudentsWhoBrokeItAndByExercise) {
  const tally t = tally_lines({
      attempt("ann", 1, '2'),
      attempt("ann", 2, '2'),  // the same student again: one student
      attempt("bob", 3, '2'),
      attempt("bob", 4, '7'),
      attempt("bob", 5, 'F'),
      "6##C#cy#1000# regle 6 /home/cy/td2/b.adb (-1 bytes) 12:4",
  });
  EXPECT_EQ(t.total.refused, 5);  // a fault line is an attempt, refused
  EXPECT_EQ(t.total.builds, 1);   // and no build
  EXPECT_EQ(t.total.attempts(), 6);
  EXPECT_DOUBLE_EQ(report::success_rate(t.total), 0);
  EXPECT_EQ(t.rule_faults[2], 3);
  EXPECT_EQ(t.rule_students[2], 2);
  EXPECT_EQ(t.rule_faults[7], 1);
  EXPECT_EQ(t.rule_students[7], 1);
  EXPECT_EQ(t.rule_faults[6], 1);
  EXPECT_EQ(t.rule_faults[1], 0);
  const report::exercise_stats& td1 = t.exercises[report::index_find(t.exercise_index, "td1/a.adb")];
  EXPECT_EQ(td1.counts.refused, 4);
  EXPECT_EQ(td1.faults_by_rule[2], 3);
  EXPECT_EQ(td1.faults_by_rule[7], 1);
  EXPECT_EQ(td1.students, 2);
  EXPECT_EQ(td1.counts.builds, 1);
  EXPECT_EQ(t.students[report::index_find(t.student_index, std::string("cy\0"
                                                                       "1000",
                                                                       7))]
                .counts.refused,
            1);
  EXPECT_EQ(report::rules_by_faults(t), (std::vector<int>{2, 6, 7}));
  EXPECT_EQ(report::rule_label(2), "2 : variables du programme principal avant un sous-programme");
}

TEST(ExerciseOf, LastDirectoryComponentAndSource) {
  const struct {
    std::string path, expected;
  } cases[] = {{"/home/a/td3/mission1.adb", "td3/mission1.adb"}, {"//x.adb", "x.adb"}, {"/td1/x.adb", "td1/x.adb"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::size_t slash = c.path.rfind('/');
    const std::string_view path = c.path;
    EXPECT_EQ(report::exercise_of(path.substr(0, slash), path.substr(slash + 1)), c.expected);
  }
}

TEST(Identities, LoginsWithSeveralUidsAndUidsWithSeveralLogins) {
  const std::string build = " compile /home/x/td1/a.adb (9 bytes) ecran ..   *OK*";
  const tally t = tally_lines({
      "1#2024-03-07--09:05:00#C#ann#1000#" + build,              // ann with her uid
      "2#2024-03-06--10:00:00#C#ann#1000#" + build,              // an earlier stamp, read later
      "3#2024-03-08--08:00:00#C#ann#1001#" + build,              // ann with bob's uid
      "4##C#ann#1001# regle 2 /home/x/td1/a.adb (9 bytes) 3:1",  // a fault line counts, undated
      "5#2024-03-09--09:00:00#C#bob#1001#" + build,
      "6#2024-03-09--09:00:00#C#Ann#1002#" + build,  // another login by its case: a uid of its own
      "7#2024-03-09--09:00:00#C#cy#1003#" + build,   // no conflict
      "8#2024-03-09--09:00:00#C##1004#" + build,     // an unknown login shares nothing
      "9#2024-03-09--09:00:00#C##1005#" + build,
  });
  std::string shown;
  for (const report::identity_conflict& c : report::identity_conflicts(t)) {
    const report::student_stats& s = t.students[c.student];
    shown += s.login + "/" + s.uid + (c.shared_login ? " login" : "") + (c.shared_uid ? " uid" : "") + " " +
             std::to_string(s.counts.attempts()) + " " + s.first_stamp + " " + s.last_stamp + "; ";
  }
  EXPECT_EQ(shown,
            "ann/1000 login 2 2024-03-06--10:00:00 2024-03-07--09:05:00; "
            "ann/1001 login uid 2 2024-03-08--08:00:00 2024-03-08--08:00:00; "
            "bob/1001 uid 1 2024-03-09--09:00:00 2024-03-09--09:00:00; ");
}

TEST(Identities, AStudentIsTheLoginAndUidAsLoggedWhateverTheOutputsShow) {
  tally t;
  line_items items;
  for (const std::string line : {"1##C#ann#1000# compile /h/td1/a.adb (9 bytes)  ..   *OK*",
                                 "2##C#ann#1001# compile /h/td1/a.adb (9 bytes)  ..   *OK*"}) {
    usage_log::parse_line(line, items);
    usage_log::log_entry e = items.entries.at(0);
    const std::string_view login = e.login, uid = e.uid;
    e.login = "etudiant-1";
    e.uid = "";
    report::tally_entry(t, e, login, uid);
  }
  ASSERT_EQ(t.students.size(), 2u);
  EXPECT_EQ(t.students[1].login, "etudiant-1");
  EXPECT_EQ(report::identity_conflicts(t).size(), 2u);
}

// A build of `login` at `exercise`, `second` seconds after a base time, and before it its
// compiler-error line when `message` is not empty; `outcome` "S" a success, "F" a failure, "U" a
// first half (outcome unknown), "R" a fault line.
std::vector<std::string> build_at(const std::string& login, const std::string& uid, const std::string& exercise,
                                  long long second, const std::string& outcome, const std::string& message = "") {
  const std::string record = std::to_string(600000000 + second) + "#2026-11-02--10:00:00#C#" + login + "#" + uid + "#";
  const std::string path = " /home/" + login + "/" + exercise + " (9 bytes) ";
  std::vector<std::string> lines;
  if (!message.empty()) lines.push_back(record + " erreur" + path + "x.adb:1:1 1 " + message);
  if (outcome == "R") {
    lines.push_back(record + " regle 2" + path + "3:1");
  } else {
    lines.push_back(record + " compile" + path + " .. " +
                    (outcome == "S"   ? "  *OK*"
                     : outcome == "F" ? "  *ERREUR* 1"
                                      : ""));
  }
  return lines;
}

// Worked out by hand. Kinds: U = "_" is undefined, S = missing ";", N = missing ";" at N,
// E = "end _;" expected.
//   ann td1/a.adb:  0 U, 60 U, 120 U, 180 S, 240 OK, 300 E, 330 E (read first), 600 OK
//     strings U U U (r = 2), S (r = 0), E E (r = 1); episodes 0-240 of U (240 s), 300-600 of E (300 s)
//   ann td2/b.adb:  1000 U, 1100 failed without a line, 1200 U, 1300 U, 1500 OK
//     strings U (r = 0), U U (r = 1); episode 1000-1500 of U (500 s)
//   bob td1/a.adb:  100 refused, 150 S, 200 S, 210 unknown, 220 N, 400 OK, 500 S, 560 OK
//     strings S S (r = 1: the unknown is skipped), N (r = 0: another kind), S (r = 0); episode
//     100-400 opened by a refused attempt (no kind), 500-560 of S (60 s)
//   an error line of bob's followed by ann's build: an orphan, which labels nothing.
// Density r * r / (r + 1): ann 4/3 + 1/2 + 1/2 = 7/3 = 2.33, repeats U 3, E 1; bob 1/2, S 1.
// Lines: U 6 (ann, td1 and td2), S 4 (ann and bob, td1), N 1, E 2 (ann, td1): 13 of 14 failed
// builds. Time to fix (nearest rank): U [240, 500] median 240, p90 500; S [60]; N none; E [300].
// Most frequent by exercise: td1 S 4 (U 3, E 2, N 1), td2 U 3.
TEST(ErrorKinds, RepeatedErrorDensityAndTimeToFixByKind) {
  const std::string undefined = "\"Y\" is undefined", semicolon = "missing \";\"", end = "\"end Foo;\" expected";
  std::vector<std::string> lines;
  for (const auto& [login, uid, exercise, second, outcome, message] :
       std::vector<std::tuple<std::string, std::string, std::string, long long, std::string, std::string>>{
           {"ann", "1001", "td1/a.adb", 0, "F", "\"X\" is undefined"},
           {"ann", "1001", "td1/a.adb", 60, "F", "\"Y\" is undefined (more references follow)"},
           {"bob", "1002", "td1/a.adb", 100, "R", ""},
           {"ann", "1001", "td1/a.adb", 120, "F", undefined},
           {"bob", "1002", "td1/a.adb", 150, "F", semicolon},
           {"ann", "1001", "td1/a.adb", 180, "F", semicolon},
           {"bob", "1002", "td1/a.adb", 200, "F", semicolon},
           {"bob", "1002", "td1/a.adb", 210, "U", ""},
           {"bob", "1002", "td1/a.adb", 220, "F", "missing \";\" at 12"},
           {"ann", "1001", "td1/a.adb", 240, "S", ""},
           {"ann", "1001", "td1/a.adb", 330, "F", end},  // read before the build of 300
           {"ann", "1001", "td1/a.adb", 300, "F", "\"end Mission1;\" expected"},
           {"bob", "1002", "td1/a.adb", 400, "S", ""},
           {"bob", "1002", "td1/a.adb", 500, "F", semicolon},
           {"bob", "1002", "td1/a.adb", 560, "S", ""},
           {"ann", "1001", "td1/a.adb", 600, "S", ""},
           {"ann", "1001", "td2/b.adb", 1000, "F", undefined},
           {"ann", "1001", "td2/b.adb", 1100, "F", ""},
           {"ann", "1001", "td2/b.adb", 1200, "F", undefined},
           {"ann", "1001", "td2/b.adb", 1300, "F", undefined},
           {"ann", "1001", "td2/b.adb", 1500, "S", ""},
       }) {
    for (std::string& line : build_at(login, uid, exercise, second, outcome, message)) lines.push_back(line);
  }
  lines.push_back(build_at("bob", "1002", "td2/b.adb", 2000, "F", undefined)[0]);
  lines.push_back(build_at("ann", "1001", "td2/b.adb", 2000, "S")[0]);
  tally t;
  test_support::tally_log(t, lines);
  report::finish_tally(t);

  EXPECT_EQ(t.skipped[static_cast<std::size_t>(usage_log::skip_kind::orphan_error)], 1);
  EXPECT_EQ(t.total.failures, 14);
  EXPECT_EQ(t.error_lines, 13);
  const struct {
    std::string kind;
    long long lines, students, exercises, fixed, median, p90;
  } kinds[] = {
      {"\"_\" is undefined", 6, 1, 2, 2, 240, 500},
      {"missing \";\"", 4, 2, 1, 1, 60, 60},
      {"missing \";\" at N", 1, 1, 1, 0, -1, -1},
      {"\"end _;\" expected", 2, 1, 1, 1, 300, 300},
  };
  ASSERT_EQ(t.kinds.size(), std::size(kinds));
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    const std::uint32_t n = report::index_find(t.kind_index, k.kind);
    ASSERT_NE(n, UINT32_MAX);
    const report::error_kind_stats& s = t.kinds[n];
    EXPECT_EQ(std::tie(s.lines, s.students, s.exercises, s.fixed, s.median_fix, s.p90_fix),
              std::tie(k.lines, k.students, k.exercises, k.fixed, k.median, k.p90));
  }
  const struct {
    std::string login;
    long long errors;
    double density;
    std::string most_repeated;
    long long repeats;
  } students[] = {
      {"ann", 9, 7.0 / 3, "\"_\" is undefined", 3},
      {"bob", 4, 0.5, "missing \";\"", 1},
  };
  for (const auto& st : students) {
    SCOPED_TRACE(st.login);
    const auto it = std::find_if(t.students.begin(), t.students.end(),
                                 [&](const report::student_stats& s) { return s.login == st.login; });
    ASSERT_NE(it, t.students.end());
    EXPECT_EQ(it->errors, st.errors);
    EXPECT_DOUBLE_EQ(it->repeated_error_density, st.density);
    EXPECT_EQ(report::kind_text(t, it->most_repeated_kind), st.most_repeated);
    EXPECT_EQ(it->most_repeats, st.repeats);
  }
  for (const auto& [exercise, kind, count] : std::vector<std::tuple<std::string, std::string, long long>>{
           {"td1/a.adb", "missing \";\"", 4}, {"td2/b.adb", "\"_\" is undefined", 3}}) {
    SCOPED_TRACE(exercise);
    const report::exercise_stats& x = t.exercises[report::index_find(t.exercise_index, exercise)];
    EXPECT_EQ(report::kind_text(t, x.top_error), kind);
    EXPECT_EQ(x.top_error_count, count);
  }
}

}  // namespace

namespace {

// Every cell of every section of `t`'s report, as the outputs show it, and the page.
std::string everything_shown(const tally& t) {
  report::report_model model = report::compute_sections(t, true);
  std::string out = report::render_html(model);
  for (const report::section& s : model.sections) {
    out += std::string(s.id) + "\n";
    for (const std::vector<report::cell>& row : s.rows) {
      for (const report::cell& c : row) out += report::display_text(c) + ",";
      out += "\n";
    }
  }
  return out;
}

// A log of `count` attempts by 7 students at 4 exercises, its times mostly rising and sometimes
// earlier than the line before, with builds of each outcome, fault lines and compiler-error lines
// of 3 kinds before failed builds (often the same kind again).
std::vector<std::string> shuffled_log(int count, unsigned seed) {
  std::vector<std::string> lines;
  unsigned long long state = seed * 2654435761ULL + 1;
  const auto pick = [&](unsigned n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>((state >> 33) % n);
  };
  long long t = 600000000;
  const char* messages[] = {"\"X\" is undefined", "missing \";\"", "\"end P;\" expected"};
  for (int i = 0; i < count; ++i) {
    t += pick(400);
    const long long at = pick(10) == 0 ? t - pick(5000) : t;
    const std::string login = "s" + std::to_string(pick(7)), exercise = "td" + std::to_string(pick(4)) + "/p.adb";
    const std::string record = std::to_string(at) + "#2026-11-02--10:00:00#G" + std::to_string(pick(2)) + "#" + login +
                               "#" + std::to_string(1000 + login[1]) + "#";
    const std::string path = " /home/" + login + "/" + exercise + " (9 bytes) ";
    const unsigned kind = pick(10);
    if (kind == 0) {
      lines.push_back(record + " regle " + std::to_string(1 + pick(7)) + path + "3:1");
    } else if (kind < 5) {
      if (kind < 4) lines.push_back(record + " erreur" + path + "p.adb:3:1 1 " + messages[pick(3)]);
      lines.push_back(record + " compile" + path + "ecran ..   *ERREUR* 1");
    } else {
      lines.push_back(record + " compile" + path + "ecran .. " + (kind == 9 ? "" : "  *OK*"));
    }
  }
  return lines;
}

TEST(IncrementalFinish, FinishingAfterEachPieceGivesWhatFinishingOnceGives) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<std::string> lines = shuffled_log(600, seed);
    report::options o;
    report::reading once, often;
    ASSERT_EQ(report::start_reading(once, o), "");
    ASSERT_EQ(report::start_reading(often, o), "");
    std::size_t next_finish = seed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      report::read_line(once, lines[i], true);
      report::read_line(often, lines[i], true);
      // Pieces of 1 line to a few dozen, as refreshes come.
      if (i == next_finish) {
        report::finish_tally(often.t);
        next_finish += 1 + (i * seed) % 40;
      }
    }
    report::finish_tally(once.t);
    report::finish_tally(often.t);
    ASSERT_GT(once.t.error_lines, 0);
    ASSERT_GT(once.t.total.refused, 0);
    EXPECT_EQ(everything_shown(often.t), everything_shown(once.t));
    // Finishing again with nothing new changes nothing.
    report::finish_tally(often.t);
    EXPECT_EQ(everything_shown(often.t), everything_shown(once.t));
  }
}

}  // namespace
