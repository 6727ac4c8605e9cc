// On Windows each test program has a registry of its own, as it has a configuration folder of
// its own elsewhere (XDG_CONFIG_HOME, tests/CMakeLists.txt): while it runs, its
// HKEY_CURRENT_USER is a new, empty key (HKEY_CURRENT_USER\Software\ShutterCalc tests\<process
// id>), removed when it ends. What a test stores (the program's settings, Qt's dialogs' state)
// never reaches the user's own settings nor another test's. Built into every Windows test.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const wchar_t kTestsKey[] = L"Software\\ShutterCalc tests";

class PrivateCurrentUser
{
public:
    PrivateCurrentUser()
        : m_path(std::wstring(kTestsKey) + L"\\" + std::to_wstring(GetCurrentProcessId()))
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str()); // left by an earlier process of this id
        if (RegCreateKeyExW(HKEY_CURRENT_USER,
                            m_path.c_str(),
                            0,
                            nullptr,
                            0,
                            KEY_ALL_ACCESS,
                            nullptr,
                            &m_key,
                            nullptr)
                != ERROR_SUCCESS
            || RegOverridePredefKey(HKEY_CURRENT_USER, m_key) != ERROR_SUCCESS) {
            std::fputs("the test's own HKEY_CURRENT_USER could not be made\n", stderr);
            std::abort(); // never run on the user's own settings
        }
    }
    ~PrivateCurrentUser()
    {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(m_key);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, kTestsKey); // only once no other test's key is left in it
    }

private:
    std::wstring m_path;
    HKEY m_key = nullptr;
};

const PrivateCurrentUser g_privateCurrentUser;

} // namespace
