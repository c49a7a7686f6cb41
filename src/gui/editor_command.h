#pragma once

#include <QString>
#include <QStringList>

namespace kolvane {

/// The program and arguments that open `file` at `line` by the user's editor command, split as
/// a shell would split it (quotes group words) but run by no shell: in every word "%f" becomes
/// the file and "%l" the line, "%%" a "%". A command without "%f" gets the file as its last
/// argument. Empty for an empty command, which means the desktop's own handler.
///
/// `EditorArguments("emacsclient -n +%l %f", "/d/a b.tex", 12)` gives
/// {"emacsclient", "-n", "+12", "/d/a b.tex"}.
QStringList EditorArguments(const QString& command, const QString& file, int line);

}  // namespace kolvane
