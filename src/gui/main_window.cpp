#include "main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <thread>

#include "build_panel.h"
#include "build_process.h"
#include "build_view.h"
#include "busy_scope.h"
#include "dialogs.h"
#include "docbuild/last_build.h"
#include "editor_command.h"
#include "figure_viewer.h"
#include "form1.h"
#include "form_log.h"
#include "input_watcher.h"
#include "qt_strings.h"
#include "start_file.h"
#include "thumbnail_renderer.h"

namespace kolvane {
namespace {

constexpr const char* kNoMasterMessage = "No LaTeX file loaded!";
const QString kStopQuestion = QStringLiteral("The build is still running.\nStop it?");
const QString kCloseQuestion =
    QStringLiteral("The build is still running.\nStop it and close the window?");
// Marks a request made for the viewer. Gallery keys begin with a number instead, so
// ThumbnailArrived can tell the two apart.
const QString kLargePrefix = QStringLiteral("large:");

const QString kSizeKey = QStringLiteral("window/size");
const QString kSplitterKey = QStringLiteral("window/splitter");
const QString kTileScaleKey = QStringLiteral("gallery/scale");
const QString kMasterKey = QStringLiteral("master/last");
const QString kForceKey = QStringLiteral("build/force");
const QString kAutoKey = QStringLiteral("build/auto");
const QString kEditorKey = QStringLiteral("editor/command");

constexpr QSize kGalleryRoom{260, 330};  // beside and under the designed window at first
constexpr int kBusyRetryMilliseconds = 500;
constexpr int kRedrawMilliseconds = 300;

/// `wanted` as far as it fits `room`, the screen's free area, with the window's frame (not
/// known before the window is shown) allowed for; never below `minimum`.
QSize FittedSize(QSize wanted, QRect room, QSize minimum, int titleBar) {
  const QSize frame(16, titleBar + 16);
  return wanted.boundedTo(room.size() - frame).expandedTo(minimum);
}

}  // namespace

MainWindow::MainWindow(Dialogs& dialogs, QSettings& settings, ProcessRunner& runner,
                       QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), settings_(settings) {
  setObjectName(QStringLiteral("MainWindow"));
  Form = new TForm1(dialogs, runner, this);
  setWindowTitle(Form->windowTitle());
  setFont(Form->font());
  setPalette(Form->palette());
  // The designed window keeps its size and every control its place; the room the window has
  // beyond it goes to the gallery.
  Form->setFixedSize(Form->size());
  Panel = new BuildPanel(this);
  Gallery = new FigureGallery(this);
  Gallery->setObjectName(QStringLiteral("Gallery"));
  Viewer = new FigureViewer(this);
  build_ = new BuildProcess(runner, this);
  renderer_ = new ThumbnailRenderer(runner, this);
  watcher_ = new InputWatcher(this);

  // The controls above, the gallery below, the splitter between them: dragged up it gives the
  // gallery the room, the controls scrolled, never cut.
  auto* controls = new QWidget;
  auto* layout = new QGridLayout(controls);
  layout->setContentsMargins(0, 0, 8, 0);
  layout->setHorizontalSpacing(8);
  layout->setVerticalSpacing(0);
  layout->addWidget(Form, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(Panel, 0, 1, Qt::AlignTop);
  layout->setColumnStretch(2, 1);
  Panel->setContentsMargins(0, 8, 0, 0);
  layout->setColumnMinimumWidth(1, kGalleryRoom.width() - 16);
  // The gallery lines up with the designed controls' left edge.
  auto* galleryRoom = new QWidget;
  auto* galleryLayout = new QVBoxLayout(galleryRoom);
  galleryLayout->setContentsMargins(8, 0, 8, 8);
  galleryLayout->addWidget(Gallery);
  Splitter = new QSplitter(Qt::Vertical, this);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  auto* controlsRoom = new QScrollArea;
  controlsRoom->setObjectName(QStringLiteral("ControlsRoom"));
  controlsRoom->setFrameShape(QFrame::NoFrame);
  controlsRoom->setWidgetResizable(true);
  controlsRoom->setWidget(controls);
  controlsRoom->setMinimumHeight(0);
  Splitter->addWidget(controlsRoom);
  Splitter->addWidget(galleryRoom);
  Splitter->setStretchFactor(0, 0);
  Splitter->setStretchFactor(1, 1);
  Splitter->setCollapsible(0, true);
  // At first the controls have all the height they need.
  Splitter->setSizes({controls->sizeHint().height(), 1});
  Splitter->setCollapsible(1, false);
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  whole->addWidget(Splitter);

  Panel->CheckForce->setChecked(settings_.value(kForceKey, false).toBool());
  Panel->CheckAuto->setChecked(settings_.value(kAutoKey, false).toBool());
  Panel->EditEditor->setText(settings_.value(kEditorKey).toString());
  // A size saved on a larger screen, or at a smaller scale, is cut to this one.
  const QSize saved = settings_.value(kSizeKey, Form->size() + kGalleryRoom).toSize();
  resize(screen() == nullptr ? saved
                             : FittedSize(saved, screen()->availableGeometry(), minimumSizeHint(),
                                          style()->pixelMetric(QStyle::PM_TitleBarHeight)));
  // Load opens by its shortcut as Build and Typeset do, and the Tab key reaches them, then
  // the gallery, first; its caption stays as designed.
  Form->Button1->setShortcut(QKeySequence::Open);
  Form->Button1->setToolTip(
      QStringLiteral("Load a LaTeX master file (%1)")
          .arg(QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText)));
  QWidget::setTabOrder(Form->Button1, Panel->ButtonBuild);
  QWidget::setTabOrder(Panel->ButtonBuild, Panel->ButtonTypeset);
  QWidget::setTabOrder(Panel->ButtonTypeset, Panel->ButtonView);
  QWidget::setTabOrder(Panel->ButtonView, Gallery);
  setAcceptDrops(true);

  connect(Panel->ButtonBuild, &QPushButton::clicked, this, &MainWindow::BuildClick);
  connect(Panel->CheckAuto, &QCheckBox::toggled, this, &MainWindow::AutoToggled);
  connect(Panel->CheckForce, &QCheckBox::toggled, this,
          [this](bool on) { settings_.setValue(kForceKey, on); });
  connect(Panel->EditEditor, &QLineEdit::editingFinished, this,
          [this] { settings_.setValue(kEditorKey, Panel->EditEditor->text()); });
  connect(build_, &BuildProcess::Progress, this, &MainWindow::BuildProgress);
  connect(build_, &BuildProcess::Message, this, &MainWindow::BuildMessageArrived);
  connect(build_, &BuildProcess::Typeset, this, [this](const TypesetResult& result) {
    typeset_ = result;
    emit TypesetFinished(result);
  });
  connect(build_, &BuildProcess::Finished, this, &MainWindow::BuildEnded);
  connect(Panel->ButtonTypeset, &QPushButton::clicked, this, &MainWindow::TypesetClick);
  connect(Panel->ButtonView, &QPushButton::clicked, this, &MainWindow::ViewClick);
  // Shown once the event that failed has ended: a failure may be told from another thread.
  connect(
      this, &MainWindow::OpenFailed, this,
      [this](const QString& message) { dialogs_.ShowError(this, message); }, Qt::QueuedConnection);
  connect(renderer_, &ThumbnailRenderer::Rendered, this, &MainWindow::ThumbnailArrived);
  connect(watcher_, &InputWatcher::Changed, this, &MainWindow::InputsChanged);
  connect(Form, &TForm1::MasterFileLoaded, this, &MainWindow::MasterLoaded);
  connect(Form, &TForm1::ConversionStarted, this, [this] {
    Panel->ButtonBuild->setEnabled(false);
    Panel->ButtonTypeset->setEnabled(false);
  });
  connect(Form, &TForm1::ConversionFinished, this, &MainWindow::ConversionEnded);
  connect(Gallery, &FigureGallery::OpenLarge, this, &MainWindow::OpenLarge);
  connect(Gallery, &FigureGallery::OpenPdf, this, &MainWindow::OpenPdf);
  connect(Gallery, &FigureGallery::OpenSource, this, &MainWindow::OpenSource);
  Gallery->SetTileScale(settings_.value(kTileScaleKey, 1.0).toDouble());
  // Thumbnails drawn again for the new size, once the wheel has stopped for a moment.
  auto* redraw = new QTimer(this);
  redraw->setSingleShot(true);
  redraw->setInterval(kRedrawMilliseconds);
  connect(redraw, &QTimer::timeout, this, [this] {
    if (!Building()) ShowFigures(std::vector<GalleryFigure>(Gallery->Figures()));
  });
  connect(Gallery, &FigureGallery::TileScaleChanged, this, [this, redraw](double scale) {
    settings_.setValue(kTileScaleKey, scale);
    redraw->start();
  });
}

MainWindow::~MainWindow() {
  // Form and build_ are child objects, which the base class deletes after this body, so both still
  // exist while the build is stopped and the form's block released.
  build_->Stop();
  blocked_.reset();
}

bool MainWindow::Building() const { return build_->IsRunning(); }

void MainWindow::LoadLastMaster() {
  const QString last = settings_.value(kMasterKey).toString();
  if (!last.isEmpty() && QFileInfo(last).isFile()) LoadStartFile(*Form, last);
}

void MainWindow::BuildClick() { RunClick(false); }

void MainWindow::TypesetClick() { RunClick(true); }

void MainWindow::RunClick(bool typeset) {
  if (Building()) {
    const quint64 asked = builds_;
    // The question waits in an event loop of its own, in which the build may end and another
    // start: an answer concerns only the build it was asked about, while it still runs.
    if (dialogs_.Ask(this, kStopQuestion) && Building() && builds_ == asked) {
      buildAgain_ = false;
      watcher_->Forget();
      build_->Cancel();
      Form->LabelStatus->setText(QStringLiteral("Stopping the build..."));
    }
    return;
  }
  if (Form->Busy()) return;
  if (master_.isEmpty()) {
    dialogs_.ShowMessage(this, QString::fromLatin1(kNoMasterMessage));
    return;
  }
  StartBuild(typeset);
}

QString MainWindow::DocumentPdf() const {
  if (master_.isEmpty()) return {};
  const QFileInfo master(master_);
  return master.dir().filePath(master.completeBaseName() + QStringLiteral(".pdf"));
}

void MainWindow::ViewClick() {
  const QString pdf = DocumentPdf();
  if (pdf.isEmpty()) {
    dialogs_.ShowMessage(this, QString::fromLatin1(kNoMasterMessage));
    return;
  }
  if (!QFileInfo(pdf).isFile()) {
    dialogs_.ShowMessage(this, QStringLiteral("%1 is not there yet: Typeset makes it.")
                                   .arg(QDir::toNativeSeparators(pdf)));
    return;
  }
  OpenWithDesktop(pdf, QStringLiteral("PDF viewer"));
}

void MainWindow::OpenWithDesktop(const QString& file, const QString& what) {
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(file))) return;
  emit OpenFailed(QStringLiteral("No %1 could be started for %2.\nIs one installed?")
                      .arg(what, QDir::toNativeSeparators(file)));
}

void MainWindow::StartBuild(bool typeset) {
  ++builds_;
  buildAgain_ = false;
  typesetting_ = typeset;
  blocked_ = Form->Block();
  Panel->SetRunning(typeset ? BuildPanel::Running::kTypeset : BuildPanel::Running::kBuild);
  Form->FormLog->Clear();
  latexErrors_.clear();
  Form->CGauge1->setValue(0);
  Form->LabelStatus->setText(BuildStatus(BuildStage::kLatex, 0, 0));
  BuildOptions options;
  options.master = ToLocal8Bit(master_);
  options.force = Panel->CheckForce->isChecked();
  build_->Start(std::move(options), typeset);
}

void MainWindow::BuildProgress(BuildStage stage, int done, int total) {
  Form->LabelStatus->setText(BuildStatus(stage, done, total));
  Form->CGauge1->setValue(BuildPercent(stage, done, total));
}

void MainWindow::BuildMessageArrived(const BuildMessage& message) {
  const QString text = FromLocal8Bit(message.text);
  const bool latex = message.kind == BuildMessage::Kind::kLatexError;
  Form->FormLog->AppendLine(text, latex);
  // Its figure shows it where its thumbnail would be.
  if (latex && !message.figure.empty()) latexErrors_[FromLocal8Bit(message.figure)].append(text);
}

void MainWindow::BuildEnded(const BuildResult& result) {
  blocked_.reset();
  Panel->SetRunning(BuildPanel::Running::kNothing);
  if (!result.cancelled) {
    const QDir dir = QFileInfo(master_).absoluteDir();
    std::vector<GalleryFigure> figures;
    for (const FigureReport& report : result.figures) {
      GalleryFigure figure = GalleryFigureOf(report, dir);
      if (figure.state == FigureState::kFailed)
        figure.error = FailedFigureError(latexErrors_.value(figure.graphic), figure.error);
      figures.push_back(figure);
    }
    ShowFigures(figures);
    // The build has come to its end, made or failed; the status line says which.
    Form->CGauge1->setValue(100);
    if (!result.ok && result.figures.empty()) Form->ButtonLogClick();
  } else {
    // What changed during a stopped build is for the user's next build, not one of its own.
    buildAgain_ = false;
    Form->CGauge1->setValue(0);
  }
  Form->LabelStatus->setText(typesetting_
                                 ? TypesetOutcome(typeset_, QFileInfo(DocumentPdf()).fileName())
                                 : BuildOutcome(result));
  // Watched anew, also after a stop: a change seen before it ended is forgotten with the old
  // watch, so that stopping never starts a build.
  if (Panel->CheckAuto->isChecked()) AutoToggled(true);
  emit BuildFinished(result);
  if (pending_ == 0) emit ThumbnailsDone();
  if (buildAgain_) QTimer::singleShot(0, this, &MainWindow::InputsChanged);
}

void MainWindow::ConversionEnded() {
  Panel->ButtonBuild->setEnabled(true);
  Panel->ButtonTypeset->setEnabled(true);
  std::vector<GalleryFigure> figures;
  for (const TForm1::RunFigure& run : Form->LastRunFigures()) {
    GalleryFigure figure;
    figure.graphic = FromLocal8Bit(run.name);
    figure.pdf = QDir::cleanPath(FromLocal8Bit(run.pdf));
    figure.state = run.made ? FigureState::kMade : FigureState::kFailed;
    if (!run.made) figure.error = QStringLiteral("not made by \"Run!\": see Log");
    figures.push_back(figure);
  }
  ShowFigures(figures);
  if (pending_ == 0) emit ThumbnailsDone();
  if (buildAgain_) QTimer::singleShot(0, this, &MainWindow::InputsChanged);
}

void MainWindow::MasterLoaded(const QString& fileName) {
  master_ = QFileInfo(fileName).absoluteFilePath();
  settings_.setValue(kMasterKey, master_);
  Form->CGauge1->setValue(0);
  ShowFigures({});
  if (Panel->CheckAuto->isChecked()) AutoToggled(true);
}

// Serves the check box and also, called with true, renews the watches after a load or a build.
// Without a master file the choice is still saved, and MasterLoaded acts on it later.
void MainWindow::AutoToggled(bool on) {
  settings_.setValue(kAutoKey, on);
  if (!on || master_.isEmpty()) {
    watcher_->Clear();
    buildAgain_ = false;
    return;
  }
  QStringList files;
  for (const std::string& file : LastBuildInputs(ToLocal8Bit(master_)))
    files.append(FromLocal8Bit(file));
  watcher_->Watch(files);
}

void MainWindow::InputsChanged() {
  // Checked on every call, because one delayed by a timer may come after "Auto" was switched off.
  if (!Panel->CheckAuto->isChecked() || master_.isEmpty()) return;
  // After a build or a run the window builds again by itself; Generate says nothing when it
  // ends, so the window looks again shortly.
  if (Building() || Form->Converting()) {
    buildAgain_ = true;
    return;
  }
  if (Form->Busy()) {
    QTimer::singleShot(kBusyRetryMilliseconds, this, &MainWindow::InputsChanged);
    return;
  }
  StartBuild();
}

void MainWindow::ShowFigures(const std::vector<GalleryFigure>& figures) {
  Gallery->ShowFigures(figures);
  // The number goes in front of each key: in the third gallery "/d/a.pdf" is asked for as
  // "3:/d/a.pdf".
  ++generation_;
  std::vector<ThumbnailRequest> requests;
  const QString prefix = QString::number(generation_) + QLatin1Char(':');
  for (const GalleryFigure& figure : figures)
    if (figure.state != FigureState::kFailed && QFileInfo(figure.pdf).isFile())
      requests.push_back({prefix + figure.pdf, figure.pdf, Gallery->ThumbnailPixels()});
  // Counted before the list is moved into the request, after which its size can no longer be
  // relied on.
  pending_ = static_cast<int>(requests.size());
  renderer_->Request(std::move(requests));
}

void MainWindow::ThumbnailArrived(const QString& key, const QImage& image, const QString& error) {
  if (key.startsWith(kLargePrefix)) {
    // The viewer's title is compared with the path in the key, so a picture that arrives after the
    // user has opened another figure is dropped.
    if (Viewer->windowTitle() == key.mid(kLargePrefix.size())) Viewer->SetPicture(image, error);
    return;
  }
  // Only the first colon separates, so a path with a colon of its own stays whole: "3:C:/d/a.pdf"
  // gives "C:/d/a.pdf".
  const qsizetype colon = key.indexOf(QLatin1Char(':'));
  Gallery->SetThumbnail(key.mid(colon + 1), image, error);
  // Answers to the requests of an earlier gallery still show, but no longer count.
  if (key.left(colon).toULongLong() != generation_ || pending_ == 0) return;
  // Reaches zero once for each gallery, so the signal is sent once, with the last thumbnail.
  if (--pending_ == 0) emit ThumbnailsDone();
}

void MainWindow::OpenLarge(const GalleryFigure& figure) {
  Viewer->ShowFigure(figure.pdf);
  if (figure.state == FigureState::kFailed || !QFileInfo(figure.pdf).isFile()) {
    // There is nothing to render, so the viewer gets an empty picture and the figure's error at
    // once.
    Viewer->SetPicture({}, figure.error);
    return;
  }
  renderer_->Request({{kLargePrefix + figure.pdf, figure.pdf, Viewer->PicturePixels()}});
}

void MainWindow::OpenPdf(const GalleryFigure& figure) {
  OpenWithDesktop(figure.pdf, QStringLiteral("PDF viewer"));
}

void MainWindow::OpenSource(const GalleryFigure& figure) {
  if (figure.sourcePath.isEmpty()) return;
  const QStringList words =
      EditorArguments(Panel->EditEditor->text(), figure.sourcePath, figure.line);
  if (words.isEmpty()) {
    OpenWithDesktop(figure.sourcePath, QStringLiteral("editor"));
    return;
  }
  // The editor may run for as long as the user likes, after kolvane too: nothing waits for it
  // but its start, whose failure comes back to the window if it is still there.
  Program editor;
  for (const QString& word : words) editor.argv.push_back(ToLocal8Bit(word));
  editor.outlivesKolvane = true;
  const QPointer<MainWindow> window(this);
  std::thread([editor, window, name = words.first()] {
    const ProgramResult result = SystemRunner().RunOne(editor);
    if (result.started) return;
    const QString message = QStringLiteral("The editor %1 could not be started: %2")
                                .arg(name, FromLocal8Bit(result.error));
    QMetaObject::invokeMethod(qApp, [window, message] {
      if (window) emit window->OpenFailed(message);
    });
  }).detach();
}

void MainWindow::SaveSettings() {
  settings_.setValue(kSizeKey, size());
  settings_.setValue(kSplitterKey, Splitter->saveState());
  settings_.setValue(kEditorKey, Panel->EditEditor->text());
  if (!master_.isEmpty()) settings_.setValue(kMasterKey, master_);
}

void MainWindow::showEvent(QShowEvent* event) {
  // Restored once laid out: before, the splitter would give the controls their minimum again.
  QWidget::showEvent(event);
  if (!splitterRestored_) {
    splitterRestored_ = true;
    Splitter->restoreState(settings_.value(kSplitterKey).toByteArray());
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (Building()) {
    if (!dialogs_.Ask(this, kCloseQuestion)) {
      event->ignore();
      return;
    }
    // A build that ended while the question was open has left its own status.
    if (Building()) {
      build_->Stop();
      blocked_.reset();
      Panel->SetRunning(BuildPanel::Running::kNothing);
      Form->LabelStatus->setText(QStringLiteral("Build stopped."));
    }
  }
  // A conversion of "Run!" asks on its own.
  QCloseEvent formClose;
  QCoreApplication::sendEvent(Form, &formClose);
  if (!formClose.isAccepted()) {
    event->ignore();
    return;
  }
  Viewer->close();
  SaveSettings();
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // A drag that is not accepted here is refused, so no drop follows while the form is busy.
  if (!Form->Busy() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  event->acceptProposedAction();
  Form->HandleDropFiles(urls);
}

}  // namespace kolvane
