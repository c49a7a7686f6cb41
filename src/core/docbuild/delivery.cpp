/*
 * Puts the converted pages in place as the figures' PDFs and reports what became of each figure.
 * For each figure the reason for failure is settled first, then its warnings are gathered, and
 * only then are its looks written one after the other. Before a write, the record of the PDF
 * already there is looked up, with a sibling build's record taking precedence over this build's
 * own. A figure that is kept or fails does not stop the ones after it.
 */
#include "docbuild/delivery.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "docbuild/file_hash.h"
#include "docbuild/path_inside.h"
#include "docbuild/pdf_write.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

/// What the figure's labels refer to that latex could not resolve, each once.
std::vector<std::string> UndefinedInLabels(const PlannedFigure& figure, const LatexLog& log) {
  std::vector<std::string> warnings, seen;
  for (const UndefinedName& undefined : log.undefined) {
    // Both names are normalized before they are compared, so "./b.eps" from the log matches a
    // figure displayed as "b.eps". An entry that names no figure is passed over.
    if (undefined.figure.empty() ||
        FsPath(undefined.figure).lexically_normal() != FsPath(figure.display).lexically_normal() ||
        std::find(seen.begin(), seen.end(), undefined.name) != seen.end())
      continue;
    seen.push_back(undefined.name);
    // The file is that of the figure's first use, while the line comes from the log entry. A
    // figure without uses gets the line alone.
    const std::string file = figure.uses.empty() ? "" : figure.uses.front().currentFile + ":";
    warnings.push_back(figure.display + ": its labels refer to `" + undefined.name + "' (" + file +
                       std::to_string(undefined.line) +
                       "), which the document's .aux file does not define yet: run pdflatex, "
                       "then kolvane build again");
  }
  return warnings;
}

/// What the last build recorded of each PDF it wrote, by its path.
std::map<std::string, const FileStamp*> RecordsOf(const std::vector<FileStamp>& recorded) {
  // The pointers lead into `recorded`, which must outlive the map. Where a path occurs twice, the
  // first stamp stays.
  std::map<std::string, const FileStamp*> records;
  for (const FileStamp& stamp : recorded)
    records.emplace(PathText(FsPath(stamp.path).lexically_normal()), &stamp);
  return records;
}

const FileStamp* RecordAt(const std::map<std::string, const FileStamp*>& records,
                          const fs::path& target) {
  // Must normalize the same way as RecordsOf, or a recorded PDF would not be found.
  const auto record = records.find(PathText(target.lexically_normal()));
  return record == records.end() ? nullptr : record->second;
}

/// The record of the PDF at `target` that another master's build holds, where it holds it as
/// the file now is; nothing otherwise.
const SiblingOutput* SiblingAt(const std::vector<SiblingOutput>& siblings, const fs::path& target) {
  // A PDF changed since the sibling's build does not match here, so the caller goes on with this
  // build's own record.
  for (const SiblingOutput& sibling : siblings)
    if (FsPath(sibling.written.path).lexically_normal() == target.lexically_normal() &&
        StillTheSame(sibling.written))
      return &sibling;
  return nullptr;
}

}  // namespace

Delivery DeliverFigures(const std::vector<PlannedFigure>& figures, const PageSplit& split,
                        const LatexLog& log, const std::vector<FileStamp>& recorded, bool force,
                        const BuildPaths& paths, const std::function<void(int done)>& progress,
                        const BuildDir* journal, const std::vector<SiblingOutput>& siblings) {
  Delivery delivery;
  // The hash noted is that of the new bytes, not of the file they replace. Without a journal the
  // note counts as taken.
  auto note = [journal](const fs::path& target, const std::string& pdf, std::string& error) {
    return journal == nullptr || journal->NoteDelivering(target, HashBytes(pdf), error);
  };
  const std::map<std::string, const FileStamp*> records = RecordsOf(recorded);
  int done = 0;
  if (progress) progress(done);
  for (const PlannedFigure& figure : figures) {
    auto say = [&delivery, &figure](BuildMessage::Kind kind, std::string text) {
      delivery.messages.push_back({kind, std::move(text), figure.display});
    };
    FigureReport report = FigureReportOf(figure, paths);
    // The first reason found is the one reported: the plan's, then a conversion that did not
    // happen, then what reading the pages gives. The pages are not read once a reason is known.
    std::string failure = figure.failure;
    if (failure.empty() && !split.converted) failure = "no page was converted";
    FigurePdfs pdfs;
    if (failure.empty()) {
      pdfs = ReadFigurePdfs(figure, split, log.companion);
      failure = pdfs.failure;
    }
    // Gathered for a failed figure too, so one that was not made can still mark the delivery
    // unresolved.
    std::vector<std::string> warnings = UndefinedInLabels(figure, log);
    delivery.unresolved = delivery.unresolved || !warnings.empty();
    warnings.insert(warnings.end(), pdfs.warnings.begin(), pdfs.warnings.end());
    for (const std::string& warning : warnings) {
      say(BuildMessage::Kind::kWarning, warning);
      report.messages.push_back(warning);
    }
    // Each look of the graphic gets its PDF; the figure's outcome is its first one's, unless
    // one is kept or fails.
    for (size_t k = 0; failure.empty() && k < pdfs.variants.size(); ++k) {
      const FigureVariant& variant = pdfs.variants[k];
      const FileStamp* record = RecordAt(records, variant.target);
      if (const SiblingOutput* sibling = SiblingAt(siblings, variant.target); sibling != nullptr) {
        // Another master's build wrote what is there: it is kolvane's, and where it shows
        // another look of the graphic, the two builds take turns replacing it.
        record = &sibling->written;
        // Equal hashes mean both builds want the same PDF, and nothing is said.
        if (HashBytes(variant.bytes) != sibling->written.hash)
          say(BuildMessage::Kind::kWarning,
              RelativeText(variant.target, paths.dir) + " is also made by " + sibling->master +
                  ", with another look of " + figure.display +
                  ": each build replaces the other's; give one of them a copy of the graphic "
                  "of its own");
      }
      const PdfWrite write =
          WriteFigurePdf(variant.target, figure.source, variant.bytes, force, record, note);
      failure = write.failure;
      if (!write.written.path.empty()) delivery.written.push_back(write.written);
      // The looks after a kept one are not written, and the kept one's uses do not reach the
      // companion data.
      if (write.outcome == FigureOutcome::kKept) {
        const std::string kept = "kept " + RelativeText(variant.target, paths.dir) + ": " +
                                 write.kept + " (use --force to replace it)";
        say(BuildMessage::Kind::kError, kept);
        report.messages.push_back(kept);
        report.outcome = FigureOutcome::kKept;
        break;
      }
      // For example, a first look left unchanged and a second one newly written report the figure
      // as unchanged.
      if (k == 0) report.outcome = write.outcome;
      // `variant.uses` holds indexes into `figure.uses`; each gives the page under which
      // CompanionData later finds this PDF.
      if (failure.empty())
        for (size_t use : variant.uses)
          delivery.companion.push_back({figure.uses[use].page, variant.target, variant.margins});
    }
    // A kept figure has had its message already, and counts neither as made nor as failed.
    if (report.outcome != FigureOutcome::kKept) {
      if (failure.empty()) {
        ++delivery.made;
      } else {
        report.outcome = FigureOutcome::kFailed;
        say(BuildMessage::Kind::kError, figure.display + ": not made: " + failure);
        report.messages.push_back(failure);
      }
    }
    // Added whatever the outcome, so that reports[i] belongs to figures[i]. The report is moved
    // from here and must not be used after this.
    delivery.reports.push_back(std::move(report));
    if (progress) progress(++done);
  }
  return delivery;
}

}  // namespace kolvane
