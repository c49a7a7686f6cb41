#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "docbuild/tex_tools.h"
#include "docbuild/typeset_record.h"

namespace kolvane {

struct BibliographyRun {
  std::vector<std::string> changed;    // the .bbl and .ind files the tools wrote with new content
  std::vector<std::string> databases;  // the .bib files bibtex reads, whether it ran or not
  std::string error;                   // why a tool failed; the document is not typeset
  std::vector<std::string> explained;  // why each tool ran, for --explain
  bool cancelled = false;
};

/// What latexmk runs between two pdflatex runs, as the run's -recorder file `fls` and the
/// auxiliary files it read or wrote (AuxiliaryFiles) ask: bibtex on each .aux that needs it
/// (NeedsBibtex), biber where the master's .bcf is there and biber is on PATH, makeindex on each
/// .idx written, makeglossaries where the master's .aux declares glossaries (Glossaries); each
/// through `tools`, in the document's directory, where its input changed since `lastInputs`,
/// which it updates.
BibliographyRun RunBibliographyAndIndex(const TexTools& tools, std::string_view fls,
                                        const std::vector<std::string>& auxFiles,
                                        ToolInputs& lastInputs);

}  // namespace kolvane
