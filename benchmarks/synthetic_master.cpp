/*
 * Builds a LaTeX document of a requested size from pseudo-random choices and counts the graphics
 * in it. Build appends numbered units to the preamble, each a run of prose and a figure, with a
 * bare graphic after every fourth, and draws from one generator that starts from the same state on
 * each run. Both public functions go through Build, so text and count agree for the same size.
 */
#include "synthetic_master.h"

#include <cstdint>

namespace kolvane::bench {
namespace {

/// A small generator of repeatable choices: the document depends on nothing but its size.
class Choices {
 public:
  // Takes one linear congruential step, wrapping modulo 2^64, and uses the upper 31 bits, as the
  // low bits of such a generator repeat quickly. The result lies in 0 to bound - 1, so bound must
  // not be zero.
  uint32_t Below(uint32_t bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33) % bound;
  }

 private:
  uint64_t state_ = 0x6b6f6c76616e65ULL;
};

const char* const kWords[] = {"response", "sample", "measured", "trend", "the",   "of",
                              "and",      "curve",  "value",    "shows", "a",     "in",
                              "load",     "with",   "peak",     "near",  "which", "we"};
// Each entry opens one brace, which Prose closes after a word and the unit number, as in
// \emph{trend7}.
const char* const kCommands[] = {"\\emph{",     "\\textbf{", "\\cite{",   "\\ref{fig:",
                                 "\\label{eq:", "\\mathrm{", "\\textit{", "\\eqref{eq:"};

void Prose(std::string& out, Choices& choose, size_t n) {
  for (int line = 0; line < 6; ++line) {
    for (int word = 0; word < 9; ++word) {
      out += kWords[choose.Below(sizeof kWords / sizeof *kWords)];
      out += ' ';
      if (choose.Below(3) == 0) {
        out += kCommands[choose.Below(sizeof kCommands / sizeof *kCommands)];
        out += kWords[choose.Below(sizeof kWords / sizeof *kWords)];
        out += std::to_string(n);
        out += "} ";
      }
    }
    if (choose.Below(4) == 0) out += "at " + std::to_string(choose.Below(100)) + "\\% load ";
    if (choose.Below(6) == 0) out += "\\\\";
    out += "\\,$\\alpha_{" + std::to_string(line) + "}$.\n";
  }
}

void Figure(std::string& out, Choices& choose, size_t n) {
  const std::string id = std::to_string(n);
  out += "% Figure " + id + ": the {old} plot stays in plots/old{" + id + "} for reference\n";
  out += "\\begin{figure}[htbp]\n  \\centering\n";
  out += "  \\psfrag{TAGX" + id + "}[t][t]{time $t$ in \\si{s}}\n";
  out += "  \\psfrag{TAGY" + id + "}[b][b][1][90]{value $x(t)$ at 50\\%}\n";
  if (choose.Below(2) == 0) out += "  %\\psfrag{TAGZ" + id + "}{unused {label}}\n";
  out += "  \\psfrag{TAGA" + id + "}[l][l]{$\\alpha=" + id + "$}\n";
  out += "  \\includegraphics[width=0.8\\linewidth]{plots/fig" + id + "}\n";
  out += "  \\caption{Plot number " + id + " at 50\\% scale, see \\ref{fig:" + id + "}.}\n";
  out += "  \\label{fig:" + id + "}\n\\end{figure}\n";
}

void Bare(std::string& out, size_t n) {
  // Two graphics are written but Build counts one, as the second stands behind a percent sign.
  out += "The photograph \\includegraphics[height=1em]{photo" + std::to_string(n) +
         ".eps} sits in the text; %\\includegraphics{draft" + std::to_string(n) + "}\n";
}

constexpr const char* kPreamble =
    "\\documentclass[11pt]{article}\n"
    "\\usepackage{graphicx,psfrag}\n"
    "% packages {kept} for the old build: \\usepackage{epsfig}\n"
    "\\usepackage{amsmath}\n"
    "\\newcommand{\\plot}[1]{\\includegraphics{#1}}\n"
    "\\begin{document}\n";

/// Appends units until the document reaches `bytes`; returns the figure blocks written.
size_t Build(size_t bytes, std::string* out) {
  std::string text = kPreamble;
  Choices choose;
  size_t figures = 0;
  // The size is checked only between units, so the text may overshoot by part of a unit and the
  // closing line. Eight units give 8 figures and 2 bare graphics, so 10.
  for (size_t n = 1; text.size() < bytes; ++n) {
    Prose(text, choose, n);
    Figure(text, choose, n);
    ++figures;
    if (n % 4 == 0) {
      Bare(text, n);
      ++figures;
    }
  }
  text += "\\end{document}\n";
  if (out != nullptr) *out = std::move(text);
  return figures;
}

}  // namespace

std::string SyntheticMaster(size_t bytes) {
  std::string text;
  text.reserve(bytes + 4096);
  Build(bytes, &text);
  return text;
}

// Builds the whole text and drops it, so counting costs as much as generating.
size_t SyntheticFigureCount(size_t bytes) { return Build(bytes, nullptr); }

}  // namespace kolvane::bench
