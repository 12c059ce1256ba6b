// SPDX-License-Identifier: GPL-3.0-or-later
// What `quiztool results` costs beside reading the same journal with cat
// and with jq -s length, in one run: journals of exam runs made here (one
// large file, and the same records in a file a computer), each command
// started in turn, run after run, and the medians of the wall time and the
// peak resident memory printed with their ratios; then the report's files
// (--csv, --xlsx, --html) beside the table alone.
//
// Usage: journal_benchmarks [records, default 100000] [runs, default 5]
// [quiztool, default the one built beside this program] [quiztool before]
// (another quiztool, such as one built from an older commit, whose table
// and files are measured in the same rounds, beside its own table)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "journal/identity.h"
#include "journal/run_record.h"

namespace {

namespace fs = std::filesystem;
using quiz::journal::RunRecord;

constexpr int kQuestions = 12;
constexpr int kComputers = 30;

// A finished exam of twelve questions, as the programs leave one.
RunRecord ExamRun(std::mt19937& random, int computer, int n) {
  static const char* const kLetters[] = {"а", "б", "в", "г"};
  RunRecord record;
  record.id = quiz::journal::NewRecordId();
  char time[32];
  std::snprintf(time, sizeof time, "2026-%02d-%02dT%02d:%02d:%02d+03:00", 9 + n % 4, 1 + n % 28, 8 + n % 7, n % 60,
                (n * 7) % 60);
  record.time = time;
  record.program = "exam";
  record.student = "Ученик " + std::to_string(n % 300);
  record.user = "u";
  record.host = "pc" + std::to_string(computer);
  record.test = "/srv/школа/география.key";
  record.testId = std::string(64, 'a');
  for (int q = 1; q <= kQuestions; ++q) {
    record.questions.push_back(q);
    record.answers.emplace_back(kLetters[random() % 4]);
    record.right.push_back(random() % 10 < 7);
  }
  record.asked = kQuestions;
  record.rightCount = static_cast<std::int32_t>(std::ranges::count(record.right, true));
  record.score = record.rightCount * 100.0 / kQuestions;
  if (*record.score > 85) {
    record.grade = 5;
  } else if (*record.score >= 70) {
    record.grade = 4;
  } else if (*record.score > 50) {
    record.grade = 3;
  } else {
    record.grade = 2;
  }
  record.seconds = static_cast<double>(random() % 60'000) / 100;
  record.version = "1.0.0";
  record.finished = true;
  return record;
}

// The records in one file, and the same records in a file a computer.
std::uintmax_t WriteJournals(const fs::path& folder, int records) {
  fs::create_directories(folder / "one");
  fs::create_directories(folder / "class");
  std::mt19937 random(1);
  std::ofstream one(folder / "one" / "pc0-u.jsonl", std::ios::binary);
  std::vector<std::ofstream> computers;
  for (int c = 0; c < kComputers; ++c) {
    computers.emplace_back(folder / "class" / ("pc" + std::to_string(c) + "-u.jsonl"), std::ios::binary);
  }
  for (int n = 0; n < records; ++n) {
    RunRecord record = ExamRun(random, 0, n);
    one << quiz::journal::ToJsonLine(record) << '\n';
    record.host = "pc" + std::to_string(n % kComputers);
    computers[static_cast<std::size_t>(n % kComputers)] << quiz::journal::ToJsonLine(record) << '\n';
  }
  one.close();
  for (std::ofstream& file : computers) file.close();
  if (!one || !std::ranges::all_of(computers, [](const std::ofstream& file) { return !file.fail(); })) {
    std::fprintf(stderr, "journal_benchmarks: the journals could not be written in %s\n", folder.c_str());
    std::exit(1);
  }
  return fs::file_size(folder / "one" / "pc0-u.jsonl");
}

struct Measured {
  double seconds = 0;
  long peakKb = 0;
};

// One command, its output to /dev/null; nothing when it could not be run.
std::optional<Measured> Run(const std::vector<std::string>& command) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    std::FILE* null = std::freopen("/dev/null", "w", stdout);
    if (null == nullptr) ::_exit(126);
    std::vector<char*> arguments;
    for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    ::execvp(arguments[0], arguments.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return std::nullopt;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // quiztool results ends with 1 where it names a problem; every run here is sound.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return Measured{seconds, usage.ru_maxrss};
}

double Median(std::vector<double> values) {
  std::ranges::sort(values);
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Case {
  const char* name;
  std::vector<std::string> command;
  std::size_t group;  // the case of its cat; its jq and its table follow it
  std::vector<double> seconds, peaksMb;
};

double MedianOf(const std::vector<Case>& cases, std::size_t at) {
  return at < cases.size() && !cases[at].seconds.empty() ? Median(cases[at].seconds) : 0;
}

// A ratio, or nothing where either side was not measured.
std::string Ratio(double seconds, double beside) {
  if (beside <= 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds / beside);
  return text;
}

void Print(const std::vector<Case>& cases, std::uintmax_t journalBytes) {
  std::printf("| what | time | peak memory | / cat | / jq -s length | / the table | memory / journal |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const Case& one : cases) {
    if (one.seconds.empty()) {
      std::printf("| %s | not run | | | | | |\n", one.name);
      continue;
    }
    const double seconds = Median(one.seconds), peak = Median(one.peaksMb);
    std::printf("| %s | %.3f s | %.0f MB | %s | %s | %s | %.2f |\n", one.name, seconds, peak,
                Ratio(seconds, MedianOf(cases, one.group)).c_str(),
                Ratio(seconds, MedianOf(cases, one.group + 1)).c_str(),
                Ratio(seconds, MedianOf(cases, one.group + 2)).c_str(), peak * 1e6 / static_cast<double>(journalBytes));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 100'000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string quiztool = argc > 3 ? argv[3] : QUIZ_QUIZTOOL;
  char pattern[] = "/tmp/journal-benchmarks-XXXXXX";
  if (records <= 0 || runs <= 0 || ::mkdtemp(pattern) == nullptr) {
    std::fprintf(stderr, "usage: journal_benchmarks [records] [runs] [quiztool] [quiztool before]\n");
    return 2;
  }
  const fs::path folder = pattern;
  const std::uintmax_t bytes = WriteJournals(folder, records);
  const std::string one = (folder / "one" / "pc0-u.jsonl").string(), out = (folder / "out").string();
  std::vector<std::string> classFiles;
  for (int c = 0; c < kComputers; ++c)
    classFiles.push_back((folder / "class" / ("pc" + std::to_string(c) + "-u.jsonl")).string());
  std::vector<std::string> catClass{"cat"}, jqClass{"jq", "-s", "length"};
  catClass.insert(catClass.end(), classFiles.begin(), classFiles.end());
  jqClass.insert(jqClass.end(), classFiles.begin(), classFiles.end());
  std::vector<Case> cases = {
      {"`cat`, one file", {"cat", one}, 0, {}, {}},
      {"`jq -s length`, one file", {"jq", "-s", "length", one}, 0, {}, {}},
      {"`quiztool results`, one file", {quiztool, "results", one}, 0, {}, {}},
      {"`quiztool results --csv`, one file", {quiztool, "results", "--csv", out + ".csv", one}, 0, {}, {}},
      {"`quiztool results --xlsx`, one file", {quiztool, "results", "--xlsx", out + ".xlsx", one}, 0, {}, {}},
      {"`quiztool results --html`, one file", {quiztool, "results", "--html", out + ".html", one}, 0, {}, {}},
      {"`cat`, 30 files", catClass, 6, {}, {}},
      {"`jq -s length`, 30 files", jqClass, 6, {}, {}},
      {"`quiztool results`, 30 files", {quiztool, "results", (folder / "class").string()}, 6, {}, {}},
  };
  if (argc > 4) {
    // The same commands of the quiztool before, in the same rounds, its ratios to its own table.
    const std::string before = argv[4];
    const std::size_t group = cases.size();
    cases.push_back({"`cat`, one file, again", {"cat", one}, group, {}, {}});
    cases.push_back({"`jq -s length`, one file, again", {"jq", "-s", "length", one}, group, {}, {}});
    cases.push_back({"`quiztool results`, one file, before", {before, "results", one}, group, {}, {}});
    cases.push_back({"`quiztool results --csv`, one file, before",
                     {before, "results", "--csv", out + "-b.csv", one},
                     group,
                     {},
                     {}});
    cases.push_back({"`quiztool results --xlsx`, one file, before",
                     {before, "results", "--xlsx", out + "-b.xlsx", one},
                     group,
                     {},
                     {}});
    cases.push_back({"`quiztool results --html`, one file, before",
                     {before, "results", "--html", out + "-b.html", one},
                     group,
                     {},
                     {}});
  }
  for (int run = 0; run < runs; ++run) {
    for (Case& one : cases) {
      if (const std::optional<Measured> measured = Run(one.command)) {
        one.seconds.push_back(measured->seconds);
        one.peaksMb.push_back(static_cast<double>(measured->peakKb) / 1000);
      }
    }
  }
  double load[3] = {};
  const int loads = ::getloadavg(load, 3);
  std::printf("%d records, one file of %.1f MB, %d runs each, medians; load average %.1f (%u cores)\n\n", records,
              static_cast<double>(bytes) / 1e6, runs, loads > 0 ? load[0] : 0.0, std::thread::hardware_concurrency());
  Print(cases, bytes);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
