#pragma once
// Included by exactly one file of each fuzz target (it defines the guard's
// fuzzing hook).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zarv/zarv.h"

// Checks the result-buffer contract on every call: exactly one of data and
// error, and an error always a non-empty C string.
inline void check_contract(const ZarvBuffer& b) {
  const bool ok = b.error == nullptr && b.data != nullptr;
  const bool failed = b.error != nullptr && b.data == nullptr && b.len == 0 && b.error[0] != '\0';
  if (!ok && !failed) {
    std::fprintf(stderr, "result buffer contract broken\n");
    std::abort();
  }
}

inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

using ZarvExport = ZarvBuffer (*)(const uint8_t* data, size_t len);

// The body of a from-JSON target. Any text: no crash, no partial output. A
// file rebuilt from a document need not parse again (edits may leave it
// inconsistent), but when it does, its own document must rebuild exactly
// it. `own_document_failed` is the finding when that fails. The edit check
// `problems` of the same text fails exactly when the conversion does, with
// its message, and otherwise lists its problems as a JSON array.
inline void check_from_json(const uint8_t* data, size_t size, ZarvExport from_json, ZarvExport to_json,
                            ZarvExport problems, const char* own_document_failed) {
  ZarvBuffer file = from_json(data, size);
  check_contract(file);
  ZarvBuffer listed = problems(data, size);
  check_contract(listed);
  if (file.error != nullptr) {
    require(listed.error != nullptr && std::strcmp(listed.error, file.error) == 0,
            "the edit check did not fail as the conversion did");
  } else {
    require(listed.error == nullptr && listed.len >= 2 && listed.data[0] == '[' && listed.data[listed.len - 1] == ']',
            "the edit check of a document that converts is not a JSON array");
  }
  zarv_buffer_free(listed);
  if (file.error == nullptr) {
    ZarvBuffer json = to_json(file.data, file.len);
    check_contract(json);
    if (json.error == nullptr) {
      ZarvBuffer again = from_json(json.data, json.len);
      check_contract(again);
      require(again.error == nullptr, own_document_failed);
      require(again.len == file.len && std::memcmp(again.data, file.data, file.len) == 0,
              "the second round trip changed the bytes");
      zarv_buffer_free(again);
    }
    zarv_buffer_free(json);
  }
  zarv_buffer_free(file);
}

namespace zarv::ffi {

// A fault that reaches an export's guard is a finding: abort with its text,
// so the fuzzer reports it and keeps the input, where a host would only see
// "panic: internal error while processing input". Faults the library sends
// to the guard on purpose, for input its output format cannot hold, are
// let through.
void on_panic_while_fuzzing(const char* what) {
  static const char* const kIntended[] = {
      "PNG cannot hold an empty image",  // an image of width or height 0
  };
  for (const char* intended : kIntended) {
    if (std::strcmp(what, intended) == 0) return;
  }
  std::fprintf(stderr, "internal fault reached the export's guard: %s\n", what);
  std::abort();
}

}  // namespace zarv::ffi
