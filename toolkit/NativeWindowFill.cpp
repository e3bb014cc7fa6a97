// Compiled without the shared precompiled header: it needs JUCE's X11 declarations, which the
// other sources do without.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "toolkit/NativeWindowFill.h"

#include <bit>

#if JUCE_LINUX || JUCE_BSD
namespace
{
// A colour channel scaled into the bits a true-colour visual gives it.
unsigned long channelBits (unsigned long mask, juce::uint8 value)
{
    if (mask == 0)
        return 0;
    const auto shift = std::countr_zero (mask);
    const auto largest = mask >> shift;
    return (((unsigned long) value * largest + 127) / 255) << shift;
}
} // namespace
#endif

void NativeWindowFill::apply (juce::Component& shown, juce::Colour colour)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = shown.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return;
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    if (window == 0)
        return;

    // JUCE loads libX11 itself and lists no call that sets a background: the same library,
    // already loaded, is asked for it.
    using SetBackground = int (*) (::Display*, ::Window, unsigned long);
    static juce::DynamicLibrary x11 ("libX11.so.6");
    static const auto setBackground = (SetBackground) x11.getFunction ("XSetWindowBackground");
    if (setBackground == nullptr)
        return;

    auto& symbols = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes {};
    if (symbols.xGetWindowAttributes (display, window, &attributes) == 0 || attributes.visual == nullptr)
        return;
    const auto& visual = *attributes.visual;
    if (visual.c_class != TrueColor && visual.c_class != DirectColor)
        return;

    auto pixel = channelBits (visual.red_mask, colour.getRed()) | channelBits (visual.green_mask, colour.getGreen())
               | channelBits (visual.blue_mask, colour.getBlue());
    if (attributes.depth == 32)
        pixel |= 0xffffffffUL & ~(visual.red_mask | visual.green_mask | visual.blue_mask); // opaque
    // Only the next map or exposure shows it: a window already painted is never cleared, since
    // nothing would paint it again.
    setBackground (display, window, pixel);
    symbols.xFlush (display);
#else
    juce::ignoreUnused (shown, colour);
#endif
}
