// The plug-in library must load and play on any x86-64 CPU: the AVX2 voice
// lanes run only where the CPU has AVX2, so AVX instructions may appear in
// those kernels alone. A baseline inline function built inside the AVX2
// file could otherwise stand in for its baseline copy everywhere. The test
// reads the disassembly of the built library (objdump, from binutils).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace
{
// VEX-coded instructions: mnemonics with the v prefix of the AVX forms.
bool isAvxInstruction(const std::string& line)
{
    const size_t tab = line.find('\t');
    return tab != std::string::npos && tab + 1 < line.size() && line[tab + 1] == 'v' &&
           line.compare(tab + 1, 4, "verr") != 0 && line.compare(tab + 1, 4, "verw") != 0;
}

bool isAvx2Kernel(const std::string& function)
{
    return function.find("Lanes8") != std::string::npos ||
           function.find("Avx2") != std::string::npos;
}
} // namespace

TEST(BaselineCpu, OnlyTheAvx2KernelsUseAvxInstructions)
{
    const std::string command = "objdump -d -C --no-show-raw-insn '" QM_PLUGIN_PATH "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> kernels, strays;
    std::string function, line;
    bool first = false;
    unsigned long long dataEnd = 0;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    {
        line = buffer;
        // A function starts with "<address> <name>:".
        const size_t open = line.find(" <");
        if (!line.empty() && line[0] != ' ' && open != std::string::npos &&
            line.find(">:") != std::string::npos)
        {
            function = line.substr(open + 2, line.rfind(">:") - open - 2);
            first = true;
            continue;
        }
        // Instructions read "  <address>:\t<mnemonic> <operands>". The
        // sanitizer build's function check opens a function with a jump
        // over data (the function's type signature), which can read as any
        // instruction: what lies before the jump's target is skipped.
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const unsigned long long address = std::strtoull(line.c_str(), nullptr, 16);
        if (first && line.compare(tab + 1, 4, "jmp ") == 0 &&
            line.find("<" + function + "+0x") != std::string::npos)
            dataEnd = std::strtoull(line.c_str() + tab + 5, nullptr, 16);
        first = false;
        if (address < dataEnd) continue;
        if (!isAvxInstruction(line)) continue;
        (isAvx2Kernel(function) ? kernels : strays).insert(function);
    }
    ASSERT_EQ(pclose(pipe), 0) << "objdump failed";
    EXPECT_FALSE(kernels.empty()) << "no AVX2 kernel found in the library";
    for (const std::string& stray : strays)
        ADD_FAILURE() << "AVX instructions outside the AVX2 kernels, in " << stray;
}
