#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generate/conversion_run.h"
#include "generate/generate.h"
#include "generate/tool_state.h"
#include "platform/process_runner.h"

class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kolvane {

class BusyScope;
class ConversionProcess;
class Dialogs;
class ProgressBarGauge;
class TFormLog;
class WindowHost;

/// The main window. The user loads a master file, picks the target system and presses
/// "Generate" and "Run!"; the window holds the tool state and the line buffers for the whole
/// run and hands all text work to the core.
///
/// While it exists the window is the core's message box, progress gauge and event pump; it
/// puts back what was installed before when it goes.
///
/// Every handler shows what fails (a file that cannot be read or written) in an error box and
/// leaves the window as the handler left it; nothing escapes into Qt's event loop.
class TForm1 final : public QWidget {
  Q_OBJECT

 public:
  /// Builds the controls and runs `FormCreate`. `dialogs` shows every message and the file
  /// dialog, `runner` starts the commands of "Run!"; both must outlive the window.
  explicit TForm1(Dialogs& dialogs, ProcessRunner& runner = SystemRunner(),
                  QWidget* parent = nullptr);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  /// "Load": runs `OpenDialog1` and loads the confirmed name whatever its suffix.
  void Button1Click();

  /// "Generate": the core pipeline on the loaded master file, with its status texts in
  /// `LabelStatus` and the figure blocks shown in `MemoGraph`. Refuses with a message while no
  /// master file has been loaded. The other controls are blocked until it ends, since it lets
  /// pending events through between its stages.
  void GenerateClick();

  /// "Windows/dos" and "Linux/Unix": write that target's vocabulary into the tool state.
  void RadioOpSysWinClick();
  void RadioOpSysUnClick();

  /// "Run!": starts the conversion commands for the current tool state in the background and
  /// returns; the window stays usable except for loading, Generate and "Run!" until they end.
  /// The status line and the gauge follow the figures, and at the end the status says how
  /// many figure PDFs of the last Generate were made; missing ones open `FormLog` with their
  /// list and the first LaTeX error selected. Without a conversion script in the working directory
  /// it only says so.
  void Button2Click();

  /// "Log": shows the output of the last conversion.
  void ButtonLogClick();

  /// True while the commands of "Run!" run.
  bool Converting() const;

  /// True while Generate or "Run!" runs, or another job holds the controls (`Block`).
  bool Busy() const { return busy_; }

  /// Blocks loading, drops, Generate, "Run!" and the target choice for the life of the result,
  /// for a job of the window around this one that works on the loaded file; each control then
  /// gets back the state it had.
  std::unique_ptr<BusyScope> Block();

  /// One figure of the last Generate and the PDF beside the master file that "Run!" makes of it.
  struct RunFigure {
    std::string name;  // as the document names it
    std::string pdf;   // host path
    bool made = false;
  };
  /// What the last "Run!" made, in the document's order; empty until a run has ended.
  const std::vector<RunFigure>& LastRunFigures() const { return lastRun_; }

  /// Files dropped on the window, in drop order: each local file without the suffix "tex" (in
  /// any letter case) is reported in a message of its own, the first one with it is loaded
  /// and the rest are ignored. Other URLs are skipped silently.
  void HandleDropFiles(const QList<QUrl>& urls);

  /// Puts the file's lines into the master buffer, sets `MasterDir`, shows `fileName` as given
  /// in `Edit1` and "File loaded." in the status line. A file that cannot be read is reported
  /// and changes nothing: the earlier file stays loaded.
  void LoadMasterFile(const QString& fileName);

  const ToolState& State() const { return state_; }
  const Memos& Buffers() const { return memos_; }

  /// How much the designed layout was enlarged so that every caption fits the font in use.
  double LayoutScale() const { return scale_; }

  // The controls, under their designer names (also their object names).
  QLabel* Label1;
  QLabel* Label2;
  QLabel* LabelStatus;
  QProgressBar* CGauge1;
  QLabel* Label4;
  QPushButton* Button1;
  QPushButton* Generate;
  QPlainTextEdit* MemoGraph;
  QLineEdit* Edit1;
  QLineEdit* EditOuputName;
  QFrame* Panel1;
  QGroupBox* RadioGroup1;
  QRadioButton* RadioOpSysWin;
  QRadioButton* RadioOpSysUn;
  QPushButton* Button2;
  QPushButton* ButtonLog;
  QFileDialog* OpenDialog1;
  TFormLog* FormLog;

 signals:
  /// The commands of "Run!" have ended and the status line gives the outcome.
  void ConversionFinished();
  /// "Run!" has started its commands.
  void ConversionStarted();
  /// `fileName` (as `Edit1` shows it) is the loaded master file now.
  void MasterFileLoaded(const QString& fileName);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void showEvent(QShowEvent* event) override;
  /// During a conversion asks whether to stop it; the window closes only when it is stopped.
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls(ProcessRunner& runner);

  /// Start-up: the initial tool state, the start-up directory ("Run!" disabled, with a
  /// message, when it cannot be read), the core's hooks, and the window as a drop target.
  void FormCreate();

  /// Runs `handler`, showing any exception it raises as an error.
  template <typename Handler>
  void Guarded(Handler&& handler);

  void ConversionLine(const QByteArray& line);
  void ConversionEnded();

  Dialogs& dialogs_;
  ToolState state_;
  Memos memos_;
  bool masterLoaded_ = false;
  bool busy_ = false;
  /// The figures of the last Generate since the master file was loaded, whose PDFs a run is
  /// checked for.
  std::vector<std::string> figureNames_;
  std::vector<RunFigure> lastRun_;

  ConversionProcess* conversion_;
  std::unique_ptr<BusyScope> runBusy_;
  std::optional<ConversionProgress> progress_;
  std::string runMasterDir_;
  std::filesystem::file_time_type runStart_;
  double scale_ = 1.0;
  QSize outerSize_;
  bool frameFitted_ = false;

  std::unique_ptr<ProgressBarGauge> gauge_;
  std::unique_ptr<WindowHost> host_;  // after gauge_: it is gone before the gauge
};

}  // namespace kolvane
