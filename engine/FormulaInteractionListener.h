#pragma once

// Told when a curve edit that should become one undo step starts and ends.
class FormulaInteractionListener
{
public:
    virtual ~FormulaInteractionListener() = default;
    virtual void gestureStart() = 0;
    virtual void gestureEnd() = 0;
};
