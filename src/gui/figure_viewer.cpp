/*
 * Shows one picture in a scrollable dialog and redraws it as the zoom changes. ShowFigure opens
 * the window with a waiting text and drops the old picture; SetPicture later brings the new one,
 * which starts out fitted, or an error text. The buttons, Ctrl with the wheel and Fit pass through
 * SetZoom, which clamps the factor and has ShowAtZoom redraw from image_.
 */
#include "figure_viewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace kolvane {
namespace {

constexpr QSize kPicture{1400, 1000};
// A step in and a step out cancel each other except at the limits: 7.45 is clamped to 8.0 on the
// way in, and a step out then gives 6.4.
constexpr double kZoomStep = 1.25;
constexpr double kSmallestZoom = 0.1;
constexpr double kLargestZoom = 8.0;

}  // namespace

FigureViewer::FigureViewer(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FigureViewer"));
  resize(900, 700);
  Picture = new QLabel;
  Picture->setObjectName(QStringLiteral("Picture"));
  Picture->setAlignment(Qt::AlignCenter);
  Area = new QScrollArea;
  Area->setWidget(Picture);
  Area->setAlignment(Qt::AlignCenter);
  Area->setWidgetResizable(false);
  ButtonZoomIn = new QPushButton(QStringLiteral("Zoom in"));
  ButtonZoomIn->setShortcut(QKeySequence::ZoomIn);
  ButtonZoomOut = new QPushButton(QStringLiteral("Zoom out"));
  ButtonZoomOut->setShortcut(QKeySequence::ZoomOut);
  ButtonFit = new QPushButton(QStringLiteral("Fit"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonZoomIn);
  buttons->addWidget(ButtonZoomOut);
  buttons->addWidget(ButtonFit);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(Area);
  connect(ButtonZoomIn, &QPushButton::clicked, this, [this] { SetZoom(zoom_ * kZoomStep); });
  connect(ButtonZoomOut, &QPushButton::clicked, this, [this] { SetZoom(zoom_ / kZoomStep); });
  connect(ButtonFit, &QPushButton::clicked, this, &FigureViewer::Fit);
}

void FigureViewer::ShowFigure(const QString& title) {
  setWindowTitle(title);
  // With image_ null, zooming before the new picture arrives draws nothing, so the waiting text
  // stays.
  image_ = QImage();
  Picture->setPixmap(QPixmap());
  Picture->setText(QStringLiteral("drawing..."));
  Picture->adjustSize();
  show();
  raise();
  activateWindow();
}

void FigureViewer::SetPicture(const QImage& image, const QString& error) {
  image_ = image;
  if (image.isNull()) {
    Picture->setText(error);
    Picture->adjustSize();
    return;
  }
  Fit();
}

QSize FigureViewer::PicturePixels() const { return kPicture * devicePixelRatioF(); }

void FigureViewer::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, kSmallestZoom, kLargestZoom);
  ShowAtZoom();
}

void FigureViewer::Fit() {
  if (image_.isNull()) return;
  // Zoom 1 means one image pixel per device pixel. At ratio 2 an image of 2800x2000 covers
  // 1400x1000 units; with room for 880x650 the smaller quotient, 880 / 1400 = 0.63, is taken.
  const QSizeF shown = QSizeF(image_.size()) / devicePixelRatioF();
  const QSize room = Area->viewport()->size() - QSize(4, 4);
  SetZoom(std::min(room.width() / shown.width(), room.height() / shown.height()));
}

void FigureViewer::ShowAtZoom() {
  if (image_.isNull()) return;
  const double ratio = devicePixelRatioF();
  // Scaling starts from image_ and not from the pixmap on show, so repeated zooming does not add
  // up losses. A side that would round to 0 is kept at 1 pixel.
  const QSize pixels = (QSizeF(image_.size()) * zoom_).toSize().expandedTo(QSize(1, 1));
  QPixmap pixmap =
      QPixmap::fromImage(image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  pixmap.setDevicePixelRatio(ratio);
  Picture->setPixmap(pixmap);
  Picture->resize(pixmap.deviceIndependentSize().toSize());
}

void FigureViewer::wheelEvent(QWheelEvent* event) {
  if ((event->modifiers() & Qt::ControlModifier) == 0) return QDialog::wheelEvent(event);
  SetZoom(event->angleDelta().y() > 0 ? zoom_ * kZoomStep : zoom_ / kZoomStep);
  event->accept();
}

}  // namespace kolvane
