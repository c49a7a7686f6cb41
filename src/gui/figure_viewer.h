#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;

namespace kolvane {

/// A figure's PDF drawn large, in a window of its own that is not modal, with zoom: "Zoom in",
/// "Zoom out", "Fit", and Ctrl with the mouse wheel.
class FigureViewer final : public QDialog {
  Q_OBJECT

 public:
  explicit FigureViewer(QWidget* parent = nullptr);

  /// Shows `title` and waits for its picture.
  void ShowFigure(const QString& title);
  /// The picture (device pixel ratio 1), or why there is none.
  void SetPicture(const QImage& image, const QString& error);

  /// The box the picture is drawn into, in device pixels.
  QSize PicturePixels() const;
  double Zoom() const { return zoom_; }
  void SetZoom(double zoom);
  /// The zoom at which the whole picture fits the window.
  void Fit();

  QLabel* Picture;
  QScrollArea* Area;
  QPushButton* ButtonZoomIn;
  QPushButton* ButtonZoomOut;
  QPushButton* ButtonFit;

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  void ShowAtZoom();
  QImage image_;
  double zoom_ = 1.0;
};

}  // namespace kolvane
