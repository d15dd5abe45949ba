// The text display, the option menu and the text field.
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CMenuPopup.h"
#include "platform/gui/Controls.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr size_t kMaxEntryLength = 255; // texts are copied into 256-byte buffers
constexpr CCoord kTextMargin = 2;       // gap between a left or right text and the edge
} // namespace

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, int32_t style)
    : CControl(size, nullptr, 0, background), style(style)
{
}

void CParamDisplay::setFont(CFont newFont)
{
    font = newFont;
    setDirty();
}
void CParamDisplay::setFontColor(const CColor& color)
{
    fontColor = color;
    setDirty();
}
void CParamDisplay::setBackColor(const CColor& color)
{
    backColor = color;
    setDirty();
}
void CParamDisplay::setFrameColor(const CColor& color)
{
    frameColor = color;
    setDirty();
}
void CParamDisplay::setShadowColor(const CColor& color)
{
    shadowColor = color;
    setDirty();
}
void CParamDisplay::setHoriAlign(int32_t align)
{
    horiAlign = align;
    setDirty();
}
void CParamDisplay::setStyle(int32_t newStyle)
{
    style = newStyle;
    setDirty();
}
void CParamDisplay::setStringConvert(void (*convert)(float value, char* text))
{
    stringConvert = convert;
    setDirty();
}

void CParamDisplay::drawText(CDrawContext* context, const char* text)
{
    if (background)
    {
        if (transparency)
            background->drawTransparent(context, size);
        else
            background->draw(context, size);
    }
    else if (!transparency)
    {
        context->setFillColor(backColor);
        context->fillRect(size);
    }
    if (!(style & kNoTextStyle) && text && *text)
    {
        CRect area = size;
        CHoriTxtAlign align = kCenterText;
        if (horiAlign == kLeftText)
        {
            align = kLeftText;
            area.left += kTextMargin;
        }
        else if (horiAlign == kRightText)
        {
            align = kRightText;
            area.right -= kTextMargin;
        }
        context->setFont(font);
        if (style & kShadowText)
        {
            CRect shadow = area;
            shadow.offset(1, 1);
            context->setFontColor(shadowColor);
            context->drawString(text, shadow, false, align);
        }
        context->setFontColor(fontColor);
        context->drawString(text, area, false, align);
    }
    if (!(style & kNoFrame))
    {
        context->setFrameColor(frameColor);
        context->drawRect(size);
    }
}

void CParamDisplay::draw(CDrawContext* context)
{
    char text[256] = {};
    if (stringConvert)
        stringConvert(value, text);
    else
        std::snprintf(text, sizeof(text), "%.2f", double(value));
    text[sizeof(text) - 1] = 0;
    drawText(context, text);
    setDirty(false);
}

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, int32_t tag,
                         CBitmap* background, CBitmap* backgroundWhenOpen, int32_t style)
    : CParamDisplay(size, background, style), backgroundWhenOpen(backgroundWhenOpen)
{
    this->listener = listener;
    this->tag = tag;
    if (backgroundWhenOpen) backgroundWhenOpen->remember();
}

COptionMenu::~COptionMenu()
{
    if (backgroundWhenOpen) backgroundWhenOpen->forget();
}

bool COptionMenu::addEntry(const char* text, int32_t index)
{
    if (!text) return false;
    std::string entry(text, strnlen(text, kMaxEntryLength));
    if (index < 0 || index >= getNbEntries())
        entries.push_back(std::move(entry));
    else
        entries.insert(entries.begin() + index, std::move(entry));
    setDirty();
    return true;
}

bool COptionMenu::removeEntry(int32_t index)
{
    if (index < 0 || index >= getNbEntries()) return false;
    entries.erase(entries.begin() + index);
    setDirty();
    return true;
}

void COptionMenu::removeAllEntry()
{
    entries.clear();
    setDirty();
}

const char* COptionMenu::entryText(int32_t index) const
{
    if (index < 0 || index >= getNbEntries()) return nullptr;
    return entries[size_t(index)].c_str();
}

bool COptionMenu::getEntry(int32_t index, char* text) const
{
    const char* entry = entryText(index);
    if (!entry || !text) return false;
    std::memcpy(text, entry, std::strlen(entry) + 1);
    return true;
}

int32_t COptionMenu::getCurrent() const
{
    if (!std::isfinite(value)) return -1;
    int32_t index = int32_t(value);
    return index >= 0 && index < getNbEntries() ? index : -1;
}

bool COptionMenu::setCurrent(int32_t index)
{
    if (index < 0 || index >= getNbEntries()) return false;
    value = float(index);
    return true;
}

void COptionMenu::setValue(float newValue)
{
    // A value with no entry leaves the menu as it was.
    if (!std::isfinite(newValue) || newValue < 0.0f || newValue >= float(getNbEntries())) return;
    value = newValue;
}

void COptionMenu::draw(CDrawContext* context)
{
    const char* text = entryText(getCurrent());
    CBitmap* shown = background;
    bool open =
        parentFrame && parentFrame->getPopup() && parentFrame->getPopup()->getMenu() == this;
    if (open && backgroundWhenOpen) background = backgroundWhenOpen;
    drawText(context, text ? text : "");
    background = shown;
    setDirty(false);
}

void COptionMenu::mouse(CDrawContext* context, CPoint&)
{
    if (!(context->getMouseButtons() & kLButton) || !parentFrame || entries.empty()) return;
    parentFrame->openPopup(this);
}

void COptionMenu::chooseEntry(CDrawContext* context, int32_t index)
{
    if (index < 0 || index >= getNbEntries()) return;
    value = float(index);
    setDirty();
    notifyListener(context);
}

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text,
                     CBitmap* background, int32_t style)
    : CParamDisplay(size, background, style)
{
    this->listener = listener;
    this->tag = tag;
    setText(text);
}

void CTextEdit::setText(const char* text)
{
    if (!text) return;
    content.assign(text, strnlen(text, kMaxTextLength));
    if (caret > content.size()) caret = content.size();
    setDirty();
}

void CTextEdit::getText(char* text) const
{
    if (text) std::memcpy(text, content.c_str(), content.size() + 1);
}

void CTextEdit::draw(CDrawContext* context)
{
    drawText(context, content.c_str());
    if (editing)
    {
        // The caret: a line through the text's height after `caret` characters.
        context->setFont(font);
        std::string before = content.substr(0, caret);
        CCoord width = context->getStringWidth(content.c_str());
        CCoord left = size.left + kTextMargin;
        if (horiAlign == kCenterText)
            left = size.left + (size.width() - width) / 2;
        else if (horiAlign == kRightText)
            left = size.right - kTextMargin - width;
        CCoord x = left + context->getStringWidth(before.c_str());
        CCoord h = context->getFontHeight();
        CCoord top = size.top + (size.height() - h) / 2;
        context->setFrameColor(fontColor);
        context->drawLine(CPoint(x, top), CPoint(x, top + h - 1));
    }
    setDirty(false);
}

void CTextEdit::mouse(CDrawContext* context, CPoint&)
{
    if (!(context->getMouseButtons() & kLButton) || !parentFrame) return;
    if (!editing) parentFrame->setFocusView(this);
}

bool CTextEdit::removed(CFrame* frame)
{
    // Taken away mid-edit (page switch, close): the edit is dropped quietly,
    // as nobody is left to hear of it.
    if (editing)
    {
        editing = false;
        content = contentBeforeEdit;
        caret = content.size();
    }
    return CParamDisplay::removed(frame);
}

void CTextEdit::takeFocus()
{
    if (editing) return;
    editing = true;
    contentBeforeEdit = content;
    caret = content.size();
    setDirty();
}

void CTextEdit::looseFocus()
{
    if (editing) finishEditing(true);
}

void CTextEdit::finishEditing(bool keep)
{
    if (!editing) return;
    editing = false;
    if (!keep) content = contentBeforeEdit;
    caret = content.size();
    setDirty();
    if (parentFrame && parentFrame->getFocusView() == this) parentFrame->setFocusView(nullptr);
    if (keep && parentFrame) notifyListener(parentFrame->getDrawContext());
}

bool CTextEdit::onKeyDown(VstKeyCode& key)
{
    if (!editing) return false;
    switch (key.virt)
    {
    case VKEY_RETURN:
    case VKEY_ENTER:
        finishEditing(true);
        return true;
    case VKEY_ESCAPE:
        finishEditing(false);
        return true;
    case VKEY_BACK:
        if (caret > 0) content.erase(--caret, 1);
        break;
    case VKEY_DELETE:
        if (caret < content.size()) content.erase(caret, 1);
        break;
    case VKEY_LEFT:
        if (caret > 0) --caret;
        break;
    case VKEY_RIGHT:
        if (caret < content.size()) ++caret;
        break;
    case VKEY_HOME:
        caret = 0;
        break;
    case VKEY_END:
        caret = content.size();
        break;
    case 0:
    case VKEY_SPACE:
    {
        int32_t c = key.virt == VKEY_SPACE ? ' ' : key.character;
        // Printable ASCII only; the field holds at most kMaxTextLength.
        if (c < 32 || c > 126) return false;
        if (content.size() < kMaxTextLength) content.insert(caret++, 1, char(c));
        break;
    }
    default:
        return false;
    }
    setDirty();
    return true;
}
