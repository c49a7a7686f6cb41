#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kolvane {

/// True when bibtex has work in the .aux file `aux`: the master's when it cites or names a
/// database, an `\include`d chapter's only when it names a database of its own (its citations
/// go to the master's bibliography otherwise).
bool NeedsBibtex(std::string_view aux, bool master);

/// What bibtex reads of an .aux file: its \citation, \bibdata and \bibstyle lines, in order.
/// With the databases' content it decides whether bibtex runs again.
std::string BibtexInput(std::string_view aux);

/// The databases an .aux file names in \bibdata, each with ".bib" where it has no extension.
std::vector<std::string> BibDatabases(std::string_view aux);

/// The first error in bibtex's log (.blg), without bibtex's "---line 3 of file" pointer:
/// "I couldn't open database file refs.bib"; empty where it holds none.
std::string FirstBibtexError(std::string_view blg);

/// One glossary of the glossaries package, as its `\@newglossary{NAME}{LOG}{OUT}{IN}` line in
/// the master's .aux names it: makeglossaries turns MASTER.IN into MASTER.OUT.
struct Glossary {
  std::string name;
  std::string output;  // the extension makeglossaries writes, "gls"
  std::string input;   // the extension the document writes, "glo"
};

/// The glossaries the .aux file declares; none where the document makes none. An extension that
/// is not a plain word is passed over: it names a file, and only the master's own are read.
std::vector<Glossary> Glossaries(std::string_view aux);

}  // namespace kolvane
