#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// utime + stime of a /proc stat file ("/proc/<pid>/stat" or a thread's), in seconds; -1 when it
// cannot be read.
inline double cpuSecondsOf (const std::string& statPath)
{
    std::ifstream in (statPath);
    std::string line;
    std::getline (in, line);
    // The command name may hold spaces: fields are counted from after its closing parenthesis.
    const auto close = line.rfind (')');
    if (close == std::string::npos)
        return -1.0;
    std::istringstream fields (line.substr (close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i)
    {
        if (i == 14)
            utime = std::stoull (field);
        else if (i == 15)
        {
            stime = std::stoull (field);
            break;
        }
    }
    return (double) (utime + stime) / (double) sysconf (_SC_CLK_TCK);
}
