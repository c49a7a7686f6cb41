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

}  // namespace kolvane
