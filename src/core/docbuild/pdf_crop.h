#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "docbuild/types.h"

namespace kolvane {

/// The one-page PDF `pdf` (as Ghostscript's pdfwrite writes it: plain objects and a classic
/// cross-reference table) with its page's MediaBox set to `box` (llx lly urx ury, in points) and
/// every offset after it moved to match. Nothing when the PDF is not of that form.
std::optional<std::string> WithMediaBox(std::string_view pdf, const Box& box);

}  // namespace kolvane
