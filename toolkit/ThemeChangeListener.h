#pragma once

// Told by its view context whenever the theme is set, after the theme's repaint list has been
// repainted; the view context's assets already answer in the new theme.
class ThemeChangeListener
{
public:
    virtual ~ThemeChangeListener() = default;
    virtual void onThemeChange() = 0;
};
