#pragma once

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace test_support {

// A fresh directory under /tmp, named by its real path, removed with its contents at the end of the test.
struct temp_dir {
  std::string path;

  temp_dir() {
    char pattern[] = "/tmp/orvik-test.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = std::filesystem::canonical(pattern).string();
  }
  ~temp_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  // Writes `content` to the file `name` in the directory; returns the file's path.
  std::string write(const std::string& name, const std::string& content) const {
    const std::string file = path + "/" + name;
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }
};

// The whole content of the file at `path`, or "" when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs in `dir` for the scope, returning to the previous directory afterwards.
struct scoped_cwd {
  std::string saved;
  explicit scoped_cwd(const std::string& dir) {
    char buffer[PATH_MAX];
    saved = ::getcwd(buffer, sizeof buffer);
    EXPECT_EQ(::chdir(dir.c_str()), 0);
  }
  ~scoped_cwd() { EXPECT_EQ(::chdir(saved.c_str()), 0); }
};

// Local times are those of UTC from here on in the test.
struct utc_zone {
  utc_zone() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
};

}  // namespace test_support
