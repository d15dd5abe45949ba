// Settings files: one "Name=value" line per value, read whole, rewritten
// whole through replaceFile.
#include "platform/os/UserSettings.h"

#include "platform/os/FileReplace.h"
#include "platform/os/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A settings file larger than this is not ours; it is left alone.
constexpr long kMaxFileBytes = 1 << 20;

std::string_view trimmed(std::string_view text)
{
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

bool configRoot(std::string& root)
{
    // Relative values are not valid configuration folders.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
    {
        root = xdg;
        return true;
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
    {
        root = std::string(home) + "/.config";
        return true;
    }
    return false;
}

// "Software\Vendor\Product" -> <root>/Vendor/Product.conf
bool keyFile(const char* key, std::string& path)
{
    if (!key || !configRoot(path)) return false;
    std::string_view rest = key;
    constexpr std::string_view kSoftware = "Software\\";
    if (rest.size() > kSoftware.size() &&
        strncasecmp(rest.data(), kSoftware.data(), kSoftware.size()) == 0)
        rest.remove_prefix(kSoftware.size());
    if (rest.empty()) return false;
    while (!rest.empty())
    {
        size_t cut = rest.find('\\');
        std::string_view part = rest.substr(0, cut);
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string_view::npos)
            return false;
        path += '/';
        path += part;
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
        if (cut != std::string_view::npos && rest.empty()) return false;
    }
    path += ".conf";
    return true;
}

bool readLines(const std::string& path, std::vector<std::string>& lines)
{
    FILE* file = openRegularFile(path.c_str());
    if (!file) return false;
    std::string text;
    char buffer[4096];
    size_t got;
    bool ok = true;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        text.append(buffer, got);
        if (static_cast<long>(text.size()) > kMaxFileBytes)
        {
            ok = false;
            break;
        }
    }
    ok = ok && !std::ferror(file);
    std::fclose(file);
    if (!ok) return false;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return true;
}

// The value part of `line` when it is the line of `name`.
bool lineValue(std::string_view line, std::string_view name, std::string_view& value)
{
    std::string_view content = trimmed(line);
    if (content.empty() || content[0] == '#' || content[0] == ';') return false;
    size_t equals = content.find('=');
    if (equals == std::string_view::npos || trimmed(content.substr(0, equals)) != name)
        return false;
    value = trimmed(content.substr(equals + 1));
    return true;
}

bool findValue(const char* key, const char* name, std::string& value)
{
    std::string path;
    std::vector<std::string> lines;
    if (!name || !keyFile(key, path) || !readLines(path, lines)) return false;
    std::string_view found;
    for (const std::string& line : lines)
        if (lineValue(line, name, found))
        {
            value.assign(found);
            return true;
        }
    return false;
}

bool makeFolders(const std::string& filePath)
{
    for (size_t slash = filePath.find('/', 1); slash != std::string::npos;
         slash = filePath.find('/', slash + 1))
    {
        std::string folder = filePath.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool validName(const char* name)
{
    return name && name[0] && !std::strpbrk(name, "=\r\n") && trimmed(name) == name &&
           name[0] != '#' && name[0] != ';';
}

} // namespace

bool settingsFilePath(const char* key, char* path, size_t capacity)
{
    std::string file;
    if (!path || !keyFile(key, file) || file.size() + 1 > capacity) return false;
    std::memcpy(path, file.c_str(), file.size() + 1);
    return true;
}

bool readSettingString(const char* key, const char* name, char* value, size_t capacity)
{
    std::string text;
    if (!value || !findValue(key, name, text) || text.size() + 1 > capacity) return false;
    std::memcpy(value, text.c_str(), text.size() + 1);
    return true;
}

bool readSettingDword(const char* key, const char* name, uint32_t* value)
{
    std::string text;
    if (!value || !findValue(key, name, text) || text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    char* end = nullptr;
    errno = 0;
    unsigned long long number = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || *end != 0 || end == text.c_str() || number > UINT32_MAX) return false;
    *value = static_cast<uint32_t>(number);
    return true;
}

bool writeSettingString(const char* key, const char* name, const char* value)
{
    std::string path;
    if (!validName(name) || !value || std::strpbrk(value, "\r\n") || !keyFile(key, path))
        return false;
    std::vector<std::string> lines;
    if (!readLines(path, lines))
    {
        // Only a missing file may be replaced; an unreadable one is kept.
        if (errno != ENOENT || access(path.c_str(), F_OK) == 0) return false;
        lines.clear();
    }
    std::string entry = std::string(name) + "=" + value;
    bool replaced = false;
    std::string text;
    std::string_view old;
    for (const std::string& line : lines)
    {
        if (lineValue(line, name, old))
        {
            if (replaced) continue; // readers take the first line of a name: drop the others
            text += entry;
            replaced = true;
        }
        else
            text += line;
        text += '\n';
    }
    if (!replaced) text += entry + "\n";
    return makeFolders(path) &&
           replaceFile(path.c_str(), 0600,
                       [&text](FILE* file)
                       { return std::fwrite(text.data(), 1, text.size(), file) == text.size(); });
}

bool writeSettingDword(const char* key, const char* name, uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%u", value);
    return writeSettingString(key, name, text);
}
