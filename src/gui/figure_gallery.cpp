/*
 * Shows the figures of a build as a grid of painted tiles that can be zoomed, opened and asked for
 * a menu. ShowFigures stores each figure's texts in item roles, and SetThumbnail adds the image
 * later, found by the PDF's path. TileDelegate paints from those roles alone and asks the gallery
 * for the current thumbnail box, so tile size and picture follow the same scale. User actions open
 * nothing here: they leave as signals that carry the figure.
 */
#include "figure_gallery.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace kolvane {
namespace {

constexpr QSize kThumbnail{200, 140};
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 4.0;
constexpr double kScaleStep = 1.25;  // one notch of the wheel
constexpr int kPadding = 6;
// The graphic, the PDF, the source and the state. TileDelegate::paint draws exactly these, so a
// further line there needs a higher count here.
constexpr int kTextLines = 4;

// Items hold the state as its display text, so the colour is chosen by comparing with StateText.
// The wording can change there without a change here, as long as the texts stay distinct.
// Unchanged figures get the grey at the end.
QColor StateColour(const QString& state) {
  if (state == StateText(FigureState::kMade)) return QColor(0, 110, 0);
  if (state == StateText(FigureState::kKept)) return QColor(160, 90, 0);
  if (state == StateText(FigureState::kFailed)) return QColor(180, 0, 0);
  return QColor(90, 90, 90);
}

/// Paints a tile: the thumbnail (or the error text, or why it cannot be drawn) in a fixed box,
/// then the graphic, its source and its state, each cut to the tile's width.
class TileDelegate final : public QStyledItemDelegate {
 public:
  explicit TileDelegate(const FigureGallery& gallery)
      : QStyledItemDelegate(nullptr), gallery_(gallery) {}

  // The three paddings lie above the box, between box and text, and below the text. At scale 1
  // with a font 16 pixels high, a tile is 200 + 12 = 212 wide and 140 + 18 + 64 = 222 high.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const QSize box = gallery_.ThumbnailBox();
    return QSize(box.width() + 2 * kPadding,
                 box.height() + 3 * kPadding + kTextLines * option.fontMetrics.height());
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    painter->save();
    const QRect tile = option.rect.adjusted(1, 1, -1, -1);
    const QPalette& palette = option.palette;
    painter->fillRect(tile, (option.state & QStyle::State_Selected) != 0
                                ? palette.color(QPalette::Highlight).lighter(170)
                                : palette.color(QPalette::Base));
    painter->setPen(palette.color(QPalette::Mid));
    // A one-pixel outline extends one pixel past the rectangle's right and bottom edges, hence the
    // smaller rectangle.
    painter->drawRect(tile.adjusted(0, 0, -1, -1));

    const QRect box(QPoint(tile.left() + kPadding, tile.top() + kPadding), gallery_.ThumbnailBox());
    const QString state = index.data(FigureGallery::kStateRole).toString();
    const QImage image = index.data(FigureGallery::kThumbnailRole).value<QImage>();
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Failure comes before the image, because a tile may still hold a thumbnail from an earlier
    // build.
    if (state == StateText(FigureState::kFailed)) {
      painter->setPen(StateColour(state));
      painter->drawText(box, index.data(FigureGallery::kErrorRole).toString(), wrap);
    } else if (!image.isNull()) {
      // Dividing by the pixel ratio gives the size in logical units, which is then fitted to the
      // box with its proportions kept. A 400 by 400 image at ratio 2 counts as 200 by 200 and is
      // drawn 140 by 140 in a 200 by 140 box. Smaller images are enlarged too, so a thumbnail made
      // at another scale still fills the box.
      QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
      size.scale(QSizeF(box.size()), Qt::KeepAspectRatio);
      QRectF place(QPointF(0, 0), size);
      place.moveCenter(QRectF(box).center());
      painter->setRenderHint(QPainter::SmoothPixmapTransform);
      painter->drawImage(place, image);
      painter->setPen(palette.color(QPalette::Mid));
      painter->drawRect(place.adjusted(-0.5, -0.5, 0.5, 0.5));
    } else {
      const QString why = index.data(FigureGallery::kThumbnailErrorRole).toString();
      painter->setPen(palette.color(QPalette::PlaceholderText));
      // With neither an image nor an error stored, the thumbnail is still awaited.
      painter->drawText(box, why.isEmpty() ? QStringLiteral("drawing...") : why, wrap);
    }

    const QFontMetrics& metrics = option.fontMetrics;
    QRect line(box.left(), box.bottom() + kPadding, box.width(), metrics.height());
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(palette.color(QPalette::Text));
    const QString graphic = index.data(FigureGallery::kGraphicRole).toString();
    // Measured with the bold font's own metrics, since bold text can be wider than the option's
    // font suggests. Cutting in the middle keeps both the start and the end of the name readable.
    painter->drawText(line, Qt::AlignLeft,
                      QFontMetrics(bold).elidedText(graphic, Qt::ElideMiddle, line.width()));
    painter->setFont(option.font);
    line.translate(0, metrics.height());
    painter->drawText(line, Qt::AlignLeft,
                      metrics.elidedText(QStringLiteral("\u2192 ") +
                                             index.data(FigureGallery::kPdfNameRole).toString(),
                                         Qt::ElideMiddle, line.width()));
    line.translate(0, metrics.height());
    painter->drawText(line, Qt::AlignLeft,
                      metrics.elidedText(index.data(FigureGallery::kSourceRole).toString(),
                                         Qt::ElideMiddle, line.width()));
    line.translate(0, metrics.height());
    painter->setPen(StateColour(state));
    painter->drawText(line, Qt::AlignLeft, state);
    painter->restore();
  }

 private:
  const FigureGallery& gallery_;
};

QString ToolTipOf(const GalleryFigure& figure) {
  QStringList lines{figure.graphic};
  if (!figure.source.isEmpty()) lines.append(QStringLiteral("used at ") + figure.source);
  lines.append(figure.pdf);
  if (!figure.error.isEmpty()) lines.append(figure.error);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

// The tiles are painted from custom roles and set no display text, so assistive tools get this
// name through the item's accessible role.
QString AccessibleNameOf(const GalleryFigure& figure) {
  return figure.graphic + QStringLiteral(", ") + StateText(figure.state);
}

QString AccessibleDescriptionOf(const GalleryFigure& figure) {
  QString text = QStringLiteral("PDF ") + QDir::toNativeSeparators(figure.pdf) + QLatin1Char('.');
  if (!figure.source.isEmpty())
    text += QStringLiteral(" Used at ") + figure.source + QLatin1Char('.');
  if (!figure.error.isEmpty()) text += QLatin1Char(' ') + figure.error;
  return text;
}

QString StateText(FigureState state) {
  switch (state) {
    case FigureState::kMade:
      return QStringLiteral("made");
    case FigureState::kUnchanged:
      return QStringLiteral("unchanged");
    case FigureState::kKept:
      return QStringLiteral("kept (not ours)");
    case FigureState::kFailed:
      return QStringLiteral("failed");
  }
  return {};
}

FigureGallery::FigureGallery(QWidget* parent) : QListWidget(parent) {
  setViewMode(QListView::IconMode);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setWrapping(true);
  setSpacing(4);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  auto* delegate = new TileDelegate(*this);
  // The delegate's constructor receives the gallery as const and cannot make it the parent. The
  // parent is set here because setItemDelegate does not take ownership.
  delegate->setParent(this);
  setItemDelegate(delegate);
  setAcceptDrops(false);
  setAccessibleName(QStringLiteral("Figures"));
  connect(this, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { emit OpenLarge(Figure(row(item))); });
}

// Tiles are reused row by row instead of being rebuilt, so the selection stays on its row even
// when another figure moves into it.
void FigureGallery::ShowFigures(const std::vector<GalleryFigure>& figures) {
  // The thumbnails drawn so far, by PDF, for the tiles that stay.
  QMap<QString, std::pair<QVariant, QVariant>> thumbnails;
  // Collected before any tile is deleted or overwritten, as the items are the only place these
  // thumbnails are read from.
  for (int i = 0; i < count(); ++i)
    thumbnails.insert(item(i)->data(kPdfRole).toString(),
                      {item(i)->data(kThumbnailRole), item(i)->data(kThumbnailErrorRole)});
  while (count() > static_cast<int>(figures.size())) delete takeItem(count() - 1);
  figures_ = figures;
  rows_.clear();
  for (size_t i = 0; i < figures.size(); ++i) {
    const GalleryFigure& figure = figures[i];
    const int row = static_cast<int>(i);
    // An item constructed with the list as its parent appends itself, so count() grows with each
    // new row.
    QListWidgetItem* tile = row < count() ? item(row) : new QListWidgetItem(this);
    tile->setData(kGraphicRole, figure.graphic);
    tile->setData(kSourceRole, figure.source);
    tile->setData(kStateRole, StateText(figure.state));
    tile->setData(kErrorRole, figure.error);
    tile->setData(kPdfRole, figure.pdf);
    tile->setData(kPdfNameRole,
                  figure.pdfName.isEmpty() ? QFileInfo(figure.pdf).fileName() : figure.pdfName);
    // A PDF not shown before yields two invalid values, which clears whatever the row's previous
    // figure left behind. When the figures a, b become just b, row 0 drops a's thumbnail and takes
    // b's.
    const auto kept = thumbnails.value(figure.pdf);
    tile->setData(kThumbnailRole, kept.first);
    tile->setData(kThumbnailErrorRole, kept.second);
    tile->setToolTip(ToolTipOf(figure));
    tile->setData(Qt::AccessibleTextRole, AccessibleNameOf(figure));
    tile->setData(Qt::AccessibleDescriptionRole, AccessibleDescriptionOf(figure));
    rows_.insert(figure.pdf, row);
  }
}

void FigureGallery::SetThumbnail(const QString& pdf, const QImage& image, const QString& error) {
  const int row = RowOf(pdf);
  // A thumbnail may arrive after its figure has left the gallery; it is then dropped.
  if (row < 0) return;
  QImage shown = image;
  // Marks the image as device pixels, so that one of ThumbnailPixels size measures as ThumbnailBox
  // in logical units.
  shown.setDevicePixelRatio(devicePixelRatioF());
  // A null image is stored as an invalid value, which makes the delegate show `error` in its
  // place.
  item(row)->setData(kThumbnailRole, image.isNull() ? QVariant() : QVariant(shown));
  item(row)->setData(kThumbnailErrorRole, error);
}

QSize FigureGallery::ThumbnailBox() const { return kThumbnail * scale_; }

// At scale 1.25 the box is 250 by 175, and a screen with pixel ratio 2 needs 500 by 350 pixels for
// it.
QSize FigureGallery::ThumbnailPixels() const { return ThumbnailBox() * devicePixelRatioF(); }

void FigureGallery::SetTileScale(double scale) {
  scale = std::clamp(scale, kMinScale, kMaxScale);
  // Clamping comes first, so a further step up at 4.0 ends here without a new layout or a signal.
  if (qFuzzyCompare(scale, scale_)) return;
  scale_ = scale;
  // Uniform item sizes are measured once: a new size needs the layout done again.
  scheduleDelayedItemsLayout();
  emit TileScaleChanged(scale_);
}

void FigureGallery::wheelEvent(QWheelEvent* event) {
  if ((event->modifiers() & Qt::ControlModifier) == 0) {
    QListWidget::wheelEvent(event);
    return;
  }
  const int notches = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
  // The steps multiply: two notches up from 1 give 1.25 * 1.25 = 1.5625, and two notches down lead
  // back to 1.
  if (notches != 0) SetTileScale(scale_ * std::pow(kScaleStep, notches));
  event->accept();
}

// The menu deletes itself once it closes, so a caller must not keep the pointer beyond that.
QMenu* FigureGallery::ContextMenuFor(int row) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // A copy, which the actions capture in turn: they still mean the figure that was clicked if
  // ShowFigures replaces the list while the menu is open.
  const GalleryFigure figure = Figure(row);
  menu->addAction(QStringLiteral("Show large"), this, [this, figure] { emit OpenLarge(figure); });
  QAction* pdf =
      menu->addAction(QStringLiteral("Open PDF"), this, [this, figure] { emit OpenPdf(figure); });
  pdf->setEnabled(QFileInfo::exists(figure.pdf));
  QAction* source =
      menu->addAction(figure.line > 0 ? QStringLiteral("Open source at line %1").arg(figure.line)
                                      : QStringLiteral("Open source"),
                      this, [this, figure] { emit OpenSource(figure); });
  // The path is empty when the build reported no source file for the figure.
  source->setEnabled(!figure.sourcePath.isEmpty());
  return menu;
}

void FigureGallery::contextMenuEvent(QContextMenuEvent* event) {
  // The menu key opens the current tile's menu, beside the tile.
  const bool byKey = event->reason() == QContextMenuEvent::Keyboard;
  // The key has no useful mouse position, so it goes by the current tile; without one, or on a
  // click between tiles, no menu opens.
  QListWidgetItem* tile = byKey ? currentItem() : itemAt(event->pos());
  if (tile == nullptr) return;
  setCurrentItem(tile);
  const QPoint at =
      byKey ? viewport()->mapToGlobal(visualItemRect(tile).center()) : event->globalPos();
  // popup returns at once, so the menu has to outlive this call.
  ContextMenuFor(row(tile))->popup(at);
}

void FigureGallery::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && currentItem() != nullptr && event->modifiers() == Qt::NoModifier) {
    emit OpenLarge(Figure(row(currentItem())));
    return;
  }
  // Other keys, such as the arrows that move between tiles, keep the list's own behaviour.
  QListWidget::keyPressEvent(event);
}

}  // namespace kolvane
