/*
 * Sorts a pdflatex command line into the master file, the options before it and the arguments
 * after it. One pass over the arguments does it: the first that is no option becomes the master,
 * and from then on the rest is copied untouched. Options are first brought to a name and a value,
 * so that the later tests need not care how they were spelled.
 */
#include "docbuild/pdflatex_arguments.h"

#include <string_view>

namespace kolvane {
namespace {

// pdflatex's options that take a value; a value given as the next argument is joined to them.
constexpr std::string_view kWithValue[] = {"output-directory", "aux-directory", "jobname",
                                           "interaction",      "output-format", "fmt",
                                           "progname",         "translate-file"};

bool TakesValue(std::string_view name) {
  for (std::string_view option : kWithValue)
    if (name == option) return true;
  return false;
}

}  // namespace

bool ParsePdflatexArguments(const std::vector<std::string>& args, PdflatexArguments& parsed,
                            std::string& error) {
  parsed = PdflatexArguments();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!parsed.master.empty()) {
      parsed.after.push_back(arg);
      continue;
    }
    // A lone "-" is too short to be an option and is taken as the master.
    if (arg.size() < 2 || arg[0] != '-') {
      parsed.master = arg;
      continue;
    }
    std::string_view name(arg);
    name.remove_prefix(name.substr(0, 2) == "--" ? 2 : 1);
    std::string value;
    bool hasValue = false;
    if (const size_t equals = name.find('='); equals != std::string_view::npos) {
      value = std::string(name.substr(equals + 1));
      name = name.substr(0, equals);
      hasValue = true;
    } else if (TakesValue(name)) {
      // Checked before the index moves on, so that args[++i] stays in range.
      if (i + 1 == args.size()) {
        error = "pdflatex's option " + arg + " lacks its value";
        return false;
      }
      value = args[++i];
      hasValue = true;
    }
    if (name == "recorder" || name == "file-line-error") continue;
    if (name == "interaction" && hasValue) {
      parsed.interaction = value;
      continue;
    }
    if (name == "jobname" && hasValue) {
      parsed.jobname = value;
      continue;
    }
    // -aux-directory wins in either order: it overwrites what is there, while -output-directory
    // only fills an empty auxDir.
    if (name == "aux-directory" || (name == "output-directory" && parsed.auxDir.empty()))
      parsed.auxDir = value;
    // An option with a value goes on in one form: "--output-directory" "out" becomes
    // "-output-directory=out". One without a value keeps its own spelling.
    parsed.options.push_back(hasValue ? "-" + std::string(name) + "=" + value : arg);
  }
  if (parsed.master.empty()) {
    error = "no master file among pdflatex's arguments";
    return false;
  }
  return true;
}

}  // namespace kolvane
