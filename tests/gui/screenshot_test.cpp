#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "form1.h"
#include "gui_test_support.h"
#include "scripted_dialogs.h"
#include "test_support.h"

namespace kolvane {

namespace fs = std::filesystem;

/// Saves a picture of the window after loading the example paper and pressing Generate, to
/// look at by eye: KOLVANE_SCREENSHOT in the build tree.
class ScreenshotTest : public QObject {
  Q_OBJECT

 private slots:
  void windowAfterGenerate() {
    // A copy, so that the working directory is not written into the source tree.
    test::ScopedTempDir dir("kolvane screenshot");
    const fs::path paper = dir.path() / "paper";
    if (fs::exists(KOLVANE_EXAMPLE_DIR)) {
      fs::copy(KOLVANE_EXAMPLE_DIR, paper, fs::copy_options::recursive);
      fs::remove_all(paper / "gen");
    } else {
      fs::create_directory(paper);
      test::WriteFile(paper / "paper.tex",
                      "\\documentclass{article}\n\\usepackage{graphicx,psfrag}\n"
                      "\\begin{document}\n\\psfrag{x}{$x$}\n\\includegraphics{fig1}\n"
                      "\\end{document}\n");
    }
    test::ScriptedDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    QVERIFY(test::Drop(form, paper / "paper.tex"));
    form.findChild<QPushButton*>(QStringLiteral("Generate"))->click();
    QCOMPARE(dialogs.messages, QStringList());
    QCOMPARE(dialogs.errors, QStringList());
    QVERIFY(fs::exists(paper / "gen" / "figures.tex"));
    QVERIFY(!form.findChild<QPlainTextEdit*>(QStringLiteral("MemoGraph"))->toPlainText().isEmpty());

    const QImage picture = form.grab().toImage();
    QCOMPARE(picture.size(), form.size());
    QVERIFY(picture.save(QStringLiteral(KOLVANE_SCREENSHOT)));
    qInfo("window picture: %s (layout scale %.2f)", KOLVANE_SCREENSHOT, form.LayoutScale());
  }
};

}  // namespace kolvane

QTEST_MAIN(kolvane::ScreenshotTest)
#include "screenshot_test.moc"
