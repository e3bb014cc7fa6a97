#include <gtest/gtest.h>

#include "core/MyLogger.h"
#include "core/ScopedTimer.h"

#include <map>

namespace
{
// Every file below a folder with its size and modification time.
std::map<juce::String, std::pair<juce::int64, juce::int64>> filesBelow (const juce::File& folder)
{
    std::map<juce::String, std::pair<juce::int64, juce::int64>> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        files[file.getFullPathName()] = { file.getSize(), file.getLastModificationTime().toMilliseconds() };
    }
    return files;
}

// The start-up and loading steps call these hooks in every build a user runs. They must leave
// no trace: no log file in the data folders or the working folder, nothing on the console,
// whatever is asked of them and in whatever order.
TEST (DiagnosticHooks, LeaveNoFileAndPrintNothing)
{
    const juce::File dataRoot (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
    ASSERT_TRUE (dataRoot.isDirectory());
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    const auto dataBefore = filesBelow (dataRoot);
    const auto workingBefore = workingFolder.findChildFiles (juce::File::findFilesAndDirectories, false).size();

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        ScopedTimer timer ("start-up");
        MyLogger::write ("-- before init");
        MyLogger::init();
        MyLogger::init();
        MyLogger::write ({});
        MyLogger::write (juce::String::repeatedString ("x", 100000));
        MyLogger::write (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9 \xe2\x80\x94 end"));
    }
    const auto printed = testing::internal::GetCapturedStdout();
    const auto printedErrors = testing::internal::GetCapturedStderr();

    EXPECT_EQ (printed, "");
    EXPECT_EQ (printedErrors, "");
    EXPECT_EQ (filesBelow (dataRoot), dataBefore);
    EXPECT_EQ (workingFolder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), workingBefore);
}
} // namespace
