/*
 * Checks how the settings in SetupImage turn into MainDisplayParams and into the class filter.
 * BuildDisplayParams reads the ticked layer items and depth limits, asks the category hook for the
 * display category, and passes a bit mask of items to the enableLayerItems hook. Settings, hooks
 * and result are globals, so a test changes the settings first, builds, and only then reads the
 * block.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "chart/PresentationSwitch.h"
#include "core/SetupImage.h"

namespace {

class DisplaySettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&SetupImage.Params, 0, sizeof SetupImage.Params);
        // The depth limits are divided by this factor, so the zero left by memset must not stay.
        SetupImage.Params.DepthFactor = 1.0f;
        SetupImage.Params.ChartResolution = 5;
        PresentationHooks = {};
        PresentationHooks.category = [this] { return category; };
        PresentationHooks.enableLayerItems = [this](uint32_t items) { enabled = items; };
    }
    // The hooks capture the fixture's address and must be gone before it is destroyed.
    void TearDown() override { PresentationHooks = {}; }
    // Only adds ticks; items ticked earlier in the same test stay ticked until the array is
    // cleared.
    void Tick(std::initializer_list<int> items)
    {
        for (int i : items) SetupImage.Params.ChartLayers[i] = 1;
    }
    // Builds the mask with one bit per item: items 1, 2 and 4 give 2 + 4 + 16 = 22.
    static uint32_t Items(std::initializer_list<int> items)
    {
        uint32_t bits = 0;
        for (int i : items) bits |= 1u << i;
        return bits;
    }
    TCategoryChoice category = TCategoryChoice::Full;
    // Differs from every mask expected here, so a hook that is not called cannot pass unnoticed.
    uint32_t enabled = 0xDEADBEEF;
};

TEST_F(DisplaySettingsTest, BaseForcesDangersOffSoundingsAndDisablesEveryItem)
{
    category = TCategoryChoice::Base;
    Tick({0, 1, 2, 3, 4, 5, 6});  // item 7 (isolated dangers) unticked
    BuildDisplayParams();
    const TDisplayParams& b = MainDisplayParams;
    EXPECT_EQ(b.words[18], 0);
    EXPECT_EQ(b.words[16], 0);  // soundings off whatever item 1 says
    EXPECT_EQ(b.words[21], 1);  // dangers on whatever item 7 says
    EXPECT_EQ(b.words[30], 1);
    EXPECT_EQ(b.words[42], 0);
    EXPECT_EQ(enabled, 0u);
}

TEST_F(DisplaySettingsTest, StandardAndFullEnableTheirItems)
{
    category = TCategoryChoice::Standard;
    Tick({4});
    BuildDisplayParams();
    EXPECT_EQ(enabled, Items({1, 2, 4, 7, 11, 12, 13, 14, 15}));
    EXPECT_EQ(MainDisplayParams.words[18], 1);
    EXPECT_EQ(MainDisplayParams.words[30], 0);
    EXPECT_EQ(MainDisplayParams.words[42], 1);  // paper-chart symbols only in standard

    category = TCategoryChoice::Full;
    BuildDisplayParams();
    // Item 4 is still ticked from the first half, yet it is the one item of the sixteen left out:
    // 0xFFFF without bit 4 is 0xFFEF.
    EXPECT_EQ(enabled, 0xFFFFu & ~Items({4}));
    EXPECT_EQ(MainDisplayParams.words[18], 2);
    EXPECT_EQ(MainDisplayParams.words[42], 0);
}

TEST_F(DisplaySettingsTest, LayerItemsReachTheirSlots)
{
    struct Case {
        int item;
        int slot;
        int32_t ticked, unticked;
    };
    // Items 0, 5 and 6 reach their slots inverted, a tick giving 0; the others are copied as they
    // are.
    const Case cases[] = {
        {0, 29, 0, 1}, {1, 16, 1, 0}, {2, 17, 1, 0}, {3, 26, 1, 0},
        {5, 31, 0, 1}, {6, 24, 0, 1}, {7, 21, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Clears the tick of the previous case, so each slot is seen reacting to its own item
        // alone.
        std::memset(SetupImage.Params.ChartLayers, 0, sizeof SetupImage.Params.ChartLayers);
        BuildDisplayParams();
        EXPECT_EQ(MainDisplayParams.words[c.slot], c.unticked);
        SetupImage.Params.ChartLayers[c.item] = 1;
        BuildDisplayParams();
        EXPECT_EQ(MainDisplayParams.words[c.slot], c.ticked);
        EXPECT_EQ(MainDisplayParams.words[28], 1);
    }
}

TEST_F(DisplaySettingsTest, TextSizeAndDepthsInFeet)
{
    SetupImage.Params.ChartResolution = 1;
    SetupImage.Params.DepthFactor = 3.2808f;
    SetupImage.Params.ShallowContour = 2;
    SetupImage.Params.SafetyDepth = 10;
    SetupImage.Params.DeepContour = 20;
    BuildDisplayParams();
    const TDisplayParams& b = MainDisplayParams;
    EXPECT_EQ(b.words[43], 1);  // tiny texts off
    EXPECT_NEAR(b.GetFloat(4), 0.61f, 0.01f);
    EXPECT_NEAR(b.GetFloat(5), 3.05f, 0.01f);
    EXPECT_NEAR(b.GetFloat(6), 6.10f, 0.01f);
    EXPECT_NEAR(b.GetFloat(7), 3.05f, 0.01f);
    EXPECT_EQ(b.words[36], 1);

    SetupImage.Params.ChartResolution = 12;
    BuildDisplayParams();
    EXPECT_EQ(MainDisplayParams.words[43], 0);
}

TEST_F(DisplaySettingsTest, LayerItemsSwitchTheirClassesOff)
{
    TClassFilter flags;
    BuildLayerClassFilter(&flags, true);
    for (int32_t code : {20, 21, 22, 92, 93, 94, 121, 64, 128}) EXPECT_FALSE(ClassKept(flags, code)) << code;
    for (int32_t code : {42, 86, 154, 71, 129}) EXPECT_TRUE(ClassKept(flags, code)) << code;
    int off = 0;
    // Nine zero flags for the nine codes listed above mean that no other class was switched off.
    for (int32_t v : flags) off += v == 0;
    EXPECT_EQ(off, 9);

    // Ticking items 8, 9 and 10 brings the nine classes back, while the false argument now drops
    // 42, 86 and 154, which were kept before.
    Tick({8, 9, 10});
    BuildLayerClassFilter(&flags, false);  // over the relief picture
    for (int32_t code : {20, 94, 121, 64, 128}) EXPECT_TRUE(ClassKept(flags, code)) << code;
    for (int32_t code : {42, 86, 154}) EXPECT_FALSE(ClassKept(flags, code)) << code;
}

}  // namespace
