#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/process_runner.h"

namespace kolvane {

/// One picture wanted: the first page of the PDF at `pdf`, fitted into `box` device pixels.
/// `key` names the request in the answer.
struct ThumbnailRequest {
  QString key;
  QString pdf;
  QSize box;
};

/// Draws the first page of PDFs with Ghostscript (started through the program seam, several at
/// once) on a worker thread of its own, so that the window never waits for it. A Ghostscript
/// that takes longer than half a minute is stopped and its PDF reported as not drawn.
///
/// Pictures are kept by the PDF's bytes and the size asked for: a PDF whose bytes were drawn at
/// that size before is answered from memory, whatever its name, and a rebuild that changed one
/// figure draws one. Ghostscript reads a copy of the bytes that were hashed, in a temporary
/// directory of this object's own, with -dSAFER, and draws at most the box asked for.
class ThumbnailRenderer final : public QObject {
  Q_OBJECT

 public:
  /// `runner` starts Ghostscript and must outlive this object.
  explicit ThumbnailRenderer(ProcessRunner& runner = SystemRunner(), QObject* parent = nullptr);
  /// Ends a drawing still going and returns once it has ended.
  ~ThumbnailRenderer() override;
  ThumbnailRenderer(const ThumbnailRenderer&) = delete;
  ThumbnailRenderer& operator=(const ThumbnailRenderer&) = delete;

  /// Queues `requests` behind those already waiting and returns at once; each is answered by
  /// `Rendered`, in the order asked.
  void Request(std::vector<ThumbnailRequest> requests);

  /// The largest PDF it reads, in bytes.
  static constexpr qint64 kLargestPdf = qint64{256} << 20;
  /// The bytes of pictures it keeps; the ones used longest ago go first.
  static constexpr qsizetype kKeptBytes = qsizetype{256} << 20;

 signals:
  /// The picture for the request `key` (its device pixel ratio is 1), or, when there is
  /// none, `error` saying why.
  void Rendered(const QString& key, const QImage& image, const QString& error);

 private:
  struct Answer {
    QString key;
    QImage image;
    QString error;
  };
  void Work();
  bool Ending();
  std::vector<Answer> Draw(const std::vector<ThumbnailRequest>& requests);

  ProcessRunner& runner_;
  QTemporaryDir scratch_;
  QCache<QString, QImage> drawn_;  // by hash and size, costing their bytes; the worker's alone

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<ThumbnailRequest> waiting_;
  bool ending_ = false;  // the object goes: Ghostscript is stopped and nothing more drawn
  Cancellation stop_;    // requested as it goes, for the drawings under way
  std::thread worker_;
};

}  // namespace kolvane
