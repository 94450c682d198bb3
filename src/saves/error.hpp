#pragma once
#include <string>

#include "codec/record_error.hpp"
#include "codec/variant_error.hpp"

namespace zarv::saves {

// A savegame that could not be read: its header or its layout. Every such
// failure is a record error (a field that ran out of input, or a layout
// check with its byte position); message() is the record error's text.
class Error : public codec::VariantError<codec::RecordError> {
 public:
  using VariantError::VariantError;
  std::string message() const;
};

}  // namespace zarv::saves
