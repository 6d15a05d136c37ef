#include "analysis/scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "analysis/structural_fault.h"
#include "base/failure.h"

namespace analysis {

namespace {

// Closes the source file however the scan ends.
struct file_closer {
  int fd;
  ~file_closer() { ::close(fd); }
};

void write_actors_line(const name_list& actors) {
  if (actors.empty()) return;
  // The names are already written as the line wants them, each followed by a blank.
  constexpr std::string_view k_head = "[orvik] acteurs utilises : ";
  std::fwrite(k_head.data(), 1, k_head.size(), stdout);
  std::fwrite(actors.text().data(), 1, actors.text().size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

scan_data scan_tokens(lexbuf& buf, const bool checks_enabled) {
  scan_state state;
  try {
    for (token_kind kind = token(buf); kind != token_kind::End_of_file; kind = token(buf)) {
      apply_token(state, lexeme(buf), kind, buf.start_position, checks_enabled);
    }
  } catch (const structural_fault&) {
    throw;
  } catch (...) {
    // Whatever else goes wrong while reading, lexing or checking only ends the scan: the program
    // is then left to the compiler, with the actors gathered so far.
  }
  return std::move(state.data);
}

name_list find_actors(const std::string& file_name, const bool checks_enabled, const std::size_t chunk_size) {
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw base::failure(base::sys_error_text(file_name, errno));
  name_list actors;
  {
    const file_closer closer{fd};
    lexbuf buf = make_lexbuf(fd_source(fd), chunk_size);
    buf.current_position.file_name = file_name;
    actors = std::move(scan_tokens(buf, checks_enabled).actors);
  }
  actors.cut_at_dot_and_reverse();
  write_actors_line(actors);
  return actors;
}

}  // namespace analysis
