#include "saves/error.hpp"

#include <variant>

namespace zarv::saves {

std::string Error::message() const {
  return std::visit([](const auto& error) { return error.message(); }, value_);
}

}  // namespace zarv::saves
