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
#include <set>

#include "atlas_pages.hpp"
#include "atlas_site.hpp"
#include "cli_support.hpp"
#include "convert/identify.hpp"
#include "json/writer.hpp"
#include "number_option.hpp"
#include "workers.hpp"

namespace zarv::cli {
namespace {

namespace fs = std::filesystem;

struct AtlasArgs {
  std::string folder;
  std::string site;
  unsigned jobs = 0;
  bool force = false;
  bool follow_links = false;
};

// One file found in the game folder and what became of it.
struct Entry {
  fs::path path;
  PagePlace place;
  std::optional<convert::Identified> found;
  std::string reason;   // why it is not shown: unreadable, unknown or beyond a limit
  std::string problem;  // what its page could not show

  bool shown() const { return found.has_value() && reason.empty(); }
};

// A file found below the game folder, by the path it has there (a link by
// its own name, never its target's); `reason` is set when it is not read at
// all (a FIFO would block, a link leads out of the folder).
struct Found {
  fs::path path;      // to open it
  fs::path relative;  // its place in the game folder, for its title
  std::string reason;
};

bool is_within(const fs::path& path, const fs::path& folder) {
  const auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

// Everything below a game folder but folders, leaving out the site itself
// when it lies inside (a second run must not list the pictures of the
// first). A link is followed when it leads to a place inside the folder, or
// anywhere with --follow-links; a folder that cannot be read is listed with
// the reason.
class FolderWalk {
 public:
  FolderWalk(const fs::path& folder, const fs::path& site, bool follow_links)
      : folder_(folder), follow_links_(follow_links) {
    std::error_code ec;
    folder_real_ = fs::canonical(folder, ec);
    site_real_ = fs::weakly_canonical(site, ec);
  }

  // The files in name order, or nothing after `error` was set (the folder
  // itself cannot be listed).
  std::vector<Found> files(std::string& error) {
    std::error_code ec;
    fs::directory_iterator top(folder_, ec);
    if (ec) {
      error = "cannot list " + terminal_line(folder_.string()) + ": " + ec.message();
      return {};
    }
    visited_.insert(folder_real_);
    pending_.push_back({folder_, {}});
    while (!pending_.empty()) {
      const auto [dir, relative] = pending_.back();
      pending_.pop_back();
      list(dir, relative);
    }
    std::sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) { return a.relative < b.relative; });
    return std::move(found_);
  }

 private:
  void list(const fs::path& dir, const fs::path& relative) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return found_.push_back({dir, relative, "a folder that cannot be read: " + ec.message()});
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
      look_at(it->path(), relative / it->path().filename());
    }
    if (ec) found_.push_back({dir, relative, "a folder that cannot be read to its end: " + ec.message()});
  }

  void look_at(const fs::path& path, const fs::path& relative) {
    std::error_code ec;
    const auto own = fs::symlink_status(path, ec);
    if (ec) return found_.push_back({path, relative, "cannot be looked at: " + ec.message()});
    const auto status = fs::status(path, ec);
    if (!fs::exists(status)) return found_.push_back({path, relative, "a link to nothing"});
    const fs::path real = fs::canonical(path, ec);
    if (ec) return found_.push_back({path, relative, "cannot be looked at: " + ec.message()});
    if (fs::is_directory(status) && real == site_real_) return;
    if (fs::is_symlink(own)) {
      if (in_site(real)) return found_.push_back({path, relative, "a link into the atlas's own folder"});
      if (!is_within(real, folder_real_) && !follow_links_) {
        return found_.push_back({path, relative, "a link leading outside the folder (--follow-links reads it)"});
      }
      if (fs::is_directory(status) && is_within(real, folder_real_)) {
        return found_.push_back({path, relative, "a link to a folder inside the folder, listed where it is"});
      }
    }
    if (fs::is_directory(status)) {
      // A folder reached twice through links is listed once.
      if (visited_.insert(real).second) pending_.push_back({path, relative});
      return;
    }
    found_.push_back({path, relative, fs::is_regular_file(status) ? std::string() : "not a regular file"});
  }

  // Inside the site, and not in a game folder that the site holds.
  bool in_site(const fs::path& real) const {
    return is_within(real, site_real_) && !(is_within(folder_real_, site_real_) && is_within(real, folder_real_));
  }

  fs::path folder_;
  fs::path folder_real_;
  fs::path site_real_;
  bool follow_links_;
  std::set<fs::path> visited_;
  std::vector<std::pair<fs::path, fs::path>> pending_;
  std::vector<Found> found_;
};

// The names of pages and of their folders of assets, side by side in
// files/: "d" takes "d.html" and "d/", so that a file named "d.html" gets
// "d.html-2". Compared without case, for sites copied to file systems that
// ignore it.
class PageNames {
 public:
  std::string claim(const std::string& stem) {
    std::string candidate = stem;
    for (unsigned n = 2; taken(candidate) || taken(candidate + ".html"); ++n)
      candidate = stem + "-" + std::to_string(n);
    taken_.insert(lower(candidate));
    taken_.insert(lower(candidate + ".html"));
    return candidate;
  }

 private:
  static std::string lower(std::string name) {
    for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return name;
  }
  bool taken(const std::string& name) const { return taken_.count(lower(name)) != 0; }

  std::set<std::string> taken_;
};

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
    auto page = write_file_page(*entry.found, bytes->span(), entry.place, site);
    entry.reason = std::move(page.refused);
    entry.problem = std::move(page.problems);
  } catch (const std::bad_alloc&) {
    entry.problem = "out of memory";
  } catch (const std::exception& e) {
    entry.problem = std::string("internal error: ") + e.what();
  }
}

// Builds every entry on `workers` threads, each taking the next file in
// turn; says why when the threads cannot start (nothing was read then).
std::optional<std::string> build_all(std::vector<Entry>& entries, SiteFolder& site, unsigned workers) {
  Progress progress("atlas", entries.size());
  std::size_t done = 0;
  std::mutex progress_lock;
  const auto finished_one = [&] {
    const std::lock_guard lock(progress_lock);
    progress.advance(++done);
  };
  auto cannot_start = run_workers(
      entries.size(), workers,
      [&](std::size_t i) {
        build_entry(entries[i], site);
        finished_one();
      },
      [&](std::size_t i, std::string why) {
        entries[i].problem = std::move(why);
        finished_one();
      });
  progress.finish();
  return cannot_start;
}

std::string index_html(const std::string& folder, const std::vector<Entry>& entries) {
  std::string html = page_head("zarv atlas of " + utf8_text(folder), "");
  html += "<h1>" + html_escape(utf8_text(folder)) + "</h1>\n";
  const auto shown =
      static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.shown(); }));
  html += "<p>" + plural(entries.size(), "file", "files") + " found, " + std::to_string(shown) + " shown, " +
          std::to_string(entries.size() - shown) +
          " not. <a href=\"atlas.json\">atlas.json</a> lists them for scripts.</p>\n";
  // One section per format of the library's registry, in its order.
  for (const convert::Format& format : convert::formats()) {
    std::string rows;
    for (const auto& e : entries) {
      if (!e.shown() || e.found->kind != format.kind) continue;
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
    if (e.shown()) continue;
    // A file refused by a limit says what it is, too.
    const std::string what =
        e.found ? std::string(convert::kind_name(e.found->kind)) + ", " + e.found->summary + ": " : std::string();
    missing += "<tr><td>" + html_escape(e.place.title) + "</td><td>" + html_escape(what + e.reason) + "</td></tr>\n";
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
    // Every text as UTF-8, whatever the file's bytes put into it.
    w.key("summary");
    e.found ? w.string_value(utf8_text(e.found->summary)) : w.null_value();
    w.key("page");
    e.shown() ? w.string_value(e.place.page) : w.null_value();
    w.key("problem");
    const std::string& problem = e.shown() ? e.problem : e.reason;
    problem.empty() ? w.null_value() : w.string_value(utf8_text(problem));
    w.end_object();
  }
  w.end_array();
  out.push_back('\n');
  return out;
}

int run_atlas(const AtlasArgs& args) {
  std::error_code ec;
  if (!fs::is_directory(args.folder, ec)) {
    report_error(terminal_line(args.folder) + ": not a folder");
    return kExitFailed;
  }
  if (!args.site.empty() && fs::equivalent(args.folder, args.site, ec)) {
    report_error(terminal_line(args.site) + " is the game folder itself; -d names another folder for the site");
    return kExitUsage;
  }
  SiteFolder site(args.site, kAtlasSite);
  if (auto refused = site.open(args.force)) {
    report_error(refused->message);
    return refused->usage ? kExitUsage : kExitFailed;
  }
  std::string error;
  const auto files = FolderWalk(args.folder, args.site, args.follow_links).files(error);
  if (!error.empty()) {
    report_error(error);
    site.finish(false);
    return kExitFailed;
  }
  std::vector<Entry> entries(files.size());
  PageNames stems;
  for (std::size_t i = 0; i < files.size(); ++i) {
    entries[i].path = files[i].path;
    entries[i].reason = files[i].reason;
    entries[i].place.title = utf8_text(files[i].relative.generic_string());
    entries[i].place.stem = stems.claim(safe_file_name(entries[i].place.title));
    entries[i].place.page = "files/" + entries[i].place.stem + ".html";
  }
  if (auto cannot_start = build_all(entries, site, worker_count(args.jobs, entries.size()))) {
    report_error(*cannot_start + "; nothing read (a lower -j needs fewer threads)");
    site.finish(false);
    return kExitFailed;
  }

  for (const auto& [name, text] : {std::pair<const char*, std::string>{"index.html", index_html(args.folder, entries)},
                                   {"style.css", std::string(site_css())}}) {
    if (auto failed = site.put_text(name, text); !failed.empty()) report_error(failed);
  }
  const auto json = index_json(entries);
  if (auto failed = site.put("atlas.json", {json.data(), json.size()}); !failed.empty()) report_error(failed);
  // Every file was looked at: the pages of files since removed or renamed
  // go now (a page this run failed to write is still its file's).
  if (auto failed = site.finish(true); !failed.empty()) report_error(failed);

  std::size_t shown = 0;
  for (const auto& e : entries) {
    if (e.shown()) ++shown;
    if (!e.problem.empty()) report_error(terminal_line(e.place.title) + ": " + e.problem);
  }
  std::string summary = std::to_string(entries.size()) + " files: " + std::to_string(shown) + " shown, " +
                        std::to_string(entries.size() - shown) + " not; " + std::to_string(site.written()) +
                        " written, " + std::to_string(site.kept()) + " kept";
  if (site.removed() != 0) summary += ", " + std::to_string(site.removed()) + " removed";
  print_summary(summary);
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
  cmd->add_option("-j,--jobs", args->jobs, "Files read at once (default: one per core; at most 4 per core)")
      ->transform(number_from(whole_number(1, 1024)));
  cmd->add_flag("--force", args->force,
                "Write the site into a folder that holds other files; the atlas still never replaces or removes a "
                "file it did not write");
  cmd->add_flag("--follow-links", args->follow_links,
                "Read files and folders that links lead to outside the game folder (by default such links are "
                "listed as not shown)");
  cmd->footer(
      "A second run over an unchanged folder rewrites nothing: each file of the site is written only when its "
      "bytes change, and the summary says how many were written and kept. Pages of files since removed or renamed "
      "are removed; the site's .zarv-atlas lists the files the atlas wrote, and no other file there is ever "
      "replaced or removed. Files the atlas cannot show are listed on the index with the reason.");
  cmd->callback([&dispatch, args] { dispatch.action = [args] { return run_atlas(*args); }; });
}

}  // namespace zarv::cli
