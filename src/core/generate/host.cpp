/*
 * Forwards messages, gauge requests and event pumping to the one host held in a process-wide
 * pointer.
 */
#include "generate/host.h"

#include <utility>

namespace kolvane {
namespace {

Host* installed = nullptr;

}  // namespace

// Each scope remembers its predecessor, so scopes must end in reverse order.
ScopedHost::ScopedHost(Host& host) : previous_(std::exchange(installed, &host)) {}

ScopedHost::~ScopedHost() { installed = previous_; }

void ShowMessage(const std::string& text) {
  if (installed != nullptr) installed->ShowMessage(text);
}

Gauge* ProgressGauge() { return installed != nullptr ? installed->ProgressGauge() : nullptr; }

void ProcessMessages() {
  if (installed != nullptr) installed->ProcessMessages();
}

}  // namespace kolvane
