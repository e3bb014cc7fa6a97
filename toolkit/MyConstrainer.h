#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The window's bounds constrainer, telling its owner when a resize starts and ends (the editor
// shows a still picture meanwhile).
class MyConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    ~MyConstrainer() override;

    void resizeStart() override;
    void resizeEnd() override;

    std::function<void()> onResizeStart;
    std::function<void()> onResizeEnd;
};
