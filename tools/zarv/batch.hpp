#pragma once
// Converting many files at once: `zarv GROUP COMMAND FILE... -d DIR`
// writes one output per input into DIR, named after it, on all cores. A
// failure of one file does not stop the others; they are summarised at the
// end and the exit status says whether any failed.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "zarv/zarv.h"

namespace zarv::cli {

struct BatchOptions {
  std::string dir;         // -d: where the outputs go; empty for one input to -o or stdout
  bool recursive = false;  // -r: folders among the inputs stand for the files below them
  unsigned jobs = 0;       // -j: files converted at once; 0 means one per core
  bool quiet = false;      // -q: no progress bar and no list of written files
};

// Adds -d, -r, -j and -q to a command.
void add_batch_options(CLI::App& command, BatchOptions& options);

// One file's conversion, as an export gives it.
using Converter = std::function<ZarvBuffer(std::span<const std::uint8_t>)>;

// Converts every input into options.dir, each output named after its input
// with `extension` (".json", ".mid", ...). Files below a folder given with
// -r keep their place relative to that folder. Returns the exit status.
int run_batch(const std::vector<std::string>& inputs, const BatchOptions& options, const std::string& extension,
              const Converter& convert);

}  // namespace zarv::cli
