#include "main_window.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>

#include "build_panel.h"
#include "counting_runner.h"
#include "docbuild/tex_tools.h"
#include "figure_gallery.h"
#include "figure_viewer.h"
#include "form1.h"
#include "form_log.h"
#include "gui_test_support.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#ifdef _WIN32
#include "windows_test_support.h"
#endif

namespace kolvane {
namespace {

namespace fs = std::filesystem;
using test::Drop;
using test::Q;
using test::ScopedTempDir;
using test::ScriptedDialogs;

constexpr int kBuildTimeout = 120000;

/// An EPS of 180 by 100 points with a zigzag and the text tag `tag` for psfrag; `peak` moves
/// the zigzag, as an edit of the figure would.
std::string Eps(const std::string& tag, int peak = 75) {
  return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 180 100\n%%EndComments\n"
         "0.8 setlinewidth 2 2 176 96 rectstroke\n"
         "12 25 moveto 60 " +
         std::to_string(peak) +
         " lineto 120 33 lineto 168 66 lineto stroke\n"
         "/Helvetica findfont 10 scalefont setfont 20 70 moveto (" +
         tag + ") show\n%%EOF\n";
}

/// A document with a figure in the master file and one in a chapter it inputs.
void WriteTwoFigureDocument(const fs::path& dir) {
  fs::create_directories(dir / "figs");
  fs::create_directories(dir / "chap");
  test::WriteFile(dir / "main.tex",
                  "\\documentclass{article}\n"
                  "\\usepackage{graphicx,psfrag}\n"
                  "\\begin{document}\n"
                  "\\begin{figure}[h]\n"
                  "  \\psfrag{TAGA}{alphaword}\n"
                  "  \\includegraphics{figs/a}\n"
                  "\\end{figure}\n"
                  "\\input{chap/one}\n"
                  "\\end{document}\n");
  test::WriteFile(dir / "chap" / "one.tex",
                  "\\begin{figure}[h]\n"
                  "  \\psfrag{TAGB}{betaword}\n"
                  "  \\includegraphics{figs/b}\n"
                  "\\end{figure}\n");
  test::WriteFile(dir / "figs" / "a.eps", Eps("TAGA"));
  test::WriteFile(dir / "figs" / "b.eps", Eps("TAGB"));
}

template <typename Widget>
Widget* Find(const QWidget& window, const char* name) {
  return window.findChild<Widget*>(QString::fromLatin1(name));
}

/// A window with its settings in a file of the test's own.
struct Window {
  explicit Window(const ScopedTempDir& dir, ProcessRunner& runner = SystemRunner())
      : settings(Q(dir.path() / "settings.ini"), QSettings::IniFormat),
        window(dialogs, settings, runner) {}
  ScriptedDialogs dialogs;
  QSettings settings;
  MainWindow window;
};

/// `path` as the gallery keeps the files it opens: in Qt's form, with "/" on every system.
QString QtPath(const fs::path& path) { return QDir::cleanPath(Q(path)); }

/// Presses Build and waits for the build and then every thumbnail.
BuildResult BuildAndWait(MainWindow& window) {
  QSignalSpy finished(&window, &MainWindow::BuildFinished);
  QSignalSpy thumbnails(&window, &MainWindow::ThumbnailsDone);
  window.Panel->ButtonBuild->click();
  if (!finished.wait(kBuildTimeout)) return {};
  if (thumbnails.isEmpty()) thumbnails.wait(30000);
  return finished.first().first().value<BuildResult>();
}

QString Tile(const FigureGallery& gallery, int row, int role) {
  return gallery.item(row)->data(role).toString();
}

QImage Thumbnail(const FigureGallery& gallery, int row) {
  return gallery.item(row)->data(FigureGallery::kThumbnailRole).value<QImage>();
}

/// True when `image` shows something: a pixel that is not light.
bool ShowsInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) return true;
  return false;
}

#ifdef _WIN32
/// On Windows latex is a stand-in that starts a program, writes its id and waits for it:
/// Debian's latex behind the bridge would run on after a stop. It runs while that program does.
class LoopingLatex {
 public:
  explicit LoopingLatex(const ScopedTempDir& dir)
      : bin_(StandInDirectory(dir)),
        pidFile_(dir.path() / "latex child.pid"),
        path_(L"PATH", bin_.wstring() + L";" + test::Environment(L"PATH")),
        hang_(L"KOLVANE_STAND_IN_HANG", pidFile_.wstring()) {}

  bool Runs() const { return test::ProcessRuns(test::NumberIn(pidFile_)); }

 private:
  static fs::path StandInDirectory(const ScopedTempDir& dir) {
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    fs::copy_file(KOLVANE_STAND_IN_TEX, bin / "latex.exe");
    return bin;
  }

  fs::path bin_, pidFile_;
  test::ScopedEnvironment path_, hang_;
};
#else
/// latex loops for ever; it runs while a process has the document's directory as its own.
class LoopingLatex {
 public:
  explicit LoopingLatex(const ScopedTempDir& dir) : doc_(dir.path() / "doc") {}
  bool Runs() const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec))
      if (fs::read_symlink(entry.path() / "cwd", ec) == doc_ && !ec) return true;
    return false;
  }

 private:
  fs::path doc_;
};
#endif

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

 private slots:
  void designedWindowKeepsItsPlaces();
  void buildShowsEveryFigure();
  void aLabelErrorFailsOnlyItsFigure();
  void aPdfOfAnotherProgramIsKeptUntilForce();
  void stoppingDuringLatexEndsTheTools_data();
  void stoppingDuringLatexEndsTheTools();
  void autoBuildsAgainAndDrawsOnlyTheChangedFigure();
  void aStopAnsweredAfterTheBuildEndedChangesNothing();
  void stoppingWithAutoOnNeverStartsABuild();
  void runShowsThePdfsItMade();
  void largeViewAndContextMenu();
  void galleryIsNamedAndWorkedByKeyboard();
  void ctrlWheelGrowsTheTilesAndTheirThumbnails();
  void typesetMakesTheDocumentsPdfAndViewOpensIt();
  void aProgramThatCannotStartIsShown();
  void settingsAreRemembered();
  void aSavedSizeIsFittedToTheScreen();
};

/// TForm1 inside the window: every control where it is in the window alone, at any size of the
/// window, and nothing added lies on it.
void TestMainWindow::designedWindowKeepsItsPlaces() {
  ScopedTempDir dir;
  Window w(dir);
  ScriptedDialogs alone;
  TForm1 designed(alone);
  w.window.resize(1200, 900);
  w.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w.window));
  QCOMPARE(w.window.Form->pos(), QPoint(0, 0));
  QCOMPARE(w.window.Form->size(), designed.size());
  for (const char* name :
       {"Label1", "Label2", "LabelStatus", "CGauge1", "Label4", "Button1", "Generate", "MemoGraph",
        "Edit1", "EditOuputName", "Panel1", "RadioGroup1", "RadioOpSysWin", "RadioOpSysUn",
        "Button2", "ButtonLog"}) {
    const QWidget* placed = Find<QWidget>(*w.window.Form, name);
    QVERIFY2(placed != nullptr, name);
    QCOMPARE(placed->geometry(), Find<QWidget>(designed, name)->geometry());
    QVERIFY2(placed->isVisible(), name);
  }
  // In the window's coordinates: the gallery lies in the splitter's lower part.
  const auto inWindow = [&w](const QWidget* widget) {
    return QRect(widget->mapTo(&w.window, QPoint(0, 0)), widget->size());
  };
  const QRect form = w.window.Form->geometry();
  QCOMPARE(inWindow(w.window.Form), form);
  for (const QWidget* added :
       {static_cast<QWidget*>(w.window.Panel), static_cast<QWidget*>(w.window.Gallery)})
    QVERIFY2(!inWindow(added).intersects(form), qPrintable(added->objectName()));
  const QSize before = w.window.Gallery->size();
  w.window.resize(1400, 1000);
  QTRY_COMPARE(w.window.Gallery->size(), before + QSize(200, 100));
  QCOMPARE(w.window.Form->geometry(), form);
  QCOMPARE(w.window.windowTitle(), QStringLiteral("Win LaTexKolvane ver.1.2"));
}

/// Build (here by its shortcut) on a document with a chapter: the window stays usable with
/// loading, Generate, "Run!" and the target blocked; then one tile per figure with its graphic,
/// source and line, state and thumbnail. A second build finds nothing changed, says so and draws
/// nothing again.
void TestMainWindow::buildShowsEveryFigure() {
  ScopedTempDir dir("kolvane window build");
  const fs::path doc = dir.path() / "doc";
  WriteTwoFigureDocument(doc);
  test::CountingRunner runner;
  Window w(dir, runner);
  QVERIFY(Drop(w.window, doc / "main.tex"));
  QCOMPARE(w.window.Form->Edit1->text(), Q(doc / "main.tex"));

  QSignalSpy finished(&w.window, &MainWindow::BuildFinished);
  QSignalSpy thumbnails(&w.window, &MainWindow::ThumbnailsDone);
  w.window.show();
  w.window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w.window));
  QTest::keyClick(&w.window, Qt::Key_B, Qt::ControlModifier);
  QTRY_VERIFY(w.window.Building());  // a shortcut clicks the button as an animation
  QCOMPARE(w.window.Panel->ButtonBuild->text(), QStringLiteral("Stop"));
  for (const char* name : {"Button1", "Generate", "Button2", "Panel1"})
    QVERIFY2(!Find<QWidget>(*w.window.Form, name)->isEnabled(), name);
  QVERIFY(!Drop(w.window, doc / "main.tex"));
  QVERIFY(w.window.Form->LabelStatus->text().startsWith(QStringLiteral("Building: ")));
  QVERIFY(finished.wait(kBuildTimeout));
  QVERIFY(thumbnails.wait(30000) || !thumbnails.isEmpty());

  QCOMPARE(w.dialogs.messages, QStringList());
  QCOMPARE(w.window.Form->LabelStatus->text(), QStringLiteral("2 of 2 figures made."));
  QCOMPARE(w.window.Form->CGauge1->value(), 100);
  QCOMPARE(w.window.Panel->ButtonBuild->text(), QStringLiteral("Build"));
  for (const char* name : {"Button1", "Generate", "Button2", "Panel1"})
    QVERIFY2(Find<QWidget>(*w.window.Form, name)->isEnabled(), name);
  QVERIFY(fs::exists(doc / "figs" / "a.pdf"));
  QVERIFY(fs::exists(doc / "figs" / "b.pdf"));
  // Why each tool ran is the command line's to tell, when asked: the log keeps none of it.
  QVERIFY2(!w.window.Form->FormLog->MemoLog->toPlainText().contains(QStringLiteral("latex runs")),
           qPrintable(w.window.Form->FormLog->MemoLog->toPlainText()));

  const FigureGallery& gallery = *w.window.Gallery;
  QCOMPARE(gallery.count(), 2);
  const struct {
    const char* graphic;
    const char* source;
  } expected[] = {{"figs/a.eps", "main.tex:6"}, {"figs/b.eps", "chap/one.tex:3"}};
  for (int row = 0; row < 2; ++row) {
    QCOMPARE(Tile(gallery, row, FigureGallery::kGraphicRole),
             QString::fromLatin1(expected[row].graphic));
    QCOMPARE(Tile(gallery, row, FigureGallery::kSourceRole),
             QString::fromLatin1(expected[row].source));
    QCOMPARE(Tile(gallery, row, FigureGallery::kStateRole), QStringLiteral("made"));
    QCOMPARE(Tile(gallery, row, FigureGallery::kPdfRole),
             QtPath(doc / fs::path(expected[row].graphic).replace_extension(".pdf")));
    QVERIFY(ShowsInk(Thumbnail(gallery, row)));
  }
  QCOMPARE(gallery.Figure(1).sourcePath, QtPath(doc / "chap" / "one.tex"));
  QCOMPARE(gallery.Figure(1).line, 3);
  QCOMPARE(runner.Drawings(), 2);

  const BuildResult again = BuildAndWait(w.window);
  QVERIFY(again.upToDate);
  QCOMPARE(w.window.Form->LabelStatus->text(),
           QStringLiteral("Nothing changed since the last build: 2 of 2 figures made."));
  QCOMPARE(gallery.count(), 2);
  for (int row = 0; row < 2; ++row) {
    QCOMPARE(Tile(gallery, row, FigureGallery::kStateRole), QStringLiteral("unchanged"));
    QCOMPARE(Tile(gallery, row, FigureGallery::kSourceRole),
             QString::fromLatin1(expected[row].source));
    QVERIFY(!Thumbnail(gallery, row).isNull());
  }
  QCOMPARE(runner.Drawings(), 2);
}

/// The second of three figures has an undefined control sequence in its label: it is marked
/// failed with LaTeX's message where its thumbnail would be; the others are made.
void TestMainWindow::aLabelErrorFailsOnlyItsFigure() {
  ScopedTempDir dir("kolvane window build");
  const fs::path doc = dir.path() / "doc";
  fs::copy(fs::path(KOLVANE_SOURCE_DIR) / "tests/e2e/docbuild/labelerror", doc);
  fs::remove(doc / "expect");
  Window w(dir);
  w.window.Form->LoadMasterFile(Q(doc / "main.tex"));
  const BuildResult result = BuildAndWait(w.window);
  QVERIFY(!result.ok);
  QCOMPARE(w.window.Form->LabelStatus->text(), QStringLiteral("2 of 3 figures made. See Log."));
  QCOMPARE(w.window.Form->CGauge1->value(), 100);  // ended, if not well

  const FigureGallery& gallery = *w.window.Gallery;
  QCOMPARE(gallery.count(), 3);
  QCOMPARE(Tile(gallery, 0, FigureGallery::kStateRole), QStringLiteral("made"));
  QCOMPARE(Tile(gallery, 1, FigureGallery::kStateRole), QStringLiteral("failed"));
  QCOMPARE(Tile(gallery, 2, FigureGallery::kStateRole), QStringLiteral("made"));
  QCOMPARE(Tile(gallery, 1, FigureGallery::kSourceRole), QStringLiteral("main.tex:14"));
  QCOMPARE(Tile(gallery, 1, FigureGallery::kPdfNameRole), QStringLiteral("b.pdf"));
  const QString error = Tile(gallery, 1, FigureGallery::kErrorRole);
  QCOMPARE(error, QStringLiteral("main.tex:14: Undefined control sequence. (figure b.eps)\n"
                                 "l.14   \\includegraphics{b}\n"
                                 "a LaTeX error in this figure (see above)"));
  QVERIFY(Thumbnail(gallery, 1).isNull());
  QVERIFY(!Thumbnail(gallery, 0).isNull() && !Thumbnail(gallery, 2).isNull());
  QVERIFY(w.window.Form->FormLog->MemoLog->toPlainText().contains(
      QStringLiteral("main.tex:14: Undefined control sequence.")));
}

/// A PDF that another program wrote is kept, shown with its own thumbnail and marked so;
/// "Replace PDFs not made by kolvane" (--force) makes kolvane's in its place.
void TestMainWindow::aPdfOfAnotherProgramIsKeptUntilForce() {
  ScopedTempDir dir("kolvane window build");
  const fs::path doc = dir.path() / "doc";
  fs::copy(fs::path(KOLVANE_SOURCE_DIR) / "tests/e2e/docbuild/existing", doc);
  fs::remove(doc / "expect");
  QVERIFY(test::GhostscriptPdf(
      doc / "one.pdf", "<</PageSize [100 50]>> setpagedevice 5 5 90 40 rectfill showpage\n"));
  const std::string foreign = test::ReadFile(doc / "one.pdf");
  Window w(dir);
  w.window.Form->LoadMasterFile(Q(doc / "main.tex"));

  QVERIFY(!BuildAndWait(w.window).ok);
  const FigureGallery& gallery = *w.window.Gallery;
  QCOMPARE(gallery.count(), 2);
  QCOMPARE(Tile(gallery, 0, FigureGallery::kStateRole), QStringLiteral("kept (not ours)"));
  QCOMPARE(Tile(gallery, 0, FigureGallery::kErrorRole),
           QStringLiteral("kept one.pdf: not written by kolvane (use --force to replace it)"));
  QVERIFY(!Thumbnail(gallery, 0).isNull());
  QCOMPARE(Tile(gallery, 1, FigureGallery::kStateRole), QStringLiteral("made"));
  QCOMPARE(test::ReadFile(doc / "one.pdf"), foreign);

  w.window.Panel->CheckForce->click();
  QVERIFY(BuildAndWait(w.window).ok);
  QCOMPARE(Tile(gallery, 0, FigureGallery::kStateRole), QStringLiteral("made"));
  QCOMPARE(Tile(gallery, 1, FigureGallery::kStateRole), QStringLiteral("unchanged"));
  QVERIFY(test::ReadFile(doc / "one.pdf") != foreign);
}

void TestMainWindow::stoppingDuringLatexEndsTheTools_data() {
  QTest::addColumn<bool>("byClosing");
  QTest::addColumn<bool>("typeset");
  QTest::newRow("a second press of Build") << false << false;
  QTest::newRow("closing the window") << true << false;
  QTest::newRow("a second press of Typeset") << false << true;
}

/// latex loops for ever: stopping asks first, a No leaves it running, a Yes ends latex and
/// everything it started, and the window is usable again (or closes).
void TestMainWindow::stoppingDuringLatexEndsTheTools() {
  QFETCH(bool, byClosing);
  QFETCH(bool, typeset);
  ScopedTempDir dir("kolvane window stop");
  const fs::path doc = dir.path() / "doc";
  fs::create_directories(doc);
  test::WriteFile(doc / "main.tex",
                  "\\documentclass{article}\n\\begin{document}\n\\loop\\iftrue\\repeat\n"
                  "\\end{document}\n");
  const LoopingLatex latex(dir);
  Window w(dir);
  w.window.show();
  w.window.Form->LoadMasterFile(Q(doc / "main.tex"));
  QSignalSpy finished(&w.window, &MainWindow::BuildFinished);
  QPushButton* button = typeset ? w.window.Panel->ButtonTypeset : w.window.Panel->ButtonBuild;
  button->click();
  QTRY_VERIFY_WITH_TIMEOUT(latex.Runs(), 30000);
  const auto stop = [&] {
    if (byClosing)
      w.window.close();
    else
      button->click();
  };

  stop();  // answered No
  QCOMPARE(w.dialogs.questions.size(), 1);
  QVERIFY(w.window.Building());
  QVERIFY(latex.Runs());
  QVERIFY(w.window.isVisible());

  w.dialogs.nextAnswer = true;
  stop();
  QCOMPARE(w.dialogs.questions.size(), 2);
  QCOMPARE(w.dialogs.questions.last(),
           byClosing ? QStringLiteral("The build is still running.\nStop it and close the window?")
                     : QStringLiteral("The build is still running.\nStop it?"));
  if (byClosing) {
    QVERIFY(!w.window.Building());
    QVERIFY(!w.window.isVisible());
  } else {
    QVERIFY(finished.wait(30000));
    QVERIFY(finished.first().first().value<BuildResult>().cancelled);
    QVERIFY(w.window.isVisible());
  }
  QCOMPARE(w.window.Form->LabelStatus->text(),
           typeset ? QStringLiteral("Typesetting stopped.") : QStringLiteral("Build stopped."));
  QCOMPARE(w.window.Form->CGauge1->value(), 0);
  QTRY_VERIFY_WITH_TIMEOUT(!latex.Runs(), 10000);
  for (const char* name : {"Button1", "Generate", "Button2", "Panel1"})
    QVERIFY2(Find<QWidget>(*w.window.Form, name)->isEnabled(), name);
  QCOMPARE(w.window.Panel->ButtonBuild->text(), QStringLiteral("Build"));
  QCOMPARE(w.window.Panel->ButtonTypeset->text(), QStringLiteral("Typeset"));
  QVERIFY(w.window.Panel->ButtonBuild->isEnabled() && w.window.Panel->ButtonTypeset->isEnabled());
}

/// With Auto on, an edit of one EPS builds again by itself: its tile is made with a new
/// thumbnail, drawn once; the other stays unchanged with its thumbnail from memory.
void TestMainWindow::autoBuildsAgainAndDrawsOnlyTheChangedFigure() {
  ScopedTempDir dir("kolvane window auto");
  const fs::path doc = dir.path() / "doc";
  WriteTwoFigureDocument(doc);
  test::CountingRunner runner;
  Window w(dir, runner);
  w.window.Form->LoadMasterFile(Q(doc / "main.tex"));
  QVERIFY(BuildAndWait(w.window).ok);
  const FigureGallery& gallery = *w.window.Gallery;
  const QImage a = Thumbnail(gallery, 0);
  const QImage b = Thumbnail(gallery, 1);
  QVERIFY(!a.isNull() && !b.isNull());
  QCOMPARE(runner.Drawings(), 2);

  w.window.Panel->CheckAuto->click();
  QSignalSpy finished(&w.window, &MainWindow::BuildFinished);
  QSignalSpy thumbnails(&w.window, &MainWindow::ThumbnailsDone);
  test::WriteFile(doc / "figs" / "b.eps", Eps("TAGB", 90));
  QVERIFY(finished.wait(kBuildTimeout));
  QVERIFY(thumbnails.wait(30000) || !thumbnails.isEmpty());
  QCOMPARE(Tile(gallery, 0, FigureGallery::kStateRole), QStringLiteral("unchanged"));
  QCOMPARE(Tile(gallery, 1, FigureGallery::kStateRole), QStringLiteral("made"));
  QCOMPARE(runner.Drawings(), 3);
  QVERIFY(Thumbnail(gallery, 0) == a);
  QVERIFY(Thumbnail(gallery, 1) != b);

  // Off again: an edit builds nothing.
  w.window.Panel->CheckAuto->click();
  test::WriteFile(doc / "figs" / "b.eps", Eps("TAGB", 60));
  QVERIFY(!finished.wait(1000));
}

/// Build pressed again opens the question; the build ends while it is open, and the Yes that
/// follows leaves the build's own outcome: no "Stopping", no stop, no build started. A master
/// loaded after shows an empty gauge.
void TestMainWindow::aStopAnsweredAfterTheBuildEndedChangesNothing() {
  ScopedTempDir dir("kolvane window late answer");
  const fs::path doc = dir.path() / "doc";
  WriteTwoFigureDocument(doc);
  Window w(dir);
  w.window.Form->LoadMasterFile(Q(doc / "main.tex"));
  QSignalSpy finished(&w.window, &MainWindow::BuildFinished);
  w.window.Panel->ButtonBuild->click();
  QVERIFY(w.window.Building());
  w.dialogs.nextAnswer = true;
  w.dialogs.whileShown = [&] { QVERIFY(finished.wait(kBuildTimeout)); };
  w.window.Panel->ButtonBuild->click();
  w.dialogs.whileShown = nullptr;
  QCOMPARE(w.dialogs.questions,
           QStringList{QStringLiteral("The build is still running.\nStop it?")});
  QCOMPARE(finished.size(), 1);
  QVERIFY(!finished.first().first().value<BuildResult>().cancelled);
  QVERIFY(!w.window.Building());
  QCOMPARE(w.window.Form->LabelStatus->text(), QStringLiteral("2 of 2 figures made."));
  QCOMPARE(w.window.Form->CGauge1->value(), 100);
  QCOMPARE(w.window.Panel->ButtonBuild->text(), QStringLiteral("Build"));
  QVERIFY(!finished.wait(1000));

  w.window.Form->LoadMasterFile(Q(doc / "chap" / "one.tex"));
  QCOMPARE(w.window.Form->CGauge1->value(), 0);
}

/// With Auto on, a figure saved just before Stop is answered Yes: the build stops, and no build
/// follows by itself.
void TestMainWindow::stoppingWithAutoOnNeverStartsABuild() {
  ScopedTempDir dir("kolvane window stop auto");
  const fs::path doc = dir.path() / "doc";
  WriteTwoFigureDocument(doc);
  Window w(dir);
  w.window.Form->LoadMasterFile(Q(doc / "main.tex"));
  QVERIFY(BuildAndWait(w.window).ok);
  // The next latex runs until it is stopped.
  test::WriteFile(doc / "main.tex",
                  "\\documentclass{article}\n\\begin{document}\n"
                  "\\loop\\iftrue\\repeat\n\\end{document}\n");
  const LoopingLatex latex(dir);
  w.window.Panel->CheckAuto->click();
  QSignalSpy finished(&w.window, &MainWindow::BuildFinished);
  w.window.Panel->ButtonBuild->click();
  QTRY_VERIFY_WITH_TIMEOUT(latex.Runs(), 30000);

  test::WriteFile(doc / "figs" / "b.eps", Eps("TAGB", 90));
  w.dialogs.nextAnswer = true;
  w.window.Panel->ButtonBuild->click();
  QVERIFY(finished.wait(30000));
  QVERIFY(finished.first().first().value<BuildResult>().cancelled);
  QCOMPARE(w.window.Form->LabelStatus->text(), QStringLiteral("Build stopped."));
  QVERIFY(!finished.wait(2000));
  QVERIFY(!w.window.Building());
  QCOMPARE(w.window.Form->LabelStatus->text(), QStringLiteral("Build stopped."));
}

/// After "Run!" the gallery shows the PDFs the conversion made, and the missing ones failed.
void TestMainWindow::runShowsThePdfsItMade() {
  ScopedTempDir dir("kolvane window run");
  const fs::path doc = dir.path() / "doc";
  fs::create_directories(doc);
  test::WriteFile(doc / "paper.tex", test::kTwoFigurePaper);
  test::WriteFile(doc / "fig1.eps", Eps("TAG"));
  Window w(dir);
  QVERIFY(Drop(*w.window.Form, doc / "paper.tex"));
#ifdef _WIN32
  Find<QRadioButton>(*w.window.Form, "RadioOpSysWin")->click();
  const fs::path script = doc / "gen" / "runme.bat";
#else
  Find<QRadioButton>(*w.window.Form, "RadioOpSysUn")->click();
  const fs::path script = doc / "gen" / "runme";
#endif
  Find<QPushButton>(*w.window.Form, "Generate")->click();
  QVERIFY(fs::exists(script));
  test::WriteFile(script, GhostscriptProgram() +
                              " -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pdfwrite "
                              "-sOutputFile=\"" +
                              (doc / "fig1.pdf").string() + "\" \"" + (doc / "fig1.eps").string() +
                              "\"\n");
  QSignalSpy finished(w.window.Form, &TForm1::ConversionFinished);
  QSignalSpy thumbnails(&w.window, &MainWindow::ThumbnailsDone);
  Find<QPushButton>(*w.window.Form, "Button2")->click();
  QVERIFY(!w.window.Panel->ButtonBuild->isEnabled());
  QVERIFY(finished.wait(60000));
  QVERIFY(thumbnails.wait(30000) || !thumbnails.isEmpty());
  QVERIFY(w.window.Panel->ButtonBuild->isEnabled());

  const FigureGallery& gallery = *w.window.Gallery;
  QCOMPARE(gallery.count(), 2);
  QCOMPARE(Tile(gallery, 0, FigureGallery::kGraphicRole), QStringLiteral("fig1"));
  QCOMPARE(Tile(gallery, 0, FigureGallery::kStateRole), QStringLiteral("made"));
  QVERIFY(!Thumbnail(gallery, 0).isNull());
  QCOMPARE(Tile(gallery, 1, FigureGallery::kGraphicRole), QStringLiteral("sub/fig2"));
  QCOMPARE(Tile(gallery, 1, FigureGallery::kStateRole), QStringLiteral("failed"));
}

/// Double-click shows the figure large, zoomable; the context menu opens the PDF and the
/// source, the latter only where the figure's source is known.
void TestMainWindow::largeViewAndContextMenu() {
  ScopedTempDir dir("kolvane window view");
  const fs::path doc = dir.path() / "doc";
  WriteTwoFigureDocument(doc);
  Window w(dir);
  w.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w.window));
  w.window.Form->LoadMasterFile(Q(doc / "main.tex"));
  QVERIFY(BuildAndWait(w.window).ok);
  FigureGallery& gallery = *w.window.Gallery;

  QSignalSpy large(&gallery, &FigureGallery::OpenLarge);
  const QRect tile = gallery.visualItemRect(gallery.item(1));
  QTest::mouseClick(gallery.viewport(), Qt::LeftButton, {}, tile.center());
  QTest::mouseDClick(gallery.viewport(), Qt::LeftButton, {}, tile.center());
  QCOMPARE(large.size(), 1);
  FigureViewer& viewer = *w.window.Viewer;
  QVERIFY(viewer.isVisible());
  QTRY_VERIFY_WITH_TIMEOUT(viewer.Picture->pixmap().width() > 0, 30000);
  const QSize fitted = viewer.Picture->size();
  viewer.ButtonZoomIn->click();
  QVERIFY(viewer.Picture->width() > fitted.width());
  viewer.ButtonFit->click();
  QCOMPARE(viewer.Picture->size(), fitted);

  QMenu* menu = gallery.ContextMenuFor(1);
  const QList<QAction*> actions = menu->actions();
  QCOMPARE(actions.size(), 3);
  QCOMPARE(actions[0]->text(), QStringLiteral("Show large"));
  QCOMPARE(actions[1]->text(), QStringLiteral("Open PDF"));
  QCOMPARE(actions[2]->text(), QStringLiteral("Open source at line 3"));
  QVERIFY(actions[1]->isEnabled() && actions[2]->isEnabled());
  QSignalSpy source(&gallery, &FigureGallery::OpenSource);
  gallery.disconnect(&gallery, &FigureGallery::OpenSource, &w.window, nullptr);
  actions[2]->trigger();
  QCOMPARE(source.size(), 1);
  QCOMPARE(source.first().first().value<GalleryFigure>().sourcePath,
           QtPath(doc / "chap" / "one.tex"));
  delete menu;
}

/// Through Qt's accessibility interface each tile names its graphic and state and describes its
/// PDF, source and error; Tab reaches Build, Typeset, View PDF and the gallery right after Load
/// (Ctrl+O); arrows move between tiles, Enter opens the large view, the menu key the tile's menu.
void TestMainWindow::galleryIsNamedAndWorkedByKeyboard() {
  ScopedTempDir dir("kolvane window keyboard");
  const fs::path doc = dir.path() / "doc";
  fs::copy(fs::path(KOLVANE_SOURCE_DIR) / "tests/e2e/docbuild/labelerror", doc);
  fs::remove(doc / "expect");
  Window w(dir);
  w.window.show();
  w.window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w.window));
  w.dialogs.nextFileName = Q(doc / "main.tex");
  QTest::keyClick(&w.window, Qt::Key_O, Qt::ControlModifier);
  QTRY_COMPARE(w.window.Form->Edit1->text(), Q(doc / "main.tex"));
  QVERIFY(!BuildAndWait(w.window).ok);
  FigureGallery& gallery = *w.window.Gallery;
  QCOMPARE(gallery.count(), 3);

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&gallery);
  QVERIFY(list != nullptr);
  QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Figures"));
  QStringList names, descriptions;
  for (int i = 0; i < list->childCount(); ++i) {
    QAccessibleInterface* tile = list->child(i);
    if (tile == nullptr || tile->role() != QAccessible::ListItem) continue;
    names.append(tile->text(QAccessible::Name));
    descriptions.append(tile->text(QAccessible::Description));
  }
  QCOMPARE(names.size(), 3);
  for (int row = 0; row < 3; ++row) {
    const GalleryFigure& figure = gallery.Figure(row);
    QCOMPARE(names[row], figure.graphic + QStringLiteral(", ") + StateText(figure.state));
    QVERIFY2(
        descriptions[row].startsWith(QStringLiteral("PDF ") + QDir::toNativeSeparators(figure.pdf) +
                                     QStringLiteral(". Used at ") + figure.source),
        qPrintable(descriptions[row]));
  }
  QCOMPARE(names[1], QStringLiteral("b.eps, failed"));
  QVERIFY2(descriptions[1].endsWith(QStringLiteral("main.tex:14: Undefined control sequence. "
                                                   "(figure b.eps)\n"
                                                   "l.14   \\includegraphics{b}\n"
                                                   "a LaTeX error in this figure (see above)")),
           qPrintable(descriptions[1]));

  w.window.Form->Button1->setFocus();
  const QWidget* order[] = {w.window.Panel->ButtonBuild, w.window.Panel->ButtonTypeset,
                            w.window.Panel->ButtonView, &gallery};
  for (const QWidget* next : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
  }

  QSignalSpy large(&gallery, &FigureGallery::OpenLarge);
  gallery.setCurrentRow(0);
  QTest::keyClick(&gallery, Qt::Key_Right);
  QCOMPARE(gallery.currentRow(), 1);
  QTest::keyClick(&gallery, Qt::Key_Return);
  QCOMPARE(large.size(), 1);
  QCOMPARE(large.first().first().value<GalleryFigure>().graphic, gallery.Figure(1).graphic);
  w.window.Viewer->close();

  gallery.setFocus();
  QTest::keyClick(&gallery, Qt::Key_Right);
  // The menu key, as the platform delivers it: a context menu event of the keyboard, at the
  // widget's origin.
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0),
                            gallery.mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(&gallery, &menuKey);
  QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QCOMPARE(menu->actions().first()->text(), QStringLiteral("Show large"));
  QVERIFY(gallery.visualItemRect(gallery.item(2))
              .contains(gallery.viewport()->mapFromGlobal(menu->pos())));
  menu->close();
}

/// Ctrl + wheel over the gallery makes the tiles larger, the thumbnails are drawn again for the
/// new size, and the next window keeps it; the wheel alone scrolls.
void TestMainWindow::ctrlWheelGrowsTheTilesAndTheirThumbnails() {
  ScopedTempDir dir("kolvane window wheel");
  const fs::path doc = dir.path() / "doc";
  WriteTwoFigureDocument(doc);
  {
    Window w(dir);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.window.Form->LoadMasterFile(Q(doc / "main.tex"));
    QVERIFY(BuildAndWait(w.window).ok);
    FigureGallery& gallery = *w.window.Gallery;
    const int tile = gallery.visualItemRect(gallery.item(0)).width();
    const int thumbnail = Thumbnail(gallery, 0).width();

    const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
      const QPointF at = gallery.viewport()->rect().center();
      QWheelEvent event(at, gallery.viewport()->mapToGlobal(at), QPoint(),
                        QPoint(0, 2 * QWheelEvent::DefaultDeltasPerStep), Qt::NoButton, modifiers,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(gallery.viewport(), &event);
    };
    wheel(Qt::NoModifier);
    QCOMPARE(gallery.TileScale(), 1.0);
    QSignalSpy thumbnails(&w.window, &MainWindow::ThumbnailsDone);
    wheel(Qt::ControlModifier);
    QCOMPARE(gallery.TileScale(), 1.25 * 1.25);
    QTRY_VERIFY(gallery.visualItemRect(gallery.item(0)).width() > tile * 3 / 2);
    QVERIFY(thumbnails.wait(30000));
    QVERIFY(Thumbnail(gallery, 0).width() > thumbnail * 3 / 2);
    QVERIFY(w.window.close());
  }
  Window w(dir);
  QCOMPARE(w.window.Gallery->TileScale(), 1.25 * 1.25);
}

/// Typeset (by its shortcut) builds the figures and typesets the document as `kolvane build
/// --pdf` does, blocking Build while it runs; View PDF asks for a PDF first and then opens it.
void TestMainWindow::typesetMakesTheDocumentsPdfAndViewOpensIt() {
  ScopedTempDir dir("kolvane window typeset");
  const fs::path doc = dir.path() / "doc";
  WriteTwoFigureDocument(doc);
  Window w(dir);
  w.window.show();
  w.window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w.window));
  w.window.Form->LoadMasterFile(Q(doc / "main.tex"));
  QCOMPARE(w.window.DocumentPdf(), QtPath(doc / "main.pdf"));
  w.window.Panel->ButtonView->click();
  QCOMPARE(w.dialogs.messages, QStringList{QDir::toNativeSeparators(QtPath(doc / "main.pdf")) +
                                           QStringLiteral(" is not there yet: Typeset makes it.")});

#ifdef _WIN32
  QSKIP("Debian's pdflatex behind the bridge does not find the companion package kolvane.sty");
#endif
  QSignalSpy typeset(&w.window, &MainWindow::TypesetFinished);
  QSignalSpy finished(&w.window, &MainWindow::BuildFinished);
  QTest::keyClick(&w.window, Qt::Key_T, Qt::ControlModifier);
  QTRY_VERIFY(w.window.Building());
  QCOMPARE(w.window.Panel->ButtonTypeset->text(), QStringLiteral("Stop"));
  QVERIFY(!w.window.Panel->ButtonBuild->isEnabled());
  QVERIFY(finished.wait(kBuildTimeout));
  QCOMPARE(typeset.size(), 1);
  const TypesetResult result = typeset.first().first().value<TypesetResult>();
  QVERIFY2(result.typeset, qPrintable(w.window.Form->FormLog->MemoLog->toPlainText()));
  QVERIFY(result.passes >= 1);
  QVERIFY(fs::exists(doc / "main.pdf"));
  QVERIFY(fs::exists(doc / "figs" / "a.pdf"));
  QCOMPARE(w.window.Form->LabelStatus->text(),
           QStringLiteral("main.pdf typeset (%1 pdflatex run%2); 2 of 2 figures made.")
               .arg(result.passes)
               .arg(result.passes == 1 ? "" : "s"));
  QCOMPARE(w.window.Form->CGauge1->value(), 100);
  QCOMPARE(w.window.Panel->ButtonTypeset->text(), QStringLiteral("Typeset"));
  QVERIFY(w.window.Panel->ButtonBuild->isEnabled());
  QCOMPARE(w.window.Gallery->count(), 2);

  // Once more: nothing changed, no pdflatex runs.
  w.window.Panel->ButtonTypeset->click();
  QVERIFY(finished.wait(kBuildTimeout));
  QCOMPARE(w.window.Form->LabelStatus->text(),
           QStringLiteral("main.pdf up to date; 2 of 2 figures made."));
#ifndef _WIN32
  // Now there, it goes to the desktop's opener; here there is none.
  fs::create_directory(dir.path() / "empty");
  const test::ScopedVariable path("PATH", (dir.path() / "empty").string());
  w.window.Panel->ButtonView->click();
  QTRY_COMPARE(w.dialogs.errors,
               QStringList{QStringLiteral("No PDF viewer could be started for %1.\nIs one "
                                          "installed?")
                               .arg(QDir::toNativeSeparators(QtPath(doc / "main.pdf")))});
#endif
}

/// A desktop with no program for a PDF, and an editor command naming no program: each failure
/// is shown in the window, not lost on standard error.
void TestMainWindow::aProgramThatCannotStartIsShown() {
  ScopedTempDir dir("kolvane window no viewer");
  const fs::path doc = dir.path() / "doc";
  WriteTwoFigureDocument(doc);
  Window w(dir);
  w.window.Form->LoadMasterFile(Q(doc / "main.tex"));
  QVERIFY(BuildAndWait(w.window).ok);
  const GalleryFigure figure = w.window.Gallery->Figure(0);

#ifndef _WIN32
  {
    // No xdg-open nor any other opener on PATH.
    fs::create_directory(dir.path() / "empty");
    const test::ScopedVariable path("PATH", (dir.path() / "empty").string());
    emit w.window.Gallery->OpenPdf(figure);
    QTRY_COMPARE(w.dialogs.errors.size(), 1);
  }
  QVERIFY2(
      w.dialogs.errors.first().startsWith(QStringLiteral("No PDF viewer could be started for ")),
      qPrintable(w.dialogs.errors.first()));
  w.dialogs.errors.clear();
#endif

  w.window.Panel->EditEditor->setText(QStringLiteral("kolvane-no-such-editor +%l %f"));
  emit w.window.Gallery->OpenSource(figure);
  QTRY_COMPARE_WITH_TIMEOUT(w.dialogs.errors.size(), 1, 10000);
  QVERIFY2(w.dialogs.errors.first().startsWith(
               QStringLiteral("The editor kolvane-no-such-editor could not be started: ")),
           qPrintable(w.dialogs.errors.first()));
}

/// The master file, the window's size and the options come back in the next session.
void TestMainWindow::settingsAreRemembered() {
  ScopedTempDir dir("kolvane window settings");
  const fs::path doc = dir.path() / "doc";
  WriteTwoFigureDocument(doc);
  {
    Window w(dir);
    w.window.show();
    w.window.Form->LoadMasterFile(Q(doc / "main.tex"));
    w.window.Panel->CheckForce->click();
    w.window.Panel->CheckAuto->click();
    w.window.Panel->EditEditor->setText(QStringLiteral("emacsclient -n +%l %f"));
    w.window.resize(777, 555);                // within the offscreen platform's screen
    w.window.Splitter->setSizes({100, 455});  // more room for the gallery
    QVERIFY(w.window.close());
  }
  Window w(dir);
  QVERIFY(w.window.Form->Edit1->text().isEmpty());
  w.window.LoadLastMaster();
  QCOMPARE(w.window.Form->Edit1->text(), Q(doc / "main.tex"));
  QVERIFY(w.window.Panel->CheckForce->isChecked());
  QVERIFY(w.window.Panel->CheckAuto->isChecked());
  QCOMPARE(w.window.Panel->EditEditor->text(), QStringLiteral("emacsclient -n +%l %f"));
  QCOMPARE(w.window.size(), QSize(777, 555));
  w.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w.window));
  QCOMPARE(w.window.Splitter->widget(0)->height(), 100);
  QVERIFY(w.window.Gallery->height() > 400);
}

/// A size saved on a screen twice as large (or at half the scale) is cut to the screen the
/// window opens on, its frame and title bar on the screen too.
void TestMainWindow::aSavedSizeIsFittedToTheScreen() {
  ScopedTempDir dir("kolvane window fit");
  {
    QSettings settings(Q(dir.path() / "settings.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("window/size"), QSize(5120, 2800));
  }
  Window w(dir);
  const QRect room = w.window.screen()->availableGeometry();
  QVERIFY2(w.window.width() < room.width() && w.window.height() < room.height(),
           qPrintable(QStringLiteral("%1x%2 on %3x%4")
                          .arg(w.window.width())
                          .arg(w.window.height())
                          .arg(room.width())
                          .arg(room.height())));
  QVERIFY(w.window.width() >= room.width() - 100 && w.window.height() >= room.height() - 100);
  w.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w.window));
  QVERIFY(w.window.frameGeometry().top() >= room.top());
}

}  // namespace kolvane

QTEST_MAIN(kolvane::TestMainWindow)
#include "main_window_test.moc"
