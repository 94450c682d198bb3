#pragma once
// What a conversion that writes many files out of one input (every image of
// an archive, every resource of a fork, a whole site of pages) may write. A
// small input can name one payload or one image thousands of times; these
// rules keep such a file from filling the disk, for every host alike.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/limits.hpp"
#include "mac/resource_fork.hpp"

namespace zarv::convert {

// The bound on the total written: `ratio` times the input's size, by
// default kOutputRatio; a host that wants more asks for a larger ratio, or
// 0 for none. A well-formed input comes nowhere near the default.
class OutputBudget {
 public:
  static constexpr unsigned kDefaultRatio = codec::kOutputRatio;

  explicit OutputBudget(std::uint64_t input_size, unsigned ratio = kDefaultRatio)
      : input_size_(input_size), ratio_(ratio) {}

  // Whether `total` bytes of output stay within the bound (always, for a
  // ratio of 0).
  bool allows(std::uint64_t total) const;
  // Why nothing may be written: `what` ("writing every resource would take
  // 900 bytes") followed by ", more than R times the N-byte input".
  std::string refusal(std::string_view what) const;

  unsigned ratio() const { return ratio_; }

 private:
  std::uint64_t input_size_;
  unsigned ratio_;
};

// Why the fork's resources must not be written out one file each: some
// share payload bytes ("3 resources share payload bytes with another ('snd '
// 1 and 'snd ' 2, for one)"). A well-formed fork gives every resource a
// payload of its own; a host that wants the copies anyway skips this rule.
// None when every payload stands alone.
std::optional<std::string> shared_payload_refusal(const mac::ResourceFork& fork);

}  // namespace zarv::convert
