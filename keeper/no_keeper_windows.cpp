// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of the keeper on Windows, where there is no keeper yet
// (its Windows form, a service with an access list, is for later): the
// window finds none installed (window/kept_test_windows.cpp), so no client
// is ever made; were one asked for, it is refused in Russian.
#include "keeper/keeper_client.h"
#include "keeper/protected_test.h"

namespace quiz::keeper {
namespace {

[[noreturn]] void Refuse() { throw KeeperLost("защищённые тесты на Windows пока не поддерживаются"); }

}  // namespace

Channel::~Channel() = default;

std::unique_ptr<KeeperClient> KeeperClient::Start(const std::filesystem::path& /*program*/, Variant /*variant*/,
                                                  const std::string& /*argument*/) {
  Refuse();
}

KeeperClient::~KeeperClient() = default;

void KeeperClient::Load(const std::filesystem::path& /*keyPath*/, QuizView& /*view*/, StringTable& /*log*/) {
  Refuse();
}

bool KeeperClient::StartRun(std::string_view /*numbers*/, QuizView& /*view*/, StringTable& /*log*/) { Refuse(); }

void KeeperClient::Name(const std::optional<std::string>& /*name*/) { Refuse(); }

bool KeeperClient::NextAnswer(int /*chosen*/, QuizView& /*view*/, StringTable& /*log*/) { Refuse(); }

// No lab's group either, so the teacher's window publishes nothing there.
std::optional<unsigned> LabGroup() { return std::nullopt; }

std::string WhyNoLabGroup() {
  return "на Windows хранителя тестов нет; положите тест в папку тестов, которую ученики только читают";
}

}  // namespace quiz::keeper
