/*
 * Runs the core and a model on the same input and describes the first value on which they differ;
 * an empty string means agreement. Each check feeds both sides alike, passes pairs of results to
 * Differences and stops at the first step that fails. The document checks cover the cursor, the
 * searches, the extractions and the scripts built from harvested names, while the other entry
 * points compare scripts for given names, the tool state, and a whole generation with its files on
 * disk. Outputs are often seeded with equal marker values, so that a write made by one side only
 * shows up too.
 */
#include "compare.h"

#include <filesystem>
#include <set>

#include "generate/braced.h"
#include "generate/generate.h"
#include "generate/graphics.h"
#include "generate/header.h"
#include "generate/line_buffer.h"
#include "generate/memo_wrapper.h"
#include "generate/scripts.h"
#include "generate/search.h"
#include "generate/tool_state.h"
#include "model_output.h"
#include "model_scan.h"
#include "test_support.h"

namespace kolvane::differential {

namespace {

// ---- Showing values ----

std::string Show(const std::vector<std::string>& lines) { return Printable(lines); }
std::string Show(const std::string& text) { return Printable(text); }
std::string Show(bool value) { return value ? "true" : "false"; }
std::string Show(int32_t value) { return std::to_string(value); }

std::string Show(const std::vector<int>& values) {
  std::string out = "{";
  for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + std::to_string(values[i]);
  return out + "}";
}

using Place = std::pair<int32_t, int32_t>;

std::string Show(const Place& place) {
  return "(" + std::to_string(place.first) + ", " + std::to_string(place.second) + ")";
}

/// What a cursor stands on: (Position, Line, Column) and the byte of its current character.
struct CursorState {
  int32_t position = 0, line = 0, column = 0;
  int code = 0;
  bool operator==(const CursorState&) const = default;
};

std::string Show(const CursorState& s) {
  return "(" + std::to_string(s.position) + ", " + std::to_string(s.line) + ", " +
         std::to_string(s.column) + ") char " + std::to_string(s.code);
}

// The cast keeps bytes above 127 from turning negative: byte 0xE9 gives 233. Negative codes are
// thereby left to model characters of an odd length.
int CodeOf(char c) { return static_cast<unsigned char>(c); }
/// A model character of any length other than one shows as a negative code.
int CodeOf(const std::string& c) {
  // An empty string gives -1 and one of two characters -3, so neither can equal the code of a real
  // byte.
  return c.size() == 1 ? CodeOf(c[0]) : -1 - static_cast<int>(c.size());
}

// Overloading of CodeOf absorbs whether CurrentChar yields a single char or a string, so one
// template reads both cursors.
template <typename Cursor>
CursorState StateOf(const Cursor& cursor) {
  CursorState s;
  cursor.GetPosition(s.position, s.line, s.column);
  s.code = CodeOf(cursor.CurrentChar());
  return s;
}

/// Keeps the first of a step's values on which core and model differ; its text is built only
/// then, so that agreeing steps cost no more than the comparison.
class Differences {
 public:
  // Both values must have the same type T, with an equality operator and a Show overload. The
  // arguments are evaluated even after a difference was found, so calls made inside them still
  // take place.
  template <typename T>
  Differences& Add(const char* what, const T& core, const T& model) {
    // A non-empty text doubles as the failure flag, so a later Add cannot replace the first
    // difference.
    if (text_.empty() && !(core == model)) {
      text_ = std::string(what) + " core " + Show(core) + ", model " + Show(model);
    }
    return *this;
  }
  bool Failed() const { return !text_.empty(); }
  /// The difference, introduced by `step`.
  std::string Text(const std::string& step) const { return step + ": " + text_; }

 private:
  std::string text_;
};

LineBuffer BufferOf(const Lines& lines) {
  LineBuffer buffer;
  for (const std::string& line : lines) buffer.Append(line);
  return buffer;
}

/// Every stop of the text in walking order, then the end of the text, as (line, column).
std::vector<Place> Starts(const Lines& lines) {
  // The walk uses the model's cursor, so the places tested do not depend on the core being tested.
  // Without any lines the result is just (0, 0).
  std::vector<Place> starts;
  model::MemoWrapper cursor(lines);
  int32_t position = 0, line = 0, column = 0;
  if (!lines.empty()) {
    do {
      cursor.GetPosition(position, line, column);
      starts.emplace_back(line, column);
    } while (cursor.Next());
  }
  starts.emplace_back(static_cast<int32_t>(lines.size()), 0);
  return starts;
}

/// At most about `count` of `starts`, evenly spread, the first and the last always among them.
std::vector<Place> Spread(const std::vector<Place>& starts, size_t count) {
  if (starts.size() <= count) return starts;
  std::vector<Place> picked;
  // `count` must be at least 1, as it divides here. With 20 starts and a count of 6 the stride is
  // 3: indices 0, 3, up to 18 are picked, then the last, 19, which makes 8. With 11 starts the
  // stride is 1 and 12 are picked, the last one twice, which only repeats a test.
  const size_t stride = starts.size() / count;
  for (size_t i = 0; i < starts.size(); i += stride) picked.push_back(starts[i]);
  picked.push_back(starts.back());
  return picked;
}

// ---- Scanner checks ----

std::string CheckCursor(const Lines& lines) {
  const LineBuffer buffer = BufferOf(lines);
  MemoWrapper core(buffer);
  model::MemoWrapper model(lines);
  Differences d;
  d.Add("TotalLength", core.GetTotalLength(), model.GetTotalLength())
      .Add("state", StateOf(core), StateOf(model));
  if (d.Failed()) return d.Text("construction");
  // The bound comes from the model's length, so the loop ends even if Next kept returning true.
  // The step on which Next first returns false is still compared before the loop is left.
  for (int32_t i = 1; i <= model.GetTotalLength() + 2; ++i) {
    const bool movedCore = core.Next();
    const bool movedModel = model.Next();
    d.Add("result", movedCore, movedModel).Add("state", StateOf(core), StateOf(model));
    if (d.Failed()) return d.Text("Next #" + std::to_string(i) + " from the start");
    if (!movedModel) break;
  }
  const auto count = static_cast<int32_t>(lines.size());
  // Lines and columns run past their ends on purpose, to compare how both sides treat places that
  // do not exist. A line "ab" is tried at columns 0 to 3, and a line beyond the text at 0 to 2.
  for (int32_t line = 0; line <= count + 1; ++line) {
    const int32_t length =
        line < count ? static_cast<int32_t>(lines[static_cast<size_t>(line)].size()) : 1;
    for (int32_t column = 0; column <= length + 1; ++column) {
      // The first Add and its arguments are evaluated before those of the second, as C++ has
      // guaranteed since C++17, so the states are read after both cursors have moved.
      d.Add("result", core.GoTo(line, column), model.GoTo(line, column))
          .Add("state", StateOf(core), StateOf(model));
      if (d.Failed()) return d.Text("GoTo" + Show(Place(line, column)));
      // Next is also tried after a GoTo that returned false, which compares the state such a call
      // leaves behind.
      d.Add("result", core.Next(), model.Next()).Add("state", StateOf(core), StateOf(model));
      if (d.Failed()) return d.Text("GoTo" + Show(Place(line, column)) + " then Next");
    }
  }
  return "";
}

std::string CheckMatchAt(const Lines& lines) {
  const LineBuffer buffer = BufferOf(lines);
  MemoWrapper core(buffer);
  model::MemoWrapper model(lines);
  // Every backslash, where the patterns can match, and a spread of the other stops.
  std::vector<Place> starts = Spread(Starts(lines), 8);
  for (const Place& start : Starts(lines)) {
    // The last start lies on the line after the text, so the index has to be checked first. At a
    // column equal to the line's length substr gives an empty string instead of throwing.
    if (start.first < static_cast<int32_t>(lines.size()) &&
        lines[static_cast<size_t>(start.first)].substr(static_cast<size_t>(start.second), 1) ==
            "\\") {
      starts.push_back(start);
    }
  }
  for (const std::string pattern :
       {"\\psfrag", "\\includegraphics", "\\begin{document}", "\\", ""}) {
    for (const Place& start : starts) {
      // Both cursors are placed anew for each start, because the search before may have moved
      // them.
      core.GoTo(start.first, start.second);
      model.GoTo(start.first, start.second);
      // No stop has negative numbers, so an end that one side sets and the other leaves alone
      // shows as a difference, also when nothing matches.
      Place coreEnd(-5, -5), modelEnd(-5, -5);
      const bool coreFound = MatchAt(pattern, core, coreEnd.first, coreEnd.second);
      const bool modelFound = model::MatchAt(pattern, model, modelEnd.first, modelEnd.second);
      Differences d;
      d.Add("result", coreFound, modelFound)
          .Add("end", coreEnd, modelEnd)
          .Add("cursor after", StateOf(core), StateOf(model));
      if (d.Failed()) return d.Text("MatchAt " + Show(pattern) + " at " + Show(start));
    }
  }
  return "";
}

std::string CheckFindText(const Lines& lines) {
  const LineBuffer buffer = BufferOf(lines);
  MemoWrapper core(buffer);
  model::MemoWrapper model(lines);
  const std::vector<Place> starts = Spread(Starts(lines), 6);
  for (const std::string pattern : {"\\begin{document}", "\\includegraphics"}) {
    for (const Place& start : starts) {
      core.GoTo(start.first, start.second);
      model.GoTo(start.first, start.second);
      // All four places get the same marker, so it is compared as well whether a failed search
      // leaves its outputs untouched.
      Place coreStart(-5, -5), coreEnd(-5, -5), modelStart(-5, -5), modelEnd(-5, -5);
      const bool coreFound = FindText(pattern, core, '%', '\\', coreStart.first, coreStart.second,
                                      coreEnd.first, coreEnd.second);
      const bool modelFound = model::FindText(pattern, model, "%", "\\", modelStart.first,
                                              modelStart.second, modelEnd.first, modelEnd.second);
      Differences d;
      d.Add("result", coreFound, modelFound)
          .Add("start", coreStart, modelStart)
          .Add("end", coreEnd, modelEnd)
          .Add("cursor after", StateOf(core), StateOf(model));
      if (d.Failed()) return d.Text("FindText " + Show(pattern) + " from " + Show(start));
    }
  }
  return "";
}

std::string CheckExtractBraced(const Lines& lines) {
  const LineBuffer buffer = BufferOf(lines);
  MemoWrapper core(buffer);
  model::MemoWrapper model(lines);
  for (const Place& start : Spread(Starts(lines), 12)) {
    std::string coreName = "stale", modelName = "stale";
    // The start goes in through these variables and not through GoTo; they are compared afterwards
    // because the call can change them. The cursors carry over from one start to the next, already
    // known to agree.
    Place coreOpen(-7, -7), modelOpen(-7, -7), coreStart = start, modelStart = start;
    const bool coreRead = ExtractBraced(coreName, core, coreOpen.first, coreOpen.second,
                                        coreStart.first, coreStart.second);
    const bool modelRead = model::ExtractBraced(modelName, model, modelOpen.first, modelOpen.second,
                                                modelStart.first, modelStart.second);
    Differences d;
    d.Add("result", coreRead, modelRead)
        .Add("contents", coreName, modelName)
        .Add("open", coreOpen, modelOpen)
        .Add("start", coreStart, modelStart)
        .Add("cursor after", StateOf(core), StateOf(model));
    if (d.Failed()) return d.Text("ExtractBraced from " + Show(start));
  }
  return "";
}

std::string CheckExtractHeader(const Lines& lines) {
  const LineBuffer source = BufferOf(lines);
  // The line already in each target shows whether old contents are replaced in the same way, also
  // when the marker is not found.
  LineBuffer core = BufferOf({"stale"});
  model::Memo model = {"stale"};
  Place coreEnd(-5, -5), modelEnd(-5, -5);
  const bool coreFound =
      ExtractHeader(source, core, "\\begin{document}", coreEnd.first, coreEnd.second);
  const bool modelFound =
      model::ExtractHeader(lines, model, "\\begin{document}", modelEnd.first, modelEnd.second);
  Differences d;
  d.Add("result", coreFound, modelFound)
      .Add("lines", core.Lines(), model)
      .Add("end", coreEnd, modelEnd);
  return d.Failed() ? d.Text("ExtractHeader") : "";
}

/// The start positions of a harvest: the body start, then a few stops of the text.
std::vector<Place> HarvestStarts(const Lines& lines) {
  // Only the position is wanted here, and the header is dropped. A Place starts as (0, 0), so the
  // body start has a defined value even if the call does not set it.
  model::Memo header;
  Place body;
  model::ExtractHeader(lines, header, "\\begin{document}", body.first, body.second);
  std::vector<Place> starts = {body};
  for (const Place& start : Spread(Starts(lines), 3)) starts.push_back(start);
  return starts;
}

/// The model shows the gauge at every stop; the core tells it each value once, when it changes.
std::vector<int> ToldOnce(const std::vector<int>& values) {
  // Only neighbours that are equal are merged: 0, 0, 50, 50, 0 becomes 0, 50, 0, so a gauge that
  // returns to an earlier value is still told.
  std::vector<int> once;
  for (const int value : values)
    if (once.empty() || once.back() != value) once.push_back(value);
  return once;
}

std::string CheckExtractGraphics(const Lines& lines) {
  const LineBuffer master = BufferOf(lines);
  // The body start under two master directories, the other starts under one.
  std::vector<std::pair<Place, std::string>> runs;
  for (const Place& start : HarvestStarts(lines)) {
    // The list is empty only for the first start, which HarvestStarts makes the body start. Four
    // starts therefore give five runs.
    if (runs.empty()) runs.emplace_back(start, "/home/u/my doc");
    runs.emplace_back(start, "C:/doc");
  }
  for (const auto& [start, masterDir] : runs) {
    LineBuffer coreFigures = BufferOf({"stale"});
    // A name already in the list shows whether both sides treat earlier entries alike.
    std::vector<std::string> coreNames = {"earlier"};
    // The host is not an argument of ExtractGraphics, so it has to exist before the call for the
    // core's messages and gauge values to reach it.
    test::RecordingHost host;
    ExtractGraphics(master, coreFigures, start.first, start.second, coreNames, masterDir);

    model::Memo modelFigures = {"stale"};
    std::vector<std::string> modelNames = {"earlier"};
    model::Observed observed;
    model::ExtractGraphics(lines, modelFigures, start.first, start.second, modelNames, masterDir,
                           observed);

    Differences d;
    d.Add("figure memo", coreFigures.Lines(), modelFigures)
        .Add("names", coreNames, modelNames)
        .Add("messages", host.messages, observed.messages)
        .Add("gauge", host.values, ToldOnce(observed.progress));
    if (d.Failed()) {
      return d.Text("ExtractGraphics from " + Show(start) + " in " + Show(masterDir));
    }
  }
  return "";
}

// ---- Tool state ----

const TargetVocabulary& VocabularyOf(int32_t target) {
  // Any target other than kWindowsTarget gets the Unix vocabulary.
  return target == model::kWindowsTarget ? kWindowsVocabulary : kUnixVocabulary;
}

std::string Diff(const ToolState& core, const model::ToolState& model) {
  Differences d;
// The macro uses one name for the member on both sides and for the label in the message, so the
// two structs must name their fields alike. A field added to the state goes uncompared until it is
// listed here.
#define KOLVANE_FIELD(field) d.Add(#field, core.field, model.field)
  KOLVANE_FIELD(GenDirName);
  KOLVANE_FIELD(MasterDir);
  KOLVANE_FIELD(OutputName);
  KOLVANE_FIELD(DvipsCmd);
  KOLVANE_FIELD(PsselectCmd);
  KOLVANE_FIELD(Ps2epsCmd);
  KOLVANE_FIELD(EpstopdfCmd);
  KOLVANE_FIELD(LatexCmd);
  KOLVANE_FIELD(ScriptExt);
  KOLVANE_FIELD(ChDirCmd);
  KOLVANE_FIELD(DriveCmd);
  KOLVANE_FIELD(MoveCmd);
  KOLVANE_FIELD(CopyCmd);
  KOLVANE_FIELD(DeleteCmd);
  KOLVANE_FIELD(PathSep);
  KOLVANE_FIELD(RunScriptName);
  KOLVANE_FIELD(CleanScriptName);
  KOLVANE_FIELD(CleanPdfScriptName);
  KOLVANE_FIELD(PerlCmd);
  KOLVANE_FIELD(StartDir);
  KOLVANE_FIELD(UtilsDirName);
  KOLVANE_FIELD(BboxExeName);
  KOLVANE_FIELD(EpstopdfOptions);
  KOLVANE_FIELD(TargetSystem);
#undef KOLVANE_FIELD
  return d.Failed() ? d.Text("tool state") : "";
}

/// Both sides' states for `target`, with the directories in place.
void States(int32_t target, const std::string& masterDir, const std::string& startDir,
            ToolState& core, model::ToolState& model) {
  // The initial state comes first because it overwrites everything; the directories are set last,
  // so that neither it nor the vocabulary can replace them.
  core = InitialToolState();
  ApplyVocabulary(core, VocabularyOf(target));
  core.MasterDir = masterDir;
  core.StartDir = startDir;
  model = model::FormCreateState();
  model::ChooseTarget(model, target);
  model.MasterDir = masterDir;
  model.StartDir = startDir;
}

struct Setting {
  int32_t target;
  std::string masterDir;
  std::string startDir;
  std::string outputName;
};

/// Settings the scripts are compared under; no double quote in what the Windows interpreter
/// has to take, since only a figure name holding one has a defined way out.
const std::vector<Setting>& ScriptSettings() {
  static const std::vector<Setting> kSettings = {
      {1, "C:/doc", "C:/tool", "figures"},
      {1, "/home/u/my docs", "/opt/kol vane", "my figs"},
      {1, "/tmp/100%/$x `y`", "/s/50%", "out%1"},
      {1, "", "", ""},
      {2, "/home/u/doc", "/opt/tool", "figures"},
      {2, "/home/u/my docs/$HOME", "/opt/`x`/\"q\"", "a$b"},
      {2, "C:/doc", "C:/tool", "fig ures"},
      {2, "", "", ""},
  };
  return kSettings;
}

// The set has already put the names in order; the vector is needed because Show has an overload
// for it and none for sets.
std::vector<std::string> Sorted(const std::set<std::string>& names) {
  return std::vector<std::string>(names.begin(), names.end());
}

std::set<std::string> EntriesOf(const std::filesystem::path& dir) {
  std::set<std::string> names;
  // directory_iterator throws on a missing directory; an empty set lets the caller report the
  // absent names as a difference instead.
  if (!std::filesystem::is_directory(dir)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string CompareScriptsUnder(const std::vector<std::string>& names,
                                const std::vector<Setting>& settings) {
  for (const Setting& s : settings) {
    ToolState coreState;
    model::ToolState modelState;
    States(s.target, s.masterDir, s.startDir, coreState, modelState);
    AssignGenerateFields(coreState, s.outputName);
    model::AssignGenerateFields(modelState, s.outputName);
    // Both sides are given the directories the model worked out, so a difference in forming these
    // paths cannot pass for one in building the scripts.
    const std::string genDir = model::GenDirOf(modelState);
    const std::string utilsDir = model::UtilsDirOf(modelState);

    // Only the conversion script starts with an old line here; the other two buffers start empty.
    LineBuffer scr = BufferOf({"stale"}), del, pdf;
    test::RecordingHost host;
    BuildScripts(coreState, genDir, utilsDir, names, ScriptBuffers{scr, del, pdf});

    std::vector<std::string> modelMessages;
    const model::Scripts model =
        model::BuildScripts(modelState, genDir, utilsDir, names, modelMessages);

    Differences d;
    d.Add("conversion script", scr.Lines(), model.Scr)
        .Add("clean script", del.Lines(), model.Delete)
        .Add("cleanpdf script", pdf.Lines(), model.PdfClean)
        .Add("messages", host.messages, modelMessages);
    if (d.Failed()) {
      return d.Text("scripts for target " + std::to_string(s.target) + ", MasterDir " +
                    Show(s.masterDir) + ", StartDir " + Show(s.startDir) + ", OutputName " +
                    Show(s.outputName) + ", names " + Show(names));
    }
  }
  return "";
}

std::string CheckHarvestedScripts(const Lines& lines) {
  model::Memo header, figures;
  Place body;
  model::ExtractHeader(lines, header, "\\begin{document}", body.first, body.second);
  // The names come from the model alone, so a fault in the core's harvest shows in its own check
  // and not here.
  std::vector<std::string> names;
  model::Observed observed;
  model::ExtractGraphics(lines, figures, body.first, body.second, names, "/d", observed);
  // Many documents give the same names; a list the two sides agreed on needs no second look.
  // One plain and one shell-character setting per target: the name lists test takes the rest.
  static const std::vector<Setting> kSettings = {ScriptSettings()[0], ScriptSettings()[2],
                                                 ScriptSettings()[4], ScriptSettings()[5]};
  static std::set<std::vector<std::string>> agreed;
  if (agreed.count(names) != 0) return "";
  std::string difference = CompareScriptsUnder(names, kSettings);
  // Only lists that agreed are remembered, so one that differs is compared and reported again for
  // each document that gives it. The set lives as long as the program and has no lock, so calls
  // must not overlap.
  if (difference.empty()) agreed.insert(names);
  return difference;
}

}  // namespace

// The table is built on the first call and the reference stays valid afterwards. A new check needs
// only a function from lines to a text that is empty on agreement, and an entry here.
const std::vector<DocumentCheck>& DocumentChecks() {
  static const std::vector<DocumentCheck> kChecks = {
      {"cursor", CheckCursor},
      {"MatchAt", CheckMatchAt},
      {"FindText", CheckFindText},
      {"ExtractBraced", CheckExtractBraced},
      {"ExtractHeader", CheckExtractHeader},
      {"ExtractGraphics", CheckExtractGraphics},
      {"scripts", CheckHarvestedScripts},
  };
  return kChecks;
}

// Takes all the settings, unlike the check on harvested names, and remembers nothing between
// calls.
std::string CompareScripts(const std::vector<std::string>& names) {
  return CompareScriptsUnder(names, ScriptSettings());
}

// The directories are fixed, so what varies is the target and the output name.
std::string CompareToolState(int32_t target, const std::string& outputName) {
  ToolState core;
  model::ToolState model;
  States(target, "/m", "/s", core, model);
  AssignGenerateFields(core, outputName);
  model::AssignGenerateFields(model, outputName);
  return Diff(core, model);
}

std::string CompareGenerate(const Lines& master, int32_t target, const std::string& infix,
                            const std::string& startDir, const std::string& outputName) {
  // The directory has to outlive the comparisons below, which read the files back from it.
  test::ScopedTempDir dir(infix);
  const std::string masterDir = dir.str();

  ToolState coreState;
  model::ToolState modelState;
  States(target, masterDir, startDir, coreState, modelState);

  Memos memos;
  memos.MemMasterFile = BufferOf(master);
  // Every memo but the input gets an old line, so contents that the core fails to clear show up
  // against the model's.
  for (LineBuffer* stale : {&memos.MemoHeader, &memos.MemoGraph, &memos.MemoFinal, &memos.MemoScr,
                            &memos.MemoDelete, &memos.MemoPdfClean}) {
    stale->Append("stale");
  }
  std::vector<std::string> statuses;
  test::RecordingHost host;
  const GenerateResult result =
      Generate(coreState, memos, outputName, [&](const std::string& s) { statuses.push_back(s); });

  const model::GenerateOutcome model = model::Generate(modelState, master, outputName);

  Differences d;
  // Saving is held to fixed values, not to the model: it must succeed without an error. A gauge
  // that was never told a value counts as -1 and so differs from the required 0. The nested Diff
  // gives an empty text when the states agree, and otherwise its text names the field.
  d.Add("saved", result.saved, true)
      .Add("error", result.error, std::string())
      .Add("figure names", result.figureNames, model.FigureNames)
      .Add("statuses", statuses, model.Statuses)
      .Add("messages", host.messages, model.Messages)
      .Add("gauge at the end", host.values.empty() ? -1 : host.values.back(), 0)
      .Add("MemoHeader", memos.MemoHeader.Lines(), model.Header)
      .Add("MemoGraph", memos.MemoGraph.Lines(), model.Graph)
      .Add("MemoFinal", memos.MemoFinal.Lines(), model.Final)
      .Add("MemoScr", memos.MemoScr.Lines(), model.Buffers.Scr)
      .Add("MemoDelete", memos.MemoDelete.Lines(), model.Buffers.Delete)
      .Add("MemoPdfClean", memos.MemoPdfClean.Lines(), model.Buffers.PdfClean)
      .Add("state after", Diff(coreState, modelState), std::string());

  std::set<std::string> expected;
  for (const auto& [name, bytes] : model.Files) {
    const std::filesystem::path path = model::HostPath(name);
    expected.insert(path.filename().string());
    // A file the core did not write gets a placeholder, so the report names it instead of failing
    // on the read.
    const std::string onDisk =
        std::filesystem::exists(path) ? test::ReadFile(path) : std::string("<missing>");
    d.Add(("bytes of " + path.filename().string()).c_str(), onDisk, bytes);
  }
  // The master text is put straight into its memo and never written here, so "gen" must be the
  // only entry. Comparing whole listings also catches extra files, which the loop over the model's
  // files cannot see.
  d.Add("entries beside the master file", Sorted(EntriesOf(dir.path())),
        std::vector<std::string>{"gen"})
      .Add("entries of the working directory",
           Sorted(EntriesOf(model::HostPath(model::GenDirOf(modelState)))), Sorted(expected));
  return d.Failed() ? d.Text("Generate for target " + std::to_string(target) + ", OutputName " +
                             Show(outputName))
                    : "";
}

}  // namespace kolvane::differential
