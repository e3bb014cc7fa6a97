#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A component that records every repaint() asked of it, without a window: a visible component
// hands each whole-area repaint to its cached image first.
class RepaintProbe : public juce::Component
{
public:
    explicit RepaintProbe (std::function<void()> onRepaintToRecord = {})
    {
        setBounds (0, 0, 10, 10);
        setVisible (true);
        setCachedComponentImage (new Counter (*this));
        repaints = 0; // installing the counter repaints once
        onRepaint = std::move (onRepaintToRecord);
    }

    int repaints = 0;

private:
    std::function<void()> onRepaint;

    struct Counter : juce::CachedComponentImage
    {
        explicit Counter (RepaintProbe& p) : probe (p) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return record(); }
        bool invalidate (const juce::Rectangle<int>&) override { return record(); }
        void releaseResources() override {}

        bool record()
        {
            ++probe.repaints;
            if (probe.onRepaint)
                probe.onRepaint();
            return false; // nothing above it to tell
        }

        RepaintProbe& probe;
    };
};
