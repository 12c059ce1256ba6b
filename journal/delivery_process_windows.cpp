// SPDX-License-Identifier: GPL-3.0-or-later
// journal/delivery_process.h on Windows (delivery_process_posix.cpp is
// Linux's): CreateProcessW, the arguments quoted as CommandLineToArgvW
// splits them, the three standard handles the only ones the process gets
// (PROC_THREAD_ATTRIBUTE_HANDLE_LIST; Wine gives it every handle the
// program lets its children inherit, its own standard handles among them,
// which only the program's own parent can tell).
#include <windows.h>
// After windows.h, whose types they use.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

#include "files/win32_system.h"
#include "journal/delivery_call.h"
#include "journal/delivery_process.h"
#include "journal/pending_store.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using files::FileDescriptor;
namespace win32 = files::win32;

std::wstring Utf16Of(const std::string& utf8) {
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(std::max(size, 0)), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
  return text;
}

std::string Utf8OfWide(const wchar_t* text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 1)), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.resize(utf8.size() - 1);
  return utf8;
}

// The pipes and the null device the process is given: inheritable only
// from their making to the process's start, one start at a time, so that
// no other delivery's process holds the end of this one's pipe open.
std::mutex startingOne;

struct Pipe {
  win32::Handle read, write;
};

[[nodiscard]] bool MakePipe(Pipe& pipe, bool childReads) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!::CreatePipe(&read, &write, &inherited, 0)) return false;
  pipe.read = win32::Handle(read);
  pipe.write = win32::Handle(write);
  // The parent's end is never inherited.
  return ::SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0) != 0;
}

// Gives the input to the process's standard input from a thread of its
// own, then closes it: a pipe holds only so much, and a record has no limit.
void GiveInput(win32::Handle write, const std::optional<std::string>& input) {
  if (!input) return;
  std::thread([write = std::move(write), text = *input]() mutable {
    std::string_view rest(text);
    DWORD written = 0;
    while (!rest.empty() && ::WriteFile(write.Get(), rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr)) {
      rest.remove_prefix(written);
    }
  }).detach();
}

// No console at all (none shown, and no console host left behind by a
// delivery ended from outside), and a process group of its own, so that a
// console's Ctrl+C for the program that started it does not end it. Out of
// the program's job where the job allows it, so that a launcher that ends
// its job's processes with the program leaves the delivery going; where it
// does not, the delivery ends with the program and its record waits for
// the next start.
BOOL CreateDetached(const fs::path& program, std::wstring& line, STARTUPINFOEXW& startup, PROCESS_INFORMATION& made) {
  const DWORD flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT;
  if (::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags | CREATE_BREAKAWAY_FROM_JOB, nullptr,
                       nullptr, &startup.StartupInfo, &made)) {
    return TRUE;
  }
  if (::GetLastError() != ERROR_ACCESS_DENIED) return FALSE;
  return ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                          &startup.StartupInfo, &made);
}

}  // namespace

const char* const kProgramSuffix = ".exe";

StartedDelivery StartDelivery(const fs::path& deliverer, const std::vector<std::string>& arguments,
                              const std::optional<std::string>& input) {
  StartedDelivery started;
  const std::lock_guard one(startingOne);
  Pipe in, out;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const win32::Handle nul(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inherited, OPEN_EXISTING, 0, nullptr));
  if (!MakePipe(in, true) || !MakePipe(out, false) || !nul.IsOpen()) {
    started.error = win32::LastErrno();
    return started;
  }
  HANDLE given[] = {in.read.Get(), out.write.Get(), nul.Get()};
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> list(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size) ||
      !::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, given, sizeof given, nullptr,
                                   nullptr)) {
    started.error = win32::LastErrno();
    return started;
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input ? in.read.Get() : nul.Get();
  startup.StartupInfo.hStdOutput = out.write.Get();
  startup.StartupInfo.hStdError = nul.Get();
  std::vector<std::string> all{Utf8Of(deliverer)};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::wstring line = Utf16Of(CommandLineOf(all));
  PROCESS_INFORMATION process{};
  const BOOL made = CreateDetached(deliverer, line, startup, process);
  const int error = made ? 0 : win32::LastErrno();
  ::DeleteProcThreadAttributeList(attributes);
  if (!made) {
    started.error = error;
    return started;
  }
  ::CloseHandle(process.hThread);
  started.process = reinterpret_cast<std::intptr_t>(process.hProcess);
  const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(out.read.Get()), _O_RDONLY | _O_BINARY);
  if (descriptor >= 0) static_cast<void>(out.read.Release());
  started.outcome = FileDescriptor(descriptor);
  GiveInput(std::move(in.write), input);
  return started;
}

std::string HearDelivery(StartedDelivery& started) {
  std::string said;
  for (char buffer[4096];;) {
    const int got = ::_read(started.outcome.Get(), buffer, sizeof buffer);
    if (got <= 0) break;
    said.append(buffer, static_cast<std::size_t>(got));
  }
  const HANDLE process = reinterpret_cast<HANDLE>(started.process);
  if (process != nullptr && process != INVALID_HANDLE_VALUE) {
    ::WaitForSingleObject(process, INFINITE);
    ::CloseHandle(process);
  }
  started.process = -1;
  return said;
}

std::vector<std::string> ProgramArguments(int /*argc*/, const char* const* /*argv: the ANSI code page's*/) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide != nullptr && i < count; ++i) arguments.push_back(Utf8OfWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void PrepareDeliveryProcess() {
  // A share gone shows no box asking to insert a disk: the call fails.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  ::_setmode(0, _O_BINARY);
  ::_setmode(1, _O_BINARY);
}

}  // namespace quiz::journal
