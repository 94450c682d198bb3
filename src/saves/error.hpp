#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/record_error.hpp"
#include "codec/variant_error.hpp"

namespace zarv::saves {

// The file is shorter than the two headers and the flush byte.
struct SaveTooShort {
  std::size_t needed = 0;
  std::size_t length = 0;
};
// The map table the dungeon header counts runs past the end of the file.
struct MapTableTruncated {
  std::size_t table_offset = 0;
  std::size_t needed = 0;
  std::size_t available = 0;
};
// One entry of the map table does not read as a map descriptor; `position`
// is the entry's place within the table.
struct MapEntryInvalid {
  std::size_t index = 0;
  std::uint64_t position = 0;
  codec::RecordError error;
};
// The sections the headers count leave no room for the bit stream's flush
// byte.
struct SectionsTruncated {
  std::uint64_t bitstream_offset = 0;
  std::size_t length = 0;
};

// A savegame that could not be read: a header field that ran out of input
// (a record error) or a layout the headers describe that the file does not
// hold. message() is the exact one-line text.
class Error : public codec::VariantError<codec::RecordError, SaveTooShort, MapTableTruncated, MapEntryInvalid,
                                         SectionsTruncated> {
 public:
  using VariantError::VariantError;
  std::string message() const;
};

}  // namespace zarv::saves
