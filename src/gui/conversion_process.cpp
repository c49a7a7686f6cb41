#include "conversion_process.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <utility>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif

namespace kolvane {
namespace {

// How long a command is given to end after it was asked to stop, before it is killed.
constexpr int kStopGraceMs = 2000;

}  // namespace

ConversionProcess::ConversionProcess(QObject* parent)
    : QObject(parent), process_(new QProcess(this)) {
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
  process_->setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
  connect(process_, &QProcess::readyReadStandardOutput, this, [this] { ReadOutput(false); });
  connect(process_, &QProcess::finished, this, &ConversionProcess::CommandEnded);
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) CommandEnded();
  });
}

ConversionProcess::~ConversionProcess() { Stop(); }

void ConversionProcess::Start(std::vector<RunCommand> commands) {
  if (running_) return;
  commands_ = std::move(commands);
  next_ = 0;
  running_ = true;
  StartNext();
}

void ConversionProcess::StartNext() {
  if (next_ == commands_.size()) {
    running_ = false;
    emit Finished();
    return;
  }
  const RunCommand& command = commands_[next_++];
  pending_.clear();
#ifdef Q_OS_WIN
  process_->setProgram(qEnvironmentVariable("COMSPEC", QStringLiteral("cmd.exe")));
  process_->setNativeArguments(QStringLiteral("/c ") + QString::fromLocal8Bit(command.line));
  process_->setArguments({});
#else
  QStringList arguments;
  for (size_t i = 1; i < command.argv.size(); ++i)
    arguments.append(QString::fromLocal8Bit(command.argv[i]));
  process_->setProgram(QString::fromLocal8Bit(command.argv.front()));
  process_->setArguments(arguments);
#endif
  process_->start(QIODevice::ReadOnly);
}

void ConversionProcess::ReadOutput(bool flush) {
  pending_.append(process_->readAllStandardOutput());
  qsizetype start = 0;
  for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n', start)) {
    QByteArray line = pending_.mid(start, end - start);
    if (line.endsWith('\r')) line.chop(1);
    start = end + 1;
    emit LineRead(line);
  }
  pending_.remove(0, start);
  if (flush && !pending_.isEmpty()) emit LineRead(std::exchange(pending_, QByteArray()));
}

void ConversionProcess::CommandEnded() {
  if (!running_) return;
  ReadOutput(true);
  StartNext();
}

void ConversionProcess::Stop() {
  if (!running_) return;
  running_ = false;
  if (process_->state() == QProcess::NotRunning) return;
#ifdef Q_OS_UNIX
  const auto group = static_cast<pid_t>(process_->processId());
  if (group <= 1) {  // not started yet: nothing of its own to signal
    process_->kill();
    process_->waitForFinished(-1);
    return;
  }
  ::kill(-group, SIGTERM);
  if (!process_->waitForFinished(kStopGraceMs)) ::kill(-group, SIGKILL);
  // What the shell left behind in its group goes too.
  ::kill(-group, SIGKILL);
#else
  process_->kill();
#endif
  process_->waitForFinished(-1);
}

}  // namespace kolvane
