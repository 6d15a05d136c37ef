/*
 * Tests a persistent singly linked list. `push` and `pop` return new lists and leave the receiver
 * unchanged, so several lists can share one tail. Iteration runs from the most recent push, and
 * `size` counts every reachable cell. The tests check that dropping one list keeps cells that
 * other lists still reach, and that releasing millions of cells needs no stack frame per cell.
 */
#include "analysis/plist.h"

#include <gtest/gtest.h>

#include <string>

namespace analysis {
namespace {

// Elements front to back, then the size: pushing "a" then "b" renders as "b a (2)".
std::string render(const plist<std::string>& list) {
  std::string text;
  for (const std::string& s : list) text += s + " ";
  return text + "(" + std::to_string(list.size()) + ")";
}

TEST(Plist, PushAndPopMakeNewListsAndShareTheRest) {
  const plist<std::string> empty;
  const plist<std::string> a = empty.push("a");
  const plist<std::string> ba = a.push("b");
  const plist<std::string> ca = a.push("c");
  EXPECT_EQ(render(empty), "(0)");
  EXPECT_EQ(render(ba), "b a (2)");
  EXPECT_EQ(render(ca), "c a (2)");
  EXPECT_EQ(render(ca.pop()), "a (1)");
  EXPECT_EQ(render(ca.pop().pop()), "(0)");
  EXPECT_TRUE(ca.pop().pop().empty());
  EXPECT_EQ(ca.front(), "c");
}

TEST(Plist, DroppingAListKeepsTheCellsOthersShare) {
  plist<std::string> shared;
  for (int i = 0; i < 3; ++i) shared = shared.push(std::to_string(i));
  plist<std::string> keeper = shared.push("k");
  {
    plist<std::string> other = shared.push("x").push("y");
    // Both `other` and the old handle go at this scope's end, so only `keeper` still reaches cells
    // 2 1 0.
    shared = plist<std::string>();
  }
  EXPECT_EQ(render(keeper), "k 2 1 0 (4)");
}

// A chain of a million cells must be released without one stack frame per cell.
TEST(Plist, LongChainsAreReleasedWithoutDeepRecursion) {
  constexpr int k_length = 3'000'000;
  plist<std::string> list;
  for (int i = 0; i < k_length; ++i) list = list.push("name");
  const plist<std::string> middle = [&] {
    plist<std::string> l = list;
    // After 1.5 million pops, `middle` shares the lower half of the chain with `list`.
    for (int i = 0; i < k_length / 2; ++i) l = l.pop();
    return l;
  }();
  EXPECT_EQ(list.size(), static_cast<std::size_t>(k_length));
  list = plist<std::string>();  // releases the first half only
  EXPECT_EQ(middle.size(), static_cast<std::size_t>(k_length / 2));
  std::size_t counted = 0;
  for (const std::string& s : middle) counted += s == "name";
  EXPECT_EQ(counted, static_cast<std::size_t>(k_length / 2));
}

}  // namespace
}  // namespace analysis
