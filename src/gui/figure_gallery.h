#pragma once

#include <QImage>
#include <QListWidget>
#include <QMap>
#include <QSize>
#include <QString>
#include <vector>

class QMenu;

namespace kolvane {

/// What became of a figure, as the gallery marks it.
enum class FigureState { kMade, kUnchanged, kKept, kFailed };

/// "made", "unchanged", "kept (not ours)", "failed".
QString StateText(FigureState state);

struct GalleryFigure;
/// What a screen reader says of a tile: "figs/a.eps, made" as its name, and as its
/// description "PDF /doc/figs/a.pdf. Used at main.tex:6." with the error of a failed one.
QString AccessibleNameOf(const GalleryFigure& figure);
QString AccessibleDescriptionOf(const GalleryFigure& figure);

/// One figure of the document as the gallery shows it.
struct GalleryFigure {
  QString graphic;     // the graphic file, as the document names it
  QString source;      // where it is used, "chapters/intro.tex:12"; empty when not known
  QString sourcePath;  // that file, absolute; empty when not known
  int line = 0;
  QString pdf;      // its PDF, absolute: one tile per PDF
  QString pdfName;  // as the tile names it: relative to the document where inside it
  FigureState state = FigureState::kFailed;
  QString error;  // why it failed, or what to know about it
};

/// Every figure of the last build as a tile: a thumbnail of its PDF, the graphic's name, the
/// source file and line that use it, and its state. A failed figure shows its error text where
/// the thumbnail would be. Double-click or Enter asks for a large view; the context menu (also
/// by its key, for the current tile) opens the PDF or the source. Each tile tells assistive
/// technology its graphic and state as its name, and its PDF, source and error as its
/// description.
class FigureGallery final : public QListWidget {
  Q_OBJECT

 public:
  enum Role {
    kGraphicRole = Qt::UserRole + 1,
    kSourceRole,
    kStateRole,  // StateText
    kErrorRole,
    kPdfRole,
    kThumbnailRole,       // QImage, once drawn
    kThumbnailErrorRole,  // why no thumbnail could be drawn
    kPdfNameRole,         // the PDF as the tile names it
  };

  explicit FigureGallery(QWidget* parent = nullptr);

  /// Shows `figures` in their order. The tile of a PDF shown before keeps its thumbnail until a
  /// new one arrives, so that a rebuild updates the gallery in place.
  void ShowFigures(const std::vector<GalleryFigure>& figures);

  /// The thumbnail of the tile of `pdf`, or why there is none; ignored for a PDF not shown.
  void SetThumbnail(const QString& pdf, const QImage& image, const QString& error);

  const GalleryFigure& Figure(int row) const { return figures_[static_cast<size_t>(row)]; }
  const std::vector<GalleryFigure>& Figures() const { return figures_; }
  /// The row of the tile of `pdf`, or -1.
  int RowOf(const QString& pdf) const { return rows_.value(pdf, -1); }

  /// The box a thumbnail fills, in device pixels of this screen.
  QSize ThumbnailPixels() const;
  /// The box a thumbnail fills, in the widget's pixels: Ctrl + wheel scales it.
  QSize ThumbnailBox() const;
  /// The tiles' scale, 1 as designed; kept within what a screen can show.
  double TileScale() const { return scale_; }
  void SetTileScale(double scale);

  /// The context menu of the tile in `row`: "Show large", "Open PDF", "Open source".
  QMenu* ContextMenuFor(int row);

 signals:
  void OpenLarge(const kolvane::GalleryFigure& figure);
  void OpenPdf(const kolvane::GalleryFigure& figure);
  void OpenSource(const kolvane::GalleryFigure& figure);
  /// The tiles' size changed: thumbnails drawn for the old one look blurred.
  void TileScaleChanged(double scale);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  std::vector<GalleryFigure> figures_;
  QMap<QString, int> rows_;
  double scale_ = 1.0;
};

}  // namespace kolvane

Q_DECLARE_METATYPE(kolvane::GalleryFigure)
