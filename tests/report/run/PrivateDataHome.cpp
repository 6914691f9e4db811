#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs read report settings (the schema's field order) from a private data
// folder, never from the user's own; no dialog ever waits for an answer.
class PrivateDataHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        qputenv("XDG_DATA_HOME", m_dir->path().toUtf8());
        m_prompter = std::make_unique<testsupport::RecordingPrompter>();
    }
    void TearDown() override
    {
        m_prompter.reset();
        m_dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<testsupport::RecordingPrompter> m_prompter;
};

[[maybe_unused]] ::testing::Environment* const g_privateDataHome = ::testing::AddGlobalTestEnvironment(new PrivateDataHome);

} // namespace
