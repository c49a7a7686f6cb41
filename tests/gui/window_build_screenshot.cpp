#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "build_panel.h"
#include "figure_gallery.h"
#include "form1.h"
#include "gui_test_support.h"
#include "main_window.h"
#include "scripted_dialogs.h"
#include "test_support.h"

namespace kolvane {

namespace fs = std::filesystem;

/// Builds a copy of the example thesis in the window by clicking "Load" and "Build", waits for
/// the last thumbnail and saves a picture of the window: KOLVANE_SCREENSHOT in the build tree,
/// or the file the environment variable KOLVANE_SCREENSHOT names (scripts/screenshot-window
/// makes docs/window-build.png so under Xvfb). It prints the time from the click on "Build" to
/// the last thumbnail.
class WindowBuildScreenshot : public QObject {
  Q_OBJECT

 private slots:
  void windowAfterBuildingTheThesis() {
    test::ScopedTempDir dir("kolvane");
    const fs::path thesis = dir.path() / "thesis";
    fs::copy(KOLVANE_THESIS_DIR, thesis, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(thesis))
      if (entry.path().extension() == ".pdf") fs::remove(entry.path());
    fs::remove_all(thesis / "main.kolvane");

    test::ScriptedDialogs dialogs;
    QSettings settings(test::Q(dir.path() / "settings.ini"), QSettings::IniFormat);
    MainWindow window(dialogs, settings);
    // KOLVANE_SCREENSHOT_SIZE ("1024x700") sets the window's size for the picture.
    QSize size(1180, 760);
    if (const QStringList wh =
            QString::fromLocal8Bit(qgetenv("KOLVANE_SCREENSHOT_SIZE")).split(QLatin1Char('x'));
        wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0)
      size = QSize(wh[0].toInt(), wh[1].toInt());
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);

    dialogs.nextFileName = test::Q(thesis / "main.tex");
    QPushButton* load = window.Form->Button1;
    QTest::mouseClick(load, Qt::LeftButton, {}, load->rect().center());
    QCOMPARE(window.Form->Edit1->text(), test::Q(thesis / "main.tex"));

    QSignalSpy finished(&window, &MainWindow::BuildFinished);
    QSignalSpy thumbnails(&window, &MainWindow::ThumbnailsDone);
    QPushButton* build = window.Panel->ButtonBuild;
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(build, Qt::LeftButton, {}, build->rect().center());
    QVERIFY(finished.wait(120000));
    const qint64 built = clock.elapsed();
    QVERIFY(!thumbnails.isEmpty() || thumbnails.wait(60000));
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(dialogs.messages, QStringList());
    QCOMPARE(window.Gallery->count(), 5);
    for (int row = 0; row < window.Gallery->count(); ++row)
      QVERIFY(!window.Gallery->item(row)->data(FigureGallery::kThumbnailRole).isNull());
    qInfo("Build to the last thumbnail: %lld ms (the build %lld ms, then the thumbnails)",
          static_cast<long long>(elapsed), static_cast<long long>(built));

    QTest::qWait(300);  // the last tiles painted
    const QByteArray named = qgetenv("KOLVANE_SCREENSHOT");
    const QString file =
        named.isEmpty() ? QStringLiteral(KOLVANE_SCREENSHOT) : QString::fromLocal8Bit(named);
    // Where there is a real screen, the picture is what it shows; offscreen, what Qt paints.
    QPixmap picture = QGuiApplication::platformName() == QLatin1String("offscreen")
                          ? window.grab()
                          : window.screen()->grabWindow(window.winId());
    QVERIFY(!picture.isNull());
    QVERIFY(picture.save(file));
    qInfo("window picture: %s", qPrintable(file));
  }
};

}  // namespace kolvane

QTEST_MAIN(kolvane::WindowBuildScreenshot)
#include "window_build_screenshot.moc"
