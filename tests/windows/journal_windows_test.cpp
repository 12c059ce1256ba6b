// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's writing on Windows under Wine, as on Linux: each record kept
// in this computer's pending store first, then delivered by the real
// training-exam-deliver.exe (BackgroundJournal) or in the test's process
// (AppendRecord), so that a folder that cannot take it, a program killed
// between keeping and delivering, or a delivery cut short loses nothing;
// the school's share by its UNC path; the command line that starts the
// deliverer; ids of the shapes Linux gives.
#include <windows.h>
// After windows.h, whose types it uses.
#include <gtest/gtest.h>
#include <shellapi.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "journal/background_journal.h"
#include "journal/delivery_call.h"
#include "journal/delivery_process.h"
#include "journal/identity.h"
#include "journal/journal_file.h"
#include "journal/pending_store.h"
#include "journal/store_system.h"
#include "tests/journal/sample_exam.h"
#include "tests/support/temp_folder.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using testing::JournalLine;
using testing::SampleExam;
using testing::TempFolder;

// The journal folder and this computer's own folder beside it, never in it.
JournalPlace PlaceIn(const TempFolder& temp, const fs::path& folder) { return {folder, temp / "local", "pc01", "u"}; }

// The class's journal folder, there and writable.
JournalPlace ClassFolder(const TempFolder& temp) {
  fs::create_directories(temp / "class");
  return PlaceIn(temp, temp / "class");
}

PendingStore StoreOf(const JournalPlace& place) { return PendingStore(place.localFolder, place.folder); }

// The journal files in the folder, and all their lines one file after another.
struct Journal {
  std::size_t files = 0;
  std::string lines;
};
Journal JournalIn(const fs::path& folder) {
  Journal journal;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().extension() != ".jsonl") continue;
    ++journal.files;
    journal.lines += TempFolder::ReadFile(entry->path());
  }
  return journal;
}

// A start of a program that gives one record to its journal and closes:
// the real deliverer delivers it, with whatever waits for the same folder.
Appended RecordOfTheNextStart(const JournalPlace& place, const RunRecord& record) {
  Appended outcome;
  BackgroundJournal journal([&](const RunRecord&, const Appended& appended) { outcome = appended; });
  journal.Append(place, record);
  EXPECT_TRUE(journal.WaitUntilWritten(std::chrono::seconds(60)));
  return outcome;
}

bool Holds(const std::string& lines, const RunRecord& record) {
  return lines.find(JournalLine(record)) != std::string::npos;
}

// How many times a line names the student.
std::size_t TimesNamed(const std::string& lines, int student) {
  const std::string named = "\"student\":\"Иванов Пётр " + std::to_string(student) + "\"";
  std::size_t times = 0;
  for (std::size_t at = lines.find(named); at != std::string::npos; at = lines.find(named, at + 1)) ++times;
  return times;
}

// Waits for a file a process of the test's makes: a minute at most.
bool Appears(const fs::path& file) {
  std::error_code error;
  for (int waited = 0; waited < 60 * 50 && !fs::exists(file, error); ++waited) ::Sleep(20);
  return fs::exists(file, error);
}

TEST(WindowsJournal, RecordsGoWholeIntoOneFileOfThisComputerAndLeaveTheStore) {
  const TempFolder temp;
  const JournalPlace place = ClassFolder(temp);
  const RunRecord first = SampleExam("pc01", 1), second = SampleExam("pc01", 2);
  EXPECT_TRUE(AppendRecord(place, first).toJournal);
  EXPECT_TRUE(AppendRecord(place, second).toJournal);
  const Journal journal = JournalIn(place.folder);
  EXPECT_EQ(journal.files, 1u);
  EXPECT_EQ(journal.lines, JournalLine(first) + JournalLine(second));
  EXPECT_EQ(StoreOf(place).CountWaiting(), 0u);
}

// A folder that cannot take the record, and how it is mended later.
struct Unwritable {
  const char* name;
  void (*spoil)(const fs::path& folder);
  void (*mend)(const fs::path& folder);
};

const Unwritable kUnwritable[] = {
    {"a share that is not there", [](const fs::path&) {}, [](const fs::path& f) { fs::create_directories(f); }},
    {"a file where the folder should be", [](const fs::path& f) { std::ofstream(f) << "x"; },
     [](const fs::path& f) {
       fs::remove(f);
       fs::create_directories(f);
     }},
};

TEST(WindowsJournal, ARecordTheFolderCannotTakeIsKeptAndTheNextStartDeliversIt) {
  for (const Unwritable& c : kUnwritable) {
    const TempFolder temp;
    const JournalPlace place = PlaceIn(temp, temp / "share");
    c.spoil(place.folder);
    const RunRecord early = SampleExam("pc01", 1), later = SampleExam("pc01", 2);
    const Appended refused = AppendRecord(place, early);
    EXPECT_FALSE(refused.toJournal) << c.name;
    EXPECT_TRUE(refused.kept) << c.name;
    EXPECT_FALSE(refused.reason.empty()) << c.name;
    EXPECT_EQ(StoreOf(place).CountWaiting(), 1u) << c.name;
    EXPECT_FALSE(fs::is_directory(place.folder)) << c.name << ": a missing share is never made";

    c.mend(place.folder);
    EXPECT_TRUE(RecordOfTheNextStart(place, later).toJournal) << c.name;
    const Journal journal = JournalIn(place.folder);
    EXPECT_EQ(journal.lines, JournalLine(early) + JournalLine(later)) << c.name;
    EXPECT_EQ(StoreOf(place).CountWaiting(), 0u) << c.name;
  }
}

// What a program killed after keeping its records and before their
// delivery leaves: one renamed into new/, one written whole in tmp/ but not
// renamed, one torn in tmp/ mid-write.
TEST(WindowsJournal, WhatAKillLeavesInTheStoreIsDeliveredOnceAndATornRecordSwept) {
  const TempFolder temp;
  const JournalPlace place = ClassFolder(temp);
  const PendingStore store = StoreOf(place);
  const RunRecord kept = SampleExam("pc01", 1), inTmp = SampleExam("pc01", 2), next = SampleExam("pc01", 3);
  ASSERT_FALSE(store.Keep(JournalLine(kept)).name.empty());
  temp.Write(store.Root() / "tmp" / "00000000000000000002.whole", JournalLine(inTmp));
  temp.Write(store.Root() / "tmp" / "00000000000000000003.torn", JournalLine(SampleExam("pc01", 4)).substr(0, 50));
  EXPECT_TRUE(RecordOfTheNextStart(place, next).toJournal);
  const Journal journal = JournalIn(place.folder);
  EXPECT_EQ(journal.files, 1u);
  EXPECT_TRUE(Holds(journal.lines, kept) && Holds(journal.lines, inTmp) && Holds(journal.lines, next)) << journal.lines;
  EXPECT_EQ(journal.lines.size(), (JournalLine(kept) + JournalLine(inTmp) + JournalLine(next)).size());
  EXPECT_EQ(store.CountWaiting(), 0u);
  EXPECT_TRUE(store.Names(store.Root() / "tmp").empty());
  EXPECT_EQ(TempFolder::ReadFile(store.Root() / "torn"), "1\n");
}

// A program killed as soon as its record is kept (tests/windows/
// killed_after_keeping_main.cpp), its delivery started or not: the next
// start finds each record once. The paths go as UTF-8, as the deliverer's do.
TEST(WindowsJournal, AProgramKilledOnceItsRecordIsKeptLosesNothing) {
  const TempFolder temp;
  const JournalPlace place = ClassFolder(temp);
  const fs::path program = ThisProgram().parent_path() / "killed_after_keeping.exe";
  ASSERT_TRUE(fs::is_regular_file(program)) << program;
  for (int n = 10; n < 14; ++n) {
    StartedDelivery started =
        StartDelivery(program, {Utf8Of(place.folder), Utf8Of(place.localFolder), std::to_string(n)}, std::nullopt);
    ASSERT_TRUE(started.Started()) << started.error;
    static_cast<void>(HearDelivery(started));
  }
  EXPECT_TRUE(RecordOfTheNextStart(place, SampleExam("pc01", 1)).toJournal);
  const std::string lines = JournalIn(place.folder).lines;
  for (int n = 10; n < 14; ++n) EXPECT_EQ(TimesNamed(lines, n), 1u) << n;
  EXPECT_EQ(StoreOf(place).CountWaiting(), 0u);
}

// A delivery that hangs (tests/windows/hung_deliverer_main.cpp): the
// window closes all the same, once its record is kept; the record waits on
// this computer, and the next start, once the share answers, brings it
// with its own, neither lost nor twice.
TEST(WindowsJournal, AHungDeliveryHoldsNeitherTheCloseNorTheRecord) {
  const TempFolder temp;
  const JournalPlace place = ClassFolder(temp);
  const fs::path hung = ThisProgram().parent_path() / "hung_deliverer.exe";
  ASSERT_TRUE(fs::is_regular_file(hung)) << hung;
  const RunRecord early = SampleExam("pc01", 1), later = SampleExam("pc01", 2);
  {
    BackgroundJournal journal([](const RunRecord&, const Appended&) {}, hung);
    journal.Append(place, early);
    ASSERT_TRUE(journal.WaitUntilKept(std::chrono::seconds(60)));
  }  // here the window is closed, its delivery still hung
  EXPECT_EQ(StoreOf(place).CountWaiting(), 1u);
  temp.Write("release", "");
  EXPECT_TRUE(RecordOfTheNextStart(place, later).toJournal);
  EXPECT_EQ(JournalIn(place.folder).lines, JournalLine(early) + JournalLine(later));
  EXPECT_EQ(StoreOf(place).CountWaiting(), 0u);
}

// A launcher's job that ends its processes with the program (the test
// closes it as the launcher would): a delivery leaves that job where the job
// allows it and goes on; where it does not, it ends with the program and
// the record waits for the next start, which brings it once.
struct Job {
  const char* name;
  DWORD limits;
  bool deliverySurvives;
};
const Job kJobs[] = {
    {"a job its processes may leave", JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK, true},
    {"a job its processes may not leave", JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE, false},
};

TEST(WindowsJournal, ADeliveryLeavesTheProgramsJobWhereTheJobAllows) {
  for (const Job& c : kJobs) {
    const TempFolder temp;
    const JournalPlace place = ClassFolder(temp);
    const std::string name = "quiz-job-" + NewWriterId();
    const HANDLE job = ::CreateJobObjectA(nullptr, name.c_str());
    ASSERT_NE(job, nullptr) << c.name;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = c.limits;
    ASSERT_TRUE(::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits));
    StartedDelivery program = StartDelivery(ThisProgram().parent_path() / "killed_after_keeping.exe",
                                            {Utf8Of(place.folder), Utf8Of(place.localFolder), "20", name,
                                             Utf8Of(ThisProgram().parent_path() / "hung_deliverer.exe")},
                                            std::nullopt);
    ASSERT_TRUE(program.Started()) << c.name;
    // Its end, not its output's: Wine gives the delivery the program's
    // standard handles too, which the hung delivery would hold open.
    ::WaitForSingleObject(reinterpret_cast<HANDLE>(program.process), INFINITE);
    ::CloseHandle(reinterpret_cast<HANDLE>(program.process));
    ASSERT_TRUE(Appears(temp / "started")) << c.name << ": the delivery never started";
    const HANDLE delivery = ::OpenProcess(SYNCHRONIZE, FALSE, std::stoul(TempFolder::ReadFile(temp / "started")));
    ASSERT_NE(delivery, nullptr) << c.name;
    ::CloseHandle(job);  // the launcher gone: the job's processes end with it
    temp.Write("release", "");
    ::WaitForSingleObject(delivery, INFINITE);
    ::CloseHandle(delivery);
    EXPECT_EQ(fs::exists(temp / "survived"), c.deliverySurvives) << c.name;
    EXPECT_TRUE(RecordOfTheNextStart(place, SampleExam("pc01", 21)).toJournal) << c.name;
    EXPECT_EQ(TimesNamed(JournalIn(place.folder).lines, 20), 1u) << c.name;
  }
}

// The real deliverer killed (TerminateProcess, as Task Manager ends it) at
// whatever point it has reached, sooner or later for each record: the next
// start delivers every record, each once.
TEST(WindowsJournal, ADelivererKilledAtAnyPointLosesNothingAndWritesNothingTwice) {
  const TempFolder temp;
  const JournalPlace place = ClassFolder(temp);
  const PendingStore store = StoreOf(place);
  std::vector<RunRecord> given;
  for (int n = 0; n < 6; ++n) {
    given.push_back(SampleExam("pc01", n));
    const PendingStore::Kept kept = store.Keep(JournalLine(given.back()));
    ASSERT_FALSE(kept.name.empty()) << kept.reason;
    StartedDelivery started =
        StartDelivery(DelivererBesideThisProgram(), DeliveryArguments({place, NewWriterId(), kept.name}), std::nullopt);
    ASSERT_TRUE(started.Started()) << started.error;
    ::Sleep(static_cast<DWORD>(n * 15));  // a later point of its work for each record
    ::TerminateProcess(reinterpret_cast<HANDLE>(started.process), 9);
    static_cast<void>(HearDelivery(started));
  }
  given.push_back(SampleExam("pc01", 6));
  EXPECT_TRUE(RecordOfTheNextStart(place, given.back()).toJournal);
  const Journal journal = JournalIn(place.folder);
  std::size_t size = 0;
  for (const RunRecord& record : given) {
    EXPECT_TRUE(Holds(journal.lines, record)) << record.id;
    size += JournalLine(record).size();
  }
  EXPECT_EQ(journal.lines.size(), size) << "a record written twice, or a torn line left";
  EXPECT_EQ(store.CountWaiting(), 0u);
}

// A delivery cut short (the share gone mid-write) leaves its record taken by
// its writer and a torn line in that writer's file: the next delivery cuts
// the line back and finishes the record in the same file, once.
TEST(WindowsJournal, ADeliveryCutShortIsFinishedInItsOwnFile) {
  const TempFolder temp;
  const JournalPlace place = ClassFolder(temp);
  const PendingStore store = StoreOf(place);
  const RunRecord first = SampleExam("pc01", 1), cut = SampleExam("pc01", 2), next = SampleExam("pc01", 3);
  ASSERT_TRUE(AppendRecord(place, first).toJournal);
  std::vector<std::string> locks;
  for (const std::string& name : store.Names(store.Delivering())) {
    if (name.ends_with(".lock")) locks.push_back(name.substr(0, name.size() - 5));
  }
  ASSERT_EQ(locks.size(), 1u);
  const fs::path file = place.folder / (locks[0] + ".jsonl");
  std::ofstream(file, std::ios::binary | std::ios::app) << JournalLine(cut).substr(0, 60);
  temp.Write(store.Delivering() / locks[0] / "00000000000000000002.cut", JournalLine(cut));
  ASSERT_TRUE(AppendRecord(place, next).toJournal);
  EXPECT_EQ(TempFolder::ReadFile(file), JournalLine(first) + JournalLine(cut) + JournalLine(next));
  EXPECT_EQ(JournalIn(place.folder).files, 1u);
  EXPECT_EQ(store.CountWaiting(), 0u);
}

// Two runs of the programs (two writer ids) on one computer write one file:
// the writer is kept on this computer and reused.
TEST(WindowsJournal, TheWriterIsKeptAndReusedByTheNextRun) {
  if (ComputerMarks().empty()) GTEST_SKIP() << "this computer shows no network card, so no writer is reused";
  const TempFolder temp;
  const JournalPlace place = ClassFolder(temp);
  const RunRecord first = SampleExam("pc01", 1), second = SampleExam("pc01", 2);
  EXPECT_TRUE(Deliver(place, NewWriterId(), {}, JournalLine(first)).toJournal);
  EXPECT_TRUE(Deliver(place, NewWriterId(), {}, JournalLine(second)).toJournal);
  const Journal journal = JournalIn(place.folder);
  EXPECT_EQ(journal.files, 1u);
  EXPECT_EQ(journal.lines, JournalLine(first) + JournalLine(second));
}

TEST(WindowsJournal, TheDeliverersReportEveryOutcome) {
  const TempFolder temp;
  fs::create_directories(temp / "class");
  std::mutex mutex;
  std::map<std::string, std::pair<bool, bool>> heard;
  std::vector<RunRecord> given;
  {
    BackgroundJournal journal([&](const RunRecord& record, const Appended& appended) {
      const std::lock_guard lock(mutex);
      heard[record.id] = {appended.toJournal, appended.kept};
    });
    for (int n = 0; n < 3; ++n) {
      given.push_back(SampleExam("pc01", n));
      journal.Append(PlaceIn(temp, n == 1 ? temp / "gone" : temp / "class"), given.back());
    }
    EXPECT_TRUE(journal.WaitUntilWritten(std::chrono::seconds(60)));
  }
  const std::map<std::string, std::pair<bool, bool>> expected{
      {given[0].id, {true, false}}, {given[1].id, {false, true}}, {given[2].id, {true, false}}};
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(JournalIn(temp / "class").lines, JournalLine(given[0]) + JournalLine(given[2]));
}

// The school's share as a lab names it, \\server\share: Wine serves it from
// its prefix's dosdevices/unc/server/share, as tools/windows-exam-run.sh
// uses it.
TEST(WindowsJournal, TheSchoolShareByItsUncPathTakesTheRecords) {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr || *prefix != '/') {
    // The test command runs these under Wine, where the share must be.
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string_view(ci) == "true") FAIL() << "under CI but not under Wine (no WINEPREFIX)";
    GTEST_SKIP() << "not under Wine (no WINEPREFIX): no share \\\\server\\share";
  }
  const fs::path share = fs::path("Z:" + std::string(prefix)) / "dosdevices" / "unc" / "server" / "share";
  const bool made = !fs::exists(share);
  const std::string name = "journal-" + NewWriterId();
  fs::create_directories(share / name);
  const TempFolder temp;
  const JournalPlace place{fs::path(L"\\\\server\\share\\" + fs::path(name).wstring()), temp / "local", "pc01", "u"};
  const RunRecord record = SampleExam("pc01", 1);
  const Appended outcome = RecordOfTheNextStart(place, record);
  EXPECT_TRUE(outcome.toJournal) << outcome.reason;
  const Journal journal = JournalIn(share / name);
  std::error_code error;
  fs::remove_all(made ? share : share / name, error);
  if (made) fs::remove(share.parent_path(), error);  // only when empty: another share may stand beside
  EXPECT_EQ(journal.lines, JournalLine(record));
  EXPECT_EQ(StoreOf(place).CountWaiting(), 0u);
}

std::wstring Utf16Of(const std::string& utf8) {
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
  return text;
}

TEST(WindowsDeliveryCall, TheCommandLineSplitsBackAsGiven) {
  const std::vector<std::vector<std::string>> calls{
      {"C:\\Program Files\\training-exam\\training-exam-deliver.exe", "\\\\server\\share\\journal", "C:\\x\\"},
      {"deliver.exe", "a b", "", "tab\there", "quote\"inside", "ends\\", "\\\\\"", "back\\\\slash\\\"q"},
      {"deliver.exe", "Иванов Пётр", "C:\\Users\\Иван\\AppData\\Local\\training-exam\\journal", "-"},
  };
  for (const std::vector<std::string>& call : calls) {
    const std::wstring line = Utf16Of(CommandLineOf(call));
    int count = 0;
    wchar_t** split = ::CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::wstring> got(split, split + count);
    ::LocalFree(split);
    std::vector<std::wstring> expected;
    for (const std::string& argument : call) expected.push_back(Utf16Of(argument));
    EXPECT_EQ(got, expected) << CommandLineOf(call);
  }
}

TEST(WindowsIdentity, IdsAndTimesHaveTheShapesLinuxGives) {
  const std::regex uuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const std::string a = NewRecordId(), b = NewRecordId();
  EXPECT_TRUE(std::regex_match(a, uuid4)) << a;
  EXPECT_NE(a, b);
  EXPECT_TRUE(std::regex_match(NewWriterId(), std::regex("[0-9a-f]{16}")));
  EXPECT_EQ(ProcessWriterId(), ProcessWriterId());
  const std::string time = LocalIsoTime(std::chrono::system_clock::now());
  EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)"))) << time;
  EXPECT_FALSE(LoginName().empty());
  EXPECT_FALSE(HostName().empty());
  for (const std::string& mark : ComputerMarks()) {
    EXPECT_TRUE(std::regex_match(mark, std::regex("net [0-9a-f]{2}(:[0-9a-f]{2}){5}"))) << mark;
  }
}

}  // namespace
}  // namespace quiz::journal
