#include "analysis/parse.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "analysis/keywords.h"
#include "catalogue/failure.h"

namespace analysis {

namespace {

// Closes the source file however the scan ends.
struct file_closer {
  int fd;
  ~file_closer() { ::close(fd); }
};

}  // namespace

void init_analysis() {
  initial_state();
  init_keyword_table();
}

step_result next(const std::function<token_kind(lexbuf&)>& lexer, lexbuf& buf, const scan_state& state) {
  // Whatever goes wrong while reading, lexing or checking only ends the scan: the program is then
  // left to the compiler, with the actors gathered so far.
  try {
    const token_kind kind = lexer(buf);
    if (kind == token_kind::End_of_file) return std::nullopt;
    return ftapp(state)(lexeme(buf), kind, buf.start_position);
  } catch (...) {
    return std::nullopt;
  }
}

scan_data last_state(scan_data data, const std::function<step_result(const scan_state&)>& step, scan_state state) {
  for (;;) {
    step_result result = step(state);
    if (!result) return data;
    data = std::move(result->data);
    state = std::move(result->state);
  }
}

std::vector<std::string> find_acteurs(const std::string& file_name) {
  return find_acteurs(file_name, k_default_chunk_size);
}

std::vector<std::string> find_acteurs(const std::string& file_name, std::size_t chunk_size) {
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw catalogue::failure(catalogue::sys_error_text(file_name, errno));
  scan_data data;
  {
    const file_closer closer{fd};
    lexbuf buf = make_lexbuf(fd_source(fd), chunk_size);
    buf.current_position.file_name = file_name;
    const std::function<token_kind(lexbuf&)> lexer = token;
    data = last_state(
        scan_data{}, [&](const scan_state& state) { return next(lexer, buf, state); }, initial_state());
  }

  std::vector<std::string> acteurs;
  acteurs.reserve(data.acteurs.size());
  for (const std::string& name : data.acteurs) acteurs.push_back(name.substr(0, name.find('.')));
  data = scan_data{};  // the names now live in `acteurs` alone
  if (!acteurs.empty()) {
    std::string line = "[orvik] acteurs utilises : ";
    for (const std::string& name : acteurs) {
      line += name;
      line += ' ';
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
  return acteurs;
}

}  // namespace analysis
