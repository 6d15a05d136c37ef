// orvik-tokens FILE: prints the tokens of FILE, one per line, as the scan sees them.
// A developer's tool; orvik itself takes no arguments.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include "analysis/lexer.h"
#include "base/failure.h"

int main(const int argc, char** const argv) {
  if (argc != 2) {
    std::fputs("usage: orvik-tokens FILE\n", stderr);
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "orvik-tokens: %s\n", base::sys_error_text(argv[1], errno).c_str());
    return 1;
  }
  try {
    analysis::lexbuf buf = analysis::make_lexbuf(analysis::fd_source(fd));
    buf.current_position.file_name = argv[1];
    std::string out;
    for (;;) {
      const analysis::token_kind kind = analysis::token(buf);
      const analysis::source_position& p = buf.start_position;
      out += std::to_string(p.line);
      out += ':';
      out += std::to_string(analysis::column(p));
      out += ' ';
      out += analysis::kind_name(kind);
      out += ' ';
      out += analysis::visible_bytes(analysis::lexeme(buf));
      out += '\n';
      // Written in pieces, so a huge file needs no huge string.
      if (out.size() >= 64 * 1024 || kind == analysis::token_kind::End_of_file) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
      }
      if (kind == analysis::token_kind::End_of_file) break;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvik-tokens: %s: %s\n", argv[1], e.what());
    ::close(fd);
    return 1;
  }
  ::close(fd);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
