/*
 * Tests report::check_paths, which refuses outputs that would replace a log and --csv directories
 * that any user may write to or that another user owns. It also reports logs that are missing or
 * not regular files. The first test builds files, links, directories with set modes and FIFOs in a
 * temporary directory made the working directory, then checks each case on fresh options. The
 * second writes every CSV file the report makes and requires each name to appear in
 * report::k_csv_file_names.
 */
#include "report/output_checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "report/csv_output.h"
#include "report/tally.h"
#include "test_files.h"

namespace {

// This suffix is appended to usage errors, those starting with --, and to no other error, as the
// loop below checks.
constexpr std::string_view k_help = " (orvik-report --help lists the options)";

TEST(CheckPaths, OutputsThatWouldReplaceALogAndDirectoriesOpenToAll) {
  const struct {
    std::string label;
    std::vector<std::string> logs;
    std::string csv_dir, html_file, expected;
  } cases[] = {
      {"outputs beside the log", {"usage.log"}, "out", "page.html", ""},
      {"outputs that do not exist yet", {"usage.log"}, "new", "new/page.html", ""},
      {"the page is the log", {"page.html"}, "", "page.html", "--html page.html would replace the log page.html"},
      {"the page is the log by another name",
       {"./page.html"},
       "",
       "page.html",
       "--html page.html would replace the log ./page.html"},
      {"a link at the page's path to the log",
       {"usage.log"},
       "",
       "link.html",
       "--html link.html would replace the log usage.log"},
      {"the page is a hard link of the log",
       {"usage.log"},
       "",
       "hard.html",
       "--html hard.html would replace the log usage.log"},
      {"the log is a CSV file",
       {"usage.log", "out/builds.csv"},
       "out",
       "",
       "--csv out would replace the log out/builds.csv"},
      {"the log is a section's CSV file by another name",
       {"out/../out/students.csv"},
       "./out/",
       "",
       "--csv ./out/ would replace the log out/../out/students.csv"},
      {"a log in the --csv directory that is not one of its files", {"out/usage.log"}, "out", "", ""},
      {"a --csv directory everyone may write to",
       {"usage.log"},
       "open",
       "",
       "--csv open is a directory everyone may write to; name one of your own"},
      {"the same, with the sticky bit",
       {"usage.log"},
       "sticky",
       "",
       "--csv sticky is a directory everyone may write to; name one of your own"},
      {"a link to such a directory",
       {"usage.log"},
       "open-link",
       "",
       "--csv open-link is a directory everyone may write to; name one of your own"},
      {"a directory its group may write to", {"usage.log"}, "group", "", ""},
      {"another user's directory",
       {"usage.log"},
       "theirs",
       "",
       "--csv theirs belongs to another user; name a directory of your own"},
      {"a link another user made, to a directory of the runner's",
       {"usage.log"},
       "their-link",
       "",
       "--csv their-link belongs to another user; name a directory of your own"},
      {"a link the runner made, to a directory of the runner's", {"usage.log"}, "my-link", "", ""},
      {"a missing log", {"usage.log", "missing.log"}, "", "", "missing.log: No such file or directory"},
      {"a directory as the log", {"out"}, "", "", "out: Is a directory"},
      {"a FIFO as the log",
       {"fifo"},
       "",
       "",
       "fifo: a FIFO, not a regular file (to read it, name - and redirect standard input from it)"},
      {"a link to a FIFO",
       {"fifo-link"},
       "",
       "",
       "fifo-link: a FIFO, not a regular file (to read it, name - and redirect standard input from it)"},
      {"a character device", {"/dev/zero"}, "", "", "/dev/zero: a character device, not a regular file"},
  };
  const test_support::temp_dir dir;
  // The cases' relative paths resolve inside the temporary directory for as long as cwd lives.
  const test_support::scoped_cwd cwd(dir.path);
  dir.write("usage.log", "x\n");
  dir.write("page.html", "x\n");
  ASSERT_EQ(::symlink("usage.log", "link.html"), 0);
  // A hard link is the log's own file under a new name. The expected error for it shows that the
  // check goes by the file, not by how its path is spelled.
  ASSERT_EQ(::link("usage.log", "hard.html"), 0);
  ASSERT_EQ(::mkdir("out", 0755), 0);
  dir.write("out/builds.csv", "x\n");
  dir.write("out/students.csv", "x\n");
  dir.write("out/usage.log", "x\n");
  // chmod follows mkdir because the umask narrows mkdir's mode. 01777 adds the sticky bit, which
  // does not exempt a directory open to all, while 0775, writable only by the group, passes.
  for (const auto& [name, mode] : {std::pair{"open", 0777}, std::pair{"sticky", 01777}, std::pair{"group", 0775}}) {
    ASSERT_EQ(::mkdir(name, 0755), 0);
    ASSERT_EQ(::chmod(name, static_cast<mode_t>(mode)), 0);
  }
  ASSERT_EQ(::symlink("open", "open-link"), 0);
  // Owned by another user: only root can make them here, so the cases check what the runner owns.
  ASSERT_EQ(::mkdir("mine", 0755), 0);
  ASSERT_EQ(::mkdir("theirs", 0755), 0);
  // Both links point at the runner's own directory. When running as root, only their-link is given
  // another owner with lchown, which changes the link and not its target, so the check must look
  // at the link's owner.
  ASSERT_EQ(::symlink("mine", "their-link"), 0);
  ASSERT_EQ(::symlink("mine", "my-link"), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown("theirs", 65534, 65534), 0);
    ASSERT_EQ(::lchown("their-link", 65534, 65534), 0);
  }
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  ASSERT_EQ(::symlink("fifo", "fifo-link"), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Without root those two directories are the runner's own, so their cases are skipped.
    if (!root && (c.csv_dir == "theirs" || c.csv_dir == "their-link")) continue;
    report::options o;
    o.logs = c.logs;
    o.csv_dir = c.csv_dir;
    o.html_file = c.html_file;
    const bool usage_error = c.expected.starts_with("--");
    EXPECT_EQ(report::check_paths(o), c.expected + std::string(usage_error ? k_help : ""));
  }
}

// A CSV file the report writes but the checks do not know of could replace a log.
TEST(CheckPaths, EveryCsvFileTheReportWritesIsKnown) {
  const test_support::temp_dir dir;
  report::entry_csvs csv;
  // Entry and section CSVs are written from an empty tally, so every file name appears without any
  // log being read.
  ASSERT_EQ(report::open_entry_csvs(csv, dir.path), "");
  ASSERT_EQ(report::close_entry_csvs(csv), "");
  report::tally t;
  report::finish_tally(t);
  ASSERT_EQ(report::write_section_csvs(report::compute_sections(t), dir.path), "");
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) written.push_back(entry.path().filename());
  // Requiring at least seven files keeps an empty directory from passing the name check below.
  EXPECT_GE(written.size(), 7u);
  for (const std::string& name : written) {
    SCOPED_TRACE(name);
    EXPECT_NE(std::find(std::begin(report::k_csv_file_names), std::end(report::k_csv_file_names), name),
              std::end(report::k_csv_file_names));
  }
}

}  // namespace
