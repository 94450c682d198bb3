#pragma once
// Why one file of a command failed to convert. Most failures are the
// library's own (its exports hand back their message as text, the C++
// interface its error value); the rest are the command's: where the output
// would go, and what it refuses to write.
//
// The command only ever shows these, so an error keeps its rendered text
// rather than the value it came from: this header then needs none of the
// library's error types, and each command file names only those it uses.
#include <concepts>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace zarv::cli {

namespace conversion_error {

// An export refused the input; its message as the C interface returned it.
struct Refused {
  std::string message;
};
// The output would replace the input itself.
struct WouldOverwrite {
  std::string output;
};
// The folder the output goes into cannot be made.
struct CannotCreateFolder {
  std::string folder;
  std::error_code code;
};
// A folder among the inputs, without -r.
struct FolderWithoutRecursive {};
// An edited document that the written file would not keep as it stands
// (as the library's edit check names it); one line per problem.
struct Inconsistent {
  std::vector<std::string> problems;
};

std::string message_of(const Refused& error);
std::string message_of(const WouldOverwrite& error);
std::string message_of(const CannotCreateFolder& error);
std::string message_of(const FolderWithoutRecursive& error);
std::string message_of(const Inconsistent& error);

}  // namespace conversion_error

class ConversionError {
 public:
  // The command's own failures.
  template <class Failure>
  requires requires(const Failure& failure) { conversion_error::message_of(failure); }
  ConversionError(const Failure& failure)  // NOLINT: errors convert implicitly
      : message_(conversion_error::message_of(failure)) {}
  // Any error of the library or of the file layer: its one rendering.
  template <class Error>
  requires requires(const Error& error) {
    { error.message() } -> std::convertible_to<std::string>;
  }
  ConversionError(const Error& error)  // NOLINT: errors convert implicitly
      : message_(rendered(error)) {}

  const std::string& message() const { return message_; }

 private:
  // The library's fuller text where it has one (detail()), else its message.
  template <class Error>
  static std::string rendered(const Error& error) {
    if constexpr (requires { error.detail(); }) {
      return error.detail();
    } else {
      return error.message();
    }
  }

  std::string message_;
};

}  // namespace zarv::cli
