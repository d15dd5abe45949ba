// Layout and picture of an open option menu: entries top to bottom in
// columns of the menu's items-per-column count, in the menu's font and
// colours, the chosen entry marked, the hovered one drawn inverted.
#include "platform/gui/CMenuPopup.h"

#include "platform/gui/CDrawContext.h"
#include "platform/gui/Controls.h"
#include "platform/gui/PlatformWindow.h"

#include <algorithm>

namespace
{
constexpr CCoord kBorder = 1;     // frame line around the list
constexpr CCoord kMarkSpace = 12; // room left of each text for the mark
constexpr CCoord kTextRight = 8;  // room right of the longest text
constexpr CCoord kMarkSize = 4;   // the square marking the chosen entry
} // namespace

CMenuPopup::CMenuPopup(COptionMenu* menu, CPlatformWindow* window) : menu(menu)
{
    menu->remember();
    for (int32_t i = 0; i < menu->getNbEntries(); ++i)
        entries.emplace_back(menu->entryText(i));
    currentEntry = menu->getCurrent();
    int32_t count = int32_t(entries.size());
    perColumn =
        menu->getNbItemsPerColumn() > 0 ? std::min(menu->getNbItemsPerColumn(), count) : count;
    // A column never runs off the screen: more entries start more columns.
    if (window)
        perColumn =
            std::min(perColumn, (window->screenArea().height() - 2 * kBorder) / kEntryHeight);
    perColumn = std::max(perColumn, 1);
    columnCount = (count + perColumn - 1) / perColumn;
    columnCount = std::max(columnCount, 1);

    CSurface scratch(1, 1);
    CDrawContext measure(&scratch);
    measure.setFont(menu->getFont());
    CCoord widest = 0;
    for (const std::string& e : entries)
        widest = std::max(widest, measure.getStringWidth(e.c_str()));
    columnWidth =
        std::max(widest + kMarkSpace + kTextRight, menu->getViewSize().width() - 2 * kBorder);

    const CRect& owner = menu->getViewSize();
    CRect wanted(owner.left, owner.bottom, owner.left + columnCount * columnWidth + 2 * kBorder,
                 owner.bottom + perColumn * kEntryHeight + 2 * kBorder);
    area = window ? window->placePopup(wanted) : wanted;
    // Placement may move the list, never resize it.
    area = CRect(area.left, area.top, area.left + wanted.width(), area.top + wanted.height());
    surface.resize(area.width(), area.height());
    render();
}

CMenuPopup::~CMenuPopup()
{
    menu->forget();
}

CRect CMenuPopup::entryRect(int32_t index) const
{
    int32_t column = index / perColumn, row = index % perColumn;
    CCoord left = area.left + kBorder + column * columnWidth;
    CCoord top = area.top + kBorder + row * kEntryHeight;
    return CRect(left, top, left + columnWidth, top + kEntryHeight);
}

int32_t CMenuPopup::entryAt(const CPoint& where) const
{
    if (!area.pointInside(where)) return -1;
    CCoord x = where.x - area.left - kBorder, y = where.y - area.top - kBorder;
    if (x < 0 || y < 0) return -1;
    int32_t column = x / columnWidth, row = y / kEntryHeight;
    if (column >= columnCount || row >= perColumn) return -1;
    int32_t index = column * perColumn + row;
    return index < int32_t(entries.size()) ? index : -1;
}

bool CMenuPopup::hover(const CPoint& where)
{
    int32_t index = entryAt(where);
    if (index == hoveredEntry) return false;
    hoveredEntry = index;
    render();
    return true;
}

void CMenuPopup::render()
{
    CDrawContext context(&surface);
    CColor back = menu->getBackColor(), text = menu->getFontColor();
    context.setFillColor(back);
    context.fillRect(surface.bounds());
    context.setFont(menu->getFont());
    for (int32_t i = 0; i < int32_t(entries.size()); ++i)
    {
        CRect r = entryRect(i);
        r.offset(-area.left, -area.top);
        bool lit = i == hoveredEntry;
        if (lit)
        {
            context.setFillColor(text);
            context.fillRect(r);
        }
        CColor ink = lit ? back : text;
        if (i == currentEntry)
        {
            CCoord top = r.top + (r.height() - kMarkSize) / 2;
            context.setFillColor(ink);
            context.fillRect(CRect(r.left + 4, top, r.left + 4 + kMarkSize, top + kMarkSize));
        }
        context.setFontColor(ink);
        CRect textArea(r.left + kMarkSpace, r.top, r.right, r.bottom);
        context.drawString(entries[size_t(i)].c_str(), textArea, false, kLeftText);
    }
    context.setFrameColor(menu->getFrameColor());
    context.drawRect(surface.bounds());
    // A thin line between columns.
    for (int32_t c = 1; c < columnCount; ++c)
    {
        CCoord x = kBorder + c * columnWidth;
        context.drawLine(CPoint(x, kBorder), CPoint(x, surface.height() - 1 - kBorder));
    }
}
