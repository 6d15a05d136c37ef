#include "driver/first_year.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/scan.h"
#include "analysis/structural_fault.h"
#include "base/exit_status.h"
#include "base/failure.h"
#include "catalogue/catalogue.h"
#include "catalogue/settings.h"
#include "driver/compiler_errors.h"
#include "driver/incident.h"
#include "driver/log_writer.h"
#include "driver/process.h"
#include "driver/source_path.h"
#include "usage_log/format.h"
#include "usage_log/write.h"

namespace driver {
namespace {

void print_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The actors the program names, lower-cased; a source that cannot be read is warned about and has
// none. A structural fault found with `checks_enabled` goes to the caller.
analysis::name_list detected_actors(const std::string& source_name, const bool checks_enabled) {
  analysis::name_list actors;
  try {
    actors = analysis::find_actors(source_name, checks_enabled);
  } catch (const std::exception& e) {
    print_line(std::string("[orvik warning]: ") + e.what());
    return {};
  }
  actors.lower_case();
  return actors;
}

// What the compiler needs for `actors`: every library directory once, in the order first met, and
// each actor's link arguments once (the same object file twice on the command fails the link).
// The catalogue's directories are composed once per group met, however many with clauses there are.
struct compiler_settings {
  std::string search_path;
  std::string link_arguments;
};

// The compiler's settings for `actors`, in one pass that also checks each actor: nothing when
// one is misspelt, whose message check_actor has written.
std::optional<compiler_settings> settings_of(std::string_view source_name, const analysis::name_list& actors) {
  std::vector<bool> group_done(catalogue::k_group_count + 1);
  std::vector<bool> link_done(catalogue::k_link_count);
  std::vector<std::string> directories;
  compiler_settings settings;
  for (const std::string_view actor : actors) {
    if (!check_actor(source_name, actor)) return std::nullopt;
    const auto [group, link] = catalogue::look_up_actor(actor);
    if (!group_done[group]) {
      group_done[group] = true;
      for (std::string& dir : catalogue::dirs_of_group(group))
        if (std::find(directories.begin(), directories.end(), dir) == directories.end())
          directories.push_back(std::move(dir));
    }
    if (link < catalogue::k_link_count && !link_done[link]) {
      link_done[link] = true;
      settings.link_arguments += ' ';
      settings.link_arguments += catalogue::link_options_of(link);
    }
  }
  for (const std::string& dir : directories) settings.search_path += dir + ":";
  return settings;
}

long long source_size(const std::string& source_name) {
  struct stat st;
  if (::stat(source_name.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

// With fault logging on, one line in the usage log: the build of `source_name`, in the current
// directory, ends on rule `rule` broken at `line`:`column`. Escaped as a build entry is, one write.
void log_fault(const run_context& context, const std::string& record, const std::string& source_name, const int rule,
               const std::int64_t line, const std::int64_t column) {
  if (!catalogue::log_faults) return;
  // The line names the source by its absolute path; without one there is nothing to name it by.
  const std::optional<std::string> directory = current_directory();
  if (!directory) return;
  context.log_write(usage_log::log_line(usage_log::fault_entry(
      record, rule, *directory, source_name, source_size(source_name), line, column, log_text_limit())));
}

// File names are quoted, so any name reaches gnatmake unchanged and none is run by the shell.
std::string compile_command(const std::string& executable, const std::string& source_name,
                            const std::string& link_arguments) {
  return "gnatmake -o \"" + quote_for_shell(executable) + "\" \"" + quote_for_shell(source_name) + "\" `" +
         std::string(catalogue::gtkada_config_script) + "` " + link_arguments + " -largs -no-pie";
}

}  // namespace

bool check_actor(std::string_view source_name, std::string_view actor) {
  if (actor != "tarvo_text_io" && actor != "tarvo_text") return true;
  std::string message(source_name);
  message += ":1:1: Vous avez mal ecrit le nom de l'acteur Tarvo. Verifier l'ecriture exacte dans le poly. \n";
  std::fwrite(message.data(), 1, message.size(), stderr);
  return false;
}

int first_year_build(const run_context& context) {
  const std::string record =
      usage_log::run_record(context.time_offset, context.date_stamp, context.group, context.login, context.uid);
  const char* source_path = std::getenv("ORVIK_SOURCE");
  if (source_path == nullptr) {
    show_and_log(context.log_write, usage_log::refusal::version, catalogue::version);
    show_and_log(context.log_write, usage_log::refusal::invocation);
    show_and_log(context.log_write, usage_log::refusal::no_source_variable);
    return base::k_exit_input_error;
  }
  const char* verifs = std::getenv("ORVIK_VERIFS");
  const bool checks_enabled = verifs != nullptr && std::strcmp(verifs, "1") == 0;

  const source_parts source = split_source_path(source_path);
  if (::chdir(source.directory.c_str()) != 0) {
    show_and_log(context.log_write, usage_log::refusal::directory, source.directory);
    return base::k_exit_input_error;
  }
  if (!source.name.ends_with(".adb")) {
    show_and_log(context.log_write, usage_log::refusal::source_name, source.name);
    return base::k_exit_input_error;
  }
  const std::string executable = executable_name(source.name);

  analysis::name_list actors;
  try {
    actors = detected_actors(source.name, checks_enabled);
  } catch (const analysis::structural_fault& fault) {
    const std::string line = analysis::positioned_message(fault);
    std::fwrite(line.data(), 1, line.size(), stderr);
    log_fault(context, record, source.name, fault.message_number, fault.line, fault.column);
    return base::k_exit_input_error;
  }
  const std::optional<compiler_settings> settings = settings_of(source.name, actors);
  if (!settings) {
    log_fault(context, record, source.name, usage_log::k_misspelt_name_rule, 1, 1);
    return base::k_exit_input_error;
  }
  const std::string& search_path = settings->search_path;
  ::setenv("ADA_INCLUDE_PATH", search_path.c_str(), 1);
  ::setenv("ADA_OBJECTS_PATH", search_path.c_str(), 1);
  const std::string command = compile_command(executable, source.name, settings->link_arguments);

  const std::optional<std::string> directory = current_directory();
  if (!directory) {
    std::fprintf(stderr, "orvik: cannot read the current directory: %s\n", std::strerror(errno));
    return base::k_exit_internal_error;
  }
  const std::string entry_head = usage_log::build_entry_head(record, *directory, source.name, source_size(source.name));
  print_line("[orvik] " + command);
  print_line("[orvik] ADA_INCLUDE_PATH = " + search_path);

  // From here on, a failure of orvik's own is an incident, never a build outcome.
  int status = base::k_exit_command_not_run;
  compiler_error_reader errors;
  try {
    if (catalogue::log_compiler_errors) {
      status =
          run_shell_command_watching_errors(command, [&errors](std::string_view bytes) { read_errors(errors, bytes); });
      end_errors(errors);
    } else {
      status = run_shell_command(command);
    }
  } catch (const std::exception& e) {
    report_incident(e.what(), "_ARGH_");
  } catch (...) {
    report_incident("unknown failure", "_ARGH_");
  }
  // The whole entry in one write once the outcome is known: the entries of builds that end at
  // the same moment never mix, and a run killed during the compile leaves no half entry. The
  // compiler's first error, when it failed, comes in the same write, so that nothing can stand
  // between the two lines.
  const usage_log::compiler_error error_logged = first_error(errors);
  const bool log_error = status != 0 && errors.count > 0;
  log_build_entry(context.log_write, entry_head, std::move(actors), status, log_text_limit(),
                  log_error ? &error_logged : nullptr);
  return status;
}

}  // namespace driver
