#include <cstring>

#include "fuzz_support.hpp"

namespace {

struct Owned {
  ZarvBuffer b;
  explicit Owned(ZarvBuffer buffer) : b(buffer) { check_contract(b); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { zarv_buffer_free(b); }
  bool ok() const { return b.error == nullptr; }
  bool same(const uint8_t* p, size_t n) const { return b.len == n && (n == 0 || std::memcmp(b.data, p, n) == 0); }
};

// How many resources a listing holds: one "type_code" key each.
size_t count_listed(const Owned& list) {
  size_t n = 0;
  const char* key = "\"type_code\"";
  for (const uint8_t* p = list.b.data; p != nullptr;) {
    const size_t left = list.b.len - static_cast<size_t>(p - list.b.data);
    p = static_cast<const uint8_t*>(memmem(p, left, key, std::strlen(key)));
    if (p != nullptr) {
      ++n;
      ++p;
    }
  }
  return n;
}

// A listing may pass its bound (64 times the input) where the original
// did not: a fork made smaller keeps names that many references share.
bool listing_too_long(const Owned& list) { return std::strstr(list.b.error, "the resource list passes") != nullptr; }

}  // namespace

// Input: the type code (4 bytes, first character first), the id (2 bytes,
// big-endian), the new payload's length (1 byte) and the payload, then the
// file holding the fork. The writer is fed what the reader gave: the
// resource's own payload must give the file back byte for byte; a new
// payload must be what extracting gives afterwards, with the other
// resources still listed; removing takes exactly one resource away.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7 || size < 7 + static_cast<size_t>(data[6])) return 0;
  const uint32_t type = static_cast<uint32_t>(data[0]) << 24 | static_cast<uint32_t>(data[1]) << 16 |
                        static_cast<uint32_t>(data[2]) << 8 | data[3];
  const auto id = static_cast<int16_t>(data[4] << 8 | data[5]);
  const uint8_t* payload = data + 7;
  const size_t payload_size = data[6];
  const uint8_t* file = payload + payload_size;
  const size_t file_size = size - 7 - payload_size;

  const Owned list(zarv_resfork_list_json(file, file_size));
  const Owned own(zarv_resfork_extract(file, file_size, type, id));
  if (own.ok()) {
    const Owned same(zarv_resfork_replace(file, file_size, type, id, own.b.data, own.b.len));
    require(same.ok() || !list.ok() || std::strstr(same.b.error, "share") != nullptr ||
                std::strstr(same.b.error, "lies inside") != nullptr ||
                std::strstr(same.b.error, "would not read back") != nullptr,
            "a payload replaced by itself was refused");
    if (same.ok()) require(same.same(file, file_size), "a payload replaced by itself changed the file");
  }

  const Owned edited(zarv_resfork_replace(file, file_size, type, id, payload, payload_size));
  if (edited.ok()) {
    const Owned back(zarv_resfork_extract(edited.b.data, edited.b.len, type, id));
    require(back.ok() && back.same(payload, payload_size), "the new payload is not what extracting gives");
    const Owned relisted(zarv_resfork_list_json(edited.b.data, edited.b.len));
    require(relisted.ok() || listing_too_long(relisted), "the edited fork does not list");
    if (relisted.ok() && list.ok())
      require(count_listed(relisted) == count_listed(list) + (own.ok() ? 0 : 1), "the edit changed the resource count");
  }

  const Owned removed(zarv_resfork_remove(file, file_size, type, id));
  require(!removed.ok() || own.ok(), "removed a resource that extracting does not find");
  if (removed.ok()) {
    const Owned relisted(zarv_resfork_list_json(removed.b.data, removed.b.len));
    require(relisted.ok() || listing_too_long(relisted), "the fork a resource was removed from does not list");
    if (relisted.ok() && list.ok())
      require(count_listed(relisted) + 1 == count_listed(list), "removing did not take one away");
  }
  return 0;
}
