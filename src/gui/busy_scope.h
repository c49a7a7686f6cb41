#pragma once

#include <QWidget>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kolvane {

/// Disables `controls` and raises `busy` for its lifetime, then gives every control back the
/// state it had, so that "Run!" stays disabled when start-up disabled it.
class BusyScope {
 public:
  BusyScope(bool& busy, std::initializer_list<QWidget*> controls) : busy_(busy) {
    busy_ = true;
    for (QWidget* control : controls) {
      saved_.emplace_back(control, control->isEnabled());
      control->setEnabled(false);
    }
  }
  ~BusyScope() {
    for (const auto& [control, enabled] : saved_) control->setEnabled(enabled);
    busy_ = false;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
  std::vector<std::pair<QWidget*, bool>> saved_;
};

}  // namespace kolvane
