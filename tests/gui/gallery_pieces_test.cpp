#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "build_view.h"
#include "counting_runner.h"
#include "editor_command.h"
#include "gui_test_support.h"
#include "input_watcher.h"
#include "test_support.h"
#include "thumbnail_renderer.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;
using test::Q;

/// A one-page PDF of 200 by 100 points drawn by Ghostscript; `tag` makes its bytes differ.
/// False when Ghostscript failed.
bool WritePdf(const fs::path& pdf, const std::string& tag) {
  return test::GhostscriptPdf(pdf,
                              "%!PS\n<</PageSize [200 100]>> setpagedevice\n"
                              "/Helvetica findfont 20 scalefont setfont 10 40 moveto (" +
                                  tag + ") show 4 4 192 92 rectstroke showpage\n");
}

struct Answer {
  QString key;
  QImage image;
  QString error;
};

/// Asks `renderer` for `requests` and waits for as many answers.
std::vector<Answer> Render(ThumbnailRenderer& renderer, std::vector<ThumbnailRequest> requests) {
  std::vector<Answer> answers;
  const size_t wanted = requests.size();
  auto connection =
      QObject::connect(&renderer, &ThumbnailRenderer::Rendered,
                       [&](const QString& key, const QImage& image, const QString& error) {
                         answers.push_back({key, image, error});
                       });
  renderer.Request(std::move(requests));
  if (!QTest::qWaitFor([&] { return answers.size() >= wanted; }, 30000)) return answers;
  QObject::disconnect(connection);
  return answers;
}

}  // namespace

class TestGalleryPieces : public QObject {
  Q_OBJECT

 private slots:
  void editorCommand_data();
  void editorCommand();
  void reportsAsTiles();
  void aFailedTilePointsOnlyToWhatIsThere();
  void thumbnailsAreKeptByTheBytesAndFitTheirBox();
  void aPageWhoseBoxIsOffTheOriginIsDrawn();
  void aPdfThatCannotBeDrawnSaysWhy();
  void watcherSaysOnceAfterAnEditorsSave();
};

void TestGalleryPieces::editorCommand_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<QStringList>("arguments");
  const QString file = QStringLiteral("/doc/my thesis/ch 1.tex");
  QTest::newRow("file and line") << "emacsclient -n +%l %f"
                                 << QStringList{"emacsclient", "-n", "+12", file};
  QTest::newRow("both in one word") << "code -g %f:%l" << QStringList{"code", "-g", file + ":12"};
  QTest::newRow("no file: it comes last") << "gedit" << QStringList{"gedit", file};
  QTest::newRow("quoted program with a blank")
      << "\"/opt/my editor/bin/ed\" --line=%l %f"
      << QStringList{"/opt/my editor/bin/ed", "--line=12", file};
  QTest::newRow("%% and an unknown %x stay literal")
      << "ed 100%% %x %f" << QStringList{"ed", "100%", "%x", file};
  QTest::newRow("empty: the desktop's handler") << "  " << QStringList();
}

/// The file is one argument whatever it holds, and no shell reads the command.
void TestGalleryPieces::editorCommand() {
  QFETCH(QString, command);
  QFETCH(QStringList, arguments);
  QCOMPARE(EditorArguments(command, QStringLiteral("/doc/my thesis/ch 1.tex"), 12), arguments);
}

/// A figure's names as its tile shows them and the files its menu opens, whatever form latex
/// gave them in.
void TestGalleryPieces::reportsAsTiles() {
  // Absolute names as the host writes them: on Windows with a drive.
  const auto host = [](const char* path) {
#ifdef _WIN32
    if (path[0] == '/') return std::string("C:") + path;
#endif
    return std::string(path);
  };
  const QDir doc(Q(host("/doc/my thesis")));
  const struct {
    const char* name;
    const char* sourceFile;
    int line;
    const char *pdf, *source, *sourcePath, *pdfPath;
  } cases[] = {
      {"in a chapter", "chap/one.tex", 3, "figs/b.pdf", "chap/one.tex:3",
       "/doc/my thesis/chap/one.tex", "/doc/my thesis/figs/b.pdf"},
      {"through ./ and ..", "./chap/../main.tex", 14, "./b.pdf", "main.tex:14",
       "/doc/my thesis/main.tex", "/doc/my thesis/b.pdf"},
      {"outside the document", "/usr/share/texmf/x.tex", 2, "/elsewhere/c.pdf",
       "/usr/share/texmf/x.tex:2", "/usr/share/texmf/x.tex", "/elsewhere/c.pdf"},
      {"absolute inside", "/doc/my thesis/chap/two.tex", 5, "b.pdf", "chap/two.tex:5",
       "/doc/my thesis/chap/two.tex", "/doc/my thesis/b.pdf"},
      {"no source known", "", 0, "a.pdf", "", "", "/doc/my thesis/a.pdf"},
  };
  for (const auto& c : cases) {
    FigureReport report;
    report.sourceFile = host(c.sourceFile);
    report.line = c.line;
    report.graphic = "figs/b.eps";
    report.pdf = host(c.pdf);
    report.outcome = FigureOutcome::kKept;
    report.messages = {"kept b.pdf", "second line"};
    const GalleryFigure figure = GalleryFigureOf(report, doc);
    QVERIFY2(figure.source == Q(host(c.source)), c.name);
    QVERIFY2(figure.sourcePath == Q(host(c.sourcePath)), c.name);
    QVERIFY2(figure.pdf == Q(host(c.pdfPath)), c.name);
    // The tile names the PDF as the source: relative inside the document, whole outside.
    const QString inside = QStringLiteral("/doc/my thesis/");
    const QString pdfPath = QString::fromLatin1(c.pdfPath);
    QVERIFY2(figure.pdfName ==
                 (pdfPath.startsWith(inside) ? pdfPath.mid(inside.size()) : Q(host(c.pdfPath))),
             c.name);
    QCOMPARE(figure.state, FigureState::kKept);
    QCOMPARE(figure.error, QStringLiteral("kept b.pdf\nsecond line"));
  }
}

/// A failed tile says "(see above)" only below the LaTeX error it refers to.
void TestGalleryPieces::aFailedTilePointsOnlyToWhatIsThere() {
  const QString reported = QStringLiteral("a LaTeX error in this figure (see above)");
  QCOMPARE(
      FailedFigureError({QStringLiteral("main.tex:14: Undefined control sequence.")}, reported),
      QStringLiteral("main.tex:14: Undefined control sequence.\n") + reported);
  QCOMPARE(FailedFigureError({}, reported),
           QStringLiteral("a LaTeX error in this figure (see Log)"));
  QCOMPARE(FailedFigureError({QStringLiteral("x")}, QString()), QStringLiteral("x"));
}

/// The same bytes under another name are answered from memory; new bytes are drawn; each
/// picture has the page's shape inside the box asked for.
void TestGalleryPieces::thumbnailsAreKeptByTheBytesAndFitTheirBox() {
  // The names of the PDFs take no part: Ghostscript reads a copy.
  test::ScopedTempDir dir("kolvane thumbnails %d");
  QVERIFY(WritePdf(dir.path() / "a.pdf", "first"));
  fs::copy_file(dir.path() / "a.pdf", dir.path() / "copy of a.pdf");
  QVERIFY(WritePdf(dir.path() / "b.pdf", "second"));
  test::CountingRunner runner;
  ThumbnailRenderer renderer(runner);
  const QSize box(300, 300);

  std::vector<Answer> answers = Render(renderer, {{"a", Q(dir.path() / "a.pdf"), box}});
  QCOMPARE(answers.size(), size_t{1});
  QCOMPARE(answers[0].error, QString());
  QCOMPARE(answers[0].image.size(), QSize(300, 150));
  QCOMPARE(runner.Drawings(), 1);

  answers = Render(renderer, {{"copy", Q(dir.path() / "copy of a.pdf"), box},
                              {"b", Q(dir.path() / "b.pdf"), box},
                              {"b again", Q(dir.path() / "b.pdf"), box}});
  QCOMPARE(answers.size(), size_t{3});
  QCOMPARE(answers[0].key, QStringLiteral("copy"));
  QVERIFY(answers[0].image == Render(renderer, {{"a", Q(dir.path() / "a.pdf"), box}})[0].image);
  QVERIFY(!answers[1].image.isNull());
  QVERIFY(answers[1].image != answers[0].image);
  QVERIFY(answers[2].image == answers[1].image);
  QCOMPARE(runner.Drawings(), 2);

  // Another size is another picture.
  answers = Render(renderer, {{"small", Q(dir.path() / "b.pdf"), QSize(100, 100)}});
  QCOMPARE(answers[0].image.size(), QSize(100, 50));
  QCOMPARE(runner.Drawings(), 3);
  // Nothing of the drawing stays beside the PDFs.
  QCOMPARE(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 7);
}

/// kolvane's own PDFs keep the graphic's coordinates: the page's box lies far from the origin,
/// and the picture is of that box.
void TestGalleryPieces::aPageWhoseBoxIsOffTheOriginIsDrawn() {
  test::ScopedTempDir dir("kolvane thumbnails");
  const std::string content = "0 0 0 rg 2000 2000 100 100 re f\n";
  test::WriteFile(dir.path() / "off.pdf",
                  "%PDF-1.4\n1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n"
                  "2 0 obj\n<</Type/Pages/Kids[3 0 R]/Count 1>>\nendobj\n"
                  "3 0 obj\n<</Type/Page/Parent 2 0 R/MediaBox[2000 2000 2200 2100]"
                  "/Contents 4 0 R>>\nendobj\n"
                  "4 0 obj\n<</Length " +
                      std::to_string(content.size()) + ">>\nstream\n" + content +
                      "endstream\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n");
  test::CountingRunner runner;
  ThumbnailRenderer renderer(runner);
  const std::vector<Answer> answers =
      Render(renderer, {{"off", Q(dir.path() / "off.pdf"), QSize(300, 300)}});
  QCOMPARE(answers.size(), size_t{1});
  QCOMPARE(answers[0].error, QString());
  const QImage& image = answers[0].image;
  QCOMPARE(image.size(), QSize(300, 150));
  // The left half is the black square, the right half the white page.
  QCOMPARE(qGray(image.pixel(75, 75)), 0);
  QCOMPARE(qGray(image.pixel(225, 75)), 255);
}

void TestGalleryPieces::aPdfThatCannotBeDrawnSaysWhy() {
  test::ScopedTempDir dir("kolvane thumbnails");
  test::WriteFile(dir.path() / "broken.pdf", "%PDF-1.4\nnot a PDF at all\n");
  test::CountingRunner runner;
  ThumbnailRenderer renderer(runner);
  const std::vector<Answer> answers =
      Render(renderer, {{"broken", Q(dir.path() / "broken.pdf"), QSize(100, 100)},
                        {"gone", Q(dir.path() / "gone.pdf"), QSize(100, 100)}});
  QCOMPARE(answers.size(), size_t{2});
  QVERIFY(answers[0].image.isNull());
  QVERIFY2(answers[0].error.startsWith(QStringLiteral("Ghostscript could not draw it")),
           qPrintable(answers[0].error));
  QVERIFY(answers[1].image.isNull());
  QVERIFY2(answers[1].error.contains(QStringLiteral("gone.pdf")), qPrintable(answers[1].error));
}

/// An editor's save writes a new file and renames it over the old one, in steps: one Changed
/// after the last, and the file is still watched under its name afterwards.
void TestGalleryPieces::watcherSaysOnceAfterAnEditorsSave() {
  test::ScopedTempDir dir("kolvane watch");
  const fs::path tex = dir.path() / "main.tex";
  const fs::path eps = dir.path() / "a.eps";
  test::WriteFile(tex, "one\n");
  test::WriteFile(eps, "%!PS\n");
  InputWatcher watcher;
  watcher.SetQuietTime(200);
  watcher.Watch({Q(tex), Q(eps), Q(dir.path() / "later.eps")});
  QSignalSpy changed(&watcher, &InputWatcher::Changed);

  const auto save = [&](const fs::path& file, const std::string& text) {
    test::WriteFile(file.string() + ".new", text);
    fs::rename(file.string() + ".new", file);
  };
  save(tex, "two\n");
  test::WriteFile(eps, "%!PS\n% edited\n");
  QVERIFY(changed.wait(5000));
  QVERIFY(!changed.wait(400));  // and no second time
  QCOMPARE(changed.size(), 1);

  save(tex, "three\n");
  QVERIFY(changed.wait(5000));
  QCOMPARE(changed.size(), 2);

  // A file the list names that was not there counts once it appears.
  test::WriteFile(dir.path() / "later.eps", "%!PS\n");
  QVERIFY(changed.wait(5000));
  QCOMPARE(changed.size(), 3);

  watcher.Clear();
  save(tex, "four\n");
  QVERIFY(!changed.wait(500));
}

}  // namespace kolvane

QTEST_MAIN(kolvane::TestGalleryPieces)
#include "gallery_pieces_test.moc"
