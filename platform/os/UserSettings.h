// The current user's settings. On Windows these are the registry values of
// a key under HKEY_CURRENT_USER (win32/UserSettings.cpp: text values are
// REG_SZ, numbers REG_DWORD, and a value of another type or too long for
// the buffer counts as missing). On Linux a key such as
// "Software\Fernlight\Quillmont" is a small text file,
// $XDG_CONFIG_HOME/Fernlight/Quillmont.conf (else ~/.config/...), of
// "Name=value" lines, one per value; lines starting with
// '#' or ';' are comments. Every operation fails silently with false, as a
// registry call would, and leaves its output untouched then. Writes go to a
// temporary file that is renamed into place, so a failed or interrupted
// write never leaves a damaged file.
#pragma once

#include <cstddef>
#include <cstdint>

#ifndef _WIN32
// The file that holds the key's values; false when the key is not a usable
// path ("..", empty parts) or no configuration folder is known.
bool settingsFilePath(const char* key, char* path, size_t capacity);
#endif

// True when the key exists and can be read (on Linux: its file opens).
bool settingsKeyExists(const char* key);

// Reads a value as text. False when the file or the value is missing or the
// text and its NUL do not fit into `capacity` bytes.
bool readSettingString(const char* key, const char* name, char* value, size_t capacity);

// Reads a value as an unsigned 32-bit number (decimal, or hexadecimal after
// 0x). False when missing or not wholly such a number.
bool readSettingDword(const char* key, const char* name, uint32_t* value);

// Creates or replaces a value, creating the folders and the file when
// needed; other lines of the file are kept as they are. False when a name
// is empty or holds '=' or a line end, or the text holds a line end, or the
// file cannot be written.
bool writeSettingString(const char* key, const char* name, const char* value);
bool writeSettingDword(const char* key, const char* name, uint32_t value);
