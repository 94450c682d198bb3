/*
 * Turns the parser's command tree into a roff manual page and a bash completion script. Every text
 * taken from the tree or from group_help passes through roff first, so no name or description can
 * start a roff request. man_page walks the top-level groups with describe_command, which recurses
 * down to the commands without subcommands, then appends the shared examples and related commands.
 * bash_completion walks the tree twice: once for the words each command path accepts, and once for
 * the list of known paths.
 */
#include "help_pages.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>

#include "help_examples.hpp"

namespace zarv::cli {
namespace {

// Text for roff: a leading dot or quote would start a request, and a
// backslash an escape.
std::string roff(std::string_view text) {
  // Example: "-o out.json" becomes "\-o out.json", which prints a plain minus that can be searched
  // and copied; a backslash becomes \e, which prints one backslash.
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // \& is a zero-width character: placed first, it keeps a leading dot or quote from being read as
  // a request while printing nothing.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Preformatted text, each line made safe for roff.
std::string roff_lines(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  // The loop runs once past the last newline, so "a\nb" yields the lines "a" and "b", a trailing
  // newline yields a final empty line, and an empty text yields one empty line.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    out += roff(text.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  return out;
}

// A command's footer for the page: a paragraph laid out in short lines (a
// legend, a table) keeps its lines; prose, written as one long line, is
// filled to the reader's width like the rest of the page.
std::string footer_paragraphs(std::string_view footer) {
  // Example: a legend of 40-character lines stays in .nf no-fill mode, while a paragraph held on
  // one 300-character line is filled.
  constexpr std::size_t kLaidOut = 100;
  std::string out;
  std::size_t start = 0;
  while (start < footer.size()) {
    std::size_t end = footer.find("\n\n", start);
    if (end == std::string_view::npos) end = footer.size();
    const std::string_view paragraph = footer.substr(start, end - start);
    std::size_t longest = 0;
    // The last line counts even without a closing newline.
    for (std::size_t at = 0; at <= paragraph.size();) {
      const std::size_t line_end = std::min(paragraph.find('\n', at), paragraph.size());
      longest = std::max(longest, line_end - at);
      at = line_end + 1;
    }
    if (!paragraph.empty()) {
      if (longest <= kLaidOut) {
        out += ".PP\n.nf\n" + roff_lines(paragraph) + ".fi\n";
      } else {
        std::string joined(paragraph);
        std::replace(joined.begin(), joined.end(), '\n', ' ');
        out += ".PP\n" + roff(joined) + "\n";
      }
    }
    // Skips the two-newline separator; after the last paragraph, end is footer.size() and start
    // passes it, which ends the loop.
    start = end + 2;
  }
  return out;
}

std::string examples_section() {
  std::string out = ".SH EXAMPLES\n";
  for (const GroupHelp& help : group_help()) {
    // Each .TP makes a tagged paragraph: the command is the bold tag and the effect is indented
    // below it, with groups in group_help order.
    for (const Example& e : help.examples) out += ".TP\n.B " + roff(e.command) + "\n" + roff(e.effect) + "\n";
  }
  return out;
}

std::string see_also_section() {
  std::string out = ".SH SEE ALSO\n";
  for (const GroupHelp& help : group_help()) {
    out += ".TP\n.B zarv " + roff(help.group) + " \\-\\-help\n";
    std::string related;
    // The related commands are joined with "; " and then escaped as one line.
    for (std::string_view see : help.see_also) related += (related.empty() ? "" : "; ") + std::string(see);
    out += roff(related) + "\n";
  }
  out += ".PP\nThe Python package: python3 \\-c 'import zarv; help(zarv)'.\n";
  return out;
}

std::string option_label(const CLI::Option& option) {
  std::string label;
  // Short names come first: an option with -o and --output reads "-o, --output".
  for (const auto& s : option.get_snames()) label += (label.empty() ? "-" : ", -") + s;
  for (const auto& l : option.get_lnames()) label += (label.empty() ? "--" : ", --") + l;
  if (label.empty()) label = option.get_name();  // a positional argument
  return label;
}

void describe_command(const CLI::App& command, const std::string& path, std::string& out) {
  // Only commands without subcommands get a section, titled with the full path such as "zarv
  // dungeon to-json"; a group's own description is not printed.
  const auto subs = subcommands_of(command);
  if (subs.empty()) {
    out += ".SS " + roff(path) + "\n" + roff(command.get_description()) + "\n";
    for (const CLI::Option* option : command.get_options()) {
      if (option->get_lnames() == std::vector<std::string>{"help"}) continue;
      // CLI11 hides an option whose group is empty from --help, so the page leaves it out too.
      if (option->get_group().empty()) continue;  // hidden
      out += ".TP\n.B " + roff(option_label(*option)) + "\n" + roff(option->get_description()) + "\n";
    }
    // What the command's --help says after its options (the map legend);
    // examples have a section of their own.
    const auto& groups = group_help();
    // A command named by a group_help entry has its footer rewritten by add_help_footers with
    // EXAMPLES and SEE ALSO, which this page prints in sections of its own, so that footer is
    // skipped.
    const bool has_examples = std::any_of(groups.begin(), groups.end(),
                                          [&](const GroupHelp& help) { return help.group == command.get_name(); });
    if (!command.get_footer().empty() && !has_examples) out += footer_paragraphs(command.get_footer());
    return;
  }
  for (const CLI::App* sub : subs) describe_command(*sub, path + " " + sub->get_name(), out);
}

}  // namespace

std::vector<const CLI::App*> subcommands_of(const CLI::App& app) {
  // The filtered overload returns every declared subcommand; CLI11's overload without a filter
  // returns only the subcommands that were parsed.
  return app.get_subcommands([](const CLI::App*) { return true; });
}

std::string man_page(const CLI::App& app, const std::string& version) {
  std::string out = ".TH ZARV 1 \"\" \"zarv " + version + "\" \"User Commands\"\n";
  // The description reads "zarv: read, convert ...", so skipping the colon and its space leaves
  // "read, convert ..." for the NAME line.
  out += ".SH NAME\nzarv \\- " + roff(app.get_description().substr(app.get_description().find(':') + 2)) + "\n";
  out += ".SH SYNOPSIS\n.B zarv\n[\\-q] [\\-v] [\\-\\-max\\-input SIZE] COMMAND [ARGS]...\n";
  out +=
      ".SH DESCRIPTION\nEach command reads a file (or \\- for standard input) and writes to \\-o FILE or "
      "standard output. Converting commands take several inputs with \\-d DIR (folders with \\-r, in "
      "parallel with \\-j N). Errors go to standard error as \"zarv: MESSAGE\".\n";
  out += ".SH OPTIONS\nThese go anywhere on the command line.\n";
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_lnames() == std::vector<std::string>{"help"}) continue;
    out += ".TP\n.B " + roff(option_label(*option)) + "\n" + roff(option->get_description()) + "\n";
  }
  out += ".SH COMMANDS\n";
  for (const CLI::App* group : subcommands_of(app)) describe_command(*group, "zarv " + group->get_name(), out);
  out += ".SH EXIT STATUS\n0 on success, 1 when a conversion failed, 2 for a usage error.\n";
  out += examples_section();
  out += see_also_section();
  return out;
}

std::string bash_completion(const CLI::App& app) {
  // One case per command path: the words that may follow it.
  std::string cases;
  // Adds one case arm per command path, with the root as the empty path. Subcommand names go
  // before the options, which the script's test on $words relies on.
  std::function<void(const CLI::App&, const std::string&)> add = [&](const CLI::App& command, const std::string& path) {
    std::string words;
    for (const CLI::App* sub : subcommands_of(command)) words += sub->get_name() + " ";
    for (const CLI::Option* option : command.get_options()) {
      for (const auto& l : option->get_lnames()) words += "--" + l + " ";
      for (const auto& s : option->get_snames()) words += "-" + s + " ";
    }
    cases += "    \"" + path + "\") words=\"" + words + "\" ;;\n";
    for (const CLI::App* sub : subcommands_of(command))
      add(*sub, path.empty() ? sub->get_name() : path + " " + sub->get_name());
  };
  add(app, "");
  // The script walks the words before the cursor, skips options, and moves path to "path w"
  // whenever that is a known path, so "zarv dungeon to-json x.dat <TAB>" ends with path "dungeon
  // to-json". Words are offered when the cursor word starts with a dash or the command has
  // subcommands; otherwise, or when nothing matches, file names are offered.
  return "# bash completion for zarv, generated from its command tree\n"
         "_zarv() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} path=\"\" words=\"\" w\n"
         "  for w in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
         "    case \"$w\" in -*) ;; *) case \"${path:+$path }$w\" in\n" +
         [&] {
           std::string known;
           // Each known path gets an arm that sets path to itself; a word that names no path
           // leaves path as it was.
           std::function<void(const CLI::App&, const std::string&)> list = [&](const CLI::App& c,
                                                                               const std::string& p) {
             for (const CLI::App* sub : subcommands_of(c)) {
               const std::string sp = p.empty() ? sub->get_name() : p + " " + sub->get_name();
               known += "      \"" + sp + "\") path=\"" + sp + "\" ;;\n";
               list(*sub, sp);
             }
           };
           list(app, "");
           return known;
         }() +
         "    esac ;; esac\n"
         "  done\n"
         "  case \"$path\" in\n" +
         cases +
         "  esac\n"
         "  if [[ $cur == -* ]] || [[ -n $words && $words != -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
         "  fi\n"
         "  [[ ${#COMPREPLY[@]} -eq 0 ]] && COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "  return 0\n"
         "}\n"
         "complete -o filenames -F _zarv zarv\n";
}

}  // namespace zarv::cli
