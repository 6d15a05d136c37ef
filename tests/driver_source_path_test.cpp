#include "driver/source_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SplitSourcePath, DirectoryAndNameForEveryShapeOfPath) {
  const struct {
    std::string path, directory, name;
  } cases[] = {
      // a bare name builds in the current directory
      {"mission1.adb", ".", "mission1.adb"},
      {"x", ".", "x"},
      {".adb", ".", ".adb"},
      {".", ".", "."},
      {"..", ".", ".."},
      // the run of slashes before the name goes with it
      {"td3/mission1.adb", "td3", "mission1.adb"},
      {"td3//mission1.adb", "td3", "mission1.adb"},
      {"a/b/c.adb", "a/b", "c.adb"},
      {"a//b///c.adb", "a//b", "c.adb"},
      {"./td3/mission1.adb", "./td3", "mission1.adb"},
      {"../x.adb", "..", "x.adb"},
      // trailing slashes are ignored before anything else
      {"td3/", ".", "td3"},
      {"td3///", ".", "td3"},
      {"a/b/", "a", "b"},
      {"a//b//", "a", "b"},
      // slashes that only lead the path leave the root
      {"/mission1.adb", "/", "mission1.adb"},
      {"//x.adb", "/", "x.adb"},
      {"///x.adb/", "/", "x.adb"},
      {"/home/eleve/td 3/mission1.adb", "/home/eleve/td 3", "mission1.adb"},
      {"/a/b", "/a", "b"},
      // only slashes, or nothing at all
      {"/", "/", "/"},
      {"//", "/", "/"},
      {"///", "/", "/"},
      {"", ".", "."},
      // bytes other than the slash are nobody's business here
      {"dir \"$x`\\/n\\ \"$`.adb", "dir \"$x`\\", "n\\ \"$`.adb"},
      {" /\t", " ", "\t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("path [" + c.path + "]");
    const driver::source_parts parts = driver::split_source_path(c.path);
    EXPECT_EQ(parts.directory, c.directory);
    EXPECT_EQ(parts.name, c.name);
  }
}

TEST(ExecutableName, FinalDotAdbBecomesDashExe) {
  const struct {
    std::string name, expected;
  } cases[] = {
      {"mission1.adb", "mission1-exe"},   {".adb", "-exe"},
      {"a.adb.adb", "a.adb-exe"},         {"mon prog.adb", "mon prog-exe"},
      {"$(x)`y`\".adb", "$(x)`y`\"-exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(driver::executable_name(c.name), c.expected);
  }
}

TEST(QuoteForShell, BackslashBeforeTheFourBytesSpecialInDoubleQuotes) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"", ""},
      {"mission1.adb", "mission1.adb"},
      // what double quotes already protect stays as it is
      {"mon prog 'x' ~*?[a]{b};|&<>()#!\t\n", "mon prog 'x' ~*?[a]{b};|&<>()#!\t\n"},
      {"\xc3\xa9t\xc3\xa9.adb", "\xc3\xa9t\xc3\xa9.adb"},
      {"\"", "\\\""},
      {"$", "\\$"},
      {"`", "\\`"},
      {"\\", "\\\\"},
      {"a\"b.adb", "a\\\"b.adb"},
      {"$HOME.adb", "\\$HOME.adb"},
      {"$(touch x).adb", "\\$(touch x).adb"},
      {"`touch x`.adb", "\\`touch x\\`.adb"},
      {"a\\\"b", "a\\\\\\\"b"},
      {"\\$`\"\\", "\\\\\\$\\`\\\"\\\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text [" + c.text + "]");
    EXPECT_EQ(driver::quote_for_shell(c.text), c.expected);
  }
}

}  // namespace
