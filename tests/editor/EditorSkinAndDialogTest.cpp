// Skins and preset dialogs through the real plug-in and editor: skin
// folders with missing files, the skin menu and its rebuild, pictures of
// both pages on the generated skin, and the MultiEnv preset dialogs (the
// built-in one and a stand-in dialog program) writing and reading real
// preset files.
#include "EditorFixture.h"

#include "dsp/MultiEnvPlayer.h"
#include "editor/CMultiEnvView.h"
#include "editor/PadControls.h"
#include "editor/PresetFiles.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CMenuPopup.h"
#include "platform/gui/Controls.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

namespace
{
void choose(EditorTest& t, OffscreenWindow& window, CFrame* frame, COptionMenu* menu, int32_t index)
{
    ASSERT_NE(menu, nullptr);
    const CRect m = menu->getViewSize();
    window.click(CPoint((m.left + m.right) / 2, (m.top + m.bottom) / 2));
    CMenuPopup* popup = frame->getPopup();
    ASSERT_NE(popup, nullptr);
    const CRect r = popup->entryRect(index);
    window.click(CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    (void)t;
}

class EditorSkin : public EditorTest
{
protected:
    void chooseIn(COptionMenu* menu, int32_t index)
    {
        choose(*this, window(), editor->getFrame(), menu, index);
        idle();
    }
};
} // namespace

TEST_F(EditorSkin, AMissingBackgroundShowsThePlaceholder)
{
    installSkins({"10 20 30 Bare"});
    writeTestSkin(install / "QMSkins/Bare", {"ui1.bmp", "knob.bmp"});
    openEditor();
    CBitmap* background = editor->getFrame()->getBackground();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getWidth(), 32);
    EXPECT_EQ(background->getHeight(), 32);
    EXPECT_EQ(controlOf(kMainPage, Cutoff)->getViewSize().width(), 32); // knobs follow
}

TEST_F(EditorSkin, TheSkinMenuListsTheSkinsAndShowsTheCurrentOne)
{
    installSkins({"10 20 30 Alpha", "40 50 60 Beta", "70 80 90 Gamma"});
    for (const char* s : {"Alpha", "Beta", "Gamma"})
        writeTestSkin(install / (std::string("QMSkins/") + s));
    writeText(install / "config/Fernlight/Quillmont.conf",
              "InstallDir=" + install.path().string() + "/\niCurSkin=2\n");
    openEditor();
    ASSERT_EQ(editor->skinMenu->getNbEntries(), 3);
    EXPECT_STREQ(editor->skinMenu->entryText(0), "Alpha");
    EXPECT_STREQ(editor->skinMenu->entryText(2), "Gamma");
    EXPECT_EQ(editor->skinMenu->getCurrent(), 2);
}

TEST_F(EditorSkin, ChoosingASkinRebuildsThePageInItsColours)
{
    installSkins({"10 20 30 Alpha", "40 50 60 Beta"});
    writeTestSkin(install / "QMSkins/Alpha");
    writeTestSkin(install / "QMSkins/Beta", {"knob.bmp"});
    openEditor();
    showModPage();
    window().click(centreOf(controlOf(kModPage, kTagMainPageTab)));
    idle();
    CControl* oldCutoff = controlOf(kMainPage, Cutoff);
    chooseIn(editor->skinMenu, 1);
    EXPECT_EQ(plugin->settings.currentSkin, 1);
    ASSERT_NE(editor->skinMenu, nullptr);
    EXPECT_EQ(editor->skinMenu->getBackColor(), (CColor{40, 50, 60, 0}));
    EXPECT_EQ(controlOf(kMainPage, Cutoff)->getViewSize().width(), 32); // Beta has no knob.bmp
    EXPECT_EQ(editor->pageControl(kModPage, 0), nullptr) << "built again on its next visit";
    (void)oldCutoff;
    showModPage();
    EXPECT_EQ(editor->envView1->colour, (CColor{40, 50, 60, 0}));
}

TEST_F(EditorSkin, ALongSkinListAndMissingFoldersGivePlaceholders)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 70; ++i)
        lines.push_back("1 2 3 Skin" + std::to_string(i));
    installSkins(lines); // no folder exists
    openEditor();
    EXPECT_EQ(editor->skinMenu->getNbEntries(), 64);
    EXPECT_EQ(editor->getFrame()->getBackground()->getWidth(), 32);
    showModPage();
    EXPECT_EQ(editor->getFrame()->getBackground()->getWidth(), 32);
}

TEST_F(EditorSkin, PicturesOfBothPagesOnTheGeneratedSkin)
{
    const std::string generated = std::string(QM_BUNDLE_DIR) + "/QMSkins";
    ASSERT_TRUE(std::filesystem::exists(generated + "/Default/ui1.bmp"));
    std::filesystem::copy(generated, install / "QMSkins",
                          std::filesystem::copy_options::recursive);
    openEditor();
    window().writePng(std::string(QM_BINARY_DIR) + "/editor-main-page.png");
    // Every control of the page lies where the layout puts it, inside the frame.
    for (int r = 0; r < kMainPageControls; ++r)
    {
        ASSERT_NE(control(kMainPage, r), nullptr) << r;
        EXPECT_EQ(control(kMainPage, r)->getViewSize().left, layout::kMainPageRows[r].left) << r;
    }
    showModPage();
    window().writePng(std::string(QM_BINARY_DIR) + "/editor-mod-page.png");
    for (int r = 0; r < kModPageControls; ++r)
    {
        ASSERT_NE(control(kModPage, r), nullptr) << r;
        EXPECT_EQ(control(kModPage, r)->getViewSize().top, layout::kModPageRows[r].top) << r;
    }
    // The generated skin's pixels show, not placeholders.
    EXPECT_TRUE(editor->getFrame()->getBackground()->isLoaded());
    EXPECT_EQ(editor->xyPad->getViewSize(), CRect(600, 343, 856, 599));
}

// Preset dialogs -------------------------------------------------------------

namespace
{
class PresetDialog : public EditorTest
{
protected:
    TempDir bin;
    TempDir files;
    std::optional<ScopedEnv> path;
    std::optional<ScopedEnv> backend;

    void useBackend(const char* name)
    {
        backend.emplace("QM_FILE_DIALOG", std::string(name));
        path.emplace("PATH", bin.path().string() + ":/usr/bin:/bin");
        gEnvFileName[0] = '\0';
        openEditor();
        showModPage();
    }
    // A stand-in dialog program that records its arguments and answers.
    void installZenity(const std::string& body)
    {
        const std::string file = bin / "zenity";
        writeText(file, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                            (bin / "args") + "'\n" + body + "\n");
        chmod(file.c_str(), 0755);
    }
    void chooseItem(int envelope, int item)
    {
        choose(*this, window(), editor->getFrame(),
               envelope == 1 ? editor->env1PresetMenu : editor->env2PresetMenu, item);
    }
    bool finishDialog()
    {
        return waitFor([&] {
            idle();
            return !editor->dialogRunning();
        });
    }
};
} // namespace

TEST_F(PresetDialog, ADialogProgramsAnswerSavesAndOpens)
{
    const std::string target = files / "curve";
    installZenity("echo '" + target + "'");
    useBackend("zenity");
    plugin->engine.multiEnv1.presetTriangle();
    chooseItem(1, 7);
    ASSERT_TRUE(finishDialog());
    EXPECT_EQ(readText(target + ".env").size(), size_t(kMultiEnvPresetBytes));
    EXPECT_STREQ(gEnvFileName, (target + ".env").c_str());

    // Open it into MultiEnv 2.
    installZenity("echo '" + target + ".env'");
    plugin->engine.multiEnv2.presetSquare();
    chooseItem(2, 6);
    ASSERT_TRUE(finishDialog());
    EXPECT_EQ(std::memcmp(plugin->engine.multiEnv2.table, plugin->engine.multiEnv1.table,
                          kMultiEnvPoints * sizeof(float)),
              0);
    EXPECT_EQ(plugin->getParameter(MultiEnv2Looped), 1.0f); // the file's flag, sent again
}

TEST_F(PresetDialog, SavingNeverReplacesTheAppendedNameUnasked)
{
    const std::string target = files / "lfo";
    writeText(target + ".env", "keep");
    installZenity("echo '" + target + "'");
    useBackend("zenity");
    chooseItem(1, 7);
    // The first answer names a file that exists once ".env" is added: the
    // dialog is asked again, for the full name, and may confirm there.
    ASSERT_TRUE(waitFor([&] {
        idle();
        return readText(bin / "args").find("--filename=" + target + ".env") != std::string::npos;
    }));
    editor->close(); // the user closes the window instead
    EXPECT_EQ(readText(target + ".env"), "keep");
}

TEST_F(PresetDialog, ClosingTheWindowEndsTheDialogAndAppliesNothing)
{
    installZenity("sleep 60");
    useBackend("zenity");
    chooseItem(1, 6);
    ASSERT_TRUE(editor->dialogRunning());
    const auto* program = dynamic_cast<const ProgramFileDialog*>(editor->runningDialog());
    ASSERT_NE(program, nullptr);
    const pid_t child = program->childProcess();
    editor->close();
    EXPECT_FALSE(editor->dialogRunning());
    EXPECT_NE(kill(child, 0), 0) << "the dialog program was ended and reaped";
}

TEST_F(PresetDialog, OpenWhileADialogRunsOnlyResendsTheFlags)
{
    installZenity("sleep 60");
    useBackend("zenity");
    chooseItem(1, 6);
    const FileDialog* first = editor->runningDialog();
    clearCalls();
    chooseItem(2, 6);
    EXPECT_EQ(editor->runningDialog(), first);
    EXPECT_EQ(callsOf(audioMasterAutomate).size(), 3u);
}

TEST_F(PresetDialog, AMissingDialogProgramFallsBackToTheBuiltInDialog)
{
    useBackend("zenity"); // but no zenity on PATH
    {
        ScopedEnv onlyOurs("PATH", bin.path().string());
        chooseItem(1, 7);
    }
    ASSERT_TRUE(editor->dialogRunning());
    EXPECT_TRUE(editor->runningDialog()->livesInFrame());
}

TEST_F(PresetDialog, TheBuiltInDialogSavesAsksBeforeReplacingAndOpens)
{
    useBackend("builtin");
    plugin->engine.multiEnv1.presetSine();
    const std::string target = files / "sine.env";
    auto saveVia = [&](bool expectQuestion) {
        chooseItem(1, 7);
        ASSERT_TRUE(editor->dialogRunning());
        // The path field, OK at the panel's lower right.
        window().click(CPoint(375, 195));
        for (int i = 0; i < 300; ++i)
            window().key(VKEY_BACK);
        window().typeText(target.c_str());
        window().key(VKEY_RETURN);
        window().click(CPoint(435, 287)); // OK
        if (expectQuestion)
        {
            idle();
            EXPECT_TRUE(editor->dialogRunning()) << "asks before replacing";
            window().click(CPoint(435, 287)); // Replace
        }
        idle();
        EXPECT_FALSE(editor->dialogRunning());
    };
    saveVia(false);
    EXPECT_EQ(readText(target).size(), size_t(kMultiEnvPresetBytes));
    writeText(target, "old");
    saveVia(true);
    EXPECT_EQ(readText(target).size(), size_t(kMultiEnvPresetBytes));

    // Cancel changes nothing.
    writeText(target, "old");
    chooseItem(1, 7);
    window().click(CPoint(525, 287)); // Cancel
    idle();
    EXPECT_FALSE(editor->dialogRunning());
    EXPECT_EQ(readText(target), "old");
}
