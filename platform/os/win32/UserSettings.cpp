// Settings as registry values under HKEY_CURRENT_USER. Reads open the key
// with KEY_QUERY_VALUE only; writes create it when missing with exactly
// KEY_CREATE_SUB_KEY | KEY_SET_VALUE. A value of the wrong type, or one
// that does not fit the caller's buffer, is treated as missing.
#include "platform/os/UserSettings.h"

#include <cstring>

#include <windows.h>

namespace
{

// The key opened for reading; closes itself.
struct ReadKey
{
    HKEY handle = nullptr;
    explicit ReadKey(const char* key)
    {
        if (key == nullptr ||
            RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
            handle = nullptr;
    }
    ~ReadKey()
    {
        if (handle) RegCloseKey(handle);
    }
    ReadKey(const ReadKey&) = delete;
    ReadKey& operator=(const ReadKey&) = delete;
};

bool writeValue(const char* key, const char* name, DWORD type, const void* data, DWORD size)
{
    if (key == nullptr || name == nullptr || name[0] == '\0') return false;
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const bool written = RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data),
                                        size) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return written;
}

} // namespace

bool settingsKeyExists(const char* key)
{
    return ReadKey(key).handle != nullptr;
}

bool readSettingString(const char* key, const char* name, char* value, size_t capacity)
{
    if (value == nullptr || name == nullptr || capacity == 0 || capacity > MAXDWORD) return false;
    ReadKey opened(key);
    if (opened.handle == nullptr) return false;
    // Read into a copy first: the caller's buffer stays untouched on failure.
    char* text = new char[capacity];
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(capacity);
    bool ok = RegQueryValueExA(opened.handle, name, nullptr, &type, reinterpret_cast<BYTE*>(text),
                               &size) == ERROR_SUCCESS &&
              type == REG_SZ;
    if (ok)
    {
        // A stored text need not carry its NUL; it must fit with one.
        if (size > 0 && text[size - 1] == '\0') --size;
        ok = size < capacity && std::memchr(text, 0, size) == nullptr;
    }
    if (ok)
    {
        std::memcpy(value, text, size);
        value[size] = '\0';
    }
    delete[] text;
    return ok;
}

bool readSettingDword(const char* key, const char* name, uint32_t* value)
{
    if (value == nullptr || name == nullptr) return false;
    ReadKey opened(key);
    if (opened.handle == nullptr) return false;
    DWORD type = 0;
    DWORD number = 0;
    DWORD size = sizeof number;
    if (RegQueryValueExA(opened.handle, name, nullptr, &type, reinterpret_cast<BYTE*>(&number),
                         &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof number)
        return false;
    *value = number;
    return true;
}

bool writeSettingString(const char* key, const char* name, const char* value)
{
    if (value == nullptr) return false;
    const size_t length = std::strlen(value);
    if (length >= MAXDWORD) return false;
    return writeValue(key, name, REG_SZ, value, static_cast<DWORD>(length + 1));
}

bool writeSettingDword(const char* key, const char* name, uint32_t value)
{
    const DWORD number = value;
    return writeValue(key, name, REG_DWORD, &number, sizeof number);
}
