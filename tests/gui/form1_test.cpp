/*
 * Exercises the main window as a user would: each test builds a TForm1 on scripted dialogs, finds
 * controls by object name, clicks, drops or types, and then compares the widgets, the tool state,
 * the text buffers and the files on disk. Most tests share one two-figure LaTeX document, and
 * helper functions compute from its directory the exact figure blocks and figure document that
 * Generate must produce. Tests of "Run!" first press Generate, because that creates the working
 * directory, the script and the figure list, and then overwrite the script with a harmless one.
 * From there they wait for ConversionFinished or close the window in the middle of the run.
 * Objects a form or probe refers to are declared before it, so that they outlive it.
 */
#include "form1.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "form_log.h"
#include "gui_test_support.h"
#include "scripted_dialogs.h"
#include "start_file.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;
using test::Drop;
using test::NumberIn;
using test::ProcessRuns;
using test::Q;
using test::ScopedTempDir;
using test::ScriptedDialogs;

#ifdef _WIN32
// A constant rather than more #ifdef blocks, so that both outcomes of a host check are compiled on
// every platform.
constexpr bool kPosixHost = false;
#else
constexpr bool kPosixHost = true;
#endif

// The two figures differ on purpose: the first has a psfrag line before it and no options, the
// second has options and lies in a subdirectory. FigureBlocks repeats these details, so a change
// here needs the same change there.
const char* const kMaster =
    "\\documentclass{article}\n"
    "\\usepackage{graphicx,psfrag}\n"
    "\\begin{document}\n"
    "\\psfrag{x}{$x$}\n"
    "\\includegraphics{fig1}\n"
    "Some text.\n"
    "\\includegraphics[width=3cm]{plots/fig2}\n"
    "\\end{document}\n";

/// The figure blocks of `kMaster` loaded from `dir`, as `MemoGraph` shows them.
QString FigureBlocks(const std::string& dir) {
  // Each figure becomes a page of its own, from \onecolumn to \newpage. The psfrag line goes only
  // with the figure that follows it, and the relative name gets `dir` in front: "plots/fig2"
  // becomes dir + "/plots/fig2", with the width option kept.
  return Q(
      "\\onecolumn\n"
      "\\psfrag{x}{$x$}\n"
      "\\includegraphics{" +
      dir +
      "/fig1}\n"
      "\\newpage\n"
      "\\onecolumn\n"
      "\\includegraphics[width=3cm]{" +
      dir +
      "/plots/fig2}\n"
      "\\newpage");
}

// The expected content of the whole saved .tex file, byte for byte. Only the header lines of
// `kMaster` that come before \begin{document} return here, followed by the page style and the
// blocks.
std::string FigureDocument(const std::string& dir) {
  QString blocks = FigureBlocks(dir);
  // The memo's text separates lines with a bare LF while the saved file uses CR LF for either
  // target system, so the blocks are converted before they are put between the CR LF lines.
  blocks.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return "\\documentclass{article}\r\n"
         "\\usepackage{graphicx,psfrag}\r\n"
         "\r\n"
         "\\pagestyle{empty}\r\n"
         "\\begin{document}\r\n" +
         blocks.toStdString() + "\r\n\\end{document}\r\n";
}

/// The directory as `MasterDir` and the figure document write it: with "/" between its parts,
/// also on Windows, where the loaded path has "\\".
std::string MasterDirOf(const ScopedTempDir& dir) {
  // On a POSIX host this changes nothing unless a directory name itself contains a backslash.
  std::string text = dir.str();
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// Looks through all descendants, so controls inside Panel1 are found too. The result is null when
// the name or the widget type does not match, and the tests use it without a check: the name must
// be the control's object name exactly.
template <typename Widget>
Widget* Find(const QWidget& form, const char* name) {
  return form.findChild<Widget*>(QString::fromLatin1(name));
}

/// Changes the current directory and goes back to the earlier one at scope exit.
class CurrentDirectory {
 public:
  // The earlier directory has to be read in the initializer, before the body changes it. The
  // current directory belongs to the whole process, so the change is also visible to the code
  // under test.
  explicit CurrentDirectory(const fs::path& dir) : earlier_(fs::current_path()) {
    fs::current_path(dir);
  }
  // When the object is declared after a ScopedTempDir, this runs before that one's destructor, so
  // the process has left the temporary directory by then.
  ~CurrentDirectory() { fs::current_path(earlier_); }
  // A copy would go back to the earlier directory a second time, at a moment nobody expects.
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  fs::path earlier_;
};

/// Records `LabelStatus` each time the application processes its pending events, by keeping
/// one event of its own posted: a pass of the event loop delivers it once and it posts the
/// next one for the following pass.
class StatusProbe : public QObject {
 public:
  // Keeps a reference to the label, so the form must outlive the probe. The first event is only
  // queued here; nothing is recorded until someone processes events.
  explicit StatusProbe(const QLabel& status) : status_(status) { Post(); }
  // Takes effect at the next delivery: the event still queued is swallowed and no further one is
  // posted, which ends the chain.
  void Stop() { stopped_ = true; }
  QStringList seen;

 protected:
  bool event(QEvent* event) override {
    // Other events, such as deferred deletion, still need QObject's own handling.
    if (event->type() != kType) return QObject::event(event);
    if (stopped_) return true;
    // The text is read during the delivery itself, so it is what a user would see during that pass
    // of the event loop.
    seen.append(status_.text());
    Post();
    return true;
  }

 private:
  static constexpr QEvent::Type kType = QEvent::User;
  // The event must come from the heap: postEvent takes ownership, and Qt deletes it after delivery
  // or together with the receiver.
  void Post() { QCoreApplication::postEvent(this, new QEvent(kType)); }
  const QLabel& status_;
  bool stopped_ = false;
};

/// Loads `kMaster` from `dir` and presses Generate for Linux/Unix, then replaces the conversion
/// script with `script`, a stand-in for the TeX tools.
void GenerateWithScript(TForm1& form, const ScopedTempDir& dir, const std::string& script) {
  test::WriteFile(dir.path() / "paper.tex", kMaster);
  // QVERIFY in a helper returns from the helper only, not from the test. Callers therefore check
  // QTest::currentTestFailed() before they go on.
  QVERIFY(Drop(form, dir.path() / "paper.tex"));
  Find<QRadioButton>(form, "RadioOpSysUn")->click();
  Find<QPushButton>(form, "Generate")->click();
  QVERIFY(fs::exists(dir.path() / "gen" / "runme"));
  // Has to come after Generate, which would write its own script over this one. The figure list
  // that Generate left in the window stays valid, so a later run can still count PDFs.
  test::WriteFile(dir.path() / "gen" / "runme", script);
}

#ifdef _WIN32
/// Loads `kMaster` from `dir` and presses Generate for Windows/dos, then replaces runme.bat with
/// `lines`, each ended by CR LF; the script can call the test's child program as child.exe.
void GenerateWithBatchScript(TForm1& form, const ScopedTempDir& dir,
                             const std::vector<std::string>& lines) {
  test::WriteFile(dir.path() / "paper.tex", kMaster);
  // As in the shell variant, a failure here only leaves this helper, and the caller has to check
  // for it.
  QVERIFY(Drop(form, dir.path() / "paper.tex"));
  Find<QRadioButton>(form, "RadioOpSysWin")->click();
  Find<QPushButton>(form, "Generate")->click();
  QVERIFY(fs::exists(dir.path() / "gen" / "runme.bat"));
  std::string script;
  for (const std::string& line : lines) script += line + "\r\n";
  test::WriteFile(dir.path() / "gen" / "runme.bat", script);
  // Put next to runme.bat, because the script names child.exe without a path.
  fs::copy_file(KOLVANE_TEST_CHILD, dir.path() / "gen" / "child.exe");
}
#endif

/// Stands in for the system's runner: records each program it is given and whether it could
/// be cancelled, and answers with one line naming the program's number, as if it had run.
class RecordingRunner final : public ProcessRunner {
 public:
  std::vector<ProgramResult> Run(const std::vector<Program>& programs, const Cancellation* cancel,
                                 const LineSink& lines) override {
    // One result for each program, in the same order, as the caller matches them by index.
    std::vector<ProgramResult> results(programs.size());
    for (size_t i = 0; i < programs.size(); ++i) {
      ran.push_back(programs[i]);
      cancellable.push_back(cancel != nullptr);
      // The sink may be empty, and calling an empty std::function would throw. The index `i`
      // starts again with each call of Run, while the number in the text comes from `ran` and goes
      // on: three calls with one program each still give "program 1" to "program 3".
      if (lines) lines(i, "program " + std::to_string(ran.size()));
      results[i].started = true;
      results[i].exitCode = 0;
    }
    return results;
  }
  // Not locked: the test reads both vectors only after ConversionFinished has arrived. They grow
  // together, so an index means the same program in each.
  std::vector<Program> ran;
  std::vector<bool> cancellable;
};

}  // namespace

// Qt Test calls the private slots in the order of declaration. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once for each row; init-free
// tests like these share nothing but the process.
class TestForm1 : public QObject {
  Q_OBJECT

 private slots:
  void startState();
  void controls_data();
  void controls();
  void controlsDoNotOverlap();
  void targetButtonsWriteTheirVocabulary();
  void drops_data();
  void drops();
  void loadButton_data();
  void loadButton();
  void failedLoadKeepsTheDirectoryAndPath();
  void generate_data();
  void generate();
  void generateShowsEachStatusAndLetsEventsThrough();
  void generateWithoutMasterFile();
  void generateSaveError();
  void handlerErrorIsShownAndTheWindowGoesOn();
  void outputNameOutsideTheWorkingDirectory();
  void controlsBlockedWhileGenerating();
  void unreadableStartDirectory();
  void runInTheBackground_data();
  void runInTheBackground();
  void runWithoutScript_data();
  void runWithoutScript();
  void runWithoutGenerateInThisWindow();
  void runGoesThroughTheGivenRunner();
  void closingDuringARunAsksAndStopsTheChildren();
  void closingDuringARunStopsTheBatchScriptsProgramsOnWindows();
  void startFileLoadsAsADrop();
  void folderNamedOutsideAscii();
};

void TestForm1::startState() {
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  QCOMPARE(dialogs.messages, QStringList());

  // The host's own system is chosen, as a click on its button would choose it.
  ToolState expected = InitialToolState();
  // InitialToolState carries the Windows vocabulary and not yet the start directory, so both are
  // added here in the way the window is expected to do it.
  QVERIFY(ReadStartDir(expected.StartDir));
  if (kPosixHost) ApplyVocabulary(expected, kUnixVocabulary);
  QVERIFY(form.State() == expected);
  // Literal values besides the comparison above: `expected` is built with the core's own
  // functions, so an error in those would otherwise show up on both sides and go unnoticed.
  QCOMPARE(form.State().TargetSystem, kPosixHost ? 2 : 1);
  QCOMPARE(Q(form.State().PathSep), kPosixHost ? QStringLiteral("/") : QStringLiteral("\\"));
  QVERIFY(form.State().MasterDir.empty());
  QCOMPARE(form.Buffers().MemMasterFile.Count(), 0);

  QCOMPARE(Find<QRadioButton>(form, "RadioOpSysWin")->isChecked(), !kPosixHost);
  QCOMPARE(Find<QRadioButton>(form, "RadioOpSysUn")->isChecked(), kPosixHost);
  QVERIFY(!form.Converting());
  QVERIFY(Find<QPushButton>(form, "ButtonLog")->isEnabled());
  QVERIFY(!Find<TFormLog>(form, "FormLog")->isVisible());
  // The idle status is one blank, not an empty text. Other tests rely on the same value to tell
  // that no message is left standing.
  QCOMPARE(Find<QLabel>(form, "LabelStatus")->text(), QStringLiteral(" "));
  QCOMPARE(Find<QLineEdit>(form, "EditOuputName")->text(), QStringLiteral("figures"));
  QVERIFY(Find<QPushButton>(form, "Button2")->isEnabled());

  const auto* edit1 = Find<QLineEdit>(form, "Edit1");
  QVERIFY(edit1->text().isEmpty());
  QVERIFY(!edit1->isEnabled());
  QVERIFY(edit1->isReadOnly());

  const auto* gauge = Find<QProgressBar>(form, "CGauge1");
  QCOMPARE(gauge->value(), 0);
  QCOMPARE(gauge->text(), QStringLiteral("0%"));
  // This is a free function and not a member of the form: once a window has been built, a gauge
  // must be available through it for code that knows nothing of the window.
  QVERIFY(ProgressGauge() != nullptr);

  const auto* memo = Find<QPlainTextEdit>(form, "MemoGraph");
  QVERIFY(memo->isReadOnly());
  QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(memo->palette().color(QPalette::Text), QColor(128, 0, 0));

  QCOMPARE(form.windowTitle(), QStringLiteral("Win LaTexKolvane ver.1.2"));
  QCOMPARE(form.pos(), QPoint(449, 227));
  QCOMPARE(form.font().pixelSize(), 11);
  QCOMPARE(Find<QFileDialog>(form, "OpenDialog1")->nameFilters(),
           QStringList{QStringLiteral("LaTeX text file (*.tex)")});

  // Files dropped anywhere on the window reach the window: no control takes them first.
  QVERIFY(form.acceptDrops());
  // The file dialog and the log are children of the form for ownership but windows of their own,
  // so what they accept does not matter here. A text field that accepts drops would take a file
  // before the window sees it.
  for (const QWidget* child : form.findChildren<QWidget*>())
    if (child->window() == &form) QVERIFY2(!child->acceptDrops(), qPrintable(child->objectName()));
}

// The rectangles are in design units at scale 1 and relative to the parent, as geometry() reports
// them. For the three controls inside Panel1 the origin is therefore the corner of the panel, not
// of the window.
void TestForm1::controls_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QRect>("designed");
  // Labels get the room up to the control beside them.
  QTest::newRow("Label1") << "Label1"
                          << "Filename:" << QRect(8, 8, 56, 13);
  QTest::newRow("Label2") << "Label2"
                          << "Status:" << QRect(8, 256, 40, 13);
  QTest::newRow("LabelStatus") << "LabelStatus"
                               << " " << QRect(48, 256, 409, 13);
  QTest::newRow("CGauge1") << "CGauge1"
                           << "0%" << QRect(8, 272, 449, 17);
  QTest::newRow("Label4") << "Label4"
                          << "Output:" << QRect(8, 48, 56, 13);
  QTest::newRow("Button1") << "Button1"
                           << "Load" << QRect(16, 224, 75, 25);
  QTest::newRow("Generate") << "Generate"
                            << "Generate" << QRect(104, 224, 75, 25);
  QTest::newRow("MemoGraph") << "MemoGraph"
                             << "" << QRect(8, 80, 273, 137);
  QTest::newRow("Edit1") << "Edit1"
                         << "" << QRect(64, 8, 393, 21);
  QTest::newRow("EditOuputName") << "EditOuputName"
                                 << "figures" << QRect(64, 48, 393, 21);
  QTest::newRow("Panel1") << "Panel1"
                          << "" << QRect(288, 80, 169, 121);
  QTest::newRow("RadioGroup1") << "RadioGroup1"
                               << "Choose operating system" << QRect(8, 8, 145, 105);
  // The group box spans 8 to 153 across and 8 to 113 down, so this button, at 16 to 105 and 40 to
  // 57, lies on it although both are children of Panel1.
  QTest::newRow("RadioOpSysWin") << "RadioOpSysWin"
                                 << "Windows/dos" << QRect(16, 40, 89, 17);
  QTest::newRow("RadioOpSysUn") << "RadioOpSysUn"
                                << "Linux/Unix" << QRect(16, 72, 89, 17);
  QTest::newRow("Button2") << "Button2"
                           << "Run!" << QRect(192, 224, 75, 25);
  QTest::newRow("ButtonLog") << "ButtonLog"
                             << "Log" << QRect(288, 224, 75, 25);
}

/// Each control has its caption and its designed place, enlarged by one factor for the whole
/// window, and the caption fits in whole.
void TestForm1::controls() {
  QFETCH(QString, name);
  QFETCH(QString, caption);
  QFETCH(QRect, designed);
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  const auto* widget = form.findChild<QWidget*>(name);
  QVERIFY(widget != nullptr);

  // The factor is chosen by the window itself, so the test accepts a range and then holds every
  // position to that one factor.
  const double scale = form.LayoutScale();
  QVERIFY(scale >= 1.0 && scale < 1.5);
  // The designed size includes the window frame, hence frameGeometry() and not size(). At a factor
  // of 1.25 the width is 596.25, rounded to 596, and the height 416.25, rounded to 416.
  QCOMPARE(form.frameGeometry().size().width(), qRound(477 * scale));
  QCOMPARE(form.frameGeometry().size().height(), qRound(333 * scale));
  const QRect place = widget->geometry();
  // One pixel of tolerance leaves the direction of rounding open. A button 75 wide at a factor of
  // 1.25 should measure 93.75, so 93 and 94 both pass while 92 fails.
  QVERIFY2(qAbs(place.left() - designed.left() * scale) <= 1.0 &&
               qAbs(place.top() - designed.top() * scale) <= 1.0 &&
               qAbs(place.width() - designed.width() * scale) <= 1.0 &&
               qAbs(place.height() - designed.height() * scale) <= 1.0,
           qPrintable(QStringLiteral("placed at %1,%2 %3x%4")
                          .arg(place.left())
                          .arg(place.top())
                          .arg(place.width())
                          .arg(place.height())));

  const QFontMetrics metrics = widget->fontMetrics();
  const QStyle* style = widget->style();
  // Starts with the bare text width; the branches below add what the style draws beside the text
  // for that kind of control.
  int needed = metrics.horizontalAdvance(caption);
  // Each widget class keeps its caption in a different property. MemoGraph matches no branch; its
  // caption in the table is empty, so its width requirement is 0.
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    QCOMPARE(label->text(), caption);
  } else if (const auto* radio = qobject_cast<const QRadioButton*>(widget)) {
    QCOMPARE(radio->text(), caption);
    // The round indicator and the gap after it come out of the same width as the text.
    needed += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
              style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
  } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
    QCOMPARE(button->text(), caption);
    // The frame takes its width on both the left and the right side.
    needed += 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
  } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
    QCOMPARE(group->title(), caption);
  } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
    QCOMPARE(edit->text(), caption);
  } else if (const auto* gauge = qobject_cast<const QProgressBar*>(widget)) {
    QCOMPARE(gauge->text(), caption);
  }
  QVERIFY2(needed <= place.width(), qPrintable(QStringLiteral("caption needs %1").arg(needed)));
  // One line of text must fit in height as well. The labels are the tight case, with 13 design
  // pixels against 17 or more for the others.
  QVERIFY(metrics.height() <= place.height());
}

void TestForm1::controlsDoNotOverlap() {
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  // Collects only controls that share one parent, as geometries are comparable only in the same
  // coordinate system. The dialog and the log window are left out, since they do not lie on the
  // form.
  const auto siblings = [](const QWidget& parent) {
    QList<QWidget*> found;
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!child->isWindow()) found.append(child);
    return found;
  };
  const QList<QWidget*> top = siblings(form);
  // The table in controls_data has 16 rows; the group box and the two radio buttons belong to
  // Panel1, which leaves 13. A new control on the form has to be added here and there.
  QCOMPARE(top.size(), 13);
  for (const QWidget* a : top) {
    QVERIFY2(form.rect().contains(a->geometry()), qPrintable(a->objectName()));
    // Rectangles that merely touch do not intersect: at scale 1, Label1 covers 8 to 63 and Edit1
    // begins at 64. Comparing with itself has to be skipped, since a rectangle intersects itself.
    for (const QWidget* b : top)
      if (a != b)
        QVERIFY2(!a->geometry().intersects(b->geometry()),
                 qPrintable(a->objectName() + QStringLiteral(" / ") + b->objectName()));
  }

  // Inside Panel1 the two radio buttons lie on the group's frame, below its title.
  const auto* panel = Find<QWidget>(form, "Panel1");
  const auto* group = Find<QGroupBox>(form, "RadioGroup1");
  const QRect win = Find<QRadioButton>(form, "RadioOpSysWin")->geometry();
  const QRect un = Find<QRadioButton>(form, "RadioOpSysUn")->geometry();
  // The group box is a sibling of the radio buttons, not their parent, so the overlap rule above
  // cannot hold here and containment is checked instead.
  QCOMPARE(siblings(*panel).size(), 3);
  QVERIFY(panel->rect().contains(group->geometry()));
  QVERIFY(group->geometry().contains(win) && group->geometry().contains(un));
  QVERIFY(!win.intersects(un));
  QVERIFY(win.top() > group->y() + group->fontMetrics().height());
}

void TestForm1::targetButtonsWriteTheirVocabulary() {
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  // A copy, because the clicks below change the state that State() refers to.
  const ToolState start = form.State();
  auto* unix = Find<QRadioButton>(form, "RadioOpSysUn");
  auto* windows = Find<QRadioButton>(form, "RadioOpSysWin");
  ToolState windowsState = InitialToolState();
  // The start directory is not part of a vocabulary: clicking a target must leave it as it was
  // read when the window was built.
  windowsState.StartDir = start.StartDir;

  windows->click();
  QVERIFY(windows->isChecked() && !unix->isChecked());
  // Comparing the whole state also catches a click that changes a field outside the vocabulary.
  QVERIFY(form.State() == windowsState);
  QCOMPARE(Q(form.State().PathSep), QStringLiteral("\\"));

  unix->click();
  QVERIFY(unix->isChecked() && !windows->isChecked());
  const ToolState& state = form.State();
  QCOMPARE(state.TargetSystem, 2);
  QCOMPARE(Q(state.ScriptExt), QString());
  QCOMPARE(Q(state.ChDirCmd), QStringLiteral("cd"));
  QCOMPARE(Q(state.DriveCmd), QStringLiteral("cd"));
  QCOMPARE(Q(state.MoveCmd), QStringLiteral("mv"));
  QCOMPARE(Q(state.CopyCmd), QStringLiteral("cp -f"));
  QCOMPARE(Q(state.DeleteCmd), QStringLiteral("rm"));
  QCOMPARE(Q(state.PathSep), QStringLiteral("/"));
  QCOMPARE(Q(state.Ps2epsCmd), QStringLiteral("ps2eps"));
  QCOMPARE(Q(state.GenDirName), QStringLiteral("gen"));
  QCOMPARE(Q(state.StartDir), Q(start.StartDir));
  // On a POSIX host the window began with this vocabulary, so going to Windows and back must
  // restore the first state exactly.
  if (kPosixHost) QVERIFY(form.State() == start);

  // The second change to Windows shows that nothing of the Unix vocabulary stays behind, for
  // example its empty script suffix.
  windows->click();
  QVERIFY(windows->isChecked() && !unix->isChecked());
  QVERIFY(form.State() == windowsState);
}

void TestForm1::drops_data() {
  QTest::addColumn<QStringList>("files");  // in drop order; "http:" names are remote
  QTest::addColumn<QStringList>("messages");
  QTest::addColumn<QString>("loaded");
  // The message names the file without its folder, as the row "my.dir/readme" shows: it expects
  // just "readme".
  const auto refused = [](const char* name) {
    return QString::fromLatin1(name) + QStringLiteral(" does not have a LaTeX file suffix!");
  };
  // The first .tex file wins. The second one is neither loaded nor reported, while the refused
  // file before it does not stop the search.
  QTest::newRow("txt, tex, tex") << QStringList{"notes.txt", "first.tex", "second.tex"}
                                 << QStringList{refused("notes.txt")} << "first.tex";
  // The suffix is compared without regard to case, and the name is shown as it was written.
  QTest::newRow("capitals") << QStringList{"PAPER.TEX"} << QStringList() << "PAPER.TEX";
  // Only the last suffix counts, so ".tex" in the middle of a name is not enough.
  QTest::newRow("tex.bak") << QStringList{"paper.tex.bak"} << QStringList{refused("paper.tex.bak")}
                           << "";
  QTest::newRow("no full stop") << QStringList{"README"} << QStringList{refused("README")} << "";
  // A search for the last full stop in the whole path would find the one in the folder name and
  // take "dir/readme" for a suffix.
  QTest::newRow("full stop in the folder")
      << QStringList{"my.dir/readme"} << QStringList{refused("readme")} << "";
  QTest::newRow("each refused file in order")
      << QStringList{"b.txt", "a.pdf"} << QStringList{refused("b.txt"), refused("a.pdf")} << "";
  // A remote address is skipped without a message even though it ends in .tex, and the local file
  // after it is still loaded.
  QTest::newRow("remote ignored") << QStringList{"http://example.org/remote.tex", "local.tex"}
                                  << QStringList() << "local.tex";
}

void TestForm1::drops() {
  QFETCH(QStringList, files);
  QFETCH(QStringList, messages);
  QFETCH(QString, loaded);
  ScopedTempDir dir("kolvane drop");
  QList<QUrl> urls;
  for (const QString& file : files) {
    if (file.startsWith(QLatin1String("http:"))) {
      urls.append(QUrl(file));
      continue;
    }
    const fs::path path = dir.path() / file.toStdString();
    // Needed for the row whose file lies in "my.dir".
    fs::create_directories(path.parent_path());
    // The content names the file itself, so the buffer tells later which of several dropped files
    // was really loaded.
    test::WriteFile(path, "% " + file.toStdString() + "\n");
    urls.append(QUrl::fromLocalFile(Q(path)));
  }
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  // The window accepts the drop even when every file in it is refused: refusal is reported by
  // message, not by rejecting the drop.
  QVERIFY(Drop(form, urls));

  QCOMPARE(dialogs.messages, messages);
  QCOMPARE(dialogs.errors, QStringList());
  const auto* edit1 = Find<QLineEdit>(form, "Edit1");
  const auto* status = Find<QLabel>(form, "LabelStatus");
  // With nothing loaded, the window must look as it did at the start, down to the blank status.
  if (loaded.isEmpty()) {
    QCOMPARE(edit1->text(), QString());
    QCOMPARE(status->text(), QStringLiteral(" "));
    QCOMPARE(form.Buffers().MemMasterFile.Count(), 0);
    return;
  }
  QCOMPARE(edit1->text(), Q(dir.path() / loaded.toStdString()));
  QCOMPARE(status->text(), QStringLiteral("File loaded."));
  QCOMPARE(Q(form.State().MasterDir), Q(MasterDirOf(dir)));
  QCOMPARE(form.Buffers().MemMasterFile.Lines(),
           std::vector<std::string>{"% " + loaded.toStdString()});
}

void TestForm1::loadButton_data() {
  QTest::addColumn<QString>("answer");  // empty: the user cancels
  QTest::newRow("tex") << "paper.tex";
  // The dialog route takes a file of any suffix; the suffix check belongs to dropped files.
  QTest::newRow("any suffix") << "notes.txt";
  QTest::newRow("cancelled") << "";
}

void TestForm1::loadButton() {
  QFETCH(QString, answer);
  ScopedTempDir dir;
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  // For the cancelled row this is just the directory, and it is not used.
  const fs::path file = dir.path() / answer.toStdString();
  if (!answer.isEmpty()) {
    // One line ends in CR LF and the other in LF. Both breaks must disappear, which gives the
    // lines "a" and "b".
    test::WriteFile(file, "a\r\nb\n");
    dialogs.nextFileName = Q(file);
  }
  Find<QPushButton>(form, "Button1")->click();

  QCOMPARE(dialogs.messages, QStringList());
  QCOMPARE(dialogs.errors, QStringList());
  const auto* edit1 = Find<QLineEdit>(form, "Edit1");
  if (answer.isEmpty()) {
    QCOMPARE(edit1->text(), QString());
    QCOMPARE(Find<QLabel>(form, "LabelStatus")->text(), QStringLiteral(" "));
    QVERIFY(form.State().MasterDir.empty());
    QCOMPARE(form.Buffers().MemMasterFile.Count(), 0);
    return;
  }
  QCOMPARE(edit1->text(), Q(file));
  QCOMPARE(Find<QLabel>(form, "LabelStatus")->text(), QStringLiteral("File loaded."));
  QCOMPARE(Q(form.State().MasterDir), Q(MasterDirOf(dir)));
  QCOMPARE(form.Buffers().MemMasterFile.Lines(), (std::vector<std::string>{"a", "b"}));
}

/// A file that cannot be read is reported; the buffer is emptied, while the directory, the
/// shown path and the status of the file loaded before stay, so Generate writes the figure
/// document of an empty file there. Before any load, a failed one leaves nothing to generate.
void TestForm1::failedLoadKeepsTheDirectoryAndPath() {
  ScopedTempDir dir("kolvane failed load");
  const fs::path good = dir.path() / "good.tex";
  test::WriteFile(good, kMaster);
  // A directory with a .tex name passes the suffix check, so the failure comes from reading it and
  // not from the name.
  const fs::path folder = dir.path() / "folder.tex";
  fs::create_directory(folder);
  const fs::path missing = dir.path() / "missing.tex";

  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  QVERIFY(Drop(form, folder));
  QCOMPARE(
      dialogs.errors,
      QStringList{QStringLiteral("Cannot read file \"%1\": it is a directory").arg(Q(folder))});
  QCOMPARE(Find<QLineEdit>(form, "Edit1")->text(), QString());
  // The failed load left no directory behind, so Generate answers as if nothing had been tried.
  Find<QPushButton>(form, "Generate")->click();
  QCOMPARE(dialogs.messages, QStringList{QStringLiteral("No LaTeX file loaded!")});

  QVERIFY(Drop(form, good));
  Find<QPushButton>(form, "Generate")->click();
  // A finished Generate has replaced "File loaded." with the blank. The failed loads below must
  // leave this blank alone.
  QCOMPARE(Find<QLabel>(form, "LabelStatus")->text(), QStringLiteral(" "));

  // Only the errors are cleared. The message "No LaTeX file loaded!" stays in the list, which is
  // why its size is still 1 at the end of the test.
  dialogs.errors.clear();
  QVERIFY(Drop(form, folder));
  // The second failure goes through the Load button, so both routes are covered, each with its own
  // reason: a directory and a missing file.
  dialogs.nextFileName = Q(missing);
  Find<QPushButton>(form, "Button1")->click();
  QCOMPARE(
      dialogs.errors,
      (QStringList{
          QStringLiteral("Cannot read file \"%1\": it is a directory").arg(Q(folder)),
          QStringLiteral("Cannot open file \"%1\": No such file or directory").arg(Q(missing))}));
  QCOMPARE(Find<QLineEdit>(form, "Edit1")->text(), Q(good));
  QCOMPARE(Q(form.State().MasterDir), Q(MasterDirOf(dir)));
  QCOMPARE(Find<QLabel>(form, "LabelStatus")->text(), QStringLiteral(" "));
  QCOMPARE(form.Buffers().MemMasterFile.Count(), 0);

  // Removes the result of the first Generate, so that the file read below can only come from the
  // second one.
  fs::remove_all(dir.path() / "gen");
  Find<QPushButton>(form, "Generate")->click();
  // The emptied buffer gives neither header lines nor figures, so just the fixed lines of the
  // document remain.
  QCOMPARE(test::ReadFile(dir.path() / "gen" / "figures.tex"),
           std::string("\\pagestyle{empty}\r\n\\begin{document}\r\n\\end{document}\r\n"));
  QCOMPARE(dialogs.messages.size(), 1);
}

void TestForm1::generate_data() {
  QTest::addColumn<bool>("unix");
  QTest::addColumn<QString>("output");
  QTest::addColumn<QStringList>("written");
  QTest::newRow("windows") << false << "figures"
                           << QStringList{"figures.tex", "runme.bat", "clean.bat", "cleanpdf.bat"};
  // Unix scripts have no suffix, and a blank in the output name must reach the .tex file name
  // unchanged. The script names do not depend on the output name.
  QTest::newRow("unix, blank in the name")
      << true << "my figs" << QStringList{"my figs.tex", "runme", "clean", "cleanpdf"};
}

void TestForm1::generate() {
  QFETCH(bool, unix);
  QFETCH(QString, output);
  QFETCH(QStringList, written);
  ScopedTempDir dir("kolvane generate");
  test::WriteFile(dir.path() / "paper.tex", kMaster);
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  QVERIFY(Drop(form, dir.path() / "paper.tex"));
  Find<QRadioButton>(form, unix ? "RadioOpSysUn" : "RadioOpSysWin")->click();
  Find<QLineEdit>(form, "EditOuputName")->setText(output);
  auto* gauge = Find<QProgressBar>(form, "CGauge1");
  // Created after the load, so it counts only the movements that Generate makes.
  QSignalSpy moves(gauge, &QProgressBar::valueChanged);

  Find<QPushButton>(form, "Generate")->click();

  QCOMPARE(dialogs.messages, QStringList());
  QCOMPARE(dialogs.errors, QStringList());
  QStringList found;
  // Lists everything in the directory, so an extra file fails the test as well as a missing one.
  for (const auto& entry : fs::directory_iterator(dir.path() / "gen"))
    found.append(Q(entry.path().filename()));
  // A directory iterator gives no particular order, and the table lists the names in a readable
  // one, so both sides are sorted.
  found.sort();
  written.sort();
  QCOMPARE(found, written);
  QCOMPARE(test::ReadFile(dir.path() / "gen" / (output.toStdString() + ".tex")),
           FigureDocument(MasterDirOf(dir)));
  QCOMPARE(Find<QPlainTextEdit>(form, "MemoGraph")->toPlainText(), FigureBlocks(MasterDirOf(dir)));
  QCOMPARE(Find<QLabel>(form, "LabelStatus")->text(), QStringLiteral(" "));
  QCOMPARE(gauge->value(), 0);
  QVERIFY(moves.size() > 2);  // moved up during the scan, then back to 0
  QCOMPARE(moves.last().first().toInt(), 0);
}

void TestForm1::generateShowsEachStatusAndLetsEventsThrough() {
  ScopedTempDir dir;
  test::WriteFile(dir.path() / "paper.tex", kMaster);
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  QVERIFY(Drop(form, dir.path() / "paper.tex"));

  // Its first event waits until Generate processes events for the first time. The status has
  // changed by then, so "File loaded." does not appear in the list.
  StatusProbe probe(*Find<QLabel>(form, "LabelStatus"));
  Find<QPushButton>(form, "Generate")->click();
  probe.Stop();
  // The list also fixes the number of event passes: one for each status. A second pass under the
  // same status would record it twice, and a status set without a pass would be absent.
  QCOMPARE(probe.seen, (QStringList{"Extracting header...", "Done.", "Extracting graphics...",
                                    "Done.", "Generatig LaTeX script...", "Done.",
                                    "Generating script...", "Done.", "Saving data...", "Done."}));
  QCOMPARE(Find<QLabel>(form, "LabelStatus")->text(), QStringLiteral(" "));
}

/// Without a master file the working directory would be "gen" at the root: nothing is written.
void TestForm1::generateWithoutMasterFile() {
  // The machine may have such a directory already, so the test compares before and after instead
  // of requiring that it is absent.
  const bool rootGenExisted = fs::exists("/gen");
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  Find<QPushButton>(form, "Generate")->click();
  QCOMPARE(dialogs.messages, QStringList{QStringLiteral("No LaTeX file loaded!")});
  QCOMPARE(Find<QLabel>(form, "LabelStatus")->text(), QStringLiteral(" "));
  QCOMPARE(Find<QPlainTextEdit>(form, "MemoGraph")->toPlainText(), QString());
  QCOMPARE(form.Buffers().MemoFinal.Count(), 0);
  QCOMPARE(fs::exists("/gen"), rootGenExisted);
}

/// A working directory that cannot be made: the save fails, the error is shown, the figure
/// blocks are still shown and the window is usable again.
void TestForm1::generateSaveError() {
  ScopedTempDir dir;
  test::WriteFile(dir.path() / "paper.tex", kMaster);
  // A plain file that already has the name "gen" prevents a directory of that name.
  test::WriteFile(dir.path() / "gen", "a file where the directory should be");
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  QVERIFY(Drop(form, dir.path() / "paper.tex"));
  // Chooses the backslash as separator on every host, so the expected error text is the same
  // everywhere.
  Find<QRadioButton>(form, "RadioOpSysWin")->click();
  Find<QPushButton>(form, "Generate")->click();

  QCOMPARE(dialogs.errors,
           QStringList{
               QStringLiteral("Cannot use \"%1\\gen\": it is not a directory").arg(Q(dir.str()))});
  QCOMPARE(dialogs.messages, QStringList());
  // The status stays at the step that failed instead of returning to the blank, and so tells the
  // user how far Generate came. The gauge, in contrast, goes back to 0.
  QCOMPARE(Find<QLabel>(form, "LabelStatus")->text(), QStringLiteral("Saving data..."));
  QCOMPARE(Find<QPlainTextEdit>(form, "MemoGraph")->toPlainText(), FigureBlocks(MasterDirOf(dir)));
  QCOMPARE(Find<QProgressBar>(form, "CGauge1")->value(), 0);
  // Panel1 stands for both radio buttons, since disabling a parent widget disables its children.
  for (const char* name : {"Button1", "Generate", "Button2", "Panel1"})
    QVERIFY2(Find<QWidget>(form, name)->isEnabled(), name);
}

/// An output name that is not one plain file name gets a message box; nothing is written.
void TestForm1::outputNameOutsideTheWorkingDirectory() {
  ScopedTempDir dir;
  test::WriteFile(dir.path() / "paper.tex", kMaster);
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  QVERIFY(Drop(form, dir.path() / "paper.tex"));
  // From "gen", this name would lead to paper.tex beside it, which is the loaded master file
  // itself. The last check makes sure that the file still has its content.
  Find<QLineEdit>(form, "EditOuputName")->setText(QStringLiteral("../paper"));
  Find<QPushButton>(form, "Generate")->click();
  QCOMPARE(dialogs.messages,
           QStringList{QStringLiteral("Invalid output name \"../paper\": it must be a plain file "
                                      "name, without \"/\" or \"\\\"")});
  QVERIFY(!fs::exists(dir.path() / "gen"));
  QCOMPARE(test::ReadFile(dir.path() / "paper.tex"), std::string(kMaster));
}

/// An error the platform raises inside a handler is shown in the error box, and the window is
/// usable again: here the event pump throws while Generate runs.
void TestForm1::handlerErrorIsShownAndTheWindowGoesOn() {
  ScopedTempDir dir;
  test::WriteFile(dir.path() / "paper.tex", kMaster);
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  QVERIFY(Drop(form, dir.path() / "paper.tex"));
  {
    // Replaces what the core calls to let events through. Its ShowMessage drops the text, so the
    // error seen below must have reached the dialogs by another way.
    struct FailingPump final : Host {
      void ShowMessage(const std::string&) override {}
      void ProcessMessages() override { throw std::runtime_error("the disk went away"); }
    } failing;
    // The inner block limits the failing host to this one click.
    ScopedHost installed(failing);
    // The exception has to be caught inside the handler: Qt does not support exceptions that pass
    // through its event delivery.
    Find<QPushButton>(form, "Generate")->click();
  }
  QCOMPARE(dialogs.errors, QStringList{QStringLiteral("the disk went away")});
  for (const char* name : {"Button1", "Generate", "Button2", "Panel1"})
    QVERIFY2(Find<QWidget>(form, name)->isEnabled(), name);
}

/// Generate lets events through (here: a message box of the figure scan), so the user could
/// act meanwhile; loading, Generate, Run! and the target are blocked until it ends.
void TestForm1::controlsBlockedWhileGenerating() {
  ScopedTempDir dir;
  // An \includegraphics without a file name makes the scan show a message box, which gives the
  // test a moment in the middle of Generate.
  test::WriteFile(dir.path() / "paper.tex", "\\begin{document}\n\\includegraphics\n");
  test::WriteFile(dir.path() / "other.tex", "other\n");
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  QVERIFY(Drop(form, dir.path() / "paper.tex"));

  QStringList enabledMeanwhile;
  // Starts as true so that the test fails if the callback never runs; a start value of false would
  // pass without any drop having been tried.
  bool dropTaken = true;
  // Runs while the message box counts as open, with Generate still further up the call stack.
  // Enabled controls are collected rather than checked here, because a QVERIFY would return only
  // from the lambda.
  dialogs.whileShown = [&] {
    for (const char* name : {"Button1", "Generate", "Button2", "Panel1"})
      if (Find<QWidget>(form, name)->isEnabled())
        enabledMeanwhile.append(QString::fromLatin1(name));
    dropTaken = Drop(form, dir.path() / "other.tex");
  };
  Find<QPushButton>(form, "Generate")->click();

  QCOMPARE(dialogs.messages, QStringList{QStringLiteral("Error Extracting file name!")});
  QCOMPARE(enabledMeanwhile, QStringList());
  QVERIFY(!dropTaken);
  QCOMPARE(Find<QLineEdit>(form, "Edit1")->text(), Q(dir.path() / "paper.tex"));
  for (const char* name : {"Button1", "Generate", "Button2", "Panel1"})
    QVERIFY2(Find<QWidget>(form, name)->isEnabled(), name);
}

/// A start-up directory that cannot be read: the three-line message, "Run!" disabled for good,
/// Generate still works.
void TestForm1::unreadableStartDirectory() {
  if (!kPosixHost) QSKIP("Windows keeps a process's current directory from being removed");
  ScopedTempDir dir("kolvane start");
  test::WriteFile(dir.path() / "paper.tex", kMaster);
  const fs::path gone = dir.path() / "gone";
  fs::create_directory(gone);
  // The order matters: the process first enters the directory, and only then is it removed. From
  // that point the current directory has no path that could be read, and this is the state in
  // which the form is built.
  CurrentDirectory inGone(gone);
  fs::remove(gone);

  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  QCOMPARE(dialogs.messages,
           QStringList{QStringLiteral("Cannot read the location of the execution!\n"
                                      "This means, that option 'Run!' will not work!\n"
                                      "However, scripts can still be generated.")});
  auto* run = Find<QPushButton>(form, "Button2");
  QVERIFY(!run->isEnabled());
  QVERIFY(form.State().StartDir.empty());

  // The dropped path is absolute, so neither loading nor Generate needs the current directory.
  QVERIFY(Drop(form, dir.path() / "paper.tex"));
  Find<QPushButton>(form, "Generate")->click();
  // Still the one message from building the window: Generate does not repeat it.
  QCOMPARE(dialogs.messages.size(), 1);
  QCOMPARE(dialogs.errors, QStringList());
  QCOMPARE(test::ReadFile(dir.path() / "gen" / "figures.tex"), FigureDocument(MasterDirOf(dir)));
  // Generate enables its controls again when it ends, and "Run!" must not be enabled along with
  // them.
  QVERIFY(!run->isEnabled());
}

void TestForm1::runInTheBackground_data() {
  QTest::addColumn<QStringList>("made");  // the figures whose PDF the stand-in script writes
  QTest::addColumn<QString>("status");
  QTest::addColumn<QStringList>("missing");
  QTest::addColumn<int>("gauge");
  // At the end the gauge shows the share of PDFs that exist: 1 of 2 gives 50.
  QTest::newRow("one missing") << QStringList{"plots/fig2"} << "1 of 2 figure PDFs made."
                               << QStringList{"fig1.pdf"} << 50;
  QTest::newRow("all made") << QStringList{"plots/fig2", "fig1"} << "2 of 2 figure PDFs made."
                            << QStringList() << 100;
  // The missing files are listed in the order of the document, fig1 first, although the script
  // works on fig2 first.
  QTest::newRow("none made") << QStringList() << "0 of 2 figure PDFs made."
                             << QStringList{"fig1.pdf", "plots/fig2.pdf"} << 0;
}

/// "Run!" returns at once and the event loop goes on while the script runs; the status and
/// the gauge follow the figures the script announces, and at the end the status counts the
/// PDFs made and the log lists the missing ones, with the whole output kept.
void TestForm1::runInTheBackground() {
  QFETCH(QStringList, made);
  QFETCH(QString, status);
  QFETCH(QStringList, missing);
  QFETCH(int, gauge);
  ScopedTempDir dir("kolvane run");
  fs::create_directory(dir.path() / "plots");
  const std::string gen = (dir.path() / "gen").string();
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
#ifdef _WIN32
  // As ps2eps names them on Windows: with backslashes.
  const auto makes = [&](const char* figure) {
    // A figure outside `made` gives "rem", which does nothing but keeps the list of lines the same
    // length.
    fs::path pdf = dir.path() / (std::string(figure) + ".pdf");
    return made.contains(QLatin1String(figure))
               ? "type nul > \"" + pdf.make_preferred().string() + "\""
               : std::string("rem");
  };
  // `set /p` returns at once only when standard input is at its end: a pipe left open would
  // hold the script here as a LaTeX prompt would.
  GenerateWithBatchScript(
      form, dir,
      {"@echo off", "set /p answer=", "echo read: returned",
       "echo Processing: " + gen + "\\fig2.ps", "child.exe nap 300",
       "echo ! Undefined control sequence.", "echo l.5 \\foo", makes("plots/fig2"),
       "echo Processing: " + gen + "\\fig1.ps", "child.exe nap 300", makes("fig1"),
       ">&2 echo on the error channel", "child.exe print \"no line break\" \"\""});
  // `set /p` reports no status in the text, so the line only shows that the script came past it.
  const QString readLine = QStringLiteral("read: returned");
#else
  // A figure outside `made` adds no command, so the script announces it and leaves no PDF, as a
  // failed conversion would.
  const auto makes = [&](const char* figure) {
    return made.contains(QLatin1String(figure)) ? "touch \"" + dir.str() + "/" + figure + ".pdf\"\n"
                                                : std::string();
  };
  // `read` answers at once only when standard input is at its end: a pipe left open would
  // hold the script here as a LaTeX prompt would.
  const std::string script =
      "read answer; echo \"read: $?\"\n"
      "echo \"Processing: " +
      gen +
      "/fig2.ps\"\n"
      "sleep 0.3\n"
      "echo '! Undefined control sequence.'\n"
      "printf '%s\\n' 'l.5 \\foo'\n" +
      makes("plots/fig2") + "echo \"Processing: " + gen +
      "/fig1.ps\"\n"
      "sleep 0.3\n" +
      makes("fig1") +
      "echo 'on the error channel' >&2\n"
      "printf 'no line break'\n";
  // The script announces the figures in reverse document order and by their names in "gen",
  // without "plots/". The window has to find the figure "plots/fig2" from "fig2.ps".
  GenerateWithScript(form, dir, script);
  // At the end of its input `read` fails with status 1, and the script prints that status.
  const QString readLine = QStringLiteral("read: 1");
#endif
  if (QTest::currentTestFailed()) return;
  test::WriteFile(dir.path() / "other.tex", "other\n");
  auto* label = Find<QLabel>(form, "LabelStatus");
  auto* bar = Find<QProgressBar>(form, "CGauge1");
  auto* log = Find<TFormLog>(form, "FormLog");
  const QStringList blocked{"Button1", "Generate", "Button2"};

  // Created before the click, so the signal cannot come too early to be counted.
  QSignalSpy finished(&form, &TForm1::ConversionFinished);
  QStringList seen;
  int ticks = 0;
  // Records the text and the gauge as one entry and only when it differs from the last, so the
  // list does not depend on how often the timer fires.
  const auto sample = [&] {
    const QString now = label->text() + QStringLiteral(" | ") + QString::number(bar->value());
    if (seen.isEmpty() || seen.last() != now) seen.append(now);
  };
  QTimer timer;
  timer.setInterval(5);
  connect(&timer, &QTimer::timeout, [&] {
    // A tick after the end would add the final status to `seen`, which is checked separately.
    if (!form.Converting()) return;
    ++ticks;
    sample();
  });

  Find<QPushButton>(form, "Button2")->click();
  QVERIFY(form.Converting());
  // Taken by hand straight after the click, before any output has been handled: this secures the
  // first entry, "Converting... | 0", however fast the script is.
  sample();
  for (const QString& name : blocked)
    QVERIFY2(!Find<QWidget>(form, qPrintable(name))->isEnabled(), qPrintable(name));
  QVERIFY(Find<QPushButton>(form, "ButtonLog")->isEnabled());
  // The window refuses the drop itself while a run goes on. The path in Edit1 is checked again at
  // the end.
  QVERIFY(!Drop(form, dir.path() / "other.tex"));
  timer.start();
  QVERIFY(finished.wait(20000));
  timer.stop();

  // The script pauses twice for 0.3 seconds, enough for about 120 ticks of 5 milliseconds. More
  // than 10 therefore leaves room for a slow machine, while a click that blocked until the end
  // would give none.
  QVERIFY2(ticks > 10, qPrintable(QString::number(ticks)));
  // While the script runs, the gauge counts figures that are over: 0 when the first is announced,
  // 1 of 2, or 50, when the second is. This is the same in each row, even if no PDF was made; only
  // the final value looks at the files.
  QCOMPARE(seen, (QStringList{"Converting... | 0", "Converting... plots/fig2 | 0",
                              "Converting... fig1 | 50"}));
  QCOMPARE(label->text(), status);
  QCOMPARE(bar->value(), gauge);
  QStringList listed;
  for (int i = 0; i < log->ListMissing->count(); ++i)
    listed.append(log->ListMissing->item(i)->text());
  QStringList expected;
  // The log shows the paths with the separators of the host.
  for (const QString& pdf : missing)
    expected.append(Q((dir.path() / pdf.toStdString()).make_preferred()));
  QCOMPARE(listed, expected);
  // The log window opens by itself only when something is missing.
  QCOMPARE(log->isVisible(), !missing.isEmpty());
  // isVisibleTo() asks whether the list would be seen if the log were open, which gives a
  // meaningful answer also in the row where the log is still closed.
  QCOMPARE(log->ListMissing->isVisibleTo(log), !missing.isEmpty());
  for (const QString& name : blocked)
    QVERIFY2(Find<QWidget>(form, qPrintable(name))->isEnabled(), qPrintable(name));
  QCOMPARE(Find<QLineEdit>(form, "Edit1")->text(), Q(dir.path() / "paper.tex"));

  const QStringList lines = log->MemoLog->toPlainText().split(QLatin1Char('\n'));
  QVERIFY(lines.contains(readLine));
  QVERIFY(lines.contains(QStringLiteral("on the error channel")));
  // The last output has no line break and must still arrive as a line of its own.
  QCOMPARE(lines.last(), QStringLiteral("no line break"));
  // The log opens at LaTeX's first error line when a PDF is missing; "Next error" goes through
  // the error lines and then from the top again.
  if (missing.isEmpty()) {
    // With all PDFs made, nothing has opened the log or selected an error, so the test opens it
    // and asks for the first error. From here on each row is in the same position.
    Find<QPushButton>(form, "ButtonLog")->click();
    QVERIFY(log->isVisible());
    log->ButtonNextError->click();
  }
  QCOMPARE(log->MemoLog->textCursor().selectedText(),
           QStringLiteral("! Undefined control sequence."));
  // There are two error lines: the first click moves from "!" to "l.5", and the second finds
  // nothing further down and begins at the top again.
  for (const char* error : {"l.5 \\foo", "! Undefined control sequence."}) {
    log->ButtonNextError->click();
    QCOMPARE(log->MemoLog->textCursor().selectedText(), QString::fromLatin1(error));
  }
}

void TestForm1::runWithoutScript_data() {
  QTest::addColumn<bool>("load");
  QTest::addColumn<bool>("generateForWindows");
  QTest::newRow("nothing loaded") << false << false;
  QTest::newRow("nothing generated") << true << false;
  // On a Windows host runme.bat is the script that "Run!" starts, so this row makes sense only
  // where the host needs "runme".
  if (kPosixHost) QTest::newRow("only scripts for Windows") << true << true;
}

/// Without the conversion script in the working directory "Run!" says so and starts nothing.
void TestForm1::runWithoutScript() {
  QFETCH(bool, load);
  QFETCH(bool, generateForWindows);
  // With no file loaded the working directory is "/gen", and a script lying there would really be
  // started.
  if (!load && fs::exists("/gen/runme")) QSKIP("a conversion script lies in /gen");
  ScopedTempDir dir;
  test::WriteFile(dir.path() / "paper.tex", kMaster);
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  if (load) QVERIFY(Drop(form, dir.path() / "paper.tex"));
  if (generateForWindows) {
    Find<QRadioButton>(form, "RadioOpSysWin")->click();
    Find<QPushButton>(form, "Generate")->click();
    QVERIFY(fs::exists(dir.path() / "gen" / "runme.bat"));
  }
  QSignalSpy finished(&form, &TForm1::ConversionFinished);
  Find<QPushButton>(form, "Button2")->click();
  QCOMPARE(Find<QLabel>(form, "LabelStatus")->text(),
           QStringLiteral("No conversion script in the working directory: press Generate first."));
  QVERIFY(!form.Converting());
  // The signal belongs to a run that has started and ended, so a refused "Run!" does not send it.
  QCOMPARE(finished.size(), 0);
  QVERIFY(Find<QPushButton>(form, "Button2")->isEnabled());
  QCOMPARE(dialogs.messages, QStringList());
  QCOMPARE(dialogs.errors, QStringList());
}

/// A script left by an earlier Generate runs too; without this window's figure list there is
/// nothing to count, so the end is only reported. Loading a file drops the list of the last
/// Generate.
void TestForm1::runWithoutGenerateInThisWindow() {
  ScopedTempDir dir;
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  const std::string processing = "Processing: " + (dir.path() / "gen" / "fig2.ps").string();
#ifdef _WIN32
  GenerateWithBatchScript(form, dir, {"@echo " + processing});
#else
  GenerateWithScript(form, dir, "echo \"" + processing + "\"\n");
#endif
  if (QTest::currentTestFailed()) return;
  // Loading the same file again drops the figure list, while the script on the disk remains.
  QVERIFY(Drop(form, dir.path() / "paper.tex"));
  QSignalSpy finished(&form, &TForm1::ConversionFinished);
  Find<QPushButton>(form, "Button2")->click();
  QVERIFY(finished.wait(20000));
  QCOMPARE(Find<QLabel>(form, "LabelStatus")->text(), QStringLiteral("Conversion finished."));
  // The script announced a figure, but without a list there is no total to measure it against, so
  // the gauge does not move.
  QCOMPARE(Find<QProgressBar>(form, "CGauge1")->value(), 0);
  QVERIFY(!Find<TFormLog>(form, "FormLog")->isVisible());
  // The announcement itself is still kept in the log as ordinary output.
  QCOMPARE(Find<TFormLog>(form, "FormLog")->MemoLog->toPlainText().split(QLatin1Char('\n')).last(),
           Q(processing));
}

/// "Run!" hands the window's own runner the commands for the current state one after another,
/// as the command line route hands them over: the program and its arguments, the interpreter's
/// line, and the directory where this host starts the interpreter in it. Each runs under a
/// cancellation, so that it can be stopped, and its output comes back as lines for the log.
void TestForm1::runGoesThroughTheGivenRunner() {
  ScopedTempDir dir;
  ScriptedDialogs dialogs;
  RecordingRunner runner;
  // The form uses this runner for its conversions, so the runner is declared first and destroyed
  // after the form.
  TForm1 form(dialogs, runner);
  // The content does not matter, as the recording runner starts nothing, but the file has to exist
  // or "Run!" would refuse.
  GenerateWithScript(form, dir, "");
  if (QTest::currentTestFailed()) return;
  QSignalSpy finished(&form, &TForm1::ConversionFinished);
  Find<QPushButton>(form, "Button2")->click();
  QVERIFY(finished.wait(20000));

  // Computed from the same state the window used, so the test follows the commands if the core
  // changes them; only their number is fixed, by the three lines expected in the log.
  const std::vector<RunCommand> commands = RunCommands(form.State());
  QCOMPARE(runner.ran.size(), commands.size());
  for (size_t i = 0; i < commands.size(); ++i) {
    const Program& program = runner.ran[i];
    QVERIFY2(program.argv == commands[i].argv, commands[i].line.c_str());
    QCOMPARE(Q(program.interpreterLine), Q(commands[i].interpreterLine));
    QCOMPARE(Q(program.workingDir), kPosixHost ? QString() : Q(commands[i].directory));
    QVERIFY(program.output == Program::Output::kLines);
    QVERIFY(runner.cancellable[i]);
  }
  // The text shows that the lines arrive in the order of the commands and that nothing else is
  // added to them.
  QCOMPARE(Find<TFormLog>(form, "FormLog")->MemoLog->toPlainText(),
           QStringLiteral("program 1\nprogram 2\nprogram 3"));
}

/// Closing while the conversion runs asks first: No keeps the window and the run, Yes ends the
/// script's shell and the program it started, and the window closes.
void TestForm1::closingDuringARunAsksAndStopsTheChildren() {
  if (!kPosixHost) QSKIP("the stand-in script is a shell script");
  ScopedTempDir dir("kolvane close");
  const fs::path shellPid = dir.path() / "shell.pid";
  const fs::path sleepPid = dir.path() / "sleep.pid";
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  // `$$` is the id of the shell and `$!` that of the sleep in the background. The `wait` keeps the
  // shell alive, so there are two processes to end.
  GenerateWithScript(form, dir,
                     "echo $$ > \"" + shellPid.string() +
                         "\"\n"
                         "sleep 60 &\n"
                         "echo $! > \"" +
                         sleepPid.string() +
                         "\"\n"
                         "wait\n");
  if (QTest::currentTestFailed()) return;
  form.show();
  QSignalSpy finished(&form, &TForm1::ConversionFinished);
  Find<QPushButton>(form, "Button2")->click();
  // The file exists a moment before its content does, so the number is checked too. The script
  // writes this file last, which means that shell.pid is complete as well.
  QTRY_VERIFY_WITH_TIMEOUT(fs::exists(sleepPid) && NumberIn(sleepPid) > 0, 20000);
  const int shell = NumberIn(shellPid);
  const int sleeper = NumberIn(sleepPid);
  QVERIFY(ProcessRuns(shell) && ProcessRuns(sleeper));
  const QString question =
      QStringLiteral("The conversion is still running.\nStop it and close the window?");

  dialogs.nextAnswer = false;
  // close() returns false when the window refuses the close event.
  QVERIFY(!form.close());
  QCOMPARE(dialogs.questions, QStringList{question});
  QVERIFY(form.isVisible() && form.Converting());
  QVERIFY(ProcessRuns(shell) && ProcessRuns(sleeper));

  dialogs.nextAnswer = true;
  QVERIFY(form.close());
  QCOMPARE(dialogs.questions, (QStringList{question, question}));
  QVERIFY(!form.isVisible());
  QVERIFY(!form.Converting());
  // Retried, because a process may need a moment to disappear after the window has closed. The
  // sleep lasts far longer than the retries, so it cannot have ended by itself.
  QTRY_VERIFY(!ProcessRuns(shell) && !ProcessRuns(sleeper));
  QCOMPARE(Find<QLabel>(form, "LabelStatus")->text(), QStringLiteral("Conversion stopped."));
  // A stopped run does not count as finished: whoever listens to the signal hears nothing.
  QCOMPARE(finished.size(), 0);
}

/// On Windows "Run!" starts runme.bat with the command interpreter; stopping it when the window
/// closes ends the program the script started and the one that program started in turn.
void TestForm1::closingDuringARunStopsTheBatchScriptsProgramsOnWindows() {
#ifndef _WIN32
  QSKIP("the Windows form of the test above");
#else
  ScopedTempDir dir("kolvane close");
  test::WriteFile(dir.path() / "paper.tex", kMaster);
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  QVERIFY(Drop(form, dir.path() / "paper.tex"));
  // No target button is clicked, since on this host the window starts with the Windows vocabulary.
  Find<QPushButton>(form, "Generate")->click();
  const fs::path gen = dir.path() / "gen";
  QVERIFY(fs::exists(gen / "runme.bat"));
  fs::copy_file(KOLVANE_TEST_CHILD, gen / "child.exe");
  // Overwrites the generated script, so it must follow Generate. The child starts a second
  // process, whose id ends up in sleeper.pid, and stays alive itself.
  test::WriteFile(gen / "runme.bat", "@child.exe spawn sleeper.pid wait\r\n");
  form.show();
  QSignalSpy finished(&form, &TForm1::ConversionFinished);
  Find<QPushButton>(form, "Button2")->click();
  // As in the shell test, the file can exist before the id is in it.
  QTRY_VERIFY_WITH_TIMEOUT(fs::exists(gen / "sleeper.pid") && NumberIn(gen / "sleeper.pid") > 0,
                           20000);
  const int sleeper = NumberIn(gen / "sleeper.pid");
  QVERIFY(ProcessRuns(sleeper));

  dialogs.nextAnswer = true;
  QVERIFY(form.close());
  QVERIFY(!form.Converting());
  QTRY_VERIFY(!ProcessRuns(sleeper));
  QCOMPARE(Find<QLabel>(form, "LabelStatus")->text(), QStringLiteral("Conversion stopped."));
  QCOMPARE(finished.size(), 0);
#endif
}

void TestForm1::startFileLoadsAsADrop() {
  ScopedTempDir dir;
  test::WriteFile(dir.path() / "paper.tex", kMaster);
  test::WriteFile(dir.path() / "notes.txt", "");
  fs::create_directory(dir.path() / "sub");
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);

  // A file named at the start goes through the same suffix check as a dropped one, unlike a file
  // chosen with the Load button.
  LoadStartFile(form, Q(dir.path() / "notes.txt"));
  QCOMPARE(dialogs.messages,
           QStringList{QStringLiteral("notes.txt does not have a LaTeX file suffix!")});
  QCOMPARE(Find<QLineEdit>(form, "Edit1")->text(), QString());

  // The detour through "sub" must be gone from the path shown and from MasterDir; otherwise the
  // figure document would contain it in each figure's path.
  LoadStartFile(form, Q(dir.path() / "sub" / ".." / "paper.tex"));
  QCOMPARE(Find<QLineEdit>(form, "Edit1")->text(), Q(dir.path() / "paper.tex"));
  QCOMPARE(Q(form.State().MasterDir), Q(MasterDirOf(dir)));
  QCOMPARE(dialogs.messages.size(), 1);
}

/// A folder named outside ASCII: the window hands the core its paths as the core reads them
/// (UTF-8 on Windows, whatever the ANSI code page), so loading and Generate reach that folder.
void TestForm1::folderNamedOutsideAscii() {
  // The bytes c3 bc are the letter u with two dots in UTF-8. A hex escape goes on as long as hex
  // digits follow; here it ends in time because "r" and "l" are none.
  ScopedTempDir dir("kolvane J\xc3\xbcrgen M\xc3\xbcller");
  test::WriteFile(dir.path() / "paper.tex", kMaster);
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  // Calls the loader directly with "/" before the file name, which on Windows gives a path with
  // both kinds of separator.
  form.LoadMasterFile(Q(dir.str() + "/paper.tex"));
  QCOMPARE(dialogs.errors, QStringList());
  QCOMPARE(Q(form.State().MasterDir), Q(MasterDirOf(dir)));
  Find<QPushButton>(form, "Generate")->click();
  QCOMPARE(dialogs.errors, QStringList());
  QCOMPARE(test::ReadFile(dir.path() / "gen" / "figures.tex"), FigureDocument(MasterDirOf(dir)));
}

}  // namespace kolvane

// This form of the macro creates a QApplication, which widgets require. The moc file has to be
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(kolvane::TestForm1)
#include "form1_test.moc"
