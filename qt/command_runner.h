// Long menu commands (Simulate, the fits and the separations) on a worker
// thread. The command runs on a copy of the state with a platform of its own:
// message boxes are shown at once (the worker waits for OK), while the
// results lines, the windows it shows and the plot it draws are kept in order
// and handed to the real platform only when the command has ended. Then the
// copy becomes the state. A cancelled command is dropped whole: the store,
// the plot, the results and the parameters stay exactly as before it.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zorvan {

struct State;
class QtPlatform;
class WorkerPlatform;

// What the worker has done so far, read by the window's progress bar.
struct CommandStatus {
  double fraction = 0.0;  // of the current simulation, 0 to 1
  int iteration = 0;      // of a fit, 0 before the first
  double leastSquare = 0.0;
};

class CommandRunner : public QObject {
  Q_OBJECT

 public:
  CommandRunner(State& st, QtPlatform& platform, QObject* parent = nullptr);
  ~CommandRunner() override;

  // The commands that run on the worker thread.
  static bool IsLong(const std::string& item);

  // Runs the command and returns when it has ended; the event loop keeps
  // turning meanwhile. Returns false when it was cancelled (nothing changed).
  bool Run(const std::string& item);
  bool Running() const { return running_; }
  const std::string& Item() const { return item_; }
  // Asks the running command to stop; it ends at its next point or
  // simulation.
  void Cancel();
  CommandStatus Status() const;

 signals:
  void started();
  void ended();

 private:
  State& st_;
  QtPlatform& platform_;
  bool running_ = false;
  std::string item_;
  std::atomic<bool> cancel_{false};
  mutable std::mutex statusMutex_;
  CommandStatus status_;
};

}  // namespace zorvan
