#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kolvane {

/// The controls of `kolvane build` in the window: "Build" (Ctrl+B), "Typeset" (Ctrl+T, as
/// `kolvane build --pdf`), whichever started the running build saying "Stop" and the other
/// blocked; "View PDF" (Ctrl+Shift+V) for the document's PDF; the option --force, "Auto" and the
/// editor command the gallery opens sources with.
class BuildPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit BuildPanel(QWidget* parent = nullptr);

  enum class Running { kNothing, kBuild, kTypeset };
  /// The captions and states of Build and Typeset for what runs.
  void SetRunning(Running running);

  QPushButton* ButtonBuild;
  QPushButton* ButtonTypeset;
  QPushButton* ButtonView;
  QCheckBox* CheckForce;
  QCheckBox* CheckAuto;
  QLabel* LabelEditor;
  QLineEdit* EditEditor;
};

}  // namespace kolvane
