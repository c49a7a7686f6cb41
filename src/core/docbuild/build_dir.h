#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "docbuild/build_paths.h"
#include "docbuild/build_state.h"
#include "docbuild/types.h"
#include "docbuild/typeset_record.h"
#include "platform/file_lock.h"

namespace kolvane {

/// MASTER.kolvane/, the build directory beside the master file, and the files kolvane keeps
/// there between builds. Nothing else opens, locks, reads or writes those: the TeX tools write
/// only their own output there, and the stages that start them only what the tools read (the
/// chapters' .aux copies, Ghostscript's chunks in pages/). The directory is checked once, when
/// it is opened, and each file kept there has its format beside the type it holds (BuildState,
/// GraphicBoxesText, the page index and margins below), all in one form (versioned_lines.h)
/// read by one policy: a file cut short, of another version or another form is no record, and
/// the build starts over. Every failure to write is returned as an error.
///
/// Cheap to make: a stage that needs one of its files makes its own from the paths; only the
/// build's own, opened, holds the lock.
class BuildDir {
 public:
  explicit BuildDir(const BuildPaths& paths) : paths_(paths) {}

  /// Readies the directory for a build: refuses a link or a file in its place, makes it, takes
  /// its lock (two builds of a document at once would write the same files), and refuses a link
  /// inside it, which a tool's write or the page cache's removals would follow elsewhere. A
  /// directory made on another machine or at another path is emptied first. False with `error`
  /// set when the build cannot go on.
  bool Open(std::string& error);
  /// True where the directory cannot be written (a read-only mount, no permission) but was made
  /// here, so that its records may be read without the lock, for a build that writes nothing.
  bool ReadOnlyButOurs() const;

  /// For --clean and --clean-pdf, which make no directory: true when one is there to act on;
  /// false where there is none, with `error` set where a link or a file stands in its place.
  bool Existing(std::string& error) const;

  /// --clean: the directory with everything in it; a link inside is removed, never followed.
  /// True when nothing is left there, or nothing was.
  bool Remove(std::string& error) const;

  /// The state the last build saved; nothing where there is none this kolvane reads.
  std::optional<BuildState> LoadState() const;
  bool SaveState(const BuildState& state, std::string& error) const;

  /// The journal of a delivery, `delivering`: before a figure's PDF is replaced, its path and
  /// the hash of its new bytes, one line each after a header, so that a build ended before it
  /// saved its state leaves the next one what it wrote:
  ///
  ///   <journal> ::= "kolvane delivering 1\n" (<hash> " " <absolute path> "\n")*
  ///
  /// Started empty by each delivery, removed once the state is saved.
  bool StartDelivering(std::string& error) const;
  bool NoteDelivering(const std::filesystem::path& target, const std::string& hash,
                      std::string& error) const;
  /// Each whole line of the journal a build left: the path and the hash it was about to write.
  std::vector<std::pair<std::string, std::string>> LoadDelivering() const;
  void EndDelivering() const;

  /// What the last --pdf run left (see TypesetRecord); nothing where there is no record.
  std::optional<TypesetRecord> LoadTypesetRecord() const;
  bool SaveTypesetRecord(const TypesetRecord& record, std::string& error) const;

  /// The box hash of each of the last build's graphics by its path (see GraphicBoxesText);
  /// nothing where there is no record.
  std::optional<std::map<std::string, std::string>> LoadBoxes() const;
  bool SaveBoxes(const std::vector<std::filesystem::path>& graphics, std::string& error) const;

  /// figures.tex, which kolvane.sty reads under pdflatex (see CompanionData): TeX, not a record.
  /// Also written beside the master, as MASTER-kolvane.tex, for a copy of the document that has
  /// no build directory.
  bool SaveCompanionData(const std::string& text, std::string& error) const;

  /// The hook latex reads before the master file, and the companion package, which a document
  /// may load itself in the build's run and `--pdf` hands pdflatex: alone in companion/, so that
  /// pdflatex can search it first and still read the document's own .aux files, not the copies
  /// the build's latex run reads here.
  bool WriteTexFiles(std::string& error) const;

  /// The time the file system gives a file written from now on (FileWriteTime's). Its clock
  /// moves in steps (a few milliseconds on Linux, 15.6 on Windows) and may lag the system's:
  /// the time is read off a mark of the directory's own, written again until its time steps
  /// past the first, so that every file saved before has an older time.
  std::int64_t FileSystemNow() const;

 private:
  bool InTheWay() const;
  /// Empties the directory, its lock but kept, where it was not made here (see BuildOrigin).
  bool TakeAsOurs(std::string& error) const;

  const BuildPaths& paths_;
  FileLock lock_;
};

/// A PDF another master's build beside this one recorded as written (paper.tex and slides.tex
/// sharing a graphic, and with it its PDF).
struct SiblingOutput {
  std::string master;  // the other master's file name
  FileStamp written;
};

/// What the builds of the other masters in the document's directory recorded as written; only
/// build directories made here count (see BuildOrigin).
std::vector<SiblingOutput> SiblingOutputs(const BuildPaths& paths);

/// page-cache/: each page's PDF as Ghostscript wrote it, cut to its ink, with the margins it
/// grew by, under a key of its PostScript and the tools that converted it; and page-index, the
/// key of each page of the last DVI converted, by which a build that changed only drawings runs
/// dvips over their pages alone.
///
/// The margins of a page, KEY.margins beside KEY.pdf, in bp, and the hash of the two together,
/// which an entry must match to be used:
///
///   <margins>  ::= "kolvane margins 2\n" <left> " " <bottom> " " <right> " " <top> "\n"
///                  "pdf " <hash> "\n" "end\n"
///
/// The page index:
///
///   <index>    ::= "kolvane page index 2\n" "dvi " <hash> "\n" "tools " <hash> "\n"
///                  <page>* "end\n"
///   <page>     ::= (<key> | "-") "\n"    one a page of the DVI, "-" for one without a graphic
///
/// with "tools" the dvips and Ghostscript that converted it (ConversionToolsKey); 1 had no tools.
class PageCache {
 public:
  explicit PageCache(const BuildPaths& paths) : paths_(paths) {}

  /// An empty pages/ for this conversion's chunks and pages, with tmp/ (Ghostscript's temporary
  /// directory) in it, and page-cache/.
  bool Prepare(std::string& error) const;

  /// Each page's key as the last conversion of the DVI whose hash is `dvi` by `tools` left them
  /// ("-" for a page it had nothing to do with); nothing when the index is of another DVI, other
  /// tools or no record.
  std::vector<std::string> LoadIndex(const std::string& dvi, const std::string& tools) const;
  /// An empty key stands for a page without a graphic.
  bool SaveIndex(const std::string& dvi, const std::string& tools,
                 const std::vector<std::string>& keys, std::string& error) const;

  /// The cached PDF of `key` with its `margins`; empty where the cache does not hold both.
  std::filesystem::path Find(const std::string& key, PageMargins& margins) const;
  bool Has(const std::string& key) const;

  /// Puts `pdf` with its `margins` under `key`; the cached PDF, or empty with `error` set.
  std::filesystem::path Store(const std::string& key, const std::string& pdf,
                              const PageMargins& margins, std::string& error) const;

  /// Keeps the cache to this build's pages: files named by another key go.
  bool KeepOnly(const std::vector<std::string>& keys, std::string& error) const;

 private:
  const BuildPaths& paths_;
};

}  // namespace kolvane
