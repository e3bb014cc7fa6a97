/*
 * Walks the table of components the harness can show, checks each entry's name and sizes, then
 * builds and paints it. A last lookup with an unknown name must give null.
 */
#include <gtest/gtest.h>

#include "tests/ui/harness/HarnessRegistry.h"
#include "tests/ui/support/PaintedImage.h"

#include <cmath>
#include <memory>
#include <set>

// Every component the harness can show builds on a fresh processor, lays itself out in its
// design box and paints something at the window's scale.
TEST (HarnessRegistry, EveryComponentBuildsAndPaintsAtItsDefaultScale)
{
    std::set<juce::String> names;
    for (const auto& entry : HarnessRegistry::entries())
    {
        SCOPED_TRACE (entry.name);
        EXPECT_TRUE (names.insert (entry.name).second) << "names are unique";
        EXPECT_FALSE (entry.name.containsAnyOf (" \t"));
        ASSERT_GT (entry.designWidth, 0);
        ASSERT_GT (entry.designHeight, 0);
        ASSERT_GT (entry.defaultWidth, 0);

        // A new processor for each entry keeps one component's changes from reaching the next.
        auto processor = std::make_unique<GranularEffectAudioProcessor>();
        HarnessContext context (*processor);
        auto component = entry.create (context);
        ASSERT_NE (component, nullptr);
        component->setBounds (0, 0, entry.designWidth, entry.designHeight);

        // Layout stays in design units and only the painting is scaled: a design 1000 wide shown
        // at 500 would paint at 0.5.
        const float scale = (float) entry.defaultWidth / (float) entry.designWidth;
        const PaintedImage painted (*component, scale);
        const auto& image = painted.getImage();
        const auto first = image.getPixelAt (0, 0);
        bool varies = false;
        // Samples every third pixel each way and stops at the first that differs from the top left
        // corner.
        for (int y = 0; y < image.getHeight() && ! varies; y += 3)
            for (int x = 0; x < image.getWidth() && ! varies; x += 3)
                varies = image.getPixelAt (x, y) != first;
        EXPECT_TRUE (varies) << "the painted image is one flat colour";

        // Compares addresses, so find must return the table's own entry and not a copy.
        EXPECT_EQ (HarnessRegistry::find (entry.name), &entry);
    }
    EXPECT_EQ (HarnessRegistry::find ("no such component"), nullptr);
}
