#include "convert/convert_error.hpp"

#include <fmt/format.h>

#include "convert/operations.hpp"

namespace zarv::convert {

std::string ResourceListTooLarge::message() const {
  return fmt::format(
      "the resource list passes {} bytes, {} times the {}-byte input, at resource {} of {}; a fork whose resources "
      "have "
      "names of their own lists in far less",
      limit, kResourceListGrowth, input, listed, total);
}

std::string ConvertError::message() const {
  return std::visit([](const auto& error) { return error.message(); }, value_);
}

}  // namespace zarv::convert
