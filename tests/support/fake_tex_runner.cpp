/*
 * Plays latex, dvips and gs by dispatching on each program's first argument and writing canned
 * members to disk instead of running anything. The stages meet in files: dvips writes a cut of
 * `postscript`, and gs reads its last argument as a chunk. The numbers in that chunk's `%%Page:`
 * comments choose the canned PDF, ink box or error, so the 1-based page ties the members together.
 * The free functions at the end build inputs and expected results for tests.
 */
#include "fake_tex_runner.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "docbuild/hook_protocol.h"
#include "docbuild/ink_cut.h"
#include "docbuild/pdf_crop.h"
#include "docbuild/pdf_info.h"
#include "docbuild/postscript_split.h"
#include "platform/disk.h"

namespace kolvane::test {
namespace {

namespace fs = std::filesystem;

std::string Option(const Program& program, const std::string& prefix) {
  for (const std::string& arg : program.argv)
    if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
  return "";
}

bool Write(const std::string& path, const std::string& bytes) {
  std::string error;
  return WriteWholeFile(path, bytes, false, error);
}

/// The pages of a chunk by their `%%Page:` numbers, each with the margins its setup line gives.
std::vector<std::pair<size_t, std::array<double, 4>>> PagesOf(const std::string& chunk) {
  std::vector<std::pair<size_t, std::array<double, 4>>> pages;
  std::istringstream lines(chunk);
  constexpr std::string_view kSetup = "userdict/kolvane@margins[";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("%%Page: ", 0) == 0) pages.push_back({std::stoul(line.substr(8)), {}});
    // A setup line belongs to the page comment last seen, and one ahead of the first page is
    // skipped. `5 3 2 1]` after the prefix gives left 5, bottom 3, right 2, top 1; without such a
    // line the margins stay zero.
    if (line.rfind(kSetup, 0) == 0 && !pages.empty()) {
      std::istringstream numbers(line.substr(kSetup.size()));
      for (double& margin : pages.back().second) numbers >> margin;
    }
  }
  return pages;
}

/// A file a program names, as it finds it from its working directory.
std::string InItsDirectory(const Program& program, const std::string& name) {
  if (program.workingDir.empty() || name.empty() || name.front() == '/') return name;
  return program.workingDir + "/" + name;
}

bool HoldsAny(const Program& program, const std::vector<size_t>& pages) {
  std::string chunk, error;
  if (pages.empty() || !ReadWholeFile(InItsDirectory(program, program.argv.back()), chunk, error))
    return false;
  for (const auto& [page, margins] : PagesOf(chunk))
    if (std::find(pages.begin(), pages.end(), page) != pages.end()) return true;
  return false;
}

int FakeBbox(const Program& program, size_t index,
             const std::vector<std::array<double, 4>>& inkBoxes,
             const std::vector<size_t>& shownTwice, const LineSink& lines) {
  std::string chunk, error;
  if (!ReadWholeFile(InItsDirectory(program, program.argv.back()), chunk, error)) return 1;
  for (const auto& [page, margins] : PagesOf(chunk)) {
    // The extra empty box comes before the page's own, so such a page reports two lines.
    if (std::find(shownTwice.begin(), shownTwice.end(), page) != shownTwice.end() && lines)
      lines(index, "%%HiResBoundingBox: 0 0 0 0");
    if (page == 0 || page > inkBoxes.size()) {
      if (lines) lines(index, "%%HiResBoundingBox: 0 0 0 0");  // as for a page with no ink
      continue;
    }
    const auto& ink = inkBoxes[page - 1];
    std::ostringstream line;
    // Only the left and bottom margins move the ink; right and top just widen the page. Ink 0 0
    // 100 50 with margins 5 3 2 1 prints 5 3 105 53.
    line << "%%HiResBoundingBox: " << ink[0] + margins[0] << " " << ink[1] + margins[1] << " "
         << ink[2] + margins[0] << " " << ink[3] + margins[1];
    if (lines) lines(index, line.str());
  }
  return 0;
}

/// `ps` with its pages `first` to `last` (1-based) alone, as dvips -p =first -l =last writes it;
/// all of it when `last` is 0.
std::string PagesOf(const std::string& ps, size_t first, size_t last) {
  if (last == 0) return ps;
  const PostScriptPages split = SplitPostScript(ps);
  std::string out(split.prolog);
  // Cuts by position and does not renumber the `%%Page:` lines, so the gs fakes still find the
  // canned entry of the original page. From 2 to 9 of a three-page file gives pages 2 and 3.
  // `first` must be at least 1 here, since `page - 1` is the index.
  for (size_t page = first; page <= last && page <= split.pages.size(); ++page)
    out += std::string(split.pages[page - 1]);
  return out + std::string(split.trailer);
}

/// A canned page as pdfwrite gives it: grown by the margins its page set up.
std::string GrownPage(const std::string& pdf, const std::array<double, 4>& margins) {
  const PdfInfo info = InspectPdf(pdf);
  // Canned text in which no page size is found goes out unchanged. A 100 by 50 page with margins 5
  // 3 2 1 gets the box 0 0 107 54.
  if (info.width <= 0) return pdf;
  const auto grown = WithMediaBox(
      pdf, {0, 0, info.width + margins[0] + margins[2], info.height + margins[1] + margins[3]});
  return grown ? *grown : pdf;
}

int FakeGs(const Program& program, const std::vector<std::string>& pagePdfs) {
  const std::string pattern = InItsDirectory(program, Option(program, "-sOutputFile="));
  std::string chunk, error;
  if (pattern.empty() || !ReadWholeFile(InItsDirectory(program, program.argv.back()), chunk, error))
    return 1;
  int written = 0;
  for (const auto& [page, margins] : PagesOf(chunk)) {
    if (page == 0) return 1;
    std::string name = pattern;
    // Files are numbered by place in the chunk, contents by page number: a chunk of pages 3 and 4
    // writes files 1 and 2 from `pagePdfs[2]` and `pagePdfs[3]`. The pattern must hold `%d`, as
    // `replace` throws when `find` has no match.
    name.replace(name.find("%d"), 2, std::to_string(++written));
    if (!Write(name, page <= pagePdfs.size() ? GrownPage(pagePdfs[page - 1], margins)
                                             : "%PDF a page of no graphic\n"))
      return 1;
  }
  return 0;
}

}  // namespace

std::vector<ProgramResult> FakeTexRunner::Run(const std::vector<Program>& programs,
                                              const Cancellation* cancel, const LineSink& lines) {
  std::vector<ProgramResult> results(programs.size());
  for (size_t i = 0; i < programs.size(); ++i) {
    const Program& program = programs[i];
    // Recorded ahead of the checks below, so `calls` and Names also hold programs that could not
    // start or were cancelled.
    calls.push_back(program);
    ProgramResult& result = results[i];
    const std::string name = program.argv.empty() ? "" : program.argv.front();
    if (name != "latex" && name != "dvips" && name != "gs") {
      result.error = "not found on PATH";
      continue;
    }
    result.started = true;
    // Asked anew for each program: a cancellation requested from `whileLatexRuns` lets that latex
    // run complete and stops the programs after it in the batch.
    if (cancel != nullptr && cancel->Requested()) {
      result.cancelled = true;
      continue;
    }
    if (name == "latex") {
      const fs::path out = Option(program, "-output-directory=");
      const std::string job = Option(program, "-jobname=");
      Write((out / (job + ".log")).string(), latexLog);
      Write((out / (job + ".fls")).string(), recorder);
      Write((out / (job + ".dvi")).string(), "fake dvi");
      if (whileLatexRuns) whileLatexRuns();
      result.exitCode = latexExit;
    } else if (name == "dvips") {
      std::string output;
      size_t first = 0, last = 0;
      for (size_t k = 0; k + 1 < program.argv.size(); ++k) {
        const std::string& value = program.argv[k + 1];
        if (program.argv[k] == "-o") output = value;
        // The page options arrive as two arguments, `-p` and `=3`, and dropping the `=` leaves 3.
        // With no `-l`, `last` stays 0, which PagesOf takes as the whole file.
        if (program.argv[k] == "-p" && value.size() > 1) first = std::stoul(value.substr(1));
        if (program.argv[k] == "-l" && value.size() > 1) last = std::stoul(value.substr(1));
      }
      if (program.output == Program::Output::kLines && lines) {
        std::istringstream printed(dvipsOutput);
        for (std::string line; std::getline(printed, line);) lines(i, line);
      } else if (program.output == Program::Output::kFile) {
        Write(program.outputFile, dvipsOutput);
      }
      // A nonzero `dvipsExit` leaves the PostScript unwritten, though the printed output above has
      // already gone out.
      result.exitCode =
          dvipsExit != 0 ? dvipsExit : (Write(output, PagesOf(postscript, first, last)) ? 0 : 1);
    } else if (HoldsAny(program, pagesWithErrors)) {
      // Tested before the device, so one bad page fails both the bbox run and the PDF run of its
      // chunk.
      result.exitCode = 1;
    } else if (Option(program, "-sDEVICE=") == "bbox") {
      // `gsExit` is not consulted here; it fails only the runs that write PDFs.
      result.exitCode = FakeBbox(program, i, inkBoxes, pagesShownTwice, lines);
    } else {
      result.exitCode = gsExit != 0 ? gsExit : FakeGs(program, pagePdfs);
    }
  }
  return results;
}

std::vector<std::string> FakeTexRunner::Names() const {
  std::vector<std::string> names;
  for (const Program& call : calls) names.push_back(call.argv.front());
  return names;
}

std::string FakePostScript(int pages) {
  std::string ps = "%!PS-Adobe-2.0\n%%Pages: " + std::to_string(pages) + "\n%%EndProlog\n";
  for (int page = 1; page <= pages; ++page)
    ps += "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\nshowpage\n";
  return ps + "%%Trailer\n%%EOF\n";
}

std::string FakePagePdf(double width, double height, const std::string& tag) {
  std::ostringstream size;
  size << width << " " << height;
  const std::string objects[] = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/MediaBox [0 0 " + size.str() +
          "]/Parent 2 0 R/Contents 4 0 R\n/KolvaneBuild true>>",
      "<</Length 8>>stream\n0 0 m S\nendstream",
  };
  std::string pdf = "%PDF-1.5\n% " + tag + "\n";
  std::string xref = "xref\n0 5\n0000000000 65535 f \n";
  for (size_t i = 0; i < std::size(objects); ++i) {
    // The offset is taken before the object is appended, then padded to the ten digits an xref
    // entry needs. With the tag `a` the first object starts after 9 + 4 bytes, giving 0000000013.
    const std::string offset = std::to_string(pdf.size());
    xref += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t start = pdf.size();
  return pdf + xref + "trailer\n<</Size 5/Root 1 0 R>>\nstartxref\n" + std::to_string(start) +
         "\n%%EOF\n";
}

std::string DeliveredPdf(const std::string& pagePdf, const std::array<double, 4>& margins) {
  const PdfInfo info = InspectPdf(pagePdf);
  // The graphic's origin lies at (m, m) and the box reaches out from there by each margin. A 100
  // by 50 page with margins 5 3 2 1 gets m-5, m-3, m+102, m+51.
  const double m = kMeasuringMargin;
  const auto pdf = WithMediaBox(
      pagePdf,
      {m - margins[0], m - margins[1], m + info.width + margins[2], m + info.height + margins[3]});
  return pdf ? *pdf : "";
}

std::string HookPageLines(int page, int line, const std::string& currentFile,
                          const std::string& written, const std::string& resolved,
                          const std::string& box) {
  std::string lines;
  lines += std::string(hook::kFigure) + resolved + "\n";
  lines += std::string(hook::kPage) + std::to_string(page) + ":" + std::to_string(line) + ":eps\n";
  lines += std::string(hook::kPageBox) + box + "\n";
  lines += std::string(hook::kPageCurrent) + currentFile + "\n";
  lines += std::string(hook::kPageWritten) + written + "\n";
  lines += std::string(hook::kPageResolved) + resolved + "\n";
  return lines;
}

}  // namespace kolvane::test
