#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

namespace
{
// Every run gets a fresh data folder, so settings, presets and profiles written by the code
// under test never land in a real user's home.
class IsolatedDataFolder : public ::testing::Environment
{
public:
    void SetUp() override
    {
        auto folder = juce::File::createTempFile ("vortelle-test-data");
        folder.createDirectory();
        path = folder.getFullPathName().toStdString();
        setenv ("XDG_DATA_HOME", path.c_str(), 1);
    }

    void TearDown() override { juce::File (path).deleteRecursively(); }

private:
    std::string path;
};
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new IsolatedDataFolder());
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
