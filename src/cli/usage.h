#pragma once

#include <memory>
#include <string>

namespace CLI {
class App;
class Formatter;
}  // namespace CLI

namespace kolvane {

/// What `kolvane` alone prints: the two forms of the command, `build` first.
std::string ShortUsage();

/// CLI11's help, every line within 80 columns; set on the app before its subcommands are added,
/// which take it over.
std::shared_ptr<CLI::Formatter> HelpFormatter();

/// What `kolvane --help` prints: `build` and its options first, then the figure-document route
/// and its options, as declared on `app` and `build`.
std::string FullHelp(const CLI::App& app, const CLI::App& build);

/// What `--version` prints: the version and the commit the program was built from.
std::string VersionLine();

}  // namespace kolvane
