#include "ffi/result_buffer.hpp"

#include <cstdlib>

namespace zarv::ffi {
namespace {

// Handed out when even the message cannot be allocated; never freed.
char kOutOfMemoryMessage[] = "out of memory";
// Where an empty success points: a valid address that owns no storage.
std::uint8_t kEmptyOutput[1] = {0};

}  // namespace

ZarvBuffer ok_buffer(codec::ByteBuffer&& output) {
  const std::size_t len = output.size();
  if (len == 0) return ZarvBuffer{kEmptyOutput, 0, nullptr};
  output.shrink_to_fit();
  return ZarvBuffer{output.release(), len, nullptr};
}

ZarvBuffer error_buffer(std::string_view message) noexcept {
  auto* text = static_cast<char*>(std::malloc(message.size() + 1));
  if (text == nullptr) return ZarvBuffer{nullptr, 0, kOutOfMemoryMessage};
  for (std::size_t i = 0; i < message.size(); ++i) text[i] = message[i] == '\0' ? ' ' : message[i];
  text[message.size()] = '\0';
  return ZarvBuffer{nullptr, 0, text};
}

void report_panic_while_fuzzing(std::exception_ptr fault) noexcept {
  if (on_panic_while_fuzzing == nullptr) return;
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    on_panic_while_fuzzing(e.what());
  } catch (...) {
    on_panic_while_fuzzing("an exception of no standard type");
  }
}

void release_buffer(ZarvBuffer buf) noexcept {
  if (buf.error != nullptr && buf.error != kOutOfMemoryMessage) std::free(buf.error);
  // An empty success points at kEmptyOutput and owns nothing.
  if (buf.data != nullptr && buf.len != 0) std::free(buf.data);
}

}  // namespace zarv::ffi
