// zarv atlas FOLDER -o SITE: every file of a game folder shown as a static
// web site that opens from disk, with an index of what each file is and of
// what could not be read.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "atlas_pages.hpp"
#include "atlas_site.hpp"
#include "cli_support.hpp"
#include "convert/identify.hpp"
#include "json/writer.hpp"
#include "number_option.hpp"

namespace zarv::cli {
namespace {

namespace fs = std::filesystem;

struct AtlasArgs {
  std::string folder;
  std::string site;
  unsigned jobs = 0;
};

// One file found in the game folder and what became of it.
struct Entry {
  fs::path path;
  PagePlace place;
  std::optional<convert::Identified> found;
  std::string reason;   // why it is not shown: unreadable or unknown
  std::string problem;  // what its page could not show
};

// A file found below the game folder; `reason` is set when it cannot be read
// at all (a FIFO would block, a dangling link has nothing behind it).
struct Found {
  fs::path path;
  std::string reason;
};

// Everything below `folder` but folders, in name order, leaving out the
// site itself when it lies inside the folder (a second run must not list the
// pictures of the first).
std::vector<Found> files_below(const fs::path& folder, const fs::path& site, std::string& error) {
  std::vector<Found> files;
  std::error_code ec;
  const fs::path site_real = fs::weakly_canonical(site, ec);
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    const auto status = fs::status(it->path(), entry_ec);
    if (fs::is_directory(status)) {
      if (fs::weakly_canonical(it->path(), entry_ec) == site_real) it.disable_recursion_pending();
      continue;
    }
    if (fs::is_regular_file(status)) {
      files.push_back({it->path(), {}});
    } else if (!fs::exists(status)) {
      files.push_back({it->path(), "a link to nothing"});
    } else {
      files.push_back({it->path(), "not a regular file"});
    }
  }
  if (ec) error = "cannot list " + folder.string() + ": " + ec.message();
  std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) { return a.path < b.path; });
  return files;
}

void build_entry(Entry& entry, SiteFolder& site) {
  if (!entry.reason.empty()) return;
  auto bytes = load_input(entry.path.string(), stream_limit());
  if (!bytes) {
    entry.reason = bytes.error().message();
    return;
  }
  try {
    entry.found = convert::identify(bytes->span());
    if (!entry.found) {
      entry.reason = "not a kind of file zarv knows";
      return;
    }
    entry.problem = write_file_page(*entry.found, bytes->span(), entry.place, site);
  } catch (const std::bad_alloc&) {
    entry.problem = "out of memory";
  } catch (const std::exception& e) {
    entry.problem = std::string("internal error: ") + e.what();
  }
}

// Builds every entry on `jobs` threads, each taking the next file in turn.
void build_all(std::vector<Entry>& entries, SiteFolder& site, unsigned jobs) {
  Progress progress("atlas", entries.size());
  std::atomic<std::size_t> next{0};
  std::size_t done = 0;
  std::mutex progress_lock;
  auto work = [&] {
    for (std::size_t i = next++; i < entries.size(); i = next++) {
      build_entry(entries[i], site);
      const std::lock_guard lock(progress_lock);
      progress.advance(++done);
    }
  };
  if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
  jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, std::max<std::size_t>(entries.size(), 1)));
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(work);
  work();
  for (auto& thread : threads) thread.join();
  progress.finish();
}

std::string index_html(const std::string& folder, const std::vector<Entry>& entries) {
  std::string html = page_head("zarv atlas of " + folder, "");
  html += "<h1>" + html_escape(folder) + "</h1>\n";
  const auto shown = static_cast<std::size_t>(
      std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.found.has_value(); }));
  html += "<p>" + plural(entries.size(), "file", "files") + " found, " + std::to_string(shown) + " shown, " +
          std::to_string(entries.size() - shown) +
          " not. <a href=\"atlas.json\">atlas.json</a> lists them for scripts.</p>\n";
  // One section per format of the library's registry, in its order.
  for (const convert::Format& format : convert::formats()) {
    std::string rows;
    for (const auto& e : entries) {
      if (!e.found || e.found->kind != format.kind) continue;
      rows += "<tr><td><a href=\"" + html_escape(e.place.page) + "\">" + html_escape(e.place.title) + "</a></td><td>" +
              html_escape(e.found->summary);
      if (!e.problem.empty()) rows += "<br><span class=\"problem\">" + html_escape(e.problem) + "</span>";
      rows += "</td></tr>\n";
    }
    if (rows.empty()) continue;
    html += "<h2>" + html_escape(format.name) + "</h2>\n<table>\n<tr><th>file</th><th>summary</th></tr>\n" + rows +
            "</table>\n";
  }
  std::string missing;
  for (const auto& e : entries) {
    if (!e.found)
      missing += "<tr><td>" + html_escape(e.place.title) + "</td><td>" + html_escape(e.reason) + "</td></tr>\n";
  }
  if (!missing.empty()) {
    html += "<h2 id=\"not-shown\">Not shown</h2>\n<table>\n<tr><th>file</th><th>reason</th></tr>\n" + missing +
            "</table>\n";
  }
  return html + "</body>\n</html>\n";
}

codec::ByteBuffer index_json(const std::vector<Entry>& entries) {
  codec::ByteBuffer out;
  json::Writer w(out);
  w.begin_array();
  for (const auto& e : entries) {
    w.begin_object();
    w.key("file");
    w.string_value(e.place.title);
    w.key("kind");
    e.found ? w.string_value(convert::kind_name(e.found->kind)) : w.null_value();
    w.key("summary");
    e.found ? w.string_value(e.found->summary) : w.null_value();
    w.key("page");
    e.found ? w.string_value(e.place.page) : w.null_value();
    w.key("problem");
    const std::string& problem = e.found ? e.problem : e.reason;
    problem.empty() ? w.null_value() : w.string_value(problem);
    w.end_object();
  }
  w.end_array();
  out.push_back('\n');
  return out;
}

int run_atlas(const AtlasArgs& args) {
  std::error_code ec;
  if (!fs::is_directory(args.folder, ec)) {
    report_error(args.folder + ": not a folder");
    return kExitFailed;
  }
  std::string error;
  const auto files = files_below(args.folder, args.site, error);
  if (!error.empty()) {
    report_error(error);
    return kExitFailed;
  }
  std::vector<Entry> entries(files.size());
  UniqueNames stems;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string title = fs::relative(files[i].path, args.folder, ec).generic_string();
    entries[i].path = files[i].path;
    entries[i].reason = files[i].reason;
    entries[i].place.title = title.empty() || ec ? files[i].path.generic_string() : title;
    entries[i].place.stem = stems.claim(safe_file_name(entries[i].place.title));
    entries[i].place.page = "files/" + entries[i].place.stem + ".html";
  }
  SiteFolder site(args.site);
  build_all(entries, site, args.jobs);

  for (const auto& [name, text] : {std::pair<const char*, std::string>{"index.html", index_html(args.folder, entries)},
                                   {"style.css", std::string(site_css())}}) {
    if (auto failed = site.put_text(name, text); !failed.empty()) report_error(failed);
  }
  const auto json = index_json(entries);
  if (auto failed = site.put("atlas.json", {json.data(), json.size()}); !failed.empty()) report_error(failed);

  std::size_t shown = 0;
  for (const auto& e : entries) {
    if (e.found) ++shown;
    if (!e.problem.empty()) report_error(e.place.title + ": " + e.problem);
  }
  print_summary(std::to_string(entries.size()) + " files: " + std::to_string(shown) + " shown, " +
                std::to_string(entries.size() - shown) + " not; " + std::to_string(site.written()) + " written, " +
                std::to_string(site.kept()) + " kept");
  print_summary((site.root() / "index.html").string());
  return site.failed() == 0 ? kExitOk : kExitFailed;
}

}  // namespace

void add_atlas_command(CLI::App& app, Dispatch& dispatch) {
  auto args = std::make_shared<AtlasArgs>();
  auto* cmd = app.add_subcommand(
      "atlas",
      "Show every file of a game folder as a static web site that opens from disk: maps, party, images, songs, "
      "sounds, resources and executables, with an index of what could not be read");
  cmd->add_option("folder", args->folder, "The game folder, read with everything below it")->required();
  cmd->add_option("-d,--dir", args->site, "The site's folder (created if missing); open its index.html")->required();
  cmd->add_option("-j,--jobs", args->jobs, "Files read at once (default: one per core)")
      ->transform(number_from(whole_number(1, 1024)));
  cmd->footer(
      "A second run over an unchanged folder rewrites nothing: each file of the site is written only when its "
      "bytes change, and the summary says how many were written and kept. Files the atlas cannot show are "
      "listed on the index with the reason.");
  cmd->callback([&dispatch, args] { dispatch.action = [args] { return run_atlas(*args); }; });
}

}  // namespace zarv::cli
