// Watches a window paint after it is mapped, as a person sees it: grabs the window every 50 ms of
// wall time and reads the CPU time its process has used after each grab; then, once the window
// has settled, finds the first grab from which on every grab matches the settled window.
//
//   vortelle_paint_watch PID WINDOW [seconds to watch] [seconds to settle]
//
// Prints:
//   complete_at_cpu_s the process's CPU time (from its start) at the first grab from which on
//                     every grab differs from the settled window in at most 20 pixels (a channel
//                     off by more than 6 of 255); -1 when none does
//   black_grabs       grabs with no pixel lighter than 2 of 255 (a window shown before any paint)
//   grabs             how many grabs were taken
// The grabs are held in memory, so the watcher's own work is done in its own process.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "bench/tools/ProcessCpu.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace
{
double cpuSecondsOfProcess (long pid)
{
    return cpuSecondsOf ("/proc/" + std::to_string (pid) + "/stat");
}

struct Grab
{
    int width = 0, height = 0;
    std::vector<unsigned int> pixels; // 0xRRGGBB
    double cpu = 0.0;
};

bool grab (Display* display, Window window, Grab& out)
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    XImage* image = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    out.width = attributes.width;
    out.height = attributes.height;
    out.pixels.resize ((size_t) out.width * (size_t) out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[(size_t) y * (size_t) out.width + (size_t) x] = (unsigned int) (XGetPixel (image, x, y) & 0xffffffu);
    XDestroyImage (image);
    return true;
}

long differingPixels (const Grab& a, const Grab& b)
{
    if (a.width != b.width || a.height != b.height)
        return (long) b.pixels.size();
    long count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
    {
        for (int shift = 0; shift <= 16; shift += 8)
        {
            const int ca = (int) ((a.pixels[i] >> shift) & 0xffu), cb = (int) ((b.pixels[i] >> shift) & 0xffu);
            if (std::abs (ca - cb) > 6)
            {
                ++count;
                break;
            }
        }
    }
    return count;
}

bool isBlack (const Grab& g)
{
    for (auto p : g.pixels)
        if (((p >> 16) & 0xffu) > 2 || ((p >> 8) & 0xffu) > 2 || (p & 0xffu) > 2)
            return false;
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s PID WINDOW [seconds to watch] [seconds to settle]\n", argv[0]);
        return 2;
    }
    const long pid = std::atol (argv[1]);
    const auto window = (Window) std::strtoul (argv[2], nullptr, 0);
    const double watch = argc > 3 ? std::atof (argv[3]) : 3.0;
    const double settle = argc > 4 ? std::atof (argv[4]) : 3.0;

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "%s: no display\n", argv[0]);
        return 2;
    }

    std::vector<Grab> grabs;
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double> (watch))
    {
        Grab g;
        if (grab (display, window, g))
        {
            g.cpu = cpuSecondsOfProcess (pid);
            grabs.push_back (std::move (g));
        }
        next += std::chrono::milliseconds (50);
        std::this_thread::sleep_until (next);
    }
    std::this_thread::sleep_for (std::chrono::duration<double> (settle));
    Grab settled;
    if (! grab (display, window, settled))
    {
        std::fprintf (stderr, "%s: the window could not be grabbed once settled\n", argv[0]);
        return 1;
    }
    XCloseDisplay (display);

    double completeAt = -1.0;
    int black = 0;
    for (const auto& g : grabs)
    {
        black += isBlack (g) ? 1 : 0;
        if (differingPixels (g, settled) <= 20)
        {
            if (completeAt < 0.0)
                completeAt = g.cpu;
        }
        else
        {
            completeAt = -1.0;
        }
    }
    std::printf ("complete_at_cpu_s %8.3f\n", completeAt);
    std::printf ("black_grabs       %8d\n", black);
    std::printf ("grabs             %8d\n", (int) grabs.size());
    return 0;
}
