#pragma once

#include <QString>

namespace kolvane {

class TForm1;

/// Loads the master file named on the command line as if it had been dropped on the window:
/// the suffix is checked, and `Edit1` shows the absolute path a drop would give.
void LoadStartFile(TForm1& form, const QString& argument);

}  // namespace kolvane
