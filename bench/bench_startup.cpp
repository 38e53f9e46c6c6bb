// Whole-process start-up of zorvan-batch: the program started, its script
// run and the process ended, as a user scripting many small runs meets it.
// The scripts: an empty one, a default Run > Simulate (which also draws the
// classic plot), and one that writes a figure (which loads Qt's painter).
// ZORVAN_BENCH_BATCH=PATH measures another zorvan-batch (an older build).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path ScriptFile(const std::string& name, const std::string& text) {
  const fs::path path =
      fs::temp_directory_path() / ("zorvan-bench-startup-" + std::to_string(::getpid()) + name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Runs zorvan-batch on the script, standard output and error to the null
// device; the exit status.
int RunBatch(const fs::path& script) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const char* other = std::getenv("ZORVAN_BENCH_BATCH");
  std::string exe = other && *other ? other : ZORVAN_BATCH_EXE, arg = script.string();
  char* argv[] = {exe.data(), arg.data(), nullptr};
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ) == 0) ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Startup(benchmark::State& state, const std::string& name, const std::string& text) {
  const fs::path script = ScriptFile(name, text);
  for (auto _ : state) {
    if (RunBatch(script) != 0) {
      state.SkipWithError("zorvan-batch failed");
      break;
    }
  }
  fs::remove(script);
}

void BM_StartupEmptyScript(benchmark::State& state) { Startup(state, "empty.zs", ""); }
void BM_StartupDefaultSimulate(benchmark::State& state) { Startup(state, "simulate.zs", "mnuSimulate\n"); }
void BM_StartupSimulateAndFigure(benchmark::State& state) {
  const fs::path png =
      fs::temp_directory_path() / ("zorvan-bench-startup-" + std::to_string(::getpid()) + ".png");
  Startup(state, "figure.zs", "mnuSimulate\nmnuExportPlot " + png.string() + "\n");
  fs::remove(png);
}

}  // namespace

BENCHMARK(BM_StartupEmptyScript)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartupDefaultSimulate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartupSimulateAndFigure)->Unit(benchmark::kMillisecond)->UseRealTime();
