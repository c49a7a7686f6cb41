/*
 * Builds a column of controls for a build and switches the button between its two captions. The
 * panel connects no signals and keeps no build state: code that reacts to the controls goes
 * through the public widget pointers, and SetBuilding has to be told when a build starts or ends.
 */
#include "build_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kolvane {
namespace {

const QString kBuild = QStringLiteral("Build");
const QString kStop = QStringLiteral("Stop");
const QKeySequence kShortcut(QStringLiteral("Ctrl+B"));

// The widget starts without a parent; adding it to the panel's layout gives it one, and with it an
// owner. A widget made here but not added would not be deleted with the panel.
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
  ButtonBuild->setShortcut(kShortcut);
  ButtonBuild->setToolTip(
      QStringLiteral("Build the whole document's figure PDFs, as kolvane build does (Ctrl+B)"));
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
  // A line edit takes dropped text by default; refusing it leaves the drop to a parent that
  // accepts drops.
  EditEditor->setAcceptDrops(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ButtonBuild, 0, Qt::AlignLeft);
  layout->addWidget(CheckForce);
  layout->addWidget(CheckAuto);
  layout->addSpacing(8);
  layout->addWidget(LabelEditor);
  layout->addWidget(EditEditor);
  // Takes up the spare height, so the controls stay together at the top.
  layout->addStretch();
}

void BuildPanel::SetBuilding(bool building) {
  ButtonBuild->setText(building ? kStop : kBuild);
  // A new caption takes its own mnemonic as the shortcut.
  ButtonBuild->setShortcut(kShortcut);
}

}  // namespace kolvane
