#pragma once

#include <string>

namespace kolvane {

/// A progress display from 0 to 100.
class Gauge {
 public:
  virtual ~Gauge() = default;
  virtual void SetProgress(int percent) = 0;
};

/// What Generate needs from the front end it runs in: a message box, a progress gauge, and a
/// moment for the window to repaint. One host is installed at a time; with none, messages are
/// dropped and the other calls do nothing.
class Host {
 public:
  virtual ~Host() = default;
  /// Shows `text` to the user and returns when the user has seen it.
  virtual void ShowMessage(const std::string& text) = 0;
  /// The gauge the scanners report their progress on; null for none.
  virtual Gauge* ProgressGauge() { return nullptr; }
  /// Lets the window process its pending events, so that status and gauge repaint.
  virtual void ProcessMessages() {}
};

/// Installs `host` while it lives and puts back the one installed before.
class ScopedHost {
 public:
  explicit ScopedHost(Host& host);
  ~ScopedHost();
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

 private:
  Host* previous_;
};

/// The installed host's message box, gauge and event pump.
void ShowMessage(const std::string& text);
Gauge* ProgressGauge();
void ProcessMessages();

}  // namespace kolvane
