/*
 * Checks check_actor's verdict on an actor name for a source file. Only "tarvo_text_io" and
 * "tarvo_text" are refused, compared as whole names with case left as given. A refusal writes the
 * source name and a fixed message to standard error, and standard output stays empty in every
 * case.
 */
#include "driver/first_year.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string k_misspelled =
    ":1:1: Vous avez mal ecrit le nom de l'acteur Tarvo. Verifier l'ecriture exacte dans le poly. \n";

TEST(CheckActeur, OnlyTheTwoKnownMisspellingsAreRefused) {
  const struct {
    std::string source, actor;
    bool accepted;
  } cases[] = {
      {"mission1.adb", "tarvo_text_io", false},
      {"td 3.adb", "tarvo_text", false},
      {"mission1.adb", "tarvo", true},
      {"mission1.adb", "ada", true},
      // whole-name comparison on names already lowered by the caller
      {"mission1.adb", "Tarvo_Text_IO", true},
      {"mission1.adb", "tarvo_text_io2", true},
      {"mission1.adb", "tarvo_tex", true},
      {"mission1.adb", " tarvo_text", true},
      {"mission1.adb", "tarvo_texte", true},
      {"mission1.adb", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actor);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const bool accepted = driver::check_actor(c.source, c.actor);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(accepted, c.accepted);
    // The message names the source, never the actor.
    EXPECT_EQ(err, c.accepted ? "" : c.source + k_misspelled);
    EXPECT_EQ(out, "");
  }
}

}  // namespace
