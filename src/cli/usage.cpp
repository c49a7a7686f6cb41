#include "usage.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "build_commit.h"

namespace kolvane {
namespace {

constexpr const char* kForms =
    "Usage: kolvane build [OPTIONS] MASTER.tex\n"
    "       kolvane [OPTIONS] MASTER.tex\n";

// CLI11 names an option by its first long name, so one declared as "-h,--help" matches here too.
bool SharedFlag(const CLI::Option* option) {
  return option->get_name() == "--help" || option->get_name() == "--version";
}

/// `app`'s options but the positional and the flags both forms share.
std::vector<const CLI::Option*> OwnOptions(const CLI::App& app) {
  return app.get_options(
      [](const CLI::Option* option) { return option->nonpositional() && !SharedFlag(option); });
}

/// `text` broken at blanks into lines of at most `width` characters, each after `indent`.
std::string Wrapped(const std::string& text, size_t width, const std::string& indent) {
  std::string lines, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines += indent + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  if (!line.empty()) lines += indent + line + "\n";
  return lines;
}

/// `text` broken at blanks into lines of at most 78 characters, each indented by two.
std::string Indented(const std::string& text) { return Wrapped(text, 76, "  "); }

// Help text stays within this many columns, a terminal's and a man page's width.
constexpr size_t kHelpColumns = 80;

/// CLI11's help with every description broken into lines that end within kHelpColumns.
class WrappingFormatter : public CLI::Formatter {
 public:
  std::string make_description(const CLI::App* app) const override {
    const std::string description = CLI::Formatter::make_description(app);
    return description.empty() ? description
                               : Wrapped(app->get_description(), kHelpColumns - 2, "");
  }
  std::string make_option_desc(const CLI::Option* option) const override {
    // CLI11 starts each line of a description at the column width, the first after the name.
    std::string lines = Wrapped(CLI::Formatter::make_option_desc(option),
                                kHelpColumns - get_column_width() - 1, "");
    if (!lines.empty()) lines.pop_back();
    return lines;
  }
};

}  // namespace

std::string ShortUsage() {
  return std::string(kForms) +
         "\n"
         "kolvane build makes the PDF pdflatex uses of every psfrag figure of the document;\n"
         "kolvane alone writes the figure document and its conversion scripts.\n"
         "Run \"kolvane --help\" for the options.\n";
}

std::shared_ptr<CLI::Formatter> HelpFormatter() { return std::make_shared<WrappingFormatter>(); }

std::string FullHelp(const CLI::App& app, const CLI::App& build) {
  const WrappingFormatter formatter;
  std::string text = std::string(kForms) + "       kolvane --help | --version\n\n";
  text += "kolvane build [OPTIONS] MASTER.tex\n" + Indented(build.get_description());
  text += formatter.make_group("Options of build", false, OwnOptions(build));
  text += "\nkolvane [OPTIONS] MASTER.tex\n" + Indented(app.get_description());
  text += formatter.make_group("Options", false, OwnOptions(app));
  text += formatter.make_group("Either form", false, app.get_options(SharedFlag));
  text += "\nMore in \"man kolvane-build\" and \"man kolvane\".\n";
  return text;
}

std::string VersionLine() {
  return std::string("kolvane ") + KOLVANE_VERSION + " (commit " + kBuildCommit + ")";
}

}  // namespace kolvane
