#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kolvane {

/// `text` as one word of a POSIX shell: in single quotes, a quote of its own as '\''.
std::string ShellWord(std::string_view text);

/// `text` as a Perl string in single quotes: only a backslash and a quote are escaped there, and
/// `$` and `@` stay themselves.
std::string PerlString(std::string_view text);

/// The latexmkrc of `kolvane build --pdf`'s latexmk run: its `$pdflatex` is the step of
/// `kolvane build --pdflatex`, started as the executable `kolvane` with `stepOptions` (kolvane's
/// own options, plain words) before latexmk's %O and %S. latexmk hands the command to the shell
/// after replacing each %X in it, so the path is a shell word with every % doubled.
std::string LatexmkRcText(const std::string& kolvane, const std::vector<std::string>& stepOptions);

}  // namespace kolvane
