// Reads the program sources of the factory bank (format in
// resources/factorybank/FORMAT.md) into program records, checking every
// statement and reporting the first fault as "file:line: message".
#pragma once

#include "plugin/Program.h"

#include <string>
#include <vector>

inline constexpr int kMaxProgramNameLength = 23; // what hosts show whole

class SourceReader
{
public:
    // waveNames: the wave ROM's slot names, or empty when sources may only
    // give wave numbers.
    explicit SourceReader(std::vector<std::string> waveNames) : waveNames_(std::move(waveNames)) {}

    // Appends the programs of one source file; false on the first fault.
    bool readFile(const std::string& path);
    // Checks the whole bank (128 programs, distinct names, the last one
    // "Initpatch") and copies it into bank; false on a fault.
    bool finish(ProgramBank& bank);

    const std::string& error() const { return error_; }
    int programCount() const { return static_cast<int>(programs_.size()); }

private:
    struct Program
    {
        ProgramRecord record;
        std::string file;
        int line = 0;
        bool assigned[kNumParameters] = {};
        bool curveAssigned[2] = {};
        bool pathAssigned = false;
        bool hasStatements = false; // anything after the program line
    };

    bool statement(const std::string& text);
    bool startProgram(const std::string& text);
    bool copyBase(const std::string& text);
    bool assignment(const std::string& key, const std::string& value);
    bool parameter(int index, const std::string& value);
    bool modSlot(int slot, const std::string& value);
    bool vectorPath(const std::string& value);
    bool waveNumber(const std::string& value, long& slot);
    bool fail(const std::string& message);
    Program* findProgram(const std::string& name);

    std::vector<std::string> waveNames_;
    std::vector<Program> programs_;
    std::string file_;
    int line_ = 0;
    std::string error_;
};
