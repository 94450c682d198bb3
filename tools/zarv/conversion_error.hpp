#pragma once
// Why one file of a command failed to convert. Most failures are the
// library's own (its exports hand back their message as text, the C++
// interface its error value); the rest are the command's: where the output
// would go, and what it refuses to write.
#include <string>
#include <system_error>
#include <vector>

#include "codec/variant_error.hpp"
#include "convert/convert_error.hpp"
#include "file_io.hpp"
#include "json/error.hpp"

namespace zarv::cli {

namespace conversion_error {

// An export refused the input; its message as the C interface returned it.
struct Refused {
  std::string message;
};
// The library's guard caught an internal fault.
struct Panic {};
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

}  // namespace conversion_error

class ConversionError
    : public codec::VariantError<conversion_error::Refused, conversion_error::Panic, conversion_error::WouldOverwrite,
                                 conversion_error::CannotCreateFolder, conversion_error::FolderWithoutRecursive,
                                 conversion_error::Inconsistent, FileError, convert::ConvertError, json::JsonError> {
 public:
  using VariantError::VariantError;
  std::string message() const;
};

}  // namespace zarv::cli
