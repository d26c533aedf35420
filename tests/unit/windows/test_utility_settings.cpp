// The settings and launch parameter of the exchange utility with this test program's copy of the
// plug-in code: reads of the registry and the document association within their buffers, and the
// parameter text the painting application is started with.
#include "quillex/utility/connection.h"
#include "quillex/utility/settings.h"
#include "windows/registry_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Google Test builds a new fixture for each TEST_F, so the registry member lives for exactly one
// test, and the cases inside one test share it.
class UtilitySettings : public ::testing::Test {
  protected:
    CleanRegistry registry;
};

// A quoted program loses its quotes and the rest of the command, and an unquoted command is kept
// whole. A missing association or a command whose program does not fit gives the default name with
// result 0. Nothing clears the association between cases, so the case without one has to stay
// first.
TEST_F(UtilitySettings, FindApplicationPathTakesTheProgramOfTheOpenCommandWithinTheBuffer) {
    const std::string longest(255, 'p');
    const struct {
        const char* name;
        std::string command; // empty: no association
        std::string expected;
        int result;
    } cases[] = {
        {"no association", "", "Quillmere_3D.exe", 0},
        {"quoted program, quoted argument", "\"C:\\Apps\\ORVELIN XL.exe\" \"%1\"", "C:\\Apps\\ORVELIN XL.exe",
         1},
        {"unquoted command stays whole", "C:\\Apps\\app.exe %1", "C:\\Apps\\app.exe %1", 1},
        {"opening quote only", "\"C:\\Apps\\app.exe", "C:\\Apps\\app.exe", 1},
        {"255 characters fit", "\"" + longest + "\" \"%1\"", longest, 1},
        {"256 characters do not", "\"" + longest + "q\" \"%1\"", "Quillmere_3D.exe", 0},
        {"command of 1000 characters", std::string(1000, 'c'), "Quillmere_3D.exe", 0},
    };
    for (const auto& c : cases) {
        if (!c.command.empty())
            SetAssociationCommand(c.command);
        // The sixteen spare bytes prefilled with 'X' show any write past index 255. The fill has
        // no zero, so the string comparison also needs the function to write its own terminator.
        char buffer[256 + 16];
        memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(FindApplicationPath(buffer), c.result) << c.name;
        EXPECT_EQ(std::string(buffer), c.expected) << c.name;
        EXPECT_EQ(buffer[256], 'X') << c.name << ": wrote past the 256-character buffer";
    }
}

// A value is read only when it ends in a zero within 256 bytes: 255 characters plus the zero fit,
// and 256 do not. Binary data without a zero fails at 40 bytes as at 256. A failed read leaves the
// buffer's text unchanged.
TEST_F(UtilitySettings, ReadSettingReadsUpTo255CharactersAndLeavesTheBufferAloneOtherwise) {
    const struct {
        const char* name;
        std::string bytes;
        DWORD type;
        bool read;
    } cases[] = {
        {"255 characters", std::string(255, 'a') + '\0', REG_SZ, true},
        {"256 characters", std::string(256, 'b') + '\0', REG_SZ, false},
        {"no terminating zero", std::string(40, 'c'), REG_BINARY, false},
        {"no terminating zero, 256 bytes", std::string(256, 'd'), REG_BINARY, false},
        {"empty", std::string(1, '\0'), REG_SZ, true},
    };
    for (const auto& c : cases) {
        SetSettingBytes("QuillmerePath", c.bytes, c.type);
        // This is reset on every iteration, so an expected failure cannot be mistaken for a read
        // that left the previous case's text.
        char buffer[256] = "before";
        EXPECT_EQ(ReadSetting("QuillmerePath", buffer, sizeof buffer), c.read ? 1 : 0) << c.name;
        // c_str stops at the first zero, so the expected text is the value without its terminator,
        // and the empty value expects an empty buffer.
        EXPECT_EQ(std::string(buffer), c.read ? std::string(c.bytes.c_str()) : "before") << c.name;
    }
    // No case stores this name, so the call meets a value that is absent altogether.
    char buffer[256] = "kept";
    EXPECT_EQ(ReadSetting("DefaultTexturePath", buffer, sizeof buffer), 0) << "missing value";
    EXPECT_STREQ(buffer, "kept");
}

// The parameter is a quote, the 36 characters of the token with its eight-zero placeholder, the
// path and a closing quote: 1 + 36 + 217 + 1 = 255 characters. That is the most a 256-byte buffer
// holds with its zero.
TEST(LaunchParameter, HoldsTheQuotedTokenPlaceholderAndPathUpTo217Characters) {
    // Three characters of drive prefix and 214 more make the 217 that just fit.
    const std::string fits = "C:\\" + std::string(214, 'f');
    ASSERT_EQ(FormatCommandLine(fits.c_str()), 1);
    EXPECT_EQ(std::string(commandLine), "\"PLUGIN_MESSAGE_1001377:hWnd:00000000" + fits + "\"");
    EXPECT_EQ(strlen(commandLine), 255u);

    // One character more fails. The check after it relies on the call above having left
    // commandLine filled.
    const std::string tooLong = fits + "g";
    EXPECT_EQ(FormatCommandLine(tooLong.c_str()), 0);
    EXPECT_EQ(std::string(commandLine), "\"PLUGIN_MESSAGE_1001377:hWnd:00000000" + fits + "\"")
        << "left as it was";
}

TEST(LaunchParameter, TheConnectionDialogWritesTheLow32BitsOfItsHandleAsEightLowercaseDigits) {
    const std::string path = "C:\\paint\\qmexchange.bin";
    // Nothing is started: the executable does not exist, so the launch fails and ends the (fake) dialog.
    strcpy(applicationPath, "C:\\nowhere\\none.exe");
    // The middle case has high bits set that must not reach the digits. Only the low 32 bits
    // appear, in lowercase hex padded with zeros to eight.
    const struct {
        UINT_PTR handle;
        const char* digits;
    } cases[] = {{0xabc, "00000abc"}, {0x1234567800BEEF01ull, "00beef01"}, {0xFFFFFFFF, "ffffffff"}};
    for (const auto& c : cases) {
        // Formatting again on each round puts the zero placeholder back before the dialog writes
        // the next handle into it.
        ASSERT_EQ(FormatCommandLine(path.c_str()), 1);
        WaitDialogProc(reinterpret_cast<HWND>(c.handle), WM_SHOWWINDOW, TRUE, 0);
        EXPECT_EQ(std::string(commandLine),
                  "\"PLUGIN_MESSAGE_1001377:hWnd:" + std::string(c.digits) + path + "\"");
        EXPECT_LT(launchResult, 32);
    }
}

} // namespace
