// The frame and the editor base: host edit gestures in matching pairs, the
// pass clock that drives held controls, redrawing only what changed, the
// guarded idle, and pictures of a whole frame.
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

constexpr int32_t kBegin = audioMasterBeginEdit, kEnd = audioMasterEndEdit,
                  kAutomate = audioMasterAutomate;

std::vector<HostEvent> gestures()
{
    std::vector<HostEvent> out;
    for (const HostEvent& e : hostLog())
        if (e.opcode != kAutomate) out.push_back(e);
    return out;
}

struct GestureFixture
{
    CKnob* knob = nullptr;
    COnOffButton* button = nullptr;
    CKickButton* tab = nullptr;
    OpenEditor ed{[this](CFrame* f)
                  {
                      CBitmap* strip = stripBitmap(20, 20, {0x303030, 0x909090});
                      knob = new CKnob(CRect(100, 100, 140, 140), nullptr, 2, nullptr, nullptr);
                      button = new COnOffButton(CRect(200, 100, 220, 120), nullptr, 3, strip);
                      tab = new CKickButton(CRect(300, 100, 320, 120), nullptr, 504, 20, strip);
                      strip->forget();
                      f->addView(knob);
                      f->addView(button);
                      f->addView(tab);
                  }};
    GestureFixture()
    {
        for (CControl* c : {static_cast<CControl*>(knob), static_cast<CControl*>(button),
                            static_cast<CControl*>(tab)})
            c->setListener(&ed.editor());
    }
};

TEST(EditGesture, KnobDragIsBeginAutomationEnd)
{
    GestureFixture g;
    g.knob->setValue(0.0f);
    g.ed.window().drag({120, 120}, {120, 80}, 0, 20);
    std::vector<HostEvent> expected = {
        {kBegin, 2, 0.0f}, {kAutomate, 2, 0.1f}, {kAutomate, 2, 0.2f}, {kEnd, 2, 0.0f}};
    ASSERT_EQ(hostLog().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(hostLog()[i].opcode, expected[i].opcode) << i;
        EXPECT_EQ(hostLog()[i].index, expected[i].index) << i;
        EXPECT_NEAR(hostLog()[i].value, expected[i].value, 1e-6) << i;
    }
    EXPECT_FLOAT_EQ(g.ed.effect.params[2], 0.2f);
}

TEST(EditGesture, PairsForEachControlKind)
{
    struct
    {
        const char* name;
        std::function<void(GestureFixture&)> act;
        std::vector<HostEvent> expected;
    } cases[] = {
        {"on/off click",
         [](GestureFixture& g) {
             g.ed.window().click({210, 110});
         },
         {{kBegin, 3, 0}, {kEnd, 3, 0}}},
        {"kick button beyond the parameters: dropped",
         [](GestureFixture& g) {
             g.ed.window().click({310, 110});
         },
         {}},
        {"mapped by the editor's hook",
         [](GestureFixture& g)
         {
             g.ed.editor().mapEdit = [](CControl* c) { return c->getTag() == 504 ? 7 : -1; };
             g.ed.window().click({310, 110});
             g.ed.window().click({210, 110});
         },
         {{kBegin, 7, 0}, {kEnd, 7, 0}}},
        {"control removed mid-drag still ends its edit",
         [](GestureFixture& g)
         {
             g.ed.window().press({120, 120});
             g.ed.window().moveTo({120, 110});
             g.ed.frame()->removeView(g.knob, true);
             g.ed.window().moveTo({120, 100});
             g.ed.window().release();
         },
         {{kBegin, 2, 0}, {kEnd, 2, 0}}},
        {"editor closed mid-drag still ends its edit",
         [](GestureFixture& g)
         {
             g.ed.window().press({120, 120});
             g.ed.editor().close();
         },
         {{kBegin, 2, 0}, {kEnd, 2, 0}}},
        {"a second button mid-drag makes no second begin",
         [](GestureFixture& g)
         {
             g.ed.window().press({120, 120});
             g.ed.window().press({120, 110}, kRButton);
             g.ed.window().release(kRButton);
             g.ed.window().release(kLButton);
         },
         {{kBegin, 2, 0}, {kEnd, 2, 0}}},
    };
    for (const auto& c : cases)
    {
        GestureFixture g;
        c.act(g);
        EXPECT_EQ(gestures(), c.expected) << c.name;
    }
}

// A button that counts its held passes and reports at the press and every
// 30 passes while held on it: the shape of a repeat button on this model.
class RepeatProbe : public CControl
{
public:
    using CControl::CControl;
    int32_t held = 0;
    int32_t countdown = 0;
    void mouse(CDrawContext* context, CPoint&) override
    {
        if (context->getMouseButtons() != kLButton) return;
        countdown = 1;
        tick(context);
    }
    bool onMouseHeld(CDrawContext* context, CPoint& where) override
    {
        ++held;
        if (context->getMouseButtons() != kLButton) return false;
        if (size.pointInsideInclusive(where)) tick(context);
        return true;
    }

private:
    void tick(CDrawContext* context)
    {
        if (--countdown > 0) return;
        countdown = 30;
        notifyListener(context);
    }
};

TEST(PassClock, HeldControlGetsAPassPer10MillisecondsWhileHeld)
{
    RepeatProbe* probe = nullptr;
    OpenEditor ed(
        [&](CFrame* f)
        {
            probe = new RepeatProbe(CRect(10, 10, 22, 22), nullptr, 0);
            f->addView(probe);
        });
    probe->setListener(&ed.editor());
    auto reports = [&] { return ed.editor().reports.size(); };
    ed.window().advancePasses(40); // nothing held: no passes
    EXPECT_EQ(probe->held, 0);
    ed.window().press({15, 15});
    EXPECT_EQ(reports(), 1u);
    ed.window().advancePasses(29);
    EXPECT_EQ(reports(), 1u);
    ed.window().advancePasses(1);
    EXPECT_EQ(reports(), 2u);
    ed.window().moveTo({100, 100}); // off the button: passes go on, no steps
    ed.window().advancePasses(60);
    EXPECT_EQ(reports(), 2u);
    ed.window().moveTo({15, 15});
    ed.window().advancePasses(30);
    EXPECT_EQ(reports(), 3u);
    ed.window().release();
    ed.window().advancePasses(30);
    EXPECT_EQ(probe->held, 120);
    EXPECT_EQ(reports(), 3u);
}

// Records the gesture calls it gets; it waits "while the buttons stay as
// at the press" by ending its tracking when they change.
class GestureProbe : public CView
{
public:
    using CView::CView;
    std::vector<std::string> calls;
    int32_t pressButtons = 0;
    void mouse(CDrawContext* context, CPoint& where) override
    {
        pressButtons = context->getMouseButtons();
        calls.push_back("press " + std::to_string(where.x));
    }
    bool onMouseMoved(CDrawContext* context, CPoint& where) override
    {
        if (context->getMouseButtons() != pressButtons)
        {
            calls.push_back("buttons changed: done");
            return false;
        }
        calls.push_back("move " + std::to_string(where.x));
        return true;
    }
    void onMouseUp(CDrawContext*, CPoint& where) override
    {
        calls.push_back("release " + std::to_string(where.x));
    }
};

TEST(Gesture, TheReleaseComesToThePressedViewWhereverThePointerIs)
{
    GestureProbe* probe = nullptr;
    OpenEditor ed(
        [&](CFrame* f)
        {
            probe = new GestureProbe(CRect(10, 10, 30, 30));
            f->addView(probe);
            f->addView(new GestureProbe(CRect(100, 10, 130, 30))); // passed over, never pressed
        });
    ed.window().press({20, 20});
    ed.window().moveTo({110, 20});
    ed.window().moveTo({900, 20}); // beyond the frame
    ed.window().release();
    ed.window().moveTo({20, 20}); // no button: nobody tracks
    EXPECT_EQ(probe->calls,
              (std::vector<std::string>{"press 20", "move 110", "move 900", "release 900"}));
}

TEST(Gesture, AViewEndingItsTrackingGetsNoMore)
{
    GestureProbe* probe = nullptr;
    OpenEditor ed(
        [&](CFrame* f)
        {
            probe = new GestureProbe(CRect(10, 10, 30, 30));
            f->addView(probe);
        });
    ed.window().press({20, 20});
    ed.window().moveTo({21, 20});
    ed.window().setModifiers(kShift); // buttons and modifiers no longer as at the press
    ed.window().moveTo({22, 20});
    ed.window().release();
    EXPECT_EQ(probe->calls,
              (std::vector<std::string>{"press 20", "move 21", "buttons changed: done"}));
    EXPECT_EQ(ed.frame()->getPressedView(), nullptr);
}

TEST(PassClock, TimeIsCountedInWholePassesAndAStallIsCapped)
{
    RepeatProbe* probe = nullptr;
    OpenEditor ed(
        [&](CFrame* f)
        {
            probe = new RepeatProbe(CRect(10, 10, 22, 22), nullptr, 0);
            f->addView(probe);
        });
    ed.window().press({15, 15});
    ed.frame()->advanceClock(7);
    EXPECT_EQ(probe->held, 0);
    ed.frame()->advanceClock(7); // 14 ms: one pass, 4 ms carried
    EXPECT_EQ(probe->held, 1);
    ed.frame()->advanceClock(26); // 30 ms: three more
    EXPECT_EQ(probe->held, 4);
    ed.frame()->advanceClock(10000); // a host stall of 10 s
    EXPECT_EQ(probe->held, 4 + CFrame::kMaxPassesPerAdvance);
    ed.window().release();
}

// A view that counts its draws and, when asked, calls the editor's idle
// from inside its draw, as a host answering audioMasterIdle would.
class DrawCounter : public CView
{
public:
    DrawCounter(const CRect& r, uint32_t colour) : CView(r), colour(colour) {}
    int32_t draws = 0;
    AEffGUIEditor* reenter = nullptr;
    void draw(CDrawContext* context) override
    {
        ++draws;
        context->setFillColor(CColor::fromPixel(colour));
        context->fillRect(size);
        if (reenter) reenter->idle();
        setDirty(false);
    }

private:
    uint32_t colour;
};

TEST(Redraw, OnlyDirtyViewsAndWhatOverlapsThemAreDrawn)
{
    DrawCounter *far = nullptr, *over = nullptr;
    CKnob* knob = nullptr;
    OpenEditor ed(
        [&](CFrame* f)
        {
            far = new DrawCounter(CRect(500, 500, 520, 520), 0x0000FF);
            knob = new CKnob(CRect(100, 100, 140, 140), nullptr, 2, nullptr, nullptr);
            over = new DrawCounter(CRect(130, 130, 150, 150), 0x00FF00);
            f->addView(far);
            f->addView(knob);
            f->addView(over);
        });
    EXPECT_EQ(far->draws, 1);
    EXPECT_EQ(over->draws, 1);
    ed.window().takeInvalidArea();
    ed.editor().doIdleStuff();
    EXPECT_EQ(far->draws, 1); // nothing changed: nothing drawn
    EXPECT_TRUE(ed.window().takeInvalidArea().isEmpty());
    knob->setValue(0.7f);
    ed.editor().doIdleStuff();
    EXPECT_EQ(far->draws, 1);
    EXPECT_EQ(over->draws, 2); // drawn again over the knob's fresh pixels
    EXPECT_EQ(ed.window().takeInvalidArea(), CRect(100, 100, 140, 140));
    EXPECT_EQ(ed.window().pixelAt({135, 135}), 0x00FF00u);
}

TEST(EditorIdle, ACallFromInsideIdleReturnsAtOnce)
{
    DrawCounter* view = nullptr;
    OpenEditor ed(
        [&](CFrame* f)
        {
            view = new DrawCounter(CRect(10, 10, 20, 20), 0xFF0000);
            f->addView(view);
        });
    view->reenter = &ed.editor();
    view->setDirty();
    ed.editor().idle();
    EXPECT_EQ(view->draws, 2); // once at open, once now; the nested idle drew nothing
}

TEST(EditorOpen, RectangleIsReportedOpenOrClosedAndCloseDropsTheFrame)
{
    TestEffect effect;
    ERect* r = nullptr;
    EXPECT_EQ(effect.gui()->getRect(&r), 1);
    EXPECT_EQ(r->right, 750);
    EXPECT_EQ(r->bottom, 490);
    int parent = 0;
    EXPECT_EQ(effect.dispatcher(effEditOpen, 0, 0, &parent, 0.0f), 1);
    ASSERT_NE(effect.gui()->getFrame(), nullptr);
    EXPECT_EQ(effect.gui()->getFrame()->getWidth(), 800);
    EXPECT_EQ(effect.gui()->getFrame()->getHeight(), 600);
    effect.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    effect.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(effect.gui()->getFrame(), nullptr);
    EXPECT_EQ(effect.gui()->getRect(&r), 1);
    EXPECT_EQ(r->right, 750);
}

TEST(FrameViews, DetachedViewsLiveOnUntilReleasedAndPostedWorkRunsAfterTheEvent)
{
    CKickButton* tab = nullptr;
    OpenEditor ed(
        [&](CFrame* f)
        {
            CBitmap* strip = stripBitmap(20, 10, {0x111111, 0x999999});
            tab = new CKickButton(CRect(10, 10, 30, 20), nullptr, 504, 10, strip);
            strip->forget();
            f->addView(tab);
        });
    tab->setListener(&ed.editor());
    std::vector<std::string> order;
    // A page switch from the tab's own report: detach all, keep them.
    ed.editor().onValue = [&](CDrawContext*, CControl* c)
    {
        if (c->getValue() < 0.5f) return;
        order.push_back("report");
        ed.frame()->postEvent([&] { order.push_back("posted"); });
        ed.frame()->removeAll(false);
        order.push_back("detached");
    };
    ed.window().click({20, 15});
    EXPECT_EQ(order, (std::vector<std::string>{"report", "detached", "posted"}));
    EXPECT_EQ(ed.frame()->getNbViews(), 0);
    EXPECT_EQ(tab->getNbReference(), 1); // ours again
    ed.frame()->addView(tab);
    EXPECT_TRUE(ed.frame()->isChild(tab));
}

TEST(Text, DrawsInkInsideItsRectangleOnly)
{
    CSurface s(120, 30, 0xFFFFFF);
    CDrawContext context(&s);
    context.setFont(kNormalFont);
    context.setFontColor(kBlackCColor);
    CRect box(10, 5, 110, 25);
    context.drawString("Quillmont 123", box, false, kCenterText);
    int ink = 0, outside = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.pixel(x, y) != 0xFFFFFF) (box.pointInside({x, y}) ? ink : outside)++;
    EXPECT_GT(ink, 50);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(context.getStringWidth("Quillmont"), context.getStringWidth("Quill"));
    context.setFont(kNormalFontVerySmall);
    CCoord small = context.getStringWidth("Quillmont");
    context.setFont(kNormalFont);
    EXPECT_LT(small, context.getStringWidth("Quillmont"));
}

TEST(Pictures, AFrameOfEveryControlWithAnOpenMenuIsWrittenAsPng)
{
    COptionMenu* menu = nullptr;
    OpenEditor ed(
        [&](CFrame* f)
        {
            CBitmap* back = stripBitmap(800, 600, {0x3A4450});
            f->setBackground(back);
            back->forget();
            CBitmap* knobFace = stripBitmap(32, 32, {0x707880});
            CBitmap* tick = stripBitmap(4, 4, {0xF0C040});
            for (int i = 0; i < 5; ++i)
            {
                auto* k =
                    new CKnob(CRect(40 + 45 * i, 40, 72 + 45 * i, 72), nullptr, i, knobFace, tick);
                k->setValue(0.25f * float(i));
                f->addView(k);
            }
            knobFace->forget();
            tick->forget();
            CBitmap* led = stripBitmap(16, 8, {0x402020, 0xFF4040});
            auto* on = new COnOffButton(CRect(40, 100, 56, 108), nullptr, 5, led);
            on->setValue(1.0f);
            f->addView(on);
            led->forget();
            CBitmap* track = stripBitmap(12, 80, {0x202428});
            CBitmap* grip = stripBitmap(12, 10, {0xC0C8D0});
            auto* slider =
                new CVerticalSlider(CRect(100, 100, 112, 180), nullptr, 6, 100, 170, grip, track);
            slider->setValue(0.6f);
            f->addView(slider);
            track->forget();
            grip->forget();
            auto* field = new CTextEdit(CRect(140, 100, 260, 115), nullptr, 520, "Program name");
            f->addView(field);
            menu = new COptionMenu(CRect(140, 130, 240, 145), nullptr, 26, nullptr, nullptr,
                                   kShadowText);
            menu->setBackColor(CColor{150, 170, 190, 0});
            menu->setFontColor(kBlackCColor);
            menu->setShadowColor(kGreyCColor);
            menu->setHoriAlign(kLeftText);
            menu->setNbItemsPerColumn(6);
            for (const char* e : {"Poly", "Mono1 (Fingered)", "Mono2 (Retrigs)", "Mono3", "Lowpass",
                                  "LP/HP", "Hipass", "Bandpass", "Notch"})
                menu->addEntry(e);
            f->addView(menu);
        });
    ed.window().click({150, 137});
    CRect lit = ed.frame()->getPopup()->entryRect(7);
    ed.window().moveTo(CPoint(lit.left + 5, lit.top + 5));
    std::string path = artefactPath("toolkit-controls.png");
    std::filesystem::remove(path);
    ASSERT_TRUE(ed.window().writePng(path));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

} // namespace
