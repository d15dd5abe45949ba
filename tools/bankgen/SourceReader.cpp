// Program sources: one statement per line, '#' comments, '\' at a line end
// continues the statement on the next line.
#include "tools/bankgen/SourceReader.h"

#include "tools/bankgen/CurveShapes.h"
#include "tools/bankgen/MenuTexts.h"
#include "tools/bankgen/TextCursor.h"

#include <cstring>
#include <fstream>

namespace
{
constexpr int kModSlots = 8;
constexpr int kMaxPathPoints = kProgramPathPoints - 1; // the recorder's limit

// The line without its comment; a '#' inside a quoted text is kept.
std::string stripComment(const std::string& line)
{
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == '#' && !quoted) return line.substr(0, i);
    }
    return line;
}

std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool isLoopPoint(int index)
{
    return index == MultiEnv1LoopStart || index == MultiEnv1LoopEnd ||
           index == MultiEnv2LoopStart || index == MultiEnv2LoopEnd;
}

bool isLoopEnd(int index)
{
    return index == MultiEnv1LoopEnd || index == MultiEnv2LoopEnd;
}

int findParameter(const std::string& key)
{
    for (int i = 0; i < kNumParameters; ++i)
        if (key == kParameterTable[i].identifier && std::strncmp(key.c_str(), "Unused", 6) != 0)
            return i;
    return -1;
}

// "Mod" gives -1 (the next free slot), "Mod1" to "Mod8" their slot 0..7, any
// other key -2.
int modSlotOf(const std::string& key)
{
    if (key == "Mod") return -1;
    if (key.size() == 4 && key.compare(0, 3, "Mod") == 0 && key[3] >= '1' && key[3] <= '8')
        return key[3] - '1';
    return -2;
}
} // namespace

bool SourceReader::fail(const std::string& message)
{
    error_ = file_ + ":" + std::to_string(line_) + ": error: " + message;
    return false;
}

SourceReader::Program* SourceReader::findProgram(const std::string& name)
{
    for (Program& p : programs_)
        if (name == p.record.name) return &p;
    return nullptr;
}

bool SourceReader::readFile(const std::string& path)
{
    file_ = path;
    line_ = 0;
    std::ifstream in(path);
    if (!in) return fail("cannot open the file");
    std::string line, pending;
    int statementLine = 0;
    while (std::getline(in, line))
    {
        ++line_;
        std::string text = trimmed(stripComment(line));
        if (pending.empty()) statementLine = line_;
        const bool continues = !text.empty() && text.back() == '\\';
        if (continues) text.pop_back();
        pending += text;
        pending += ' ';
        if (continues) continue;
        const int lastLine = line_;
        line_ = statementLine;
        const std::string statementText = trimmed(pending);
        pending.clear();
        if (!statementText.empty() && !statement(statementText)) return false;
        line_ = lastLine;
    }
    if (!pending.empty() && !trimmed(pending).empty())
        return fail("the file ends inside a continued statement");
    return true;
}

bool SourceReader::statement(const std::string& text)
{
    TextCursor cursor(text);
    std::string key;
    cursor.readName(key, "=");
    if (key == "program") return startProgram(std::string(cursor.rest()));
    if (programs_.empty()) return fail("'" + key + "' before the first program line");
    if (key == "base") return copyBase(std::string(cursor.rest()));
    if (!cursor.accept('=')) return fail("expected 'name = value' after '" + key + "'");
    programs_.back().hasStatements = true;
    return assignment(key, std::string(cursor.rest()));
}

bool SourceReader::startProgram(const std::string& text)
{
    TextCursor cursor(text);
    std::string name;
    if (!cursor.readQuoted(name) || !cursor.atEnd())
        return fail("expected program \"Name\" (the name in double quotes)");
    if (name.empty()) return fail("empty program name");
    if (name.size() > kMaxProgramNameLength)
        return fail("program name \"" + name + "\" is longer than " +
                    std::to_string(kMaxProgramNameLength) + " characters");
    for (char c : name)
        if (c < 32 || c > 126) return fail("program name \"" + name + "\" has a non-ASCII byte");
    if (const Program* other = findProgram(name))
        return fail("program name \"" + name + "\" is already used at " + other->file + ":" +
                    std::to_string(other->line));
    Program& p = programs_.emplace_back();
    std::memset(p.record.name, 0, sizeof p.record.name);
    std::memcpy(p.record.name, name.data(), name.size());
    p.file = file_;
    p.line = line_;
    return true;
}

bool SourceReader::copyBase(const std::string& text)
{
    Program& p = programs_.back();
    if (p.hasStatements) return fail("'base' must come first in its program");
    TextCursor cursor(text);
    std::string name;
    if (!cursor.readQuoted(name) || !cursor.atEnd())
        return fail("expected base \"Name\" of an earlier program");
    const Program* base = findProgram(name);
    if (base == nullptr || base == &p) return fail("no earlier program named \"" + name + "\"");
    char ownName[kProgramNameBytes];
    std::memcpy(ownName, p.record.name, sizeof ownName);
    p.record = base->record;
    std::memcpy(p.record.name, ownName, sizeof ownName);
    p.hasStatements = true;
    return true;
}

bool SourceReader::assignment(const std::string& key, const std::string& value)
{
    Program& p = programs_.back();
    if (key == "MultiEnv1Curve" || key == "MultiEnv2Curve")
    {
        const int which = key[8] - '1';
        if (p.curveAssigned[which]) return fail(key + " is given twice");
        p.curveAssigned[which] = true;
        TextCursor cursor(value);
        std::string error;
        float* table = which == 0 ? p.record.multiEnv1Curve : p.record.multiEnv2Curve;
        if (!parseCurve(cursor, table, error)) return fail(key + ": " + error);
        return true;
    }
    if (key == "VectorPath") return vectorPath(value);
    if (const int slot = modSlotOf(key); slot >= -1) return modSlot(slot, value);
    const int index = findParameter(key);
    if (index < 0) return fail("unknown parameter '" + key + "'");
    if (p.assigned[index]) return fail(key + " is given twice");
    p.assigned[index] = true;
    return parameter(index, value);
}

bool SourceReader::waveNumber(const std::string& value, long& slot)
{
    TextCursor cursor(value);
    if (cursor.readInteger(slot) && cursor.atEnd()) return true;
    TextCursor nameCursor(value);
    std::string name;
    if (!nameCursor.readName(name) || !nameCursor.atEnd())
        return fail("expected a wave name in quotes or a slot number");
    if (waveNames_.empty())
        return fail("wave \"" + name + "\" named, but the tool was given no wave ROM");
    for (size_t i = 0; i < waveNames_.size(); ++i)
        if (namesMatch(waveNames_[i], name))
        {
            slot = static_cast<long>(i);
            return true;
        }
    return fail("the wave ROM has no wave named \"" + name + "\"");
}

bool SourceReader::parameter(int index, const std::string& value)
{
    const ParameterInfo& info = kParameterTable[index];
    float& stored = programs_.back().record.params[index];
    TextCursor cursor(value);
    switch (info.kind)
    {
    case ParamQuantisation::Raw:
    {
        if (isLoopPoint(index))
        {
            long point;
            const long lo = isLoopEnd(index) ? 1 : 0;
            if (!cursor.readInteger(point) || !cursor.atEnd() || point < lo || point > 255)
                return fail(std::string(info.identifier) + " is a table point from " +
                            std::to_string(lo) + " to 255");
            stored = static_cast<float>(point) / 256.0f;
            return true;
        }
        double v;
        if (!cursor.readNumber(v) || !cursor.atEnd() || v < 0.0 || v > 1.0)
            return fail(std::string(info.identifier) + " takes a value from 0 to 1");
        stored = static_cast<float>(v);
        return true;
    }
    case ParamQuantisation::Switch:
    case ParamQuantisation::SwitchExact:
    case ParamQuantisation::SwitchAbove:
    {
        const std::string_view word = cursor.rest();
        if (word != "on" && word != "off")
            return fail(std::string(info.identifier) + " is a switch: on or off");
        stored = word == "on" ? 1.0f : 0.0f;
        return true;
    }
    case ParamQuantisation::Integer:
    {
        long n;
        if (index == OSC1Wave || index == OSC2Wave || index == OSC3Wave)
        {
            if (!waveNumber(value, n)) return false;
        }
        else if (!cursor.readInteger(n) || !cursor.atEnd())
            return fail(std::string(info.identifier) + " takes a whole number");
        if (n < info.lo || n > info.hi)
            return fail(std::string(info.identifier) + " " + std::to_string(n) + " is outside " +
                        std::to_string(info.lo) + ".." + std::to_string(info.hi));
        stored = static_cast<float>(n + 64) / 128.0f;
        return true;
    }
    case ParamQuantisation::Choice:
    {
        long n;
        if (!cursor.readInteger(n) || !cursor.atEnd())
        {
            TextCursor nameCursor(value);
            std::string name;
            nameCursor.readName(name);
            n = nameCursor.atEnd() ? findMenuText(menuTextsFor(index), name) : -1;
            if (n < 0)
                return fail(std::string(info.identifier) + " has no choice \"" + value + "\"");
        }
        if (n < info.lo || n > info.hi)
            return fail(std::string(info.identifier) + " " + std::to_string(n) + " is outside " +
                        std::to_string(info.lo) + ".." + std::to_string(info.hi));
        stored = static_cast<float>(n) / 32.0f;
        return true;
    }
    }
    return fail("unsupported parameter kind");
}

bool SourceReader::modSlot(int slot, const std::string& value)
{
    Program& p = programs_.back();
    auto slotUsed = [&](int k)
    { return p.assigned[Mod1Src + k] || p.record.params[Mod1Src + k] != 0.0f; };
    if (slot < 0)
    {
        for (int k = 0; k < kModSlots && slot < 0; ++k)
            if (!slotUsed(k)) slot = k;
        if (slot < 0) return fail("all eight modulation slots are in use");
    }
    else if (p.assigned[Mod1Src + slot])
        return fail("modulation slot " + std::to_string(slot + 1) + " is given twice");

    TextCursor cursor(value);
    std::string sourceName, destName;
    double amount;
    if (!cursor.readName(sourceName, "-") || !cursor.accept("->") || !cursor.readName(destName) ||
        !cursor.readNumber(amount) || !cursor.atEnd())
        return fail("expected Mod = Source -> Destination amount");
    const int source = findMenuText(modSourceTexts(), sourceName);
    const int dest = findMenuText(modDestinationTexts(), destName);
    if (source < 1) return fail("unknown modulation source \"" + sourceName + "\"");
    if (dest < 1) return fail("unknown modulation destination \"" + destName + "\"");
    if (amount < -1.0 || amount > 1.0) return fail("modulation amount outside -1..1");
    for (int id : {Mod1Src + slot, Mod1Dest + slot, Mod1Amt + slot})
        p.assigned[id] = true;
    p.record.params[Mod1Src + slot] = static_cast<float>(source) / 32.0f;
    p.record.params[Mod1Dest + slot] = static_cast<float>(dest) / 32.0f;
    p.record.params[Mod1Amt + slot] = static_cast<float>(amount / 2.0 + 0.5);
    return true;
}

bool SourceReader::vectorPath(const std::string& value)
{
    Program& p = programs_.back();
    if (p.pathAssigned) return fail("VectorPath is given twice");
    p.pathAssigned = true;
    TextCursor cursor(value);
    int count = 0;
    while (!cursor.atEnd())
    {
        double x, y;
        if (!cursor.readNumber(x) || !cursor.accept(',') || !cursor.readNumber(y))
            return fail("VectorPath: expected points as x,y");
        if (x < 0.0 || x > 1.0 || y < 0.0 || y > 1.0)
            return fail("VectorPath: point " + std::to_string(count + 1) + " lies outside 0..1");
        if (count == kMaxPathPoints)
            return fail("VectorPath holds at most " + std::to_string(kMaxPathPoints) + " points");
        p.record.vectorPathX[count] = static_cast<float>(x);
        p.record.vectorPathY[count] = static_cast<float>(y);
        ++count;
    }
    if (count == 0) return fail("VectorPath needs at least one point");
    p.record.vectorPathLength = count + 1;
    return true;
}

bool SourceReader::finish(ProgramBank& bank)
{
    file_ = "factory bank";
    line_ = 0;
    if (programs_.size() != static_cast<size_t>(kNumPrograms))
    {
        error_ = "qm_bankgen: error: the sources hold " + std::to_string(programs_.size()) +
                 " programs, not " + std::to_string(kNumPrograms);
        return false;
    }
    const Program& last = programs_.back();
    if (std::strcmp(last.record.name, "Initpatch") != 0)
    {
        error_ = last.file + ":" + std::to_string(last.line) +
                 ": error: the last program must be \"Initpatch\"";
        return false;
    }
    for (int k = 0; k < kNumPrograms; ++k)
        bank.programs[k] = programs_[k].record;
    return true;
}
