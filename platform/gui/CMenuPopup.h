// The open list of an option menu: a snapshot of its entries laid out in
// columns, drawn into a surface of its own, with the hovered entry lit. It
// lives in frame coordinates (it may reach past the frame); the backend
// shows its surface where rect() says. The frame hands it the pointer
// events while it is open.
#pragma once

#include "platform/gui/GuiTypes.h"
#include "platform/gui/Surface.h"

#include <string>
#include <vector>

class COptionMenu;
class CPlatformWindow;

class CMenuPopup
{
public:
    // Lays out `menu`'s entries below it, placed by `window` on the screen.
    CMenuPopup(COptionMenu* menu, CPlatformWindow* window);
    ~CMenuPopup(); // forgets the menu

    COptionMenu* getMenu() const { return menu; }
    const CRect& rect() const { return area; }
    const CSurface& getSurface() const { return surface; }

    // The entry under `where` (frame coordinates), -1 for none.
    int32_t entryAt(const CPoint& where) const;
    // Lights the entry under `where`; true when the picture changed.
    bool hover(const CPoint& where);
    int32_t hovered() const { return hoveredEntry; }
    int32_t columns() const { return columnCount; }
    // The rectangle of entry `index` in frame coordinates.
    CRect entryRect(int32_t index) const;

    static constexpr CCoord kEntryHeight = 16;

private:
    void render();

    COptionMenu* menu;
    std::vector<std::string> entries;
    CRect area;
    CSurface surface;
    int32_t perColumn = 1;
    int32_t columnCount = 1;
    CCoord columnWidth = 0;
    int32_t hoveredEntry = -1;
    int32_t currentEntry = -1;
};
