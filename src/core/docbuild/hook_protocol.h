#pragma once

#include <string_view>

namespace kolvane::hook {

// The log lines by which tex/kolvane-hook.tex tells the build what latex typeset. Each is a
// prefix and the rest of the line; names come last on a line of their own, so that they may
// hold any character.

/// `<resolved file>`: the graphic is being typeset; errors until its page belong to it.
inline constexpr std::string_view kFigure = "kolvane:figure:";
/// `<page>:<line>:<type>`: its page is shipped out; the lines below follow it.
inline constexpr std::string_view kPage = "kolvane:page:";
/// `<llx> <lly> <urx> <ury>`: the graphic's own box in bp, which the page was cropped to.
inline constexpr std::string_view kPageBox = "kolvane:page-box:";
/// `<width> <height>`: the size the document asks for, as TeX writes dimensions ("142.3pt").
inline constexpr std::string_view kPageSize = "kolvane:page-size:";
/// `<the source file being read>`.
inline constexpr std::string_view kPageCurrent = "kolvane:page-current:";
/// `<the name as the document writes it>`.
inline constexpr std::string_view kPageWritten = "kolvane:page-written:";
/// `<the file latex found>`.
inline constexpr std::string_view kPageResolved = "kolvane:page-resolved:";
/// `<count>`: the psfrag replacements in force where the graphic stands.
inline constexpr std::string_view kPageLabels = "kolvane:page-labels:";
/// `<type>:<resolved file>`: a graphic that DVI mode cannot show, passed over.
inline constexpr std::string_view kSkip = "kolvane:skip:";
/// `<line>:<the name as the document writes it>`: a graphic latex found no file of.
inline constexpr std::string_view kMissing = "kolvane:missing:";
/// `<the source file being read>`, after kMissing.
inline constexpr std::string_view kMissingCurrent = "kolvane:missing-current:";
/// `<eps|pdf>:<epstopdf's options>`: which of a graphic's EPS and PDF pdflatex takes first, and
/// the options of epstopdf, which converts an EPS that pdflatex takes.
inline constexpr std::string_view kConvert = "kolvane:convert:";
/// `loaded`: the document loads kolvane's companion package, which gives each use its own PDF.
inline constexpr std::string_view kCompanion = "kolvane:companion:";
/// `<32 hex digits>` or `unknown`: the key of one use of a graphic, what it looks like, in the
/// document's order (tex/kolvane-key.tex); the companion package writes the same under pdflatex.
inline constexpr std::string_view kKey = "kolvane:key:";

inline constexpr std::string_view kAll[] = {
    kFigure,     kPage, kPageBox, kPageSize,       kPageCurrent, kPageWritten, kPageResolved,
    kPageLabels, kSkip, kMissing, kMissingCurrent, kConvert,     kCompanion,   kKey};

}  // namespace kolvane::hook
