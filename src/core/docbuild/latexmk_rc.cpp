/*
 * Builds a latexmkrc in layers of quoting: the path becomes a shell word, its percent signs are
 * doubled for latexmk, and the whole command is quoted for Perl last, so that each reader undoes
 * its own layer in turn.
 */
#include "docbuild/latexmk_rc.h"

namespace kolvane {

std::string ShellWord(std::string_view text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::string PerlString(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

std::string LatexmkRcText(const std::string& kolvane, const std::vector<std::string>& stepOptions) {
  std::string command;
  // Only the path is doubled; %O and %S, added later, must stay single for latexmk to fill in.
  for (char c : ShellWord(kolvane)) command += c == '%' ? std::string("%%") : std::string(1, c);
  command += " build --pdflatex";
  for (const std::string& option : stepOptions) command += " " + option;
  command += " -- %O %S";
  return "# Written by kolvane build --pdf for its latexmk run: each pdflatex run latexmk makes\n"
         "# is kolvane's step, which makes the figures right first.\n"
         "$pdf_mode = 1;\n"
         "$pdflatex = " +
         PerlString(command) + ";\n";
}

}  // namespace kolvane
