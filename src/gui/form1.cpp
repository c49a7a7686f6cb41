/*
 * Builds the main window, fits its fixed design to the font in use and connects the controls to
 * their handlers. The constructor sets font and palette, has CreateControls make the widgets and
 * lay them out, and ends with FormCreate, which needs those widgets. FormCreate fills the tool
 * state and installs a WindowHost, through which the core reaches this window's messages, gauge
 * and event loop. The destructor takes these down while the child widgets still exist.
 */
#include "form1.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <utility>
#include <vector>

#include "busy_scope.h"
#include "conversion_process.h"
#include "dialogs.h"
#include "form_layout.h"
#include "form_log.h"
#include "progress_bar_gauge.h"
#include "qt_strings.h"

namespace kolvane {

/// Generate's message boxes, gauge and event pump, in this window, while it is installed.
class WindowHost final : public Host {
 public:
  // Passing *this to installed_ installs the host as a side effect of construction. Because
  // installed_ is declared last, it is set up after the references and destroyed before them, so
  // no call arrives through a half-built host.
  WindowHost(QWidget& window, Dialogs& dialogs, Gauge& gauge)
      : window_(window), dialogs_(dialogs), gauge_(gauge), installed_(*this) {}
  void ShowMessage(const std::string& text) override {
    dialogs_.ShowMessage(&window_, FromLocal8Bit(text));
  }
  Gauge* ProgressGauge() override { return &gauge_; }
  // User input is delivered here too, in the middle of a running Generate; that is why
  // GenerateClick holds a BusyScope.
  void ProcessMessages() override { QCoreApplication::processEvents(); }

 private:
  QWidget& window_;
  Dialogs& dialogs_;
  Gauge& gauge_;
  ScopedHost installed_;
};

namespace {

constexpr int kFontPixels = 11;
const QPoint kDesignedPosition{449, 227};
const QColor kMaroon{128, 0, 0};

/// A child of `parent` named `name`, as the designer names every control.
template <typename Widget, typename... Args>
Widget* Make(QWidget* parent, const char* name, Args&&... args) {
  // The parent goes last, after the forwarded arguments, so a widget type used here needs a
  // constructor of that shape, such as QLabel(text, parent).
  auto* widget = new Widget(std::forward<Args>(args)..., parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

TForm1::TForm1(Dialogs& dialogs, ProcessRunner& runner, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Win LaTexKolvane ver.1.2"));

  // Font and palette are set before any control exists: the children inherit them, and the layout
  // is fitted to the captions in this font.
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(kFontPixels);
  setFont(font);
  QPalette background = palette();
  background.setColor(QPalette::Window, background.color(QPalette::Button));
  setPalette(background);

  CreateControls(runner);
  move(kDesignedPosition);
  FormCreate();
}

TForm1::~TForm1() {
  // The conversion is stopped first, so that it no longer runs while the window comes apart. The
  // controls and conversion_ are children, deleted only afterwards by the QWidget base, so they
  // can still be used here. The host goes before the gauge it refers to.
  conversion_->Stop();
  runBusy_.reset();
  host_.reset();
}

void TForm1::CreateControls(ProcessRunner& runner) {
  std::vector<DesignedPlace> places;
  // Only records the designed place; FitLayout gets the whole list at the end. Coordinates are
  // relative to the widget's parent: RadioOpSysWin at (16, 40) in Panel1 at (288, 80) sits at
  // (304, 120) in the window. A new control needs an entry here to take part in the scaling.
  auto at = [&places](QWidget* widget, int left, int top, int width, int height) {
    places.push_back({widget, QRect(left, top, width, height)});
  };
  // The labels size themselves to their text in the design; here each is given the room up
  // to the control beside it, so that a caption that does not fit shows in the layout scale.
  Label1 = Make<QLabel>(this, "Label1", QStringLiteral("Filename:"));
  at(Label1, 8, 8, 56, 13);
  Label2 = Make<QLabel>(this, "Label2", QStringLiteral("Status:"));
  at(Label2, 8, 256, 40, 13);
  LabelStatus = Make<QLabel>(this, "LabelStatus", QStringLiteral(" "));
  at(LabelStatus, 48, 256, 409, 13);

  CGauge1 = Make<QProgressBar>(this, "CGauge1");
  // With this range a value is a percentage, as the callers of SetProgress pass it.
  CGauge1->setRange(0, 100);
  CGauge1->setValue(0);
  CGauge1->setTextVisible(true);
  CGauge1->setFormat(QStringLiteral("%p%"));
  CGauge1->setAlignment(Qt::AlignCenter);
  at(CGauge1, 8, 272, 449, 17);

  Label4 = Make<QLabel>(this, "Label4", QStringLiteral("Output:"));
  at(Label4, 8, 48, 56, 13);
  Button1 = Make<QPushButton>(this, "Button1", QStringLiteral("Load"));
  at(Button1, 16, 224, 75, 25);
  Generate = Make<QPushButton>(this, "Generate", QStringLiteral("Generate"));
  at(Generate, 104, 224, 75, 25);

  MemoGraph = Make<QPlainTextEdit>(this, "MemoGraph");
  MemoGraph->setReadOnly(true);
  MemoGraph->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoGraph->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoGraph->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette maroon = MemoGraph->palette();
  maroon.setColor(QPalette::Text, kMaroon);
  MemoGraph->setPalette(maroon);
  at(MemoGraph, 8, 80, 273, 137);

  Edit1 = Make<QLineEdit>(this, "Edit1");
  Edit1->setReadOnly(true);
  Edit1->setEnabled(false);
  at(Edit1, 64, 8, 393, 21);
  EditOuputName = Make<QLineEdit>(this, "EditOuputName", QStringLiteral("figures"));
  at(EditOuputName, 64, 48, 393, 21);

  Panel1 = Make<QFrame>(this, "Panel1");
  Panel1->setFrameShape(QFrame::NoFrame);
  at(Panel1, 288, 80, 169, 121);
  RadioGroup1 = Make<QGroupBox>(Panel1, "RadioGroup1", QStringLiteral("Choose operating system"));
  at(RadioGroup1, 8, 8, 145, 105);
  // Siblings inside Panel1, above the frame: the only radio buttons there, so one exclusive pair.
  RadioOpSysWin = Make<QRadioButton>(Panel1, "RadioOpSysWin", QStringLiteral("Windows/dos"));
  RadioOpSysWin->setChecked(true);
  at(RadioOpSysWin, 16, 40, 89, 17);
  RadioOpSysUn = Make<QRadioButton>(Panel1, "RadioOpSysUn", QStringLiteral("Linux/Unix"));
  at(RadioOpSysUn, 16, 72, 89, 17);

  Button2 = Make<QPushButton>(this, "Button2", QStringLiteral("Run!"));
  at(Button2, 192, 224, 75, 25);
  ButtonLog = Make<QPushButton>(this, "ButtonLog", QStringLiteral("Log"));
  at(ButtonLog, 288, 224, 75, 25);

  OpenDialog1 =
      new QFileDialog(this, QString(), QString(), QStringLiteral("LaTeX text file (*.tex)"));
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  FormLog = new TFormLog(this);
  conversion_ = new ConversionProcess(runner, this);

  // Files dropped anywhere on the window reach the window itself.
  Edit1->setAcceptDrops(false);
  EditOuputName->setAcceptDrops(false);
  MemoGraph->setAcceptDrops(false);

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Generate, &QPushButton::clicked, this, &TForm1::GenerateClick);
  // The clicked signal comes from the user, not from setChecked, so code that checks a radio
  // button must call its handler as well to change the tool state.
  connect(RadioOpSysWin, &QRadioButton::clicked, this, &TForm1::RadioOpSysWinClick);
  connect(RadioOpSysUn, &QRadioButton::clicked, this, &TForm1::RadioOpSysUnClick);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(ButtonLog, &QPushButton::clicked, this, &TForm1::ButtonLogClick);
  connect(conversion_, &ConversionProcess::LineRead, this, &TForm1::ConversionLine);
  connect(conversion_, &ConversionProcess::Finished, this, &TForm1::ConversionEnded);

  scale_ = FitLayout(places);
  // The designed size includes the window frame, which is not known yet. Until showEvent subtracts
  // it, the client area has the full outer size.
  outerSize_ = ScaledRect(QRect(QPoint(0, 0), kDesignedOuterSize), scale_).size();
  resize(outerSize_);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The frame is known once the window is shown; the outer size is what was designed.
  const QSize frame = frameGeometry().size() - size();
  // An outer size of 480x330 with a frame of 16x39 leaves a client area of 464x291. This is tried
  // on the first show only, so hiding and showing the window again keeps a size the user has
  // chosen.
  if (!frameFitted_ && (frame.width() > 0 || frame.height() > 0)) resize(outerSize_ - frame);
  frameFitted_ = true;
}

void TForm1::FormCreate() {
  state_ = InitialToolState();
  // The gauge must exist before the host, which keeps a reference to it.
  gauge_ = std::make_unique<ProgressBarGauge>(*CGauge1);
  host_ = std::make_unique<WindowHost>(*this, dialogs_, *gauge_);

  if (!ReadStartDir(state_.StartDir)) {
    dialogs_.ShowMessage(this, QString::fromLatin1(kStartDirMessage));
    // The window stays usable for loading and Generate; only the conversion is ruled out without a
    // start directory.
    Button2->setEnabled(false);
  }
  setAcceptDrops(true);
#ifndef _WIN32
  // Scripts for Windows cannot run here: the window starts as if "Linux/Unix" were clicked.
  RadioOpSysUn->setChecked(true);
  RadioOpSysUnClick();
#endif
}

}  // namespace kolvane
