#include "driver/startup.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "catalogue/settings.h"
#include "driver/first_year.h"
#include "driver/incident.h"
#include "driver/log_group.h"
#include "driver/log_writer.h"
#include "driver/makefile_mode.h"
#include "driver/process.h"
#include "driver/run_context.h"

namespace driver {
namespace {

// Any kind of entry counts, even a directory or a dangling link; a failing test counts as absent.
bool makefile_present() {
  struct stat st;
  return ::lstat(std::string(makefile_name).c_str(), &st) == 0;
}

// The banner every run begins with: "This is orvik v" and the version.
void print_banner() {
  const std::string banner = "This is orvik v" + std::string(catalogue::version) + "\n";
  std::fwrite(banner.data(), 1, banner.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int run() {
  prepare_process();
  // Installed by the package, orvik is set-group-ID to the one group that may write to the usage
  // log and the incident file, and reach the syslog daemon's socket kept for orvik: they are
  // opened (or connected to) first, before anything the student controls is read, and the group
  // is then given up for the rest of the run, the compiler's included.
  open_log_at_start();
  open_incident_file_at_start();
  give_up_log_group();
  restore_environment();
  print_banner();
  const run_context context = compute_run_context();
  const std::string line = "\n[orvik] " + where() + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  if (makefile_present()) return finish(makefile_build());
  return finish(first_year_build(context));
}

}  // namespace driver
