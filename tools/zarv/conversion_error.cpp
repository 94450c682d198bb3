#include "conversion_error.hpp"

#include <variant>

#include "ffi/result_buffer.hpp"

namespace zarv::cli {

std::string ConversionError::message() const {
  using namespace conversion_error;
  struct Render {
    std::string operator()(const Refused& e) const { return e.message; }
    std::string operator()(const Panic&) const { return std::string(ffi::kPanicMessage); }
    std::string operator()(const WouldOverwrite& e) const { return "its output " + e.output + " would overwrite it"; }
    std::string operator()(const CannotCreateFolder& e) const {
      return "cannot create " + e.folder + ": " + e.code.message();
    }
    std::string operator()(const FolderWithoutRecursive&) const {
      return "is a directory; add -r to convert the files below it";
    }
    std::string operator()(const Inconsistent& e) const {
      std::string text = "the document is inconsistent; nothing written (--force writes it as it stands):";
      for (const auto& problem : e.problems) text += "\n  " + problem;
      return text;
    }
    std::string operator()(const FileError& e) const { return e.message(); }
    std::string operator()(const convert::ConvertError& e) const { return e.message(); }
    std::string operator()(const json::JsonError& e) const { return e.message(); }
  };
  return std::visit(Render{}, value());
}

}  // namespace zarv::cli
