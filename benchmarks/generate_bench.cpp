// Throughput of each stage of Generate on synthetic master files of 1, 10 and 100 MB, beside
// two floors over the same bytes: one pass that only counts backslashes and percent signs, and
// one write of as many bytes as Generate saves. Every row counts the master file's bytes, so
// that the rows of one size compare directly with each other and with the whole Generate.
//
//   kolvane_bench [benchmark flags]
//   kolvane_bench --write-master MEGABYTES PATH   writes the synthetic master file and exits

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "generate/generate.h"
#include "generate/graphics.h"
#include "generate/header.h"
#include "generate/loader.h"
#include "generate/scripts.h"
#include "generate/tool_state.h"
#include "platform/disk.h"
#include "synthetic_master.h"
#include "test_support.h"

namespace kolvane::bench {
namespace {

namespace fs = std::filesystem;
constexpr size_t kMegabyte = 1000 * 1000;

/// One synthetic master file on disk, loaded, with what the stages before each stage give.
struct Sample {
  test::ScopedTempDir dir{"kolvane-bench"};
  std::string masterPath;
  size_t masterBytes = 0;
  size_t outputBytes = 0;  // what one Generate saves
  size_t figures = 0;
  ToolState state;
  Memos memos;
  int32_t bodyLine = 0, bodyColumn = 0;
  std::vector<std::string> names;
};

ToolState UnixState(const std::string& masterDir) {
  ToolState state = InitialToolState();
  ApplyVocabulary(state, kUnixVocabulary);
  state.MasterDir = masterDir;
  state.StartDir = "/opt/kolvane";
  AssignGenerateFields(state, "figures");
  return state;
}

size_t SavedBytes(const Sample& s) {
  size_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(s.dir.path()) / "gen"))
    bytes += static_cast<size_t>(entry.file_size());
  return bytes;
}

Sample& SampleOf(size_t megabytes) {
  static std::map<size_t, std::unique_ptr<Sample>> samples;
  std::unique_ptr<Sample>& sample = samples[megabytes];
  if (sample) return *sample;
  sample = std::make_unique<Sample>();
  Sample& s = *sample;
  const std::string text = SyntheticMaster(megabytes * kMegabyte);
  s.masterBytes = text.size();
  s.figures = SyntheticFigureCount(megabytes * kMegabyte);
  s.masterPath = (s.dir.path() / "master.tex").string();
  test::WriteFile(s.masterPath, text);
  std::string error;
  std::string masterDir;
  LoadMasterFile(s.masterPath, s.memos.MemMasterFile, masterDir, error);
  s.state = UnixState(masterDir);
  ExtractHeader(s.memos.MemMasterFile, s.memos.MemoHeader, "\\begin{document}", s.bodyLine,
                s.bodyColumn);
  ExtractGraphics(s.memos.MemMasterFile, s.memos.MemoGraph, s.bodyLine, s.bodyColumn, s.names,
                  s.state.MasterDir);
  Memos scratch = s.memos;
  Generate(s.state, scratch, "figures", nullptr);
  s.outputBytes = SavedBytes(s);
  return s;
}

/// Counts the master's bytes per iteration; false, with the reason shown, when the sample is
/// not what the stages expect.
bool Prepare(benchmark::State& state, const Sample& s) {
  if (s.names.size() != s.figures) {
    state.SkipWithError("the harvest does not find every figure of the synthetic master");
    return false;
  }
  state.counters["figures"] = static_cast<double>(s.figures);
  state.counters["master_bytes"] = static_cast<double>(s.masterBytes);
  return true;
}

void Finish(benchmark::State& state, const Sample& s) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(s.masterBytes));
}

void BM_Load(benchmark::State& state) {
  const Sample& s = SampleOf(static_cast<size_t>(state.range(0)));
  if (!Prepare(state, s)) return;
  for (auto _ : state) {
    LineBuffer master;
    std::string masterDir, error;
    if (!LoadMasterFile(s.masterPath, master, masterDir, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(master);
  }
  Finish(state, s);
}

void BM_ExtractHeader(benchmark::State& state) {
  const Sample& s = SampleOf(static_cast<size_t>(state.range(0)));
  if (!Prepare(state, s)) return;
  LineBuffer header;
  for (auto _ : state) {
    int32_t line = 0, column = 0;
    ExtractHeader(s.memos.MemMasterFile, header, "\\begin{document}", line, column);
    benchmark::DoNotOptimize(header);
  }
  Finish(state, s);
}

void BM_ExtractGraphics(benchmark::State& state) {
  const Sample& s = SampleOf(static_cast<size_t>(state.range(0)));
  if (!Prepare(state, s)) return;
  LineBuffer figures;
  for (auto _ : state) {
    std::vector<std::string> names;
    ExtractGraphics(s.memos.MemMasterFile, figures, s.bodyLine, s.bodyColumn, names,
                    s.state.MasterDir);
    benchmark::DoNotOptimize(names);
  }
  Finish(state, s);
}

void BM_BuildScripts(benchmark::State& state) {
  const Sample& s = SampleOf(static_cast<size_t>(state.range(0)));
  if (!Prepare(state, s)) return;
  const std::string genDir = GenDirOf(s.state);
  for (auto _ : state) {
    LineBuffer scr, del, pdf;
    BuildScripts(s.state, genDir, "/opt/kolvane/utils", s.names, ScriptBuffers{scr, del, pdf});
    benchmark::DoNotOptimize(scr);
  }
  Finish(state, s);
}

void BM_Save(benchmark::State& state) {
  Sample& s = SampleOf(static_cast<size_t>(state.range(0)));
  if (!Prepare(state, s)) return;
  Memos memos = s.memos;
  Generate(s.state, memos, "figures", nullptr);
  const std::string genDir = GenDirOf(s.state);
  for (auto _ : state) {
    std::string error;
    if (!SaveOutputs(s.state, memos, genDir, error)) state.SkipWithError(error.c_str());
  }
  Finish(state, s);
}

void BM_Generate(benchmark::State& state) {
  Sample& s = SampleOf(static_cast<size_t>(state.range(0)));
  if (!Prepare(state, s)) return;
  for (auto _ : state) {
    state.PauseTiming();  // each press starts from a freshly loaded master, as the CLI's does
    ToolState tool = s.state;
    auto memos = std::make_unique<Memos>();
    memos->MemMasterFile = s.memos.MemMasterFile;
    state.ResumeTiming();
    const GenerateResult result = Generate(tool, *memos, "figures", nullptr);
    if (!result.saved) state.SkipWithError(result.error.c_str());
    state.PauseTiming();
    memos.reset();
    state.ResumeTiming();
  }
  Finish(state, s);
}

/// The floor of any scan: one pass that looks at every byte for the two characters a comment
/// or a command starts with.
void BM_FloorCountSpecials(benchmark::State& state) {
  const Sample& s = SampleOf(static_cast<size_t>(state.range(0)));
  if (!Prepare(state, s)) return;
  std::string text;
  std::string error;
  ReadWholeFile(s.masterPath, text, error);
  for (auto _ : state) {
    size_t count = 0;
    for (const char c : text)
      count += static_cast<size_t>(c == '\\') + static_cast<size_t>(c == '%');
    benchmark::DoNotOptimize(count);
  }
  Finish(state, s);
}

/// The floor of saving: the bytes Generate saves, written to one new file with one call.
void BM_FloorWriteOutput(benchmark::State& state) {
  const Sample& s = SampleOf(static_cast<size_t>(state.range(0)));
  if (!Prepare(state, s)) return;
  const std::string bytes(s.outputBytes, 'x');
  const std::string path = (s.dir.path() / "floor.out").string();
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
      state.SkipWithError("cannot write the floor's file");
    if (file != nullptr) std::fclose(file);
  }
  Finish(state, s);
}

void Sizes(benchmark::internal::Benchmark* b) {
  // Wall-clock time: saving waits for the disk, which costs the process no CPU time.
  b->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Load)->Apply(Sizes);
BENCHMARK(BM_ExtractHeader)->Apply(Sizes);
BENCHMARK(BM_ExtractGraphics)->Apply(Sizes);
BENCHMARK(BM_BuildScripts)->Apply(Sizes);
BENCHMARK(BM_Save)->Apply(Sizes);
BENCHMARK(BM_Generate)->Apply(Sizes);
BENCHMARK(BM_FloorCountSpecials)->Apply(Sizes);
BENCHMARK(BM_FloorWriteOutput)->Apply(Sizes);

int WriteMaster(const std::string& megabytes, const std::string& path) {
  const std::string text = SyntheticMaster(std::stoul(megabytes) * kMegabyte);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const bool written =
      file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file != nullptr && std::fclose(file) != 0) return 1;
  return written ? 0 : 1;
}

}  // namespace
}  // namespace kolvane::bench

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--write-master")
    return kolvane::bench::WriteMaster(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
