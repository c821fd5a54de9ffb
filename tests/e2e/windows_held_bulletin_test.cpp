// Whole runs of bramwick.exe while another program holds TOPTEN.ANS open, as
// a board's reader does while a caller reads it: a holder that lets go within
// the wait gets the new bulletins, one that does not gets "Permission
// denied" after the wait, which the line on standard error puts down to it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "e2e/binary_run.hpp"
#include "platform/windows/unique_handle.hpp"
#include "platform/windows/windows_api.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr const char* oldBulletin = "an earlier bulletin\r\n";

// The holder program, started on a file; it holds it once this returns, and
// is ended, if it still runs, when this goes.
class Holder {
  public:
    Holder(const std::filesystem::path& file, const char* sharing, milliseconds hold) {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        if (!::CreatePipe(&readEnd, &writeEnd, &inherited, 0)) {
            throw std::runtime_error("CreatePipe");
        }
        const UniqueHandle output(readEnd);
        UniqueHandle childOutput(writeEnd);
        ::SetHandleInformation(output.get(), HANDLE_FLAG_INHERIT, 0);
        const std::filesystem::path program =
            std::filesystem::absolute(BRAMWICK_FILE_HOLDER).make_preferred();
        std::wstring command = L"\"" + program.wstring() + L"\" \"" + file.wstring() + L"\" " +
                               std::wstring(sharing, sharing + std::strlen(sharing)) + L" " +
                               std::to_wstring(hold.count());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = childOutput.get();
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION started{};
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                              &startup, &started)) {
            throw std::runtime_error("CreateProcessW");
        }
        process_.reset(started.hProcess);
        ::CloseHandle(started.hThread);
        childOutput.reset();
        char said[8] = {};
        DWORD got = 0;
        if (!::ReadFile(output.get(), said, 4, &got, nullptr) || std::string(said, got) != "held") {
            throw std::runtime_error("the holder did not hold the file");
        }
    }
    ~Holder() {
        if (::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_.get(), 1);
        }
        ::WaitForSingleObject(process_.get(), INFINITE);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

  private:
    UniqueHandle process_;
};

struct HeldCase {
    const char* name;
    const char* sharing;  // the holder's: "read" as most readers, or "none"
    milliseconds hold;
    int exitStatus;
};

TEST(WindowsHeldBulletin, WaitsForTheHolderAndFailsOnlyPastTheWait) {
    const HeldCase cases[] = {
        {"let go in time", "read", milliseconds(1000), 0},
        {"held past the wait", "read", milliseconds(60000), 70},
        {"held without sharing past the wait", "none", milliseconds(60000), 70},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder board;
        board.write("bramwick.cfg", "\r\n\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n");
        board.write("callers.log", "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n");
        board.write("TOPTEN.ANS", oldBulletin);
        board.write("TOPTEN.TXT", oldBulletin);
        const auto before = folderContents(board.path());
        // From before the holder holds the file, so that a run that gets it
        // no sooner than the holder lets go takes the whole hold.
        const steady_clock::time_point start = steady_clock::now();
        std::optional<Holder> holder;
        holder.emplace(board.path() / "TOPTEN.ANS", c.sharing, c.hold);

        const BinaryResult result = runBinary(board.path());
        const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
        // Gone before the files are read: one that shares nothing keeps them from it.
        holder.reset();

        EXPECT_EQ(result.exitStatus, c.exitStatus);
        if (c.exitStatus == 0) {
            EXPECT_EQ(result.standardOutput, "Processing Callers.log\r\n.");
            EXPECT_EQ(result.standardError, "");
            EXPECT_NE(board.read("TOPTEN.ANS"), oldBulletin);
            EXPECT_NE(board.read("TOPTEN.TXT").find("GAME.ZIP"), std::string::npos);
            // It got the bulletin once the holder let go, not before.
            EXPECT_GE(took, c.hold);
        } else {
            EXPECT_EQ(result.standardOutput,
                      "Processing Callers.log\r\n."
                      "\r\nPermission denied in module BRAMWICK at address 0008:0011\r\n");
            EXPECT_EQ(
                result.standardError,
                "bramwick: " + (std::filesystem::canonical(board.path()) / "TOPTEN.ANS").string() +
                    ": Permission denied (held open by another program; waited 5 seconds "
                    "for it to let go)\r\n");
            EXPECT_EQ(folderContents(board.path()), before);
            // The whole wait, and not much more: a run never hangs on a holder.
            EXPECT_GE(took, milliseconds(5000));
            EXPECT_LT(took, milliseconds(15000));
        }
        EXPECT_EQ(entryNames(board.path()), (std::set<std::string>{"TOPTEN.ANS", "TOPTEN.TXT",
                                                                   "bramwick.cfg", "callers.log"}));
    }
}

}  // namespace
}  // namespace bramwick::testing
