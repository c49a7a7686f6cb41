/*
 * Starts the window program: it names the application, reads the command line, shows the window
 * and loads a master file, either the one given as an argument or that of the last session.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>

#include "dialogs.h"
#include "form1.h"
#include "main_window.h"
#include "start_file.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kolvane-gui"));
  QApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
  // Matches the installed kolvane.desktop, whose icon the desktop then shows for the window.
  QApplication::setDesktopFileName(QStringLiteral("kolvane"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "The kolvane window: turns the psfrag figures of a LaTeX document into PDFs."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("master"),
                               QStringLiteral("The document's master .tex file to load at start."),
                               QStringLiteral("[MASTER.tex]"));
  // Ends the program by itself after --help, --version or an unknown option, so no window is made
  // then.
  parser.process(app);

  // Declared before the window, which keeps references to both objects; locals are destroyed in
  // reverse order, so they outlive it.
  kolvane::QtDialogs dialogs;
  QSettings settings(QStringLiteral("kolvane"), QStringLiteral("kolvane-gui"));
  kolvane::MainWindow window(dialogs, settings);
  window.show();
  if (!parser.positionalArguments().isEmpty())
    kolvane::LoadStartFile(*window.Form, parser.positionalArguments().first());
  else
    window.LoadLastMaster();
  return app.exec();
}
