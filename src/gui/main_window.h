#pragma once

#include <QMap>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QWidget>

class QSplitter;
#include <memory>
#include <vector>

#include "build_process.h"
#include "docbuild/build.h"
#include "figure_gallery.h"
#include "platform/process_runner.h"

namespace kolvane {

class BuildPanel;
class BuildProcess;
class BusyScope;
class Dialogs;
class FigureViewer;
class InputWatcher;
class TForm1;
class ThumbnailRenderer;

/// The program's window: `TForm1` with every control at its designed place, and beside and
/// under it the space for `kolvane build`: the build panel and the gallery of every figure,
/// which takes what room the window has.
///
/// "Build" runs the core's build of the loaded master file on a worker thread; the status line
/// and the gauge of `TForm1` follow its stages, its messages go to the log, the other buttons
/// are blocked until it ends, and a second press or closing the window stops it (asking
/// first). With "Auto" every file the last build read is watched, and a change builds again.
///
/// The last master file, the window's size and the options are kept in `settings`.
class MainWindow final : public QWidget {
  Q_OBJECT

 public:
  /// `dialogs`, `settings` and `runner` (which starts every program) must outlive the window.
  MainWindow(Dialogs& dialogs, QSettings& settings, ProcessRunner& runner = SystemRunner(),
             QWidget* parent = nullptr);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  /// "Build": starts a build of the loaded master file, or, while one runs, asks whether to
  /// stop it.
  void BuildClick();
  /// "Typeset": as "Build", with the document typeset after, as `kolvane build --pdf` does.
  void TypesetClick();
  /// "View PDF": opens the document's PDF in the desktop's viewer.
  void ViewClick();

  /// The document's PDF, as pdflatex names it: beside the master file, of its base name.
  QString DocumentPdf() const;

  /// Loads the master file of the last session, when it is still there.
  void LoadLastMaster();

  bool Building() const;
  /// The figures shown whose thumbnail has not arrived yet.
  int ThumbnailsPending() const { return pending_; }

  TForm1* Form;
  BuildPanel* Panel;
  FigureGallery* Gallery;
  FigureViewer* Viewer;
  QSplitter* Splitter;  // between the controls and the gallery

 signals:
  /// A build has ended and the gallery shows its figures.
  void BuildFinished(const kolvane::BuildResult& result);
  /// A typeset run has ended; BuildFinished follows.
  void TypesetFinished(const kolvane::TypesetResult& result);
  /// A program for a PDF or a source could not be started; the window shows it.
  void OpenFailed(const QString& message);
  /// Every thumbnail asked for after a build or a run has arrived.
  void ThumbnailsDone();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void RunClick(bool typeset);
  void StartBuild(bool typeset = false);
  /// Opens `file` with the desktop's program for it; a failure is shown.
  void OpenWithDesktop(const QString& file, const QString& what);
  void BuildProgress(BuildStage stage, int done, int total);
  void BuildMessageArrived(const BuildMessage& message);
  void BuildEnded(const BuildResult& result);
  void ConversionEnded();
  void MasterLoaded(const QString& fileName);
  void AutoToggled(bool on);
  void InputsChanged();
  /// Shows `figures` and asks for the thumbnail of each one that has a PDF to show.
  void ShowFigures(const std::vector<GalleryFigure>& figures);
  void ThumbnailArrived(const QString& key, const QImage& image, const QString& error);
  void OpenLarge(const GalleryFigure& figure);
  void OpenPdf(const GalleryFigure& figure);
  void OpenSource(const GalleryFigure& figure);
  void SaveSettings();

  Dialogs& dialogs_;
  QSettings& settings_;
  QString master_;  // the loaded master file, absolute
  BuildProcess* build_;
  ThumbnailRenderer* renderer_;
  InputWatcher* watcher_;
  std::unique_ptr<BusyScope> blocked_;
  /// The LaTeX errors of the running build, by the graphic of the figure they concern.
  QMap<QString, QStringList> latexErrors_;
  bool buildAgain_ = false;  // a watched file changed while the window was busy
  bool splitterRestored_ = false;
  quint64 builds_ = 0;        // counts the builds started
  bool typesetting_ = false;  // the running build typesets the document after
  TypesetResult typeset_;     // what the last typeset run did
  int pending_ = 0;
  quint64 generation_ = 0;  // counts the galleries shown; a thumbnail's key carries its own
};

}  // namespace kolvane
