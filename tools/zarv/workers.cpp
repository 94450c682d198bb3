/*
 * Shares numbered pieces of work out to threads and chooses how many threads to use. worker_count
 * caps the request at most_workers() (four per core, under a fixed bound) and at the number of
 * items, never going below one. run_workers starts every extra thread behind an atomic gate, then
 * opens or closes that gate. Each thread, the caller included, claims indices from a shared
 * counter, and run_one turns what work throws into a call to failed.
 */
#include "workers.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "cli_support.hpp"

namespace zarv::cli {

namespace {

// The slots of temporary files (file_io.cpp) hold one file for each
// thread: the bound stays below their number on any machine.
constexpr unsigned kMostWorkersAnywhere = 1024;

// hardware_concurrency may return 0 when the count is unknown, so max keeps the result at least
// one.
unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// Runs one piece of work; what it throws is that piece's failure.
void run_one(std::size_t i, const std::function<void(std::size_t)>& work,
             const std::function<void(std::size_t, std::string)>& failed) {
  try {
    work(i);
  } catch (const std::bad_alloc&) {
    failed(i, "out of memory");
  } catch (const std::exception& e) {
    failed(i, std::string("internal error: ") + e.what());
  } catch (...) {
    failed(i, "internal error");
  }
}

}  // namespace

unsigned most_workers() { return std::min(4 * cores(), kMostWorkersAnywhere); }

unsigned worker_count(unsigned requested, std::size_t items) {
  unsigned workers = requested == 0 ? cores() : requested;
  if (workers > most_workers()) {
    workers = most_workers();
    if (!quiet()) {
      report_error("-j " + std::to_string(requested) + " is more than 4 threads for each of the " +
                   plural(cores(), "core", "cores") + "; using -j " + std::to_string(workers));
    }
  }
  // For example, 8 items with 16 workers gives 8 threads, and 0 items still gives 1.
  return static_cast<unsigned>(std::clamp<std::size_t>(items, 1, workers));
}

std::optional<std::string> run_workers(std::size_t items, unsigned workers,
                                       const std::function<void(std::size_t)>& work,
                                       const std::function<void(std::size_t, std::string)>& failed) {
  enum Gate : int { Wait, Go, Stop };
  std::atomic<int> gate{Wait};
  std::atomic<std::size_t> next{0};
  auto take_turns = [&] {
    // Threads block here until the gate leaves Wait, so no work begins before every thread has
    // started or a start has failed.
    gate.wait(Wait);
    if (gate.load() == Stop) return;
    // fetch_add gives each index to exactly one thread, and a thread stops once its index reaches
    // items.
    for (std::size_t i; (i = next.fetch_add(1)) < items;) run_one(i, work, failed);
  };
  std::vector<std::thread> threads;
  std::optional<std::string> why;
  try {
    threads.reserve(workers);
    for (unsigned t = 1; t < workers; ++t) threads.emplace_back(take_turns);
  } catch (const std::system_error& e) {
    // threads.size() counts the extra threads that did start; +2 adds the caller and the thread
    // that failed. If 2 started, the message says thread 4.
    why = "cannot start thread " + std::to_string(threads.size() + 2) + " of " + std::to_string(workers) + ": " +
          std::strerror(e.code().value());
  } catch (const std::bad_alloc&) {
    why = "cannot start thread " + std::to_string(threads.size() + 2) + " of " + std::to_string(workers) +
          ": out of memory";
  }
  // Stop lets the threads that started return without doing any work before they are joined.
  gate.store(why ? Stop : Go);
  gate.notify_all();
  // The calling thread takes its share of the work like the others.
  if (!why) take_turns();
  for (auto& thread : threads) thread.join();
  return why;
}

}  // namespace zarv::cli
