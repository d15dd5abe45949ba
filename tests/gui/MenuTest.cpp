// The option menu and its popup: choosing, dismissing, values with no
// entry, the column layout, and a listener that rebuilds or releases the
// menu from inside its report.
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{

using Reports = std::vector<std::pair<int32_t, float>>;
constexpr CColor kMenuBack{10, 200, 10, 0};

struct MenuFixture
{
    COptionMenu* menu = nullptr;
    CKickButton* under = nullptr; // a control where a dismissing press lands
    explicit MenuFixture(int32_t entries, int32_t perColumn = 0)
        : ed(
              [&, entries, perColumn](CFrame* f)
              {
                  CBitmap* strip = stripBitmap(50, 50, {0x202020, 0x404040});
                  under = new CKickButton(CRect(600, 450, 650, 500), nullptr, 99, 50, strip);
                  strip->forget();
                  f->addView(under);
                  menu = new COptionMenu(CRect(100, 100, 160, 115), nullptr, 26, nullptr, nullptr,
                                         kShadowText);
                  menu->setBackColor(kMenuBack);
                  menu->setFontColor(kBlackCColor);
                  menu->setNbItemsPerColumn(perColumn);
                  for (int32_t i = 0; i < entries; ++i)
                      menu->addEntry(("Entry " + std::to_string(i)).c_str());
                  f->addView(menu);
              })
    {
        menu->setListener(&ed.editor());
        under->setListener(&ed.editor());
    }
    CPoint entryCentre(int32_t index)
    {
        CRect r = ed.frame()->getPopup()->entryRect(index);
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    OpenEditor ed;
};

TEST(OptionMenu, ClickingAnEntrySetsAndReportsItOnce)
{
    MenuFixture m(5);
    m.ed.window().click({120, 107});
    ASSERT_NE(m.ed.frame()->getPopup(), nullptr);
    m.ed.window().click(m.entryCentre(3));
    EXPECT_EQ(m.ed.frame()->getPopup(), nullptr);
    EXPECT_EQ(m.menu->getCurrent(), 3);
    EXPECT_EQ(m.ed.editor().reports, (Reports{{26, 3.0f}}));
}

TEST(OptionMenu, PressDragReleaseOnAnEntryChoosesIt)
{
    MenuFixture m(5);
    m.ed.window().press({120, 107});
    m.ed.window().moveTo(m.entryCentre(2));
    m.ed.window().release();
    EXPECT_EQ(m.menu->getCurrent(), 2);
    EXPECT_EQ(m.ed.editor().reports, (Reports{{26, 2.0f}}));
}

TEST(OptionMenu, DismissingSendsNothingAndTheDismissingPressGoesNowhere)
{
    struct
    {
        const char* name;
        std::function<void(OffscreenWindow&)> dismiss;
    } cases[] = {{"press outside",
                  [](OffscreenWindow& w) {
                      w.click({625, 475});
                  }},
                 {"Escape", [](OffscreenWindow& w) { w.key(VKEY_ESCAPE); }}};
    for (const auto& c : cases)
    {
        MenuFixture m(5);
        m.menu->setValue(1.0f);
        m.ed.window().click({120, 107});
        ASSERT_NE(m.ed.frame()->getPopup(), nullptr) << c.name;
        c.dismiss(m.ed.window());
        EXPECT_EQ(m.ed.frame()->getPopup(), nullptr) << c.name;
        EXPECT_EQ(m.menu->getCurrent(), 1) << c.name;
        EXPECT_TRUE(m.ed.editor().reports.empty()) << c.name;
    }
}

TEST(OptionMenu, ValuesWithNoEntryLeaveTheMenuAsItWas)
{
    MenuFixture m(4);
    m.menu->setValue(2.0f);
    for (float v : {4.0f, 22.0f, -1.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()})
    {
        m.menu->setValue(v);
        EXPECT_EQ(m.menu->getCurrent(), 2) << v;
    }
    m.menu->setValue(3.0f);
    EXPECT_EQ(m.menu->getCurrent(), 3);
}

TEST(OptionMenu, EntriesFillColumnsOfTheGivenCount)
{
    MenuFixture m(20, 8);
    m.ed.window().click({120, 107});
    CMenuPopup* popup = m.ed.frame()->getPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->columns(), 3);
    // Entry 9 is the second of the second column, right of entry 1.
    CRect first = popup->entryRect(1), ninth = popup->entryRect(9);
    EXPECT_EQ(ninth.top, first.top);
    EXPECT_GT(ninth.left, first.left);
    EXPECT_EQ(popup->rect().top, 115); // below the menu
    // The open list is part of the picture, in the menu's colour.
    CPoint inside(first.left + 2, first.top + 1);
    EXPECT_EQ(colourName(m.ed.window().pixelAt(inside)), colourName(kMenuBack.pixel()));
    EXPECT_NE(m.ed.window().screen().pixel(inside.x, inside.y),
              m.ed.frame()->getSurface().pixel(inside.x, inside.y));
    m.ed.window().click(m.entryCentre(9));
    EXPECT_EQ(m.menu->getCurrent(), 9);
}

TEST(OptionMenu, AListTallerThanTheScreenWrapsIntoColumnsAndStaysOnIt)
{
    MenuFixture m(60); // no count per column: one column would be 960 pixels
    m.menu->setViewSize(CRect(700, 500, 760, 515));
    m.ed.window().click({720, 507});
    CMenuPopup* popup = m.ed.frame()->getPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->columns(), 2);
    CRect screen(0, 0, 800, 600);
    EXPECT_EQ(popup->rect().intersection(screen), popup->rect());
    m.ed.window().click(m.entryCentre(59));
    EXPECT_EQ(m.menu->getCurrent(), 59);
}

TEST(OptionMenu, ListenerMayRebuildTheEntriesInsideItsReport)
{
    MenuFixture m(6);
    m.ed.editor().onValue = [&](CDrawContext*, CControl* control)
    {
        auto* menu = static_cast<COptionMenu*>(control);
        menu->removeAllEntry();
        for (const char* name : {"One", "Two", "Three"})
            menu->addEntry(name);
        menu->setValue(1.0f);
    };
    m.ed.window().click({120, 107});
    m.ed.window().click(m.entryCentre(5));
    EXPECT_EQ(m.menu->getNbEntries(), 3);
    EXPECT_STREQ(m.menu->entryText(m.menu->getCurrent()), "Two");
    // The menu opens again with the new entries.
    m.ed.window().click({120, 107});
    ASSERT_NE(m.ed.frame()->getPopup(), nullptr);
    m.ed.window().click(m.entryCentre(2));
    EXPECT_EQ(m.menu->getNbEntries(), 3);
}

TEST(OptionMenu, ListenerMayReleaseTheMenuInsideItsReport)
{
    MenuFixture m(6);
    bool released = false;
    m.ed.editor().onValue = [&](CDrawContext*, CControl* control)
    {
        if (released) return;
        released = true;
        m.ed.frame()->removeView(control, true); // a skin change would do this
    };
    m.ed.window().click({120, 107});
    m.ed.window().click(m.entryCentre(4));
    EXPECT_TRUE(released);
    EXPECT_FALSE(m.ed.frame()->isChild(m.menu));
    EXPECT_EQ(m.ed.frame()->getPopup(), nullptr);
    m.ed.window().click({120, 107}); // nothing there now
}

TEST(OptionMenu, RemovedWhileOpenClosesTheList)
{
    MenuFixture m(6);
    m.ed.window().click({120, 107});
    m.menu->remember();
    m.ed.frame()->removeView(m.menu, true);
    EXPECT_EQ(m.ed.frame()->getPopup(), nullptr);
    m.menu->forget();
    m.ed.window().click({120, 130});
    EXPECT_TRUE(m.ed.editor().reports.empty());
}

} // namespace
