#pragma once
// The manual page and the bash completion script, both written from the
// command tree itself so that they never drift from --help. The build runs
// `zarv --generate-man` and `zarv --generate-bash-completion` and installs
// what they print beside the binary.
#include <string>
#include <vector>

// The parser's interface stays out of this header: only the files that
// declare commands pay for compiling it.
namespace CLI {
class App;
}  // namespace CLI

namespace zarv::cli {

std::string man_page(const CLI::App& app, const std::string& version);
std::string bash_completion(const CLI::App& app);

// Every subcommand of a command, hidden ones included.
std::vector<const CLI::App*> subcommands_of(const CLI::App& app);

}  // namespace zarv::cli
