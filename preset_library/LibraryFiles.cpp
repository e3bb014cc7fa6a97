#include "preset_library/LibraryFiles.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
 #define PLAIN_PRESET_POSIX_FILES 1
#else
 #define PLAIN_PRESET_POSIX_FILES 0
#endif

#include <cstring>
#include <vector>

namespace plain_preset_manager::presets
{
namespace
{
juce::File temporarySibling (const juce::File& target)
{
    auto& random = juce::Random::getSystemRandom();
    return target.getSiblingFile ("." + target.getFileName() + ".part-"
                                  + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16));
}

#if PLAIN_PRESET_POSIX_FILES
bool writeAll (int fd, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        numBytes -= (size_t) written;
    }
    return true;
}

void syncFolder (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
#endif
}

std::optional<juce::String> readRegularTextFile (const juce::File& file, size_t maxBytes)
{
    if (file == juce::File())
        return std::nullopt;

   #if PLAIN_PRESET_POSIX_FILES
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size < 0 || (size_t) info.st_size > maxBytes)
    {
        ::close (fd);
        return std::nullopt;
    }

    // The file may grow after fstat: one byte more than allowed is read to notice that.
    std::vector<char> bytes ((size_t) info.st_size + 1);
    size_t total = 0;
    bool failed = false;
    for (;;)
    {
        if (total == bytes.size())
        {
            if (bytes.size() > maxBytes)
            {
                failed = true;
                break;
            }
            bytes.resize (juce::jmin (bytes.size() * 2, maxBytes + 1));
        }

        const auto got = ::read (fd, bytes.data() + total, bytes.size() - total);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            failed = true;
            break;
        }
        if (got == 0)
            break;
        total += (size_t) got;
    }
    ::close (fd);

    if (failed || total > maxBytes)
        return std::nullopt;

    return juce::String::createStringFromData (bytes.data(), (int) total);
   #else
    if (! file.existsAsFile() || file.getSize() < 0 || (size_t) file.getSize() > maxBytes)
        return std::nullopt;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;
    juce::MemoryBlock block;
    in.readIntoMemoryBlock (block, (juce::ssize_t) maxBytes + 1);
    if (block.getSize() > maxBytes)
        return std::nullopt;
    return juce::String::createStringFromData (block.getData(), (int) block.getSize());
   #endif
}

bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;

   #if PLAIN_PRESET_POSIX_FILES
    juce::File temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        temporary = temporarySibling (target);
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    // A replaced file keeps its permissions.
    struct stat existing {};
    if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode))
        ::fchmod (fd, existing.st_mode & 07777);

    bool ok = writeAll (fd, static_cast<const char*> (data), numBytes);
    ok = ok && ::fsync (fd) == 0;
    ok = (::close (fd) == 0) && ok;
    ok = ok && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

    if (! ok)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }

    syncFolder (target.getParentDirectory());
    return true;
   #else
    const auto temporary = temporarySibling (target);
    bool written = false;
    {
        juce::FileOutputStream out (temporary);
        if (out.openedOk())
        {
            written = out.write (data, numBytes);
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }
    if (! written || ! temporary.moveFileTo (target))
    {
        temporary.deleteFile();
        return false;
    }
    return true;
   #endif
}

juce::String withCrLfLineEnds (const juce::String& text)
{
    // Built in a stream: appending to a juce::String copies the whole text every time.
    juce::MemoryOutputStream out (text.getNumBytesAsUTF8() + 256);
    const char* start = text.toRawUTF8();
    const char* run = start;

    for (const char* p = start; *p != 0; ++p)
    {
        if (*p == '\n' && (p == start || p[-1] != '\r'))
        {
            out.write (run, (size_t) (p - run));
            out.write ("\r\n", 2);
            run = p + 1;
        }
    }
    out.write (run, std::strlen (run));
    return out.toUTF8();
}

juce::var parseJsonWithNestingLimit (const juce::String& text)
{
    // JUCE's parser recurses once per level: a file of brackets would overflow the stack.
    int depth = 0;
    bool inString = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            if (c == '\\')
            {
                if ((++p).isEmpty())
                    break;
            }
            else if (c == '"')
            {
                inString = false;
            }
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxJsonNesting)
                return {};
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return juce::JSON::parse (text);
}

std::unique_ptr<juce::XmlElement> parseXmlWithNestingLimit (const juce::String& text)
{
    // XmlDocument recurses once per element level. Tags are counted the way the parser reads
    // them: comments, processing instructions, CDATA and declarations open nothing, and a '>'
    // inside a quoted attribute value does not end its tag.
    int depth = 0;
    auto p = text.getCharPointer();

    const auto skipPast = [&p] (const char* terminator)
    {
        const auto length = (int) std::strlen (terminator);
        while (! p.isEmpty() && p.compareUpTo (juce::CharPointer_ASCII (terminator), length) != 0)
            ++p;
        if (! p.isEmpty())
            p += length;
    };

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (p.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0)        { skipPast ("-->"); continue; }
        if (p.compareUpTo (juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)   { skipPast ("]]>"); continue; }
        if (p.compareUpTo (juce::CharPointer_ASCII ("<?"), 2) == 0)          { skipPast ("?>"); continue; }
        if (p.compareUpTo (juce::CharPointer_ASCII ("<!"), 2) == 0)          { skipPast (">"); continue; }

        ++p;
        const bool closing = *p == '/';
        juce::juce_wchar quote = 0, previous = 0;
        while (! p.isEmpty())
        {
            const auto c = *p;
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                break;
            }
            previous = c;
            ++p;
        }

        if (closing)
            --depth;
        else if (previous != '/' && ++depth > maxXmlNesting)
            return nullptr;
    }

    return juce::XmlDocument::parse (text);
}

juce::File childFile (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || name.isEmpty() || name == "." || name == ".." || name.startsWithChar ('~')
        || name.containsChar ('/') || name.containsChar ('\\'))
        return {};

    // Joined as text: getChildFile would parse the name as a path.
    auto path = folder.getFullPathName();
    if (! path.endsWith (juce::File::getSeparatorString()))
        path << juce::File::getSeparatorString();
    return juce::File (path + name);
}
}
