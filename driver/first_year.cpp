#include "driver/first_year.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "analysis/parse.h"
#include "catalogue/catalogue.h"
#include "catalogue/exit_status.h"
#include "catalogue/failure.h"
#include "catalogue/settings.h"
#include "driver/incident.h"
#include "driver/process.h"
#include "driver/source_path.h"
#include "driver/usage_log.h"

namespace driver {
namespace {

void print_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The actors the program names, lower-cased; a source that cannot be read is warned about and has none.
std::vector<std::string> detected_actors(const std::string& source_name) {
  std::vector<std::string> actors;
  try {
    actors = analysis::find_acteurs(source_name);
  } catch (const std::exception& e) {
    print_line(std::string("[orvik warning]: ") + e.what());
    return {};
  }
  for (std::string& actor : actors) actor = catalogue::ascii_lower(actor);
  return actors;
}

// Each actor once, at its first place: what the catalogue is asked about, however many with
// clauses name the same library.
std::vector<std::string_view> distinct_actors(const std::vector<std::string>& actors) {
  std::unordered_set<std::string_view> seen;
  seen.reserve(actors.size());
  std::vector<std::string_view> distinct;
  for (const std::string& actor : actors)
    if (seen.insert(actor).second) distinct.push_back(actor);
  return distinct;
}

// Every library directory of every actor, once each, in the order first met.
std::string search_path_of(const std::vector<std::string_view>& actors) {
  std::vector<std::string> directories;
  for (const std::string_view actor : actors)
    for (std::string& dir : catalogue::actor_dirs(actor))
      if (std::find(directories.begin(), directories.end(), dir) == directories.end())
        directories.push_back(std::move(dir));
  std::string path;
  for (const std::string& dir : directories) path += dir + ":";
  return path;
}

// Once per actor: the same object file twice on the command fails the link.
std::string link_arguments_of(const std::vector<std::string_view>& actors) {
  std::string arguments;
  for (const std::string_view actor : actors)
    if (const auto options = catalogue::actor_link_options(actor)) arguments += " " + *options;
  return arguments;
}

long long source_size(const std::string& source_name) {
  struct stat st;
  if (::stat(source_name.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

// File names are quoted, so any name reaches gnatmake unchanged and none is run by the shell.
std::string compile_command(const std::string& executable, const std::string& source_name,
                            const std::string& link_arguments) {
  return "gnatmake -o \"" + quote_for_shell(executable) + "\" \"" + quote_for_shell(source_name) + "\" `" +
         std::string(catalogue::gtkada_config_script) + "` " + link_arguments + " -largs -no-pie";
}

}  // namespace

bool check_acteur(std::string_view source_name, std::string_view actor) {
  if (actor != "tarvo_text_io" && actor != "tarvo_text") return true;
  std::string message(source_name);
  message += ":1:1: Vous avez mal ecrit le nom de l'acteur Tarvo. Verifier l'ecriture exacte dans le poly. \n";
  std::fwrite(message.data(), 1, message.size(), stderr);
  return false;
}

int ada1a(const run_context& context) {
  const std::string record =
      run_record(context.time_offset, context.date_stamp, context.groupe, context.login, context.uid);
  const char* source_path = std::getenv("ORVIK_SOURCE");
  if (source_path == nullptr) {
    dlog(context.log_write, "*** ORVIK version " + std::string(catalogue::version));
    dlog(context.log_write, "*** Erreur d'invocation de ORVIK.");
    dlog(context.log_write, "*** La variable d'environnement ORVIK_SOURCE n'est pas definie.");
    return catalogue::k_exit_input_error;
  }
  const char* verifs = std::getenv("ORVIK_VERIFS");
  catalogue::checks_enabled = verifs != nullptr && std::strcmp(verifs, "1") == 0;

  const source_parts source = split_source_path(source_path);
  if (::chdir(source.directory.c_str()) != 0) {
    dlog(context.log_write, "Erreur avec la commande cd " + source.directory);
    return catalogue::k_exit_input_error;
  }
  if (!source.name.ends_with(".adb")) {
    dlog(context.log_write, "*** Erreur : Le nom du fichier source '" + source.name + "' devrait se terminer par .adb");
    return catalogue::k_exit_input_error;
  }
  const std::string executable = executable_name(source.name);

  const std::vector<std::string> actors = detected_actors(source.name);
  for (const std::string& actor : actors)
    if (!check_acteur(source.name, actor)) return catalogue::k_exit_input_error;

  const std::vector<std::string_view> distinct = distinct_actors(actors);
  const std::string search_path = search_path_of(distinct);
  ::setenv("ADA_INCLUDE_PATH", search_path.c_str(), 1);
  ::setenv("ADA_OBJECTS_PATH", search_path.c_str(), 1);
  const std::string command = compile_command(executable, source.name, link_arguments_of(distinct));

  const std::optional<std::string> directory = current_directory();
  if (!directory) {
    std::fprintf(stderr, "orvik: cannot read the current directory: %s\n", std::strerror(errno));
    return catalogue::k_exit_internal_error;
  }
  const std::string entry_head = build_entry_head(record, *directory, source.name, source_size(source.name));
  print_line("[orvik] " + command);
  print_line("[orvik] ADA_INCLUDE_PATH = " + search_path);

  // From here on, a failure of orvik's own is an incident, never a build outcome.
  int status = catalogue::k_exit_command_not_run;
  try {
    status = run_shell_command(command);
  } catch (const std::exception& e) {
    vrai_pb(e.what(), "_ARGH_");
  } catch (...) {
    vrai_pb("unknown failure", "_ARGH_");
  }
  // The whole entry in one write once the outcome is known: the entries of builds that end at
  // the same moment never mix, and a run killed during the compile leaves no half entry.
  context.log_write(build_entry(entry_head, actors, status, log_text_limit()));
  return status;
}

}  // namespace driver
