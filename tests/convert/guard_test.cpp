/*
 * Checks guarded, which runs an operation and turns anything it throws, of any type, into one
 * fixed panic error while passing the exception to an optional hook; returned results and errors
 * pass through unchanged. It also checks that the four JSON-reading operations refuse input that
 * is not UTF-8 with one shared message.
 */
#include "convert/guard.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <new>
#include <string>

#include "codec/internal_fault.hpp"
#include "convert/edit_check.hpp"
#include "convert/operations.hpp"

namespace zarv::convert {
namespace {

// The hook stores the caught exception here so each case can see the hook was called.
std::exception_ptr last_fault;
void remember(std::exception_ptr fault) noexcept { last_fault = std::move(fault); }

TEST(Guard, EveryFaultBecomesThePanicAndResultsPassUnchanged) {
  // An InternalFault, a standard exception and a thrown int, so that every kind of throw is
  // covered.
  const std::function<Output()> throwing[] = {
      []() -> Output { throw InternalFault("a zero-width PNG"); },
      []() -> Output { throw std::bad_alloc(); },
      []() -> Output { throw 42; },
  };
  for (const auto& operation : throwing) {
    last_fault = nullptr;
    const auto result = guarded(operation, remember);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "panic: internal error while processing input");
    EXPECT_NE(last_fault, nullptr) << "the hook is told of the fault";
  }
  // Called without a hook; music_detect's own error for empty input passes through as it is.
  const auto refused = guarded([] { return music_detect({}); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "input ended before 8 bytes were available (got 0)");
  // Eight bytes that music_detect recognises and answers with the kind name "hmp".
  const std::uint8_t tag[] = {'H', 'M', 'I', 'M', 'I', 'D', 'I', 'P'};
  const auto detected = guarded([&] { return music_detect(tag); });
  ASSERT_TRUE(detected);
  EXPECT_EQ(std::string(detected->bytes().begin(), detected->bytes().end()), "hmp");
}

TEST(Guard, DocumentsThatAreNotUtf8AreRefusedByTheLibraryItself) {
  const std::uint8_t text[] = {'{', 0xFF, '}'};
  // 0xFF never occurs in UTF-8, so each operation must refuse the text with the same message.
  for (const auto operation : {dungeon_from_json, save_from_json, dungeon_json_problems, save_json_problems}) {
    const auto result = operation(Bytes(text));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "input is not valid UTF-8 JSON");
  }
}

}  // namespace
}  // namespace zarv::convert
