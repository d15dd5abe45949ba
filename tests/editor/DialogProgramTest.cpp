// The dialog programs as child processes, with stand-in programs of our own
// named zenity and kdialog first on PATH: what reaches them (verbatim
// arguments, no host descriptors), how their answers are read, and how a
// dialog is ended.
#include "editor/FileDialog.h"

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>

namespace
{
class DialogProgram : public ::testing::Test
{
protected:
    TempDir bin;
    std::optional<ScopedEnv> path;

    void SetUp() override { path.emplace("PATH", bin.path().string() + ":/usr/bin:/bin"); }

    // A stand-in dialog: records its arguments one per line, then runs body.
    void install(const std::string& name, const std::string& body)
    {
        const std::string file = bin / name;
        writeText(file, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                            (bin / "args") + "'\n" + body + "\n");
        chmod(file.c_str(), 0755);
    }
    std::string recordedArgs() { return readText(bin / "args"); }

    static FileDialogState finish(FileDialog& dialog)
    {
        FileDialogState state = FileDialogState::Running;
        EXPECT_TRUE(waitFor([&] { return (state = dialog.poll()) != FileDialogState::Running; }));
        return state;
    }
};

bool processGone(pid_t pid)
{
    return kill(pid, 0) != 0 && errno == ESRCH;
}
} // namespace

TEST_F(DialogProgram, ZenityGetsTheNameVerbatimWithoutAShell)
{
    install("zenity", "exit 1");
    const std::string name = bin / "my $(touch pwned) 'preset'; rm -rf x.env";
    ProgramFileDialog dialog(FileDialogBackend::Zenity);
    ASSERT_TRUE(dialog.start(FileDialogKind::Save, name.c_str(), 4242));
    EXPECT_EQ(finish(dialog), FileDialogState::Cancelled);
    EXPECT_EQ(recordedArgs(), "--file-selection\n--save\n--confirm-overwrite\n"
                              "--file-filter=MultiEnv Presets (*.env) | *.env\n--filename=" +
                                  name + "\n--attach=4242\n");
    EXPECT_FALSE(std::filesystem::exists(bin / "pwned"));
}

TEST_F(DialogProgram, ZenityOpenHasNoSaveOptions)
{
    install("zenity", "exit 1");
    ProgramFileDialog dialog(FileDialogBackend::Zenity);
    ASSERT_TRUE(dialog.start(FileDialogKind::Open, "", 0));
    finish(dialog);
    EXPECT_EQ(recordedArgs(), "--file-selection\n--file-filter=MultiEnv Presets (*.env) | *.env\n");
}

TEST_F(DialogProgram, KdialogAsksWithItsOwnOptions)
{
    install("kdialog", "exit 1");
    ProgramFileDialog dialog(FileDialogBackend::KDialog);
    ASSERT_TRUE(dialog.start(FileDialogKind::Open, "/tmp/a.env", 77));
    finish(dialog);
    EXPECT_EQ(recordedArgs(),
              "--attach\n77\n--getopenfilename\n/tmp/a.env\n*.env|MultiEnv Presets (*.env)\n");
}

struct AnswerCase
{
    const char* name;
    std::string script; // what the stand-in does after recording its arguments
    FileDialogState expected;
    std::string path;
};

class DialogAnswer : public DialogProgram, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(DialogAnswer, IsTakenOnlyWhenItIsOneUsableLine)
{
    install("zenity", GetParam().script);
    ProgramFileDialog dialog(FileDialogBackend::Zenity);
    ASSERT_TRUE(dialog.start(FileDialogKind::Open, "", 0));
    ASSERT_EQ(finish(dialog), GetParam().expected);
    if (GetParam().expected == FileDialogState::Chosen)
    {
        EXPECT_EQ(dialog.path(), GetParam().path);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, DialogAnswer,
    ::testing::Values(
        AnswerCase{"PathAndLineEnd", "echo '/tmp/my preset.env'", FileDialogState::Chosen,
                   "/tmp/my preset.env"},
        AnswerCase{"PathWithoutLineEnd", "printf /tmp/x.env", FileDialogState::Chosen,
                   "/tmp/x.env"},
        AnswerCase{"Cancelled", "exit 1", FileDialogState::Cancelled, ""},
        AnswerCase{"EmptyAnswer", "echo; exit 0", FileDialogState::Cancelled, ""},
        AnswerCase{"TwoLines", "printf '/tmp/a.env\\n/tmp/b.env\\n'", FileDialogState::Cancelled,
                   ""},
        AnswerCase{"CarriageReturn", "printf '/tmp/a.env\\r\\n'", FileDialogState::Cancelled, ""},
        AnswerCase{"LongestPath", "printf '/%0258d\\n' 0", FileDialogState::Chosen,
                   "/" + std::string(258, '0')},
        AnswerCase{"TooLongPath", "printf '/%0259d\\n' 0", FileDialogState::Cancelled, ""},
        AnswerCase{"HugeOutput", "head -c 100000 /dev/zero | tr '\\0' a", FileDialogState::Cancelled,
                   ""},
        AnswerCase{"PathButFailed", "echo /tmp/a.env; exit 3", FileDialogState::Cancelled, ""},
        AnswerCase{"KilledAfterAnswer", "echo /tmp/a.env; kill -9 $$", FileDialogState::Cancelled,
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogProgram, HostDescriptorsDoNotReachTheDialog)
{
    const int leaked = open("/dev/null", O_RDONLY); // no close-on-exec, as a careless host's
    ASSERT_GE(leaked, 3);
    ScopedEnv fd("QM_LEAKED_FD", std::to_string(leaked));
    install("zenity", "if [ -e /proc/$$/fd/$QM_LEAKED_FD ]; then echo leaked; else echo /clean; fi");
    ProgramFileDialog dialog(FileDialogBackend::Zenity);
    ASSERT_TRUE(dialog.start(FileDialogKind::Open, "", 0));
    ASSERT_EQ(finish(dialog), FileDialogState::Chosen);
    EXPECT_EQ(dialog.path(), "/clean");
    close(leaked);
}

TEST_F(DialogProgram, CancelEndsAndReapsTheChild)
{
    install("zenity", "exec sleep 60");
    ProgramFileDialog dialog(FileDialogBackend::Zenity);
    ASSERT_TRUE(dialog.start(FileDialogKind::Open, "", 0));
    const pid_t child = dialog.childProcess();
    ASSERT_GT(child, 0);
    EXPECT_EQ(dialog.poll(), FileDialogState::Running);
    dialog.cancel();
    EXPECT_EQ(dialog.poll(), FileDialogState::Cancelled);
    EXPECT_TRUE(processGone(child)); // reaped: no zombie is left either
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1);
}

TEST_F(DialogProgram, ADialogThatIgnoresTerminationIsKilled)
{
    install("zenity", "trap '' TERM; while :; do sleep 1; done");
    ProgramFileDialog dialog(FileDialogBackend::Zenity);
    ASSERT_TRUE(dialog.start(FileDialogKind::Open, "", 0));
    const pid_t child = dialog.childProcess();
    waitFor([&] { return std::filesystem::exists(bin / "args"); });
    dialog.cancel();
    EXPECT_TRUE(processGone(child));
}

TEST_F(DialogProgram, DestroyingARunningDialogEndsIt)
{
    install("zenity", "exec sleep 60");
    pid_t child = -1;
    {
        ProgramFileDialog dialog(FileDialogBackend::Zenity);
        ASSERT_TRUE(dialog.start(FileDialogKind::Save, "x", 0));
        child = dialog.childProcess();
    }
    EXPECT_TRUE(processGone(child));
}

TEST_F(DialogProgram, AMissingProgramCannotStart)
{
    ScopedEnv onlyOurs("PATH", bin.path().string());
    ProgramFileDialog dialog(FileDialogBackend::Zenity);
    EXPECT_FALSE(dialog.start(FileDialogKind::Open, "", 0));
    EXPECT_EQ(dialog.poll(), FileDialogState::Cancelled);
}

struct BackendCase
{
    const char* name;
    std::optional<std::string> choice;   // QM_FILE_DIALOG
    std::optional<std::string> desktop;  // XDG_CURRENT_DESKTOP
    std::vector<std::string> installed;  // stand-ins on PATH
    FileDialogBackend expected;
};

class BackendChoice : public DialogProgram, public ::testing::WithParamInterface<BackendCase>
{
};

TEST_P(BackendChoice, FollowsTheVariableThenTheDesktop)
{
    ScopedEnv onlyOurs("PATH", bin.path().string());
    ScopedEnv choice("QM_FILE_DIALOG", GetParam().choice);
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", GetParam().desktop);
    ScopedEnv session("KDE_FULL_SESSION", std::nullopt);
    for (const std::string& program : GetParam().installed)
        install(program, "exit 1");
    EXPECT_EQ(chooseFileDialogBackend(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, BackendChoice,
    ::testing::Values(
        BackendCase{"ZenityWhenInstalled", {}, {"GNOME"}, {"zenity", "kdialog"},
                    FileDialogBackend::Zenity},
        BackendCase{"KdialogUnderKde", {}, {"KDE"}, {"zenity", "kdialog"},
                    FileDialogBackend::KDialog},
        BackendCase{"ZenityUnderKdeWithoutKdialog", {}, {"KDE"}, {"zenity"},
                    FileDialogBackend::Zenity},
        BackendCase{"BuiltinWhenNoneInstalled", {}, {}, {}, FileDialogBackend::Builtin},
        BackendCase{"VariableBuiltin", {"builtin"}, {}, {"zenity"}, FileDialogBackend::Builtin},
        BackendCase{"VariableKdialog", {"kdialog"}, {}, {"zenity"}, FileDialogBackend::KDialog},
        BackendCase{"VariableZenity", {"zenity"}, {"KDE"}, {"kdialog"}, FileDialogBackend::Zenity},
        BackendCase{"UnknownVariableIgnored", {"gtk"}, {}, {}, FileDialogBackend::Builtin}),
    [](const auto& info) { return std::string(info.param.name); });
