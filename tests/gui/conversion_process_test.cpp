#include "conversion_process.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "gui_test_support.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;
using test::NumberIn;
using test::ProcessRuns;
using test::ScopedTempDir;

const QString kFinished = QStringLiteral("<Finished>");

/// A command of "Run!" that runs `script` in the shell.
RunCommand Shell(const std::string& script) { return {script, {"/bin/sh", "-c", script}, "", ""}; }

/// Everything `conversion` emits, in the order it arrives: each line, and `kFinished`.
void Record(ConversionProcess& conversion, QStringList& emitted) {
  QObject::connect(
      &conversion, &ConversionProcess::LineRead, &conversion,
      [&emitted](const QByteArray& line) { emitted.append(QString::fromLocal8Bit(line)); });
  QObject::connect(&conversion, &ConversionProcess::Finished, &conversion,
                   [&emitted] { emitted.append(kFinished); });
}

/// A script that announces "started" once it has written its own process id to `shellPid`
/// and that of a child to `childPid`, then waits for the child. The child ignores a request to
/// end, as a tool busy in a long job may; the shell says "stopping" when asked to end.
std::string LongScript(const fs::path& shellPid, const fs::path& childPid) {
  return "trap 'echo stopping; exit 1' TERM\n"
         "echo $$ > '" +
         shellPid.string() +
         "'\n"
         "(trap '' TERM; exec sleep 600) &\n"
         "echo $! > '" +
         childPid.string() +
         "'\n"
         "echo started\n"
         "wait\n";
}

}  // namespace

class TestConversionProcess : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void linesOfEveryCommandInOrderThenFinishedOnce();
  void stopEndsTheCommandAndWhatItStartedAndDropsTheRest_data();
  void stopEndsTheCommandAndWhatItStartedAndDropsTheRest();
  void destroyingDuringARunStopsIt();
  void stopEndsTheInterpreterAndWhatItStartedOnWindows();
};

void TestConversionProcess::init() {
#ifdef _WIN32
  if (QTest::currentTestFunction() !=
      QByteArrayLiteral("stopEndsTheInterpreterAndWhatItStartedOnWindows"))
    QSKIP("the commands are shell scripts");
#endif
}

/// Standard output and error of each command come as lines in the order written, a last line
/// without a break included; a command that cannot start is followed by the next one; the
/// standard input is at its end; a Start while running is ignored; Finished comes once, last.
void TestConversionProcess::linesOfEveryCommandInOrderThenFinishedOnce() {
  ConversionProcess conversion;
  QStringList emitted;
  Record(conversion, emitted);
  conversion.Start({
      Shell("read answer; echo \"read: $?\"; echo out; echo err >&2; echo out2; printf tail"),
      RunCommand{"missing", {"/nonexistent/kolvane-missing-program"}, "", ""},
      Shell("printf 'crlf\\r\\n\\nlast\\n'"),
  });
  QVERIFY(conversion.IsRunning());
  conversion.Start({Shell("echo ignored")});

  const QStringList expected{"read: 1", "out", "err",  "out2",   "tail",
                             "crlf",    "",    "last", kFinished};
  QTRY_COMPARE_WITH_TIMEOUT(emitted, expected, 20000);
  QVERIFY(!conversion.IsRunning());
  QCoreApplication::processEvents();
  QCOMPARE(emitted, expected);
}

void TestConversionProcess::stopEndsTheCommandAndWhatItStartedAndDropsTheRest_data() {
  QTest::addColumn<bool>("restartAtOnce");
  QTest::newRow("events handled before the next run") << false;
  QTest::newRow("next run started at once") << true;
}

/// Stop returns once the command's shell has ended; its child, which ignores the request,
/// goes too; the next command never starts. Nothing of the stopped run arrives afterwards,
/// though the shell wrote a line while it was stopped: neither while no run is going nor once
/// the next one has started.
void TestConversionProcess::stopEndsTheCommandAndWhatItStartedAndDropsTheRest() {
  QFETCH(bool, restartAtOnce);
  ScopedTempDir dir;
  const fs::path shellPid = dir.path() / "shell.pid";
  const fs::path childPid = dir.path() / "child.pid";
  ConversionProcess conversion;
  QStringList emitted;
  Record(conversion, emitted);
  conversion.Start({Shell(LongScript(shellPid, childPid)), Shell("echo next")});
  QTRY_COMPARE_WITH_TIMEOUT(emitted, QStringList{"started"}, 20000);
  const int shell = NumberIn(shellPid);
  const int child = NumberIn(childPid);
  QVERIFY(ProcessRuns(shell) && ProcessRuns(child));

  conversion.Stop();
  QVERIFY(!conversion.IsRunning());
  QVERIFY(!ProcessRuns(shell));
  // The "stopping" line is still on its way to this thread.
  if (!restartAtOnce) {
    QCoreApplication::processEvents();
    QCOMPARE(emitted, QStringList{"started"});
  }
  conversion.Start({Shell("echo again")});
  QTRY_COMPARE_WITH_TIMEOUT(emitted, (QStringList{"started", "again", kFinished}), 20000);
  QTRY_VERIFY(!ProcessRuns(child));
  QCOMPARE(emitted, (QStringList{"started", "again", kFinished}));
}

/// The destructor stops a run: nothing is left running and nothing arrives for the object.
void TestConversionProcess::destroyingDuringARunStopsIt() {
  ScopedTempDir dir;
  const fs::path shellPid = dir.path() / "shell.pid";
  const fs::path childPid = dir.path() / "child.pid";
  auto conversion = std::make_unique<ConversionProcess>();
  QStringList emitted;
  Record(*conversion, emitted);
  conversion->Start({Shell(LongScript(shellPid, childPid))});
  QTRY_COMPARE_WITH_TIMEOUT(emitted, QStringList{"started"}, 20000);
  const int shell = NumberIn(shellPid);
  const int child = NumberIn(childPid);

  conversion.reset();
  QVERIFY(!ProcessRuns(shell));
  QTRY_VERIFY(!ProcessRuns(child));
  QCOMPARE(emitted, QStringList{"started"});
}

/// On Windows the command interpreter, the program it started and the one that started in turn
/// are in one job, and Stop ends them all: the last one, which would sleep for a minute, too.
void TestConversionProcess::stopEndsTheInterpreterAndWhatItStartedOnWindows() {
#ifndef _WIN32
  QSKIP("the Windows form of the stop tests above");
#else
  ScopedTempDir dir("kolvane stop");
  fs::copy_file(KOLVANE_TEST_CHILD, dir.path() / "child.exe");
  ConversionProcess conversion;
  QStringList emitted;
  Record(conversion, emitted);
  const RunCommand spawn{
      "child.exe spawn sleeper.pid wait", {}, "child.exe spawn sleeper.pid wait", dir.str()};
  conversion.Start({spawn, RunCommand{"echo next", {}, "echo next", dir.str()}});
  QTRY_COMPARE_WITH_TIMEOUT(emitted, QStringList{"started"}, 20000);
  const int sleeper = NumberIn(dir.path() / "sleeper.pid");
  QVERIFY(ProcessRuns(sleeper));

  conversion.Stop();
  QVERIFY(!conversion.IsRunning());
  QTRY_VERIFY(!ProcessRuns(sleeper));
  QCoreApplication::processEvents();
  QCOMPARE(emitted, QStringList{"started"});
#endif
}

}  // namespace kolvane

QTEST_GUILESS_MAIN(kolvane::TestConversionProcess)
#include "conversion_process_test.moc"
