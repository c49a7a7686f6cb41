/*
 * Resolves a name against the current directory, cleans it and hands it over as a one-file drop.
 */
#include "start_file.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "form1.h"

namespace kolvane {

void LoadStartFile(TForm1& form, const QString& argument) {
  const QString path = QDir::cleanPath(QFileInfo(argument).absoluteFilePath());
  form.HandleDropFiles({QUrl::fromLocalFile(path)});
}

}  // namespace kolvane
