/*
 * Lays the build controls out in one column under a row of three buttons, and switches Build and
 * Typeset between their idle and running looks. The constructor creates each widget through Make,
 * and the layouts then give it its place and its parent. No signal is connected here, so a click
 * has no effect until other code connects to the public widget pointers. SetRunning starts and
 * stops nothing itself; it only shows the state that its caller passes in.
 */
#include "build_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kolvane {
namespace {

const QString kBuild = QStringLiteral("Build");
const QString kTypeset = QStringLiteral("Typeset");
const QString kStop = QStringLiteral("Stop");
// Named because the two shortcuts are set twice: in the constructor and again after each change of
// caption.
const QKeySequence kBuildShortcut(QStringLiteral("Ctrl+B"));
const QKeySequence kTypesetShortcut(QStringLiteral("Ctrl+T"));

// The widget is made without a parent; adding it to the panel's layout is what hands its ownership
// to the panel.
template <typename Widget, typename... Args>
Widget* Make(const char* name, Args&&... args) {
  auto* widget = new Widget(std::forward<Args>(args)...);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

BuildPanel::BuildPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("BuildPanel"));
  ButtonBuild = Make<QPushButton>("ButtonBuild", kBuild);
  ButtonBuild->setShortcut(kBuildShortcut);
  ButtonBuild->setToolTip(
      QStringLiteral("Build the whole document's figure PDFs, as kolvane build does (Ctrl+B)"));
  ButtonTypeset = Make<QPushButton>("ButtonTypeset", kTypeset);
  ButtonTypeset->setShortcut(kTypesetShortcut);
  ButtonTypeset->setToolTip(QStringLiteral(
      "Build the figures and typeset the document with pdflatex, as kolvane build --pdf does "
      "(Ctrl+T)"));
  ButtonView = Make<QPushButton>("ButtonView", QStringLiteral("View PDF"));
  ButtonView->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+V")));
  ButtonView->setToolTip(
      QStringLiteral("Open the document's PDF in the desktop's viewer (Ctrl+Shift+V)"));
  CheckForce = Make<QCheckBox>("CheckForce", QStringLiteral("Replace PDFs not made by kolvane"));
  CheckForce->setToolTip(QStringLiteral("kolvane build --force"));
  CheckAuto = Make<QCheckBox>("CheckAuto", QStringLiteral("Auto"));
  CheckAuto->setToolTip(QStringLiteral("Build again whenever a file the last build read is saved"));
  LabelEditor = Make<QLabel>("LabelEditor", QStringLiteral("Editor:"));
  EditEditor = Make<QLineEdit>("EditEditor");
  EditEditor->setPlaceholderText(QStringLiteral("e.g. emacsclient +%l %f"));
  EditEditor->setToolTip(
      QStringLiteral("The command that opens a figure's source: %f the file, %l the line; "
                     "empty: the desktop's own editor for the file"));
  LabelEditor->setBuddy(EditEditor);
  // A line edit takes drops by default. Refusing them leaves a dragged file to an ancestor that
  // accepts drops, instead of inserting its text into the command.
  EditEditor->setAcceptDrops(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addWidget(ButtonBuild);
  buttons->addWidget(ButtonTypeset);
  buttons->addWidget(ButtonView);
  // The stretch takes up the spare width, which keeps the buttons together on the left.
  buttons->addStretch();
  layout->addLayout(buttons);
  layout->addWidget(CheckForce);
  layout->addWidget(CheckAuto);
  layout->addSpacing(8);
  layout->addWidget(LabelEditor);
  layout->addWidget(EditEditor);
  layout->addStretch();
}

// With kBuild, Build reads "Stop" and stays enabled while Typeset is disabled; kTypeset is the
// mirror image, and kNothing restores both captions and enables both.
void BuildPanel::SetRunning(Running running) {
  ButtonBuild->setText(running == Running::kBuild ? kStop : kBuild);
  ButtonTypeset->setText(running == Running::kTypeset ? kStop : kTypeset);
  ButtonBuild->setEnabled(running != Running::kTypeset);
  ButtonTypeset->setEnabled(running != Running::kBuild);
  // A new caption takes its own mnemonic as the shortcut.
  ButtonBuild->setShortcut(kBuildShortcut);
  ButtonTypeset->setShortcut(kTypesetShortcut);
}

}  // namespace kolvane
