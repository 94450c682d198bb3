/*
 * Implements the output budget's bound check and refusal text, and the refusal of a fork whose
 * resources share payload bytes, naming one sharing pair.
 */
#include "convert/output_policy.hpp"

#include <fmt/format.h>

namespace zarv::convert {
namespace {

std::string resource_text(const mac::Resource& r) {
  return fmt::format("'{}' {}", mac::escaped_text(r.type_code), r.id);
}

}  // namespace

bool OutputBudget::allows(std::uint64_t total) const {
  if (ratio_ == 0) return true;
  // total / ratio <= input, without the overflow of input * ratio.
  return total / ratio_ < input_size_ || (total / ratio_ == input_size_ && total % ratio_ == 0);
}

std::string OutputBudget::refusal(std::string_view what) const {
  return fmt::format("{}, more than {} times the {}-byte input", what, ratio_, input_size_);
}

std::optional<std::string> shared_payload_refusal(const mac::ResourceFork& fork) {
  const auto shared = fork.shared_payloads();
  if (!shared) return std::nullopt;
  return fmt::format("{} payload bytes with another ({} and {}, for one)",
                     shared->count == 1 ? "1 resource shares" : fmt::format("{} resources share", shared->count),
                     resource_text(fork.resources[shared->first]), resource_text(fork.resources[shared->second]));
}

}  // namespace zarv::convert
