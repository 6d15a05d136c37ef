// Every kind of line, written by usage_log's writers and read back by parse_line: each field read
// must be the value as written (escaped), so that the writer and the reader cannot drift apart.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "base/escape.h"
#include "line_items_render.h"
#include "test_files.h"
#include "usage_log/format.h"
#include "usage_log/parse.h"
#include "usage_log/syslog_frame.h"
#include "usage_log/write.h"

namespace {

using test_support::render;
using test_support::utc_zone;
using usage_log::refusal;

enum class kind { build, first_half, fault, refusal_text };
// How the line reaches the file the report reads: orvik's own log, or a central syslog host in
// its traditional or its high-precision format.
enum class carrier { file, syslog_traditional, syslog_rfc3339 };

// One line as written: the writers' arguments.
struct written {
  std::string label;
  kind what = kind::build;
  carrier via = carrier::file;
  std::int64_t offset = 513950800;
  std::string stamp = "2024-03-07--09:05:00", group = "C", login = "alice";
  long long uid = 1000;
  std::string directory = "/home/alice/td3", source = "mission1.adb";
  long long size = 512;
  std::vector<std::string> actors = {"ecran", "tarvo"};
  int status = 0;
  int rule = 2;
  std::int64_t row = 5, column = 4;
  refusal refused = refusal::directory;
  std::string detail = "";
  std::size_t max_text = std::string::npos;
};

constexpr std::string_view k_host = "lab-pc-12";

// The text of the line (without its line end) as the report finds it in its file.
std::string line_of(const written& w) {
  const std::string record = usage_log::run_record(w.offset, w.stamp, w.group, w.login, w.uid);
  const std::string head = usage_log::build_entry_head(record, w.directory, w.source, w.size);
  std::string text;
  switch (w.what) {
    case kind::build: text = usage_log::build_entry(head, w.actors, w.status, w.max_text); break;
    case kind::first_half:
      text = usage_log::log_line(usage_log::cut_build_entry(head, w.actors, usage_log::k_half_end, std::string::npos));
      break;
    case kind::fault:
      text =
          usage_log::log_line(usage_log::fault_entry(record, w.rule, w.directory, w.source, w.size, w.row, w.column));
      break;
    case kind::refusal_text: text = usage_log::log_line(usage_log::refusal_text(w.refused, w.detail)); break;
  }
  text.pop_back();  // the line end, which the report's reader takes off
  if (w.via == carrier::file) return text;
  // 2024-03-07 09:05:01 UTC, sent at local3.info; the central host drops the priority and puts
  // its own stamp and the sender's name before the tag.
  const std::string record_sent = usage_log::syslog_record(19, usage_log::k_syslog_info, 1709802301, 4242, text);
  const std::size_t stamp = record_sent.find('>') + 1;
  const std::string tag_and_text = record_sent.substr(stamp + 16);
  const std::string host_stamp =
      w.via == carrier::syslog_traditional ? record_sent.substr(stamp, 15) : "2024-03-07T10:05:01.123456+01:00";
  return host_stamp + " " + std::string(k_host) + " " + tag_and_text;
}

// The actors of a build entry as written: what stands between the head and the tail.
std::string actors_as_written(const written& w) {
  const std::string head = base::escape_log_text(usage_log::build_entry_head(
      usage_log::run_record(w.offset, w.stamp, w.group, w.login, w.uid), w.directory, w.source, w.size));
  const std::string tail = w.what == kind::build ? usage_log::entry_tail(w.status) : std::string(usage_log::k_half_end);
  const std::string text = usage_log::cut_build_entry(head, w.actors, tail, w.max_text);
  return text.substr(head.size(), text.size() - head.size() - tail.size());
}

// What `render` should make of the parse of `w`: its one entry's fields, each escaped as written,
// or the one refusal.
std::string expected_render(const written& w) {
  if (w.what == kind::refusal_text) return "R1 O0 U0 P0";
  const auto escaped = [](std::string_view field) { return usage_log::escape_field(field); };
  std::string out = std::to_string(w.offset) + "|" + escaped(w.stamp) + "|" + escaped(w.group) + "|" +
                    escaped(w.login) + "|" + std::to_string(w.uid) + "|" + escaped(w.directory) + "|" +
                    escaped(w.source) + "|" + std::to_string(w.size) + "|";
  if (w.what == kind::fault) {
    out += "rule " + std::to_string(w.rule) + " at " + std::to_string(w.row) + ":" + std::to_string(w.column);
  } else {
    out += actors_as_written(w) + "|";
    out += w.what == kind::first_half ? "?" : std::to_string(w.status) + (w.status == 0 ? " ok" : " failed");
  }
  if (w.via != carrier::file) out += " @" + std::string(k_host);
  return out + "; R0 O0 U0 P0";
}

// `count` names of five letters, about six bytes each in the list.
std::vector<std::string> many_actors(std::size_t count) { return std::vector<std::string>(count, "ecran"); }

TEST(RoundTrip, EveryKindOfLineReadsBackAsWritten) {
  const utc_zone zone;
  const std::vector<written> cases = {
      {.label = "build entry, success"},
      {.label = "build entry, compile error", .status = 4},
      {.label = "build entry, no process started", .actors = {}, .status = 99},
      {.label = "build entry, shell killed", .status = 255},
      {.label = "first half without its outcome", .what = kind::first_half},
      {.label = "fault line", .what = kind::fault},
      {.label = "fault line, misspelt library name",
       .what = kind::fault,
       .rule = usage_log::k_misspelt_name_rule,
       .row = 1,
       .column = 1},
      {.label = "refusal: version", .what = kind::refusal_text, .refused = refusal::version, .detail = "0.82"},
      {.label = "refusal: invocation", .what = kind::refusal_text, .refused = refusal::invocation},
      {.label = "refusal: no source variable", .what = kind::refusal_text, .refused = refusal::no_source_variable},
      {.label = "refusal: source name", .what = kind::refusal_text, .refused = refusal::source_name, .detail = "x.ADB"},
      {.label = "refusal: directory",
       .what = kind::refusal_text,
       .refused = refusal::directory,
       .detail = "/nulle/part"},
      {.label = "refusal: directory with a line end", .what = kind::refusal_text, .detail = "td\n3"},
      {.label = "build entry through syslog", .via = carrier::syslog_traditional, .status = 2},
      {.label = "build entry through syslog, RFC 3339 stamp", .via = carrier::syslog_rfc3339},
      {.label = "first half through syslog", .what = kind::first_half, .via = carrier::syslog_traditional},
      {.label = "fault line through syslog", .what = kind::fault, .via = carrier::syslog_rfc3339},
      {.label = "refusal through syslog",
       .what = kind::refusal_text,
       .via = carrier::syslog_traditional,
       .refused = refusal::invocation},
      {.label = "line end and tab in the login", .login = "bob\n601251999\tx"},
      {.label = "line ends and tabs in the directory", .directory = "/h/t\td\r\nx"},
      {.label = "control bytes in a fault line's directory", .what = kind::fault, .directory = "/h/\x01\x7f"},
      {.label = "'..' and ' .. ' in the directory", .directory = "/h/../a .. b/.."},
      {.label = "' .. ' in the directory, no actors", .directory = "/h/a .. b", .actors = {}},
      {.label = "' compile ' and ' regle ' in the directory", .directory = "/h/x compile y/ regle 3 z"},
      {.label = "' regle ' in a fault line's directory", .what = kind::fault, .directory = "/h/ regle 3 z"},
      {.label = "' (12 bytes) ' in the directory", .directory = "/h/a (12 bytes) b"},
      {.label = "' (12 bytes) 3:4 ' in a fault line's directory",
       .what = kind::fault,
       .directory = "/h/a (12 bytes) 3:4 b"},
      {.label = "UTF-8 in the login, the directory and the source",
       .login = "jos\xc3\xa9",
       .directory = "/home/\xc3\xa9l\xc3\xa8ve/\xc3\xa9t\xc3\xa9",
       .source = "\xc3\xa9t\xc3\xa9.adb"},
      {.label = "blank in the directory", .directory = "/home/bob/tp 1"},
      {.label = "root directory", .directory = "/"},
      {.label = "size that could not be read", .size = -1},
      {.label = "fault line, size that could not be read", .what = kind::fault, .size = -1},
      {.label = "empty date stamp", .stamp = ""},
      {.label = "empty date stamp and login, unknown group", .stamp = "", .group = "Zinconnus", .login = ""},
      {.label = "negative offset", .offset = -100, .stamp = "2007-11-23--20:56:40"},
      {.label = "8,000 bytes of actors in the file log", .actors = many_actors(1400)},
      {.label = "a control byte in an actor", .actors = {"ecran", "so\x01n"}},
      {.label = "8,000 bytes of actors cut for syslog",
       .via = carrier::syslog_traditional,
       .actors = many_actors(1400),
       .max_text = usage_log::k_syslog_max_text},
      // A '#' in a field is written \035, so no field can start another record or end its own; an
      // anchor in the directory comes after the record's own and stays part of the directory.
      {.label = "'#' and an anchor in the login", .login = "bob#1002# compile /x"},
      {.label = "'#' in the group", .group = "C#D"},
      {.label = "an anchor in the directory", .directory = "/h/a#1# compile /x"},
      {.label = "a fault anchor in a fault line's directory", .what = kind::fault, .directory = "/h/a#1# regle 3 /x"},
      // A backslash is written as typed: "\\035" typed reads back as the four bytes it is.
      {.label = "a backslash and 035 typed in the login and the directory",
       .login = "bob\\035x",
       .directory = "/h/a\\035b\\"},
  };
  usage_log::line_items items;
  for (const written& w : cases) {
    SCOPED_TRACE(w.label);
    const std::string line = line_of(w);
    usage_log::parse_line(line, items);
    EXPECT_EQ(render(items), expected_render(w)) << line;
    // The stamp's day, which the report counts by, is read from the stamp as written.
    if (!items.entries.empty()) {
      EXPECT_EQ(items.entries[0].day, usage_log::stamp_day(usage_log::escape_field(w.stamp)));
    }
  }
}

}  // namespace
