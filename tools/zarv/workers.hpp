#pragma once
// Work shared out to threads by the commands that read many files (the
// atlas, every batch conversion): how many threads, and running them so that
// a thread that cannot start is an error the command reports, not a crash.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace zarv::cli {

// The most threads a command runs: four for each core. More only wait for
// the disk and each other, and each costs a stack and a temporary file.
unsigned most_workers();

// The threads for `requested` (-j; 0 for one per core) over `items` pieces
// of work: never more than most_workers() (saying so on standard error,
// unless -q) nor more than the items, and at least one.
unsigned worker_count(unsigned requested, std::size_t items);

// Runs work(i) for every i below `items` on `workers` threads, the calling
// thread one of them, each taking the next i in turn. Every thread is
// started before any work begins: when one cannot start (a process or
// memory limit), none begins and the result says why. An exception that
// leaves work(i) is handed to failed(i, why) ("out of memory"), and the
// other pieces go on.
std::optional<std::string> run_workers(std::size_t items, unsigned workers,
                                       const std::function<void(std::size_t)>& work,
                                       const std::function<void(std::size_t, std::string)>& failed);

}  // namespace zarv::cli
