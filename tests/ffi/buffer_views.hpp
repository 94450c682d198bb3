#pragma once
// A result buffer's bytes as text, and a string's bytes as an input, for the
// tests that call the exports through the public header.
#include <cstdint>
#include <string>

#include "zarv/zarv.h"

inline std::string buffer_text(const ZarvBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.data), b.len);
}

inline const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
