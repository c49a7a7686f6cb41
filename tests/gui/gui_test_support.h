#pragma once

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "docbuild/tex_tools.h"
#include "platform/process_runner.h"
#include "test_support.h"

namespace kolvane::test {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline QString Q(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

/// Drops `urls` on `target` the way the desktop does: a drag that enters, then the drop.
/// False when the target refused the drag.
inline bool Drop(QWidget& target, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
  return true;
}

inline bool Drop(QWidget& target, const std::filesystem::path& file) {
  return Drop(target, {QUrl::fromLocalFile(Q(file))});
}

/// `pdf` as Ghostscript's pdfwrite draws the PostScript `program`, which is written beside it
/// as PDF.ps, with Ghostscript's output in PDF.log. False when Ghostscript failed.
inline bool GhostscriptPdf(const std::filesystem::path& pdf, const std::string& program) {
  const std::filesystem::path ps = pdf.string() + ".ps";
  WriteFile(ps, program);
  std::string output;  // Ghostscript reads a % in the file name as a page number's place
  for (const char c : pdf.string()) output += c == '%' ? "%%" : std::string(1, c);
  Program gs;
  gs.argv = {
      GhostscriptProgram(),     "-q",       "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
      "-sOutputFile=" + output, ps.string()};
  gs.output = Program::Output::kFile;
  gs.outputFile = pdf.string() + ".log";
  return SystemRunner().RunOne(gs).exitCode == 0;
}

/// The text of a file holding a number, as a conversion script writes its process ids.
inline int NumberIn(const std::filesystem::path& file) {
  std::ifstream in(file);
  int number = 0;
  in >> number;
  return number;
}

/// True while process `pid` runs; one that has ended but was not yet reaped counts as ended.
#ifdef _WIN32
inline bool ProcessRuns(int pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return false;
  const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return runs;
}
#else
inline bool ProcessRuns(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t name = line.rfind(')');
  return name != std::string::npos && name + 2 < line.size() && line[name + 2] != 'Z';
}
#endif

}  // namespace kolvane::test
