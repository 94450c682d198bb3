/*
 * Renders each of the command's own failure kinds as the text that ConversionError stores.
 * WouldOverwrite and FolderWithoutRecursive read as the tail of a sentence whose subject is the
 * input ("it"), so they are meant to follow the input's name.
 */
#include "conversion_error.hpp"

namespace zarv::cli::conversion_error {

std::string message_of(const Refused& error) { return error.message; }
std::string message_of(const WouldOverwrite& error) { return "its output " + error.output + " would overwrite it"; }
std::string message_of(const CannotCreateFolder& error) {
  return "cannot create " + error.folder + ": " + error.code.message();
}
std::string message_of(const FolderWithoutRecursive&) { return "is a directory; add -r to convert the files below it"; }
// Each problem goes on its own indented line under the heading, so two problems make three lines.
std::string message_of(const Inconsistent& error) {
  std::string text = "the document is inconsistent; nothing written (--force writes it as it stands):";
  for (const auto& problem : error.problems) text += "\n  " + problem;
  return text;
}

}  // namespace zarv::cli::conversion_error
