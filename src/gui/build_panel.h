#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kolvane {

/// The controls of `kolvane build` in the window: "Build" (Ctrl+B; "Stop" while a build runs),
/// its option --force, "Auto" and the editor command the gallery opens sources with.
class BuildPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit BuildPanel(QWidget* parent = nullptr);

  /// "Build", or "Stop" while a build runs.
  void SetBuilding(bool building);

  QPushButton* ButtonBuild;
  QCheckBox* CheckForce;
  QCheckBox* CheckAuto;
  QLabel* LabelEditor;
  QLineEdit* EditEditor;
};

}  // namespace kolvane
