// The file dialog the editor draws itself when no dialog program is
// installed: a panel over the page with the dialog's title, a path field,
// a menu of the .env files in the path's folder, and OK and Cancel. Saving
// over an existing file asks first (OK turns into "Replace").
#include "editor/FileDialog.h"

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/Controls.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The panel: centred in the 750 by 490 pixels the host shows.
constexpr CRect kPanel(175, 150, 575, 310);
constexpr CColor kPanelColour{224, 224, 224, 0};
constexpr int32_t kTagPath = 1;
constexpr int32_t kTagFiles = 2;
constexpr int32_t kTagOk = 3;
constexpr int32_t kTagCancel = 4;
// Menus beyond this many files would not fit the screen.
constexpr size_t kMaxListedFiles = 256;

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool isEnvFile(const char* name)
{
    const size_t n = std::strlen(name);
    return n > 4 && strcasecmp(name + n - 4, ".env") == 0;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
    {
        char cwd[kDialogPathSize];
        return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" : std::string("./");
    }
    return path.substr(0, slash + 1);
}

// The panel behind the dialog's controls: it also keeps clicks off the page.
class DialogPanel : public CView
{
public:
    DialogPanel(const CRect& size, const char* title) : CView(size), title(title) {}

    void draw(CDrawContext* context) override
    {
        context->setFillColor(kPanelColour);
        context->fillRect(size);
        context->setFrameColor(kBlackCColor);
        context->drawRect(size);
        context->setFont(kNormalFontBig);
        context->setFontColor(kBlackCColor);
        context->drawString(title.c_str(), CRect(size.left, size.top + 6, size.right, size.top + 28));
        context->setFont(kNormalFont);
        context->drawString(message.c_str(),
                            CRect(size.left + 10, size.top + 92, size.right - 10, size.top + 112),
                            false, kLeftText);
        setDirty(false);
    }
    void mouse(CDrawContext*, CPoint&) override {}

    std::string title;
    std::string message;
};

// A framed button with a text; reports 1 at the click.
class DialogButton : public CControl
{
public:
    DialogButton(const CRect& size, CControlListener* listener, int32_t tag, const char* text)
        : CControl(size, listener, tag), text(text)
    {
    }

    void draw(CDrawContext* context) override
    {
        context->setFillColor(CColor{250, 250, 250, 0});
        context->fillRect(size);
        context->setFrameColor(kBlackCColor);
        context->drawRect(size);
        context->setFont(kNormalFont);
        context->setFontColor(kBlackCColor);
        context->drawString(text.c_str(), size);
        setDirty(false);
    }
    void mouse(CDrawContext* context, CPoint&) override
    {
        if (!(context->getMouseButtons() & kLButton)) return;
        value = 1.0f;
        notifyListener(context);
        value = 0.0f;
    }

    std::string text;
};

class BuiltinFileDialog : public FileDialog, public CControlListener
{
public:
    explicit BuiltinFileDialog(CFrame* frame) : frame(frame) {}
    ~BuiltinFileDialog() override { takeDown(); }

    bool start(FileDialogKind newKind, const char* initialName, unsigned long) override
    {
        takeDown();
        kind = newKind;
        chosen.clear();
        state = FileDialogState::Running;
        askedReplace = false;

        panel = new DialogPanel(kPanel, kind == FileDialogKind::Save ? "Save preset" : "Open preset");
        field = new CTextEdit(CRect(kPanel.left + 10, kPanel.top + 36, kPanel.right - 10,
                                    kPanel.top + 54),
                              this, kTagPath, initialName != nullptr ? initialName : "");
        field->setBackColor(kWhiteCColor);
        field->setFontColor(kBlackCColor);
        field->setFrameColor(kBlackCColor);
        field->setHoriAlign(kLeftText);
        files = new COptionMenu(CRect(kPanel.left + 10, kPanel.top + 64, kPanel.right - 10,
                                      kPanel.top + 82),
                                this, kTagFiles);
        files->setBackColor(CColor{200, 200, 200, 0});
        files->setFontColor(kBlackCColor);
        files->setFrameColor(kBlackCColor);
        files->setHoriAlign(kLeftText);
        files->setNbItemsPerColumn(16);
        ok = new DialogButton(CRect(kPanel.right - 180, kPanel.bottom - 34, kPanel.right - 100,
                                    kPanel.bottom - 12),
                              this, kTagOk, "OK");
        cancelButton = new DialogButton(CRect(kPanel.right - 90, kPanel.bottom - 34,
                                              kPanel.right - 10, kPanel.bottom - 12),
                                        this, kTagCancel, "Cancel");
        listFolder(field->text());
        for (CView* v : {static_cast<CView*>(panel), static_cast<CView*>(field),
                         static_cast<CView*>(files), static_cast<CView*>(ok),
                         static_cast<CView*>(cancelButton)})
            frame->addView(v);
        return true;
    }

    FileDialogState poll() override { return state; }

    void cancel() override
    {
        takeDown();
        if (state == FileDialogState::Running) state = FileDialogState::Cancelled;
    }

    bool livesInFrame() const override { return true; }

    void valueChanged(CDrawContext*, CControl* control) override
    {
        if (state != FileDialogState::Running) return;
        switch (control->getTag())
        {
        case kTagFiles:
        {
            const char* name = files->entryText(files->getCurrent());
            if (name != nullptr) field->setText((listedFolder + name).c_str());
            unask();
            break;
        }
        case kTagPath:
            unask();
            break;
        case kTagOk:
            confirm();
            break;
        case kTagCancel:
            state = FileDialogState::Cancelled; // the owner takes the dialog down
            break;
        default:
            break;
        }
    }

private:
    void listFolder(const std::string& path)
    {
        listedFolder = folderOf(path);
        std::vector<std::string> names;
        if (DIR* dir = opendir(listedFolder.c_str()))
        {
            while (dirent* entry = readdir(dir))
            {
                if (isEnvFile(entry->d_name)) names.push_back(entry->d_name);
                if (names.size() >= kMaxListedFiles) break;
            }
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        files->removeAllEntry();
        for (const std::string& n : names)
            files->addEntry(n.c_str());
        if (names.empty()) files->addEntry("(no .env files)");
    }

    void unask()
    {
        askedReplace = false;
        ok->text = "OK";
        ok->setDirty(true);
        panel->message.clear();
        panel->setDirty(true);
    }

    void confirm()
    {
        std::string path = field->text();
        if (path.empty() || path.size() >= size_t(kDialogPathSize)) return;
        if (kind == FileDialogKind::Open && !exists(path))
        {
            panel->message = "No such file.";
            panel->setDirty(true);
            return;
        }
        if (kind == FileDialogKind::Save && exists(path) && !askedReplace)
        {
            askedReplace = true;
            panel->message = "The file exists. Replace it?";
            panel->setDirty(true);
            ok->text = "Replace";
            ok->setDirty(true);
            return;
        }
        chosen = path;
        state = FileDialogState::Chosen;
    }

    void takeDown()
    {
        for (CView* v : {static_cast<CView*>(panel), static_cast<CView*>(field),
                         static_cast<CView*>(files), static_cast<CView*>(ok),
                         static_cast<CView*>(cancelButton)})
        {
            if (v != nullptr && frame->isChild(v)) frame->removeView(v, true);
        }
        panel = nullptr;
        field = nullptr;
        files = nullptr;
        ok = nullptr;
        cancelButton = nullptr;
        frame->setDirty(true);
    }

    CFrame* frame;
    FileDialogKind kind = FileDialogKind::Open;
    FileDialogState state = FileDialogState::Cancelled;
    bool askedReplace = false;
    std::string listedFolder;
    DialogPanel* panel = nullptr;
    CTextEdit* field = nullptr;
    COptionMenu* files = nullptr;
    DialogButton* ok = nullptr;
    DialogButton* cancelButton = nullptr;
};
} // namespace

std::unique_ptr<FileDialog> makeBuiltinFileDialog(CFrame* frame)
{
    if (frame == nullptr) return nullptr;
    return std::make_unique<BuiltinFileDialog>(frame);
}
