#pragma once

namespace kolvane {

/// kolvane's companion package for pdflatex (tex/kolvane.sty).
extern const char* const kCompanionSty;

}  // namespace kolvane
