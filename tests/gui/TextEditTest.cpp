// The text field: editing with typed keys, ending by Return, Escape or a
// press elsewhere, the length cap and the keyboard focus it asks for.
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct FieldFixture
{
    CTextEdit* field = nullptr;
    OpenEditor ed{[this](CFrame* f)
                  {
                      field = new CTextEdit(CRect(26, 70, 136, 85), nullptr, 520, "Init");
                      f->addView(field);
                  }};
    FieldFixture() { field->setListener(&ed.editor()); }
    size_t reports() { return ed.effect.gui()->reports.size(); }
};

TEST(TextEdit, TypedTextEndsWithReturnAndIsReportedOnce)
{
    FieldFixture t;
    auto& w = t.ed.window();
    w.click({50, 77});
    EXPECT_TRUE(t.field->isEditing());
    EXPECT_TRUE(w.textInputActive());
    w.typeText(" Pad 2x");
    w.key(VKEY_BACK);
    w.key(VKEY_RETURN);
    EXPECT_STREQ(t.field->text(), "Init Pad 2");
    EXPECT_FALSE(t.field->isEditing());
    EXPECT_FALSE(w.textInputActive());
    EXPECT_EQ(t.reports(), 1u);
}

TEST(TextEdit, CaretKeysEditInside)
{
    FieldFixture t;
    auto& w = t.ed.window();
    w.click({50, 77});
    w.key(VKEY_HOME);
    w.typeText("My ");
    w.key(VKEY_END);
    w.key(VKEY_LEFT);
    w.key(VKEY_DELETE);
    w.key(VKEY_ENTER);
    EXPECT_STREQ(t.field->text(), "My Ini");
}

TEST(TextEdit, EscapeRestoresTheTextAndReportsNothing)
{
    FieldFixture t;
    t.ed.window().click({50, 77});
    t.ed.window().typeText("zzz");
    t.ed.window().key(VKEY_ESCAPE);
    EXPECT_STREQ(t.field->text(), "Init");
    EXPECT_EQ(t.reports(), 0u);
    EXPECT_FALSE(t.ed.window().textInputActive());
}

TEST(TextEdit, APressElsewhereEndsAndReports)
{
    FieldFixture t;
    t.ed.window().click({50, 77});
    t.ed.window().typeText("!");
    t.ed.window().click({400, 400});
    EXPECT_STREQ(t.field->text(), "Init!");
    EXPECT_FALSE(t.field->isEditing());
    EXPECT_EQ(t.reports(), 1u);
}

TEST(TextEdit, OnlyPrintableAsciiAndAtMost255Characters)
{
    FieldFixture t;
    auto& w = t.ed.window();
    w.click({50, 77});
    w.key(0, 7);   // a control character
    w.key(0, 200); // beyond ASCII
    w.key(0, 0x263A);
    w.typeText(std::string(300, 'x').c_str());
    w.key(VKEY_RETURN);
    EXPECT_EQ(std::string(t.field->text()), "Init" + std::string(251, 'x'));
    char copy[256];
    t.field->getText(copy);
    EXPECT_EQ(std::string(copy).size(), 255u);
    t.field->setText(std::string(400, 'y').c_str());
    EXPECT_EQ(std::string(t.field->text()).size(), 255u);
    t.field->setText(nullptr);
    EXPECT_EQ(std::string(t.field->text()).size(), 255u);
}

TEST(TextEdit, KeysWithoutAnEditGoNowhere)
{
    FieldFixture t;
    VstKeyCode key{'a', 0, 0};
    EXPECT_FALSE(t.ed.editor().onKeyDown(key));
    EXPECT_STREQ(t.field->text(), "Init");
    // Keys the host hands over reach an edit under way.
    t.ed.window().click({50, 77});
    EXPECT_TRUE(t.ed.editor().onKeyDown(key));
    EXPECT_STREQ(t.field->text(), "Inita");
}

TEST(TextEdit, RemovedMidEditDropsTheEditQuietly)
{
    FieldFixture t;
    t.ed.window().click({50, 77});
    t.ed.window().typeText("abc");
    t.ed.frame()->removeView(t.field, false);
    EXPECT_FALSE(t.field->isEditing());
    EXPECT_STREQ(t.field->text(), "Init");
    EXPECT_FALSE(t.ed.window().textInputActive());
    EXPECT_EQ(t.reports(), 0u);
    t.field->forget();
}

} // namespace
