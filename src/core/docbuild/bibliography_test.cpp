/*
 * Checks the functions that read bibliography and glossary facts out of .aux and .blg text. They
 * take strings and return values, so no file is written and no tool is run. Most tests are tables
 * whose rows are traced by name or by input, so a failure tells which row it came from.
 */
#include "docbuild/bibliography.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

// For the master either a \citation or a \bibdata is enough; for another .aux only its own
// \bibdata counts, since its citations are resolved by the master's run. The same citing text thus
// gives true with `master` set and false without. The last row shows that a \citation inside
// another command's argument does not count.
TEST(BibliographyTest, NeedsBibtexWhereTheAuxCitesOrNamesADatabase) {
  const struct {
    const char* name;
    const char* aux;
    bool master, needs;
  } cases[] = {
      {"no bibliography", "\\relax\n\\newlabel{fig:a}{{1}{1}}\n", true, false},
      {"the master cites", "\\relax\n\\citation{knuth}\n", true, true},
      {"the master names a database", "\\relax\n\\bibstyle{plain}\n\\bibdata{refs}\n", true, true},
      {"a chapter that only cites: the master's bibliography", "\\relax\n\\citation{knuth}\n",
       false, false},
      {"a chapter with a bibliography of its own", "\\citation{knuth}\n\\bibdata{refs}\n", false,
       true},
      {"a citation in a label's text is none", "\\newlabel{x}{{\\citation{y}}{1}}\n", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.needs, NeedsBibtex(c.aux, c.master));
  }
}

// Keeps the \citation, \bibstyle and \bibdata lines in their order and drops the rest, so a label
// or page count that moves does not look like new input to bibtex. A line ending in \r\n comes out
// with \n alone, and text with none of these lines gives an empty string.
TEST(BibliographyTest, BibtexInputKeepsTheLinesBibtexReads) {
  EXPECT_EQ("\\citation{knuth}\n\\bibstyle{plain}\n\\bibdata{refs,more}\n",
            BibtexInput("\\relax\n\\citation{knuth}\r\n\\newlabel{a}{{1}{1}}\n\\bibstyle{plain}\n"
                        "\\@writefile{toc}{x}\n\\bibdata{refs,more}\n\\gdef \\@abspage@last{2}\n"));
  EXPECT_EQ("", BibtexInput("\\relax\n\\newlabel{a}{{1}{1}}\n"));
}

// The \bibdata list is split at commas. In "refs,lit/more.bib," the first name gains .bib, the
// second already has it and keeps its folder, and the empty piece after the last comma is dropped.
TEST(BibliographyTest, BibDatabasesEachWithItsExtension) {
  const struct {
    const char* name;
    const char* aux;
    std::vector<std::string> databases;
  } cases[] = {
      {"none", "\\relax\n\\citation{knuth}\n", {}},
      {"one", "\\bibdata{refs}\n", {"refs.bib"}},
      {"several, one with its extension, in a folder",
       "\\bibdata{refs,lit/more.bib,}\n",
       {"refs.bib", "lit/more.bib"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.databases, BibDatabases(c.aux));
  }
}

TEST(BibliographyTest, FirstBibtexErrorWithoutItsPointer) {
  const struct {
    const char* name;
    const char* blg;
    const char* error;
  } cases[] = {
      {"a database not there",
       "This is BibTeX, Version 0.99d (TeX Live 2022/Debian)\n"
       "The top-level auxiliary file: main.aux\n"
       "The style file: plain.bst\n"
       "I couldn't open database file nosuch.bib\n"
       "---line 4 of file main.aux\n"
       " : \\bibdata{nosuch\n"
       " :                }\n"
       "I'm skipping whatever remains of this command\n"
       "I found no database files---while reading file main.aux\n",
       "I couldn't open database file nosuch.bib"},
      {"no \\bibdata",
       "The style file: plain.bst\n"
       "I found no \\bibdata command---while reading file main.aux\n"
       "Warning--I didn't find a database entry for \"knuth\"\n",
       "I found no \\bibdata command"},
      {"a fault in a database",
       "Database file #1: refs.bib\n"
       "I was expecting a `,' or a `}'---line 3 of file refs.bib\n",
       "I was expecting a `,' or a `}'"},
      {"warnings only",
       "The style file: plain.bst\n"
       "Database file #1: refs.bib\n"
       "Warning--I didn't find a database entry for \"knuth\"\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error, FirstBibtexError(c.blg));
  }
}

// The four arguments are the name, the log's extension, the output's and the input's, so
// {main}{glg}{gls}{glo} reads as main:glo>gls. The \providecommand line mentions \@newglossary
// without declaring a glossary and yields none. The row named "cut" has three arguments of the
// four, as in a file that ends too early, and yields none either.
TEST(BibliographyTest, GlossariesAsTheAuxDeclaresThem) {
  const struct {
    const char* aux;
    std::vector<std::string> inputs;  // NAME:IN>OUT
  } cases[] = {
      {"\\relax\n", {}},
      {"\\providecommand\\@newglossary[4]{}\n\\@newglossary{main}{glg}{gls}{glo}\n"
       "\\@newglossary{acronym}{alg}{acr}{acn}\n\\@istfilename{main.ist}\n",
       {"main:glo>gls", "acronym:acn>acr"}},
      // Extensions are parts of file names beside the master: none that leads elsewhere.
      {"\\@newglossary{x}{glg}{gls}{../../etc}\n\\@newglossary{y}{glg}{gls}{}\n", {}},
      {"\\@newglossary{cut}{glg}{gls}", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.aux);
    std::vector<std::string> found;
    // Joins the three fields into one string so that a whole row can be compared, and printed, as
    // plain text.
    for (const Glossary& glossary : Glossaries(c.aux))
      found.push_back(glossary.name + ":" + glossary.input + ">" + glossary.output);
    EXPECT_EQ(c.inputs, found);
  }
}

}  // namespace
}  // namespace kolvane
